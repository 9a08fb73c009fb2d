/*
 * Defines a 420 by 210 popup message dialog with a full-width blue title bar, a message label
 * preset with one text, and cancel and OK buttons. The file ends with AllForms, which gathers the
 * seven form getters.
 */
#include "forms/forms.h"

namespace {

using K = ControlKind;
using E = EventKind;
constexpr COLORREF kWhite = RGB(255, 255, 255);

FormDef Make() {
  FormDef form;
  form.name = "PromptDialog";
  form.caption = "提示信息";
  form.width = 420;
  form.height = 210;
  form.style = FormStyle::Popup;
  form.backColor = kWhite;
  form.tag = "QingHeUI";
  form.font = "微软雅黑";
  form.events = {{E::Created, "PromptDialog_Created"}};
  // The OK button ends at 296 + 90 = 386, which is 34 pixels from the right edge; the cancel
  // button ends 12 pixels to its left, at 194 + 90 = 284.
  form.controls = {
      {.id = 1, .name = "动画框1", .kind = K::AnimationBox, .x = 8, .y = 8, .width = 40, .height = 40},
      {.id = 2, .name = "图片框_标题栏", .kind = K::PictureBox, .x = 0, .y = 0, .width = 420, .height = 36,
       .backColor = RGB(64, 133, 247)},
      {.id = 3, .name = "标签7", .kind = K::TransparentLabel, .parent = "图片框_标题栏", .x = 14, .y = 8, .width = 120,
       .height = 22, .text = "提示信息", .textColor = kWhite},
      {.id = 4, .name = "信息标签", .kind = K::Label, .x = 30, .y = 60, .width = 360, .height = 60,
       .text = "安装尚未开始，点击确定后取消安装，点击取消后继续安装。", .textColor = RGB(50, 50, 50), .backColor = kWhite, .fontSize = 11},
      {.id = 5, .name = "取消", .kind = K::Button, .x = 194, .y = 139, .width = 90, .height = 36, .text = "取消",
       .events = {{E::Click, "PromptDialog_CancelClicked"}}},
      {.id = 6, .name = "确定", .kind = K::Button, .x = 296, .y = 139, .width = 90, .height = 36, .text = "确定",
       .events = {{E::Click, "PromptDialog_OkClicked"}}},
  };
  return form;
}

}  // namespace

const FormDef& PromptDialogForm() {
  static const FormDef form = Make();
  return form;
}

// Returns one pointer per form in a fixed order. Each getter builds its form on first use, and the
// statics pointed to last until the program ends, so the pointers stay valid.
std::vector<const FormDef*> AllForms() {
  return {&MainWindowForm(),          &UpdateWindowForm(),        &PdfToImageWindowForm(), &ImageToPdfWindowForm(),
          &PdfPasswordDialogForm(),   &InstallerMainWindowForm(), &PromptDialogForm()};
}
