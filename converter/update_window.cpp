/*
 * Runs the update window and the worker thread it starts. Pressing update now hides the buttons,
 * records the window in workerOwnerWindow and starts a thread. That thread runs FetchUpdate, which
 * downloads the package over https into a folder made for this run, empties the program's "tmp"
 * folder and unpacks the package there with 7-Zip. It then starts update.exe and ends the program.
 * While this runs, the worker writes progress figures to shared atomics that the window's timer
 * reads. Notices and the unpack progress bar are sent to the UI thread through RunOnUiThread.
 */
#include "converter/update_window.h"

#include <cmath>
#include <memory>

#include "controls/message_box_timed.h"
#include "controls/png_picture_box.h"
#include "controls/window_extension.h"
#include "converter/globals.h"
#include "foundation/download.h"
#include "foundation/files.h"
#include "foundation/http.h"
#include "foundation/process.h"
#include "foundation/run_folder.h"
#include "foundation/sevenzip.h"
#include "foundation/text.h"
#include "runtime/picture.h"
#include "runtime/runtime.h"

namespace {

const char kDownloadFailed[] = "下载失败,请重试！";
// 2 to the 20th bytes make one megabyte.
const double kBytesPerMegabyte = 1048576.0;

// Written by the UI thread before the worker starts, then only read by the worker.
HWND workerOwnerWindow = nullptr;

std::string ReplyText(const char* member) { return StartupReply->GetTextA(member); }

void SetLeft(Ctl control, int left) { MoveControl(control, left, GetTop(control), GetWidth(control), GetHeight(control)); }

void SetWidth(Ctl control, int width) {
  MoveControl(control, GetLeft(control), GetTop(control), width, GetHeight(control));
}

// Sizes in MB as the status line writes them: rounded to two decimals.
std::string MegabyteText(int32_t bytes) {
  // The bytes are cast to uint32_t first, so a size above INT32_MAX, passed as a negative int32_t,
  // still reads as its unsigned size. For 1000000 bytes: 0.9537 MB becomes 95.37, which rounds to
  // 95 and gives 0.95.
  return DecimalText(std::round(static_cast<uint32_t>(bytes) / kBytesPerMegabyte * 100) / 100);
}

// The worker's failure notice, shown by the UI thread; the window stays as it is.
void ReportDownloadFailure() {
  RunOnUiThread([] { MsgBox(kDownloadFailed, "信息：", MB_ICONINFORMATION); });
}

// The name is taken by value because it is cut at its first dot and upper-cased. "nul.txt" becomes
// "NUL" and matches; "COM10" has five characters and does not.
bool IsDeviceName(std::wstring name) {
  size_t dot = name.find(L'.');
  if (dot != std::wstring::npos) name.resize(dot);
  CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
  static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  for (const wchar_t* device : kDevices) {
    if (name == device) return true;
  }
  return name.size() == 4 && (name.compare(0, 3, L"COM") == 0 || name.compare(0, 3, L"LPT") == 0) &&
         name[3] >= L'0' && name[3] <= L'9';
}

void UpdateWindow_Created(Event& event) {
  // The runtime hands the form out only when this handler returns; the worker's owner needs it.
  UpdateWindowRef = event.form;
  HWND window = FormWindow(event.form);
  ApplyWindowExtension(window, WindowExtensionConfig);
  std::shared_ptr<Picture> logo = Picture::FromResource("LOGO_32");
  // When the logo resource does not load, the title box is created with no image bytes.
  TitleLogoBox->Create(ControlWindow(Control(event.form, "图片框_标题栏")), logo ? logo->bytes() : ByteArray(), 12,
                       10, 26, 24);
  TitleLogoBox->SetBackType(1);

  // The layout follows the outer window size. With a width of 400 and a close button 30 wide, the
  // button's left edge goes to 364. The animation box overhangs every edge by one pixel.
  RECT outer{};
  GetWindowRect(window, &outer);
  int width = outer.right - outer.left;
  int height = outer.bottom - outer.top;
  SetLeft(Control(event.form, "标签_标题"), 42);
  MoveControl(Control(event.form, "动画框1"), -1, -1, width + 2, height + 2);
  SetWidth(Control(event.form, "图片框_标题栏"), width);
  Ctl close = Control(event.form, "关闭");
  SetLeft(close, width - GetWidth(close) - 6);

  SetText(Control(event.form, "标签_软件名称"), "软件名称：" + ProductName);
  SetText(Control(event.form, "标签_当前版本"), "当前版本：" + ProgramVersion);
  SetText(Control(event.form, "标签_更新版本"), "更新版本：" + ReplyText("ver"));
}

void UpdateWindow_UpdateNowClicked(Event& event) {
  // The timer tick treats the hidden "立即更新" button as the sign that the download has begun.
  SetVisible(Control(event.form, "图片框1"), false);
  SetVisible(Control(event.form, "立即更新"), false);
  SetVisible(Control(event.form, "关闭"), false);
  UpdatePackageUrl = ReplyText("updateurl");
  // This is set before the thread starts, as workerOwnerWindow's rule requires.
  workerOwnerWindow = FormWindow(event.form);
  HANDLE thread = nullptr;
  DWORD threadId = 0;
  // The handle is kept only when the thread starts. StopClicked relies on it to know whether a
  // worker exists.
  if (StartThread(UpdateThreadEntry, 0, &thread, true, &threadId)) UpdateThreadHandle.reset(thread);
}

void UpdateWindow_StopClicked(Event&) {
  // Stop does nothing until a worker has been started.
  if (!UpdateThreadHandle) return;
  ShellOpen(ProductPageUrl);
  // A package still being written goes when the process ends and the worker's holder closes.
  EndProgram(0);
}

void UpdateWindow_CloseQuery(Event& event) {
  // Any forceupdate value other than "1" refuses the close. With "1", a notice is shown for 5
  // seconds, the product page is opened and the program ends.
  if (ReplyText("forceupdate") != "1") {
    event.allow = false;
    return;
  }
  MessageBoxTimed("需要升级后才能继续使用，关闭将退出程序。", MB_ICONQUESTION, std::string("提示"),
                  FormWindow(event.form), 5000);
  ShellOpen(ProductPageUrl);
  EndProgram(0);
}

void UpdateWindow_CloseClicked(Event& event) { DestroyForm(event.form); }

void UpdateWindow_TitleBarMouseDown(Event& event) {
  if (event.button == MK_LBUTTON) DragFormWithMouse(event.form);
}

void UpdateWindow_TimerTick(Event& event) {
  // The bar follows DownloadPercent on every tick. The status text stays empty until the worker
  // has started.
  SetProgress(Control(event.form, "进度条"), DownloadPercent.load());
  Ctl status = Control(event.form, "更新状态");
  if (IsVisible(Control(event.form, "立即更新"))) {
    SetText(status, "");
    return;
  }
  SetText(status, UpdateStatusLine(DownloadedBytes.load(), DownloadTotalBytes.load(), DownloadPercent.load(),
                                   DownloadSpeedKbps.load()));
}

}  // namespace

