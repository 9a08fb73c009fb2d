/*
 * Exercises ListViewAppearance against a real list in a test window. Each test builds a list of
 * three columns and a few rows and attaches the appearance to its host. It then checks either the
 * colour store, through DocumentOf and FindHeaderColours, or the painted pixels. Cell colours are
 * read from a capture of the list window, while header items are drawn into a MemoryCanvas by
 * sending WM_DRAWITEM by hand. CustomDraw and direct WM_MEASUREITEM and WM_NCCALCSIZE messages
 * check the parent subclass's answers without any painting.
 */
#include "controls/list_appearance.h"

#include <gtest/gtest.h>

#include <memory>

#include "controls/list_test_window.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 160, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);
// Same value as the background DrawHeaderItem uses for a header item without colours.
constexpr COLORREF kSilver = RGB(192, 192, 192);

// A 32-bit top-down bitmap selected into a memory DC.
class MemoryCanvas {
 public:
  // The negative height makes the DIB top-down, so row y of the bitmap starts 4 * y * width bytes
  // into bits_.
  MemoryCanvas(int width, int height) : width_(width), height_(height), dc_(CreateCompatibleDC(nullptr)) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    bitmap_.reset(CreateDIBSection(dc_.get(), &info, DIB_RGB_COLORS, &bits_, nullptr, 0));
    select_ = std::make_unique<SelectScope>(dc_.get(), bitmap_.get());
  }
  HDC dc() const { return dc_.get(); }
  COLORREF At(int x, int y) const {
    // GdiFlush makes sure batched GDI drawing has reached the bits before they are read.
    GdiFlush();
    // Points outside the bitmap, or a bitmap that failed to be created, give CLR_INVALID, which
    // matches no test colour.
    if (!bits_ || x < 0 || y < 0 || x >= width_ || y >= height_) return CLR_INVALID;
    const auto* p = static_cast<const unsigned char*>(bits_) + 4 * (static_cast<size_t>(y) * width_ + x);
    // Pixels are stored blue, green, red, so the bytes are swapped back into a COLORREF.
    return RGB(p[2], p[1], p[0]);
  }
  // Counts exact matches over the rectangle with its right and bottom edges excluded, as GDI
  // treats a RECT.
  int Count(const RECT& area, COLORREF colour) const {
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x) n += At(x, y) == colour;
    return n;
  }

 private:
  int width_, height_;
  UniqueDC dc_;
  UniqueBitmap bitmap_;
  void* bits_ = nullptr;
  std::unique_ptr<SelectScope> select_;   // released before the bitmap and the DC
};

struct AppearanceFixture {
  ListTestWindow window;
  ListViewAppearance appearance;
  // Builds three columns and the given number of rows, with row r's first cell reading WWWW
  // followed by r. It then points the appearance at the host and list and hooks the host.
  explicit AppearanceFixture(int rows = 4) {
    window.AddColumns({"WWWW", "WWWW", "WWWW"});
    for (int r = 0; r < rows; ++r) window.AddRow({"WWWW" + std::to_string(r), "WWWWWW", "WWWWWW"});
    appearance.SetWindows(window.host(), window.list());
    appearance.Attach();
  }
  // The cell without its outer pixel, where the grid and focus lines would fall.
  RECT Inner(int row, int column) const {
    RECT r = window.SubItemRect(row, column);
    InflateRect(&r, -2, -2);
    return r;
  }
  // Sends a hand-built notification straight to the host, so the parent subclass's answer for one
  // stage can be read without painting; all other fields stay zero.
  LRESULT CustomDraw(DWORD stage, HWND from) {
    NMLVCUSTOMDRAW draw{};
    draw.nmcd.hdr.hwndFrom = from;
    draw.nmcd.hdr.code = static_cast<UINT>(NM_CUSTOMDRAW);
    draw.nmcd.dwDrawStage = stage;
    return SendMessageA(window.host(), WM_NOTIFY, 100, reinterpret_cast<LPARAM>(&draw));
  }
};

