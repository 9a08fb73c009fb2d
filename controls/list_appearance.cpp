/*
 * Gives a report list view per-cell colours, a fixed row height and an owner-drawn header by
 * subclassing the windows around it, without owning any of them. The parent's subclass is
 * installed by Attach. It answers the list's custom-draw notifications from the ColourDocument
 * kept for that list in records_, answers item measuring with rowHeight_, and can drop the
 * parent's frame. SetHeaderStyle adds a subclass on the list, which receives the header's
 * WM_DRAWITEM, and one on the header, whose layout height it overrides. SetWindows must come
 * first, because every later call works on the stored parent_ and list_, and Destroy removes all
 * three subclasses.
 */
#include "controls/list_appearance.h"

#include <cmath>

#include "foundation/handles.h"

namespace {

// These functions hand the subclass callback on to the member procedures. The reference data is
// the object pointer given when hooking; the id argument is ignored here.
LRESULT CALLBACK ParentSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR self) {
  return reinterpret_cast<ListViewAppearance*>(self)->ParentWindowProc(window, message, wParam, lParam);
}

LRESULT CALLBACK ListSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR self) {
  return reinterpret_cast<ListViewAppearance*>(self)->ListWindowProc(window, message, wParam, lParam);
}

LRESULT CALLBACK HeaderSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR self) {
  return reinterpret_cast<ListViewAppearance*>(self)->HeaderWindowProc(window, message, wParam, lParam);
}

// Background for header items that have no colour record; their caption is then drawn in black.
constexpr COLORREF kSilver = RGB(0xC0, 0xC0, 0xC0);

}  // namespace

// Returns a pointer into the map, which stays valid only until the document next changes, since
// DeleteRow replaces the whole map.
const CellColours* ColourDocument::Find(int row, int column) const {
  auto it = cells_.find({row, column});
  return it == cells_.end() ? nullptr : &it->second;
}

// Rebuilds into a fresh map because the keys of later rows change and map keys cannot be edited in
// place. Example: cells (0,2),(1,1),(1,2),(3,1) with row 1 deleted become (0,2),(2,1). It returns
// false when no cell is at or below the row, such as row 7 there, so callers can skip the repaint.
bool ColourDocument::DeleteRow(int row) {
  bool changed = false;
  std::map<std::pair<int, int>, CellColours> kept;
  for (const auto& [cell, colours] : cells_) {
    auto [cellRow, column] = cell;
    if (cellRow == row) {
      changed = true;
      continue;
    }
    if (cellRow > row) {
      changed = true;
      --cellRow;
    }
    kept[{cellRow, column}] = colours;
  }
  cells_.swap(kept);
  return changed;
}

ListViewAppearance::ListViewAppearance() : headerItem_{}, headerText_(256, '\0') {}

// Unhooks the parent, then the header and list subclasses, and drops this object's references to
// the colour documents; copies holding the same documents keep them alive.
void ListViewAppearance::Destroy() {
  Detach();
  ReleaseHeader();
  records_.clear();
}

std::unique_ptr<ListViewAppearance> ListViewAppearance::Copy() const {
  // The copy shares the colour documents but subclasses nothing until it is attached itself.
  auto copy = std::make_unique<ListViewAppearance>();
  // The hooked flags are not copied, so the copy's Destroy finds nothing to unhook and the
  // original's subclasses stay in place.
  copy->records_ = records_;
  copy->rowHeight_ = rowHeight_;
  copy->list_ = list_;
  copy->parent_ = parent_;
  copy->headerHeight_ = headerHeight_;
  copy->headerColours_ = headerColours_;
  copy->headerItemCount_ = headerItemCount_;
  copy->noFrame_ = noFrame_;
  return copy;
}

// The flag guards against removing a subclass twice or removing one that was never set; this
// object is passed as the id, matching the id given to SetWindowSubclass.
void ListViewAppearance::Unhook(HWND window, SUBCLASSPROC procedure, bool& hooked) {
  if (!hooked) return;
  RemoveWindowSubclass(window, procedure, reinterpret_cast<UINT_PTR>(this));
  hooked = false;
}

void ListViewAppearance::SetWindows(HWND parent, HWND list) {
  parent_ = parent;
  list_ = list;
}

void ListViewAppearance::Detach() { Unhook(parent_, ParentSubclass, parentHooked_); }

// Clears the colour records on every call, even when the parent is already hooked, so attaching
// again starts with no cell colours. The flag records whether SetWindowSubclass succeeded.
void ListViewAppearance::Attach() {
  records_.clear();
  if (parentHooked_) return;
  parentHooked_ = SetWindowSubclass(parent_, ParentSubclass, reinterpret_cast<UINT_PTR>(this),
                                    reinterpret_cast<DWORD_PTR>(this)) != FALSE;
}

// Null until a colour has been set for that list, and again after ClearCellColours.
const ColourDocument* ListViewAppearance::DocumentOf(HWND list) const {
  for (const ListColourRecord& record : records_) {
    if (record.list == list) return record.document.get();
  }
  return nullptr;
}

