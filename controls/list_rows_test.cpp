/*
 * Checks how row records are ordered by a key, and how rows are read, inserted and rebuilt through
 * ListViewWrapper on a real list. The sort is compared with a plain recursive quicksort that uses
 * the same partition, because records with equal keys could end in a different order under a
 * different recursion. A thread with a small stack checks that an already sorted list does not
 * recurse deeply. The list checks run once with Attach given 0 and once with 1.
 */
#include "controls/list_rows.h"

#include <gtest/gtest.h>

#include <random>

#include "controls/list_test_window.h"
#include "controls/list_view.h"

namespace {

ListRowRecord Record(const std::string& text, int image = 0, int check = 0, LPARAM data = 0,
                     std::vector<std::string> texts = {}) {
  ListRowRecord r;
  r.text = text;
  r.image = image;
  r.checkState = check;
  r.data = data;
  r.texts = std::move(texts);
  // Sub-item images default to zero, one for each column text.
  r.images.assign(r.texts.size(), 0);
  return r;
}

std::vector<std::string> TextsOf(const ListRowRecords& records) {
  std::vector<std::string> out;
  for (const auto& r : records) out.push_back(r.text);
  return out;
}

std::vector<LPARAM> DataOf(const ListRowRecords& records) {
  std::vector<LPARAM> out;
  for (const auto& r : records) out.push_back(r.data);
  return out;
}

// The ordering as first written: plain recursion into both sides after the same partition.
void ReferenceSort(ListRowRecords& r, int from, int to, int key) {
  // Indices are one-based and inclusive, so r[i - 1] is element i; the same keys that
  // SortRecordRange refuses are refused here.
  if (key == 0 || key == -1 || from >= to) return;
  int column = 0;
  RecordField field = FieldOfKey(key, &column);
  if (field == RecordField::None) return;
  bool down = key < 0;
  auto cmp = [&](const ListRowRecord& a, const ListRowRecord& b) { return CompareRecords(a, b, field, column); };
  int lo = from, hi = to;
  // The first element of the range is the pivot, and the hole it leaves is filled from alternate
  // ends, as Partition does.
  ListRowRecord pivot = r[lo - 1];
  while (lo < hi) {
    while (lo < hi && (down ? cmp(r[hi - 1], pivot) <= 0 : cmp(r[hi - 1], pivot) >= 0)) --hi;
    if (lo < hi) r[lo++ - 1] = r[hi - 1];
    while (lo < hi && (down ? cmp(r[lo - 1], pivot) >= 0 : cmp(r[lo - 1], pivot) <= 0)) ++lo;
    if (lo < hi) r[hi-- - 1] = r[lo - 1];
  }
  r[lo - 1] = pivot;
  ReferenceSort(r, from, lo - 1, key);
  ReferenceSort(r, lo + 1, to, key);
}

TEST(SortRecords, KeysPickTheFieldAndTheDirection) {
  struct Case {
    int key;
    std::vector<std::string> expected;
  };
  // Texts b, B, a carry images 1, 3, 2, check states 1, -1, 0, data 20, -5, 7 and column 1 "y", "z", "x".
  const Case cases[] = {
      {1, {"B", "a", "b"}},     {-2, {"b", "a", "B"}},     {0x800, {"B", "a", "b"}}, {0, {"b", "B", "a"}},
      {-1, {"b", "B", "a"}},    {5, {"b", "B", "a"}},      {2, {"b", "a", "B"}},     {~2, {"B", "a", "b"}},
      {3, {"B", "a", "b"}},     {4, {"B", "a", "b"}},      {~4, {"b", "a", "B"}},    {0x801, {"a", "b", "B"}},
      {~0x801, {"B", "b", "a"}}, {0x802, {"b", "B", "a"}},
  };
  // Traced: key 1 orders bytes, so B (0x42) comes before a and b; -2 is the complement of 1 and
  // reverses that; 0, -1 and 5 leave b, B, a as given; 3 orders check states -1, 0, 1; 0x802 names
  // a column no record has, so all records compare equal and the order stays.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ListRowRecords records = {Record("b", 1, 1, 20, {"y"}), Record("B", 3, -1, -5, {"z"}),
                              Record("a", 2, 0, 7, {"x"})};
    ListViewWrapper::SortRecords(records, std::nullopt, std::nullopt, c.key);
    EXPECT_EQ(TextsOf(records), c.expected);
  }
}

