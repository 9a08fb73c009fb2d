/*
 * Reads and changes the items, columns, selection, colours and view of one list-view window by
 * sending it ANSI list-view messages. Messages whose arguments are plain numbers go through Send
 * in both modes, because no address crosses into the list's process. Messages that carry an
 * LVITEMA, LVCOLUMNA, LVFINDINFOA, LVBKIMAGEA or LVHITTESTINFO go through SendStruct, with a Text
 * when the structure's string pointer must be filled or read. Attach must come first, since it
 * sets the window, the remote flag and the process handle that every later call uses. Check states
 * are kept as a state-image index shifted left twelve bits, and view modes as codes 0 to 4.
 */
#include "controls/list_view.h"

#include <cstddef>

#include "controls/list_view_transport.h"

// The list reads the fields up to iIndent for every mask sent here; these are the 32-bit sizes
// of the request structures as the list of a 32-bit process expects them at the least.
#ifndef _WIN64
static_assert(offsetof(LVITEMA, iIndent) + sizeof(int) == 40, "LVITEMA fields through iIndent");
static_assert(offsetof(LVCOLUMNA, iOrder) + sizeof(int) == 32, "LVCOLUMNA fields through iOrder");
static_assert(sizeof(LVFINDINFOA) == 24, "LVFINDINFOA");
static_assert(sizeof(LVBKIMAGEA) == 24, "LVBKIMAGEA");
static_assert(offsetof(LVHITTESTINFO, iSubItem) + sizeof(int) == 20, "LVHITTESTINFO through iSubItem");
#endif

namespace {

constexpr UINT kStateBits = 0xFFFFF000;   // the state-image bits and the bits above them
// The position in this array is the view code that GetView returns and SetView accepts: 0 icon, 1
// small icon, 2 list, 3 details, 4 tile.
constexpr int kViewValues[] = {LV_VIEW_ICON, LV_VIEW_SMALLICON, LV_VIEW_LIST, LV_VIEW_DETAILS, LV_VIEW_TILE};

// Encodes a check state as a state-image index in bits 12 and up. -1 gives 0, which is no state
// image; 0 gives 0x1000 and 1 gives 0x2000, the index the list's check boxes use for checked.
UINT CheckStateBits(int checkState) { return static_cast<UINT>(checkState + 1) * 4096u; }
// Inverts CheckStateBits: 0x2000 masked and divided by 4096 is 2, and minus 1 gives 1. A state
// with no image bits gives -1.
int CheckStateOf(UINT state) { return static_cast<int>((state & kStateBits) / 4096u) - 1; }

// Returns an empty string when GetClassNameA fails and returns 0. Names longer than 255 characters
// are cut.
std::string ClassNameOf(HWND window) {
  char name[256] = {};
  int n = GetClassNameA(window, name, sizeof(name));
  return std::string(name, n > 0 ? static_cast<size_t>(n) : 0);
}

// A block taken straight from VirtualAllocEx, released when the scope ends.
class RemoteAllocation {
 public:
  // The block is committed read-write in the given process. When VirtualAllocEx fails the address
  // stays null, get() reports that null, and the destructor skips the free.
  RemoteAllocation(HANDLE process, size_t size)
      : process_(process), address_(VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE)) {}
  ~RemoteAllocation() { if (address_) VirtualFreeEx(process_, address_, 0, MEM_RELEASE); }
  // Copying is deleted so that each block is released once.
  RemoteAllocation(const RemoteAllocation&) = delete;
  RemoteAllocation& operator=(const RemoteAllocation&) = delete;
  void* get() const { return address_; }

 private:
  HANDLE process_;
  void* address_;
};

}  // namespace

// SendMessageA returns only after the list's thread has handled the message, so results are ready
// on return and the call waits while that thread is busy.
LRESULT ListViewWrapper::Send(UINT message, WPARAM wParam, LPARAM lParam) const {
  return SendMessageA(list_, message, wParam, lParam);
}

// Routes an LVITEMA through SendStruct with pszText as the string field, so a text is carried out
// or read back through that pointer.
LRESULT ListViewWrapper::SendItem(UINT message, WPARAM wParam, LVITEMA& item, Text* text, LRESULT failure) {
  return SendStruct(message, wParam, item, &item.pszText, text, failure);
}

// Closes the remote memory against the current process handle, then destroys the memory object.
// The destructor runs this too.
void ListViewWrapper::Destroy() {
  memory_.Close(process_);
  memory_.Destroy();
}