void RegisterUpdateWindowHandlers() {
  RegisterHandler("UpdateWindow_Created", UpdateWindow_Created);
  RegisterHandler("UpdateWindow_CloseQuery", UpdateWindow_CloseQuery);
  RegisterHandler("UpdateWindow_TitleBarMouseDown", UpdateWindow_TitleBarMouseDown);
  RegisterHandler("UpdateWindow_CloseClicked", UpdateWindow_CloseClicked);
  RegisterHandler("UpdateWindow_StopClicked", UpdateWindow_StopClicked);
  RegisterHandler("UpdateWindow_UpdateNowClicked", UpdateWindow_UpdateNowClicked);
  RegisterHandler("UpdateWindow_TimerTick", UpdateWindow_TimerTick);
}

bool StartThread(LPTHREAD_START_ROUTINE entry, uint32_t parameter, HANDLE* handle, bool keepHandle,
                 DWORD* threadId) {
  // The 32-bit parameter travels as an integer inside the pointer-sized thread argument. When
  // keepHandle is false, the thread runs on after its handle is closed.
  HANDLE thread = CreateThread(nullptr, 0, entry, reinterpret_cast<LPVOID>(static_cast<uintptr_t>(parameter)), 0,
                               threadId);
  // On failure *handle is left as it was.
  if (!thread) return false;
  if (keepHandle) {
    *handle = thread;
  } else {
    CloseHandle(thread);
    *handle = nullptr;
  }
  return true;
}

DWORD WINAPI UpdateThreadEntry(LPVOID) {
  RunUpdateDownload();
  return 0;
}

