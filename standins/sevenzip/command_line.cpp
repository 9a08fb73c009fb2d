/*
 * Parses an archiver command line into an ArchiverCommand. SplitCommandWords splits it on blanks
 * outside double quotes and drops the quotes; ParseArchiverCommand takes the first word as x or e,
 * applies switches in order, takes the first plain word as the archive and the rest as patterns.
 * Plain-word patterns get the -r flag only after all words are read, so -r counts wherever it
 * appears; -ir! and -i! patterns carry their own flag. Strings are converted from the ANSI code
 * page.
 */
#include "standins/sevenzip/command_line.h"

#include <windows.h>

#include <cstring>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only the word is lowered, so prefix must be lowercase ASCII.
bool StartsWithNoCase(const std::string& word, const char* prefix) {
  size_t i = 0;
  for (; prefix[i]; ++i) {
    if (i >= word.size() || AsciiLower(word[i]) != prefix[i]) return false;
  }
  return true;
}

bool EqualsNoCase(const std::string& word, const char* text) {
  return StartsWithNoCase(word, text) && word.size() == strlen(text);
}

bool ApplySwitch(const std::string& word, ArchiverCommand* command, bool* recursive,
                 std::string* error) {
  if (EqualsNoCase(word, "-r")) {
    *recursive = true;
  } else if (EqualsNoCase(word, "-hide")) {
    // There is no progress dialog to hide.
  } else if (EqualsNoCase(word, "-y") || EqualsNoCase(word, "-a")) {
    // Overwrite switches do not accumulate; the last one given wins.
    command->overwrite = OverwriteMode::Overwrite;
  } else if (EqualsNoCase(word, "-n") || EqualsNoCase(word, "-s")) {
    command->overwrite = OverwriteMode::Keep;
  } else if (EqualsNoCase(word, "-q")) {
    command->overwrite = OverwriteMode::Refuse;
  } else if (StartsWithNoCase(word, "-ir!") && word.size() > 4) {
    command->patterns.push_back({AnsiToWide(word.substr(4)), true});
  } else if (StartsWithNoCase(word, "-i!") && word.size() > 3) {
    command->patterns.push_back({AnsiToWide(word.substr(3)), false});
  } else if (StartsWithNoCase(word, "-o") && word.size() > 2) {
    command->outputFolder = AnsiToWide(word.substr(2));
  } else if (StartsWithNoCase(word, "-p")) {
    command->password = word.substr(2);
  } else {
    *error = "unknown or incomplete switch: " + word;
    return false;
  }
  return true;
}

}  // namespace

std::wstring AnsiToWide(const std::string& text) {
  if (text.empty()) return {};
  // Two passes: the first asks for the length in UTF-16 units, the second converts into a buffer
  // of that size.
  int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(n, L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], n);
  return wide;
}

std::string WideToAnsi(const std::wstring& text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string ansi(n, '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &ansi[0], n, nullptr,
                      nullptr);
  return ansi;
}

std::vector<std::string> SplitCommandWords(const char* line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (const char* p = line; *p; ++p) {
    if (*p == '"') {
      // A quote also marks a word begun, so "" yields an empty word and a"b c"d yields one word,
      // ab cd.
      quoted = !quoted;
      inWord = true;
    } else if (IsBlank(*p) && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += *p;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

bool ParseArchiverCommand(const char* line, ArchiverCommand* command, std::string* error) {
  // A null line is treated as empty and reported as no command.
  std::vector<std::string> words = SplitCommandWords(line ? line : "");
  if (words.empty()) {
    *error = "no command given";
    return false;
  }
  if (EqualsNoCase(words[0], "x")) {
    command->withFolders = true;
  } else if (EqualsNoCase(words[0], "e")) {
    command->withFolders = false;
  } else {
    *error = "unsupported command: " + words[0];
    return false;
  }
  bool recursive = false;
  std::vector<std::string> plain;
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string& word = words[i];
    // A lone "-" is too short to be a switch and is taken as a plain word.
    if (word.size() > 1 && word[0] == '-') {
      if (!ApplySwitch(word, command, &recursive, error)) return false;
    } else if (word.empty()) {
      // Skips empty words made by "" so they cannot become the archive or a pattern.
      continue;
    } else if (command->archive.empty()) {
      command->archive = AnsiToWide(word);
    } else {
      plain.push_back(word);
    }
  }
  if (command->archive.empty()) {
    *error = "no archive given";
    return false;
  }
  for (const std::string& pattern : plain) command->patterns.push_back({AnsiToWide(pattern), recursive});
  return true;
}
