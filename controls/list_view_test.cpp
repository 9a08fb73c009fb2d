/*
 * Runs one table of checks against ListViewWrapper in three modes: local, remote on this process's
 * own list, and remote with VersionOverride set to 0x500. Each check gets a fresh SlotFixture, so
 * edits made by one case never reach the next. The checks compare what the wrapper reports with
 * what ListTestWindow or a raw list message shows. Further tests cover Attach's class check, a
 * remote wrapper whose process was closed, copies, IntListVariant and EscapeHtml.
 */
#include "controls/list_view.h"

#include <gtest/gtest.h>

#include <functional>
#include <fstream>
#include <sstream>

#include "controls/list_test_window.h"
#include "tests/test_folder.h"

namespace {

// A report list of 3 columns and 6 rows "r0".."r5" with data 100 + row; the wrapper attached in
// the mode under test.
struct SlotFixture {
  // Owns the list control that the checks change directly through SetCell and read back through
  // Cell.
  ListTestWindow window;
  ListViewWrapper wrapper;
  // remote is passed straight to Attach: 0 gives local mode, 1 remote mode.
  explicit SlotFixture(int remote) {
    window.AddColumns({"名称", "B", "C"});
    for (int r = 0; r < 6; ++r) {
      std::string name = "r" + std::to_string(r);
      // The last two values are the item data and the image, so row 4 holds data 104 and image 4,
      // as "item fields" expects.
      window.AddRow({name, name + ".1", name + ".2"}, 100 + r, r);
    }
    wrapper.Attach(window.list(), remote);
  }
};

struct SlotCase {
  const char* name;
  std::function<void(SlotFixture&)> check;
};

// Reads the file as raw bytes and splits it on CR LF. Text after the last CR LF is not returned,
// so for "a\r\nb" the result is {"a"}, start stays at 3 against a size of 4, and the expectation
// fails.
std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  std::string text = all.str();
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
  return lines;
}

