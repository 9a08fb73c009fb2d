/*
 * Builds the main window's navigation column and shows the job window of the chosen entry. When
 * the window is created, the handler records the form in MainWindowRef, lays out the title bar,
 * fills NavEntries and, for each entry, copies three template controls tagged i, i + 100 and i +
 * 200. It then selects entry 1. SwitchView maps any of those tags back to the entry index and
 * moves the selected look from CurrentNavIndex to the new entry. It loads that entry's job window
 * into its container the first time, placing it with EmbedWindow. EmbedWindow keeps the child's
 * old parent and style as window properties, so a call with no parent can restore them.
 */
#include "converter/main_window.h"

#include <cstdlib>

#include "controls/message_box_timed.h"
#include "controls/png_picture_box.h"
#include "controls/window_extension.h"
#include "converter/globals.h"
#include "forms/forms.h"
#include "foundation/machine_id.h"
#include "foundation/process.h"
#include "runtime/picture.h"
#include "runtime/runtime.h"

namespace {

// Properties written by EmbedWindow when it embeds a window, and read and removed when it is
// called with no parent.
const char kOldParentProperty[] = "hwndparentold_tmp";
const char kOldStyleProperty[] = "styleold_tmp";

const char kBackgroundTemplate[] = "导航背景_模板";
const char kIconTemplate[] = "导航图标_模板";
const char kLabelTemplate[] = "导航标签_模板";
// The offsets limit the navigation to fewer than 100 entries, because NavIndexOfTag strips them by
// comparing against 200 and 100. Entry 3, for example, is tagged "3", "103" and "203".
const int kIconTagOffset = 100;
const int kLabelTagOffset = 200;
// Entry i's background top is 85 + 68 * (i - 1), so entry 3 sits at 221.
const int kFirstEntryTop = 85;
const int kEntryPitch = 68;

// The selected or normal look of one entry, applied to its background, icon and label together.
struct NavLook {
  const char* background;   // picture resource
  COLORREF iconBack;
  COLORREF labelText;
  COLORREF labelBack;
};
const NavLook kSelectedLook{"NAV_SELECTED", RGB(255, 196, 133), RGB(93, 48, 0), RGB(255, 196, 133)};
const NavLook kNormalLook{"NAV_NORMAL", RGB(255, 255, 255), RGB(50, 50, 50), RGB(255, 255, 255)};

ByteArray PictureBytes(const char* resource) {
  std::shared_ptr<Picture> picture = Picture::FromResource(resource);
  return picture ? picture->bytes() : ByteArray();
}

// An entry's place in this list, counted from 1, is its tag and index. SwitchView matches its mode
// string. An icon resource that cannot be loaded gives empty bytes.
std::vector<NavEntry> DefaultNavEntries() {
  return {
      {"PDF转图片", PictureBytes("NAV_ICON_PDF2IMAGE"), "pdf2image", "把PDF文件直接转换成图片文件，每一页生成一个图片"},
      {"图片转PDF", PictureBytes("NAV_ICON_IMAGE2PDF"), "image2pdf", "把图片转换成PDF文件，把多张图片合并成一个PDF文件"},
      {"转成图片版PDF", PictureBytes("NAV_ICON_PDF2PDF"), "pdf2pdf", "把文字版的PDF文件转换成图片后再重新转成PDF文件"},
  };
}

void SetLeft(Ctl control, int left) { MoveControl(control, left, GetTop(control), GetWidth(control), GetHeight(control)); }

void SetWidth(Ctl control, int width) {
  MoveControl(control, GetLeft(control), GetTop(control), width, GetHeight(control));
}

// Gives a copy the place its template has inside the template's own parent.
void PlaceLike(Ctl copy, Ctl model) {
  MoveControl(copy, GetLeft(model), GetTop(model), GetWidth(model), GetHeight(model));
}

void AddTitleLogo(FormRef form) {
  // The picture window stays on the title bar when this object goes.
  PngPictureBox logo;
  logo.Create(ControlWindow(Control(form, "图片框_标题栏")), PictureBytes("LOGO_32"), 12, 12, 32, 32);
  logo.SetBackType(1);
}

// The version label starts at the title's right edge. A title 120 wide at x 50 puts it at 170.
void PlaceTitleTexts(FormRef form) {
  Ctl title = Control(form, "标签_标题");
  Ctl version = Control(form, "当前版本");
  SetLeft(title, 50);
  SetLeft(version, GetLeft(title) + GetWidth(title));
  SetText(version, ProgramVersion + " 版");
}

// Entry i (from 1): a copy of the background template with copies of the icon and label templates
// inside it, tagged i, i + 100 and i + 200.
void MakeNavEntry(FormRef form, int i) {
  // i counts from 1 and must not exceed NavEntries.size().
  const NavEntry& entry = NavEntries[static_cast<size_t>(i - 1)];
  Ctl backgroundTemplate = Control(form, kBackgroundTemplate);
  Ctl iconTemplate = Control(form, kIconTemplate);
  Ctl labelTemplate = Control(form, kLabelTemplate);

  Ctl background = CopyControl(backgroundTemplate);
  SetPicture(background, PictureBytes(kNormalLook.background));
  MoveControl(background, GetLeft(backgroundTemplate), kFirstEntryTop + kEntryPitch * (i - 1),
              GetWidth(backgroundTemplate), GetHeight(backgroundTemplate));
  SetTag(background, std::to_string(i));
  SetVisible(background, true);
  SetTooltip(background, entry.description);

  Ctl icon = CopyControl(iconTemplate);
  SetTag(icon, std::to_string(i + kIconTagOffset));
  SetVisible(icon, true);
  SetPicture(icon, entry.icon);
  PlaceLike(icon, iconTemplate);
  // Coordinates copied from the template become offsets inside the background once the copy is
  // reparented.
  SetControlParent(icon, background);
  // Events on the copy go to the template's handlers, so the copy needs no handlers of its own.
  RouteEvents(icon, iconTemplate);

  Ctl label = CopyControl(labelTemplate);
  SetTag(label, std::to_string(i + kLabelTagOffset));
  SetText(label, entry.title);
  SetVisible(label, true);
  PlaceLike(label, labelTemplate);
  SetControlParent(label, background);
  RouteEvents(label, labelTemplate);
  SetTooltip(label, entry.description);
}

// Finds the entry's controls by tag in MainWindowRef, so it works only after MainWindow_Created
// has set that reference.
void ApplyNavLook(int index, const NavLook& look) {
  Ctl background = ControlWithTag(MainWindowRef, std::to_string(index));
  Ctl icon = ControlWithTag(MainWindowRef, std::to_string(index + kIconTagOffset));
  Ctl label = ControlWithTag(MainWindowRef, std::to_string(index + kLabelTagOffset));
  SetPicture(background, PictureBytes(look.background));
  SetBackColor(icon, look.iconBack);
  SetTextColor(label, look.labelText);
  SetBackColor(label, look.labelBack);
}

// Loads a job window the first time, embeds it in its container, and lays the container on top.
void ShowJobWindow(FormRef& job, const FormDef& def, const char* containerName) {
  Ctl container = Control(MainWindowRef, containerName);
  // The job window is loaded once and loaded again only if it no longer exists. Later switches
  // just raise its container.
  if (!FormAlive(job)) {
    job = LoadForm(def);
    // A job window that cannot load leaves nothing sensible to show.
    if (!job) RuntimeError(LastLoadError());
    HWND window = FormWindow(job);
    // The job window fills its container from the container's top-left corner.
    EmbedWindow(ControlWindow(container), window, 0, 0, GetWidth(container), GetHeight(container));
    ShowWindow(window, SW_SHOWNA);
  }
  BringToTop(container);
}

void MainWindow_Created(Event& event) {
  // The runtime hands the form out only when this handler returns; the routines below need it now.
  MainWindowRef = event.form;
  ApplyWindowExtension(FormWindow(event.form), WindowExtensionConfig);
  AddTitleLogo(event.form);
  PlaceTitleTexts(event.form);
  // NavEntries must be filled before the copies are made and before SwitchView checks its range.
  NavEntries = DefaultNavEntries();
  // Presses on an icon copy go to the icon template, and from there to the background's handler.
  RouteEvents(Control(event.form, kIconTemplate), Control(event.form, kBackgroundTemplate));
  for (int i = 1; i <= static_cast<int>(NavEntries.size()); ++i) MakeNavEntry(event.form, i);
  // Selects the first entry, which also loads and shows its job window.
  SwitchView("1");
}

// The outer window rectangle includes the frame. The animation box overhangs each edge by one
// pixel. The buttons are aligned from the right: at width 800 with 30-wide buttons, close is at
// 760, minimize at 725 and the menu at 690.
void MainWindow_Resized(Event& event) {
  RECT outer{};
  GetWindowRect(FormWindow(event.form), &outer);
  int width = outer.right - outer.left;
  int height = outer.bottom - outer.top;
  MoveControl(Control(event.form, "动画框1"), -1, -1, width + 2, height + 2);
  SetWidth(Control(event.form, "图片框_标题栏"), width);
  Ctl close = Control(event.form, "关闭");
  Ctl minimize = Control(event.form, "最小化");
  Ctl menu = Control(event.form, "菜单");
  SetLeft(close, width - GetWidth(close) - 10);
  SetLeft(minimize, GetLeft(close) - GetWidth(minimize) - 5);
  SetLeft(menu, GetLeft(minimize) - GetWidth(menu) - 5);
}

void MainWindow_CloseQuery(Event& event) {
  int answer = MessageBoxTimed("您真的要关闭吗？", MB_YESNO | MB_ICONQUESTION, std::string("询问"),
                               FormWindow(event.form), 5000);
  // No, and a question left unanswered, keep the window.
  event.allow = answer == IDYES - 1;
}

// Presses on icon copies arrive here too, with the icon as the sender.
void MainWindow_NavBackgroundMouseDown(Event& event) {
  // The tag is "i" for a background press and "i + 100" for an icon press; SwitchView accepts
  // both.
  if (event.button == MK_LBUTTON) SwitchView(GetTag(event.sender));
}

void MainWindow_NavLabelMouseDown(Event& event) {
  if (event.button == MK_LBUTTON) SwitchView(GetTag(event.sender));
}

void MainWindow_TitleBarMouseDown(Event& event) {
  if (event.button == MK_LBUTTON) DragFormWithMouse(event.form);
}

void MainWindow_MinimizeClicked(Event& event) { ShowWindow(FormWindow(event.form), SW_MINIMIZE); }

void MainWindow_CloseClicked(Event& event) { SendMessageA(FormWindow(event.form), WM_CLOSE, 0, 0); }

// Converts the button's position in the form to screen coordinates and opens the menu 2 pixels
// below the button's bottom edge, 5 pixels in from its left.
void MainWindow_MenuButtonClicked(Event& event) {
  RECT outer{};
  GetWindowRect(FormWindow(event.form), &outer);
  Ctl menu = Control(event.form, "菜单");
  PopupMenu(event.form, "menu2", outer.left + GetLeft(menu) + 5, outer.top + GetTop(menu) + GetHeight(menu) + 2);
}

void MainWindow_HelpMenuClicked(Event&) { ShellOpen(ProductPageUrl + "help.html"); }

void MainWindow_FeedbackMenuClicked(Event&) { ShellOpen(BuildFeedbackUrl("ext/feedback.php")); }

void MainWindow_WebsiteMenuClicked(Event&) { ShellOpen(ProductPageUrl); }

}  // namespace

