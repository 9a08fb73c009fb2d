// The remover: asks, removes the shortcuts, the uninstall entry and every path of the install list
// written into its own resources, reports success and deletes its own file.
#pragma once

#include <windows.h>

#include <string>

#include "foundation/files.h"
#include "foundation/handles.h"
#include "foundation/held_tree.h"
#include "foundation/text.h"

// Zero-padded: up to 40 bytes of code-page-936 text.
extern const char RemoverProductName[41];

int RemoverStartup();   // the program's exit code
void InitRemoverGlobals();
void ReleaseRemoverGlobals();
// The remover as started from the install folder: holds its own file first (it must be the
// program running, or nothing is done), asks, and after Yes hands the removal to its copy
// (below), made from the held file; only when no copy can be started does it remove the
// installation itself, and then its own file stays.
void RunRemoval();

// The install folder is one that code without elevation may write, rename or replace (by default
// it lies in the user's profile), so nothing may be deleted there by path once the remover's own
// checks are done. The remover therefore copies itself into a new run folder that only
// administrators may change and hands the removal to that copy. The copy takes two handles
// inherited from the remover: the remover's process, to wait for its end, and the remover's own
// file, opened by the remover without following links, to delete it through. Its command line:
//   <copy> /continue-removal <process handle> <file handle> "<the remover's file>"
// A copy started by anyone else gains nothing: without elevation it runs with its starter's
// rights, and handles it did not inherit are not its own.
struct RemovalHandover {
  UniqueHandle original;   // the remover's process
  UniqueFile file;         // the remover's file
  std::string originalFile;
};
// The hand-over when the command line is the copy's (arguments after the program name) and both
// handles are of the kinds expected; false otherwise.
bool ReadRemovalHandover(const wchar_t* commandLine, RemovalHandover* handover);
// Copies the remover's held file (ownFile, opened as itself without write or delete sharing and
// confirmed to be the running program) into a new protected run folder and starts the copy
// with the hand-over; false, with nothing started, when that cannot be done.
bool StartRemovalCopy(HANDLE ownFile);
// The copy's part: waits for the remover to end, deletes its file once it is the file expected
// (the same file as the path names, with the copy's own content), removes the installation and
// deletes itself. Does nothing when the file is not the one expected.
void RunRemovalAsCopy(RemovalHandover& handover);
// The folders a removal deletes listed paths in: the remover's own folder and the temporary
// folder. Code without elevation can change both, so each is held (see HeldTree) from before the
// removal's first change there until after its last, and everything in it is deleted through
// the held folder. A folder that cannot be held (missing, or not where its path says: a link or
// junction in its place) is left with everything listed in it.
struct RemovalFolders {
  HeldTree own;
  HeldTree temp;
  std::string ownFolder, tempFolder;   // as given, with a closing "\"
};
void HoldRemovalFolders(const std::string& ownFile, const std::string& tempFolder, RemovalFolders* folders);
// Shortcuts, uninstall entry and every listed path, for the remover whose file is originalFile.
void RemoveInstallation(const std::string& originalFile);
void RemoveInstallation(const std::string& originalFile, const RemovalFolders& folders);

std::string RemoverQuestion();
TextArray SplitInstallList(const std::string& text);
TextArray ReadOwnInstallList();
// Only paths strictly inside the remover's own folder or the temporary folder are removed (the
// list is enciphered, not authenticated, and the remover runs elevated), and only when they lie
// there as the file system resolves them: a link or junction that code without elevation put in
// place of a folder on the way must not lead the deletion elsewhere. Neither folder counts when
// it is a drive root.
bool IsRemovablePath(const std::string& path, const std::string& ownFolder, const std::string& tempFolder);
void RemoveListedPaths(const TextArray& lines, const std::string& ownFile, const std::string& tempFolder);
void RemoveListedPaths(const TextArray& lines, const std::string& ownFile, const RemovalFolders& folders);
void RemoveShortcutsAndEntry();
// Deletes the file name (no "\") in folder, one of the user's own (Desktop, Programs), through
// the held folder: a link in the folder's place, or in the file's, is not followed.
bool DeleteShortcutIn(const std::string& folder, const std::string& name);
std::string OwnFilePath();

void ShowMessageWithTimeout(const std::string& caption, const std::string& text, UINT timeout, UINT style);
std::string SystemFolder();   // no closing "\"; empty when unknown
std::string SystemCommandInterpreter();
// The interpreter's parameters that delete ownFile (a full path) once it is free and then its
// folder ownFolder (no closing "\"), empty by then; empty when a path cannot be handed over as
// it is written.
std::string SelfDeleteParameters(const std::string& ownFile, const std::string& ownFolder,
                                 const std::string& systemFolder);
// The interpreter's whole environment: SystemRoot only.
std::wstring SelfDeleteEnvironment();
// The copy's end: its own file and its run folder are handed to the interpreter, which deletes them
// once the copy has ended; only when the interpreter cannot be started are they marked for
// deletion at the next restart instead.
[[noreturn]] void DeleteSelfAndExit();
