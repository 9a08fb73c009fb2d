/*
 * Row helpers over the PDF job list control. Each appended row gets a new id from lastRowId,
 * stored in its item data. Passwords are kept in a map keyed by that id, so they follow the row as
 * indexes shift. Deleting a row removes its password and its cell colours along with it.
 */
#include "converter/pdf_rows.h"

#include <cstdlib>
#include <map>

#include "converter/globals.h"

namespace {

// Accepted passwords by row id. Rows that need none, or have none yet, have no entry.
std::map<PdfRowId, std::string>& Passwords() {
  static std::map<PdfRowId, std::string> passwords;
  return passwords;
}

// Incremented before use, so the first id is 1 and 0 stays free to mean no row.
PdfRowId lastRowId = 0;

}  // namespace

// Before the window is loaded, or after it is gone, calls receive an empty Ctl.
Ctl PdfFileList() { return FormAlive(PdfToImageWindowRef) ? Control(PdfToImageWindowRef, "超级列表框1") : Ctl{}; }

int PdfRowCount() { return ListRowCount(PdfFileList()); }

std::string PdfRowCell(int row, PdfListColumn column) { return ListCellText(PdfFileList(), row, column); }

// atoi reads leading digits, so "12abc" gives 12 and "abc" gives 0.
int PdfRowNumber(int row, PdfListColumn column) { return atoi(PdfRowCell(row, column).c_str()); }

std::string PdfRowPath(int row) { return PdfRowCell(row, PdfColPath); }

std::string PdfRowPassword(int row) {
  auto found = Passwords().find(PdfRowIdOf(row));
  return found == Passwords().end() ? std::string() : found->second;
}

PdfRowId PdfRowIdOf(int row) {
  // Out-of-range indexes return 0 and never reach the item data.
  if (row < 0 || row >= PdfRowCount()) return 0;
  return ListItemData(PdfFileList(), row);
}

int FindPdfRow(PdfRowId id) {
  if (id == 0) return -1;
  int count = PdfRowCount();
  // Linear scan: a row's index changes as earlier rows are deleted, while its id does not.
  for (int row = 0; row < count; ++row) {
    if (ListItemData(PdfFileList(), row) == id) return row;
  }
  return -1;
}

void SetPdfRowCell(int row, PdfListColumn column, const std::string& text) {
  ListSetCellText(PdfFileList(), row, column, text);
}

void SetPdfCellColours(int row, PdfListColumn column, COLORREF text, COLORREF back) {
  if (PdfListColours) PdfListColours->SetCellColours(row, column, text, back);
}

void RemovePdfCellColours(int row, PdfListColumn column) {
  if (PdfListColours) PdfListColours->RemoveCellColours(row, column);
}

int AppendPdfRow(const std::vector<std::string>& cells) {
  Ctl list = PdfFileList();
  int row = ListInsertRow(list, -1, cells.empty() ? std::string() : cells[0]);
  // A failed insert returns its negative index and takes no id.
  if (row < 0) return row;
  for (size_t column = 1; column < cells.size(); ++column) {
    ListSetCellText(list, row, static_cast<int>(column), cells[column]);
  }
  // The id is set last, so a row whose insert failed never consumes one.
  ListSetItemData(list, row, ++lastRowId);
  return row;
}

void SetPdfRowPassword(int row, const std::string& password) {
  PdfRowId id = PdfRowIdOf(row);
  // Rows without an id store nothing, so the map holds entries only for listed rows.
  if (id != 0) Passwords()[id] = password;
}

void DeletePdfRow(int row) {
  PdfRowId id = PdfRowIdOf(row);
  if (id == 0) return;
  ListDeleteRow(PdfFileList(), row);
  Passwords().erase(id);
  // The colour store is told of the deletion after the list row is gone.
  if (PdfListColours) PdfListColours->DeleteRowColours(row);
}

void DeleteAllPdfRows() {
  ListDeleteAll(PdfFileList());
  Passwords().clear();
  if (PdfListColours) PdfListColours->ClearCellColours();
}