// Keys by the current list_, takes the last matching record, and creates a document on first use.
// Setting a cell twice overwrites it, so each cell has at most one entry. The whole list is
// invalidated so the next custom draw picks up the new colours.
void ListViewAppearance::SetCellColours(int row, int column, COLORREF text, COLORREF back) {
  ListColourRecord* found = nullptr;
  for (ListColourRecord& record : records_) {
    if (record.list == list_) found = &record;
  }
  if (!found) {
    records_.push_back({list_, std::make_shared<ColourDocument>(parent_, list_)});
    found = &records_.back();
  }
  found->document->Set(row, column, {text, back});
  InvalidateRect(list_, nullptr, TRUE);
}

// Repaints only when an entry was actually removed, so removing an uncoloured cell leaves no
// update region.
void ListViewAppearance::RemoveCellColours(int row, int column) {
  for (ListColourRecord& record : records_) {
    if (record.list == list_ && record.document->Remove(row, column)) InvalidateRect(list_, nullptr, TRUE);
  }
}

// Call this after the list row itself has been deleted; otherwise the colours stay at their
// indices and land on whatever row now holds that index.
void ListViewAppearance::DeleteRowColours(int row) {
  for (ListColourRecord& record : records_) {
    if (record.list == list_ && record.document->DeleteRow(row)) InvalidateRect(list_, nullptr, TRUE);
  }
}

void ListViewAppearance::ClearCellColours() {
  // Walks backwards so that erasing an element does not shift the indices still to be visited.
  for (size_t i = records_.size(); i-- > 0;) {
    if (records_[i].list != list_) continue;
    records_.erase(records_.begin() + static_cast<ptrdiff_t>(i));
    InvalidateRect(list_, nullptr, TRUE);
  }
}

// Runs for every NM_CUSTOMDRAW reaching the parent but acts only when the sender is a list with a
// record. Asking for item and then sub-item notifications lets each cell get its own colours. A
// cell without an entry gets the list's own text and background colours written back, so colours
// set for an earlier cell do not carry over to it.
LRESULT ListViewAppearance::OnCustomDraw(HWND parent, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
  for (const ListColourRecord& record : records_) {
    if (draw->nmcd.hdr.hwndFrom != record.list) continue;
    switch (draw->nmcd.dwDrawStage) {
      case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
      case CDDS_ITEMPREPAINT: return CDRF_NOTIFYSUBITEMDRAW;
      case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
        const CellColours* cell = record.document->Find(static_cast<int>(draw->nmcd.dwItemSpec), draw->iSubItem);
        if (cell) {
          draw->clrText = cell->text;
          draw->clrTextBk = cell->back;
          return CDRF_DODEFAULT;
        }
        draw->clrText = static_cast<COLORREF>(SendMessageA(record.list, LVM_GETTEXTCOLOR, 0, 0));
        draw->clrTextBk = static_cast<COLORREF>(SendMessageA(record.list, LVM_GETBKCOLOR, 0, 0));
        break;
      }
      default: break;
    }
  }
  // Senders without a record, and the uncoloured sub-item stage, go on to the next procedure in
  // the chain.
  return DefSubclassProc(parent, message, wParam, lParam);
}

LRESULT ListViewAppearance::ParentWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NOTIFY:
      if (reinterpret_cast<NMHDR*>(lParam)->code == static_cast<UINT>(NM_CUSTOMDRAW))
        return OnCustomDraw(window, message, wParam, lParam);
      break;
    case WM_MEASUREITEM:
      // Answers every WM_MEASUREITEM with rowHeight_, whatever control sent it, and still passes
      // the message on.
      reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = static_cast<UINT>(rowHeight_);
      break;
    case WM_NCCALCSIZE:
      // Returning without touching the proposed rectangle leaves the client area equal to the
      // whole window, so the parent shows no frame.
      if (noFrame_) return 1;
      break;
    case WM_NCDESTROY:
      // The window goes before the object: nothing is left to put back.
      Unhook(window, ParentSubclass, parentHooked_);
      break;
    default: break;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

// Works only while the parent is hooked, since the height comes from ParentWindowProc's
// WM_MEASUREITEM branch. The owner-draw style is set just long enough for the list to take the new
// height. The original style is then put back, and LVM_UPDATE lays the rows out again.
void ListViewAppearance::SetRowHeight(int height) {
  rowHeight_ = height;
  LONG style = GetWindowLongA(list_, GWL_STYLE);
  SetWindowLongA(list_, GWL_STYLE, style | LVS_OWNERDRAWFIXED);
  // An owner-drawn list asks its parent for the item height when its position changes.
  WINDOWPOS position{};
  position.hwnd = list_;
  SendMessageA(list_, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position));
  SetWindowLongA(list_, GWL_STYLE, style);
  SendMessageA(list_, LVM_UPDATE, 0, 0);
}

