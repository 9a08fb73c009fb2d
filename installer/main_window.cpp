/*
 * Builds and drives the installer's main window and its prompt dialog. Handlers registered here
 * read the encrypted configuration when the window is created, fill in the links, title and
 * default folder, and switch tab pages of 选择夹1 as the user moves between the home, custom-folder
 * and progress pages. BeginInstall copies the configuration and the user's choices into an
 * InstallJob and hands it to a worker, guarded by WorkerRunning; a timer tick then copies
 * DownloadPercent into the progress bar. Every question goes through ShowPrompt, which passes its
 * message and answer through PromptParams, so the answer is read only after the modal dialog
 * returns.
 */
#include "installer/main_window.h"

#include <shlobj.h>

#include <vector>

#include "controls/png_picture_box.h"
#include "forms/forms.h"
#include "foundation/files.h"
#include "foundation/process.h"
#include "installer/install_worker.h"
#include "installer/installer_state.h"
#include "setup/setup_cipher.h"
#include "setup/system_info.h"

namespace {

const char kAgreementReminder[] = "请阅读并选中用户使用协议！";
const char kCloseQuestion[] = "安装尚未开始，点击确定后取消安装，点击取消后继续安装。";
const char kDefaultPickerTitle[] = "请选择一个文件夹";
// Folder identifiers passed to GetSystemFolder as they stand.
constexpr int kProgramFilesFolder = 40;
constexpr int kAppDataFolder = 1;
constexpr int kFirstAppDataVersionCode = 10;   // Windows 8
constexpr int kWindowHeight = 400;
constexpr size_t kPickerBufferBytes = 520;

// Needs InstallerMainWindowRef, which InstallerMainWindow_Created sets; any earlier call names no
// form.
Ctl MainControl(const char* name) { return Control(InstallerMainWindowRef, name); }

// The header picture box shows on the home and progress pages and hides on the custom-folder page;
// the tab page of 选择夹1 picks the page itself.
void ShowPage(int page, bool header) {
  SetVisible(MainControl("图片框1"), header);
  SetTabPage(MainControl("选择夹1"), page);
}

// The logo control takes the picture, and a PngPictureBox window is also created inside 图片框1 at
// the logo's place and size.
void ShowLogo(FormRef form, const ByteArray& png) {
  Ctl logo = Control(form, "logo");
  SetPicture(logo, png);
  // The picture window stays on the header when this object goes.
  PngPictureBox box;
  box.Create(ControlWindow(Control(form, "图片框1")), png, GetLeft(logo), GetTop(logo), GetWidth(logo),
             GetHeight(logo));
  box.SetBackType(1);
}

// Shared by the install, second-install and retry buttons. Without the agreement ticked, the
// reminder shows and the home page with its header is brought back, so the user can tick 许可协议.
void InstallClicked() {
  if (IsChecked(MainControl("许可协议"))) {
    BeginInstall();
    return;
  }
  ShowPrompt(kAgreementReminder);
  ShowPage(kInstallHomePage, true);
}

// On BFFM_INITIALIZED, wParam 1 says the data is a path text, so the picker opens at the initial
// folder; the initial buffer is always a terminated text, possibly empty.
int CALLBACK PickerCallback(HWND window, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED) SendMessageW(window, BFFM_SETSELECTIONW, 1, data);
  return 1;
}

// The installer runs elevated; a browser it started would have its rights. The desktop shell
// opens the page as the user, and where there is none nothing opens. Asked from a worker, since
// a busy shell is asked again for a few seconds and the window must go on answering meanwhile.
void OpenLinkAsDesktopUser(const std::string& address) {
  StartWorker([address] { OpenWebAddressAsDesktopUser(address); });
}

// Both the main window and the prompt dialog apply the window extension with this installer
// variant.
ExtensionOptions InstallerVariant() {
  ExtensionOptions options;
  options.variant = ExtensionVariant::Installer;
  return options;
}

}  // namespace

