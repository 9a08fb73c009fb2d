// The PDF job window worked from another process as a user works it: files dropped, rows read
// back cell by cell, passwords typed into the dialog, page ranges edited in place, rows removed
// through the menu, and the output folder chosen. Test documents come from the PDF fixtures.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <utility>

#include <commctrl.h>
#include "converter/converter_test_support.h"
#include "converter/pdf_window.h"
#include "standins/pdftest/pdf_fixtures.h"
#include "tests/dib_pixels.h"
#include "tests/service_double.h"

namespace {

using Row = std::vector<std::string>;

const char kPassword[] = " pw7 ";   // blanks at both ends belong to it

class PdfWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    HWND main = converter_.WaitForForm("MainWindow");
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return (pdf_ = FindFormWindow(converter_.pid(), "PdfToImageWindow")) != nullptr; }));
    list_ = Find("超级列表框1");
    ASSERT_NE(list_, nullptr);
  }

  HWND Find(const char* name) const { return FindControlWindow(pdf_, name); }

  // A document of the given pages in this test's folder; encrypted documents open with kPassword.
  std::string MakePdf(const std::string& name, int pages, bool encrypted = false) const {
    PdfFixture fixture;
    fixture.pages = pages;
    if (encrypted) {
      fixture.userPassword = kPassword;
      fixture.ownerPassword = "owner";
    }
    std::string path = folder_ / name;
    EXPECT_TRUE(MakeTestPdf(path, fixture)) << name;
    return path;
  }

  Row ReadRow(int row) const {
    Row cells;
    for (int column = 0; column < 8; ++column) cells.push_back(ReadListCell(list_, row, column));
    return cells;
  }
  std::vector<std::string> Paths() const {
    std::vector<std::string> paths;
    for (int row = 0; row < ListRowCountOf(list_); ++row) paths.push_back(ReadListCell(list_, row, 0));
    return paths;
  }
  bool WaitForRows(int rows) const { return WaitUntil([&] { return ListRowCountOf(list_) == rows; }); }
  // Drops the files and waits until the list holds the given number of rows, and a moment
  // longer for any row that should not come.
  void Drop(HWND target, const std::vector<std::string>& paths, int rows) const {
    ASSERT_TRUE(DropFiles(target, paths));
    ASSERT_TRUE(WaitUntil([&] { return ListRowCountOf(list_) == rows; }, 30000)) << ListRowCountOf(list_);
    Sleep(300);
  }

  HWND WaitForMessageBox() const {
    HWND box = nullptr;
    WaitUntil([&] { return (box = FindMessageBox(converter_.pid())) != nullptr; });
    return box;
  }
  // The message of the box that shows now, after pressing its OK.
  std::string AnswerMessageBox() const {
    HWND box = WaitForMessageBox();
    if (!box) return "(no message box)";
    std::string text = MessageBoxText(box);
    PressDialogButtonId(box, IDOK);
    WaitUntil([&] { return !IsWindow(box); });
    return text;
  }

  // Types into the file-name box of the system's file or folder dialog with that title and
  // presses OK; nothing typed presses Cancel.
  bool AnswerFileDialog(const std::string& title, const std::string& typed) const {
    HWND dialog = nullptr;
    WaitUntil([&] { return (dialog = FindMessageBox(converter_.pid())) && ReadControlText(dialog) == title; });
    if (!dialog || ReadControlText(dialog) != title) return false;
    Sleep(200);
    if (typed.empty()) return PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    HWND name = GetDlgItem(dialog, 0x480);   // the open dialog's own file-name box
    if (!name || !IsWindowVisible(name)) EnumChildWindows(dialog, FindVisibleEdit, reinterpret_cast<LPARAM>(&name));
    return name && SetControlText(name, typed) &&
           PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  }
  static BOOL CALLBACK FindVisibleEdit(HWND child, LPARAM found) {
    char name[16] = {};
    GetClassNameA(child, name, sizeof(name));
    if (lstrcmpiA(name, "Edit") != 0 || !IsWindowVisible(child)) return TRUE;
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
  }

  HWND OpenPasswordDialog(int row) const {
    EXPECT_TRUE(DoubleClickListCell(list_, row, 6));
    return converter_.WaitForForm("PdfPasswordDialog");
  }
  // Types the text into the dialog's entry and confirms with the button.
  void ConfirmPassword(HWND dialog, const std::string& text) const {
    ASSERT_TRUE(SetControlText(FindControlWindow(dialog, "编辑框1"), text));
    ASSERT_TRUE(ClickControl(FindControlWindow(dialog, "按钮1")));
  }
  void SelectFirstRow() const {
    ASSERT_TRUE(ClickListCell(list_, 0, 1));
    ASSERT_TRUE(WaitUntil([&] {
      return SendMessageA(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED) == 0;
    }));
  }
  bool DialogGone(HWND dialog) const { return WaitUntil([&] { return !IsWindow(dialog); }); }

  // The in-place editor over a cell: the one visible copy of the edit box.
  HWND VisibleEditor() const {
    HWND editor = nullptr;
    WaitUntil([&] {
      for (HWND copy : FindControlWindows(pdf_, "编辑框1")) {
        if (IsWindowVisible(copy)) editor = copy;
      }
      return editor != nullptr;
    });
    return editor;
  }
  // Double-clicks a page cell, types the text and presses Enter; the cell as stored afterwards.
  std::string EditPageCell(int row, int column, const std::string& typed) const {
    if (!DoubleClickListCell(list_, row, column)) return "(no cell)";
    HWND editor = VisibleEditor();
    if (!editor) return "(no editor)";
    SetControlText(editor, typed);
    PressKey(editor, VK_RETURN);
    WaitUntil([&] { return !IsWindowVisible(editor); });
    return ReadListCell(list_, row, column);
  }

  TestFolder folder_;
  ServiceDouble service_{ServiceAnswer::Flag("\"0\"")};
  ConverterUnderTest converter_{service_.BaseAddress()};
  HWND pdf_ = nullptr;
  HWND list_ = nullptr;
};

