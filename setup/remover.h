// The remover: asks, removes the shortcuts, the uninstall entry and every path of the install list
// written into its own resources, reports success and deletes its own file.
#pragma once

#include <windows.h>

#include <string>

#include "foundation/files.h"
#include "foundation/text.h"

// Zero-padded: up to 40 bytes of code-page-936 text.
extern const char RemoverProductName[41];

int RemoverStartup();   // the program's exit code
void InitRemoverGlobals();
void ReleaseRemoverGlobals();
void RunRemoval();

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
void RemoveShortcutsAndEntry();
std::string OwnFilePath();

int DeleteFileAt(const std::string& path);
int IsDirectoryEmpty(const std::string& folder);
void ShowMessageWithTimeout(const std::string& caption, const std::string& text, UINT timeout, UINT style);
std::string SystemFolder();   // no closing "\"; empty when unknown
std::string SystemCommandInterpreter();
// The interpreter's parameters that delete ownFile (a full path) once it is free; empty when the
// path cannot be handed over as it is written.
std::string SelfDeleteParameters(const std::string& ownFile, const std::string& systemFolder);
// The interpreter's whole environment: SystemRoot only.
std::wstring SelfDeleteEnvironment();
[[noreturn]] void DeleteSelfAndExit();
