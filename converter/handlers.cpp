#include "converter/handlers.h"

#include "converter/main_window.h"
#include "converter/pdf_password_dialog.h"
#include "converter/pdf_run_window.h"
#include "converter/pdf_window.h"
#include "converter/update_window.h"

void RegisterConverterHandlers() {
  RegisterPlaceholderHandlers();
  RegisterMainWindowHandlers();
  RegisterPdfWindowHandlers();
  RegisterPdfPasswordDialogHandlers();
  RegisterPdfRunHandlers();
  RegisterUpdateWindowHandlers();
}