// Pixels of one list cell read from the screen (another process's window gives its pixels only
// there), counted by how near they are to a pure colour.
class CellPixels {
 public:
  CellPixels(HWND list, int row, int column) {
    RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    Sleep(200);
    RECT cell{};
    if (!ListCellRect(list, row, column, cell)) return;
    MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&cell), 2);
    InflateRect(&cell, -2, -2);
    WindowDC screen(nullptr);
    pixels_ = CopiedPixels(screen.get(), cell);
  }
  int Reddish() const { return Count([](int r, int g, int b) { return r > 200 && g < 80 && b < 80; }); }
  int Greenish() const { return Count([](int r, int g, int b) { return g > 100 && r < 60 && b < 60; }); }

 private:
  template <typename Test>
  int Count(Test test) const {
    int n = 0;
    for (uint32_t p : pixels_) n += test((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    return n;
  }
  std::vector<uint32_t> pixels_;
};

}  // namespace

TEST_F(PdfWindowTest, DroppedPdfsAreListedOnceWithTheirCells) {
  HWND placeholder = Find("超级列表框1_图片框");
  EXPECT_TRUE(IsWindowVisible(placeholder));
  std::string first = MakePdf("第一份文件.pdf", 3);
  std::string upper = MakePdf("X.PDF", 10);
  std::string text = folder_.Write("说明.txt", "not a document");
  Drop(placeholder, {first, upper, text, first}, 2);
  ASSERT_EQ(ListRowCountOf(list_), 2);
  EXPECT_FALSE(IsWindowVisible(placeholder));
  EXPECT_EQ(ReadRow(0), (Row{first, "第一份文件.pdf", GetFileSizeText(first, true), "3", "1", "3", "-", "等待处理"}));
  EXPECT_EQ(ReadRow(1), (Row{upper, "X.PDF", GetFileSizeText(upper, true), "10", "1", "10", "-", "等待处理"}));
  EXPECT_NE(ReadListCell(list_, 0, 2), "0");

  // The same files dropped onto the list again are skipped; a new one behind them comes in.
  std::string third = MakePdf("第三.pdf", 1);
  Drop(list_, {upper, first, third}, 3);
  EXPECT_EQ(Paths(), (std::vector<std::string>{first, upper, third}));

  ASSERT_TRUE(ClickControl(Find("清空列表")));
  ASSERT_TRUE(WaitForRows(0));
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(placeholder); }));
  Drop(list_, {upper}, 1);
  EXPECT_EQ(Paths(), (std::vector<std::string>{upper}));
  EXPECT_FALSE(IsWindowVisible(placeholder));
}