// Checks the four neighbours of cell (1,1), so colour leaking along the row or the column would
// show. More than half the inner area must be green because the caption's pixels cover part of it.
TEST(ListViewAppearance, PaintsTheColouredCellOnly) {
  AppearanceFixture f;
  f.appearance.SetCellColours(1, 1, kRed, kGreen);
  WindowPixels pixels(f.window.list());
  RECT cell = f.Inner(1, 1);
  int area = (cell.right - cell.left) * (cell.bottom - cell.top);
  EXPECT_GT(pixels.Count(cell, kGreen), area / 2) << "background";
  EXPECT_GT(pixels.Count(cell, kRed), 0) << "text";
  for (auto other : {std::make_pair(1, 0), std::make_pair(1, 2), std::make_pair(0, 1), std::make_pair(2, 1)}) {
    RECT r = f.Inner(other.first, other.second);
    EXPECT_EQ(pixels.Count(r, kGreen), 0) << other.first << "," << other.second;
    EXPECT_EQ(pixels.Count(r, kRed), 0) << other.first << "," << other.second;
  }
}

// Setting and removing a colour leaves an empty document. Every cell then takes the branch that
// copies the list's own colours, so the blue background shows in an uncoloured cell.
TEST(ListViewAppearance, UncolouredListUsesItsOwnColours) {
  AppearanceFixture f;
  SendMessageA(f.window.list(), LVM_SETBKCOLOR, 0, kBlue);
  SendMessageA(f.window.list(), LVM_SETTEXTBKCOLOR, 0, kBlue);
  f.appearance.SetCellColours(3, 2, kRed, kGreen);
  f.appearance.RemoveCellColours(3, 2);
  WindowPixels pixels(f.window.list());
  RECT cell = f.Inner(1, 1);
  int area = (cell.right - cell.left) * (cell.bottom - cell.top);
  EXPECT_GT(pixels.Count(cell, kBlue), area / 2);
  EXPECT_EQ(pixels.Count(f.Inner(3, 2), kGreen), 0);
}

// Deleting row 0 without DeleteRowColours leaves the colours at index 1, which now holds the
// former row 2.
TEST(ListViewAppearance, ColoursStayAtTheirIndexWhenRowsGo) {
  AppearanceFixture f;
  f.appearance.SetCellColours(1, 1, kRed, kGreen);
  SendMessageA(f.window.list(), LVM_DELETEITEM, 0, 0);
  EXPECT_EQ(f.window.Cell(1, 0), "WWWW2");
  WindowPixels pixels(f.window.list());
  RECT cell = f.Inner(1, 1);
  EXPECT_GT(pixels.Count(cell, kGreen), 0);
  EXPECT_EQ(pixels.Count(f.Inner(0, 1), kGreen), 0);
}

// Traced through DeleteRow: (0,2) stays, (1,1) and (1,2) are dropped, and (3,1) becomes (2,1),
// which leaves two entries.
TEST(ListViewAppearance, DeletedRowTakesItsColoursAlongAndLaterRowsMoveUp) {
  AppearanceFixture f;
  f.appearance.SetCellColours(0, 2, kBlue, kWhite);
  f.appearance.SetCellColours(1, 1, kRed, kGreen);
  f.appearance.SetCellColours(1, 2, kRed, kGreen);
  f.appearance.SetCellColours(3, 1, kGreen, kSilver);
  SendMessageA(f.window.list(), LVM_DELETEITEM, 1, 0);
  f.appearance.DeleteRowColours(1);
  const ColourDocument* document = f.appearance.DocumentOf(f.window.list());
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->Count(), 2u);
  ASSERT_NE(document->Find(0, 2), nullptr);
  EXPECT_EQ(document->Find(0, 2)->text, kBlue);
  EXPECT_EQ(document->Find(1, 1), nullptr) << "the deleted row's colours went with it";
  ASSERT_NE(document->Find(2, 1), nullptr) << "row 3 is row 2 now";
  EXPECT_EQ(document->Find(2, 1)->back, kSilver);
  EXPECT_EQ(document->Find(3, 1), nullptr);

  // On screen: the row that moved up shows its own colours, the row that took the deleted row's
  // place none.
  WindowPixels pixels(f.window.list());
  EXPECT_GT(pixels.Count(f.Inner(2, 1), kSilver), 0);
  EXPECT_EQ(pixels.Count(f.Inner(1, 1), kGreen), 0);

  // UpdateWindow empties the update region first, so any invalidation by the next call would show
  // up in GetUpdateRect.
  UpdateWindow(f.window.list());
  f.appearance.DeleteRowColours(7);
  EXPECT_FALSE(GetUpdateRect(f.window.list(), nullptr, FALSE)) << "nothing below row 7 to move";
  EXPECT_EQ(document->Count(), 2u);
}

