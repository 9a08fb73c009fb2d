// The rows of the PDF job list (超级列表框1 of the PDF job window), one PDF each. The cells hold
// what the user sees; a row's accepted password is kept beside the list under an id stored in the
// row's item data, so it is never shown and goes wherever its row goes. UI thread only.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "runtime/runtime.h"

enum PdfListColumn {
  PdfColPath = 0,        // full path, in a hidden column
  PdfColFileName = 1,
  PdfColSize = 2,
  PdfColPageCount = 3,   // "0" while a needed password is missing
  PdfColStartPage = 4,
  PdfColEndPage = 5,
  PdfColPassword = 6,    // "-", "双击设置密码" or the accepted password masked
  PdfColStatus = 7,      // "等待处理", "转换成功", "转换失败"
};
constexpr int kPdfListColumnCount = 8;

// A row's identity for as long as it is listed; never reused, never 0.
using PdfRowId = LPARAM;

Ctl PdfFileList();   // empty until the window is loaded
int PdfRowCount();
std::string PdfRowCell(int row, PdfListColumn column);
int PdfRowNumber(int row, PdfListColumn column);   // the cell read as a decimal number; 0 for other text
std::string PdfRowPath(int row);
std::string PdfRowPassword(int row);   // "" when the row needs none or has none yet
PdfRowId PdfRowIdOf(int row);          // 0 when there is no such row
int FindPdfRow(PdfRowId id);           // the row's index now, -1 once it is gone

void SetPdfRowCell(int row, PdfListColumn column, const std::string& text);
void SetPdfCellColours(int row, PdfListColumn column, COLORREF text, COLORREF back);
void RemovePdfCellColours(int row, PdfListColumn column);   // the list's own colours again
// Appends a row with the cells given from column 0 on; the new row's index.
int AppendPdfRow(const std::vector<std::string>& cells);
void SetPdfRowPassword(int row, const std::string& password);
// Rows go with their passwords and cell colours; the colours of later rows move up with them.
void DeletePdfRow(int row);
void DeleteAllPdfRows();