TEST_F(PdfWindowTest, DocumentsThatCannotBeReadAreListedWithoutPages) {
  std::string damaged = folder_.Write("损坏.pdf", "%PDF-1.4\nthis is no document at all");
  std::string empty = folder_.Write("空.pdf", "");
  std::string locked = MakePdf("加密.pdf", 4, true);
  Drop(list_, {damaged, empty, locked}, 3);
  ASSERT_EQ(ListRowCountOf(list_), 3);
  EXPECT_EQ(ReadRow(0), (Row{damaged, "损坏.pdf", GetFileSizeText(damaged, true), "0", "0", "0", "-", "等待处理"}));
  EXPECT_EQ(ReadRow(1), (Row{empty, "空.pdf", "0", "0", "0", "0", "-", "等待处理"}));
  EXPECT_EQ(ReadRow(2), (Row{locked, "加密.pdf", GetFileSizeText(locked, true), "0", "0", "0", "双击设置密码", "等待处理"}));
  EXPECT_TRUE(converter_.Running());
}

TEST_F(PdfWindowTest, PasswordDialogRefusesEmptyAndWrongPasswordsThenAcceptsTheRightOne) {
  std::string locked = MakePdf("加密文件.pdf", 6, true);
  Drop(list_, {locked}, 1);
  ASSERT_EQ(ListRowCountOf(list_), 1);

  // Enter in the empty entry: refused, the dialog stays.
  HWND dialog = OpenPasswordDialog(0);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(ReadControlText(dialog), "该PDF为加密文档，请输入PDF密码！");
  ASSERT_TRUE(PressKey(FindControlWindow(dialog, "编辑框1"), VK_RETURN));
  EXPECT_EQ(AnswerMessageBox(), "请先输入密码！");
  EXPECT_TRUE(IsWindow(dialog));

  // A wrong password: the dialog closes, the list says so and keeps the row as it was.
  ConfirmPassword(dialog, "pw7");
  ASSERT_TRUE(DialogGone(dialog));
  EXPECT_EQ(AnswerMessageBox(), "密码错误！");
  EXPECT_EQ(ReadRow(0), (Row{locked, "加密文件.pdf", GetFileSizeText(locked, true), "0", "0", "0", "双击设置密码", "等待处理"}));

  // Closed without confirming: nothing changes and nothing is said.
  dialog = OpenPasswordDialog(0);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(PostMessageA(dialog, WM_CLOSE, 0, 0));
  ASSERT_TRUE(DialogGone(dialog));
  Sleep(500);
  EXPECT_EQ(FindMessageBox(converter_.pid()), nullptr);
  EXPECT_EQ(ReadListCell(list_, 0, 6), "双击设置密码");

  // The right one, blanks included, confirmed with Enter: masked, and the pages filled in.
  dialog = OpenPasswordDialog(0);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(SetControlText(FindControlWindow(dialog, "编辑框1"), kPassword));
  ASSERT_TRUE(PressKey(FindControlWindow(dialog, "编辑框1"), VK_RETURN));
  ASSERT_TRUE(DialogGone(dialog));
  ASSERT_TRUE(WaitUntil([&] { return ReadListCell(list_, 0, 6) == "*****"; }));
  EXPECT_EQ(ReadRow(0), (Row{locked, "加密文件.pdf", GetFileSizeText(locked, true), "6", "1", "6", "*****", "等待处理"}));
  Sleep(300);
  EXPECT_EQ(FindMessageBox(converter_.pid()), nullptr);

  // Accepted once: the cell no longer opens the dialog.
  ASSERT_TRUE(DoubleClickListCell(list_, 0, 6));
  Sleep(500);
  EXPECT_EQ(FindFormWindow(converter_.pid(), "PdfPasswordDialog"), nullptr);
}

