/*
 * Checks MoveListRow on a five-row list whose rows carry distinct texts, data 100 plus the row and
 * an image equal to the row, so a moved row can be followed by value. Each test builds its own
 * list. The list style is compared to show that the single-selection setting comes back as it was.
 */
#include "controls/list_row_move.h"

#include <gtest/gtest.h>

#include "controls/list_test_window.h"
#include "controls/list_view.h"

namespace {

struct Row {
  std::string c0, c1, c2;
  LPARAM data;
  int image;
  bool operator==(const Row& o) const {
    return c0 == o.c0 && c1 == o.c1 && c2 == o.c2 && data == o.data && image == o.image;
  }
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.c0 << "|" << r.c1 << "|" << r.c2 << "|" << r.data << "|" << r.image; }

struct MoveFixture {
  ListTestWindow window;
  explicit MoveFixture(bool single = false)
      : window(LVS_REPORT | LVS_SHOWSELALWAYS | (single ? LVS_SINGLESEL : 0)) {
    window.AddColumns({"路径", "名称", "状态"});
    for (int r = 0; r < 5; ++r) {
      std::string n = std::to_string(r);
      window.AddRow({"p" + n, "名" + n, "s" + n}, 100 + r, r);
    }
  }
  std::vector<Row> Rows() {
    ListViewWrapper w;
    w.Attach(window.list());
    std::vector<Row> rows;
    for (int r = 0; r < w.GetItemCount(); ++r)
      rows.push_back({w.GetItemText(r, 0), w.GetItemText(r, 1), w.GetItemText(r, 2), w.GetItemData(r), w.GetItemImage(r)});
    return rows;
  }
  IntList Selected() {
    ListViewWrapper w;
    w.Attach(window.list());
    return w.GetSelectedRows();
  }
  LONG Style() const { return GetWindowLongA(window.list(), GWL_STYLE); }
};

TEST(MoveListRow, UpThenDownRestoresTheList) {
  MoveFixture f;
  std::vector<Row> before = f.Rows();
  // With the first column included, an exchange moves the whole row, so moving row 2 up and then
  // down again restores every field.
  f.window.SetSelected(2, true);
  EXPECT_EQ(MoveListRow(f.window.list(), kMoveUp, true), "");
  std::vector<Row> moved = f.Rows();
  EXPECT_EQ(moved[1], before[2]);
  EXPECT_EQ(moved[2], before[1]);
  EXPECT_EQ(f.Selected(), IntList{1});
  EXPECT_EQ(MoveListRow(f.window.list(), kMoveDown, true), "");
  EXPECT_EQ(f.Rows(), before);
  EXPECT_EQ(f.Selected(), IntList{2});
  EXPECT_EQ(f.Style() & LVS_SINGLESEL, 0) << "the list's own selection mode is back";
}

TEST(MoveListRow, BoundariesReturnTheirMessageAndChangeNothing) {
  struct Case {
    int selected;
    int kind;
    const char* message;
  };
  // A selection of -1 leaves nothing selected; each other case puts the row at the end it cannot
  // move past.
  const Case cases[] = {
      {-1, kMoveUp, "请选中你要移动的项目"},  {0, kMoveUp, "已在最顶部,无法再上移了"},
      {4, kMoveDown, "已在最底部,无法再下移"}, {0, kMoveToTop, "已在第一行,无需再移动"},
      {4, kMoveToBottom, "已在最后一行,无需再移动"},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE labels any failure with the move kind.
    SCOPED_TRACE(c.kind);
    MoveFixture f;
    if (c.selected >= 0) f.window.SetSelected(c.selected, true);
    std::vector<Row> before = f.Rows();
    LONG style = f.Style();
    EXPECT_EQ(MoveListRow(f.window.list(), c.kind, true), c.message);
    EXPECT_EQ(f.Rows(), before);
    EXPECT_EQ(f.Style(), style);
  }
}

TEST(MoveListRow, ToTheEndsCarriesImageAndData) {
  for (int kind : {kMoveToTop, kMoveToBottom}) {
    SCOPED_TRACE(kind);
    // The list is built with single selection on, to show that the setting survives the delete and
    // reinsert.
    MoveFixture f(true);
    std::vector<Row> before = f.Rows();
    f.window.SetSelected(2, true);
    EXPECT_EQ(MoveListRow(f.window.list(), kind, true), "");
    std::vector<Row> after = f.Rows();
    int landed = kind == kMoveToTop ? 0 : 4;
    EXPECT_EQ(after[static_cast<size_t>(landed)], before[2]);
    EXPECT_EQ(f.Selected(), IntList{landed});
    // Removing the moved row from both lists shows that the other four rows keep their order.
    before.erase(before.begin() + 2);
    after.erase(after.begin() + landed);
    EXPECT_EQ(after, before);
    EXPECT_NE(f.Style() & LVS_SINGLESEL, 0);
  }
}

TEST(MoveListRow, ExchangeWithoutFirstColumnLeavesItInPlace) {
  MoveFixture f;
  f.window.SetSelected(3, true);
  EXPECT_EQ(MoveListRow(f.window.list(), kMoveDown), "");
  std::vector<Row> after = f.Rows();
  // Without the first column, row 3 keeps p3 but takes row 4's other texts, data 104 and image 4.
  EXPECT_EQ(after[3], (Row{"p3", "名4", "s4", 104, 4}));
  EXPECT_EQ(after[4], (Row{"p4", "名3", "s3", 103, 3}));
}

}  // namespace