TEST(ListViewAppearance, KeepsOneEntryPerCell) {
  AppearanceFixture f;
  f.appearance.SetCellColours(0, 1, kRed, kGreen);
  f.appearance.SetCellColours(0, 1, kBlue, kWhite);
  const ColourDocument* document = f.appearance.DocumentOf(f.window.list());
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->Count(), 1u);
  EXPECT_EQ(document->parent(), f.window.host());
  ASSERT_NE(document->Find(0, 1), nullptr);
  EXPECT_EQ(document->Find(0, 1)->text, kBlue);
  EXPECT_EQ(document->Find(0, 1)->back, kWhite);

  UpdateWindow(f.window.list());
  f.appearance.RemoveCellColours(5, 5);
  EXPECT_FALSE(GetUpdateRect(f.window.list(), nullptr, FALSE)) << "nothing to repaint";
  f.appearance.RemoveCellColours(0, 1);
  EXPECT_TRUE(GetUpdateRect(f.window.list(), nullptr, FALSE));
  EXPECT_EQ(document->Count(), 0u);

  // ClearCellColours removes the record itself, not just its entries, so DocumentOf gives null.
  // Attach does the same to colours set before it.
  f.appearance.SetCellColours(2, 0, kRed, kGreen);
  f.appearance.ClearCellColours();
  EXPECT_EQ(f.appearance.DocumentOf(f.window.list()), nullptr);
  f.appearance.SetCellColours(2, 0, kRed, kGreen);
  f.appearance.Attach();
  EXPECT_EQ(f.appearance.DocumentOf(f.window.list()), nullptr) << "Attach starts without colours";
}

// The host has no record as a sender, so the chain answers 0. The copy shares the document but
// never hooked the host, so destroying it leaves the original answering. After Detach nothing
// answers for the list either.
TEST(ListViewAppearance, ParentAnswersCustomDrawUntilDetached) {
  AppearanceFixture f;
  f.appearance.SetCellColours(0, 0, kRed, kGreen);
  EXPECT_EQ(f.CustomDraw(CDDS_PREPAINT, f.window.list()), CDRF_NOTIFYITEMDRAW);
  EXPECT_EQ(f.CustomDraw(CDDS_ITEMPREPAINT, f.window.list()), CDRF_NOTIFYSUBITEMDRAW);
  EXPECT_EQ(f.CustomDraw(CDDS_PREPAINT, f.window.host()), 0) << "another sender passes on";
  std::unique_ptr<ListViewAppearance> copy = f.appearance.Copy();
  EXPECT_NE(copy->DocumentOf(f.window.list()), nullptr);
  copy.reset();
  EXPECT_EQ(f.CustomDraw(CDDS_PREPAINT, f.window.list()), CDRF_NOTIFYITEMDRAW) << "a copy's release unhooks nothing";
  f.appearance.Detach();
  EXPECT_EQ(f.CustomDraw(CDDS_PREPAINT, f.window.list()), 0);
}

TEST(ListViewAppearance, RowHeightWithTheStyleRestored) {
  // Six rows give five gaps between row tops; each gap, and each row's own height, must equal the
  // set height.
  AppearanceFixture f(6);
  LONG style = GetWindowLongA(f.window.list(), GWL_STYLE);
  f.appearance.SetRowHeight(35);
  EXPECT_EQ(GetWindowLongA(f.window.list(), GWL_STYLE), style);
  for (int r = 0; r < 5; ++r) {
    RECT a = f.window.SubItemRect(r, 0), b = f.window.SubItemRect(r + 1, 0);
    EXPECT_EQ(b.top - a.top, 35) << r;
    EXPECT_EQ(a.bottom - a.top, 35) << r;
  }
  MEASUREITEMSTRUCT measure{};
  measure.CtlType = ODT_LISTBOX;
  // A list box type and an id of no list control show that the answer does not depend on the
  // sender.
  SendMessageA(f.window.host(), WM_MEASUREITEM, 7, reinterpret_cast<LPARAM>(&measure));
  EXPECT_EQ(measure.itemHeight, 35u) << "whatever control asks";
}

TEST(ListViewAppearance, NoFrameFlagDropsTheParentsNonClientArea) {
  AppearanceFixture f;
  RECT rect{0, 0, 100, 100};
  f.appearance.SetNoParentFrame(true);
  EXPECT_EQ(SendMessageA(f.window.host(), WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&rect)), 1);
}