// The opener is set before any window exists, so every hyperlink that passes the web-address check
// in the runtime opens through OpenLinkAsDesktopUser and not through ShellExecuteW.
void RegisterInstallerHandlers() {
  SetWebAddressOpener(OpenLinkAsDesktopUser);
  RegisterHandler("InstallerMainWindow_Created", InstallerMainWindow_Created);
  RegisterHandler("InstallerMainWindow_CloseQuery", InstallerMainWindow_CloseQuery);
  RegisterHandler("InstallerMainWindow_InstallClicked", InstallerMainWindow_InstallClicked);
  RegisterHandler("InstallerMainWindow_Install2Clicked", InstallerMainWindow_Install2Clicked);
  RegisterHandler("InstallerMainWindow_RetryClicked", InstallerMainWindow_RetryClicked);
  RegisterHandler("InstallerMainWindow_CustomInstallPressed", InstallerMainWindow_CustomInstallPressed);
  RegisterHandler("InstallerMainWindow_BackReleased", InstallerMainWindow_BackReleased);
  RegisterHandler("InstallerMainWindow_TabPressed", InstallerMainWindow_TabPressed);
  RegisterHandler("InstallerMainWindow_BrowseClicked", InstallerMainWindow_BrowseClicked);
  RegisterHandler("InstallerMainWindow_TimerTick", InstallerMainWindow_TimerTick);
  RegisterHandler("InstallerMainWindow_FinishClicked", InstallerMainWindow_FinishClicked);
  RegisterHandler("InstallerMainWindow_CloseClicked", InstallerMainWindow_CloseClicked);
  RegisterHandler("PromptDialog_Created", PromptDialog_Created);
  RegisterHandler("PromptDialog_OkClicked", PromptDialog_OkClicked);
  RegisterHandler("PromptDialog_CancelClicked", PromptDialog_CancelClicked);
}

