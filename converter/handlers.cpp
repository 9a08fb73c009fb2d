#include "converter/handlers.h"

#include "converter/image_to_pdf_window.h"
#include "converter/main_window.h"

void RegisterConverterHandlers() {
  RegisterPlaceholderHandlers();
  RegisterMainWindowHandlers();
  RegisterImageToPdfWindowHandlers();
}
