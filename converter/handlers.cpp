/*
 * Calls each window module's registration routine once, so all their handlers are known to the
 * runtime before any form loads.
 */
#include "converter/handlers.h"

#include "converter/image_to_pdf_window.h"
#include "converter/main_window.h"
#include "converter/pdf_password_dialog.h"
#include "converter/pdf_run_window.h"
#include "converter/pdf_window.h"
#include "converter/update_window.h"

void RegisterConverterHandlers() {
  RegisterMainWindowHandlers();
  RegisterPdfWindowHandlers();
  RegisterPdfPasswordDialogHandlers();
  RegisterPdfRunHandlers();
  RegisterImageToPdfWindowHandlers();
  RegisterUpdateWindowHandlers();
}
