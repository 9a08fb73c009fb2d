#include "controls/list_rows.h"

#include <cstring>

namespace {

int CompareBytes(const std::string& a, const std::string& b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
  if (c) return c < 0 ? -1 : 1;
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

template <typename T>
int CompareNumbers(T a, T b) { return a < b ? -1 : (a > b ? 1 : 0); }

// A record without the named column compares as an empty text rather than reading past its list.
const std::string& ColumnText(const ListRowRecord& record, int column) {
  static const std::string empty;
  size_t index = static_cast<size_t>(column) - 1;
  return column >= 1 && index < record.texts.size() ? record.texts[index] : empty;
}

struct Ordering {
  RecordField field;
  int column;
  bool descending;
  // "not before the pivot" for the upper walk, "not after it" for the lower one.
  bool NotBefore(const ListRowRecord& r, const ListRowRecord& pivot) const {
    int c = CompareRecords(r, pivot, field, column);
    return descending ? c <= 0 : c >= 0;
  }
  bool NotAfter(const ListRowRecord& r, const ListRowRecord& pivot) const {
    int c = CompareRecords(r, pivot, field, column);
    return descending ? c >= 0 : c <= 0;
  }
};

// Fills holes with the first record as pivot; returns the pivot's final position.
long long Partition(ListRowRecords& records, long long lo, long long hi, const Ordering& order) {
  ListRowRecord pivot = records[static_cast<size_t>(lo)];
  while (lo < hi) {
    while (lo < hi && order.NotBefore(records[static_cast<size_t>(hi)], pivot)) --hi;
    if (lo < hi) records[static_cast<size_t>(lo++)] = records[static_cast<size_t>(hi)];
    while (lo < hi && order.NotAfter(records[static_cast<size_t>(lo)], pivot)) ++lo;
    if (lo < hi) records[static_cast<size_t>(hi--)] = records[static_cast<size_t>(lo)];
  }
  records[static_cast<size_t>(lo)] = std::move(pivot);
  return lo;
}

// The two sides are disjoint, so sorting the smaller one first by recursion and the larger one in
// the loop gives the same order as left-then-right recursion, with a depth that stays logarithmic.
void SortRange(ListRowRecords& records, long long from, long long to, const Ordering& order) {
  while (from < to) {
    long long mid = Partition(records, from, to, order);
    if (mid - from < to - mid) {
      SortRange(records, from, mid - 1, order);
      from = mid + 1;
    } else {
      SortRange(records, mid + 1, to, order);
      to = mid - 1;
    }
  }
}

}  // namespace

RecordField FieldOfKey(int key, int* column) {
  *column = 0;
  int k = key > 0 ? key : ~key;
  if (k == 1 || k == 0x800) return RecordField::Text;
  if (k == 2) return RecordField::Image;
  if (k == 3) return RecordField::CheckState;
  if (k == 4) return RecordField::Data;
  if (k & 0x800) {
    *column = k ^ 0x800;
    return RecordField::Column;
  }
  return RecordField::None;
}

int CompareRecords(const ListRowRecord& a, const ListRowRecord& b, RecordField field, int column) {
  switch (field) {
    case RecordField::Text: return CompareBytes(a.text, b.text);
    case RecordField::Image: return CompareNumbers(a.image, b.image);
    case RecordField::CheckState: return CompareNumbers(a.checkState, b.checkState);
    case RecordField::Data: return CompareNumbers<LONG_PTR>(a.data, b.data);
    case RecordField::Column: return CompareBytes(ColumnText(a, column), ColumnText(b, column));
    case RecordField::None: break;
  }
  return 0;
}

void SortRecordRange(ListRowRecords& records, size_t first, size_t last, int key) {
  if (key == 0 || key == -1 || first >= last || last >= records.size()) return;
  Ordering order{};
  order.field = FieldOfKey(key, &order.column);
  order.descending = key < 0;
  // A key that names no field leaves every record in place.
  if (order.field == RecordField::None) return;
  SortRange(records, static_cast<long long>(first), static_cast<long long>(last), order);
}