TEST_F(PdfWindowTest, PageCellsAreEditedInPlaceAndClamped) {
  std::string path = MakePdf("十页.pdf", 10);
  Drop(list_, {path}, 1);
  struct Case {
    int column;
    const char* typed;
    const char* stored;
  } steps[] = {
      {4, "0", "1"},      // below the first page
      {5, "99", "10"},    // beyond the last page
      {4, "12", "10"},    // a start above the end is lowered to it
      {5, "3", "10"},     // an end below the start is raised to it
      {4, "abc", "1"},    // not a number: the lowest allowed
      {5, "4", "4"},
      {4, "7", "4"},
      {5, "", "4"},       // empty: raised to the start
  };
  for (const Case& step : steps) {
    EXPECT_EQ(EditPageCell(0, step.column, step.typed), step.stored) << step.column << " " << step.typed;
  }
  EXPECT_EQ(ReadListCell(list_, 0, 3), "10");

  // Other cells have no editor; the password cell of a document that needs none opens nothing.
  for (int column : {3, 6}) {
    ASSERT_TRUE(DoubleClickListCell(list_, 0, column));
    Sleep(500);
    for (HWND copy : FindControlWindows(pdf_, "编辑框1")) EXPECT_FALSE(IsWindowVisible(copy)) << column;
  }
  EXPECT_EQ(FindFormWindow(converter_.pid(), "PdfPasswordDialog"), nullptr);
  EXPECT_EQ(ReadRow(0)[6], "-");
}

TEST_F(PdfWindowTest, RemovedRowTakesItsColoursAndCanBeAddedAgain) {
  std::string plain = MakePdf("甲.pdf", 2);
  std::string lockedA = MakePdf("锁一.pdf", 3, true);
  std::string other = MakePdf("乙.pdf", 5);
  std::string lockedB = MakePdf("锁二.pdf", 4, true);
  Drop(list_, {plain, lockedA, other, lockedB}, 4);
  ASSERT_EQ(ListRowCountOf(list_), 4);
  // The colours are read from the screen.
  SetForegroundWindow(converter_.WaitForForm("MainWindow"));
  HWND dialog = OpenPasswordDialog(3);
  ASSERT_NE(dialog, nullptr);
  ConfirmPassword(dialog, kPassword);
  ASSERT_TRUE(DialogGone(dialog));
  ASSERT_TRUE(WaitUntil([&] { return ReadListCell(list_, 3, 3) == "4"; }));
  SelectFirstRow();   // the highlight off the rows whose colours are read
  {
    EXPECT_GT(CellPixels(list_, 1, 6).Reddish(), 0) << "password still missing";
    EXPECT_GT(CellPixels(list_, 3, 6).Greenish(), 0) << "password accepted";
    EXPECT_EQ(CellPixels(list_, 2, 6).Reddish() + CellPixels(list_, 2, 6).Greenish(), 0);
  }

  // 移除文件 of the second row, chosen from the menu of a right click on it.
  ASSERT_TRUE(RightClickListCell(list_, 1, 1));
  ASSERT_TRUE(WaitUntil([&] { return ChooseMenuItem(converter_.pid(), pdf_, "移除文件"); }));
  ASSERT_TRUE(WaitForRows(3));
  EXPECT_EQ(Paths(), (std::vector<std::string>{plain, other, lockedB}));
  EXPECT_EQ(SendMessageA(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
  EXPECT_EQ(ReadRow(2), (Row{lockedB, "锁二.pdf", GetFileSizeText(lockedB, true), "4", "1", "4", "*****", "等待处理"}));
  SelectFirstRow();
  {
    EXPECT_EQ(CellPixels(list_, 1, 6).Reddish(), 0) << "the removed row's red stayed behind";
    EXPECT_GT(CellPixels(list_, 2, 6).Greenish(), 0) << "the green went up with its row";
  }

  // Still listed files stay single; the removed one comes back at the end, with its own colour.
  Drop(list_, {other, lockedA, plain}, 4);
  ASSERT_EQ(Paths(), (std::vector<std::string>{plain, other, lockedB, lockedA}));
  EXPECT_EQ(ReadRow(3), (Row{lockedA, "锁一.pdf", GetFileSizeText(lockedA, true), "0", "0", "0", "双击设置密码", "等待处理"}));
  {
    EXPECT_GT(CellPixels(list_, 3, 6).Reddish(), 0);
    EXPECT_EQ(CellPixels(list_, 3, 6).Greenish(), 0);
  }

  // Emptied: no colour survives for the rows that come next.
  ASSERT_TRUE(ClickControl(Find("清空列表")));
  ASSERT_TRUE(WaitForRows(0));
  std::string third = MakePdf("丙.pdf", 1);
  Drop(list_, {plain, other, third, lockedB}, 4);
  ASSERT_EQ(ListRowCountOf(list_), 4);
  EXPECT_EQ(ReadListCell(list_, 3, 6), "双击设置密码");
  EXPECT_EQ(CellPixels(list_, 3, 6).Greenish(), 0) << "the accepted password went with the cleared row";
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(CellPixels(list_, row, 6).Reddish() + CellPixels(list_, row, 6).Greenish(), 0) << row;
  }
}

TEST_F(PdfWindowTest, RemovingTheLastRowShowsThePlaceholder) {
  std::string path = MakePdf("唯一.pdf", 1);
  Drop(list_, {path}, 1);
  ASSERT_TRUE(RightClickListCell(list_, 0, 1));
  ASSERT_TRUE(WaitUntil([&] { return ChooseMenuItem(converter_.pid(), pdf_, "移除文件"); }));
  ASSERT_TRUE(WaitForRows(0));
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(Find("超级列表框1_图片框")); }));
  Drop(list_, {path}, 1);
  EXPECT_EQ(Paths(), (std::vector<std::string>{path}));
}

