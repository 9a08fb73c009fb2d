/*
 * Defines the main window: a 1090 by 718 popup with a blue title bar picture box that holds the
 * title, the version and three buttons. Below it sit a hidden picture box with two children and
 * two shape boxes over the content area. Its menu has three entries with handlers and two "-"
 * entries without events. Handlers are given by name, and the form is built once, on the first
 * call of MainWindowForm.
 */
#include "forms/forms.h"

namespace {

using K = ControlKind;
using E = EventKind;
constexpr COLORREF kTitleBlue = RGB(64, 133, 247);

FormDef Make() {
  FormDef form;
  form.name = "MainWindow";
  form.caption = "青禾PDF转换器";
  form.width = 1090;
  form.height = 718;
  form.style = FormStyle::Popup;
  form.backColor = RGB(255, 255, 255);
  form.events = {{E::Created, "MainWindow_Created"},
                 {E::Resized, "MainWindow_Resized"},
                 {E::CloseQuery, "MainWindow_CloseQuery"}};
  // Control 8 starts hidden, and its children 9 and 10 sit at 18, 16 and 45, 13 inside its 160 by
  // 50 area. The picture box and the label each report MouseDown; the icon reports nothing. Shape
  // boxes 12 and 13 share one rectangle at 209, 80 of 880 by 650, the size JobWindowForm gives a
  // job window. That rectangle lies just right of the 1-pixel line at x 208 and below the 54-pixel
  // title bar.
  form.controls = {
      {.id = 1, .name = "动画框1", .kind = K::AnimationBox, .x = 8, .y = 8, .width = 40, .height = 40},
      // The separator lies under the title bar it crosses.
      {.id = 11, .name = "外形框2", .kind = K::ShapeBox, .x = 208, .y = 0, .width = 1, .height = 778,
       .textColor = RGB(226, 226, 226), .shape = ShapeStyle::Line},
      {.id = 2, .name = "图片框_标题栏", .kind = K::PictureBox, .x = 0, .y = 0, .width = 1128, .height = 54,
       .backColor = kTitleBlue, .events = {{E::MouseDown, "MainWindow_TitleBarMouseDown"}}},
      {.id = 3, .name = "标签_标题", .kind = K::TransparentLabel, .parent = "图片框_标题栏", .x = 58, .y = 14,
       .width = 177, .height = 26, .text = "青禾PDF图片转换器", .textColor = RGB(255, 255, 255), .font = "微软雅黑",
       .fontSize = 14},
      {.id = 4, .name = "当前版本", .kind = K::TransparentLabel, .parent = "图片框_标题栏", .x = 238, .y = 21,
       .width = 48, .height = 16, .text = "2.5 版", .textColor = RGB(125, 190, 255), .font = "微软雅黑"},
      {.id = 5, .name = "菜单", .kind = K::ImageButton, .parent = "图片框_标题栏", .x = 928, .y = 10, .width = 32,
       .height = 34, .pictures = {"TITLE_MENU", "TITLE_MENU_HOVER"},
       .events = {{E::Click, "MainWindow_MenuButtonClicked"}}},
      {.id = 6, .name = "最小化", .kind = K::ImageButton, .parent = "图片框_标题栏", .x = 984, .y = 10, .width = 32,
       .height = 34, .pictures = {"TITLE_MIN", "TITLE_MIN_HOVER"},
       .events = {{E::Click, "MainWindow_MinimizeClicked"}}},
      {.id = 7, .name = "关闭", .kind = K::ImageButton, .parent = "图片框_标题栏", .x = 1032, .y = 10, .width = 32,
       .height = 34, .pictures = {"TITLE_CLOSE", "TITLE_CLOSE_HOVER"},
       .events = {{E::Click, "MainWindow_CloseClicked"}}},
      {.id = 8, .name = "导航背景_模板", .kind = K::PictureBox, .x = 24, .y = 88, .width = 160, .height = 50,
       .visible = false, .backColor = RGB(255, 255, 255), .pictures = {"NAV_NORMAL"}, .handCursor = true,
       .events = {{E::MouseDown, "MainWindow_NavBackgroundMouseDown"}}},
      {.id = 9, .name = "导航图标_模板", .kind = K::PictureBox, .parent = "导航背景_模板", .x = 18, .y = 16,
       .width = 18, .height = 18, .backColor = RGB(255, 255, 255), .handCursor = true},
      {.id = 10, .name = "导航标签_模板", .kind = K::Label, .parent = "导航背景_模板", .x = 45, .y = 13,
       .width = 107, .height = 24, .textColor = RGB(50, 50, 50), .backColor = RGB(255, 255, 255),
       .font = "微软雅黑", .fontSize = 11, .handCursor = true,
       .events = {{E::MouseDown, "MainWindow_NavLabelMouseDown"}}},
      {.id = 12, .name = "外形框_pdf转文件", .kind = K::ShapeBox, .x = 209, .y = 80, .width = 880, .height = 650,
       .textColor = RGB(255, 255, 255), .backColor = RGB(255, 255, 255)},
      {.id = 13, .name = "外形框_文件转pdf", .kind = K::ShapeBox, .x = 209, .y = 80, .width = 880, .height = 650,
       .textColor = RGB(255, 255, 255), .backColor = RGB(255, 255, 255)},
  };
  // Menu ids run from 2001 to 2005, clear of the job windows' 3001 and 3101 ranges.
  form.menus = {{"menu2",
                 {{.id = 2001, .name = "使用教程", .caption = "使用教程", .events = {{E::MenuClick, "MainWindow_HelpMenuClicked"}}},
                  {.id = 2002, .name = "分隔1", .caption = "-"},
                  {.id = 2003, .name = "问题反馈", .caption = "问题反馈",
                   .events = {{E::MenuClick, "MainWindow_FeedbackMenuClicked"}}},
                  {.id = 2004, .name = "分隔2", .caption = "-"},
                  {.id = 2005, .name = "官方网站", .caption = "官方网站",
                   .events = {{E::MenuClick, "MainWindow_WebsiteMenuClicked"}}}}}};
  return form;
}

}  // namespace

// The same once-only static as the other form getters.
const FormDef& MainWindowForm() {
  static const FormDef form = Make();
  return form;
}