// The runtime finds the handlers by these names, which must match the names the forms use.
void RegisterMainWindowHandlers() {
  RegisterHandler("MainWindow_Created", MainWindow_Created);
  RegisterHandler("MainWindow_Resized", MainWindow_Resized);
  RegisterHandler("MainWindow_CloseQuery", MainWindow_CloseQuery);
  RegisterHandler("MainWindow_NavBackgroundMouseDown", MainWindow_NavBackgroundMouseDown);
  RegisterHandler("MainWindow_NavLabelMouseDown", MainWindow_NavLabelMouseDown);
  RegisterHandler("MainWindow_TitleBarMouseDown", MainWindow_TitleBarMouseDown);
  RegisterHandler("MainWindow_MinimizeClicked", MainWindow_MinimizeClicked);
  RegisterHandler("MainWindow_CloseClicked", MainWindow_CloseClicked);
  RegisterHandler("MainWindow_MenuButtonClicked", MainWindow_MenuButtonClicked);
  RegisterHandler("MainWindow_HelpMenuClicked", MainWindow_HelpMenuClicked);
  RegisterHandler("MainWindow_FeedbackMenuClicked", MainWindow_FeedbackMenuClicked);
  RegisterHandler("MainWindow_WebsiteMenuClicked", MainWindow_WebsiteMenuClicked);
}

