/*
 * Defines the installer's shared globals and the routines around them. At start-up, the prompt
 * texts and the window extension settings are reset. At exit, the routine takes the write lock,
 * empties the configuration, paths and prompt texts, and frees the registry table and the JSON
 * constant cache.
 */
#include "installer/installer_state.h"

#include "foundation/json_document.h"
#include "foundation/json_parser.h"
#include "setup/registry.h"

InstallerConfig Config;
std::string PackagePath;
std::string InstallList;
FormRef InstallerMainWindowRef;
UniqueHandle WorkerThread;
std::atomic<bool> WorkerRunning{false};
std::atomic<int32_t> DownloadPercent{0};
std::atomic<int32_t> DownloadSpeedKbps{0};
std::atomic<int32_t> DownloadedBytes{0};
std::atomic<int32_t> DownloadTotalBytes{0};
std::array<std::string, 3> PromptParams;
struct WindowExtensionConfig WindowExtensionConfig {};
SRWLOCK InstallWriteLock = SRWLOCK_INIT;

// Parses the text once and copies each member under its field's own name. A member added to
// InstallerConfig therefore needs its own line here, or it stays empty.
InstallerConfig ReadInstallerConfig(const std::string& text) {
  JsonDocument document;
  document.ParseA(text);
  InstallerConfig config;
  config.softname = document.GetTextA("softname");
  config.softversion = document.GetTextA("softversion");
  config.urlremote = document.GetTextA("urlremote");
  config.urlfull = document.GetTextA("urlfull");
  config.framework = document.GetTextA("framework");
  config.mainfile = document.GetTextA("mainfile");
  config.installtype = document.GetTextA("installtype");
  config.companyname = document.GetTextA("companyname");
  config.companyurl = document.GetTextA("companyurl");
  config.protocol = document.GetTextA("protocol");
  return config;
}

void InitInstallerGlobals() {
  PromptParams = {};
  WindowExtensionConfig = {};
}

void ReleaseInstallerGlobals() {
  // Never released: the process ends right after this routine.
  AcquireSRWLockExclusive(&InstallWriteLock);
  Config = {};
  PackagePath.clear();
  InstallList.clear();
  PromptParams = {};
  ReleaseRegistryRootTable();
  FreeJsonConstantCache();
}