TEST(SortRecords, RangesAreOneBasedAndInclusive) {
  ListRowRecords records = {Record("d"), Record("c"), Record("b"), Record("a")};
  // Positions 2 to 3 hold c and b, so only they swap; the next three calls give a one-element
  // range, a reversed one and one past the end, and change nothing.
  ListViewWrapper::SortRecords(records, 2, 3, 1);
  EXPECT_EQ(TextsOf(records), (std::vector<std::string>{"d", "b", "c", "a"}));
  ListViewWrapper::SortRecords(records, 3, 3, 1);
  ListViewWrapper::SortRecords(records, 4, 2, 1);
  ListViewWrapper::SortRecords(records, 0, 9, 1);
  EXPECT_EQ(TextsOf(records), (std::vector<std::string>{"d", "b", "c", "a"}));
}

TEST(SortRecords, TextsCompareAsUnsignedBytes) {
  // The bytes of 中 have the high bit set, so they sort after every ASCII text; the empty text and
  // the prefix a come first.
  ListRowRecords records = {Record("中"), Record("ab"), Record(""), Record("a"), Record("Z")};
  ListViewWrapper::SortRecords(records, std::nullopt, std::nullopt, 1);
  EXPECT_EQ(TextsOf(records), (std::vector<std::string>{"", "Z", "a", "ab", "中"}));
}

TEST(SortRecords, SameOrderAsPlainRecursionWithEqualKeys) {
  std::mt19937 random(8);
  for (int round = 0; round < 20; ++round) {
    ListRowRecords records;
    // Only five letters across 200 records make many equal keys, and data holds the original
    // position so that the two results can be compared record by record.
    for (int i = 0; i < 200; ++i) records.push_back(Record(std::string(1, char('a' + random() % 5)), 0, 0, i));
    ListRowRecords expected = records;
    // Keys alternate between 1 and -2, that is, text ascending and text descending.
    int key = round % 2 ? 1 : -2;
    ReferenceSort(expected, 1, static_cast<int>(expected.size()), key);
    ListViewWrapper::SortRecords(records, std::nullopt, std::nullopt, key);
    EXPECT_EQ(DataOf(records), DataOf(expected));
  }
}

// Sorting by ascending text and then by descending text runs both passes on input already in
// order, where a first-element pivot splits off one record at a time.
DWORD WINAPI SortSortedList(void* parameter) {
  auto* records = static_cast<ListRowRecords*>(parameter);
  ListViewWrapper::SortRecords(*records, std::nullopt, std::nullopt, 0x800);
  ListViewWrapper::SortRecords(*records, std::nullopt, std::nullopt, ~0x800);
  return 0;
}

TEST(SortRecords, AnAlreadySortedListNeedsNoDeepRecursion) {
  ListRowRecords records;
  char name[16];
  for (int i = 0; i < 5000; ++i) {
    // Zero-padded names make byte order match numeric order.
    wsprintfA(name, "%05d", i);
    records.push_back(Record(name, 0, 0, i));
  }
  // A 64 KB stack holds a few hundred levels of this sort, not five thousand.
  UniqueHandle thread(CreateThread(nullptr, 64 * 1024, SortSortedList, &records, STACK_SIZE_PARAM_IS_A_RESERVATION,
                                   nullptr));
  ASSERT_TRUE(thread);
  ASSERT_EQ(WaitForSingleObject(thread.get(), 20000), WAIT_OBJECT_0);
  // The code starts nonzero so that a failed GetExitCodeThread does not pass as success.
  DWORD code = 1;
  GetExitCodeThread(thread.get(), &code);
  ASSERT_EQ(code, 0u);
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(records[static_cast<size_t>(i)].data, 4999 - i);
}

struct RowsFixture {
  ListTestWindow window{LVS_REPORT | LVS_SHOWSELALWAYS};
  ListViewWrapper wrapper;
  explicit RowsFixture(int remote) {
    window.AddColumns({"A", "B", "C"});
    // Lists keep sub-item images only with this style.
    SendMessageA(window.list(), LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_SUBITEMIMAGES, LVS_EX_SUBITEMIMAGES);
    wrapper.Attach(window.list(), remote);
  }
};

