/*
 * Tests FileDropTarget by building shell-style drop handles in memory and sending WM_DROPFILES
 * with SendMessageA, so each drop is handled before the call returns and its results can be
 * checked at once. The cases cover path order in both modes, empty drops, unregistering, copies,
 * unregistering from inside the routine, and sharing a window with a ListViewAppearance subclass,
 * ending with a list view filled from a drop.
 */
#include "controls/file_drop.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "controls/list_appearance.h"
#include "controls/list_test_window.h"
#include "controls/list_view.h"
#include "foundation/files.h"

namespace {

// A drop handle as the shell builds it: DROPFILES followed by the UTF-16 paths, each ended by a
// zero, and one more zero after the last.
UniqueHglobal MakeDrop(const std::vector<std::wstring>& paths) {
  // With paths, the count is each path's size plus one, plus two; for {L"C:\\a"} that is 5 + 2 = 7
  // characters, room for the list's closing zero and one spare.
  size_t chars = 2;   // an empty list is two zeros
  for (const auto& p : paths) chars += p.size() + 1;
  // GHND zeroes the block, and that zeroing supplies every terminating zero, since the loop below
  // writes none.
  UniqueHglobal memory(GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t)));
  auto* header = static_cast<DROPFILES*>(GlobalLock(memory.get()));
  header->pFiles = sizeof(DROPFILES);
  header->fWide = TRUE;
  auto* out = reinterpret_cast<wchar_t*>(header + 1);
  for (const auto& p : paths) {
    p.copy(out, p.size());
    out += p.size() + 1;
  }
  GlobalUnlock(memory.get());
  return memory;
}

// Sends the drop; the target finishes it, which frees the handle.
bool Drop(HWND window, const std::vector<std::wstring>& paths) {
  UniqueHglobal memory = MakeDrop(paths);
  HGLOBAL handle = memory.release();
  SendMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(handle), 0);
  // The release hands the block to the target, whose DragFinish frees it; GlobalSize then reads 0,
  // which is how a finished drop is told apart.
  return GlobalSize(handle) == 0;
}

// 1507 characters, far past MAX_PATH, so the test checks that QueryPath sizes its buffer for the
// whole name.
const std::wstring kLong = L"C:\\" + std::wstring(1500, L'a') + L".pdf";
const std::vector<std::wstring> kWidePaths = {L"C:\\文件\\一.pdf", L"C:\\docs\\b.PDF", L"C:\\文件夹", kLong};
// The ANSI mode expects the same paths converted to narrow text, so these literals must be in the
// code page that conversion uses.
const std::vector<std::string> kAnsiPaths = {"C:\\文件\\一.pdf", "C:\\docs\\b.PDF", "C:\\文件夹",
                                             "C:\\" + std::string(1500, 'a') + ".pdf"};

TEST(FileDropTarget, ReportsEveryPathInOrderInBothModes) {
  // The two values fall on either side of the 0x600 test in Register, so Register runs both with
  // and without AllowDropMessages.
  for (int version : {0x501, 0x600}) {
    SCOPED_TRACE(version);
    VersionOverride override(version);
    ListTestWindow window;
    FileDropTarget target;
    std::vector<std::wstring> wide;
    target.Register(window.list(), [&](const void* p) { wide.push_back(static_cast<const wchar_t*>(p)); }, true);
    EXPECT_TRUE(Drop(window.list(), kWidePaths)) << "the drop is finished";
    EXPECT_EQ(wide, kWidePaths);

    std::vector<std::string> ansi;
    // Register first unregisters the earlier routine; widePaths left at false selects
    // DragQueryFileA, while the drop itself still carries UTF-16 paths.
    target.Register(window.list(), [&](const void* p) { ansi.push_back(static_cast<const char*>(p)); });
    EXPECT_TRUE(Drop(window.list(), kWidePaths));
    EXPECT_EQ(ansi, kAnsiPaths);
  }
}

TEST(FileDropTarget, EmptyDropCallsNothingAndIsFinished) {
  ListTestWindow window;
  FileDropTarget target;
  int calls = 0;
  target.Register(window.list(), [&](const void*) { ++calls; });
  UniqueHglobal probe = MakeDrop({});
  // The probe asks this system how it counts an empty list, on a handle of its own, since Drop
  // gives its handle away to be freed.
  UINT count = DragQueryFileW(static_cast<HDROP>(probe.get()), 0xFFFFFFFF, nullptr, 0);
  EXPECT_TRUE(Drop(window.list(), {}));
  if (count != 0) GTEST_SKIP() << "Wine counts the empty list's closing zero as one empty name";
  EXPECT_EQ(calls, 0);
}

