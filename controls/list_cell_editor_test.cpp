/*
 * Tests ListCellEditor on a form loaded from a definition. The form has a five-column list whose
 * first column has width 0, an edit box whose KeyDown event goes to a recording handler, and a
 * drop-down combo box. Row r gets a file name in column 1, r + 1 in column 2 and r + 10 in column
 * 3. CellPoint finds a point just inside a given cell to pass as the double-click point.
 */
#include "controls/list_cell_editor.h"

#include <gtest/gtest.h>

namespace {

// Holds the last event the recording handler saw; it is reset before each check that reads it.
Event lastKey;
void RecordKey(Event& event) { lastKey = event; }

FormDef EditorForm() {
  using K = ControlKind;
  FormDef form;
  form.name = "编辑测试";
  form.caption = "编辑测试";
  form.width = 500;
  form.height = 400;
  form.controls = {
      {.id = 1, .name = "超级列表框1", .kind = K::ListBox, .x = 20, .y = 40, .width = 420, .height = 250,
       .columns = {{"", 0}, {"文件名称", 100}, {"起始页", 60}, {"结束页", 60}, {"状态", 80}}},
      {.id = 2, .name = "编辑框1", .kind = K::EditBox, .x = 99, .y = 32, .width = 62, .height = 32,
       .events = {{EventKind::KeyDown, "Editor_Key"}}},
      {.id = 3, .name = "组合框1", .kind = K::ComboBox, .x = 10, .y = 5, .width = 80, .height = 120,
       .items = {"是", "否"}, .dropDownList = true},
  };
  return form;
}

class CellEditor : public testing::Test {
 protected:
  void SetUp() override {
    RegisterHandler("Editor_Key", RecordKey);
    form_ = LoadForm(EditorForm());
    ASSERT_TRUE(form_) << LastLoadError();
    list_ = Control(form_, "超级列表框1");
  }
  void TearDown() override { DestroyForm(form_); }
  void AddRows(int count) {
    for (int row = 0; row < count; ++row) {
      ListInsertRow(list_, -1, "C:\\p" + std::to_string(row) + ".pdf");
      ListSetCellText(list_, row, 1, "p" + std::to_string(row) + ".pdf");
      ListSetCellText(list_, row, 2, std::to_string(row + 1));
      ListSetCellText(list_, row, 3, std::to_string(row + 10));
    }
  }
  POINT CellPoint(int row, int column) {
    RECT cell{};
    // LVM_GETSUBITEMRECT takes the sub-item index in top and the rectangle kind in left. The point
    // is moved 3 pixels inside so that the hit test lands in the cell.
    cell.top = column;
    cell.left = LVIR_BOUNDS;
    SendMessageA(ControlWindow(list_), LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
    return POINT{cell.left + 3, cell.top + 3};
  }
  FormRef form_;
  Ctl list_;
};

}  // namespace

// A height of 0 counts as none given, so the height is measured; with no rows it comes out 0.
TEST_F(CellEditor, RowHeightGivenOrMeasured) {
  ListCellEditor editor;
  editor.Init(form_, list_, 35);
  EXPECT_EQ(editor.RowHeight(), 35);
  editor.Init(form_, list_);
  EXPECT_EQ(editor.RowHeight(), 0);   // fewer than two rows: nothing to measure
  AddRows(2);
  editor.Init(form_, list_, 0);
  EXPECT_GT(editor.RowHeight(), 0);
}

TEST_F(CellEditor, RegisterMakesHiddenCopiesTaggedWithTheirColumns) {
  ListCellEditor editor;
  editor.Init(form_, list_, 35);
  Ctl edit = Control(form_, "编辑框1");
  editor.RegisterEditBox(form_, edit, {"起始页", "结束页"});
  ASSERT_EQ(editor.EditBoxEditors().size(), 2u);
  EXPECT_FALSE(IsVisible(edit));
  const char* tags[] = {"起始页", "结束页"};
  for (size_t i = 0; i < 2; ++i) {
    Ctl copy = editor.EditBoxEditors()[i];
    EXPECT_NE(copy, edit);
    EXPECT_FALSE(IsVisible(copy));
    EXPECT_EQ(GetTag(copy), tags[i]);
    EXPECT_EQ(GetHeight(copy), 35);
  }
}

// Row 1, column 2 holds "2", that is row + 1. The left edge adds the widths before column 2, 0 +
// 100, to the list's x of 20. A selection from 0 to 1 is the whole one-character text.
TEST_F(CellEditor, DoubleClickOnAnEditableCellPlacesFillsAndFocusesItsEditor) {
  AddRows(5);
  ListCellEditor editor;
  editor.Init(form_, list_, 35);
  editor.RegisterEditBox(form_, Control(form_, "编辑框1"), {"起始页", "结束页"});
  POINT at = CellPoint(1, 2);
  editor.BeginEditAtCursor(at.x, at.y);
  EXPECT_EQ(editor.GetEditRow(), 1);
  EXPECT_EQ(editor.GetEditColumn(), 2);
  Ctl start = editor.EditBoxEditors()[0], end = editor.EditBoxEditors()[1];
  ASSERT_TRUE(IsVisible(start));
  EXPECT_FALSE(IsVisible(end));
  POINT item{};
  SendMessageA(ControlWindow(list_), LVM_GETITEMPOSITION, 1, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(GetLeft(start), 20 + 0 + 100);   // the hidden column adds nothing
  EXPECT_EQ(GetTop(start), 40 + item.y);
  EXPECT_EQ(GetWidth(start), 60);
  EXPECT_EQ(GetText(start), "2");
  DWORD selStart = 0, selEnd = 0;
  SendMessageA(ControlWindow(start), EM_GETSEL, reinterpret_cast<WPARAM>(&selStart), reinterpret_cast<LPARAM>(&selEnd));
  EXPECT_EQ(selStart, 0u);
  EXPECT_EQ(selEnd, 1u);
  EXPECT_EQ(GetFocus(), ControlWindow(start));
}

// Column 1 has no editor, yet the hit is still recorded; a point below the last row misses and
// records -1.
TEST_F(CellEditor, OtherColumnsAndEmptyPlacesShowNothing) {
  AddRows(5);
  ListCellEditor editor;
  editor.Init(form_, list_, 35);
  editor.RegisterEditBox(form_, Control(form_, "编辑框1"), {"起始页", "结束页"});
  POINT name = CellPoint(4, 1);
  editor.BeginEditAtCursor(name.x, name.y);
  EXPECT_EQ(editor.GetEditRow(), 4);
  EXPECT_EQ(editor.GetEditColumn(), 1);
  for (Ctl copy : editor.EditBoxEditors()) EXPECT_FALSE(IsVisible(copy));
  editor.BeginEditAtCursor(30, 240);   // below the last row
  EXPECT_EQ(editor.GetEditRow(), -1);
  for (Ctl copy : editor.EditBoxEditors()) EXPECT_FALSE(IsVisible(copy));
}

// A key sent to the copy reaches the handler registered on the source control, with the copy as
// sender and its caption tag intact.
TEST_F(CellEditor, EditorEventsReachTheRegisteredControlsHandlerWithTheCopyAsSender) {
  ListCellEditor editor;
  editor.Init(form_, list_, 35);
  editor.RegisterEditBox(form_, Control(form_, "编辑框1"), {"起始页", "结束页"});
  Ctl end = editor.EditBoxEditors()[1];
  lastKey = Event{};
  SendMessageA(ControlWindow(end), WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(lastKey.kind, EventKind::KeyDown);
  EXPECT_EQ(lastKey.key, VK_RETURN);
  EXPECT_EQ(lastKey.sender, end);
  EXPECT_EQ(GetTag(lastKey.sender), "结束页");
}

// The combo copy starts one row below 32. When edited it moves to column 4, after widths 0, 100,
// 60 and 60.
TEST_F(CellEditor, ComboEditorsAreStackedAndFittedToTheRow) {
  AddRows(3);
  ListCellEditor editor;
  editor.Init(form_, list_, 35);
  editor.RegisterComboBox(form_, Control(form_, "组合框1"), {"状态"});
  ASSERT_EQ(editor.ComboBoxEditors().size(), 1u);
  Ctl combo = editor.ComboBoxEditors()[0];
  EXPECT_EQ(GetTop(combo), 32 + 35);
  POINT at = CellPoint(2, 4);
  editor.BeginEditAtCursor(at.x, at.y);
  EXPECT_TRUE(IsVisible(combo));
  EXPECT_EQ(GetLeft(combo), 20 + 0 + 100 + 60 + 60);
  RECT outer{};
  GetWindowRect(ControlWindow(combo), &outer);
  // Wine's combo box ends up two pixels taller than the field height it reports suggests; the
  // point is that the closed box now spans the row instead of its own default height.
  EXPECT_NEAR(outer.bottom - outer.top, 35, 2);
}
