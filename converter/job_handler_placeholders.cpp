// Stand-ins, one line per handler, for windows whose modules are still to come. Each line goes
// when its window's own module registers the real handler; the file goes with the last line.
#include "converter/handlers.h"

#include "runtime/runtime.h"

namespace {

void DoNothing(Event&) {}

// The close button must still close the update window, which ends the program when it is the
// only window.
void CloseOwnForm(Event& event) { DestroyForm(event.form); }

}  // namespace

void RegisterPlaceholderHandlers() {
  // The PDF job window.
  RegisterHandler("PdfToImageWindow_Created", DoNothing);
  RegisterHandler("PdfToImageWindow_AddFilesClicked", DoNothing);
  RegisterHandler("PdfToImageWindow_AddFolderClicked", DoNothing);
  RegisterHandler("PdfToImageWindow_ClearListClicked", DoNothing);
  RegisterHandler("PdfToImageWindow_PlaceholderMouseDown", DoNothing);
  RegisterHandler("PdfToImageWindow_ListDoubleClicked", DoNothing);
  RegisterHandler("PdfToImageWindow_ListEvent5", DoNothing);
  RegisterHandler("PdfToImageWindow_EditorKeyDown", DoNothing);
  RegisterHandler("PdfToImageWindow_EditorLostFocus", DoNothing);
  RegisterHandler("PdfToImageWindow_OutputFolderChanged", DoNothing);
  RegisterHandler("PdfToImageWindow_OpenFolderClicked", DoNothing);
  RegisterHandler("PdfToImageWindow_RemoveFileMenuClicked", DoNothing);
  RegisterHandler("PdfToImageWindow_OpenFileFolderMenuClicked", DoNothing);

  // The PDF run.
  RegisterHandler("PdfToImageWindow_StartClicked", DoNothing);
  RegisterHandler("PdfToImageWindow_StopClicked", DoNothing);

  // The update window.
  RegisterHandler("UpdateWindow_Created", DoNothing);
  RegisterHandler("UpdateWindow_CloseQuery", DoNothing);
  RegisterHandler("UpdateWindow_TitleBarMouseDown", DoNothing);
  RegisterHandler("UpdateWindow_CloseClicked", CloseOwnForm);
  RegisterHandler("UpdateWindow_StopClicked", DoNothing);
  RegisterHandler("UpdateWindow_UpdateNowClicked", DoNothing);
  RegisterHandler("UpdateWindow_TimerTick", DoNothing);
}
