// Entry of update.exe: started without arguments from the program folder once the converter has
// unpacked an update into "tmp"; one update run, and a notice when it could not finish.
#include <windows.h>

#include "controls/message_box_timed.h"
#include "foundation/text.h"
#include "runtime/runtime.h"
#include "standins/update/updater.h"

namespace {

constexpr DWORD kConverterEndWaitMs = 20000;
constexpr DWORD kFileInUseRetryMs = 5000;

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  std::string folder = ProgramFolder();
  if (folder.empty()) return static_cast<int>(UpdateOutcome::kFilesNotMoved);
  ByteArray wideFolder = AnsiToUtf16(folder);
  // Whatever folder we were started in, "tmp" must not be held open as our working folder.
  SetCurrentDirectoryW(AsWide(wideFolder));
  UpdateOutcome outcome = RunUpdate({AsWide(wideFolder), kConverterEndWaitMs, kFileInUseRetryMs});
  std::string notice = UpdateOutcomeText(outcome);
  if (!notice.empty()) MessageBoxTimed(notice, MB_ICONWARNING, "更新", nullptr, 0);
  return static_cast<int>(outcome);
}
