/*
 * Shows an in-place editor over a list cell. Init fixes the row height. RegisterEditBox and
 * RegisterComboBox hide a form control and make hidden copies of it, one per column caption.
 * BeginEditAtCursor hit-tests a point, then places, fills and focuses each copy whose tag equals
 * the clicked column's caption. The last hit and item position stay in members that PlaceOverCell
 * and the row and column getters read.
 */
#include "controls/list_cell_editor.h"

namespace {

// Gives 0 when the list has no item at that index, so Init measures 0 for an empty list.
int ItemY(HWND list, int row) {
  POINT position{};
  if (!SendMessageA(list, LVM_GETITEMPOSITION, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&position))) {
    return 0;
  }
  return position.y;
}

}  // namespace

void ListCellEditor::Destroy() {
  // The editor copies belong to their form and stay on it.
  editBoxes_.clear();
  comboBoxes_.clear();
}

void ListCellEditor::Init(FormRef form, Ctl list, std::optional<int> rowHeight) {
  form_ = form;
  list_ = list;
  if (rowHeight && *rowHeight != 0) {
    rowHeight_ = *rowHeight;
    return;
  }
  HWND window = ControlWindow(list);
  // Measured as the distance between the tops of rows 0 and 1.
  rowHeight_ = ItemY(window, 1) - ItemY(window, 0);
}

// Each copy is tagged with its caption and routed to the source's handlers, which then see the
// copy as sender. Edit copies keep their place and take the row height. Combo copies are stacked
// down from 32, one row each: with rows of 35 the first sits at 32 + 35 = 67.
std::vector<Ctl> ListCellEditor::MakeEditors(Ctl source, const std::vector<std::string>& captions, bool combo) {
  SetVisible(source, false);
  std::vector<Ctl> editors;
  for (size_t i = 0; i < captions.size(); ++i) {
    Ctl copy = CopyControl(source);
    SetVisible(copy, false);
    if (combo) {
      MoveControl(copy, GetLeft(copy), 32 + static_cast<int>(i + 1) * rowHeight_, GetWidth(copy), GetHeight(copy));
    } else {
      MoveControl(copy, GetLeft(copy), GetTop(copy), GetWidth(copy), rowHeight_);
    }
    SetFontFrom(copy, list_);
    SetTag(copy, captions[i]);
    RouteEvents(copy, source);
    editors.push_back(copy);
  }
  return editors;
}

void ListCellEditor::RegisterEditBox(FormRef form, Ctl editBox, const std::vector<std::string>& captions) {
  form_ = form;
  editBoxes_ = MakeEditors(editBox, captions, false);
}

void ListCellEditor::RegisterComboBox(FormRef form, Ctl comboBox, const std::vector<std::string>& captions) {
  form_ = form;
  comboBoxes_ = MakeEditors(comboBox, captions, true);
}

void ListCellEditor::PlaceOverCell(Ctl editor) {
  // In the form's coordinates from the list's own place; the list's scroll position and border are
  // deliberately not taken into account.
  int left = GetLeft(list_);
  // Example: with the list at x 20 and column widths 0, 100 and 60, a cell in column 2 starts at
  // 20 + 0 + 100 = 120.
  for (int column = 0; column < hit_.iSubItem; ++column) left += ListColumnWidth(list_, column);
  MoveControl(editor, left, GetTop(list_) + itemPosition_.y, ListColumnWidth(list_, hit_.iSubItem), GetHeight(editor));
}

void ListCellEditor::BeginEditAtCursor(int x, int y) {
  HWND list = ControlWindow(list_);
  hit_ = LVHITTESTINFO{};
  hit_.pt = POINT{x, y};
  SendMessageA(list, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit_));
  // A miss leaves every editor hidden, and GetEditRow then returns -1.
  if (hit_.iItem == -1) return;
  SendMessageA(list, LVM_GETITEMPOSITION, static_cast<WPARAM>(hit_.iItem), reinterpret_cast<LPARAM>(&itemPosition_));
  std::string caption = ListColumnCaption(list_, hit_.iSubItem);
  for (Ctl editor : editBoxes_) {
    if (GetTag(editor) != caption) continue;
    PlaceOverCell(editor);
    SetText(editor, ListCellText(list_, hit_.iItem, hit_.iSubItem));
    SetVisible(editor, true);
    SetSelection(editor, 0, -1);
    FocusControl(editor);
  }
  for (Ctl editor : comboBoxes_) {
    if (GetTag(editor) != caption) continue;
    PlaceOverCell(editor);
    FitComboHeight(ControlWindow(editor), rowHeight_);
    SetVisible(editor, true);
    FocusControl(editor);
  }
}

// CB_GETITEMHEIGHT with -1 gives the selection field's height; the rest of the closed box is
// frame. Example: a box 24 high with an 18-pixel field has a frame of 6, so for a height of 35 the
// field is set to 29.
void FitComboHeight(HWND combo, int height) {
  RECT outer{};
  GetWindowRect(combo, &outer);
  auto field = static_cast<int>(SendMessageA(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
  int frame = (outer.bottom - outer.top) - field;
  SendMessageA(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height - frame);
}
