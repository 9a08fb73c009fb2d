/*
 * Builds the image-to-PDF job window from the shared job-window parts. The order is the frame, the
 * four top controls, this window's list, placeholder, three page-setting boxes and merge check
 * box, then the shared folder row and run buttons, and last the list menu. Controls go in id order
 * 1 to 18, and this window fills ids 5 and 7 to 13 between the shared ranges.
 */
#include "forms/job_window.h"

namespace {

using K = ControlKind;
using E = EventKind;

// Laid out like the PDF job window: the same buttons, list and folder row; the page settings take
// the places of that window's format, quality and mode boxes.
FormDef Make() {
  const std::string window = "ImageToPdfWindow";
  FormDef form = JobWindowForm(window);
  form.controls = JobWindowTopControls(window);
  // The zero-width first column makes the file name the first visible column: 580 + 100 + 125 =
  // 805 pixels of columns fit the 832-pixel list. The check box at x 525 lines up with the margin
  // box above it.
  std::vector<ControlDef> own = {
      {.id = 5, .name = "超级列表框1", .kind = K::ListBox, .x = 24, .y = 54, .width = 832, .height = 430,
       .columns = {{"", 0}, {"文件名称", 580}, {"大小", 100, LVCFMT_CENTER}, {"状态", 125, LVCFMT_CENTER}},
       .events = {{E::RightClick, window + "_ListEvent5"}, {E::ContextMenuKey, window + "_ListEvent4"}}},
      JobWindowPlaceholder(window, "EMPTY_IMAGE_LIST"),
      JobWindowLabel(7, "标签1", 24, 520, "页面大小"),
      {.id = 8, .name = "页面大小", .kind = K::ComboBox, .x = 90, .y = 518, .width = 128, .height = 200,
       .items = {"页面原尺寸大小", "A4", "A3"}, .dropDownList = true,
       .events = {{E::SelectionChanged, window + "_PageSizeChanged"}}},
      JobWindowLabel(9, "标签2", 236, 520, "页面方向"),
      {.id = 10, .name = "页面方向", .kind = K::ComboBox, .x = 302, .y = 518, .width = 126, .height = 200,
       .items = {"页面大小自动", "纵向统一", "横向统一"}, .dropDownList = true},
      JobWindowLabel(11, "标签3", 457, 520, "页边距"),
      {.id = 12, .name = "页边距", .kind = K::ComboBox, .x = 525, .y = 518, .width = 99, .height = 200,
       .items = {"无页边距", "宽边距", "窄边距"}, .dropDownList = true},
      {.id = 13, .name = "合并一个文件", .kind = K::CheckBox, .x = 525, .y = 564, .width = 160, .height = 28,
       .text = "合并为一个PDF文件", .backColor = RGB(255, 255, 255)},
  };
  std::vector<ControlDef> bottom = JobWindowBottomControls(window);
  form.controls.insert(form.controls.end(), own.begin(), own.end());
  form.controls.insert(form.controls.end(), bottom.begin(), bottom.end());
  // The shared items take ids 3101 and 3102, so the two move items continue at 3103 and 3104.
  std::vector<MenuItemDef> items = JobWindowMenuItems(window, 3101);
  items.push_back({.id = 3103, .name = "向上移动", .caption = "向上移动",
                   .events = {{E::MenuClick, window + "_MoveUpMenuClicked"}}});
  items.push_back({.id = 3104, .name = "向下移动", .caption = "向下移动",
                   .events = {{E::MenuClick, window + "_MoveDownMenuClicked"}}});
  form.menus = {{"menu1", items}};
  return form;
}

}  // namespace

const FormDef& ImageToPdfWindowForm() {
  static const FormDef form = Make();
  return form;
}
