// Stand-ins, one line per handler, for windows whose modules are still to come. Each line goes
// when its window's own module registers the real handler; the file goes with the last line.
#include "converter/handlers.h"

#include "runtime/runtime.h"

namespace {

void DoNothing(Event&) {}

}  // namespace

void RegisterPlaceholderHandlers() {
  // The PDF run.
  RegisterHandler("PdfToImageWindow_StartClicked", DoNothing);
  RegisterHandler("PdfToImageWindow_StopClicked", DoNothing);
}
