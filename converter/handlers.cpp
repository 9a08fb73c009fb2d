#include "converter/handlers.h"

#include "converter/main_window.h"
#include "converter/update_window.h"

void RegisterConverterHandlers() {
  RegisterPlaceholderHandlers();
  RegisterMainWindowHandlers();
  RegisterUpdateWindowHandlers();
}
