// Drives one list-view window ("SysListView32") through its ANSI messages, in this process or,
// in remote mode, in the process that owns the list: structures and texts carried by address
// are then copied into that process before the message and read back after it.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "controls/list_rows.h"
#include "controls/remote_memory.h"
#include "foundation/handles.h"

using IntList = std::vector<int>;

// Holds one attached list window together with its header, the remote flag, and the process handle
// and remote memory used in remote mode. Copying is deleted. Copy() builds a separate wrapper with
// its own duplicated process handle, and a move transfers the members.
class ListViewWrapper {
 public:
  ListViewWrapper() = default;
  ~ListViewWrapper() { Destroy(); }
  ListViewWrapper(ListViewWrapper&&) = default;
  ListViewWrapper(const ListViewWrapper&) = delete;
  ListViewWrapper& operator=(const ListViewWrapper&) = delete;

  void Destroy();
  ListViewWrapper Copy() const;
  // Returns false and changes nothing when the window's class differs from className.
  bool Attach(HWND list, int remote = 0, const std::string& className = "SysListView32");

  std::string GetItemText(int row, int column = 0, int capacity = 260);
  int GetItemImage(int row, int column = 0);
  int GetCheckState(int row);
  int GetItemIndent(int row);
  int GetItemCount();
  LPARAM GetItemData(int row);
  void SetItemText(int row, int column = 0, const std::string& text = "");
  void SetItemImage(int row, int column = 0, int image = 0);
  void SetCheckState(int row, int checkState = -1);
  void SetItemIndent(int row, int indent = 0);
  void SetItemData(int row, LPARAM data = 0);
  IntList GetSelectedRows();
  IntList GetCheckedRows();
  int GetSelectedCount();
  bool IsSelected(int row);
  void Select(int row);
  void Deselect(int row);
  int InsertItem(int row = -1, const std::string& text = "", int image = -1, int checkState = -1,
                 int indent = 0, LPARAM data = 0);
  // A start of nullopt or -1 appends. The records are copied and sorted by key before insertion.
  void InsertRows(std::optional<int> start, const ListRowRecords& records, int key = 0);
  // from and to are 1-based positions that default to the first and last record. A range outside
  // the list, or one where from is not below to, leaves the records unchanged.
  static void SortRecords(ListRowRecords& records, std::optional<int> from, std::optional<int> to, int key);
  LRESULT DeleteItem(int row);
  LRESULT DeleteAllItems();
  int FindText(const std::string& text, int start = 0, bool exact = false, bool wrap = false);
  int FindData(int start = 0, LPARAM data = 0, bool wrap = false);
  LRESULT EnsureVisible(int row);
  LRESULT Arrange();
  std::string GetColumnText(int column);
  int GetColumnAlign(int column);
  int GetColumnWidth(int column);
  int GetColumnImage(int column);
  bool GetColumnImageOnRight(int column);
  bool SetColumnText(int column, const std::string& text = "");
  void SetColumnWidth(int column, int width = 0);
  void SetColumnImage(int column, int image = 0);
  int GetColumnCount();
  int InsertColumn(int column = -1, const std::string& text = "", int width = 50, int align = 0,
                   int image = -1, bool imageOnRight = false);
  LRESULT DeleteColumn(int column);
  HWND EditLabel(int row);
  void GetAllRows(ListRowRecords& records);
  ListRowRecord GetRow(int row);
  COLORREF GetTextColor();
  LRESULT SetTextColor(COLORREF colour);
  LRESULT RedrawVisible();
  int GetTopIndex();
  int GetCountPerPage();
  COLORREF GetTextBkColor();
  LRESULT SetTextBkColor(COLORREF colour);
  COLORREF GetBkColor();
  LRESULT SetBkColor(COLORREF colour);
  int GetView();
  LRESULT SetView(int code);
  std::string GetBkImage();
  void SetBkImage(const std::string& path, bool tile = true);
  std::pair<int, int> ItemUnderCursor();
  DWORD GetItemSpacing();
  HWND GetEditControl();
  void GetItemSpacingXY(int& cx, int& cy, bool smallIcons = false);
  // Reads all rows, deletes them and reinserts them sorted on column. An order of nullopt or 1
  // keeps the plain key, and any other value inverts it.
  void RebuildRows(int column, std::optional<int> order = std::nullopt);
  bool SingleSelection(std::optional<bool> on = std::nullopt);
  int GetSelectedIndex();
  void SelectOnly(int row);
  // A header of 1 writes a header row of column texts. Returns false when the list has no columns
  // or no rows, or when the file can't be created.
  bool ExportHtml(const std::string& path, std::optional<int> header = std::nullopt);
  // Both only flip the flag. The process handle and memory stay as Attach left them.
  void SetRemote() { remote_ = 1; }
  void ClearRemote() { remote_ = 0; }
  LRESULT GetItemPosition(int row, POINT& point);

  HWND list() const { return list_; }
  // Null until GetColumnCount has run, which refreshes it.
  HWND header() const { return header_; }
  bool remote() const { return remote_ != 0; }
  HANDLE process() const { return process_.get(); }

 private:
  class RemoteBlock;
  struct Text;
  LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  // textField points at the structure's string pointer, and text carries the string out or
  // receives it back. failure is what insertions and searches treat as failed, -1 because 0 is a
  // valid index. sharedBlock lets a run of calls reuse one remote buffer, as InsertRows does.
  template <typename S>
  LRESULT SendStruct(UINT message, WPARAM wParam, S& data, LPSTR* textField = nullptr, Text* text = nullptr,
                     LRESULT failure = 0, RemoteBlock* sharedBlock = nullptr);
  LRESULT SendItem(UINT message, WPARAM wParam, LVITEMA& item, Text* text = nullptr, LRESULT failure = 0);
  LVCOLUMNA QueryColumn(int column, UINT mask, LRESULT* result);
  int InsertRecord(int row, const ListRowRecord& record, RemoteBlock* block);
  void InsertSubItems(int row, const ListRowRecord& record, RemoteBlock* block);

  HWND list_ = nullptr;
  HWND header_ = nullptr;
  // Nonzero selects remote mode. It is set by Attach, SetRemote and ClearRemote.
  int remote_ = 0;
  RemoteProcessMemory memory_;
  // Handle of the process that owns the list, opened by Attach. Each wrapper closes its own.
  UniqueHandle process_;
};

// The integer list as the VARIANT of type VT_ARRAY | VT_I4 that a caller of a VARIANT wants.
class IntListVariant {
 public:
  explicit IntListVariant(const IntList& values);
  ~IntListVariant() { VariantClear(&value_); }
  IntListVariant(const IntListVariant&) = delete;
  IntListVariant& operator=(const IntListVariant&) = delete;
  // The variant stays owned by this object, which clears it on destruction, so a reader must not
  // clear it.
  const VARIANT& get() const { return value_; }

 private:
  VARIANT value_;
};

// Replaces &, <, > and " with their HTML entities. Every other byte passes through unchanged.
std::string EscapeHtml(const std::string& text);