// Built once and shared by all three modes; each lambda gets the fixture that RunSlotTable made
// for it.
const std::vector<SlotCase>& SlotCases() {
  static const std::vector<SlotCase> cases = {
      {"item texts", [](SlotFixture& f) {
         f.window.SetCell(1, 1, std::string(300, 'x'));
         // A 300-byte cell comes back as 259 bytes by default. With an explicit limit of 11, one
         // byte is kept for the terminating zero, which leaves 10.
         EXPECT_EQ(f.wrapper.GetItemText(1, 1), std::string(259, 'x'));
         EXPECT_EQ(f.wrapper.GetItemText(1, 1, 11), std::string(10, 'x'));
         EXPECT_EQ(f.wrapper.GetItemText(2), "r2");
         // A row past the end gives an empty text, not a failure.
         EXPECT_EQ(f.wrapper.GetItemText(99), "");
         f.wrapper.SetItemText(3, 2, "中文 cell");
         EXPECT_EQ(f.window.Cell(3, 2), "中文 cell");
         // With no text argument the cell is cleared.
         f.wrapper.SetItemText(3, 2);
         EXPECT_EQ(f.window.Cell(3, 2), "");
       }},
      {"item fields", [](SlotFixture& f) {
         EXPECT_EQ(f.wrapper.GetItemData(4), 104);
         EXPECT_EQ(f.wrapper.GetItemImage(4), 4);
         f.wrapper.SetItemData(4, -7);
         f.wrapper.SetItemImage(4, 0, 9);
         f.wrapper.SetItemIndent(4, 2);
         EXPECT_EQ(f.wrapper.GetItemData(4), -7);
         EXPECT_EQ(f.wrapper.GetItemImage(4), 9);
         EXPECT_EQ(f.wrapper.GetItemIndent(4), 2);
         // A missing row reads as data 0.
         EXPECT_EQ(f.wrapper.GetItemData(99), 0);
         EXPECT_EQ(f.wrapper.GetItemCount(), 6);
       }},
      {"check state encoding", [](SlotFixture& f) {
         // Fixture rows carry no state image, which reads as -1.
         EXPECT_EQ(f.wrapper.GetCheckState(0), -1);
         f.wrapper.Select(0);
         f.wrapper.SetCheckState(0, 1);
         EXPECT_EQ(f.wrapper.GetCheckState(0), 1);
         // Check state 1 is stored as state image 2 in the list itself.
         EXPECT_EQ(SendMessageA(f.window.list(), LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
         f.wrapper.SetCheckState(0, 0);
         EXPECT_EQ(f.wrapper.GetCheckState(0), 0);
         EXPECT_TRUE(f.wrapper.IsSelected(0)) << "the selection bit is left alone";
         // Without a state argument the state image is removed again, giving -1.
         f.wrapper.SetCheckState(0);
         EXPECT_EQ(f.wrapper.GetCheckState(0), -1);
       }},
      {"checked rows", [](SlotFixture& f) {
         // Rows in state -1 count as checked; only an explicit 0 leaves a row out, as row 2 shows
         // below.
         EXPECT_EQ(f.wrapper.GetCheckedRows(), (IntList{0, 1, 2, 3, 4, 5}));
         f.wrapper.SetCheckState(2, 0);
         f.wrapper.SetCheckState(3, 1);
         EXPECT_EQ(f.wrapper.GetCheckedRows(), (IntList{0, 1, 3, 4, 5}));
       }},
      {"selection", [](SlotFixture& f) {
         EXPECT_EQ(f.wrapper.GetSelectedRows(), IntList{});
         EXPECT_EQ(f.wrapper.GetSelectedIndex(), -1);
         f.wrapper.Select(5);
         f.wrapper.Select(2);
         // Rows come back in ascending order whatever the order of selection, and GetSelectedIndex
         // gives the lowest, 2.
         EXPECT_EQ(f.wrapper.GetSelectedRows(), (IntList{2, 5}));
         EXPECT_EQ(f.wrapper.GetSelectedCount(), 2);
         EXPECT_EQ(f.wrapper.GetSelectedIndex(), 2);
         f.wrapper.Deselect(2);
         EXPECT_EQ(f.wrapper.GetSelectedRows(), IntList{5});
       }},
      {"single selection", [](SlotFixture& f) {
         EXPECT_FALSE(f.wrapper.SingleSelection());
         // With the argument false the answer is false both before and after exactly one row is
         // selected.
         EXPECT_FALSE(f.wrapper.SingleSelection(false));
         f.wrapper.Select(1);
         f.wrapper.Select(2);
         // SelectOnly drops rows 1 and 2, which were selected just before.
         f.wrapper.SelectOnly(3);
         EXPECT_EQ(f.wrapper.GetSelectedRows(), IntList{3});
         EXPECT_TRUE(f.wrapper.SingleSelection());
         EXPECT_FALSE(f.wrapper.SingleSelection(false));
       }},
      {"insert and delete", [](SlotFixture& f) {
         // No index and an index of -1 both append, so the new rows become 6 and 7.
         EXPECT_EQ(f.wrapper.InsertItem(), 6);
         EXPECT_EQ(f.wrapper.InsertItem(-1, "end"), 7);
         // Inserted at the top, this pushes "end" from row 7 to row 8. It sets image 3 and data
         // 55, and the two 1s come back as indent 1 and check state 1.
         EXPECT_EQ(f.wrapper.InsertItem(0, "顶部", 3, 1, 1, 55), 0);
         EXPECT_EQ(f.window.Cell(0, 0), "顶部");
         EXPECT_EQ(f.window.Cell(8, 0), "end");
         EXPECT_EQ(f.wrapper.GetItemData(0), 55);
         EXPECT_EQ(f.wrapper.GetItemImage(0), 3);
         EXPECT_EQ(f.wrapper.GetItemIndent(0), 1);
         EXPECT_EQ(f.wrapper.GetCheckState(0), 1);
         // An item inserted without a check state has no state image.
         EXPECT_EQ(f.wrapper.GetCheckState(8), -1);
         EXPECT_TRUE(f.wrapper.DeleteItem(0));
         EXPECT_EQ(f.window.Cell(0, 0), "r0");
         EXPECT_TRUE(f.wrapper.DeleteAllItems());
         EXPECT_EQ(f.wrapper.GetItemCount(), 0);
       }},
      {"find text", [](SlotFixture& f) {
         f.window.SetCell(0, 0, "ab");
         f.window.SetCell(1, 0, "abc");
         f.window.SetCell(3, 0, "ab");
         // Without a start index row 0 is skipped, so the partial match "abc" at row 1 is found;
         // -1 searches from the top.
         EXPECT_EQ(f.wrapper.FindText("ab"), 1);
         EXPECT_EQ(f.wrapper.FindText("ab", -1), 0);
         EXPECT_EQ(f.wrapper.FindText("ab", -1, true), 0);
         // The start row is excluded, and the exact match skips "abc" to reach row 3.
         EXPECT_EQ(f.wrapper.FindText("ab", 0, true), 3);
         EXPECT_EQ(f.wrapper.FindText("abc", 1, true), -1);
         EXPECT_EQ(f.wrapper.FindText("zz", -1), -1);
         // The fourth argument wraps the search past the end, so row 1 is found again after
         // starting there.
         EXPECT_EQ(f.wrapper.FindText("abc", 1, true, true), 1);
       }},
      {"find data", [](SlotFixture& f) {
         EXPECT_EQ(f.wrapper.FindData(-1, 103), 3);
         // The start row is excluded and no later row holds 103.
         EXPECT_EQ(f.wrapper.FindData(3, 103), -1);
         EXPECT_EQ(f.wrapper.FindData(3, 101, true), 1);
       }},
      {"columns", [](SlotFixture& f) {
         EXPECT_EQ(f.wrapper.GetColumnCount(), 3);
         EXPECT_EQ(f.wrapper.header(), reinterpret_cast<HWND>(SendMessageA(f.window.list(), LVM_GETHEADER, 0, 0)));
         EXPECT_EQ(f.wrapper.GetColumnText(0), "名称");
         // An appended column defaults to width 50, alignment 0 and no image on the right.
         EXPECT_EQ(f.wrapper.InsertColumn(-1, "新列"), 3);
         EXPECT_EQ(f.wrapper.GetColumnText(3), "新列");
         EXPECT_EQ(f.wrapper.GetColumnWidth(3), 50);
         EXPECT_EQ(f.wrapper.GetColumnAlign(3), 0);
         EXPECT_FALSE(f.wrapper.GetColumnImageOnRight(3));
         EXPECT_EQ(f.wrapper.InsertColumn(-1, "R", 70, 2, 1, true), 4);
         EXPECT_EQ(f.wrapper.GetColumnAlign(4), 2);
         EXPECT_EQ(f.wrapper.GetColumnImage(4), 1);
         EXPECT_TRUE(f.wrapper.GetColumnImageOnRight(4));
         EXPECT_EQ(f.wrapper.InsertColumn(-1, "C", 60, 1), 5);
         EXPECT_EQ(f.wrapper.GetColumnAlign(5), 1);
         // Getters on a missing column give -1, 0 or an empty text rather than failing.
         EXPECT_EQ(f.wrapper.GetColumnAlign(42), -1);
         EXPECT_EQ(f.wrapper.GetColumnWidth(42), 0);
         EXPECT_EQ(f.wrapper.GetColumnImage(42), -1);
         EXPECT_EQ(f.wrapper.GetColumnText(42), "");
         EXPECT_TRUE(f.wrapper.SetColumnText(1, "改名"));
         EXPECT_EQ(f.wrapper.GetColumnText(1), "改名");
         f.wrapper.SetColumnWidth(1, 133);
         EXPECT_EQ(f.wrapper.GetColumnWidth(1), 133);
         f.wrapper.SetColumnImage(1, 2);
         EXPECT_EQ(f.wrapper.GetColumnImage(1), 2);
         EXPECT_TRUE(f.wrapper.DeleteColumn(5));
         // Three columns were added to the original three, so deleting one leaves 5.
         EXPECT_EQ(f.wrapper.GetColumnCount(), 5);
       }},
      {"colours", [](SlotFixture& f) {
         f.wrapper.SetTextColor(RGB(1, 2, 3));
         f.wrapper.SetTextBkColor(RGB(4, 5, 6));
         f.wrapper.SetBkColor(RGB(7, 8, 9));
         EXPECT_EQ(f.wrapper.GetTextColor(), RGB(1, 2, 3));
         EXPECT_EQ(f.wrapper.GetTextBkColor(), RGB(4, 5, 6));
         EXPECT_EQ(f.wrapper.GetBkColor(), RGB(7, 8, 9));
       }},
      {"view mapping", [](SlotFixture& f) {
         // The fixture is a report list, read back as view code 3.
         EXPECT_EQ(f.wrapper.GetView(), 3);
         const int codes[] = {1, 2, 0, 4, 3};
         for (int code : codes) {
           // Wine has no tile view and refuses it.
           if (f.wrapper.SetView(code) == -1 && code == 4) continue;
           EXPECT_EQ(f.wrapper.GetView(), code);
         }
         f.wrapper.SetView(7);
         EXPECT_EQ(SendMessageA(f.window.list(), LVM_GETVIEW, 0, 0), LV_VIEW_ICON);
         // An out-of-range code leaves the list in icon view, which reads back as code 0.
         EXPECT_EQ(f.wrapper.GetView(), 0);
       }},
      {"positions and spacing", [](SlotFixture& f) {
         POINT first{-1, -1}, second{-1, -1};
         EXPECT_TRUE(f.wrapper.GetItemPosition(0, first));
         EXPECT_TRUE(f.wrapper.GetItemPosition(1, second));
         EXPECT_GT(second.y, first.y);
         EXPECT_EQ(f.wrapper.GetTopIndex(), 0);
         // More than six rows fit on a page, so all rows are visible and the top index stays 0.
         EXPECT_GT(f.wrapper.GetCountPerPage(), 6);
         EXPECT_TRUE(f.wrapper.EnsureVisible(5));
         int cx = 0, cy = 0;
         f.wrapper.GetItemSpacingXY(cx, cy);
         DWORD packed = f.wrapper.GetItemSpacing();
         // GetItemSpacing packs cx in the low word and cy in the high word, each a signed 16-bit
         // value.
         EXPECT_EQ(cx, static_cast<short>(LOWORD(packed)));
         EXPECT_EQ(cy, static_cast<short>(HIWORD(packed)));
       }},
      {"item under cursor", [](SlotFixture& f) {
         RECT cell = f.window.SubItemRect(4, 1);
         // The centre of row 4, column 1, converted to screen coordinates because the cursor
         // position is in screen terms.
         POINT centre{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
         ClientToScreen(f.window.list(), &centre);
         POINT moved{};
         // Wine warps the pointer only while one of its windows has the X focus, which a fresh
         // display may not give it: without a cursor where we put it there is nothing to check.
         if (!SetCursorPos(centre.x, centre.y) || !GetCursorPos(&moved) || moved.x != centre.x ||
             moved.y != centre.y) {
           GTEST_SKIP() << "the cursor did not move on this display";
         }
         auto under = f.wrapper.ItemUnderCursor();
         // ItemUnderCursor answers with the row first and the column second.
         EXPECT_EQ(under.first, 4);
         EXPECT_EQ(under.second, 1);
       }},
      {"html export", [](SlotFixture& f) {
         TestFolder folder;
         f.wrapper.DeleteColumn(2);
         while (f.wrapper.GetItemCount() > 2) f.wrapper.DeleteItem(2);
         f.wrapper.SetItemText(1, 1, "a<b & \"c\" 中");
         ASSERT_TRUE(f.wrapper.ExportHtml(folder / "with.html", 1));
         std::vector<std::string> lines = ReadLines(folder / "with.html");
         ASSERT_EQ(lines.size(), 14u);
         EXPECT_EQ(lines[0], "<table border=\"1\">");
         EXPECT_EQ(lines[1], "  <tr>");
         EXPECT_EQ(lines[2], "    <th>名称</th>");
         EXPECT_EQ(lines[4], "  </tr>");
         EXPECT_EQ(lines[6], "    <td>r0</td>");
         EXPECT_EQ(lines[11], "    <td>a&lt;b &amp; &quot;c&quot; 中</td>");
         EXPECT_EQ(lines[13], "</table>");
         for (auto header : {std::optional<int>(), std::optional<int>(2)}) {
           ASSERT_TRUE(f.wrapper.ExportHtml(folder / "without.html", header));
           // Header argument nullopt or 2 leaves out the four header lines, giving 10.
           EXPECT_EQ(ReadLines(folder / "without.html").size(), 10u);
         }
         f.wrapper.DeleteAllItems();
         EXPECT_FALSE(f.wrapper.ExportHtml(folder / "empty.html", 1));
         // With no rows the export fails and creates no file at all.
         EXPECT_EQ(GetFileAttributesA((folder / "empty.html").c_str()), INVALID_FILE_ATTRIBUTES);
       }},
  };
  return cases;
}

void RunSlotTable(int remote) {
  for (const SlotCase& c : SlotCases()) {
    // Labels every failure with the case name and the mode.
    SCOPED_TRACE(std::string(c.name) + (remote ? " (remote)" : " (local)"));
    SlotFixture fixture(remote);
    c.check(fixture);
  }
}

TEST(ListViewWrapper, SlotsInLocalMode) { RunSlotTable(0); }

TEST(ListViewWrapper, SlotsInRemoteModeOnOwnProcess) { RunSlotTable(1); }

TEST(ListViewWrapper, SlotsInRemoteModeBelowXp) {
  VersionOverride win2000(0x500);
  RunSlotTable(1);
}

TEST(ListViewWrapper, AttachChecksTheClassInAnyCase) {
  ListTestWindow window;
  ListViewWrapper wrapper;
  // The host window's class is not a list class, so Attach refuses it and leaves both handles
  // null.
  EXPECT_FALSE(wrapper.Attach(window.host()));
  EXPECT_EQ(wrapper.list(), nullptr);
  EXPECT_EQ(wrapper.process(), nullptr);
  // The class name is matched regardless of case.
  EXPECT_TRUE(wrapper.Attach(window.list(), 0, "syslistview32"));
  EXPECT_EQ(wrapper.list(), window.list());
  EXPECT_NE(wrapper.process(), nullptr) << "the process is opened in local mode too";
  EXPECT_FALSE(wrapper.remote());
  wrapper.SetRemote();
  EXPECT_TRUE(wrapper.remote());
  wrapper.ClearRemote();
  EXPECT_FALSE(wrapper.remote());
  // With the host's own class name given, the same host window is accepted.
  EXPECT_TRUE(wrapper.Attach(window.host(), 1, "QhListTestHost"));
}

TEST(ListViewWrapper, RemoteModeWithoutAProcessSendsNothing) {
  ListTestWindow window;
  window.AddColumns({"A"});
  window.AddRow({"x"});
  ListViewWrapper wrapper;
  wrapper.Attach(window.list(), 1);
  // Destroy closes the process. After that, calls that carry a structure or text through the
  // process return their failure values unsent, and the row count is unchanged.
  wrapper.Destroy();
  EXPECT_EQ(wrapper.process(), nullptr);
  EXPECT_EQ(wrapper.GetItemText(0), "");
  EXPECT_EQ(wrapper.InsertItem(-1, "y"), -1);
  EXPECT_EQ(wrapper.FindText("x", -1), -1);
  EXPECT_EQ(window.RowCount(), 1);
  EXPECT_EQ(wrapper.GetItemCount(), 1) << "number-only messages still go out";
}

TEST(ListViewWrapper, CopyHoldsItsOwnHandle) {
  ListTestWindow window;
  window.AddColumns({"A"});
  window.AddRow({"copied"});
  ListViewWrapper wrapper;
  wrapper.Attach(window.list(), 1);
  // The copy holds its own process handle, so it keeps working after the original is destroyed.
  ListViewWrapper copy = wrapper.Copy();
  wrapper.Destroy();
  EXPECT_TRUE(copy.remote());
  EXPECT_NE(copy.process(), nullptr);
  EXPECT_EQ(copy.GetItemText(0), "copied");
}

TEST(IntListVariant, HoldsTheIntegersAsASafeArray) {
  IntListVariant variant(IntList{2, 5, -1});
  // The integers become a zero-based one-dimensional SAFEARRAY of VT_I4, bounds 0..2 for three
  // items.
  ASSERT_EQ(V_VT(&variant.get()), VT_ARRAY | VT_I4);
  SAFEARRAY* array = V_ARRAY(&variant.get());
  LONG low = 0, high = 0;
  SafeArrayGetLBound(array, 1, &low);
  SafeArrayGetUBound(array, 1, &high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 2);
  for (LONG i = 0; i <= high; ++i) {
    int value = 0;
    SafeArrayGetElement(array, &i, &value);
    EXPECT_EQ(value, (IntList{2, 5, -1})[static_cast<size_t>(i)]);
  }
  IntListVariant empty(IntList{});
  // An empty list still gives an array-typed variant.
  EXPECT_EQ(V_VT(&empty.get()), VT_ARRAY | VT_I4);
}

TEST(EscapeHtml, EscapesMarkupBytesOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain 中文", "plain 中文"}, {"<td>", "&lt;td&gt;"}, {"a&b", "a&amp;b"}, {"\"q\"", "&quot;q&quot;"}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(EscapeHtml(c.first), c.second);
}

}  // namespace
