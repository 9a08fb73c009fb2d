/*
 * Checks that cell colours follow their rows through swaps, using a real list whose appearance is
 * attached to its host and reading the colours back as a short text.
 */
#include "controls/list_row_colours.h"

#include <gtest/gtest.h>

#include <string>

#include "controls/list_test_window.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 128, 0), kWhite = RGB(255, 255, 255);

struct ColouredList {
  ListTestWindow window;
  ListViewAppearance appearance;
  explicit ColouredList(int rows) {
    window.AddColumns({"a", "b", "c", "d"});
    for (int r = 0; r < rows; ++r) window.AddRow({std::to_string(r), "", "", ""});
    appearance.SetWindows(window.host(), window.list());
    appearance.Attach();
  }
  // Each coloured cell as "row,column:text" with text r (red) or g (green), row by row.
  std::string Cells() const {
    std::string out;
    const ColourDocument* document = appearance.DocumentOf(window.list());
    // Only rows 0 to 7 and the four columns are scanned, which is enough for the lists these tests
    // build.
    for (int row = 0; row < 8; ++row) {
      for (int column = 0; column < 4; ++column) {
        const CellColours* found = document ? document->Find(row, column) : nullptr;
        if (found) out += std::to_string(row) + "," + std::to_string(column) + (found->text == kRed ? ":r " : ":g ");
      }
    }
    return out;
  }
};

TEST(SwapRowColours, ColoursChangePlacesWithTheirRows) {
  ColouredList list(3);
  list.appearance.SetCellColours(0, 3, kRed, kWhite);
  list.appearance.SetCellColours(1, 1, kGreen, kWhite);
  SwapRowColours(list.appearance, list.window.list(), 0, 1);
  EXPECT_EQ(list.Cells(), "0,1:g 1,3:r ");
  // Row 2 holds no colours, so the red cell moves from row 1 to row 2 and row 0 keeps its green
  // one.
  SwapRowColours(list.appearance, list.window.list(), 1, 2);
  EXPECT_EQ(list.Cells(), "0,1:g 2,3:r ");
}

}  // namespace