// Builds a second wrapper on the same window, with the same remote flag and cached header. The
// copy gets memory_.Copy() and a process handle of its own.
ListViewWrapper ListViewWrapper::Copy() const {
  ListViewWrapper copy;
  copy.list_ = list_;
  copy.header_ = header_;
  copy.remote_ = remote_;
  copy.memory_ = memory_.Copy();
  // Each wrapper closes its own handle, so the copy holds a duplicate.
  HANDLE self = GetCurrentProcess();
  // Without a process handle the copy gets none. DuplicateHandle keeps the same access rights.
  if (process_) DuplicateHandle(self, process_.get(), self, copy.process_.put(), 0, FALSE, DUPLICATE_SAME_ACCESS);
  return copy;
}

bool ListViewWrapper::Attach(HWND list, int remote, const std::string& className) {
  // A window of another class is refused and the wrapper keeps its previous state. The comparison
  // ignores case.
  if (lstrcmpiA(ClassNameOf(list).c_str(), className.c_str()) != 0) return false;
  remote_ = remote;
  list_ = list;
  // The memory tied to the old process handle is closed before that handle is replaced.
  memory_.Close(process_);
  // The process is opened on every attach, whatever the remote flag is. The remote test checks
  // that its id is the id of the list's owner.
  process_ = RemoteProcessMemory::Open(reinterpret_cast<UINT_PTR>(list));
  return true;
}

// Local mode uses LVM_GETITEMTEXTA, which takes the row in wParam. Remote mode sends LVM_GETITEMA
// with LVIF_TEXT and gives an empty string if the send fails. capacity bounds the characters the
// list may write.
std::string ListViewWrapper::GetItemText(int row, int column, int capacity) {
  LVITEMA item{};
  item.iSubItem = column;
  item.cchTextMax = capacity;
  Text text = Text::Answer(capacity);
  if (!remote_) {
    SendItem(LVM_GETITEMTEXTA, static_cast<WPARAM>(row), item, &text);
    return text.result;
  }
  item.mask = LVIF_TEXT;
  item.iItem = row;
  return SendItem(LVM_GETITEMA, 0, item, &text) ? text.result : std::string();
}

// Only LVIF_IMAGE is requested, so iImage is the one field read. It stays 0 if the send fails,
// because item starts zeroed.
int ListViewWrapper::GetItemImage(int row, int column) {
  LVITEMA item{};
  item.mask = LVIF_IMAGE;
  item.iItem = row;
  item.iSubItem = column;
  SendItem(LVM_GETITEMA, 0, item);
  return item.iImage;
}

// Needs no structure: LVM_GETITEMSTATE takes the mask in lParam and returns the masked state,
// which is decoded to -1, 0 or 1.
int ListViewWrapper::GetCheckState(int row) {
  return CheckStateOf(static_cast<UINT>(Send(LVM_GETITEMSTATE, static_cast<WPARAM>(row), kStateBits)));
}

int ListViewWrapper::GetItemIndent(int row) {
  LVITEMA item{};
  item.mask = LVIF_INDENT;
  item.iItem = row;
  SendItem(LVM_GETITEMA, 0, item);
  return item.iIndent;
}

int ListViewWrapper::GetItemCount() { return static_cast<int>(Send(LVM_GETITEMCOUNT)); }

LPARAM ListViewWrapper::GetItemData(int row) {
  LVITEMA item{};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  SendItem(LVM_GETITEMA, 0, item);
  return item.lParam;
}

void ListViewWrapper::SetItemText(int row, int column, const std::string& text) {
  LVITEMA item{};
  item.mask = LVIF_TEXT;
  item.iItem = row;
  item.iSubItem = column;
  // The count includes the terminating zero, so "abc" gives 4.
  item.cchTextMax = static_cast<int>(text.size() + 1);
  Text sent = Text::Sending(text);
  SendItem(LVM_SETITEMA, 0, item, &sent);
}

void ListViewWrapper::SetItemImage(int row, int column, int image) {
  LVITEMA item{};
  item.mask = LVIF_IMAGE;
  item.iItem = row;
  item.iSubItem = column;
  item.iImage = image;
  SendItem(LVM_SETITEMA, 0, item);
}

void ListViewWrapper::SetCheckState(int row, int checkState) {
  LVITEMA item{};
  item.mask = LVIF_STATE;
  item.iItem = row;
  item.state = CheckStateBits(checkState);
  item.stateMask = kStateBits;
  // Remote mode sets the state with LVM_SETITEMA, and local mode with LVM_SETITEMSTATE, which
  // takes the row in wParam. Both carry the same state and mask.
  if (remote_) SendItem(LVM_SETITEMA, 0, item);
  else SendItem(LVM_SETITEMSTATE, static_cast<WPARAM>(row), item);
}

