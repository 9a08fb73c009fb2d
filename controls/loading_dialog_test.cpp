/*
 * Checks the loading dialog module: the parsed GUID's raw bytes, the registered class record, when
 * a client press turns into a drag, and that destruction ends the worker thread. The drag test
 * subclasses each dialog with NoteDragRequest, which records WM_NCLBUTTONDOWN with HTCAPTION in
 * dragStarted instead of letting it through.
 */
#include "controls/loading_dialog.h"

#include <gtest/gtest.h>

#include <cstring>

#include "controls/test_support.h"
#include "foundation/handles.h"

using namespace testing_support;

namespace {

bool dragStarted = false;

// Stands between the window and the class procedure: a drag request is noted, not carried out,
// so the test never enters the system's move loop.
LRESULT CALLBACK NoteDragRequest(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCLBUTTONDOWN) {
    // Once set, the flag stays true until the test clears it before the next press.
    dragStarted = dragStarted || wParam == HTCAPTION;
    return 0;
  }
  // Every other message reaches the real class procedure.
  return CallWindowProcA(LoadingDialogProc, window, message, wParam, lParam);
}

HWND MakeLoadingDialog() {
  return CreateWindowExA(0, kLoadingDialogClass, "", WS_POPUP | WS_VISIBLE, 10, 10, 100, 60, nullptr, nullptr,
                         nullptr, nullptr);
}

DWORD WINAPI SleepForever(void*) {
  Sleep(INFINITE);
  return 0;
}

}  // namespace

TEST(LoadingDialogModule, FrameDimensionTimeHasThePublishedBytes) {
  EnsureGraphics();
  const unsigned char expected[16] = {0x6D, 0xBD, 0xED, 0x6A, 0xB5, 0x3F, 0x8A, 0x41,
                                      0x83, 0xA6, 0x7F, 0x45, 0x22, 0x9D, 0xC8, 0x72};
  EXPECT_EQ(memcmp(&FrameDimensionTime, expected, sizeof(expected)), 0);
}

TEST(LoadingDialogModule, RegistersTheBorderlessDialogClass) {
  EnsureGraphics();
  WNDCLASSEXA record{};
  record.cbSize = sizeof(record);
  ASSERT_TRUE(GetClassInfoExA(GetModuleHandleA(nullptr), "NubraLoadDialog", &record));
  EXPECT_EQ(record.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
  EXPECT_EQ(record.cbClsExtra, 0);
  EXPECT_EQ(record.cbWndExtra, 0);
  EXPECT_EQ(record.hbrBackground, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1)));
  EXPECT_EQ(record.hCursor, LoadCursorA(nullptr, IDC_ARROW));
  EXPECT_EQ(record.hIcon, nullptr);
  EXPECT_EQ(record.lpszMenuName, nullptr);
}

TEST(LoadingDialogModule, ClientPressDragsOnlyWhenHitMoveIsOne) {
  EnsureGraphics();
  struct Case {
    bool set;
    INT_PTR value;
    bool drags;
  } cases[] = {{true, 1, true}, {true, 0, false}, {true, 2, false}, {false, 0, false}};
  for (const auto& c : cases) {
    TestWindow dialog(MakeLoadingDialog());
    ASSERT_NE(dialog.get(), nullptr);
    // Subclassing must happen before the press, or the real move loop would start.
    SetWindowLongPtrA(dialog.get(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(NoteDragRequest));
    if (c.set) SetPropA(dialog.get(), "NubraHitMove", reinterpret_cast<HANDLE>(c.value));
    dragStarted = false;
    SendMessageA(dialog.get(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    EXPECT_EQ(dragStarted, c.drags) << "NubraHitMove " << c.value << (c.set ? "" : " (absent)");
  }
}

TEST(LoadingDialogModule, DestroyEndsTheWorkerThread) {
  EnsureGraphics();
  TestWindow dialog(MakeLoadingDialog());
  HANDLE worker = CreateThread(nullptr, 0, SleepForever, nullptr, 0, nullptr);
  ASSERT_NE(worker, nullptr);
  HANDLE watched = nullptr;
  // A duplicate with SYNCHRONIZE can still be waited on after the dialog closes the original
  // handle during destruction.
  DuplicateHandle(GetCurrentProcess(), worker, GetCurrentProcess(), &watched, SYNCHRONIZE, FALSE, 0);
  UniqueHandle watch(watched);
  SetPropA(dialog.get(), "Nubra_Thread", worker);
  // A real HGLOBAL gives the release path a stream to free alongside the thread.
  SetPropA(dialog.get(), "Nubra_Stream", GlobalAlloc(GMEM_MOVEABLE, 64));
  DestroyWindow(dialog.get());
  // The thread would sleep forever, so signalling within 2 s means destruction terminated it.
  EXPECT_EQ(WaitForSingleObject(watch.get(), 2000), WAIT_OBJECT_0);
}
