// The main window worked from another process as a user works it: navigation, menu, close
// question and resizing, with the screen and the browser log as witnesses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "controls/list_view.h"
#include "controls/test_support.h"
#include "converter/converter_test_support.h"
#include "foundation/machine_id.h"
#include "tests/service_double.h"
#include "tests/window_drag_check.h"

namespace {

const COLORREF kSelected = RGB(255, 196, 133);
const COLORREF kWhite = RGB(255, 255, 255);

bool Near(COLORREF a, COLORREF b) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= 8 && std::abs(GetGValue(a) - GetGValue(b)) <= 8 &&
         std::abs(GetBValue(a) - GetBValue(b)) <= 8;
}

// A control's rectangle in its parent's client coordinates.
RECT PlaceOf(HWND control) {
  RECT place{};
  GetWindowRect(control, &place);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
  return place;
}

// A converter whose service answers flag "0": the main window and nothing opened at start.
class MainWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    main_ = converter_.WaitForForm("MainWindow");
    ASSERT_NE(main_, nullptr);
  }

  // The three navigation entries (background copies), from the top.
  std::vector<HWND> Entries() const {
    std::vector<HWND> entries;
    for (HWND background : FindControlWindows(main_, "导航背景_模板")) {
      if (IsWindowVisible(background)) entries.push_back(background);
    }
    std::sort(entries.begin(), entries.end(), [](HWND a, HWND b) { return PlaceOf(a).top < PlaceOf(b).top; });
    return entries;
  }
  HWND PdfWindow() const { return FindFormWindow(converter_.pid(), "PdfToImageWindow"); }
  HWND Find(HWND form, const char* name) const { return FindControlWindow(form, name); }
  std::vector<std::string> Formats() const { return ComboItems(Find(PdfWindow(), "转换格式")); }
  HWND Container(const char* name) const { return Find(main_, name); }
  // The one of the two job containers, which lie in the same place, that is higher in the z-order.
  HWND ContainerOnTop() const {
    HWND pdf = Container("外形框_pdf转文件"), images = Container("外形框_文件转pdf");
    for (HWND child = GetWindow(pdf, GW_HWNDFIRST); child; child = GetWindow(child, GW_HWNDNEXT)) {
      if (child == pdf || child == images) return child;
    }
    return nullptr;
  }
  // Samples an entry's background left of its icon and its label's top right corner, where no
  // text reaches, giving the window time to paint.
  void ExpectEntryLook(HWND entry, COLORREF expected, const char* what) const {
    RECT outer{};
    GetWindowRect(entry, &outer);
    COLORREF background = 0, label = 0;
    WaitUntil([&] {
      background = testing_support::ScreenPixel(outer.left + 8, outer.top + 25);
      label = testing_support::ScreenPixel(outer.left + 45 + 105, outer.top + 13 + 1);
      return Near(background, expected) && Near(label, expected);
    }, 5000);
    EXPECT_PRED2(Near, background, expected) << what << ": background " << std::hex << background;
    EXPECT_PRED2(Near, label, expected) << what << ": label " << std::hex << label;
  }
  void OpenMenuAndChoose(const char* item) {
    ASSERT_TRUE(ClickControl(Find(main_, "菜单")));
    ASSERT_TRUE(WaitUntil([&] { return ChooseMenuItem(converter_.pid(), main_, item); })) << item;
  }

  ServiceDouble service_{ServiceAnswer::Flag("\"0\"")};
  ConverterUnderTest converter_{service_.BaseAddress()};
  HWND main_ = nullptr;
};

}  // namespace

