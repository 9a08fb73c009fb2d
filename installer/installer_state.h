// The installer's program-wide state: the configuration read from its own resources, the choices
// that travel to the install worker, the four download figures, the prompt dialog's texts and the
// lock that keeps the end of the program out of the worker's writes.
#pragma once

#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "controls/window_extension.h"
#include "foundation/handles.h"
#include "runtime/runtime.h"

// The configuration: a JSON object in code page 936 whose members are all read as text.
struct InstallerConfig {
  std::string softname;
  std::string softversion;
  std::string urlremote;
  std::string urlfull;
  std::string framework;
  std::string mainfile;
  std::string installtype;
  std::string companyname;
  std::string companyurl;
  std::string protocol;
};

// The ten members of the configuration text; a text that does not parse gives empty members.
InstallerConfig ReadInstallerConfig(const std::string& text);

extern InstallerConfig Config;
extern std::string PackagePath;   // the installer's own folder + "\app.zip"
extern std::string InstallList;   // the list of the last attempt that unpacked
extern FormRef InstallerMainWindowRef;
extern UniqueHandle WorkerThread;
// True from BeginInstall until the worker has nothing left to do but show its last page.
extern std::atomic<bool> WorkerRunning;
extern std::atomic<int32_t> DownloadPercent;
extern std::atomic<int32_t> DownloadSpeedKbps;
extern std::atomic<int32_t> DownloadedBytes;
extern std::atomic<int32_t> DownloadTotalBytes;

// The prompt dialog's message, its answer ("ok" or "cancel") and "1" to hide 取消.
constexpr size_t kPromptMessage = 0;
constexpr size_t kPromptAnswer = 1;
constexpr size_t kPromptHideCancel = 2;
extern std::array<std::string, 3> PromptParams;

// All zero: borderless, fixed size, system menu on a right click.
extern struct WindowExtensionConfig WindowExtensionConfig;

// Held by the worker while it uses the registry table or writes the shortcuts and the uninstall
// entry, and taken for good by the exit routine: closing the window mid-install never frees the
// table under the worker. (The remover, with its list, is placed whole by one rename.)
extern SRWLOCK InstallWriteLock;

void InitInstallerGlobals();
// The exit routine: waits for the worker's writes in progress, then releases the globals.
void ReleaseInstallerGlobals();
