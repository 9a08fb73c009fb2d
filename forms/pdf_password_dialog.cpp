/*
 * Defines the password dialog: a 380 by 231 dialog with a label, an edit box that shows each typed
 * character as '*' and reports key presses, and a confirm button. It is built once, on the first
 * call of PdfPasswordDialogForm.
 */
#include "forms/forms.h"

namespace {

using K = ControlKind;
using E = EventKind;

FormDef Make() {
  FormDef form;
  form.name = "PdfPasswordDialog";
  form.caption = "该PDF为加密文档，请输入PDF密码！";
  form.width = 380;
  form.height = 231;
  form.style = FormStyle::Dialog;
  form.tag = "QingHeUI";
  form.events = {{E::Created, "PdfPasswordDialog_Created"}};
  form.controls = {
      {.id = 1, .name = "标签1", .kind = K::Label, .x = 31, .y = 79, .width = 64, .height = 32, .text = "输入密码："},
      {.id = 2, .name = "编辑框1", .kind = K::EditBox, .x = 102, .y = 78, .width = 143, .height = 31, .passwordChar = '*',
       .events = {{E::KeyDown, "PdfPasswordDialog_EditKeyDown"}}},
      {.id = 3, .name = "按钮1", .kind = K::Button, .x = 263, .y = 77, .width = 70, .height = 30, .text = "确认",
       .events = {{E::Click, "PdfPasswordDialog_ConfirmClicked"}}},
  };
  return form;
}

}  // namespace

const FormDef& PdfPasswordDialogForm() {
  static const FormDef form = Make();
  return form;
}
