// A job-style window as the converter builds it: loaded by the runtime, made borderless by the
// window extension, a PNG logo on its title bar and a list that takes dropped files.
#include <memory>

#include "controls/file_drop.h"
#include "controls/loading_dialog.h"
#include "controls/png_picture_box.h"
#include "controls/test_support.h"
#include "controls/window_extension.h"
#include "runtime/runtime.h"

namespace {

// Set in Created, since main does not keep what LoadForm returns; FileDropped and
// ListDoubleClicked read it.
FormRef form;
// At namespace scope, the logo and the drop target last as long as the message loop.
PngPictureBox logo;
FileDropTarget drops;

// Called with each dropped path; the row is appended and its second column gets the status text
// the test reads back.
void FileDropped(const void* path) {
  Ctl list = Control(form, "超级列表框1");
  int row = ListInsertRow(list, -1, static_cast<const char*>(path));
  ListSetCellText(list, row, 1, "等待处理");
}

// Runs from the form's Created event, once the window exists; a zero-initialized extension config
// is what makes it borderless.
void Created(Event& event) {
  form = event.form;
  WindowExtensionConfig borderless{};
  ApplyWindowExtension(FormWindow(form), borderless);
  // Left half orange and opaque, right half transparent.
  ByteArray png = testing_support::MakePng(32, 32, [](int x, int) -> uint32_t {
    // The y argument is ignored, so every row of the image is the same: columns 0–15 take the
    // first value, 16–31 the second.
    return x < 16 ? 0xFFFA8C14 : 0x00FFFFFF;
  });
  // The title bar sits at the window's corner, so the logo covers window x 10–41: its opaque half
  // 10–25 holds the test's sample at x 14, its transparent half 26–41 the one at x 34.
  logo.Create(ControlWindow(Control(form, "图片框_标题栏")), png, 10, 4, 32, 32);
  drops.Register(ControlWindow(Control(form, "超级列表框1")), FileDropped);
}

void ListDoubleClicked(Event& event) {
  LVHITTESTINFO hit{};
  hit.pt = POINT{event.x, event.y};
  // The hit test fills iItem with the 0-based row, or -1 when the point hits no row, which would
  // show "第0行".
  SendMessageA(ControlWindow(event.sender), LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit));
  SetText(Control(form, "状态栏"), "双击了第" + std::to_string(hit.iItem + 1) + "行");
}

// Destroying the only form is followed, in the test, by the process ending.
void CloseClicked(Event& event) { DestroyForm(event.form); }

FormDef Window() {
  using K = ControlKind;
  using E = EventKind;
  FormDef def;
  def.name = "演示窗口";
  def.caption = "演示窗口";
  def.width = 640;
  def.height = 420;
  // Together with the window extension, the popup style leaves a client area the full 640×420.
  def.style = FormStyle::Popup;
  def.backColor = RGB(255, 255, 255);
  def.events = {{E::Created, "Demo_Created"}};
  def.controls = {
      {.id = 1, .name = "图片框_标题栏", .kind = K::PictureBox, .x = 0, .y = 0, .width = 640, .height = 40,
       .backColor = RGB(64, 133, 247)},
      {.id = 2, .name = "标签_标题", .kind = K::TransparentLabel, .parent = "图片框_标题栏", .x = 50, .y = 10,
       .width = 200, .height = 22, .text = "青禾PDF转换器", .textColor = RGB(255, 255, 255)},
      {.id = 3, .name = "关闭", .kind = K::ImageButton, .parent = "图片框_标题栏", .x = 600, .y = 4, .width = 32,
       .height = 32, .text = "X", .textColor = RGB(255, 255, 255), .events = {{E::Click, "Demo_Close"}}},
      {.id = 4, .name = "超级列表框1", .kind = K::ListBox, .x = 20, .y = 60, .width = 600, .height = 300,
       .columns = {{"文件名称", 400}, {"状态", 150}}, .events = {{E::DoubleClick, "Demo_ListDoubleClicked"}}},
      {.id = 5, .name = "状态栏", .kind = K::Label, .x = 20, .y = 380, .width = 400, .height = 22,
       .backColor = RGB(255, 255, 255)},
  };
  return def;
}

}  // namespace

int main() {
  // Both modules are initialized before the form loads, so the controls they provide are ready
  // when Created runs.
  InitUtilityModule();
  InitLoadingDialogModule();
  RegisterHandler("Demo_Created", Created);
  RegisterHandler("Demo_ListDoubleClicked", ListDoubleClicked);
  RegisterHandler("Demo_Close", CloseClicked);
  if (!LoadForm(Window())) return 2;
  return RunMessageLoop();
}
