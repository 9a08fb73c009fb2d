// One install attempt on its own thread: the .NET Framework check (and the start of its offline
// installer when too old), the product package from the network, the installer's resources or
// beside the installer, unpacking with the install list written into the remover, the shortcuts,
// the uninstall entry, and the page that ends the attempt.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "runtime/runtime.h"
#include "setup/install_choices.h"

// Everything the worker needs, read on the UI thread before it starts: the worker never reads a
// control or the configuration itself.
struct InstallJob {
  InstallChoices choices;
  std::string framework;
  std::string installtype;
  std::string urlremote;
  std::string packagePath;
  std::string dotNetInstallerUrl;
  Ctl timer;         // 时钟1
  Ctl progressBar;   // 进度条
  Ctl pages;         // 选择夹1
};

// Page numbers of 选择夹1.
enum InstallerPage {
  kInstallHomePage = 0,
  kInstallFolderPage = 1,
  kInstallProgressPage = 2,
  kInstallFinishPage = 3,
  kInstallNetErrorPage = 4,
};

// The address of the .NET Framework offline installer. Each program that links the installer
// supplies it: the shipped one from the build settings, the test build from its test bed.
std::string DotNetInstallerUrl();

// The version a "Release" value of the v4 key stands for (4.0 below the first row of the table).
float DotNetVersionFromRelease(uint32_t release);
// The installed .NET Framework: the v4 key's Release as a version, 3.5 for a v3.5 key only, else 0.
float DetectDotNetVersion();
// The leading decimal number of the configuration's framework text; 0 for an empty or other text.
float RequiredDotNetVersion(const std::string& framework);
// Whatever is downloaded here runs or is installed, so only https:// addresses are fetched.
bool IsSecureDownloadAddress(const std::string& url);

// The download progress routine: the installer's four download figures.
void RecordDownloadProgress(uint32_t total, uint32_t done, uint32_t elapsedMs);

void InstallThreadEntry(const InstallJob& job);
void RunInstallation(const InstallJob& job);