// On failure a notice is shown and the program keeps running; on success update.exe is started and
// the program ends.
void RunUpdateDownload() {
  if (!FetchUpdate(UpdatePackageUrl, ProgramFolder() + "tmp\\")) {
    ReportDownloadFailure();
    return;
  }
  RunFile(ProgramFolder() + "update.exe");
  EndProgram(0);
}

bool FetchUpdate(const std::string& url, const std::string& tmp) {
  // The package is code that will run: it comes only over https, into a folder made for this run,
  // and stays held from its first byte until it has been unpacked, so nobody can change or swap it.
  std::string name = GetUrlFileName(url);
  // The name is checked before any file is made. A url ending in "/" gives "", and "a.zip?x=1"
  // contains '?', so both are refused.
  if (!IsPlainFileName(name) || !IsHttpsAddress(url)) return false;
  RunFolder folder(RunFolderPlace::kUserTemp);
  HANDLE package = folder.NewFile(name);
  if (package == INVALID_HANDLE_VALUE || HttpDownloadToHandle(url, package, DownloadProgress) == -1) return false;
  // The updater moves whatever lies in "tmp" into the program folder: only this package, whole.
  if (IsDirectory(tmp) && !DeleteFolderTree(tmp)) return false;
  // If 7-Zip does not load, extracted stays 1, so the attempt counts as failed and "tmp" is
  // deleted.
  bool loaded = LoadSevenZipFromMemory() == 1;
  std::string packagePath = folder.path() + "\\" + name;
  int extracted = loaded ? SevenZipExtract(workerOwnerWindow, packagePath, tmp, nullptr, std::nullopt, SevenZipProgress) : 1;
  if (loaded) UnloadSevenZip();
  // Only a result of 0 is success. Otherwise the partly filled "tmp" is removed, so the updater
  // never moves a partial unpack.
  if (extracted == 0) return true;
  DeleteFolderTree(tmp);
  return false;
}

std::string GetUrlFileName(const std::string& url) {
  size_t slash = FindLastChar936(url, '/');
  return slash == std::string::npos ? url : url.substr(slash + 1);
}

bool IsPlainFileName(const std::string& name) {
  std::wstring wide = AsWide(AnsiToUtf16(name));
  // A name that does not convert whole is not the name asked for.
  if (wide.empty() || Utf16ToAnsi(AnsiToUtf16(name)) != name) return false;
  // Windows drops a trailing dot or space from a file name, so such a name would not be the one
  // written.
  if (wide.find(L"..") != std::wstring::npos || wide.back() == L'.' || wide.back() == L' ') return false;
  for (wchar_t unit : wide) {
    if (unit < 0x20 || wcschr(L"\\/:*?\"<>|", unit)) return false;
  }
  return !IsDeviceName(wide);
}

void DownloadProgress(uint32_t total, uint32_t done, uint32_t elapsedMs) { RecordDownloadProgress(total, done, elapsedMs); }

// The four figures go to four separate atomics. A timer tick may read figures from two different
// reports, but each single value is whole.
void RecordDownloadProgress(uint32_t total, uint32_t done, uint32_t elapsedMs) {
  DownloadFigures figures = DownloadFiguresOf(total, done, elapsedMs);
  DownloadPercent.store(figures.percent);
  DownloadSpeedKbps.store(figures.speedKbps);
  DownloadedBytes.store(figures.done);
  DownloadTotalBytes.store(figures.total);
}

void CALLBACK SevenZipProgress(HWND owner, int state, int percent) { SetUpdateProgressBar(owner, state, percent); }

void SetUpdateProgressBar(HWND, int, int percent) {
  // The owner window and state are ignored. The bar is found through UpdateWindowRef, which the
  // Created handler set.
  RunOnUiThread([percent] { SetProgress(Control(UpdateWindowRef, "进度条"), percent); });
}

// For 1572864 bytes downloaded out of 3145728, the line shows 1.5 MB of 3 MB, followed by the
// percent and the speed as whole numbers.
std::string UpdateStatusLine(int32_t downloadedBytes, int32_t totalBytes, int32_t percent, int32_t speedKbps) {
  return MegabyteText(downloadedBytes) + "MB / " + MegabyteText(totalBytes) + "MB   已完成：" +
         std::to_string(percent) + "%   速度：" + std::to_string(speedKbps) + "K / 秒";
}
