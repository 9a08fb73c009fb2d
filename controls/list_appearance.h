// Changes how one report list looks without owning it: per-cell text and background colours, a
// fixed row height, and an owner-drawn column header with per-column colours and a forced height.
// The list's parent (always) and the list and its header (with the header style) are subclassed;
// every subclass is removed again on release, in any order relative to other components.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

struct CellColours {
  COLORREF text;
  COLORREF back;
};

// The colours of one list's cells, by row and column index (not by row content). In memory only.
class ColourDocument {
 public:
  ColourDocument(HWND parent, HWND list) : parent_(parent), list_(list) {}
  void Set(int row, int column, CellColours colours) { cells_[{row, column}] = colours; }
  bool Remove(int row, int column) { return cells_.erase({row, column}) != 0; }
  // For a deleted list row: drops its colours and moves those of every later row up one row.
  bool DeleteRow(int row);
  const CellColours* Find(int row, int column) const;
  size_t Count() const { return cells_.size(); }
  HWND parent() const { return parent_; }
  HWND list() const { return list_; }

 private:
  HWND parent_;
  HWND list_;
  std::map<std::pair<int, int>, CellColours> cells_;
};

struct ListColourRecord {
  HWND list;
  std::shared_ptr<ColourDocument> document;   // shared by copies of the owner
};

struct HeaderColourRecord {
  int column;   // header item index; -1 in the answer of FindHeaderColours when none is found
  COLORREF text;
  COLORREF back;
};

class ListViewAppearance {
 public:
  ListViewAppearance();
  ~ListViewAppearance() { Destroy(); }
  ListViewAppearance(const ListViewAppearance&) = delete;
  ListViewAppearance& operator=(const ListViewAppearance&) = delete;

  void Destroy();
  std::unique_ptr<ListViewAppearance> Copy() const;
  LRESULT ParentWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT ListWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HeaderWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void SetWindows(HWND parent, HWND list);
  void Detach();
  void Attach();
  void SetCellColours(int row, int column, COLORREF text, COLORREF back);
  void RemoveCellColours(int row, int column);
  void ClearCellColours();
  void DeleteRowColours(int row);   // after the list's row was deleted; see ColourDocument::DeleteRow
  void SetRowHeight(int height);
  void SetNoParentFrame(bool flag) { noFrame_ = flag; }
  void ReservedA() {}
  void SetHeaderStyle(int height, const std::vector<HeaderColourRecord>& colours);
  void ReleaseHeader();
  HeaderColourRecord FindHeaderColours(int column) const;
  void MakeHeaderOwnerDrawn();
  void ReservedB() {}
  bool IsScrolledToEnd(bool top);

  const ColourDocument* DocumentOf(HWND list) const;
  HWND header() const { return header_; }

 private:
  LRESULT OnCustomDraw(HWND parent, UINT message, WPARAM wParam, LPARAM lParam);
  void DrawHeaderItem(const DRAWITEMSTRUCT& item);
  void Unhook(HWND window, SUBCLASSPROC procedure, bool& hooked);

  std::vector<ListColourRecord> records_;
  bool parentHooked_ = false;
  int rowHeight_ = 0;
  HWND list_ = nullptr;
  HWND parent_ = nullptr;
  int headerHeight_ = 0;
  std::vector<HeaderColourRecord> headerColours_;
  HWND header_ = nullptr;
  bool listHooked_ = false;
  bool headerHooked_ = false;
  HDITEMA headerItem_;
  std::vector<char> headerText_;
  int headerItemCount_ = 0;
  bool noFrame_ = false;
};
