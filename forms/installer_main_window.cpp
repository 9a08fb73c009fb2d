/*
 * Defines the installer's main window as one 600 by 470 popup. Its pages are the five tabs of a
 * tab control, with a blue header picture box on the same top 240 pixels. Every page control names
 * the tab control as parent and gives its page as an index, 0 to 4, into the tab items; the
 * progress bar and its status label sit on page 2. Handlers are given by name, and Make runs once,
 * on the first call of InstallerMainWindowForm.
 */
#include "forms/forms.h"

namespace {

using K = ControlKind;
using E = EventKind;
constexpr COLORREF kWhite = RGB(255, 255, 255);
// The same blue the other windows use for their title bars.
constexpr COLORREF kBlue = RGB(64, 133, 247);
constexpr COLORREF kText = RGB(50, 50, 50);

// Places one large button per page, always in the same spot. x 195 centres its 210-pixel width in
// the 600-pixel tab control, since (600 - 210) / 2 = 195, and y 252 puts it just below the
// 240-pixel header. Each copy uses the three BUTTON_INSTALL pictures and takes one Click handler.
ControlDef PageButton(int id, const char* name, int page, const char* text, const char* handler) {
  return {.id = id, .name = name, .kind = K::ImageButton, .parent = "选择夹1", .tabPage = page, .x = 195, .y = 252,
          .width = 210, .height = 56, .text = text, .textColor = kWhite, .font = "微软雅黑", .fontSize = 14,
          .pictures = {"BUTTON_INSTALL", "BUTTON_INSTALL_HOVER", "BUTTON_INSTALL_DISABLED"},
          .events = {{E::Click, handler}}};
}

FormDef Make() {
  FormDef form;
  form.name = "InstallerMainWindow";
  form.caption = "青禾安装程序";
  form.width = 600;
  form.height = 470;
  form.style = FormStyle::Popup;
  form.backColor = kWhite;
  form.font = "微软雅黑";
  form.events = {{E::Created, "InstallerMainWindow_Created"}, {E::CloseQuery, "InstallerMainWindow_CloseQuery"}};
  // Page controls come first and the header with its children last; the tab control's five items
  // bound the tabPage values used. The timer has no parent, page or interval set here. In the
  // header, the logo (x 255, width 90) and the name label (x 120, width 360) are both centred in
  // 600 pixels. The close button ends at 556 + 28 = 584, which is 16 pixels in from the right,
  // matching its 16-pixel top.
  form.controls = {
      {.id = 1, .name = "选择夹1", .kind = K::TabControl, .x = 0, .y = 0, .width = 600, .height = 456,
       .items = {"首页安装", "选择文件夹", "正在安装", "安装完成", "网络错误"},
       .events = {{E::MouseDown, "InstallerMainWindow_TabPressed"}}},
      // Page 0: home.
      PageButton(10, "立即安装", 0, "立即安装", "InstallerMainWindow_InstallClicked"),
      {.id = 11, .name = "许可协议", .kind = K::CheckBox, .parent = "选择夹1", .tabPage = 0, .x = 26, .y = 355,
       .width = 100, .height = 22, .text = "已阅读并同意", .textColor = kText, .backColor = kWhite},
      {.id = 12, .name = "超级链接框1", .kind = K::Hyperlink, .parent = "选择夹1", .tabPage = 0, .x = 130, .y = 355,
       .width = 100, .height = 22, .text = "用户使用协议", .textColor = kBlue},
      {.id = 13, .name = "自定义安装", .kind = K::Hyperlink, .parent = "选择夹1", .tabPage = 0, .x = 478, .y = 355,
       .width = 100, .height = 22, .text = "自定义安装 >>", .textColor = kText,
       .events = {{E::LinkButtonDown, "InstallerMainWindow_CustomInstallPressed"}}},
      // Page 1: custom folder.
      PageButton(20, "立即安装2", 1, "立即安装", "InstallerMainWindow_Install2Clicked"),
      {.id = 21, .name = "返回首页", .kind = K::Hyperlink, .parent = "选择夹1", .tabPage = 1, .x = 15, .y = 15,
       .width = 80, .height = 22, .text = "<< 返回", .textColor = kText,
       .events = {{E::LinkButtonUp, "InstallerMainWindow_BackReleased"}}},
      {.id = 22, .name = "标签1", .kind = K::Label, .parent = "选择夹1", .tabPage = 1, .x = 46, .y = 64, .width = 200,
       .height = 36, .text = "自定义安装", .textColor = kText, .backColor = kWhite, .font = "微软雅黑", .fontSize = 18},
      {.id = 23, .name = "标签2", .kind = K::Label, .parent = "选择夹1", .tabPage = 1, .x = 48, .y = 120, .width = 120,
       .height = 24, .text = "安装路径", .textColor = kText, .backColor = kWhite},
      {.id = 24, .name = "安装目录", .kind = K::EditBox, .parent = "选择夹1", .tabPage = 1, .x = 48, .y = 152,
       .width = 402, .height = 38},
      {.id = 25, .name = "浏览", .kind = K::ImageButton, .parent = "选择夹1", .tabPage = 1, .x = 455, .y = 152,
       .width = 90, .height = 38, .text = "浏览", .textColor = kWhite,
       .pictures = {"BUTTON_SMALL", "BUTTON_SMALL_HOVER"}, .events = {{E::Click, "InstallerMainWindow_BrowseClicked"}}},
      {.id = 26, .name = "快捷方式", .kind = K::CheckBox, .parent = "选择夹1", .tabPage = 1, .x = 48, .y = 200,
       .width = 200, .height = 22, .text = "创建桌面快捷方式", .textColor = kText, .backColor = kWhite},
      // Page 2: progress.
      {.id = 30, .name = "时钟1", .kind = K::Timer, .events = {{E::TimerTick, "InstallerMainWindow_TimerTick"}}},
      {.id = 31, .name = "进度条", .kind = K::ProgressBar, .parent = "选择夹1", .tabPage = 2, .x = 40, .y = 272,
       .width = 520, .height = 16},
      {.id = 32, .name = "更新状态", .kind = K::Label, .parent = "选择夹1", .tabPage = 2, .x = 172, .y = 312,
       .width = 260, .height = 24, .text = "正在安装中 0%，请稍侯...", .textColor = kText, .backColor = kWhite},
      // Page 3: finished.
      PageButton(40, "安装完成", 3, "安装完成", "InstallerMainWindow_FinishClicked"),
      // Page 4: network error.
      PageButton(50, "重新安装", 4, "重新安装", "InstallerMainWindow_RetryClicked"),
      {.id = 51, .name = "离线网址", .kind = K::Hyperlink, .parent = "选择夹1", .tabPage = 4, .x = 240, .y = 336,
       .width = 120, .height = 22, .text = "下载离线安装包", .textColor = kBlue},
      // The header lies above the tab control.
      {.id = 60, .name = "图片框1", .kind = K::PictureBox, .x = 0, .y = 0, .width = 600, .height = 240,
       .backColor = kBlue},
      {.id = 61, .name = "关闭", .kind = K::ImageButton, .parent = "图片框1", .x = 556, .y = 16, .width = 28,
       .height = 28, .pictures = {"TITLE_CLOSE", "TITLE_CLOSE_HOVER"},
       .events = {{E::Click, "InstallerMainWindow_CloseClicked"}}},
      {.id = 62, .name = "logo", .kind = K::PictureBox, .parent = "图片框1", .x = 255, .y = 68, .width = 90,
       .height = 90, .backColor = kBlue},
      {.id = 63, .name = "标签_软件名称", .kind = K::TransparentLabel, .parent = "图片框1", .x = 120, .y = 183,
       .width = 360, .height = 40, .text = "青禾安装程序", .textColor = kWhite, .font = "微软雅黑", .fontSize = 22},
  };
  return form;
}

}  // namespace

// Built on the first call only: C++ initialises a function-local static once, even when threads
// race, and every call returns the same object.
const FormDef& InstallerMainWindowForm() {
  static const FormDef form = Make();
  return form;
}
