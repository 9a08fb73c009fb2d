/*
 * Moves the selected row of a list one place up or down by exchanging its texts, data and image
 * with its neighbour, or to the top or bottom by deleting it and inserting it again. MoveListRow
 * checks the selection and the list's ends first and returns a message instead of moving.
 * Otherwise it snapshots the row before any change, because both paths overwrite or delete it. The
 * selection follows the row, and the list's single-selection setting is put back afterwards.
 */
#include "controls/list_row_move.h"

#include <vector>

#include "controls/list_view.h"

namespace {

struct RowSnapshot {
  std::vector<std::string> texts;   // every column, in order
  LPARAM data = 0;
  int image = 0;
};

RowSnapshot TakeSnapshot(ListViewWrapper& list, int row, int columns) {
  RowSnapshot snapshot;
  for (int c = 0; c < columns; ++c) snapshot.texts.push_back(list.GetItemText(row, c));
  snapshot.data = list.GetItemData(row);
  snapshot.image = list.GetItemImage(row);
  return snapshot;
}

const char* BoundaryMessage(int kind, int selected, int count) {
  // A null result means the move can go ahead; with five rows, moving row 4 down returns the
  // bottom message instead.
  if (kind == kMoveUp && selected == 0) return "已在最顶部,无法再上移了";
  if (kind == kMoveDown && selected == count - 1) return "已在最底部,无法再下移";
  if (kind == kMoveToTop && selected == 0) return "已在第一行,无需再移动";
  if (kind == kMoveToBottom && selected == count - 1) return "已在最后一行,无需再移动";
  return nullptr;
}

void ExchangeWithNeighbour(ListViewWrapper& list, int selected, int target, int columns, bool includeFirst,
                           const RowSnapshot& snapshot) {
  list.SelectOnly(target);
  list.EnsureVisible(target);
  // When the first column is left out, each row keeps its first text while the rest of the row,
  // data and image included, changes places.
  int firstColumn = includeFirst ? 0 : 1;
  for (int c = firstColumn; c < columns; ++c) list.SetItemText(selected, c, list.GetItemText(target, c));
  list.SetItemData(selected, list.GetItemData(target));
  list.SetItemImage(selected, 0, list.GetItemImage(target));
  for (int c = firstColumn; c < columns; ++c) list.SetItemText(target, c, snapshot.texts[static_cast<size_t>(c)]);
  list.SetItemData(target, snapshot.data);
  list.SetItemImage(target, 0, snapshot.image);
}

void MoveToEnd(ListViewWrapper& list, int selected, bool toTop, int columns, const RowSnapshot& snapshot) {
  list.DeleteItem(selected);
  const std::string& first = snapshot.texts.empty() ? std::string() : snapshot.texts[0];
  int row = list.InsertItem(toTop ? 0 : -1, first, snapshot.image, -1, 0, snapshot.data);
  list.SelectOnly(row);
  list.EnsureVisible(row);
  for (int c = 1; c < columns; ++c) list.SetItemText(row, c, snapshot.texts[static_cast<size_t>(c)]);
}

}  // namespace

void BringToForeground(HWND window) { SetForegroundWindow(window); }

std::string MoveListRow(HWND listWindow, int kind, bool includeFirst) {
  ListViewWrapper list;
  list.Attach(listWindow, 1);
  // This is read before anything changes so that the moving path can restore it at the end.
  bool single = list.SingleSelection();
  int selected = list.GetSelectedIndex();
  if (selected == -1) {
    BringToForeground(listWindow);
    return "请选中你要移动的项目";
  }
  int count = list.GetItemCount();
  if (const char* message = BoundaryMessage(kind, selected, count)) return message;
  int columns = list.GetColumnCount();
  RowSnapshot snapshot = TakeSnapshot(list, selected, columns);
  if (kind == kMoveUp || kind == kMoveDown) {
    ExchangeWithNeighbour(list, selected, kind == kMoveUp ? selected - 1 : selected + 1, columns, includeFirst,
                          snapshot);
  } else if (kind == kMoveToTop || kind == kMoveToBottom) {
    MoveToEnd(list, selected, kind == kMoveToTop, columns, snapshot);
  }
  list.SingleSelection(single);
  return std::string();
}
