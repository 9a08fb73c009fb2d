/*
 * Copies whole rows out of the list into ListRowRecord values and puts them back, which lets
 * RebuildRows reorder the list. GetRow reads the main item's text, image, data, indent and check
 * state, then each subitem's text and image, and GetAllRows does this for every row. InsertRows
 * sorts a copy of the records, turns redraw off, inserts each record with InsertRecord and fills
 * its subitems with InsertSubItems, sharing one remote item buffer in remote mode. RebuildRows
 * chains these steps: read all, delete all, reinsert sorted.
 */
#include "controls/list_view.h"
#include "controls/list_view_transport.h"

namespace {

constexpr UINT kRowMask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_STATE | LVIF_INDENT;
constexpr UINT kStateBits = 0xFFFFF000;

}  // namespace

ListRowRecord ListViewWrapper::GetRow(int row) {
  // Columns after the first are subitems: two columns give one, and none or an error gives zero.
  int columns = GetColumnCount() - 1;
  size_t n = columns > 0 ? static_cast<size_t>(columns) : 0;
  ListRowRecord record;
  record.texts.assign(n, std::string());
  record.images.assign(n, 0);
  LVITEMA item{};
  item.mask = kRowMask;
  item.iItem = row;
  item.stateMask = kStateBits;
  item.cchTextMax = 255;
  Text text = Text::Answer(260, 255);
  // If the item can't be read, the record keeps its defaults, with the subitem slots already
  // sized.
  if (!SendItem(LVM_GETITEMA, 0, item, &text)) return record;
  record.text = text.result;
  record.image = item.iImage;
  record.data = item.lParam;
  record.indent = item.iIndent;
  // Uses the same decoding as the check-state helpers: the state-image index minus one.
  record.checkState = static_cast<int>((item.state & kStateBits) / 4096u) - 1;
  for (size_t j = 1; j <= n; ++j) {
    LVITEMA sub{};
    sub.mask = LVIF_TEXT | LVIF_IMAGE;
    sub.iItem = row;
    sub.iSubItem = static_cast<int>(j);
    sub.cchTextMax = 255;
    Text subText = Text::Answer(260, 255);
    // A failed subitem keeps its empty text and image 0.
    if (!SendItem(LVM_GETITEMA, 0, sub, &subText)) continue;
    record.texts[j - 1] = subText.result;
    record.images[j - 1] = sub.iImage;
  }
  return record;
}

void ListViewWrapper::GetAllRows(ListRowRecords& records) {
  int count = GetItemCount();
  records.assign(count > 0 ? static_cast<size_t>(count) : 0, ListRowRecord());
  for (int i = 0; i < count; ++i) records[static_cast<size_t>(i)] = GetRow(i);
}

void ListViewWrapper::SortRecords(ListRowRecords& records, std::optional<int> from, std::optional<int> to, int key) {
  int first = from.value_or(1);
  int last = to.value_or(static_cast<int>(records.size()));
  // With five records, from 2 and to 5 pass indexes 1 and 4. A single record gives first 1, which
  // is not below last 1, so the function returns.
  if (first < 1 || first >= last || static_cast<size_t>(last) > records.size()) return;
  SortRecordRange(records, static_cast<size_t>(first - 1), static_cast<size_t>(last - 1), key);
}

int ListViewWrapper::InsertRecord(int row, const ListRowRecord& record, RemoteBlock* block) {
  LVITEMA item{};
  item.mask = kRowMask;
  item.iItem = row;
  item.state = static_cast<UINT>(record.checkState + 1) * 4096u;
  item.stateMask = kStateBits;
  item.cchTextMax = static_cast<int>(record.text.size() + 1);
  item.iImage = record.image;
  item.lParam = record.data;
  item.iIndent = record.indent;
  Text sent = Text::Sending(record.text);
  return static_cast<int>(SendStruct(LVM_INSERTITEMA, 0, item, &item.pszText, &sent, -1, block));
}

void ListViewWrapper::InsertSubItems(int row, const ListRowRecord& record, RemoteBlock* block) {
  // Runs over the longer list, so a record with more images than texts still sets the extra
  // images, without text.
  size_t m = record.texts.size() > record.images.size() ? record.texts.size() : record.images.size();
  for (size_t k = 0; k < m; ++k) {
    LVITEMA item{};
    item.iItem = row;
    item.iSubItem = static_cast<int>(k + 1);
    if (k < record.images.size()) {
      item.mask |= LVIF_IMAGE;
      item.iImage = record.images[k];
    }
    if (k < record.texts.size()) {
      item.mask |= LVIF_TEXT;
      item.cchTextMax = static_cast<int>(record.texts[k].size() + 1);
      Text sent = Text::Sending(record.texts[k]);
      SendStruct(LVM_SETITEMA, 0, item, &item.pszText, &sent, 0, block);
    } else {
      SendStruct(LVM_SETITEMA, 0, item, nullptr, nullptr, 0, block);
    }
  }
}

void ListViewWrapper::InsertRows(std::optional<int> start, const ListRowRecords& records, int key) {
  ListRowRecords copy = records;
  // Sorting a copy leaves the caller's records in their original order.
  SortRecords(copy, 1, static_cast<int>(copy.size()), key);
  // Redraw stays off while the rows go in and is turned back on at the end.
  Send(WM_SETREDRAW, FALSE);
  int base = start && *start != -1 ? *start : GetItemCount();
  // Remote mode: one item buffer serves the whole call, texts get buffers of their own.
  std::optional<RemoteBlock> block;
  if (remote_) block.emplace(memory_, process_.get(), sizeof(LVITEMA));
  RemoteBlock* shared = block ? &*block : nullptr;
  for (size_t i = 0; i < copy.size(); ++i) {
    int row = base + static_cast<int>(i);
    // Subitems are set only when the main item was inserted.
    if (InsertRecord(row, copy[i], shared) != -1) InsertSubItems(row, copy[i], shared);
  }
  Send(WM_SETREDRAW, TRUE);
}

void ListViewWrapper::RebuildRows(int column, std::optional<int> order) {
  ListRowRecords records;
  GetAllRows(records);
  // The list is emptied first, so the reinsert from row 0 starts from nothing.
  DeleteAllItems();
  int key = column + 0x800;
  // An order of 1 or none keeps the key, and any other order complements it: column 2 gives 0x802,
  // and reversed gives ~0x802, which is -2051.
  if (order && *order != 1) key = ~key;
  InsertRows(0, records, key);
}
