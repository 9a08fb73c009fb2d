// The updater's work, run from the program folder after the converter unpacked an update into its
// "tmp" subfolder: wait for the converter to end, put the new files in place all or nothing, start
// the converter again. Folders are wide full paths that end with "\".
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// What became of one run; also the program's exit code.
enum class UpdateOutcome {
  kDone = 0,
  kProgramStillRunning = 1,   // the converter did not end in time; nothing was touched
  kFilesNotMoved = 2,         // something could not be put in place; every file went back
  kProgramNotStarted = 3,     // the files are in place but the converter did not start
};

struct UpdateSettings {
  std::wstring folder;   // the program folder
  DWORD waitMs;          // how long the converter may take to end
  DWORD retryMs;         // how long a file being replaced may stay in use
};

// The subfolder of the program folder where replaced files wait until the update is complete.
extern const wchar_t kReplacedFolderName[];

UpdateOutcome RunUpdate(const UpdateSettings& settings);
// The notice for a run that did not finish; "" for one that did.
std::string UpdateOutcomeText(UpdateOutcome outcome);

// Waits until no process runs the folder's converter.exe; false when one still runs at the end.
bool WaitForConverterEnd(const std::wstring& folder, DWORD waitMs);

// One file of the update: the new copy and the place it goes.
struct UpdateFile {
  std::wstring source;
  std::wstring target;
};
// Every file below from with its place below to, and the folders below to that must be made for
// them (parents first). False, planning nothing, when from holds a link, or a folder or a link
// stands below to where a file or a folder of the update goes: nothing is followed or replaced
// that is not a plain file.
bool PlanUpdate(const std::wstring& from, const std::wstring& to, std::vector<UpdateFile>& files,
                std::vector<std::wstring>& folders);
// Puts every file of the update in place, or none: each old file (read-only cleared) is renamed
// aside into replacedFolder before its new copy is moved in, which works for a running program
// (this updater) too; when any step fails, every file goes back where it was, with its
// attributes. On success the old files are deleted; one still in use (this updater) stays in
// replacedFolder until RemoveReplacedFiles at the next start.
bool ApplyUpdate(const std::vector<UpdateFile>& files, const std::vector<std::wstring>& folders,
                 const std::wstring& replacedFolder, DWORD retryMs);
// Deletes what an earlier update left in replacedFolder, and the folder when empty.
void RemoveReplacedFiles(const std::wstring& replacedFolder);