void ListViewWrapper::SetItemIndent(int row, int indent) {
  LVITEMA item{};
  item.mask = LVIF_INDENT;
  item.iItem = row;
  item.iIndent = indent;
  SendItem(LVM_SETITEMA, 0, item);
}

void ListViewWrapper::SetItemData(int row, LPARAM data) {
  LVITEMA item{};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  item.lParam = data;
  SendItem(LVM_SETITEMA, 0, item);
}

IntList ListViewWrapper::GetSelectedRows() {
  IntList rows;
  // Sends one LVM_GETITEMSTATE per row, so the cost grows with the item count. Rows come out in
  // ascending order.
  for (int i = 0, n = GetItemCount(); i < n; ++i) {
    if (IsSelected(i)) rows.push_back(i);
  }
  return rows;
}

IntList ListViewWrapper::GetCheckedRows() {
  IntList rows;
  for (int i = 0, n = GetItemCount(); i < n; ++i) {
    // Any result but 0 counts, so rows with no state image (-1) are listed as well as checked
    // ones.
    if (GetCheckState(i) != 0) rows.push_back(i);
  }
  return rows;
}

int ListViewWrapper::GetSelectedCount() { return static_cast<int>(Send(LVM_GETSELECTEDCOUNT)); }

bool ListViewWrapper::IsSelected(int row) {
  // The mask limits the returned state to the selected bit, so the equality is a bit test.
  return Send(LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED) == LVIS_SELECTED;
}

void ListViewWrapper::Select(int row) {
  LVITEMA item{};
  item.mask = LVIF_STATE;
  item.iItem = row;
  item.state = LVIS_SELECTED;
  item.stateMask = LVIS_SELECTED;
  SendItem(LVM_SETITEMSTATE, static_cast<WPARAM>(row), item);
}

void ListViewWrapper::Deselect(int row) {
  LVITEMA item{};
  item.mask = LVIF_STATE;
  item.iItem = row;
  // Only bits in stateMask change, so ~LVIS_SELECTED clears the selected bit and leaves the other
  // bits alone.
  item.state = ~static_cast<UINT>(LVIS_SELECTED);
  item.stateMask = LVIS_SELECTED;
  SendItem(remote_ ? LVM_SETITEMA : LVM_SETITEMSTATE, static_cast<WPARAM>(row), item);
}

int ListViewWrapper::InsertItem(int row, const std::string& text, int image, int checkState, int indent,
                                LPARAM data) {
  // -1 appends: with 3 items, the new row is inserted at 3.
  if (row == -1) row = GetItemCount();
  LVITEMA item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_STATE | LVIF_INDENT;
  item.iItem = row;
  item.state = CheckStateBits(checkState);
  item.stateMask = kStateBits;
  item.cchTextMax = static_cast<int>(text.size() + 1);
  item.iImage = image;
  item.lParam = data;
  item.iIndent = indent;
  Text sent = Text::Sending(text);
  // Returns the new row's index, or -1 on failure. -1 is used rather than 0 because 0 is a valid
  // index.
  return static_cast<int>(SendItem(LVM_INSERTITEMA, 0, item, &sent, -1));
}

LRESULT ListViewWrapper::DeleteItem(int row) { return Send(LVM_DELETEITEM, static_cast<WPARAM>(row)); }

LRESULT ListViewWrapper::DeleteAllItems() { return Send(LVM_DELETEALLITEMS); }

// LVM_FINDITEMA skips the item at start itself, so -1 searches from the first row and the default
// 0 begins at row 1. exact selects LVFI_STRING and otherwise LVFI_PARTIAL is used. wrap continues
// from the top after the last row. Returns the row, or -1.
int ListViewWrapper::FindText(const std::string& text, int start, bool exact, bool wrap) {
  LVFINDINFOA info{};
  info.flags = (exact ? LVFI_STRING : LVFI_PARTIAL) | (wrap ? LVFI_WRAP : 0);
  Text sent = Text::Sending(text);
  // psz is const, so its address is cast to fit SendStruct's text field.
  return static_cast<int>(SendStruct(LVM_FINDITEMA, static_cast<WPARAM>(start), info,
                                     const_cast<LPSTR*>(&info.psz), &sent, -1));
}

