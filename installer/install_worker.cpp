#include "installer/install_worker.h"

#include <cstdlib>
#include <vector>

#include "foundation/download.h"
#include "foundation/files.h"
#include "foundation/handles.h"
#include "foundation/process.h"
#include "foundation/run_folder.h"
#include "installer/installer_state.h"
#include "setup/package.h"
#include "setup/registry.h"
#include "setup/shortcuts.h"
#include "setup/system_info.h"
#include "setup/uninstall_entry.h"

namespace {

constexpr int kLocalMachine = 3;
constexpr int32_t kSmallestDownload = 1024;
constexpr int kTimerInterval = 1000;
const char kDotNet4Key[] = "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full";
const char kDotNet35Key[] = "Software\\Microsoft\\NET Framework Setup\\NDP\\v3.5";
const char kNetworkFailure[] = "检测到网络异常，必要组件无法加载，请检查网络后重试。";
const char kPackageName[] = "app.zip";

struct ReleaseRow {
  uint32_t release;
  float version;
};
const ReleaseRow kReleaseTable[] = {
    {533320, 4.81f}, {528040, 4.8f},  {461808, 4.72f}, {461308, 4.71f}, {460798, 4.7f},  {394802, 4.62f},
    {394254, 4.61f}, {393295, 4.6f},  {379893, 4.52f}, {378675, 4.51f}, {378389, 4.5f},
};

class WriteLockScope {
 public:
  WriteLockScope() { AcquireSRWLockExclusive(&InstallWriteLock); }
  ~WriteLockScope() { ReleaseSRWLockExclusive(&InstallWriteLock); }
  WriteLockScope(const WriteLockScope&) = delete;
  WriteLockScope& operator=(const WriteLockScope&) = delete;
};

void DownloadProgress(uint32_t total, uint32_t done, uint32_t elapsedMs) { RecordDownloadProgress(total, done, elapsedMs); }

// A download of something that will run or be installed, into a file of the run's own folder:
// https only, and a body of at least 1024 bytes (anything shorter is an error page).
bool Download(const InstallJob& job, const std::string& url, HANDLE target) {
  SetInterval(job.timer, kTimerInterval);
  DownloadedBytes = 0;
  if (!IsSecureDownloadAddress(url)) return false;
  if (HttpDownloadToHandle(url, target, DownloadProgress) == -1) return false;
  return DownloadedBytes.load() >= kSmallestDownload;
}

void ShowNetworkFailure(const InstallJob& job) {
  MessageBoxA(nullptr, kNetworkFailure, "信息", MB_ICONINFORMATION);
  WorkerRunning = false;
  SetTabPage(job.pages, kInstallNetErrorPage);
}

// Any other installtype: the package file that lies beside the installer, copied as it is read
// (no one may write to it meanwhile); the file itself stays where it is.
bool CopyPackageBeside(const std::string& packagePath, HANDLE target) {
  UniqueFile source(CreateFileW(AsWide(AnsiToUtf16(packagePath)), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!source) return false;
  std::vector<unsigned char> buffer(1 << 16);
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(source.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) return false;
    if (read == 0) return true;
    if (!WriteAllTo(target, buffer.data(), read)) return false;
  }
}

// The package for this attempt, written into the run's folder: downloaded ("net"), taken from
// resource "103" ("disk") or copied from beside the installer. False on a network failure only;
// any other failure leaves a package that unpacks to nothing.
bool WritePackage(const InstallJob& job, HANDLE package) {
  if (job.installtype == "net") {
    if (!Download(job, job.urlremote, package)) return false;
    SetInterval(job.timer, 0);
  } else if (job.installtype == "disk") {
    ByteArray bytes = LoadResourceBytes("103", "system");
    WriteAllTo(package, bytes.data(), bytes.size());
  } else {
    CopyPackageBeside(job.packagePath, package);
  }
  return true;
}

void WriteInstallRecords(const InstallJob& job) {
  WriteLockScope lock;
  {
    ComScope com;
    CreateShortcuts(job.choices);
  }
  WriteUninstallEntry(job.choices);
}

}  // namespace

float DotNetVersionFromRelease(uint32_t release) {
  for (const ReleaseRow& row : kReleaseTable) {
    if (release >= row.release) return row.version;
  }
  return 4.0f;
}

float DetectDotNetVersion() {
  uint32_t release = static_cast<uint32_t>(RegReadDword(kLocalMachine, kDotNet4Key, "Release"));
  if (RegKeyExists(kLocalMachine, kDotNet4Key) == 1) return DotNetVersionFromRelease(release);
  return RegKeyExists(kLocalMachine, kDotNet35Key) == 1 ? 3.5f : 0.0f;
}

float RequiredDotNetVersion(const std::string& framework) {
  // Digits with at most one point; the C library's reading would also take signs, exponents and
  // the locale's decimal mark.
  std::string number;
  bool point = false;
  for (char c : framework) {
    if (c >= '0' && c <= '9') {
      number += c;
    } else if (c == '.' && !point) {
      point = true;
      number += c;
    } else {
      break;
    }
  }
  if (number.empty() || number == ".") return 0.0f;
  return std::strtof(number.c_str(), nullptr);
}

bool IsSecureDownloadAddress(const std::string& url) {
  return url.size() > 8 && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, url.c_str(), 8, "https://", 8) == CSTR_EQUAL;
}

void RecordDownloadProgress(uint32_t total, uint32_t done, uint32_t elapsedMs) {
  DownloadFigures figures = DownloadFiguresOf(total, done, elapsedMs);
  DownloadPercent = figures.percent;
  DownloadSpeedKbps = figures.speedKbps;
  DownloadedBytes = figures.done;
  DownloadTotalBytes = figures.total;
}

void InstallThreadEntry(const InstallJob& job) { RunInstallation(job); }

void RunInstallation(const InstallJob& job) {
  float installed = 0.0f;
  {
    WriteLockScope lock;   // the registry table
    installed = DetectDotNetVersion();
  }
  // Everything this attempt downloads, unpacks or starts is written into a folder of its own that
  // only administrators can change (nothing can be planted beside the program it starts), removed
  // again when the attempt ends.
  RunFolder work(RunFolderPlace::kProtected);
  if (installed < RequiredDotNetVersion(job.framework)) {
    SetProgress(job.progressBar, 0);
    std::string name = GetFileName(job.dotNetInstallerUrl, true);
    if (!Download(job, job.dotNetInstallerUrl, work.NewFile(name, RunFileUse::kProgram))) return ShowNetworkFailure(job);
    SetInterval(job.timer, 0);
    if (!work.Start(name)) {
      // Nothing more happens in this attempt; the window stays on the progress page.
      WorkerRunning = false;
      return;
    }
  }
  HANDLE package = work.NewFile(kPackageName);
  if (!WritePackage(job, package)) return ShowNetworkFailure(job);
  // The remover gets its list in the attempt's folder, before it is placed in the install folder.
  std::string list = ExtractPackageAndWriteFileList(package, job.choices.installFolder, work.path(),
                                                    [&job](int percent) { SetProgress(job.progressBar, percent); });
  RunOnUiThread([list] { InstallList = list; });
  WriteInstallRecords(job);
  WorkerRunning = false;
  SetTabPage(job.pages, kInstallFinishPage);
}