void InstallerMainWindow_Created(Event& event) {
  // Stored first: MainControl, ShowPrompt's dialog centring and BeginInstall all find the window
  // through this reference.
  InstallerMainWindowRef = event.form;
  HWND window = FormWindow(event.form);
  ApplyWindowExtension(window, WindowExtensionConfig, InstallerVariant());
  ShowLogo(event.form, LoadResourceBytes("101", "system"));

  // Resource 102 is decrypted with SetupPassword into the configuration text; every later step
  // here reads Config, so this must come before the links, folder and title.
  Config = ReadInstallerConfig(DecryptToText(LoadResourceBytes("102", "system"), SetupPassword()));
  SetLinkAddress(Control(event.form, "离线网址"), Config.urlfull);
  SetLinkAddress(Control(event.form, "超级链接框1"), Config.protocol);

  // Picks ProgramFiles or AppData by the OS version code, then appends softname; see
  // DefaultInstallFolder.
  SetText(Control(event.form, "安装目录"),
          DefaultInstallFolder(GetOsVersionCode(), GetSystemFolder(kProgramFilesFolder),
                               GetSystemFolder(kAppDataFolder), Config.softname));
  SetWindowTextA(window, Config.softname.c_str());
  SetText(Control(event.form, "标签_软件名称"), Config.softname);
  SIZE size = FormDesignSize(event.form);
  // Only the width comes from the form design; the height is fixed at kWindowHeight and the
  // position is kept.
  SetWindowPos(window, nullptr, 0, 0, size.cx, kWindowHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The package is looked for as app.zip beside the running program.
  PackagePath = ProgramFolder() + "app.zip";
}

void InstallerMainWindow_CloseQuery(Event& event) {
  // ShowPrompt presets the answer to "cancel", so the window closes only when OK was pressed; a
  // dialog dismissed otherwise keeps the installer open.
  ShowPrompt(kCloseQuestion);
  event.allow = PromptParams[kPromptAnswer] == "ok";
}

void InstallerMainWindow_InstallClicked(Event&) { InstallClicked(); }
void InstallerMainWindow_Install2Clicked(Event&) { InstallClicked(); }
void InstallerMainWindow_RetryClicked(Event&) { InstallClicked(); }

void InstallerMainWindow_CustomInstallPressed(Event&) { ShowPage(kInstallFolderPage, false); }
void InstallerMainWindow_BackReleased(Event&) { ShowPage(kInstallHomePage, true); }

void InstallerMainWindow_TabPressed(Event& event) {
  // Left-button presses only. Presses on a tab page that hit no control reach the tab control too,
  // so the page area drags the window.
  if (event.button == MK_LBUTTON) DragFormWithMouse(event.form);
}

void InstallerMainWindow_BrowseClicked(Event& event) {
  Ctl folder = Control(event.form, "安装目录");
  // Empty title gives the default picker title; no files, no edit box, new dialog style, opening
  // at the current folder text.
  std::string chosen = ShellBrowseForFolder("", false, GetText(folder), false, true, FormWindow(event.form));
  // Cancel returns "", which keeps the folder text as it was.
  SetText(folder, FolderFromPicker(chosen, GetText(folder)));
}

void InstallerMainWindow_TimerTick(Event& event) {
  // Read atomically, since the install worker may update it while the window thread shows it.
  int percent = DownloadPercent.load();
  SetProgress(Control(event.form, "进度条"), percent);
  SetText(Control(event.form, "更新状态"), ProgressText(percent));
}

void InstallerMainWindow_FinishClicked(Event& event) {
  // The installer runs elevated; the program it installed must not: it opens pages, downloads
  // and starts its updater from a folder the user can write. The desktop shell starts it as the
  // user, and where there is none it is left for the user to start.
  RunFileAsDesktopUser(JoinPath(GetText(Control(event.form, "安装目录")), Config.mainfile));
  // Destroyed directly, not by WM_CLOSE, so the close question is not asked on finish.
  DestroyForm(event.form);
}

void InstallerMainWindow_CloseClicked(Event& event) { SendMessageA(FormWindow(event.form), WM_CLOSE, 0, 0); }

void PromptDialog_Created(Event& event) {
  HWND dialog = FormWindow(event.form);
  ApplyWindowExtension(dialog, WindowExtensionConfig, InstallerVariant());
  SIZE size = FormDesignSize(event.form);
  // Moved one pixel outside the dialog and two pixels larger, so the frame box's inner line falls
  // on the dialog's outline.
  MoveControl(Control(event.form, "动画框1"), -1, -1, size.cx + 2, size.cy + 2);
  Ctl titleBar = Control(event.form, "图片框_标题栏");
  // The title bar is stretched to the dialog's full width and keeps its own position and height.
  MoveControl(titleBar, GetLeft(titleBar), GetTop(titleBar), size.cx, GetHeight(titleBar));
  RECT main{};
  if (GetWindowRect(FormWindow(InstallerMainWindowRef), &main)) {
    // Centres over the main window; for example a main window from x 100 to 700 and a dialog 400
    // wide give left = 100 + (600 - 400) / 2 = 200. If the main window's rectangle cannot be read,
    // the dialog stays where it was placed.
    int left = main.left + ((main.right - main.left) - size.cx) / 2;
    int top = main.top + ((main.bottom - main.top) - size.cy) / 2;
    SetWindowPos(dialog, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  SetText(Control(event.form, "信息标签"), PromptParams[kPromptMessage]);
  // ShowPrompt always stores "0", so prompts shown through it keep the cancel button.
  if (PromptParams[kPromptHideCancel] == "1") SetVisible(Control(event.form, "取消"), false);
}

void PromptDialog_OkClicked(Event& event) {
  PromptParams[kPromptAnswer] = "ok";
  DestroyForm(event.form);
}

void PromptDialog_CancelClicked(Event& event) {
  PromptParams[kPromptAnswer] = "cancel";
  DestroyForm(event.form);
}

void BeginInstall() {
  // The second click of a double click, or one that reaches here before the worker has finished,
  // would run a second attempt over the first one's files.
  if (WorkerRunning.load()) return;
  std::string folder = GetText(MainControl("安装目录"));
  // Any IsDirectory result other than 1 leads to a create attempt; its result is not checked here.
  if (IsDirectory(folder) != 1) CreateDirectoryW(AsWide(AnsiToUtf16(folder)), nullptr);
  ShowPage(kInstallProgressPage, true);

  // The job gets its own copy of every value and of the control references, so the worker does not
  // read Config or the window's controls while the user goes on.
  InstallJob job;
  job.choices.installFolder = folder;
  job.choices.softname = Config.softname;
  job.choices.softversion = Config.softversion;
  job.choices.mainfile = Config.mainfile;
  job.choices.companyname = Config.companyname;
  job.choices.companyurl = Config.companyurl;
  job.choices.desktopShortcut = IsChecked(MainControl("快捷方式"));
  job.framework = Config.framework;
  job.installtype = Config.installtype;
  job.urlremote = Config.urlremote;
  job.packagePath = PackagePath;
  job.dotNetInstallerUrl = DotNetInstallerUrl();
  job.timer = MainControl("时钟1");
  job.progressBar = MainControl("进度条");
  job.pages = MainControl("选择夹1");
  // Set before the worker starts, so a click arriving meanwhile already sees a running attempt;
  // cleared again if no worker could be started, so a later click can retry.
  WorkerRunning = true;
  WorkerThread = StartWorker([job] { InstallThreadEntry(job); });
  if (!WorkerThread) WorkerRunning = false;
}

void ShowPrompt(const std::string& message) {
  PromptParams[kPromptMessage] = message;
  PromptParams[kPromptHideCancel] = "0";
  // A dialog closed without either button must not pass an earlier "ok" on as its answer.
  PromptParams[kPromptAnswer] = "cancel";
  ShowModal(PromptDialogForm(), nullptr);
}

std::string DefaultInstallFolder(int osVersionCode, const std::string& programFiles, const std::string& appData,
                                 const std::string& softname) {
  // Codes below 10 choose ProgramFiles, so code 9 with "P" gives "P\青禾"; an unknown code 0 also
  // takes ProgramFiles. An empty softname leaves a trailing backslash.
  const std::string& base = osVersionCode < kFirstAppDataVersionCode ? programFiles : appData;
  return base + "\\" + softname;
}

std::string FolderFromPicker(const std::string& chosen, const std::string& current) {
  if (chosen.empty()) return current;
  // EndsWithBackslash is used, not a test of the last byte, since in a double-byte text the last
  // byte can be the trail byte of a character; "D:\表" still gets a "\" appended.
  return EndsWithBackslash(chosen) ? chosen : chosen + "\\";
}

std::string ProgressText(int percent) { return "正在安装中 " + std::to_string(percent) + "%，请稍侯..."; }

std::string ShellBrowseForFolder(const std::string& title, bool includeFiles, const std::string& initialFolder,
                                 bool editBox, bool newDialogStyle, HWND owner) {
  ByteArray chosen = ShellBrowseForFolderW(AnsiToUtf16(title), includeFiles, AnsiToUtf16(initialFolder), editBox,
                                           newDialogStyle, owner);
  // An empty UTF-16 result stands for cancel and becomes "" without conversion.
  return chosen.empty() ? std::string() : Utf16ToAnsi(chosen);
}

ByteArray ShellBrowseForFolderW(const ByteArray& title, bool includeFiles, const ByteArray& initialFolder, bool editBox,
                                bool newDialogStyle, HWND owner) {
  std::wstring wideTitle = AsWide(title);
  if (wideTitle.empty()) wideTitle = AsWide(AnsiToUtf16(kDefaultPickerTitle));
  // An empty initial folder travels as a zeroed buffer, so the callback always has a text to send.
  std::vector<wchar_t> initial(kPickerBufferBytes / sizeof(wchar_t), L'\0');
  std::wstring wideInitial = AsWide(initialFolder);
  // A longer initial folder grows the buffer to its length plus one, so the copy below always
  // stays terminated.
  if (wideInitial.size() >= initial.size()) initial.resize(wideInitial.size() + 1, L'\0');
  std::copy(wideInitial.begin(), wideInitial.end(), initial.begin());
  std::vector<wchar_t> displayName(kPickerBufferBytes / sizeof(wchar_t), L'\0');

  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.pszDisplayName = displayName.data();
  info.lpszTitle = wideTitle.c_str();
  info.ulFlags = (includeFiles ? BIF_BROWSEINCLUDEFILES : 0) | (editBox ? BIF_EDITBOX : 0) |
                 (newDialogStyle ? BIF_NEWDIALOGSTYLE : 0);
  info.lpfn = PickerCallback;
  info.lParam = reinterpret_cast<LPARAM>(initial.data());
  PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&info);
  // Null means the user cancelled; nothing was allocated to free.
  if (!item) return {};
  std::vector<wchar_t> path(kPickerBufferBytes / sizeof(wchar_t), L'\0');
  BOOL found = SHGetPathFromIDListW(item, path.data());
  // The item list is freed before the path is checked, so each return after the picker has
  // released it.
  CoTaskMemFree(item);
  // Virtual folders that have no file-system path yield an empty path and count as cancel.
  if (!found || path[0] == L'\0') return {};
  return WideTextToBytes(path.data());
}
