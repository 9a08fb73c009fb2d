/*
 * Starts GDI+, fills FrameDimensionTime from its text form and registers the loading dialog's
 * window class; InitLoadingDialogModule must run before any window of the class is created. The
 * class procedure does two things of its own. On destruction it ends and releases the worker
 * thread, image and stream kept as window properties. On a left press in the client area it starts
 * a caption drag when the NubraHitMove property is exactly 1.
 */
#include "controls/loading_dialog.h"

#include "controls/gdiplus_owners.h"
#include "foundation/handles.h"
#include "foundation/text.h"
#include "runtime/picture.h"

GUID FrameDimensionTime{};
const char kLoadingDialogClass[] = "NubraLoadDialog";

namespace {

// GDI+ stays started until the process ends, so the token is never handed back.

void RegisterLoadingDialogClass() {
  WNDCLASSEXA record{};
  record.cbSize = sizeof(record);
  record.style = CS_HREDRAW | CS_VREDRAW;
  record.lpfnWndProc = LoadingDialogProc;
  record.hInstance = GetModuleHandleA(nullptr);
  record.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  record.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  record.lpszClassName = kLoadingDialogClass;
  RegisterClassExA(&record);
}

}  // namespace

#ifndef _WIN64
static_assert(sizeof(WNDCLASSEXA) == 48, "class record of the loading dialog");
#endif

void InitLoadingDialogModule() {
  EnsureGdiplusStarted();
  // CLSIDFromString takes a wide string, so the text is converted first.
  ByteArray text = AnsiToUtf16("{6AEDBD6D-3FB5-418A-83A6-7F45229DC872}");
  CLSIDFromString(const_cast<LPOLESTR>(AsWide(text)), &FrameDimensionTime);
  RegisterLoadingDialogClass();
}

void ReleaseLoadingDialogResources(HWND window) {
  // The properties hand their objects to owners that release them at the end of this scope.
  UniqueHandle thread(static_cast<HANDLE>(GetPropA(window, "Nubra_Thread")));
  // The worker is ended before the image and stream owners go out of scope and release what it may
  // use.
  if (thread) TerminateThread(thread.get(), 0);
  UniqueGdipImage image(static_cast<Gdiplus::GpImage*>(GetPropA(window, "Nubra_Image")));
  UniqueHglobal stream(static_cast<HGLOBAL>(GetPropA(window, "Nubra_Stream")));
  // Removing the properties leaves no handles on the window that point at released objects.
  RemovePropA(window, "Nubra_Thread");
  RemovePropA(window, "Nubra_Image");
  RemovePropA(window, "Nubra_Stream");
}

void StartDragOnClientPress(HWND window) {
  // Only the exact value 1 allows the drag; an absent property reads as 0.
  if (reinterpret_cast<INT_PTR>(GetPropA(window, "NubraHitMove")) != 1) return;
  POINT cursor{};
  GetCursorPos(&cursor);
  ReleaseCapture();
  // Pretends the caption was pressed, at the cursor's screen position, so the system's move loop
  // drags the window.
  SendMessageA(window, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(cursor.x, cursor.y));
}

LRESULT CALLBACK LoadingDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      ReleaseLoadingDialogResources(window);
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_LBUTTONDOWN: {
      // Default handling of the press runs first, then the drag starts.
      LRESULT result = DefWindowProcA(window, message, wParam, lParam);
      StartDragOnClientPress(window);
      return result;
    }
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}
