// The updater's work, run from the program folder after the converter unpacked an update into its
// "tmp" subfolder: wait for the converter to end, move the new files into place, start it again.
// Folders are wide full paths that end with "\".
#pragma once

#include <windows.h>

#include <string>

// What became of one run; also the program's exit code.
enum class UpdateOutcome {
  kDone = 0,
  kProgramStillRunning = 1,   // the converter did not end in time; nothing was touched
  kFilesNotMoved = 2,         // something could not be put in place; "tmp" keeps it
  kProgramNotStarted = 3,     // the files are in place but the converter did not start
};

struct UpdateSettings {
  std::wstring folder;   // the program folder
  DWORD waitMs;          // how long the converter may take to end
  DWORD retryMs;         // how long a file being replaced may stay in use
};

UpdateOutcome RunUpdate(const UpdateSettings& settings);
// The notice for a run that did not finish; "" for one that did.
std::string UpdateOutcomeText(UpdateOutcome outcome);

// Waits until no process runs the folder's converter.exe; false when one still runs at the end.
bool WaitForConverterEnd(const std::wstring& folder, DWORD waitMs);
// Moves every file below from into the same place below to, each one replacing its old version in
// one step; subfolders are made as needed. Links are neither followed nor moved, and no existing
// link is entered. False when anything was left behind.
bool MoveFolderContents(const std::wstring& from, const std::wstring& to, DWORD retryMs);
// Removes a tree of empty folders; false when anything is left, such as a file or a link.
bool RemoveEmptyFolderTree(const std::wstring& folder);
