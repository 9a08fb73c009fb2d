/*
 * Swaps the stored cell colours of two rows, one header column at a time: each side's colours are
 * copied out and removed, then written under the other row.
 */
#include "controls/list_row_colours.h"

#include <optional>

namespace {

int ColumnCount(HWND list) { return Header_GetItemCount(ListView_GetHeader(list)); }

std::optional<CellColours> Take(ListViewAppearance& colours, HWND list, int row, int column) {
  const ColourDocument* document = colours.DocumentOf(list);
  const CellColours* found = document ? document->Find(row, column) : nullptr;
  if (!found) return std::nullopt;
  CellColours taken = *found;
  colours.RemoveCellColours(row, column);
  return taken;
}

void Put(ListViewAppearance& colours, int row, int column, const std::optional<CellColours>& cell) {
  if (cell) colours.SetCellColours(row, column, cell->text, cell->back);
}

}  // namespace

void SwapRowColours(ListViewAppearance& colours, HWND list, int first, int second) {
  int columns = ColumnCount(list);
  for (int column = 0; column < columns; ++column) {
    // Both cells are emptied before either is written, so a colour present on one side only ends
    // up on the other side alone, and swapping a row with itself puts its colours back.
    std::optional<CellColours> a = Take(colours, list, first, column);
    std::optional<CellColours> b = Take(colours, list, second, column);
    Put(colours, first, column, b);
    Put(colours, second, column, a);
  }
}
