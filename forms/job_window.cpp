/*
 * Supplies the parts both job windows share, each at fixed coordinates in an 880 by 650 child
 * form. Every handler name is the window's name with a suffix appended. A window calls
 * JobWindowForm for the frame, then appends to form.controls the top controls, its own controls
 * with the placeholder, and the bottom controls. It uses JobWindowMenuItems for the first two
 * list-menu entries.
 */
#include "forms/job_window.h"

namespace {

using K = ControlKind;
using E = EventKind;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kText = RGB(50, 50, 50);

// Both run buttons share the 161 by 57 spot at 695, 530; its right edge, 695 + 161 = 856, meets
// the list's 24 + 832. handler is a suffix starting with "_", so "PdfToImageWindow" and
// "_StartClicked" give "PdfToImageWindow_StartClicked".
ControlDef RunButton(int id, const std::string& window, const char* name, const char* text, bool enabled,
                     const char* handler) {
  return {.id = id, .name = name, .kind = K::ImageButton, .x = 695, .y = 530, .width = 161, .height = 57,
          .text = text, .enabled = enabled, .textColor = kWhite, .font = "微软雅黑", .fontSize = 14,
          .pictures = {"BUTTON_BIG", "BUTTON_BIG_HOVER", "BUTTON_BIG_DISABLED"},
          .events = {{E::Click, window + handler}}};
}

}  // namespace

FormDef JobWindowForm(const std::string& window) {
  FormDef form;
  form.name = window;
  // The caption is just the window's name, and the tag matches the one the two dialogs set.
  form.caption = window;
  form.width = 880;
  form.height = 650;
  form.style = FormStyle::Child;
  form.backColor = kWhite;
  form.tag = "QingHeUI";
  form.font = "微软雅黑";
  form.events = {{E::Created, window + "_Created"}};
  return form;
}

// The shape box at 23, 53, 834 by 432, frames the 832 by 430 list at 24, 54 with one pixel on
// every side.
std::vector<ControlDef> JobWindowTopControls(const std::string& window) {
  return {
      {.id = 1, .name = "添加文件", .kind = K::ImageButton, .x = 24, .y = 0, .width = 114, .height = 38,
       .pictures = {"ADD_FILES", "ADD_FILES_HOVER"}, .events = {{E::Click, window + "_AddFilesClicked"}}},
      {.id = 2, .name = "添加文件夹", .kind = K::ImageButton, .x = 155, .y = 0, .width = 128, .height = 38,
       .pictures = {"ADD_FOLDER", "ADD_FOLDER_HOVER"}, .events = {{E::Click, window + "_AddFolderClicked"}}},
      {.id = 3, .name = "清空列表", .kind = K::ImageButton, .x = 300, .y = 0, .width = 114, .height = 38,
       .pictures = {"CLEAR_LIST", "CLEAR_LIST_HOVER"}, .events = {{E::Click, window + "_ClearListClicked"}}},
      {.id = 4, .name = "超级列表框1_外形框", .kind = K::ShapeBox, .x = 23, .y = 53, .width = 834, .height = 432,
       .textColor = RGB(220, 220, 220)},
  };
}

// Takes id 6 and the list's exact rectangle, so a window must give 6 to no other control.
ControlDef JobWindowPlaceholder(const std::string& window, const std::string& picture) {
  return {.id = 6, .name = "超级列表框1_图片框", .kind = K::PictureBox, .x = 24, .y = 54, .width = 832,
          .height = 430, .backColor = kWhite, .pictures = {picture}, .handCursor = true,
          .events = {{E::MouseDown, window + "_PlaceholderMouseDown"}}};
}

std::vector<ControlDef> JobWindowBottomControls(const std::string& window) {
  return {
      JobWindowLabel(14, "标签4", 24, 565, "保存目录"),
      {.id = 15, .name = "输出目录", .kind = K::ComboBox, .x = 90, .y = 564, .width = 338, .height = 200,
       .items = {"自定义目录", "与源文件目录相同", "自定义目录"}, .dropDownList = true,
       .events = {{E::SelectionChanged, window + "_OutputFolderChanged"}}},
      {.id = 16, .name = "打开目录", .kind = K::ImageButton, .x = 432, .y = 564, .width = 80, .height = 28,
       .pictures = {"OPEN_FOLDER", "OPEN_FOLDER_HOVER"}, .events = {{E::Click, window + "_OpenFolderClicked"}}},
      // Two buttons in one place; the runtime keeps the enabled one on top.
      RunButton(17, window, "停止执行", "停止转换", false, "_StopClicked"),
      RunButton(18, window, "开始执行", "开始转换", true, "_StartClicked"),
  };
}

// Uses firstId and firstId + 1, so a window's own items start at firstId + 2.
std::vector<MenuItemDef> JobWindowMenuItems(const std::string& window, int firstId) {
  return {{.id = firstId, .name = "移除文件", .caption = "移除文件",
           .events = {{E::MenuClick, window + "_RemoveFileMenuClicked"}}},
          {.id = firstId + 1, .name = "打开文件目录", .caption = "打开文件目录",
           .events = {{E::MenuClick, window + "_OpenFileFolderMenuClicked"}}}};
}

ControlDef JobWindowLabel(int id, const std::string& name, int x, int y, const std::string& text) {
  return {.id = id, .name = name, .kind = K::Label, .x = x, .y = y, .width = 64, .height = 25, .text = text,
          .textColor = kText, .backColor = kWhite};
}