TEST_F(MainWindowTest, NavigationSwitchesJobWindowsAndModes) {
  std::vector<HWND> entries = Entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(PlaceOf(entries[0]).top, 85);
  EXPECT_EQ(PlaceOf(entries[1]).top, 153);
  EXPECT_EQ(PlaceOf(entries[2]).top, 221);
  EXPECT_EQ(ReadControlText(Find(entries[0], "导航标签_模板")), "PDF转图片");
  EXPECT_EQ(ReadControlText(Find(entries[1], "导航标签_模板")), "图片转PDF");
  EXPECT_EQ(ReadControlText(Find(entries[2], "导航标签_模板")), "转成图片版PDF");

  // Entry 1 at start: the PDF job window embedded in its container, formats for images.
  HWND pdf = PdfWindow();
  ASSERT_NE(pdf, nullptr);
  EXPECT_EQ(GetParent(pdf), Container("外形框_pdf转文件"));
  EXPECT_TRUE(GetWindowLongPtrA(pdf, GWL_STYLE) & WS_CHILD);
  EXPECT_EQ(FindFormWindow(converter_.pid(), "ImageToPdfWindow"), nullptr);
  EXPECT_EQ(Formats(), (std::vector<std::string>{"JPG", "PNG", "BMP", "TIF"}));
  EXPECT_EQ(ReadControlText(Find(pdf, "转换格式")), "JPG");
  EXPECT_TRUE(IsWindowVisible(Find(pdf, "输出模式")));
  HWND list = Find(pdf, "超级列表框1");
  ListViewWrapper rows;
  ASSERT_TRUE(rows.Attach(list, 1));
  ASSERT_EQ(rows.InsertItem(-1, "C:\\文件\\甲.pdf"), 0);

  // A press on entry 3's label: the same window and rows, one format, no output mode.
  ASSERT_TRUE(ClickControl(Find(entries[2], "导航标签_模板")));
  ASSERT_TRUE(WaitUntil([&] { return Formats() == std::vector<std::string>{"PDF"}; }));
  EXPECT_EQ(PdfWindow(), pdf);
  EXPECT_EQ(ListRowCountOf(list), 1);
  EXPECT_EQ(ReadListCell(list, 0, 0), "C:\\文件\\甲.pdf");
  EXPECT_FALSE(IsWindowVisible(Find(pdf, "输出模式")));
  EXPECT_FALSE(IsWindowVisible(Find(pdf, "标签_输出模式")));

  // A press on entry 2's icon: the images window, in its own container, now on top.
  ASSERT_TRUE(ClickControl(Find(entries[1], "导航图标_模板")));
  HWND images = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (images = FindFormWindow(converter_.pid(), "ImageToPdfWindow")) != nullptr; }));
  EXPECT_EQ(GetParent(images), Container("外形框_文件转pdf"));
  EXPECT_TRUE(WaitUntil([&] { return ContainerOnTop() == Container("外形框_文件转pdf"); }));

  // A press on entry 1's background: back to the PDF window, its rows and the image formats.
  ASSERT_TRUE(ClickControl(entries[0]));
  ASSERT_TRUE(WaitUntil([&] { return Formats() == std::vector<std::string>{"JPG", "PNG", "BMP", "TIF"}; }));
  EXPECT_TRUE(WaitUntil([&] { return ContainerOnTop() == Container("外形框_pdf转文件"); }));
  EXPECT_EQ(PdfWindow(), pdf);
  EXPECT_EQ(ListRowCountOf(list), 1);
  EXPECT_TRUE(IsWindowVisible(Find(pdf, "输出模式")));
  EXPECT_EQ(FindFormWindow(converter_.pid(), "ImageToPdfWindow"), images);

  // A right press changes nothing.
  ASSERT_TRUE(PostMessageA(Find(entries[2], "导航标签_模板"), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5)));
  ASSERT_TRUE(PostMessageA(Find(entries[2], "导航标签_模板"), WM_RBUTTONUP, 0, MAKELPARAM(5, 5)));
  Sleep(300);
  EXPECT_EQ(Formats(), (std::vector<std::string>{"JPG", "PNG", "BMP", "TIF"}));
}

TEST_F(MainWindowTest, SelectedEntryShowsItsColoursOnScreen) {
  std::vector<HWND> entries = Entries();
  ASSERT_EQ(entries.size(), 3u);
  SetForegroundWindow(main_);
  ExpectEntryLook(entries[0], kSelected, "entry 1 at start");
  ExpectEntryLook(entries[1], kWhite, "entry 2 at start");
  ExpectEntryLook(entries[2], kWhite, "entry 3 at start");

  ASSERT_TRUE(ClickControl(Find(entries[2], "导航图标_模板")));
  ASSERT_TRUE(WaitUntil([&] { return ComboItems(Find(PdfWindow(), "转换格式")).size() == 1; }));
  ExpectEntryLook(entries[0], kWhite, "entry 1 after choosing 3");
  ExpectEntryLook(entries[2], kSelected, "entry 3 chosen");
}

// The title bar drags the window, one move per press: the move ends when the button comes up.
TEST_F(MainWindowTest, TheTitleBarDragsTheWindowOncePerPress) {
  // Between the version and 菜单, where the bar shows nothing else.
  ExpectOneMovePerPress(main_, Find(main_, "图片框_标题栏"), POINT{600, 27});
}

TEST_F(MainWindowTest, MenuOpensTheThreePages) {
  std::string base = service_.BaseAddress();
  OpenMenuAndChoose("使用教程");
  ASSERT_TRUE(converter_.WaitForOpenedAddresses(1));
  OpenMenuAndChoose("问题反馈");
  ASSERT_TRUE(converter_.WaitForOpenedAddresses(2));
  OpenMenuAndChoose("官方网站");
  ASSERT_TRUE(converter_.WaitForOpenedAddresses(3));
  EXPECT_EQ(converter_.OpenedAddresses(),
            (std::vector<std::string>{base + "pagecast/help.html",
                                      base + "ext/feedback.php?softname=pagecast&diskcode=" + GetMachineId(),
                                      base + "pagecast/"}));
}

