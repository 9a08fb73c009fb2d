// The command line the archiver library accepts: a command ("x" with folder paths, "e" without),
// the archive, optional file patterns and switches. Words are split at blanks; double quotes
// group a word and are dropped; a backslash is an ordinary character.
#pragma once

#include <string>
#include <vector>

enum class OverwriteMode {
  Refuse,      // no mode given, or -q: an existing file is an error and stays as it is
  Overwrite,   // -y, -a
  Keep,        // -n, -s: an existing file stays, the entry is skipped
};

struct IncludePattern {
  std::wstring text;
  bool recursive;
};

struct ArchiverCommand {
  bool withFolders = true;
  std::wstring archive;
  std::wstring outputFolder;   // empty: the current folder
  std::vector<IncludePattern> patterns;   // empty: every entry
  OverwriteMode overwrite = OverwriteMode::Refuse;
  std::string password;        // empty: none
};

std::vector<std::string> SplitCommandWords(const char* line);
// On failure *error holds the reason (without the "ERROR:" prefix).
bool ParseArchiverCommand(const char* line, ArchiverCommand* command, std::string* error);

std::wstring AnsiToWide(const std::string& text);
std::string WideToAnsi(const std::wstring& text);
