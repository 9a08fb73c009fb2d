// Report-style list box properties, through the list view's ANSI messages.
#include "runtime/form_state.h"

#include <commctrl.h>


namespace {

// Gives the window only while the control still exists and is a list box, so the functions below
// treat any other kind of control like a gone one: reads give their empty value and writes do
// nothing.
HWND ListWindow(Ctl list) {
  ControlState* state = FindControl(list);
  return state && state->def.kind == ControlKind::ListBox ? state->window : nullptr;
}

// The window is looked up on the UI thread when the work runs, not when it is queued, so a list
// destroyed in between is skipped instead of being sent a message.
void WriteList(Ctl list, std::function<void(HWND)> write) {
  RunOnUiThread([list, write = std::move(write)] {
    if (HWND window = ListWindow(list)) write(window);
  });
}

}  // namespace

int ListRowCount(Ctl list) {
  // From a worker, the same call is run again on the UI thread and its value returned; on the UI
  // thread the call falls through and asks the window directly.
  if (!OnUiThread()) return ReadOnUiThread([=] { return ListRowCount(list); });
  HWND window = ListWindow(list);
  return window ? static_cast<int>(SendMessageA(window, LVM_GETITEMCOUNT, 0, 0)) : 0;
}

int ListCurrentRow(Ctl list) {
  if (!OnUiThread()) return ReadOnUiThread([=] { return ListCurrentRow(list); });
  HWND window = ListWindow(list);
  if (!window) return -1;
  // Start index -1 with LVNI_SELECTED searches from the first row for a selected one; the control
  // answers -1 when none is selected, which is the "none" callers see.
  return static_cast<int>(SendMessageA(window, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void ListSetCurrentRow(Ctl list, int row) {
  WriteList(list, [row](HWND window) {
    // Index -1 applies the change to every row: with state left zero and the mask covering
    // selection and focus, every row loses both, so at most one row ends up current.
    LVITEMA clear{};
    clear.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(window, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&clear));
    // A negative row stops after the clearing, so ListSetCurrentRow(list, -1) leaves no current
    // row.
    if (row < 0) return;
    LVITEMA select{};
    select.state = LVIS_SELECTED | LVIS_FOCUSED;
    select.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(window, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&select));
  });
}

int ListInsertRow(Ctl list, int row, const std::string& text) {
  // Off the UI thread the insert is only queued, so the new index is not yet known and -1 is
  // returned, the same as for a missing list; text is copied into the work so it outlives the
  // caller's string.
  if (!OnUiThread()) {
    RunOnUiThread([list, row, text] { ListInsertRow(list, row, text); });
    return -1;
  }
  HWND window = ListWindow(list);
  if (!window) return -1;
  LVITEMA item{};
  item.mask = LVIF_TEXT;
  // A negative row becomes INT_MAX, past the end, so the row is appended: row -1 in a list of 3
  // rows gives a new row at index 3, the value the message returns.
  item.iItem = row < 0 ? INT_MAX : row;
  item.pszText = const_cast<char*>(text.c_str());
  return static_cast<int>(SendMessageA(window, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

std::string ListCellText(Ctl list, int row, int column) {
  if (!OnUiThread()) return ReadOnUiThread([=] { return ListCellText(list, row, column); });
  HWND window = ListWindow(list);
  if (!window) return {};
  // LVM_GETITEMTEXT says how many characters it copied; grow until the text fits.
  for (size_t size = 260;; size *= 2) {
    // Each round makes a fresh zeroed buffer of the current size for the control to copy into.
    std::string text(size, '\0');
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = text.data();
    item.cchTextMax = static_cast<int>(size);
    auto copied = static_cast<size_t>(SendMessageA(window, LVM_GETITEMTEXTA, static_cast<WPARAM>(row),
                                                   reinterpret_cast<LPARAM>(&item)));
    // A count below size - 1 means the text ended with room left, so it is whole; size - 1 may
    // mean it was cut, so the buffer doubles (260, 520, 1040…) until it fits or reaches 1u << 20,
    // and then keeps what fitted.
    if (copied + 1 < size || size >= (1u << 20)) {
      text.resize(copied);
      return text;
    }
  }
}

void ListSetCellText(Ctl list, int row, int column, const std::string& text) {
  WriteList(list, [row, column, text](HWND window) {
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = const_cast<char*>(text.c_str());
    // The row comes in wParam and the column in iSubItem; column 0 is the row's own text, the one
    // given at insert.
    SendMessageA(window, LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  });
}

void ListDeleteRow(Ctl list, int row) {
  WriteList(list, [row](HWND window) { SendMessageA(window, LVM_DELETEITEM, static_cast<WPARAM>(row), 0); });
}

void ListDeleteAll(Ctl list) {
  WriteList(list, [](HWND window) { SendMessageA(window, LVM_DELETEALLITEMS, 0, 0); });
}

void ListEnsureVisible(Ctl list, int row) {
  // FALSE asks for the whole row to be scrolled into view, not just part of it.
  WriteList(list, [row](HWND window) { SendMessageA(window, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE); });
}

std::string ListColumnCaption(Ctl list, int column) {
  if (!OnUiThread()) return ReadOnUiThread([=] { return ListColumnCaption(list, column); });
  HWND window = ListWindow(list);
  if (!window) return {};
  // Captions longer than the fixed 260-character buffer come back cut to what fits; a column that
  // cannot be read gives an empty string.
  char buffer[260] = {};
  LVCOLUMNA info{};
  info.mask = LVCF_TEXT;
  info.pszText = buffer;
  info.cchTextMax = sizeof(buffer);
  if (!SendMessageA(window, LVM_GETCOLUMNA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&info))) return {};
  return buffer;
}

int ListColumnWidth(Ctl list, int column) {
  if (!OnUiThread()) return ReadOnUiThread([=] { return ListColumnWidth(list, column); });
  HWND window = ListWindow(list);
  // A missing list reads as width 0.
  return window ? static_cast<int>(SendMessageA(window, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0)) : 0;
}

void ListSetColumn(Ctl list, int column, const std::string& caption, int width) {
  WriteList(list, [column, caption, width](HWND window) {
    LVCOLUMNA info{};
    // Caption and width are set in one message; it changes an existing column and does not add
    // one.
    info.mask = LVCF_TEXT | LVCF_WIDTH;
    info.cx = width;
    info.pszText = const_cast<char*>(caption.c_str());
    SendMessageA(window, LVM_SETCOLUMNA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&info));
  });
}

LPARAM ListItemData(Ctl list, int row) {
  if (!OnUiThread()) return ReadOnUiThread([=] { return ListItemData(list, row); });
  HWND window = ListWindow(list);
  if (!window) return 0;
  // item starts zeroed, so the value read is 0 unless the control fills in lParam.
  LVITEMA item{};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  SendMessageA(window, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  return item.lParam;
}

void ListSetItemData(Ctl list, int row, LPARAM data) {
  WriteList(list, [row, data](HWND window) {
    LVITEMA item{};
    // With only LVIF_PARAM in the mask, the row's text and state stay as they are.
    item.mask = LVIF_PARAM;
    item.iItem = row;
    item.lParam = data;
    SendMessageA(window, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  });
}
