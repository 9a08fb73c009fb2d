#include "forms/forms.h"

namespace {

using K = ControlKind;
using E = EventKind;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kText = RGB(50, 50, 50);

// Laid out like the PDF job window: the same buttons, list and folder row; the page settings take
// the places of that window's format, quality and mode boxes.
FormDef Make() {
  FormDef form;
  form.name = "ImageToPdfWindow";
  form.caption = "ImageToPdfWindow";
  form.width = 880;
  form.height = 650;
  form.style = FormStyle::Child;
  form.backColor = kWhite;
  form.tag = "QingHeUI";
  form.font = "微软雅黑";
  form.events = {{E::Created, "ImageToPdfWindow_Created"}};
  form.controls = {
      {.id = 1, .name = "添加文件", .kind = K::ImageButton, .x = 24, .y = 0, .width = 114, .height = 38,
       .pictures = {"ADD_FILES", "ADD_FILES_HOVER"}, .events = {{E::Click, "ImageToPdfWindow_AddFilesClicked"}}},
      {.id = 2, .name = "添加文件夹", .kind = K::ImageButton, .x = 155, .y = 0, .width = 128, .height = 38,
       .pictures = {"ADD_FOLDER", "ADD_FOLDER_HOVER"}, .events = {{E::Click, "ImageToPdfWindow_AddFolderClicked"}}},
      {.id = 3, .name = "清空列表", .kind = K::ImageButton, .x = 300, .y = 0, .width = 114, .height = 38,
       .pictures = {"CLEAR_LIST", "CLEAR_LIST_HOVER"}, .events = {{E::Click, "ImageToPdfWindow_ClearListClicked"}}},
      {.id = 4, .name = "超级列表框1_外形框", .kind = K::ShapeBox, .x = 23, .y = 53, .width = 834, .height = 432,
       .textColor = RGB(220, 220, 220)},
      {.id = 5, .name = "超级列表框1", .kind = K::ListBox, .x = 24, .y = 54, .width = 832, .height = 430,
       .columns = {{"", 0}, {"文件名称", 580}, {"大小", 100, LVCFMT_CENTER}, {"状态", 125, LVCFMT_CENTER}},
       .events = {{E::RightClick, "ImageToPdfWindow_ListEvent5"}, {E::ContextMenuKey, "ImageToPdfWindow_ListEvent4"}}},
      {.id = 6, .name = "超级列表框1_图片框", .kind = K::PictureBox, .x = 24, .y = 54, .width = 832, .height = 430,
       .backColor = kWhite, .pictures = {"EMPTY_IMAGE_LIST"}, .handCursor = true,
       .events = {{E::MouseDown, "ImageToPdfWindow_PlaceholderMouseDown"}}},
      {.id = 7, .name = "标签1", .kind = K::Label, .x = 24, .y = 520, .width = 64, .height = 25, .text = "页面大小",
       .textColor = kText, .backColor = kWhite},
      {.id = 8, .name = "页面大小", .kind = K::ComboBox, .x = 90, .y = 518, .width = 128, .height = 200,
       .items = {"页面原尺寸大小", "A4", "A3"}, .dropDownList = true,
       .events = {{E::SelectionChanged, "ImageToPdfWindow_PageSizeChanged"}}},
      {.id = 9, .name = "标签2", .kind = K::Label, .x = 236, .y = 520, .width = 64, .height = 25, .text = "页面方向",
       .textColor = kText, .backColor = kWhite},
      {.id = 10, .name = "页面方向", .kind = K::ComboBox, .x = 302, .y = 518, .width = 126, .height = 200,
       .items = {"页面大小自动", "纵向统一", "横向统一"}, .dropDownList = true},
      {.id = 11, .name = "标签3", .kind = K::Label, .x = 457, .y = 520, .width = 64, .height = 25, .text = "页边距",
       .textColor = kText, .backColor = kWhite},
      {.id = 12, .name = "页边距", .kind = K::ComboBox, .x = 525, .y = 518, .width = 99, .height = 200,
       .items = {"无页边距", "宽边距", "窄边距"}, .dropDownList = true},
      {.id = 13, .name = "合并一个文件", .kind = K::CheckBox, .x = 525, .y = 564, .width = 160, .height = 28,
       .text = "合并为一个PDF文件", .backColor = kWhite},
      {.id = 14, .name = "标签4", .kind = K::Label, .x = 24, .y = 565, .width = 64, .height = 25, .text = "保存目录",
       .textColor = kText, .backColor = kWhite},
      {.id = 15, .name = "输出目录", .kind = K::ComboBox, .x = 90, .y = 564, .width = 338, .height = 200,
       .items = {"自定义目录", "与源文件目录相同", "自定义目录"}, .dropDownList = true,
       .events = {{E::SelectionChanged, "ImageToPdfWindow_OutputFolderChanged"}}},
      {.id = 16, .name = "打开目录", .kind = K::ImageButton, .x = 432, .y = 564, .width = 80, .height = 28,
       .pictures = {"OPEN_FOLDER", "OPEN_FOLDER_HOVER"}, .events = {{E::Click, "ImageToPdfWindow_OpenFolderClicked"}}},
      {.id = 17, .name = "停止执行", .kind = K::ImageButton, .x = 695, .y = 530, .width = 161, .height = 57,
       .text = "停止转换", .enabled = false, .textColor = RGB(255, 255, 255), .font = "微软雅黑", .fontSize = 14,
       .pictures = {"BUTTON_BIG", "BUTTON_BIG_HOVER", "BUTTON_BIG_DISABLED"},
       .events = {{E::Click, "ImageToPdfWindow_StopClicked"}}},
      {.id = 18, .name = "开始执行", .kind = K::ImageButton, .x = 695, .y = 530, .width = 161, .height = 57,
       .text = "开始转换", .textColor = RGB(255, 255, 255), .font = "微软雅黑", .fontSize = 14,
       .pictures = {"BUTTON_BIG", "BUTTON_BIG_HOVER", "BUTTON_BIG_DISABLED"},
       .events = {{E::Click, "ImageToPdfWindow_StartClicked"}}},
  };
  form.menus = {{"menu1",
                 {{.id = 3101, .name = "移除文件", .caption = "移除文件",
                   .events = {{E::MenuClick, "ImageToPdfWindow_RemoveFileMenuClicked"}}},
                  {.id = 3102, .name = "打开文件目录", .caption = "打开文件目录",
                   .events = {{E::MenuClick, "ImageToPdfWindow_OpenFileFolderMenuClicked"}}},
                  {.id = 3103, .name = "向上移动", .caption = "向上移动",
                   .events = {{E::MenuClick, "ImageToPdfWindow_MoveUpMenuClicked"}}},
                  {.id = 3104, .name = "向下移动", .caption = "向下移动",
                   .events = {{E::MenuClick, "ImageToPdfWindow_MoveDownMenuClicked"}}}}}};
  return form;
}

}  // namespace

const FormDef& ImageToPdfWindowForm() {
  static const FormDef form = Make();
  return form;
}