void CheckRecords(int remote) {
  SCOPED_TRACE(remote ? "remote" : "local");
  RowsFixture f(remote);
  ListRowRecords input = {Record("b", 1, 1, 20, {"y", "中文"}), Record("c", 3, -1, -5, {"z"}),
                          Record("a", 2, 0, 7, {"x", "w"})};
  input[0].indent = 2;
  input[0].images = {4, 5};
  ListRowRecords before = input;
  f.window.AddRow({"first", "f1", "f2"});
  // The new rows go after the existing first row, ordered by text as a, b, c, while the caller's
  // vector keeps its own order.
  f.wrapper.InsertRows(std::nullopt, input, 1);
  EXPECT_EQ(TextsOf(input), TextsOf(before)) << "the caller's array keeps its order";
  ASSERT_EQ(f.window.RowCount(), 4);
  EXPECT_EQ(f.window.Cell(0, 0), "first");
  EXPECT_EQ(f.window.Cell(1, 0), "a");
  EXPECT_EQ(f.window.Cell(3, 2), "");   // "c" carries one column text only

  ListRowRecord row = f.wrapper.GetRow(2);
  EXPECT_EQ(row.text, "b");
  EXPECT_EQ(row.image, 1);
  EXPECT_EQ(row.checkState, 1);
  EXPECT_EQ(row.data, 20);
  EXPECT_EQ(row.indent, 2);
  EXPECT_EQ(row.texts, (std::vector<std::string>{"y", "中文"}));
  EXPECT_EQ(row.images, (std::vector<int>{4, 5}));
  EXPECT_EQ(f.wrapper.GetRow(3).checkState, -1);

  // A row past the end reads back as empty texts and zero images, with one entry for each column
  // after the first.
  ListRowRecord missing = f.wrapper.GetRow(42);
  EXPECT_EQ(missing.text, "");
  EXPECT_EQ(missing.texts, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(missing.images, (std::vector<int>{0, 0}));

  f.window.SetCell(0, 0, std::string(300, 'q'));
  f.window.SetCell(0, 2, std::string(300, 'r'));
  ListRowRecord longRow = f.wrapper.GetRow(0);
  // A 300-character cell comes back cut to 254 characters, both in the first column and in a later
  // one.
  EXPECT_EQ(longRow.text, std::string(254, 'q'));
  EXPECT_EQ(longRow.texts[1], std::string(254, 'r'));

  ListRowRecords all;
  f.wrapper.GetAllRows(all);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[3].text, "c");
}

TEST(ListRowRecords, ReadAndInsertLocal) { CheckRecords(0); }
TEST(ListRowRecords, ReadAndInsertRemote) { CheckRecords(1); }

void CheckRebuild(int remote) {
  SCOPED_TRACE(remote ? "remote" : "local");
  RowsFixture f(remote);
  ListRowRecords input = {Record("r1", 1, 1, 10, {"b", "1"}), Record("r2", 2, 0, 20, {"c", "2"}),
                          Record("r3", 3, -1, 30, {"a", "3"})};
  for (size_t i = 0; i < input.size(); ++i) {
    input[i].indent = static_cast<int>(i);
    input[i].images = {static_cast<int>(i) + 5, 0};
  }
  f.wrapper.InsertRows(-1, input);
  f.wrapper.Select(1);
  // With column-1 texts b, c, a, rebuilding with 1 gives rows r3, r1, r2 (data 30, 10, 20), and
  // each row keeps all its fields.
  f.wrapper.RebuildRows(1);
  ListRowRecords rows;
  f.wrapper.GetAllRows(rows);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(DataOf(rows), (std::vector<LPARAM>{30, 10, 20}));
  for (const ListRowRecord& r : rows) {
    const ListRowRecord& original = input[static_cast<size_t>(r.data / 10 - 1)];
    EXPECT_EQ(r.text, original.text);
    EXPECT_EQ(r.image, original.image);
    EXPECT_EQ(r.checkState, original.checkState);
    EXPECT_EQ(r.indent, original.indent);
    EXPECT_EQ(r.texts, original.texts);
    EXPECT_EQ(r.images, original.images);
  }
  EXPECT_EQ(f.wrapper.GetSelectedCount(), 0) << "the selection is dropped";
  // Adding 2 reverses that order to c, b, a (20, 10, 30); 0 with 1 orders by the row texts r1, r2,
  // r3.
  f.wrapper.RebuildRows(1, 2);
  f.wrapper.GetAllRows(rows);
  EXPECT_EQ(DataOf(rows), (std::vector<LPARAM>{20, 10, 30}));
  f.wrapper.RebuildRows(0, 1);
  f.wrapper.GetAllRows(rows);
  EXPECT_EQ(DataOf(rows), (std::vector<LPARAM>{10, 20, 30}));
}

TEST(ListRowRecords, RebuildAscendingAndDescendingLocal) { CheckRebuild(0); }
TEST(ListRowRecords, RebuildAscendingAndDescendingRemote) { CheckRebuild(1); }

}  // namespace