TEST_F(MainWindowTest, CloseQuestionKeepsTheWindowOnNoAndAfterTimeOut) {
  HWND close = Find(main_, "关闭");
  ASSERT_TRUE(ClickControl(close));
  HWND box = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (box = FindMessageBox(converter_.pid())) != nullptr; }));
  EXPECT_EQ(MessageBoxText(box), "您真的要关闭吗？");
  ASSERT_TRUE(PressDialogButtonId(box, IDNO));
  ASSERT_TRUE(WaitUntil([&] { return FindMessageBox(converter_.pid()) == nullptr; }));
  Sleep(300);
  EXPECT_TRUE(IsWindow(main_));

  // Left unanswered, the question goes by itself after 5 seconds and the window stays.
  ASSERT_TRUE(ClickControl(close));
  ASSERT_TRUE(WaitUntil([&] { return FindMessageBox(converter_.pid()) != nullptr; }));
  DWORD asked = GetTickCount();
  ASSERT_TRUE(WaitUntil([&] { return FindMessageBox(converter_.pid()) == nullptr; }, 15000));
  EXPECT_GE(GetTickCount() - asked, 4000u);
  Sleep(300);
  EXPECT_TRUE(IsWindow(main_));
  EXPECT_TRUE(converter_.Running());

  ASSERT_TRUE(ClickControl(close));
  ASSERT_TRUE(WaitUntil([&] { return (box = FindMessageBox(converter_.pid())) != nullptr; }));
  ASSERT_TRUE(PressDialogButtonId(box, IDYES));
  EXPECT_EQ(converter_.WaitForExit(), std::optional<DWORD>(0));
  EXPECT_NE(converter_.ExitReport().find("PdfListColours=1"), std::string::npos);
}

TEST_F(MainWindowTest, MinimiseButtonMinimisesTheWindow) {
  ASSERT_FALSE(IsIconic(main_));
  ASSERT_TRUE(ClickControl(Find(main_, "最小化")));
  EXPECT_TRUE(WaitUntil([&] { return IsIconic(main_) != FALSE; }));
  EXPECT_TRUE(converter_.Running());
}

TEST_F(MainWindowTest, ResizeKeepsTitleButtonsRightAlignedAndTheFrameAround) {
  struct Size {
    int width, height;
  } sizes[] = {{1200, 800}, {900, 600}, {1090, 718}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    ASSERT_TRUE(SetWindowPos(main_, nullptr, 0, 0, size.width, size.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
    HWND close = Find(main_, "关闭");
    ASSERT_TRUE(WaitUntil([&] { return PlaceOf(close).right == size.width - 10; })) << PlaceOf(close).right;
    RECT minimize = PlaceOf(Find(main_, "最小化"));
    RECT menu = PlaceOf(Find(main_, "菜单"));
    EXPECT_EQ(PlaceOf(close).left - minimize.right, 5);
    EXPECT_EQ(minimize.left - menu.right, 5);
    RECT bar = PlaceOf(Find(main_, "图片框_标题栏"));
    EXPECT_EQ(bar.right - bar.left, size.width);
    RECT frame = PlaceOf(Find(main_, "动画框1"));
    EXPECT_EQ(frame.left, -1);
    EXPECT_EQ(frame.top, -1);
    EXPECT_EQ(frame.right, size.width + 1);
    EXPECT_EQ(frame.bottom, size.height + 1);
  }

  // The frame is the window's outermost line of pixels, above the title bar and the job window.
  RECT outer{};
  GetWindowRect(main_, &outer);
  int middleX = (outer.left + outer.right) / 2, middleY = (outer.top + outer.bottom) / 2;
  struct Pixel {
    int x, y;
    COLORREF expected;
    const char* what;
  } pixels[] = {
      {middleX, outer.top, RGB(0, 0, 0), "top edge, over the title bar"},
      {middleX, outer.top + 1, RGB(64, 133, 247), "title bar inside the frame"},
      {outer.left, middleY, RGB(0, 0, 0), "left edge"},
      {outer.right - 1, middleY, RGB(0, 0, 0), "right edge, over the job window"},
      {middleX, outer.bottom - 1, RGB(0, 0, 0), "bottom edge"},
  };
  SetForegroundWindow(main_);
  for (const Pixel& p : pixels) {
    COLORREF seen = 0;
    WaitUntil([&] { return Near(seen = testing_support::ScreenPixel(p.x, p.y), p.expected); }, 5000);
    EXPECT_PRED2(Near, seen, p.expected) << p.what << ": " << std::hex << seen;
  }
}
