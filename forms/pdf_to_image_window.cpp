#include "forms/forms.h"

namespace {

using K = ControlKind;
using E = EventKind;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kText = RGB(50, 50, 50);

FormDef Make() {
  FormDef form;
  form.name = "PdfToImageWindow";
  form.caption = "PdfToImageWindow";
  form.width = 880;
  form.height = 650;
  form.style = FormStyle::Child;
  form.backColor = kWhite;
  form.tag = "QingHeUI";
  form.font = "微软雅黑";
  form.events = {{E::Created, "PdfToImageWindow_Created"}};
  form.controls = {
      {.id = 1, .name = "添加文件", .kind = K::ImageButton, .x = 24, .y = 0, .width = 114, .height = 38,
       .pictures = {"ADD_FILES", "ADD_FILES_HOVER"}, .events = {{E::Click, "PdfToImageWindow_AddFilesClicked"}}},
      {.id = 2, .name = "添加文件夹", .kind = K::ImageButton, .x = 155, .y = 0, .width = 128, .height = 38,
       .pictures = {"ADD_FOLDER", "ADD_FOLDER_HOVER"}, .events = {{E::Click, "PdfToImageWindow_AddFolderClicked"}}},
      {.id = 3, .name = "清空列表", .kind = K::ImageButton, .x = 300, .y = 0, .width = 114, .height = 38,
       .pictures = {"CLEAR_LIST", "CLEAR_LIST_HOVER"}, .events = {{E::Click, "PdfToImageWindow_ClearListClicked"}}},
      {.id = 4, .name = "超级列表框1_外形框", .kind = K::ShapeBox, .x = 23, .y = 53, .width = 834, .height = 432,
       .textColor = RGB(220, 220, 220)},
      {.id = 5, .name = "超级列表框1", .kind = K::ListBox, .x = 24, .y = 54, .width = 832, .height = 430,
       .columns = {{"", 0}, {"文件名称", 300}, {"大小", 90, LVCFMT_CENTER}, {"页数", 75, LVCFMT_CENTER},
                   {"起始页", 60, LVCFMT_CENTER}, {"结束页", 60, LVCFMT_CENTER}, {"密码", 100, LVCFMT_CENTER},
                   {"状态", 125, LVCFMT_CENTER}},
       .events = {{E::DoubleClick, "PdfToImageWindow_ListDoubleClicked"}, {E::RightClick, "PdfToImageWindow_ListEvent5"}}},
      {.id = 6, .name = "超级列表框1_图片框", .kind = K::PictureBox, .x = 24, .y = 54, .width = 832, .height = 430,
       .backColor = kWhite, .pictures = {"EMPTY_PDF_LIST"}, .handCursor = true,
       .events = {{E::MouseDown, "PdfToImageWindow_PlaceholderMouseDown"}}},
      {.id = 7, .name = "编辑框1", .kind = K::EditBox, .x = 99, .y = 32, .width = 62, .height = 32, .visible = false,
       .events = {{E::KeyDown, "PdfToImageWindow_EditorKeyDown"}, {E::LostFocus, "PdfToImageWindow_EditorLostFocus"}}},
      {.id = 8, .name = "标签1", .kind = K::Label, .x = 24, .y = 520, .width = 64, .height = 25, .text = "转换格式",
       .textColor = kText, .backColor = kWhite},
      {.id = 9, .name = "转换格式", .kind = K::ComboBox, .x = 90, .y = 518, .width = 78, .height = 200,
       .dropDownList = true},
      {.id = 10, .name = "标签_图像品质", .kind = K::Label, .x = 196, .y = 520, .width = 64, .height = 25,
       .text = "图片品质", .textColor = kText, .backColor = kWhite},
      {.id = 11, .name = "图片品质", .kind = K::ComboBox, .x = 264, .y = 518, .width = 164, .height = 240,
       .items = {"压缩品质（72dpi）", "普通品质（96dpi）", "普通品质（100dpi）", "标清品质（200dpi）", "高清品质（300dpi）",
                 "超清品质（600dpi）", "超清品质（1000dpi）"},
       .dropDownList = true},
      {.id = 12, .name = "标签_输出模式", .kind = K::Label, .x = 457, .y = 520, .width = 64, .height = 25,
       .text = "输出模式", .textColor = kText, .backColor = kWhite},
      {.id = 13, .name = "输出模式", .kind = K::ComboBox, .x = 525, .y = 518, .width = 99, .height = 200,
       .items = {"逐页输出", "合并长图"}, .dropDownList = true},
      {.id = 14, .name = "标签4", .kind = K::Label, .x = 24, .y = 565, .width = 64, .height = 25, .text = "保存目录",
       .textColor = kText, .backColor = kWhite},
      {.id = 15, .name = "输出目录", .kind = K::ComboBox, .x = 90, .y = 564, .width = 338, .height = 200,
       .items = {"自定义目录", "与源文件目录相同", "自定义目录"}, .dropDownList = true,
       .events = {{E::SelectionChanged, "PdfToImageWindow_OutputFolderChanged"}}},
      {.id = 16, .name = "打开目录", .kind = K::ImageButton, .x = 432, .y = 564, .width = 80, .height = 28,
       .pictures = {"OPEN_FOLDER", "OPEN_FOLDER_HOVER"}, .events = {{E::Click, "PdfToImageWindow_OpenFolderClicked"}}},
      // Two buttons in one place; the runtime keeps the enabled one on top.
      {.id = 17, .name = "停止执行", .kind = K::ImageButton, .x = 695, .y = 530, .width = 161, .height = 57,
       .text = "停止转换", .enabled = false, .textColor = RGB(255, 255, 255), .font = "微软雅黑", .fontSize = 14,
       .pictures = {"BUTTON_BIG", "BUTTON_BIG_HOVER", "BUTTON_BIG_DISABLED"},
       .events = {{E::Click, "PdfToImageWindow_StopClicked"}}},
      {.id = 18, .name = "开始执行", .kind = K::ImageButton, .x = 695, .y = 530, .width = 161, .height = 57,
       .text = "开始转换", .textColor = RGB(255, 255, 255), .font = "微软雅黑", .fontSize = 14,
       .pictures = {"BUTTON_BIG", "BUTTON_BIG_HOVER", "BUTTON_BIG_DISABLED"},
       .events = {{E::Click, "PdfToImageWindow_StartClicked"}}},
  };
  form.menus = {{"menu1",
                 {{.id = 3001, .name = "移除文件", .caption = "移除文件",
                   .events = {{E::MenuClick, "PdfToImageWindow_RemoveFileMenuClicked"}}},
                  {.id = 3002, .name = "打开文件目录", .caption = "打开文件目录",
                   .events = {{E::MenuClick, "PdfToImageWindow_OpenFileFolderMenuClicked"}}}}}};
  return form;
}

}  // namespace

const FormDef& PdfToImageWindowForm() {
  static const FormDef form = Make();
  return form;
}