int ListViewWrapper::FindData(int start, LPARAM data, bool wrap) {
  LVFINDINFOA info{};
  info.flags = LVFI_PARAM | (wrap ? LVFI_WRAP : 0);
  info.lParam = data;
  // Matches on the item's lParam. No text crosses, so no text field is passed.
  return static_cast<int>(SendStruct(LVM_FINDITEMA, static_cast<WPARAM>(start), info, nullptr, nullptr, -1));
}

// lParam 1 accepts a partly visible row as visible enough.
LRESULT ListViewWrapper::EnsureVisible(int row) { return Send(LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), 1); }

LRESULT ListViewWrapper::Arrange() { return Send(LVM_ARRANGE, LVA_DEFAULT); }

// Fills only the fields named by mask. The send result goes to *result, so callers can tell a
// column that can't be read from one whose fields are zero.
LVCOLUMNA ListViewWrapper::QueryColumn(int column, UINT mask, LRESULT* result) {
  LVCOLUMNA info{};
  info.mask = mask;
  *result = SendStruct(LVM_GETCOLUMNA, static_cast<WPARAM>(column), info);
  return info;
}

std::string ListViewWrapper::GetColumnText(int column) {
  LVCOLUMNA info{};
  info.mask = LVCF_TEXT;
  info.cchTextMax = 260;
  Text text = Text::Answer(260);
  return SendStruct(LVM_GETCOLUMNA, static_cast<WPARAM>(column), info, &info.pszText, &text) ? text.result
                                                                                               : std::string();
}

// Returns the code InsertColumn takes: 0 left, 1 center, 2 right, or -1 when the column can't be
// read.
int ListViewWrapper::GetColumnAlign(int column) {
  LRESULT ok = 0;
  LVCOLUMNA info = QueryColumn(column, LVCF_FMT, &ok);
  if (!ok) return -1;
  if (info.fmt & LVCFMT_CENTER) return 1;
  return (info.fmt & LVCFMT_RIGHT) ? 2 : 0;
}

int ListViewWrapper::GetColumnWidth(int column) {
  LRESULT ok = 0;
  LVCOLUMNA info = QueryColumn(column, LVCF_WIDTH, &ok);
  // Gives 0 when the column can't be read.
  return ok ? info.cx : 0;
}

int ListViewWrapper::GetColumnImage(int column) {
  LRESULT ok = 0;
  LVCOLUMNA info = QueryColumn(column, LVCF_FMT | LVCF_IMAGE, &ok);
  return ok ? info.iImage : -1;
}

bool ListViewWrapper::GetColumnImageOnRight(int column) {
  LRESULT ok = 0;
  LVCOLUMNA info = QueryColumn(column, LVCF_FMT | LVCF_IMAGE, &ok);
  return ok && (info.fmt & LVCFMT_BITMAP_ON_RIGHT) != 0;
}

bool ListViewWrapper::SetColumnText(int column, const std::string& text) {
  LVCOLUMNA info{};
  info.mask = LVCF_TEXT;
  info.cchTextMax = static_cast<int>(text.size() + 1);
  Text sent = Text::Sending(text);
  return SendStruct(LVM_SETCOLUMNA, static_cast<WPARAM>(column), info, &info.pszText, &sent) != 0;
}

void ListViewWrapper::SetColumnWidth(int column, int width) {
  LVCOLUMNA info{};
  info.mask = LVCF_WIDTH;
  info.cx = width;
  SendStruct(LVM_SETCOLUMNA, static_cast<WPARAM>(column), info);
}

void ListViewWrapper::SetColumnImage(int column, int image) {
  LVCOLUMNA info{};
  info.mask = LVCF_IMAGE;
  info.iImage = image;
  SendStruct(LVM_SETCOLUMNA, static_cast<WPARAM>(column), info);
}

// Also refreshes header_, the value header() returns. The count is the header control's item
// count.
int ListViewWrapper::GetColumnCount() {
  header_ = reinterpret_cast<HWND>(Send(LVM_GETHEADER));
  return static_cast<int>(SendMessageA(header_, HDM_GETITEMCOUNT, 0, 0));
}

