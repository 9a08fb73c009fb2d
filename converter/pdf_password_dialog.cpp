/*
 * Handlers for the password dialog, registered by name. Confirming stores the typed text in
 * EnteredPdfPassword, if it is not empty, and closes the form. Enter in the edit box confirms the
 * same way.
 */
#include "converter/pdf_password_dialog.h"

#include "converter/globals.h"
#include "runtime/runtime.h"

namespace {

void PdfPasswordDialog_Created(Event&) {}

void PdfPasswordDialog_ConfirmClicked(Event& event) {
  // Taken as typed: blanks at either end may be part of the password.
  std::string typed = GetText(Control(event.form, "编辑框1"));
  // Empty text keeps the dialog open with a prompt and leaves EnteredPdfPassword as it was.
  if (typed.empty()) {
    MsgBox("请先输入密码！");
    return;
  }
  EnteredPdfPassword = typed;
  DestroyForm(event.form);
}

void PdfPasswordDialog_EditKeyDown(Event& event) {
  // Other keys are left to the edit box.
  if (event.key == VK_RETURN) PdfPasswordDialog_ConfirmClicked(event);
}

}  // namespace

void RegisterPdfPasswordDialogHandlers() {
  RegisterHandler("PdfPasswordDialog_Created", PdfPasswordDialog_Created);
  RegisterHandler("PdfPasswordDialog_ConfirmClicked", PdfPasswordDialog_ConfirmClicked);
  RegisterHandler("PdfPasswordDialog_EditKeyDown", PdfPasswordDialog_EditKeyDown);
}
