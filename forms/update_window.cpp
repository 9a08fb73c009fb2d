/*
 * Defines the update window: a 572 by 276 popup with a blue title bar, two white panels stacked on
 * one rectangle, two buttons stacked on one spot, and a timer with an interval of 1000. One panel
 * holds a status label and a progress bar; the other holds three labels whose texts end in a
 * colon. Handlers are given by name.
 */
#include "forms/forms.h"

namespace {

using K = ControlKind;
using E = EventKind;

FormDef Make() {
  FormDef form;
  form.name = "UpdateWindow";
  form.caption = "更新升级";
  form.width = 572;
  form.height = 276;
  form.style = FormStyle::Popup;
  form.backColor = RGB(255, 255, 255);
  form.font = "微软雅黑";
  form.events = {{E::Created, "UpdateWindow_Created"}, {E::CloseQuery, "UpdateWindow_CloseQuery"}};
  // Both panels are 504 by 128 at 32, 64, and both buttons are 104 by 40 at 432, 200. Each
  // button's right edge, 432 + 104 = 536, meets the panels' 32 + 504. Neither button sets enabled
  // here, unlike the job window's stop button.
  form.controls = {
      {.id = 1, .name = "动画框1", .kind = K::AnimationBox, .x = 0, .y = 8, .width = 40, .height = 40},
      {.id = 2, .name = "图片框_标题栏", .kind = K::PictureBox, .x = 0, .y = 0, .width = 576, .height = 42,
       .backColor = RGB(64, 133, 247), .events = {{E::MouseDown, "UpdateWindow_TitleBarMouseDown"}}},
      {.id = 3, .name = "标签_标题", .kind = K::TransparentLabel, .parent = "图片框_标题栏", .x = 18, .y = 4,
       .width = 65, .height = 35, .text = "版本更新", .textColor = RGB(255, 255, 255), .font = "微软雅黑",
       .fontSize = 11},
      {.id = 4, .name = "关闭", .kind = K::ImageButton, .parent = "图片框_标题栏", .x = 528, .y = 5, .width = 32,
       .height = 34, .pictures = {"TITLE_CLOSE", "TITLE_CLOSE_HOVER"}, .events = {{E::Click, "UpdateWindow_CloseClicked"}}},
      // The progress panel lies under the version panel: hiding the version panel uncovers it.
      {.id = 5, .name = "图片框2", .kind = K::PictureBox, .x = 32, .y = 64, .width = 504, .height = 128,
       .backColor = RGB(255, 255, 255)},
      {.id = 6, .name = "更新状态", .kind = K::Label, .parent = "图片框2", .x = 0, .y = 32, .width = 504, .height = 32,
       .backColor = RGB(255, 255, 255), .font = "微软雅黑", .fontSize = 10},
      {.id = 7, .name = "进度条", .kind = K::ProgressBar, .parent = "图片框2", .x = 0, .y = 76, .width = 504,
       .height = 32},
      {.id = 8, .name = "图片框1", .kind = K::PictureBox, .x = 32, .y = 64, .width = 504, .height = 128,
       .backColor = RGB(255, 255, 255)},
      {.id = 9, .name = "标签_软件名称", .kind = K::Label, .parent = "图片框1", .x = 0, .y = 8, .width = 424,
       .height = 32, .text = "软件名称：", .backColor = RGB(255, 255, 255), .font = "微软雅黑", .fontSize = 11},
      {.id = 10, .name = "标签_当前版本", .kind = K::Label, .parent = "图片框1", .x = 0, .y = 44, .width = 424,
       .height = 32, .text = "当前版本：", .backColor = RGB(255, 255, 255), .font = "微软雅黑", .fontSize = 11},
      {.id = 11, .name = "标签_更新版本", .kind = K::Label, .parent = "图片框1", .x = 0, .y = 80, .width = 424,
       .height = 32, .text = "更新版本：", .backColor = RGB(255, 255, 255), .font = "微软雅黑", .fontSize = 11},
      {.id = 12, .name = "停止更新", .kind = K::ImageButton, .x = 432, .y = 200, .width = 104, .height = 40,
       .text = "停止更新", .textColor = RGB(255, 255, 255), .font = "微软雅黑", .fontSize = 10,
       .pictures = {"BUTTON_SMALL", "BUTTON_SMALL_HOVER", "BUTTON_SMALL_DISABLED"},
       .events = {{E::Click, "UpdateWindow_StopClicked"}}},
      {.id = 13, .name = "立即更新", .kind = K::ImageButton, .x = 432, .y = 200, .width = 104, .height = 40,
       .text = "立即更新", .textColor = RGB(255, 255, 255), .font = "微软雅黑", .fontSize = 10,
       .pictures = {"BUTTON_SMALL", "BUTTON_SMALL_HOVER", "BUTTON_SMALL_DISABLED"},
       .events = {{E::Click, "UpdateWindow_UpdateNowClicked"}}},
      {.id = 14, .name = "时钟1", .kind = K::Timer, .interval = 1000, .events = {{E::TimerTick, "UpdateWindow_TimerTick"}}},
  };
  return form;
}

}  // namespace

// Built once on the first call, like the other forms.
const FormDef& UpdateWindowForm() {
  static const FormDef form = Make();
  return form;
}