TEST_F(PdfWindowTest, DropsArrivingWhileTheListIsBusyListEachFileOnce) {
  std::vector<std::string> paths;
  for (int i = 0; i < 12; ++i) paths.push_back(MakePdf("文件" + std::to_string(i) + ".pdf", 1 + i % 3));
  std::vector<std::string> first(paths.begin(), paths.begin() + 8);
  std::vector<std::string> second = {paths[7], paths[8], paths[2], paths[9], paths[10], paths[11], paths[0]};
  // The second drop is handled while the first one's duplicate tests let messages run.
  ASSERT_TRUE(DropFiles(list_, first));
  ASSERT_TRUE(DropFiles(list_, second));
  ASSERT_TRUE(WaitForRows(12));
  Sleep(500);
  std::vector<std::string> listed = Paths();
  ASSERT_EQ(listed.size(), 12u);
  std::vector<std::string> sorted = listed;
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::string> expected = paths;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sorted, expected);

  // The duplicate test still knows every row: none of them comes in again, a new one does.
  std::vector<std::string> again = paths;
  again.push_back(MakePdf("新来的.pdf", 1));
  Drop(list_, again, 13);
  listed.push_back(again.back());
  EXPECT_EQ(Paths(), listed);
}

TEST_F(PdfWindowTest, OutputFolderChoice) {
  HWND output = Find("输出目录");
  HWND openFolder = Find("打开目录");
  std::string folder = ReadControlText(output);
  std::string desktop = GetSpecialFolderPath(0, CSIDL_DESKTOPDIRECTORY);
  ASSERT_FALSE(desktop.empty());
  EXPECT_EQ(folder.rfind(desktop, 0), 0u) << folder;
  EXPECT_GT(folder.size(), desktop.size() + 1);
  EXPECT_TRUE(EndsWithBackslash(folder));
  EXPECT_EQ(DirectoryExists(AnsiToUtf16(folder)), 1) << "made at start";
  EXPECT_EQ(ComboItems(output), (std::vector<std::string>{folder, "与源文件目录相同", "自定义目录"}));

  ASSERT_TRUE(SelectComboItem(output, 1));
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(openFolder); }));
  ASSERT_TRUE(SelectComboItem(output, 0));
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(openFolder); }));

  // 自定义目录 with the folder dialog cancelled: item 0 as it was, and selected again.
  ASSERT_TRUE(SelectComboItem(output, 2));
  HWND dialog = WaitForMessageBox();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(ReadControlText(dialog), "选择文件夹");
  ASSERT_TRUE(PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0));
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
  EXPECT_TRUE(WaitUntil([&] { return SendMessageA(output, CB_GETCURSEL, 0, 0) == 0; }));
  EXPECT_EQ(ReadControlText(output), folder);
  EXPECT_EQ(ComboItems(output), (std::vector<std::string>{folder, "与源文件目录相同", "自定义目录"}));
  EXPECT_TRUE(IsWindowVisible(openFolder));

  // A folder chosen there takes item 0's place, with a "\" at its end, and is selected.
  std::string chosen = folder_.MakeFolder("输出到这里");
  while (EndsWithBackslash(chosen)) chosen.pop_back();
  ASSERT_TRUE(SelectComboItem(output, 1));
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(openFolder); }));
  ASSERT_TRUE(SelectComboItem(output, 2));
  ASSERT_TRUE(AnswerFileDialog("选择文件夹", chosen));
  EXPECT_TRUE(WaitUntil([&] { return ComboItems(output).front() == chosen + "\\"; })) << ComboItems(output).front();
  EXPECT_EQ(ComboItems(output), (std::vector<std::string>{chosen + "\\", "与源文件目录相同", "自定义目录"}));
  EXPECT_TRUE(WaitUntil([&] { return ReadControlText(output) == chosen + "\\"; }));
  EXPECT_TRUE(IsWindowVisible(openFolder));
}

