// In-place editing of chosen list columns: an editor control (a run-time copy of a form's edit or
// combo box, one per column caption) is placed over the double-clicked cell, filled and focused.
// Reading the value back and hiding the editor is left to the form's own handlers.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <optional>
#include <string>
#include <vector>

#include "runtime/runtime.h"

class ListCellEditor {
 public:
  void Destroy();
  void Init(FormRef form, Ctl list, std::optional<int> rowHeight = std::nullopt);
  void RegisterEditBox(FormRef form, Ctl editBox, const std::vector<std::string>& captions);
  void RegisterComboBox(FormRef form, Ctl comboBox, const std::vector<std::string>& captions);
  void BeginEditAtCursor(int x, int y);
  int GetEditRow() const { return hit_.iItem; }
  int GetEditColumn() const { return hit_.iSubItem; }

  int RowHeight() const { return rowHeight_; }
  const std::vector<Ctl>& EditBoxEditors() const { return editBoxes_; }
  const std::vector<Ctl>& ComboBoxEditors() const { return comboBoxes_; }

 private:
  std::vector<Ctl> MakeEditors(Ctl source, const std::vector<std::string>& captions, bool combo);
  void PlaceOverCell(Ctl editor);

  FormRef form_;
  Ctl list_;
  std::vector<Ctl> editBoxes_;
  std::vector<Ctl> comboBoxes_;
  int rowHeight_ = 0;
  LVHITTESTINFO hit_{};
  POINT itemPosition_{};
};

// Makes a closed combo box exactly the given height.
void FitComboHeight(HWND combo, int height);
