// Stand-ins, one line per handler, for windows whose modules are still to come. Each line goes
// when its window's own module registers the real handler; the file goes with the last line.
#include "converter/handlers.h"

#include "runtime/runtime.h"

namespace {

void DoNothing(Event&) {}

}  // namespace

void RegisterPlaceholderHandlers() {
  // The images job window and its run.
  RegisterHandler("ImageToPdfWindow_Created", DoNothing);
  RegisterHandler("ImageToPdfWindow_AddFilesClicked", DoNothing);
  RegisterHandler("ImageToPdfWindow_AddFolderClicked", DoNothing);
  RegisterHandler("ImageToPdfWindow_ClearListClicked", DoNothing);
  RegisterHandler("ImageToPdfWindow_PlaceholderMouseDown", DoNothing);
  RegisterHandler("ImageToPdfWindow_ListEvent5", DoNothing);
  RegisterHandler("ImageToPdfWindow_ListEvent4", DoNothing);
  RegisterHandler("ImageToPdfWindow_PageSizeChanged", DoNothing);
  RegisterHandler("ImageToPdfWindow_OutputFolderChanged", DoNothing);
  RegisterHandler("ImageToPdfWindow_OpenFolderClicked", DoNothing);
  RegisterHandler("ImageToPdfWindow_RemoveFileMenuClicked", DoNothing);
  RegisterHandler("ImageToPdfWindow_OpenFileFolderMenuClicked", DoNothing);
  RegisterHandler("ImageToPdfWindow_MoveUpMenuClicked", DoNothing);
  RegisterHandler("ImageToPdfWindow_MoveDownMenuClicked", DoNothing);
  RegisterHandler("ImageToPdfWindow_StartClicked", DoNothing);
  RegisterHandler("ImageToPdfWindow_StopClicked", DoNothing);
}