// Reads the header handle and item count from the list on each call, so header items added later
// are not made owner-drawn. The list is hooked because the header sends WM_DRAWITEM to its parent,
// the list. The header is hooked to force its layout height.
void ListViewAppearance::SetHeaderStyle(int height, const std::vector<HeaderColourRecord>& colours) {
  headerHeight_ = height;
  headerColours_ = colours;
  header_ = reinterpret_cast<HWND>(SendMessageA(list_, LVM_GETHEADER, 0, 0));
  headerItemCount_ = static_cast<int>(SendMessageA(header_, HDM_GETITEMCOUNT, 0, 0));
  UINT_PTR id = reinterpret_cast<UINT_PTR>(this);
  DWORD_PTR self = reinterpret_cast<DWORD_PTR>(this);
  if (!listHooked_) listHooked_ = SetWindowSubclass(list_, ListSubclass, id, self) != FALSE;
  if (!headerHooked_) headerHooked_ = SetWindowSubclass(header_, HeaderSubclass, id, self) != FALSE;
  MakeHeaderOwnerDrawn();
  SendMessageA(list_, LVM_UPDATE, 0, 0);
}

// With headerColours_ cleared, items still owner-drawn fall back to black on silver; unhooking the
// header lets its next layout return to its own height.
void ListViewAppearance::ReleaseHeader() {
  headerColours_.clear();
  Unhook(header_, HeaderSubclass, headerHooked_);
  Unhook(list_, ListSubclass, listHooked_);
}

// Returns the first record for the column; a column of -1 in the answer means none was found, and
// callers test for it.
HeaderColourRecord ListViewAppearance::FindHeaderColours(int column) const {
  for (const HeaderColourRecord& record : headerColours_) {
    if (record.column == column) return record;
  }
  return {-1, 0, 0};
}

// Setting only HDI_FORMAT with fmt HDF_OWNERDRAW replaces each item's whole format, so the header
// sends WM_DRAWITEM for every item. Does nothing before SetHeaderStyle has found a header.
void ListViewAppearance::MakeHeaderOwnerDrawn() {
  if (!header_) return;
  headerItem_.mask = HDI_FORMAT;
  headerItem_.fmt = HDF_OWNERDRAW;
  for (int i = 0; i < headerItemCount_; ++i) {
    SendMessageA(header_, HDM_SETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&headerItem_));
  }
}

// Fills the item rectangle with the back colour, then draws the caption centred on one line in the
// text colour over a transparent background. Example: with records for columns 0 and 2, item 1
// gets a silver fill and a black caption.
void ListViewAppearance::DrawHeaderItem(const DRAWITEMSTRUCT& item) {
  HeaderColourRecord colours = FindHeaderColours(static_cast<int>(item.itemID));
  if (colours.column == -1) colours = {-1, RGB(0, 0, 0), kSilver};
  {
    // The brush's owner goes out of scope right after the fill.
    UniqueBrush brush(CreateSolidBrush(colours.back));
    FillRect(item.hDC, &item.rcItem, brush.get());
  }
  COLORREF previous = ::SetTextColor(item.hDC, colours.text);
  SetBkMode(item.hDC, TRANSPARENT);
  // The member buffer is cleared each time, so a shorter caption leaves no tail of the previous
  // one.
  headerText_.assign(256, '\0');
  headerItem_.mask = HDI_TEXT;
  headerItem_.cchTextMax = 100;
  headerItem_.pszText = headerText_.data();
  SendMessageA(header_, HDM_GETITEMA, item.itemID, reinterpret_cast<LPARAM>(&headerItem_));
  RECT box = item.rcItem;
  DrawTextA(item.hDC, headerText_.data(), -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  ::SetTextColor(item.hDC, previous);
}

// Receives the header's WM_DRAWITEM because the header is the list's child; the message is still
// passed on after drawing.
LRESULT ListViewAppearance::ListWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DRAWITEM) DrawHeaderItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
  if (message == WM_NCDESTROY) Unhook(window, ListSubclass, listHooked_);
  return DefSubclassProc(window, message, wParam, lParam);
}

LRESULT ListViewAppearance::HeaderWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Unhooks on WM_NCDESTROY before forwarding, as the parent and list procedures do.
  if (message == WM_NCDESTROY) Unhook(window, HeaderSubclass, headerHooked_);
  LRESULT result = DefSubclassProc(window, message, wParam, lParam);
  // The header answers HDM_LAYOUT first. Its result is then overwritten so that the header takes
  // headerHeight_ pixels and the list rows start below it.
  if (message == HDM_LAYOUT) {
    auto* layout = reinterpret_cast<HDLAYOUT*>(lParam);
    layout->prc->top = headerHeight_;
    layout->pwpos->cy = headerHeight_;
  }
  return result;
}

// With top set, the list is at the start when nPos is 0. Otherwise the end of the visible page,
// nPos + nPage, must equal nMax + 1: nMax 59, nPage 20 and nPos 40 give 60 = 60. If GetScrollInfo
// fails, the zeroed record gives 0 against 1 and reports not at the end.
bool ListViewAppearance::IsScrolledToEnd(bool top) {
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_ALL;
  GetScrollInfo(list_, SB_VERT, &info);
  if (top) return info.nPos == 0;
  double end = static_cast<double>(info.nPage) + info.nPos;
  // Both sides are whole numbers, so the tolerance makes this an equality test.
  return std::fabs(end - (static_cast<double>(info.nMax) + 1)) < 1e-7;
}