TEST_F(PdfWindowTest, FilesComeInThroughTheOpenDialogAndFromAFolder) {
  HWND placeholder = Find("超级列表框1_图片框");
  std::string first = MakePdf("对话框甲.pdf", 2);
  std::string second = MakePdf("对话框乙.pdf", 3);

  // A press on the empty list's picture opens the dialog as 添加文件 does; Cancel adds nothing.
  ASSERT_TRUE(ClickControl(placeholder));
  ASSERT_TRUE(AnswerFileDialog("选择文件_多选", ""));
  Sleep(500);
  EXPECT_EQ(ListRowCountOf(list_), 0);
  ASSERT_TRUE(ClickControl(placeholder));
  ASSERT_TRUE(AnswerFileDialog("选择文件_多选", first));
  ASSERT_TRUE(WaitForRows(1));
  ASSERT_TRUE(ClickControl(Find("添加文件")));
  ASSERT_TRUE(AnswerFileDialog("选择文件_多选", second));
  ASSERT_TRUE(WaitForRows(2));
  EXPECT_EQ(Paths(), (std::vector<std::string>{first, second}));

  // A folder's PDFs in any letter case, not its other files nor those of its subfolders.
  std::string folder = folder_.MakeFolder("资料夹");
  std::string lower = MakePdf("资料夹\\小写.pdf", 1);
  std::string upper = MakePdf("资料夹\\大写.PDF", 1);
  folder_.Write("资料夹\\说明.txt", "text");
  folder_.MakeFolder("资料夹\\下层");
  MakePdf("资料夹\\下层\\更深.pdf", 1);
  ASSERT_TRUE(ClickControl(Find("添加文件夹")));
  ASSERT_TRUE(AnswerFileDialog("对话框_浏览文件夹", folder));
  ASSERT_TRUE(WaitForRows(4));
  Sleep(500);
  std::vector<std::string> listed = Paths();
  ASSERT_EQ(listed.size(), 4u);
  std::vector<std::string> fromFolder(listed.begin() + 2, listed.end());
  std::sort(fromFolder.begin(), fromFolder.end());
  std::vector<std::string> expected = {lower, upper};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(fromFolder, expected);
}