TEST(ListViewAppearance, OwnerDrawnHeaderWithForcedHeight) {
  AppearanceFixture f;
  // Column 1 has no record, so it is expected in the defaults, silver with a black caption, and
  // column 0's white caption must not appear in it.
  f.appearance.SetHeaderStyle(30, {{0, kWhite, kBlue}, {2, kRed, kGreen}});
  HWND header = f.appearance.header();
  ASSERT_EQ(header, reinterpret_cast<HWND>(SendMessageA(f.window.list(), LVM_GETHEADER, 0, 0)));
  HDITEMA item{};
  item.mask = HDI_FORMAT;
  SendMessageA(header, HDM_GETITEMA, 1, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(item.fmt, HDF_OWNERDRAW);
  // The list lays its header out again when it is resized.
  SetWindowPos(f.window.list(), nullptr, 0, 0, 560, 370, SWP_NOMOVE | SWP_NOZORDER);
  RECT box{};
  GetWindowRect(header, &box);
  EXPECT_EQ(box.bottom - box.top, 30);

  // Wine's themed header paints its own background over the owner's drawing once the drawing
  // returns, so the items are drawn here into a bitmap of our own, as the header asks for them.
  MemoryCanvas canvas(300, 30);
  // Each item is asked for through the list, as the header would ask its parent, with the item's
  // own rectangle.
  for (UINT i = 0; i < 3; ++i) {
    DRAWITEMSTRUCT draw{};
    draw.CtlType = ODT_HEADER;
    draw.itemID = i;
    draw.hwndItem = header;
    draw.hDC = canvas.dc();
    SendMessageA(header, HDM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&draw.rcItem));
    SendMessageA(f.window.list(), WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw));
  }
  RECT first{}, second{}, third{};
  SendMessageA(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  SendMessageA(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
  SendMessageA(header, HDM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&third));
  EXPECT_EQ(first.bottom - first.top, 30);
  EXPECT_EQ(canvas.At(first.left + 3, first.top + 3), kBlue);
  EXPECT_GT(canvas.Count(first, kWhite), 0) << "caption";
  EXPECT_EQ(canvas.At(second.left + 3, second.top + 3), kSilver);
  EXPECT_GT(canvas.Count(second, RGB(0, 0, 0)), 0) << "caption";
  EXPECT_EQ(canvas.At(third.left + 3, third.top + 3), kGreen);
  EXPECT_GT(canvas.Count(third, kRed), 0) << "caption";
  EXPECT_EQ(canvas.Count(second, kWhite), 0) << "no caption of another item";

  EXPECT_EQ(f.appearance.FindHeaderColours(2).back, kGreen);
  EXPECT_EQ(f.appearance.FindHeaderColours(1).column, -1);
  // After ReleaseHeader the colours are gone and the header no longer forces its height, so the
  // next resize lays it out at its own height.
  f.appearance.ReleaseHeader();
  EXPECT_EQ(f.appearance.FindHeaderColours(0).column, -1);
  SetWindowPos(f.window.list(), nullptr, 0, 0, 580, 380, SWP_NOMOVE | SWP_NOZORDER);
  GetWindowRect(header, &box);
  EXPECT_NE(box.bottom - box.top, 30) << "the header lays itself out again";
}

TEST(ListViewAppearance, ScrolledToEnd) {
  AppearanceFixture few(2);
  EXPECT_TRUE(few.appearance.IsScrolledToEnd(true));
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_ALL;
  // Windows has no scroll record for a list without a scroll bar, so the zeroed one is not at the
  // end; Wine keeps a record whose page covers every row.
  if (!GetScrollInfo(few.window.list(), SB_VERT, &info)) {
    EXPECT_FALSE(few.appearance.IsScrolledToEnd(false));
  }
  // Sixty rows need a vertical scroll bar. Making row 59 visible scrolls to the bottom, where the
  // start test turns false and the end test true.
  AppearanceFixture many(60);
  EXPECT_TRUE(many.appearance.IsScrolledToEnd(true));
  EXPECT_FALSE(many.appearance.IsScrolledToEnd(false));
  SendMessageA(many.window.list(), LVM_ENSUREVISIBLE, 59, FALSE);
  EXPECT_FALSE(many.appearance.IsScrolledToEnd(true));
  EXPECT_TRUE(many.appearance.IsScrolledToEnd(false));
}

}  // namespace