// "203", "103" and "3" all give 3. A tag that is not a number gives 0, which SwitchView rejects.
int NavIndexOfTag(const std::string& tag) {
  int index = atoi(tag.c_str());
  if (index > kLabelTagOffset) return index - kLabelTagOffset;
  if (index > kIconTagOffset) return index - kIconTagOffset;
  return index;
}

void SwitchView(const std::string& tag) {
  int index = NavIndexOfTag(tag);
  // Selecting the current entry again, or an index outside 1 to NavEntries.size(), changes
  // nothing.
  if (index == CurrentNavIndex || index < 1 || index > static_cast<int>(NavEntries.size())) return;
  ApplyNavLook(index, kSelectedLook);
  // On the first call there is no earlier entry to return to the normal look.
  if (CurrentNavIndex > 0) ApplyNavLook(CurrentNavIndex, kNormalLook);
  CurrentNavIndex = index;
  const std::string mode = NavEntries[static_cast<size_t>(index - 1)].mode;
  // The two PDF modes share one job window. SetPdfWindowMode runs after ShowJobWindow because it
  // needs PdfToImageWindowRef loaded.
  if (mode == "pdf2image" || mode == "pdf2pdf") {
    ShowJobWindow(PdfToImageWindowRef, PdfToImageWindowForm(), "外形框_pdf转文件");
    SetPdfWindowMode(mode);
  } else if (mode == "image2pdf") {
    ShowJobWindow(ImageToPdfWindowRef, ImageToPdfWindowForm(), "外形框_文件转pdf");
  }
}