int ListViewWrapper::InsertColumn(int column, const std::string& text, int width, int align, int image,
                                  bool imageOnRight) {
  // -1 appends after the last column.
  if (column == -1) column = GetColumnCount();
  LVCOLUMNA info{};
  info.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_IMAGE;
  // Any align other than 1 or 2 gives left alignment.
  info.fmt = align == 1 ? LVCFMT_CENTER : (align == 2 ? LVCFMT_RIGHT : LVCFMT_LEFT);
  if (imageOnRight) info.fmt |= LVCFMT_BITMAP_ON_RIGHT;
  info.cx = width;
  info.cchTextMax = static_cast<int>(text.size() + 1);
  info.iImage = image;
  Text sent = Text::Sending(text);
  return static_cast<int>(SendStruct(LVM_INSERTCOLUMNA, static_cast<WPARAM>(column), info, &info.pszText, &sent, -1));
}

LRESULT ListViewWrapper::DeleteColumn(int column) { return Send(LVM_DELETECOLUMN, static_cast<WPARAM>(column)); }

// LVM_EDITLABELA starts editing only on a list that has the focus. In remote mode the list's owner
// window is activated before focusing. Returns the edit control, or null.
HWND ListViewWrapper::EditLabel(int row) {
  if (remote_) SetActiveWindow(GetWindow(list_, GW_OWNER));
  SetFocus(list_);
  return reinterpret_cast<HWND>(Send(LVM_EDITLABELA, static_cast<WPARAM>(row)));
}

COLORREF ListViewWrapper::GetTextColor() { return static_cast<COLORREF>(Send(LVM_GETTEXTCOLOR)); }

// Each colour setter repaints only the rows on the current page through RedrawVisible and returns
// its result.
LRESULT ListViewWrapper::SetTextColor(COLORREF colour) {
  Send(LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(colour));
  return RedrawVisible();
}

LRESULT ListViewWrapper::RedrawVisible() {
  int top = GetTopIndex();
  int count = GetCountPerPage();
  // Redraws rows top through top + count. For example, top 10 with 20 per page redraws 10 through
  // 30, which takes in a partly shown row at the bottom.
  return Send(LVM_REDRAWITEMS, static_cast<WPARAM>(top), top + count);
}

int ListViewWrapper::GetTopIndex() { return static_cast<int>(Send(LVM_GETTOPINDEX)); }

int ListViewWrapper::GetCountPerPage() { return static_cast<int>(Send(LVM_GETCOUNTPERPAGE)); }

COLORREF ListViewWrapper::GetTextBkColor() { return static_cast<COLORREF>(Send(LVM_GETTEXTBKCOLOR)); }

LRESULT ListViewWrapper::SetTextBkColor(COLORREF colour) {
  Send(LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(colour));
  return RedrawVisible();
}

COLORREF ListViewWrapper::GetBkColor() { return static_cast<COLORREF>(Send(LVM_GETBKCOLOR)); }

LRESULT ListViewWrapper::SetBkColor(COLORREF colour) {
  Send(LVM_SETBKCOLOR, 0, static_cast<LPARAM>(colour));
  return RedrawVisible();
}

// Maps LVM_GETVIEW's result back to its position in kViewValues. An unknown view gives -1.
int ListViewWrapper::GetView() {
  LRESULT value = Send(LVM_GETVIEW);
  for (int code = 0; code < 5; ++code) {
    if (kViewValues[code] == value) return code;
  }
  return -1;
}

LRESULT ListViewWrapper::SetView(int code) {
  // A code outside 0 to 4 falls back to the icon view.
  int value = code >= 0 && code < 5 ? kViewValues[code] : LV_VIEW_ICON;
  return Send(LVM_SETVIEW, static_cast<WPARAM>(value));
}

// Asks for the image's source path or URL into a 256-character buffer. The result is returned as
// it stands, whether or not the send succeeded.
std::string ListViewWrapper::GetBkImage() {
  LVBKIMAGEA info{};
  info.ulFlags = LVBKIF_SOURCE_URL;
  info.cchImageMax = 256;
  Text text = Text::Answer(256);
  SendStruct(LVM_GETBKIMAGEA, 0, info, &info.pszImage, &text);
  return text.result;
}

void ListViewWrapper::SetBkImage(const std::string& path, bool tile) {
  // The text background is made transparent first, so the image shows behind item text.
  SetTextBkColor(CLR_NONE);
  LVBKIMAGEA info{};
  info.ulFlags = LVBKIF_SOURCE_URL | (tile ? LVBKIF_STYLE_TILE : 0);
  info.cchImageMax = static_cast<UINT>(path.size() + 1);
  // When the image is not tiled, offsets of 100 percent place it against the right and bottom
  // edges.
  info.xOffsetPercent = 100;
  info.yOffsetPercent = 100;
  Text sent = Text::Sending(path);
  SendStruct(LVM_SETBKIMAGEA, 0, info, &info.pszImage, &sent);
}