TEST(FileDropTarget, UnregisterPutsTheWindowBack) {
  ListTestWindow window;
  FileDropTarget target;
  int calls = 0;
  target.Register(window.list(), [&](const void*) { ++calls; });
  EXPECT_NE(GetWindowLongA(window.list(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
  target.Unregister();
  EXPECT_EQ(GetWindowLongA(window.list(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
  UniqueHglobal memory = MakeDrop({L"C:\\x.pdf"});
  // The handle stays owned by memory: with the subclass removed nothing finishes it, and memory
  // frees it at the end of the test.
  SendMessageA(window.list(), WM_DROPFILES, reinterpret_cast<WPARAM>(memory.get()), 0);
  EXPECT_EQ(calls, 0);
  EXPECT_NE(GlobalSize(memory.get()), 0u) << "nobody finished the drop";
}

TEST(FileDropTarget, ACopyLeavesTheWindowToItsOriginal) {
  ListTestWindow window;
  FileDropTarget target;
  int calls = 0;
  target.Register(window.list(), [&](const void*) { ++calls; });
  std::unique_ptr<FileDropTarget> copy = target.Copy();
  EXPECT_FALSE(copy->registered());
  // The copy's destructor runs Unregister; with hooked_ false it removes no subclass, so the drop
  // below still reaches the original.
  copy.reset();
  EXPECT_TRUE(Drop(window.list(), {L"C:\\a"}));
  EXPECT_EQ(calls, 1);
}

TEST(FileDropTarget, TheRoutineMayUnregisterDuringADrop) {
  ListTestWindow window;
  FileDropTarget target;
  int calls = 0;
  target.Register(window.list(), [&](const void*) {
    ++calls;
    // Unregister empties callback_ while its routine is running; ReportPaths loops over its own
    // copy, which stays set, so both paths arrive and calls ends at 2.
    target.Unregister();
  });
  EXPECT_TRUE(Drop(window.list(), {L"C:\\a", L"C:\\b"}));
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(target.registered());
}

TEST(FileDropTarget, OpensTheMessageFilterForOneWindow) {
  ListTestWindow window;
  // True only where user32 exports ChangeWindowMessageFilterEx and both filter calls succeed.
  EXPECT_TRUE(AllowDropMessages(window.list()));
}

TEST(FileDropTarget, SubclassesOnOneWindowComeOffInAnyOrder) {
  for (bool appearanceFirst : {true, false}) {
    SCOPED_TRACE(appearanceFirst);
    ListTestWindow window;
    ListViewAppearance appearance;
    appearance.SetWindows(window.host(), window.list());
    appearance.SetCellColours(0, 0, 0, 0);
    FileDropTarget target;
    int calls = 0;
    target.Register(window.host(), [&](const void*) { ++calls; });
    appearance.Attach();
    appearance.SetCellColours(0, 0, 0, 0);
    NMCUSTOMDRAW draw{};
    draw.hdr.hwndFrom = window.list();
    draw.hdr.code = static_cast<UINT>(NM_CUSTOMDRAW);
    draw.dwDrawStage = CDDS_PREPAINT;
    auto prepaint = [&] { return SendMessageA(window.host(), WM_NOTIFY, 100, reinterpret_cast<LPARAM>(&draw)); };
    // Each order detaches one subclass first and checks that the other still works: the drop still
    // reaches the target, or prepaint still gets CDRF_NOTIFYITEMDRAW from the appearance.
    if (appearanceFirst) {
      appearance.Detach();
      EXPECT_TRUE(Drop(window.host(), {L"C:\\a"}));
      EXPECT_EQ(calls, 1);
      EXPECT_EQ(prepaint(), 0);
      target.Unregister();
    } else {
      target.Unregister();
      EXPECT_EQ(prepaint(), CDRF_NOTIFYITEMDRAW);
      appearance.Detach();
      EXPECT_EQ(prepaint(), 0);
    }
  }
}

// A job list as the converter shows it: a hidden path column, the file name, a coloured status,
// 35-pixel rows, filled by a drop.
TEST(ListComponents, JobListFilledByADrop) {
  ListTestWindow window;
  window.AddColumns({"路径", "文件名", "状态"}, 150);
  // A width of 0 hides the path column, while its text still holds the full path.
  SendMessageA(window.list(), LVM_SETCOLUMNWIDTH, 0, 0);
  ListViewAppearance colours;
  colours.SetWindows(window.host(), window.list());
  colours.Attach();
  colours.SetRowHeight(35);
  ListViewWrapper list;
  list.Attach(window.list());
  const COLORREF green = RGB(0, 128, 0), white = RGB(255, 255, 255);
  FileDropTarget target;
  target.Register(window.list(), [&](const void* p) {
    std::string path = static_cast<const char*>(p);
    int row = list.InsertItem(-1, path);
    list.SetItemText(row, 1, GetFileName(path, true));
    list.SetItemText(row, 2, "等待处理");
    colours.SetCellColours(row, 2, green, white);
  });
  ASSERT_TRUE(Drop(window.list(), {L"C:\\文件\\一.pdf", L"C:\\文件\\二.pdf", L"D:\\c.pdf"}));
  ASSERT_EQ(list.GetItemCount(), 3);
  EXPECT_EQ(list.GetItemText(0, 0), "C:\\文件\\一.pdf");
  EXPECT_EQ(list.GetItemText(1, 1), "二.pdf");
  EXPECT_EQ(list.GetItemText(2, 2), "等待处理");

  WindowPixels pixels(window.list());
  for (int row = 0; row < 3; ++row) {
    RECT name = window.SubItemRect(row, 1), status = window.SubItemRect(row, 2);
    EXPECT_EQ(name.bottom - name.top, 35);
    EXPECT_LE(name.left, 1) << "the path column is hidden";
    // Shrinks the status cell by 2 pixels on every side so its edge pixels are left out of the
    // count.
    InflateRect(&status, -2, -2);
    int area = (status.right - status.left) * (status.bottom - status.top);
    EXPECT_GT(pixels.Count(status, white), area / 2) << row;
    EXPECT_GT(pixels.Count(status, green), 0) << row;
    EXPECT_EQ(pixels.Count(name, green), 0) << row;
  }
}

}  // namespace
