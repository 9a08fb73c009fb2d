// One list row as a value, and the ordering of row records by one field.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct ListRowRecord {
  std::string text;
  int image = 0;
  int checkState = 0;
  LPARAM data = 0;
  int indent = 0;
  std::vector<std::string> texts;   // entry k: column k + 1
  std::vector<int> images;          // entry k: column k + 1
};

using ListRowRecords = std::vector<ListRowRecord>;

// Key rule: 0 and -1 do not sort; a positive key ascends by itself, a negative one descends by its
// complement. 1 or 0x800 text, 2 image, 3 check state, 4 data, 0x800 + n the text of column n.
enum class RecordField { None, Text, Image, CheckState, Data, Column };
RecordField FieldOfKey(int key, int* column);
int CompareRecords(const ListRowRecord& a, const ListRowRecord& b, RecordField field, int column);
void SortRecordRange(ListRowRecords& records, size_t first, size_t last, int key);