// The hot item, when there is one, takes precedence and is reported with column 0. Otherwise a
// subitem hit test runs at the cursor.
std::pair<int, int> ListViewWrapper::ItemUnderCursor() {
  int row = static_cast<int>(Send(LVM_GETHOTITEM));
  if (row != -1) return {row, 0};
  POINT cursor{};
  RECT window{};
  GetCursorPos(&cursor);
  GetWindowRect(list_, &window);
  LVHITTESTINFO info{};
  // The point is the cursor minus the window's top-left in screen coordinates. A cursor at (500,
  // 300) over a window at (400, 250) gives (100, 50).
  info.pt.x = cursor.x - window.left;
  info.pt.y = cursor.y - window.top;
  // Preset to -1 so that a failed send reports no row.
  info.iItem = -1;
  SendStruct(LVM_SUBITEMHITTEST, 0, info);
  return {info.iItem, info.iSubItem};
}

// wParam 0 asks for the large-icon spacing, packed as two words.
DWORD ListViewWrapper::GetItemSpacing() { return static_cast<DWORD>(Send(LVM_GETITEMSPACING, 0)); }

HWND ListViewWrapper::GetEditControl() { return reinterpret_cast<HWND>(Send(LVM_GETEDITCONTROL)); }

void ListViewWrapper::GetItemSpacingXY(int& cx, int& cy, bool smallIcons) {
  DWORD packed = static_cast<DWORD>(Send(LVM_GETITEMSPACING, smallIcons ? 1 : 0));
  // The low word is horizontal and the high word vertical, read through short to keep the sign.
  // 0x004B0064 gives cx 100 and cy 75.
  cx = static_cast<short>(LOWORD(packed));
  cy = static_cast<short>(HIWORD(packed));
}

// With no argument it only reads the style. Otherwise it writes the changed style and returns the
// bit read back, which shows whether the change took.
bool ListViewWrapper::SingleSelection(std::optional<bool> on) {
  LONG style = GetWindowLongA(list_, GWL_STYLE);
  if (!on) return (style & LVS_SINGLESEL) != 0;
  style = *on ? (style | LVS_SINGLESEL) : (style & ~static_cast<LONG>(LVS_SINGLESEL));
  SetWindowLongA(list_, GWL_STYLE, style);
  return (GetWindowLongA(list_, GWL_STYLE) & LVS_SINGLESEL) != 0;
}

int ListViewWrapper::GetSelectedIndex() {
  // Searching from -1 returns the first selected row, or -1 when no row is selected.
  return static_cast<int>(Send(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// Leaves the list in single-selection mode. The remote test expects a row selected earlier to be
// unselected afterwards. Nothing is selected if the style did not take.
void ListViewWrapper::SelectOnly(int row) {
  if (SingleSelection(true)) Select(row);
}

LRESULT ListViewWrapper::GetItemPosition(int row, POINT& point) {
  // Local mode lets the list write into point directly.
  if (!remote_) return Send(LVM_GETITEMPOSITION, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&point));
  // Remote mode needs a POINT in the list's process. The message writes there, and
  // ReadProcessMemory copies it back before the block is freed at scope end. If the allocation
  // fails, 0 is returned and point is untouched.
  RemoteAllocation buffer(process_.get(), sizeof(POINT));
  if (!buffer.get()) return 0;
  LRESULT result = Send(LVM_GETITEMPOSITION, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(buffer.get()));
  SIZE_T done = 0;
  ReadProcessMemory(process_.get(), buffer.get(), &point, sizeof(POINT), &done);
  return result;
}

IntListVariant::IntListVariant(const IntList& values) {
  // Initialised first so that the destructor's VariantClear works even when array creation fails
  // and the variant stays empty.
  VariantInit(&value_);
  SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(values.size()));
  if (!array) return;
  void* data = nullptr;
  // An empty list leaves a zero-length array with nothing to copy. Each int fills one 4-byte VT_I4
  // element.
  if (!values.empty() && SUCCEEDED(SafeArrayAccessData(array, &data))) {
    std::memcpy(data, values.data(), values.size() * sizeof(int));
    SafeArrayUnaccessData(array);
  }
  // The variant takes the array, so VariantClear in the destructor destroys it.
  V_VT(&value_) = VT_ARRAY | VT_I4;
  V_ARRAY(&value_) = array;
}
