#include "converter/handlers.h"

#include "converter/main_window.h"

void RegisterConverterHandlers() {
  RegisterPlaceholderHandlers();
  RegisterMainWindowHandlers();
}
