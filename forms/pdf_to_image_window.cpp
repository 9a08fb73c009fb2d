/*
 * Builds the PDF-to-image job window from the shared job-window parts. Between the shared top and
 * bottom id ranges, it fills ids 5 and 7 to 13 with its list, placeholder, a hidden edit box and
 * three setting boxes. It uses the two shared menu items at ids 3001 and 3002.
 */
#include "forms/job_window.h"

namespace {

using K = ControlKind;
using E = EventKind;

FormDef Make() {
  const std::string window = "PdfToImageWindow";
  FormDef form = JobWindowForm(window);
  form.controls = JobWindowTopControls(window);
  // The eight columns, the first one zero-width, take 810 of the list's 832 pixels. The edit box
  // starts hidden and reports key presses and loss of focus. The format box has no items here, and
  // the quality box with its seven items is 240 high against 200 for the others.
  std::vector<ControlDef> own = {
      {.id = 5, .name = "超级列表框1", .kind = K::ListBox, .x = 24, .y = 54, .width = 832, .height = 430,
       .columns = {{"", 0}, {"文件名称", 300}, {"大小", 90, LVCFMT_CENTER}, {"页数", 75, LVCFMT_CENTER},
                   {"起始页", 60, LVCFMT_CENTER}, {"结束页", 60, LVCFMT_CENTER}, {"密码", 100, LVCFMT_CENTER},
                   {"状态", 125, LVCFMT_CENTER}},
       .events = {{E::DoubleClick, window + "_ListDoubleClicked"}, {E::RightClick, window + "_ListEvent5"}}},
      JobWindowPlaceholder(window, "EMPTY_PDF_LIST"),
      {.id = 7, .name = "编辑框1", .kind = K::EditBox, .x = 99, .y = 32, .width = 62, .height = 32, .visible = false,
       .events = {{E::KeyDown, window + "_EditorKeyDown"}, {E::LostFocus, window + "_EditorLostFocus"}}},
      JobWindowLabel(8, "标签1", 24, 520, "转换格式"),
      {.id = 9, .name = "转换格式", .kind = K::ComboBox, .x = 90, .y = 518, .width = 78, .height = 200,
       .dropDownList = true},
      JobWindowLabel(10, "标签_图像品质", 196, 520, "图片品质"),
      {.id = 11, .name = "图片品质", .kind = K::ComboBox, .x = 264, .y = 518, .width = 164, .height = 240,
       .items = {"压缩品质（72dpi）", "普通品质（96dpi）", "普通品质（100dpi）", "标清品质（200dpi）", "高清品质（300dpi）",
                 "超清品质（600dpi）", "超清品质（1000dpi）"},
       .dropDownList = true},
      JobWindowLabel(12, "标签_输出模式", 457, 520, "输出模式"),
      {.id = 13, .name = "输出模式", .kind = K::ComboBox, .x = 525, .y = 518, .width = 99, .height = 200,
       .items = {"逐页输出", "合并长图"}, .dropDownList = true},
  };
  std::vector<ControlDef> bottom = JobWindowBottomControls(window);
  form.controls.insert(form.controls.end(), own.begin(), own.end());
  form.controls.insert(form.controls.end(), bottom.begin(), bottom.end());
  form.menus = {{"menu1", JobWindowMenuItems(window, 3001)}};
  return form;
}

}  // namespace

const FormDef& PdfToImageWindowForm() {
  static const FormDef form = Make();
  return form;
}