// With a parent, it replaces WS_POPUP with WS_CHILD, reparents the window, and records the
// previous parent and original style. With no parent, it restores them only if they were recorded.
// In both cases the window moves to x, y, and a missing width or height keeps the current outer
// size. Returns MoveWindow's result.
BOOL EmbedWindow(HWND parent, HWND child, int x, int y, std::optional<int> width, std::optional<int> height) {
  if (parent) {
    LONG_PTR style = GetWindowLongPtrA(child, GWL_STYLE);
    LONG_PTR embedded = (style & ~static_cast<LONG_PTR>(WS_POPUP)) | WS_CHILD;
    // A window becomes a child before it changes parent, as SetParent asks.
    if (embedded != style) SetWindowLongPtrA(child, GWL_STYLE, embedded);
    HWND previous = SetParent(child, parent);
    SetPropA(child, kOldParentProperty, previous);
    SetPropA(child, kOldStyleProperty, reinterpret_cast<HANDLE>(style));
  } else if (GetPropA(child, kOldParentProperty)) {
    // Only a window embedded before has a parent and style to go back to.
    auto previous = static_cast<HWND>(RemovePropA(child, kOldParentProperty));
    auto style = reinterpret_cast<LONG_PTR>(RemovePropA(child, kOldStyleProperty));
    SetParent(child, previous);
    SetWindowLongPtrA(child, GWL_STYLE, style);
  }
  RECT outer{};
  GetWindowRect(child, &outer);
  BOOL moved = MoveWindow(child, x, y, width.value_or(outer.right - outer.left),
                          height.value_or(outer.bottom - outer.top), TRUE);
  RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  return moved;
}

// The output-mode controls are shown only for pdf2image. The format list is refilled for the mode
// and its first item selected. PdfToImageWindowRef must already be loaded.
void SetPdfWindowMode(const std::string& mode) {
  PdfWindowMode = mode;
  bool images = mode == "pdf2image";
  SetVisible(Control(PdfToImageWindowRef, "标签_输出模式"), images);
  SetVisible(Control(PdfToImageWindowRef, "输出模式"), images);
  Ctl formats = Control(PdfToImageWindowRef, "转换格式");
  ComboClear(formats);
  ComboAddItems(formats, images ? "JPG,PNG,BMP,TIF" : "PDF");
  ComboSetIndex(formats, 0);
  // Repaints the combo box after its items change.
  if (HWND window = ControlWindow(formats)) InvalidateRect(window, nullptr, TRUE);
}

// Appends the program's code name and this machine's id as query parameters to the given page of
// the site.
std::string BuildFeedbackUrl(const std::string& pagePath) {
  return SiteBaseUrl + pagePath + "?softname=" + CodeName + "&diskcode=" + GetMachineId();
}
