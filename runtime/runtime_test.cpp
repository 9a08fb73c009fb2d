/*
 * Tests the form runtime end to end. Runtime tests load a form built by TestForm, whose events
 * name handlers registered by RegisterTestHandlers, and those handlers write what they received
 * into the shared Seen record, which the test then checks. Input is driven by sending or posting
 * window messages and pumping with DoEvents or PumpFor, so events are handled on this thread
 * unless a test starts a worker. SetUp clears seen and re-registers handlers, and TearDown
 * destroys the fixture's form and pumps once; tests whose form is already gone reset form_ so
 * TearDown skips it. Other suites cover pixel greying, UI-thread services, outside library
 * binding, and death tests that expect the error reporter to end the process.
 */
#include "runtime/runtime.h"
#include "runtime/outside_library.h"
#include "runtime/picture.h"
#include "tests/dib_pixels.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// The record every test handler writes to: kinds and senders grow by one entry per event in
// arrival order, last holds a copy of the latest event, and visibleWhenCreated is changed only by
// OnCreated; it starts true, so a false value shows the handler ran while the window was hidden.
struct Seen {
  std::vector<EventKind> kinds;
  std::vector<Ctl> senders;
  Event last;
  bool visibleWhenCreated = true;
};
// Shared by all tests; tests reset it with seen = Seen{} before the input they want to count,
// because loading TestForm already records a Created event.
Seen seen;

void Record(Event& event) {
  seen.kinds.push_back(event.kind);
  seen.senders.push_back(event.sender);
  seen.last = event;
}

// Reads the window's visibility while the handler runs, so the test can tell whether the form was
// shown before or after its handlers; the Resized test reuses this handler, so the second call
// overwrites the first reading.
void OnCreated(Event& event) {
  Record(event);
  seen.visibleWhenCreated = IsWindowVisible(FormWindow(event.form)) != FALSE;
}

// Clearing allow on a CloseQuery event is what CloseQueryDecides expects to keep the form alive
// after WM_CLOSE.
void KeepOpen(Event& event) {
  Record(event);
  event.allow = false;
}

// Destroys the form from inside its own click handler, then writes to and reads from the sender; x
// is set to 1 only when the read comes back empty, and x overwrites the copy Record just stored.
void DestroyOwnForm(Event& event) {
  Record(event);
  DestroyForm(event.form);
  // The form is gone: its controls read as empty and ignore writes.
  SetText(event.sender, "after");
  seen.last.x = GetText(event.sender).empty() ? 1 : 0;
}

// Posts WM_CLOSE and pumps inside the handler, so the form closes while the handler is still
// running (TestForm's CloseQuery handler does not refuse); the following SetProgress targets a
// control of the closed form, and y becomes 1 when the form is no longer alive.
void CloseDuringDoEvents(Event& event) {
  Record(event);
  PostMessageA(FormWindow(event.form), WM_CLOSE, 0, 0);
  DoEvents();
  SetProgress(Control(event.form, "进度条1"), 50);
  seen.last.y = FormAlive(event.form) ? 0 : 1;
}

// A created handler that sizes its window, as the installer's does, and one that places it.
void Resize(Event& event) {
  // SWP_NOMOVE keeps the position the runtime chose, so TopLevelFormsOpenCentred can check that
  // the form is still centred at its new 300 by 200 size.
  SetWindowPos(FormWindow(event.form), nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
void Place(Event& event) {
  // SWP_NOSIZE keeps TestForm's 400 by 300, so the placed form's margins in
  // TopLevelFormsOpenCentred are 7, 9 and that size.
  SetWindowPos(FormWindow(event.form), nullptr, 7, 9, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ClearHandlers runs first so each test starts from the same table; a form whose events name a
// handler missing from it fails to load. Handlers used by a single test are registered in that
// test, after SetUp.
void RegisterTestHandlers() {
  ClearHandlers();
  RegisterHandler("Test_Resize", Resize);
  RegisterHandler("Test_Place", Place);
  RegisterHandler("Test_Created", OnCreated);
  RegisterHandler("Test_Record", Record);
  RegisterHandler("Test_KeepOpen", KeepOpen);
  RegisterHandler("Test_DestroyOwnForm", DestroyOwnForm);
  RegisterHandler("Test_CloseDuringDoEvents", CloseDuringDoEvents);
}

// A 400 by 300 form with controls of every kind the tests use. Tests index controls by position:
// controls[1] is the button and controls[10] the tab control. 标签2 sits inside 图片框1, 页标签 on page 1
// of 选择夹1, and both image buttons share one rectangle, with 停止执行 starting disabled, which the
// z-order tests rely on.
FormDef TestForm() {
  FormDef form;
  form.name = "测试窗口";
  form.caption = "测试";
  form.width = 400;
  form.height = 300;
  // Created is the only event raised while loading, so after Load seen holds exactly one entry.
  form.events = {{EventKind::Created, "Test_Created"}, {EventKind::CloseQuery, "Test_Record"}};
  form.controls = {
      {.id = 1, .name = "标签1", .kind = ControlKind::Label, .x = 10, .y = 10, .width = 80, .height = 20,
       .text = "标签", .events = {{EventKind::MouseDown, "Test_Record"}, {EventKind::Click, "Test_Record"}}},
      {.id = 2, .name = "按钮1", .kind = ControlKind::Button, .x = 10, .y = 40, .width = 80, .height = 24,
       .text = "按钮", .events = {{EventKind::Click, "Test_Record"}}},
      {.id = 3, .name = "编辑框1", .kind = ControlKind::EditBox, .x = 10, .y = 70, .width = 120, .height = 22,
       .text = "编辑", .passwordChar = '*'},
      {.id = 4, .name = "组合框1", .kind = ControlKind::ComboBox, .x = 10, .y = 100, .width = 120, .height = 200,
       .items = {"JPG", "PNG"}, .dropDownList = true},
      {.id = 5, .name = "选择框1", .kind = ControlKind::CheckBox, .x = 10, .y = 130, .width = 120, .height = 20,
       .text = "选择"},
      {.id = 6, .name = "进度条1", .kind = ControlKind::ProgressBar, .x = 10, .y = 160, .width = 120, .height = 16},
      {.id = 7, .name = "时钟1", .kind = ControlKind::Timer, .events = {{EventKind::TimerTick, "Test_Record"}}},
      {.id = 8, .name = "图片框1", .kind = ControlKind::PictureBox, .x = 150, .y = 10, .width = 200, .height = 100,
       .backColor = RGB(64, 133, 247)},
      {.id = 9, .name = "标签2", .kind = ControlKind::Label, .parent = "图片框1", .x = 5, .y = 5, .width = 60,
       .height = 20, .text = "内部", .events = {{EventKind::MouseDown, "Test_Record"}}},
      {.id = 10, .name = "超级列表框1", .kind = ControlKind::ListBox, .x = 150, .y = 120, .width = 220, .height = 100,
       .columns = {{"文件名", 100}, {"状态", 80}},
       .events = {{EventKind::DoubleClick, "Test_Record"}, {EventKind::RightClick, "Test_Record"}}},
      {.id = 11, .name = "选择夹1", .kind = ControlKind::TabControl, .x = 10, .y = 190, .width = 130, .height = 70,
       .items = {"一", "二"}},
      {.id = 12, .name = "页标签", .kind = ControlKind::Label, .parent = "选择夹1", .tabPage = 1, .x = 2, .y = 2,
       .width = 50, .height = 16, .text = "第二页"},
      {.id = 13, .name = "开始执行", .kind = ControlKind::ImageButton, .x = 250, .y = 230, .width = 60, .height = 30,
       .text = "开始"},
      {.id = 14, .name = "停止执行", .kind = ControlKind::ImageButton, .x = 250, .y = 230, .width = 60, .height = 30,
       .text = "停止", .enabled = false},
  };
  // One popup named menu2: item 901 raises MenuClick when a WM_COMMAND with its id reaches the
  // form, and the caption "-" appears as it stands in the published menu text.
  form.menus = {{"menu2",
                 {{.id = 901, .name = "使用教程", .caption = "使用教程", .events = {{EventKind::MenuClick, "Test_Record"}}},
                  {.id = 902, .name = "分隔", .caption = "-"}}}};
  return form;
}

class Runtime : public testing::Test {
 protected:
  // seen is reset before the handlers are registered so nothing from an earlier test is counted.
  void SetUp() override {
    seen = Seen{};
    RegisterTestHandlers();
  }
  void TearDown() override {
    // Only forms loaded through Load are tracked; forms made directly with LoadForm are destroyed
    // by their tests.
    if (form_) DestroyForm(form_);
    // Handles whatever is still queued after the form is destroyed, so it cannot reach the next
    // test.
    DoEvents();
  }
  // Storing the result in form_ lets TearDown destroy it; a failed load leaves form_ empty, so
  // TearDown skips it.
  FormRef Load(const FormDef& def = TestForm()) {
    form_ = LoadForm(def);
    return form_;
  }
  FormRef form_;
};

// Pumps messages until the time is up. The signed difference stays right across GetTickCount
// wrapping: with the tick at 0xFFFFFFF0 and 200 ms asked for, end is 0xB8 and end minus tick is
// 200. Sleep(5) keeps the loop from spinning.
void PumpFor(int milliseconds) {
  DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
  while (static_cast<LONG>(end - GetTickCount()) > 0) {
    DoEvents();
    Sleep(5);
  }
}

}  // namespace

TEST_F(Runtime, UnknownHandlerRefusesTheForm) {
  FormDef def = TestForm();
  def.controls[1].events = {{EventKind::Click, "NoSuchHandler"}};
  // The load fails because of one handler name; its error text must name it, and no handler may
  // have run, not even Created.
  EXPECT_FALSE(Load(def));
  EXPECT_NE(LastLoadError().find("NoSuchHandler"), std::string::npos);
  EXPECT_TRUE(seen.kinds.empty());
}

TEST_F(Runtime, CreatedRunsBeforeTheFormIsShown) {
  FormRef form = Load();
  ASSERT_TRUE(form);
  // Exactly one event during loading: Created, seen while the window was still hidden, and the
  // window is visible once LoadForm returns.
  ASSERT_EQ(seen.kinds.size(), 1u);
  EXPECT_EQ(seen.kinds[0], EventKind::Created);
  EXPECT_FALSE(seen.visibleWhenCreated);
  EXPECT_TRUE(IsWindowVisible(FormWindow(form)));
  EXPECT_EQ(FormOfWindow(FormWindow(form)), form);
}

// The screen area left free of docked bars; the rectangle stays zero if the call fails.
RECT WorkArea() {
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

// The distances from each side of the window to the same side of the rectangle around it.
std::vector<LONG> Margins(HWND window, const RECT& around) {
  RECT outer{};
  GetWindowRect(window, &outer);
  return {outer.left - around.left, around.right - outer.right, outer.top - around.top, around.bottom - outer.bottom};
}

// One pixel of difference is allowed because an odd leftover cannot split evenly: a 401-wide
// window in a 1920-wide area gets margins 759 and 760.
void ExpectCentred(HWND window, const RECT& around, const char* what) {
  std::vector<LONG> m = Margins(window, around);
  EXPECT_LE(std::abs(m[0] - m[1]), 1) << what << ": " << m[0] << " left, " << m[1] << " right";
  EXPECT_LE(std::abs(m[2] - m[3]), 1) << what << ": " << m[2] << " above, " << m[3] << " below";
}

// Top-level forms open centred on the screen's work area, in the size their created handler
// gave them; an owned form centres on its owner, unless its handler placed it.
TEST_F(Runtime, TopLevelFormsOpenCentred) {
  for (FormStyle style : {FormStyle::Captioned, FormStyle::Popup, FormStyle::Dialog}) {
    FormDef def = TestForm();
    def.style = style;
    FormRef form = LoadForm(def);
    ASSERT_TRUE(form);
    ExpectCentred(FormWindow(form), WorkArea(), "own");
    DestroyForm(form);
  }
  // The created handler resizes the form, and the test expects it centred at that new size, not at
  // TestForm's.
  FormDef sized = TestForm();
  sized.events.push_back({EventKind::Created, "Test_Resize"});
  FormRef owner = Load(sized);
  ASSERT_TRUE(owner);
  ExpectCentred(FormWindow(owner), WorkArea(), "resized when created");
  // Moving the owner away from the screen's centre makes centring on the owner distinguishable
  // from centring on the screen.
  SetWindowPos(FormWindow(owner), nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT ownerPlace{};
  GetWindowRect(FormWindow(owner), &ownerPlace);
  FormDef dialog = TestForm();
  dialog.style = FormStyle::Dialog;
  dialog.width = 200;
  dialog.height = 120;
  // The second argument makes the owner's window own the dialog, so it is expected to centre on
  // the owner's rectangle taken just above.
  FormRef owned = LoadForm(dialog, FormWindow(owner));
  ASSERT_TRUE(owned);
  ExpectCentred(FormWindow(owned), ownerPlace, "owned");
  DestroyForm(owned);
  FormDef placed = TestForm();
  placed.events.push_back({EventKind::Created, "Test_Place"});
  FormRef own = LoadForm(placed, FormWindow(owner));
  ASSERT_TRUE(own);
  // Against an empty rectangle the margins are left, minus right, top, minus bottom: a window at
  // 7, 9 of 400 by 300 gives {7, -407, 9, -309}, so the owned form kept its handler's place.
  EXPECT_EQ(Margins(FormWindow(own), RECT{}), (std::vector<LONG>{7, -7 - 400, 9, -9 - 300}));
  DestroyForm(own);
}

// The pages of a tab control cover it whole: no tab shows, a press on a page's free area is the
// tab control's (a window drags by it) and never switches the page, also where a tab lay.
TEST_F(Runtime, TabPagesHideTheTabsAndPressesKeepThePage) {
  FormDef def = TestForm();
  // controls[10] is the tab control; giving it MouseDown lets presses on its pages be recorded.
  def.controls[10].events = {{EventKind::MouseDown, "Test_Record"}};
  FormRef form = Load(def);
  ASSERT_TRUE(form);
  Ctl tab = Control(form, "选择夹1");
  HWND tabWindow = ControlWindow(tab);
  RECT whole{};
  GetClientRect(tabWindow, &whole);
  // For each page the last visible child of the tab control is taken as the shown page, and it
  // must fill the tab control's client area exactly.
  for (int page : {0, 1}) {
    SetTabPage(tab, page);
    HWND shown = nullptr;
    for (HWND child = GetWindow(tabWindow, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      if (IsWindowVisible(child)) shown = child;
    }
    ASSERT_NE(shown, nullptr);
    RECT pageRect{};
    GetWindowRect(shown, &pageRect);
    // Converts the page's screen rectangle into the tab control's client coordinates, treating the
    // RECT as its two corner points.
    MapWindowPoints(nullptr, tabWindow, reinterpret_cast<POINT*>(&pageRect), 2);
    EXPECT_TRUE(EqualRect(&pageRect, &whole)) << page;
    // Where the first two tabs lay, and in the page's middle, on the page and on the tab control
    // itself: the tab control raises the press and keeps its page.
    for (HWND target : {shown, tabWindow}) {
      // 12,8 and 50,8 lie in the top strip where the first two tabs would be; 60,40 lies in the
      // page's middle.
      for (POINT at : {POINT{12, 8}, POINT{50, 8}, POINT{60, 40}}) {
        // Reset for each point so kinds[0] is this press's first event.
        seen = Seen{};
        SendMessageA(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        SendMessageA(target, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        // A press, release and double click, then DoEvents for anything they posted; the page must
        // stay and the first event must be the tab control's MouseDown.
        SendMessageA(target, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        DoEvents();
        EXPECT_EQ(GetTabPage(tab), page) << at.x << "," << at.y;
        ASSERT_FALSE(seen.kinds.empty());
        EXPECT_EQ(seen.kinds[0], EventKind::MouseDown);
        EXPECT_EQ(seen.last.sender, tab);
      }
    }
  }
}

TEST_F(Runtime, ResizedFollowsCreatedOnceBeforeTheFormIsShown) {
  FormDef def = TestForm();
  def.events.push_back({EventKind::Resized, "Test_Created"});
  def.style = FormStyle::Popup;   // a window that gets no size message of its own as it shows
  FormRef form = Load(def);
  ASSERT_TRUE(form);
  // Loading must raise Created and then Resized, both before the window shows, so
  // visibleWhenCreated stays false.
  ASSERT_EQ(seen.kinds.size(), 2u);
  EXPECT_EQ(seen.kinds[0], EventKind::Created);
  EXPECT_EQ(seen.kinds[1], EventKind::Resized);
  EXPECT_FALSE(seen.visibleWhenCreated);   // as the handler saw it the second time
  seen = Seen{};
  // A resize after the form is shown must raise Resized again.
  SetWindowPos(FormWindow(form), nullptr, 0, 0, 420, 330, SWP_NOMOVE | SWP_NOZORDER);
  ASSERT_FALSE(seen.kinds.empty());
  EXPECT_EQ(seen.kinds.back(), EventKind::Resized);
}

// A frame box outlines the window: it lies above the controls, also after one is brought to the
// top, and covers only a band two pixels wide, of which the inner one falls inside the window.
TEST_F(Runtime, FrameBoxStaysAboveAndCoversOnlyItsBand) {
  FormDef def = TestForm();
  // The animation box reaches one pixel beyond each side of the 400 by 300 form; its window region
  // is expected to hold only its outer two-pixel band.
  def.controls.push_back({.id = 20, .name = "动画框1", .kind = ControlKind::AnimationBox, .x = -1, .y = -1,
                          .width = 402, .height = 302});
  FormRef form = Load(def);
  ASSERT_TRUE(form);
  HWND frame = ControlWindow(Control(form, "动画框1"));
  // GW_HWNDFIRST gives the topmost sibling, so the frame must be first before and after BringToTop
  // and SetEnabled change the other controls' order.
  EXPECT_EQ(GetWindow(ControlWindow(Control(form, "标签1")), GW_HWNDFIRST), frame);
  BringToTop(Control(form, "图片框1"));
  SetEnabled(Control(form, "停止执行"), true);
  EXPECT_EQ(GetWindow(frame, GW_HWNDFIRST), frame);
  // GetWindowRgn copies the frame's region into this region, whose coordinates are the frame's
  // own: columns 0 and 1 and rows 300 and 301 of the 402 by 302 box are band, column 2 and the
  // middle are not.
  UniqueRegion band(CreateRectRgn(0, 0, 0, 0));
  ASSERT_NE(GetWindowRgn(frame, band.get()), ERROR);
  EXPECT_TRUE(PtInRegion(band.get(), 0, 150));
  EXPECT_TRUE(PtInRegion(band.get(), 1, 150));
  EXPECT_FALSE(PtInRegion(band.get(), 2, 150));
  EXPECT_FALSE(PtInRegion(band.get(), 200, 150));
  EXPECT_TRUE(PtInRegion(band.get(), 200, 300));
  // Moved and sized like the windows do it, the band follows.
  MoveControl(Control(form, "动画框1"), -1, -1, 502, 402);
  ASSERT_NE(GetWindowRgn(frame, band.get()), ERROR);
  EXPECT_TRUE(PtInRegion(band.get(), 250, 400));
  EXPECT_FALSE(PtInRegion(band.get(), 250, 300));
  // HTTRANSPARENT lets presses on the frame pass through to the windows beneath.
  EXPECT_EQ(SendMessageA(frame, WM_NCHITTEST, 0, 0), HTTRANSPARENT);
}

TEST_F(Runtime, PropertiesReadBackWhatWasWritten) {
  FormRef form = Load();
  Ctl label = Control(form, "标签1"), edit = Control(form, "编辑框1"), combo = Control(form, "组合框1");
  SetText(label, "新文字");
  EXPECT_EQ(GetText(label), "新文字");
  EXPECT_EQ(GetText(edit), "编辑");
  SetText(edit, "中文内容");
  EXPECT_EQ(GetText(edit), "中文内容");
  SetTag(label, "7");
  EXPECT_EQ(GetTag(label), "7");
  MoveControl(label, 20, 30, 90, 25);
  EXPECT_EQ(GetLeft(label), 20);
  EXPECT_EQ(GetTop(label), 30);
  EXPECT_EQ(GetWidth(label), 90);
  EXPECT_EQ(GetHeight(label), 25);
  SetVisible(label, false);
  EXPECT_FALSE(IsVisible(label));
  SetEnabled(label, false);
  EXPECT_FALSE(IsEnabled(label));

  EXPECT_EQ(ComboGetIndex(combo), 0);   // a list with items starts on its first one
  // Comma-separated items are appended, giving JPG, PNG, BMP, TIF at indices 0 to 3.
  ComboAddItems(combo, "BMP,TIF");
  EXPECT_EQ(ComboItemText(combo, 3), "TIF");
  ComboSetIndex(combo, 1);
  EXPECT_EQ(ComboGetIndex(combo), 1);
  ComboSetItemText(combo, 3, "D:\\输出,目录\\");   // a comma stays inside the one item
  EXPECT_EQ(ComboItemText(combo, 3), "D:\\输出,目录\\");
  EXPECT_EQ(ComboItemText(combo, 2), "BMP");
  // An index past the last item reads as empty, as does any index after ComboClear.
  EXPECT_EQ(ComboItemText(combo, 4), "");
  ComboClear(combo);
  EXPECT_EQ(ComboItemText(combo, 0), "");

  Ctl check = Control(form, "选择框1");
  SetChecked(check, true);
  EXPECT_TRUE(IsChecked(check));
  SetProgress(Control(form, "进度条1"), 42);
  EXPECT_EQ(GetProgress(Control(form, "进度条1")), 42);
  Ctl tab = Control(form, "选择夹1");
  SetTabPage(tab, 1);
  EXPECT_EQ(GetTabPage(tab), 1);
  // Selecting page 1 makes the label placed on that page visible.
  EXPECT_TRUE(IsWindowVisible(ControlWindow(Control(form, "页标签"))));
}

TEST_F(Runtime, ListRowsAndCells) {
  FormRef form = Load();
  Ctl list = Control(form, "超级列表框1");
  EXPECT_EQ(ListColumnCaption(list, 1), "状态");
  // Row index -1 appends, and each insert returns the new row's index.
  EXPECT_EQ(ListInsertRow(list, -1, "a.pdf"), 0);
  EXPECT_EQ(ListInsertRow(list, -1, "b.pdf"), 1);
  ListSetCellText(list, 1, 1, "等待处理");
  EXPECT_EQ(ListCellText(list, 1, 1), "等待处理");
  EXPECT_EQ(ListCellText(list, 0, 0), "a.pdf");
  // A 1000-character cell must read back whole.
  std::string longText(1000, 'x');
  ListSetCellText(list, 0, 1, longText);
  EXPECT_EQ(ListCellText(list, 0, 1), longText);
  ListSetItemData(list, 1, 1234);
  EXPECT_EQ(ListItemData(list, 1), 1234);
  ListSetCurrentRow(list, 1);
  EXPECT_EQ(ListCurrentRow(list), 1);
  // Deleting row 0 moves b.pdf up to row 0.
  ListDeleteRow(list, 0);
  EXPECT_EQ(ListRowCount(list), 1);
  EXPECT_EQ(ListCellText(list, 0, 0), "b.pdf");
  ListDeleteAll(list);
  EXPECT_EQ(ListRowCount(list), 0);
  // With no rows left, the current row reads as -1.
  EXPECT_EQ(ListCurrentRow(list), -1);
}

TEST_F(Runtime, InputBecomesEventsWithTheirSender) {
  FormRef form = Load();
  seen = Seen{};
  Ctl label = Control(form, "标签1");
  // The label has both MouseDown and Click handlers, so a press and release record two events in
  // that order.
  SendMessageA(ControlWindow(label), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4));
  SendMessageA(ControlWindow(label), WM_LBUTTONUP, 0, MAKELPARAM(3, 4));
  ASSERT_EQ(seen.kinds.size(), 2u);
  EXPECT_EQ(seen.kinds[0], EventKind::MouseDown);
  EXPECT_EQ(seen.kinds[1], EventKind::Click);
  EXPECT_EQ(seen.senders[0], label);

  seen = Seen{};
  SendMessageA(ControlWindow(Control(form, "按钮1")), BM_CLICK, 0, 0);
  ASSERT_EQ(seen.kinds.size(), 1u);
  EXPECT_EQ(seen.senders[0], Control(form, "按钮1"));

  // A control inside a container raises its own events.
  seen = Seen{};
  // The inner label raises its own MouseDown, and x, y are the point as sent in its own client
  // coordinates.
  SendMessageA(ControlWindow(Control(form, "标签2")), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 2));
  ASSERT_EQ(seen.kinds.size(), 1u);
  EXPECT_EQ(seen.senders[0], Control(form, "标签2"));
  EXPECT_EQ(seen.last.x, 1);
  EXPECT_EQ(seen.last.y, 2);

  seen = Seen{};
  // A WM_COMMAND carrying menu item 901's id raises MenuClick.
  SendMessageA(FormWindow(form), WM_COMMAND, 901, 0);
  ASSERT_EQ(seen.kinds.size(), 1u);
  EXPECT_EQ(seen.kinds[0], EventKind::MenuClick);
}

TEST_F(Runtime, ListDoubleClickCarriesTheListPoint) {
  FormRef form = Load();
  seen = Seen{};
  Ctl list = Control(form, "超级列表框1");
  // Builds the notification a list view sends its parent on a double click; the runtime is
  // expected to copy ptAction into the event's x and y.
  NMITEMACTIVATE activate{};
  activate.hdr.hwndFrom = ControlWindow(list);
  activate.hdr.idFrom = static_cast<UINT_PTR>(list.id);
  activate.hdr.code = NM_DBLCLK;
  activate.ptAction = POINT{33, 44};
  SendMessageA(FormWindow(form), WM_NOTIFY, static_cast<WPARAM>(list.id), reinterpret_cast<LPARAM>(&activate));
  ASSERT_EQ(seen.kinds.size(), 1u);
  EXPECT_EQ(seen.kinds[0], EventKind::DoubleClick);
  EXPECT_EQ(seen.last.x, 33);
  EXPECT_EQ(seen.last.y, 44);
}

TEST_F(Runtime, TimerTicksUntilStopped) {
  FormRef form = Load();
  Ctl timer = Control(form, "时钟1");
  seen = Seen{};
  // A 10 ms interval pumped for 200 ms must give at least one tick.
  SetInterval(timer, 10);
  PumpFor(200);
  EXPECT_FALSE(seen.kinds.empty());
  SetInterval(timer, 0);
  // Handles any tick already queued before the reset, so only ticks after stopping would be
  // counted.
  DoEvents();
  seen = Seen{};
  PumpFor(100);
  EXPECT_TRUE(seen.kinds.empty());
}

TEST_F(Runtime, CopiesRaiseTheirTemplatesEvents) {
  FormRef form = Load();
  Ctl label = Control(form, "标签1");
  // A copy is a new control with the template's text and name that reports itself as the sender.
  Ctl copy = CopyControl(label);
  ASSERT_TRUE(copy);
  EXPECT_NE(copy, label);
  EXPECT_EQ(GetText(copy), "标签");
  EXPECT_EQ(ControlName(copy), "标签1");
  seen = Seen{};
  SendMessageA(ControlWindow(copy), WM_LBUTTONDOWN, MK_LBUTTON, 0);
  ASSERT_FALSE(seen.kinds.empty());
  EXPECT_EQ(seen.senders[0], copy);

  // Routed: the inner label's copy calls the outer label's handlers, and says it was the sender.
  Ctl inner = CopyControl(Control(form, "标签2"));
  // After routing, the inner label's copy uses the outer label's handlers; one press must give one
  // event whose sender is still the copy.
  RouteEvents(inner, label);
  seen = Seen{};
  SendMessageA(ControlWindow(inner), WM_LBUTTONDOWN, MK_LBUTTON, 0);
  ASSERT_EQ(seen.kinds.size(), 1u);
  EXPECT_EQ(seen.senders[0], inner);
}

TEST_F(Runtime, ControlsAreFoundByTagCopiesIncluded) {
  FormRef form = Load();
  Ctl label = Control(form, "标签1");
  Ctl copy = CopyControl(label);
  SetTag(copy, "101");
  SetTag(label, "7");
  EXPECT_EQ(ControlWithTag(form, "101"), copy);
  EXPECT_EQ(ControlWithTag(form, "7"), label);
  // A tag no control carries finds nothing, and after DestroyForm no tag of that form is found,
  // copies included.
  EXPECT_FALSE(ControlWithTag(form, "102"));
  DestroyForm(form);
  EXPECT_FALSE(ControlWithTag(form, "101"));
}

TEST_F(Runtime, WritesFromAWorkerHappenOnTheUiThread) {
  FormRef form = Load();
  Ctl bar = Control(form, "进度条1"), label = Control(form, "标签1"), tab = Control(form, "选择夹1");
  std::thread worker([&] {
    SetProgress(bar, 77);
    SetText(label, "来自线程");
    SetTabPage(tab, 1);
  });
  worker.join();
  // The worker has finished, but its writes only take effect when this thread pumps messages.
  EXPECT_EQ(GetProgress(bar), 0);   // queued, not yet carried out
  DoEvents();
  EXPECT_EQ(GetProgress(bar), 77);
  EXPECT_EQ(GetText(label), "来自线程");
  EXPECT_EQ(GetTabPage(tab), 1);
}

// The work runs on another thread while this one goes on taking messages: a click posted meanwhile
// is handled before the work ends, and what the worker publishes is shown along the way and once
// more at the end.
TEST_F(Runtime, WorkOffTheUiThreadLeavesTheWindowAnswering) {
  FormRef form = Load();
  Ctl button = Control(form, "按钮1");
  std::atomic<int> step{0};
  std::atomic<bool> clickSeen{false};
  DWORD workedOn = 0;
  int shows = 0, lastShown = -1;
  // The first callable runs on another thread, the second is called as the work progresses and
  // once at its end. The work posts a click and waits up to 500 times 10 ms for the second
  // callable to have seen it, then publishes step 2, which must be the last value shown.
  bool goesOn = RunWhileAnswering(
      [&] {
        workedOn = GetCurrentThreadId();
        PostMessageA(ControlWindow(button), BM_CLICK, 0, 0);
        // Until the UI thread has handled the click: it takes messages while the work goes on.
        for (int i = 0; i < 500 && !clickSeen; ++i) Sleep(10);
        step = 2;
      },
      [&] {
        ++shows;
        lastShown = step;
        if (!seen.kinds.empty()) clickSeen = true;
      });
  EXPECT_TRUE(goesOn);
  EXPECT_NE(workedOn, GetCurrentThreadId());
  EXPECT_TRUE(clickSeen);
  EXPECT_GE(shows, 1);
  EXPECT_EQ(lastShown, 2);
}

// A quit arriving during the work (the last window went): no more messages are taken, ending asks
// the work to stop, and the quit is left for the main loop.
TEST(RuntimeServices, AQuitDuringTheWorkAsksItToStop) {
  DWORD ui = GetCurrentThreadId();
  std::atomic<bool> stop{false};
  bool stopped = false;
  // The work posts WM_QUIT to this thread and waits up to 1000 times 10 ms for the stop callable;
  // no progress callable is given. The call must report that things do not go on, and the quit
  // with wParam 7 must still be queued afterwards.
  bool goesOn = RunWhileAnswering(
      [&] {
        PostThreadMessageA(ui, WM_QUIT, 7, 0);
        for (int i = 0; i < 1000 && !stop; ++i) Sleep(10);
        stopped = stop;
      },
      {}, [&] { stop = true; });
  EXPECT_FALSE(goesOn);
  EXPECT_TRUE(stopped);
  MSG quit{};
  ASSERT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(quit.wParam, 7u);
}

// A worker's reads are made on the UI thread, after the writes it queued before them.
TEST_F(Runtime, ReadsFromAWorkerAreMadeOnTheUiThread) {
  FormRef form = Load();
  Ctl label = Control(form, "标签1"), bar = Control(form, "进度条1"), list = Control(form, "超级列表框1");
  ListInsertRow(list, -1, "第一行");
  std::string text;
  int progress = -1, rows = -1;
  HWND window = nullptr;
  DWORD ranOn = 0;
  std::atomic<bool> finished{false};
  // The worker writes and then reads the same controls; the reads must return the values it just
  // wrote.
  std::thread worker([&] {
    SetText(label, "线程写的");
    SetProgress(bar, 33);
    text = GetText(label);
    progress = GetProgress(bar);
    rows = ListRowCount(list);
    window = ControlWindow(label);
    CallOnUiThread([&] { ranOn = GetCurrentThreadId(); });
    finished = true;
  });
  // Each read returns a value made on this thread, so the worker waits on it; this thread keeps
  // pumping until the worker finishes and only then joins.
  while (!finished) {
    DoEvents();
    Sleep(1);
  }
  worker.join();
  EXPECT_EQ(text, "线程写的");
  EXPECT_EQ(progress, 33);
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(window, ControlWindow(label));
  EXPECT_EQ(ranOn, GetCurrentThreadId());
}

TEST_F(Runtime, HandlerThatDestroysItsFormLeavesLaterCallsHarmless) {
  FormDef def = TestForm();
  def.controls[1].events = {{EventKind::Click, "Test_DestroyOwnForm"}};
  FormRef form = Load(def);
  HWND button = ControlWindow(Control(form, "按钮1"));
  SendMessageA(button, BM_CLICK, 0, 0);
  EXPECT_FALSE(FormAlive(form));
  EXPECT_EQ(seen.last.x, 1);
  // Reads on a control of the destroyed form return empty; form_ is cleared so TearDown does not
  // destroy it again.
  EXPECT_EQ(GetText(Control(form, "按钮1")), "");
  form_ = {};
}

TEST_F(Runtime, FormClosedDuringDoEventsInsideAHandler) {
  FormDef def = TestForm();
  def.controls[1].events = {{EventKind::Click, "Test_CloseDuringDoEvents"}};
  FormRef form = Load(def);
  SendMessageA(ControlWindow(Control(form, "按钮1")), BM_CLICK, 0, 0);
  EXPECT_EQ(seen.last.y, 1);
  EXPECT_FALSE(FormAlive(form));
  form_ = {};
}

TEST_F(Runtime, CloseQueryDecides) {
  FormDef def = TestForm();
  def.events = {{EventKind::CloseQuery, "Test_KeepOpen"}};
  FormRef form = Load(def);
  // KeepOpen refuses the close, so the form stays and the last event is its CloseQuery.
  SendMessageA(FormWindow(form), WM_CLOSE, 0, 0);
  EXPECT_TRUE(FormAlive(form));
  EXPECT_EQ(seen.kinds.back(), EventKind::CloseQuery);
  // With Test_Record the close is not refused, so the second form closes.
  def.events = {{EventKind::CloseQuery, "Test_Record"}};
  FormRef second = LoadForm(def);
  SendMessageA(FormWindow(second), WM_CLOSE, 0, 0);
  EXPECT_FALSE(FormAlive(second));
}

TEST_F(Runtime, EnabledImageButtonIsOnTop) {
  FormRef form = Load();
  Ctl start = Control(form, "开始执行"), stop = Control(form, "停止执行");
  auto onTop = [&](Ctl control) {
    // 260,240 lies inside the rectangle both image buttons share, so the window found there
    // skipping hidden ones is the topmost of the two.
    return ChildWindowFromPointEx(FormWindow(form), POINT{260, 240}, CWP_SKIPINVISIBLE) == ControlWindow(control);
  };
  SetEnabled(start, false);
  SetEnabled(stop, true);
  EXPECT_TRUE(onTop(stop));
  SetEnabled(stop, false);
  SetEnabled(start, true);
  EXPECT_TRUE(onTop(start));
}

namespace {

// A 24-bit BMP file of one colour.
ByteArray SolidBmp(int width, int height, COLORREF color) {
  // Rows are padded to a multiple of four bytes: width 8 gives 24 bytes, width 5 gives 15 rounded
  // up to 16.
  int stride = (width * 3 + 3) & ~3;
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  info.biSize = sizeof(info);
  info.biWidth = width;
  // A positive height stores rows bottom up; with one colour the order does not matter.
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  file.bfType = 0x4D42;   // "BM"
  file.bfOffBits = sizeof(file) + sizeof(info);
  file.bfSize = file.bfOffBits + static_cast<DWORD>(stride * height);
  ByteArray bytes(file.bfSize, 0);
  memcpy(bytes.data(), &file, sizeof(file));
  memcpy(bytes.data() + sizeof(file), &info, sizeof(info));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* pixel = bytes.data() + file.bfOffBits + y * stride + x * 3;
      // The pixel bytes are blue, green, red.
      pixel[0] = GetBValue(color);
      pixel[1] = GetGValue(color);
      pixel[2] = GetRValue(color);
    }
  }
  return bytes;
}

// The control as it paints itself, its pixels 0x00RRGGBB.
std::vector<uint32_t> Painted(Ctl control) {
  // WM_PRINTCLIENT with PRF_CLIENT makes the control draw its client area into the given device
  // context, which PaintedPixels reads back as width times height pixels.
  return PaintedPixels(GetWidth(control), GetHeight(control), [&](HDC dc) {
    SendMessageA(ControlWindow(control), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  });
}

int Brightness(uint32_t rgb) {
  // Weights 299, 587, 114 per thousand: RGB(64,133,247) gives (19136 + 78071 + 28158) / 1000 =
  // 125.
  return static_cast<int>(((rgb >> 16 & 0xFF) * 299 + (rgb >> 8 & 0xFF) * 587 + (rgb & 0xFF) * 114) / 1000);
}
int Saturation(uint32_t rgb) {
  int r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
  // Zero means a grey pixel: 0xBEBEBE gives 190 minus 190.
  return std::max({r, g, b}) - std::min({r, g, b});
}

}  // namespace

TEST(GreyedPixel, GreyByBrightnessFadedHalfwayToWhiteAtTheSameCoverage) {
  const struct {
    uint32_t pixel, greyed;
  } cases[] = {
      {0xFF4085F7, 0xFFBEBEBE},   // the buttons' blue: brightness 125, halfway to 255
      {0xFFFFFFFF, 0xFFFFFFFF},   // white stays
      {0xFF000000, 0xFF7F7F7F},   // black becomes mid grey
      {0xFFFF0000, 0xFFA5A5A5},   // red: brightness 76
      {0x80000080, 0x80474747},   // blue at half coverage, premultiplied: brightness 14 of 128
      {0x00000000, 0x00000000},   // fully transparent stays so
  };
  // Halfway to white means the average of the brightness and the pixel's coverage: red gives (76 +
  // 255) / 2 = 165, 0xA5; half-covered blue gives (14 + 128) / 2 = 71, 0x47.
  for (const auto& c : cases) {
    EXPECT_EQ(GreyedPixel(c.pixel), c.greyed) << std::hex << c.pixel;
  }
  // The same rule for a plain colour: brightness 125 of RGB(64,133,247) becomes 190.
  EXPECT_EQ(GreyedColor(RGB(64, 133, 247)), RGB(190, 190, 190));
  EXPECT_EQ(GreyedColor(RGB(255, 255, 255)), RGB(255, 255, 255));
}

// A disabled image button without a look of its own for that state shows its picture greyed, its
// text faded with it: no colour, less contrast. One with its own disabled look shows that look.
// Enabled again, each looks as before.
TEST_F(Runtime, DisabledImageButtonsLookDisabled) {
  FormRef form = Load();
  Ctl start = Control(form, "开始执行"), stop = Control(form, "停止执行");
  // The stop button is enabled first, then both get the same blue picture and black text.
  SetEnabled(stop, true);
  for (Ctl button : {start, stop}) {
    SetPicture(button, SolidBmp(8, 8, RGB(64, 133, 247)));
    SetTextColor(button, RGB(0, 0, 0));
  }
  // The stop button also gets a red picture with the extra argument 2, which the test expects it
  // to show when disabled.
  SetPicture(stop, SolidBmp(8, 8, RGB(200, 30, 30)), 2);
  DoEvents();

  std::vector<uint32_t> enabled = Painted(start);
  // 60 by 30 is the image buttons' size in TestForm.
  ASSERT_EQ(enabled.size(), 60u * 30u);
  SetEnabled(start, false);
  std::vector<uint32_t> disabled = Painted(start);
  ASSERT_EQ(disabled.size(), enabled.size());
  EXPECT_EQ(disabled[0], 0xBEBEBEu);   // a corner, where no text reaches
  // Every pixel of the disabled button must be grey.
  for (size_t i = 0; i < disabled.size(); ++i) ASSERT_EQ(Saturation(disabled[i]), 0) << i;
  auto darker = [](uint32_t a, uint32_t b) { return Brightness(a) < Brightness(b); };
  auto [enabledLowest, enabledHighest] = std::minmax_element(enabled.begin(), enabled.end(), darker);
  auto [disabledLowest, disabledHighest] = std::minmax_element(disabled.begin(), disabled.end(), darker);
  EXPECT_LT(Brightness(*enabledLowest), 20) << "the text is drawn";
  EXPECT_GT(Brightness(*disabledLowest), 100) << "the text fades";
  // The disabled button's brightness range must be narrower than the enabled one's, so the text
  // has less contrast.
  EXPECT_LT(Brightness(*disabledHighest) - Brightness(*disabledLowest),
            Brightness(*enabledHighest) - Brightness(*enabledLowest));
  SetEnabled(start, true);
  // Enabling again must give back exactly the first painting.
  EXPECT_EQ(Painted(start), enabled);

  std::vector<uint32_t> stopEnabled = Painted(stop);
  SetEnabled(stop, false);
  // 0xC81E1E is RGB(200, 30, 30), the red picture set above.
  EXPECT_EQ(Painted(stop)[0], 0xC81E1Eu);   // its own disabled picture, as drawn
  SetEnabled(stop, true);
  EXPECT_EQ(Painted(stop), stopEnabled);
}

// A drag asked for when the left button is not down (a press that was posted, or one already
// released) starts no move, which would follow the pointer until the next click: the call returns
// at once and the window stays.
TEST_F(Runtime, DragWithTheButtonUpStartsNoMove) {
  FormRef form = Load();
  RECT before{}, after{};
  GetWindowRect(FormWindow(form), &before);
  // The high bit of GetKeyState is set while the key is down; the test needs the left button up.
  ASSERT_FALSE(GetKeyState(VK_LBUTTON) & 0x8000);
  DragFormWithMouse(form);
  GetWindowRect(FormWindow(form), &after);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
}

namespace {
// Not reset between tests, so the check of 1 holds only as long as one test in the process
// installs CountExit.
int exitRoutineCalls = 0;
void CountExit() { ++exitRoutineCalls; }
}  // namespace

TEST_F(Runtime, LoopEndsWithTheLastTopLevelFormAndRunsTheExitRoutine) {
  FormRef form = Load();
  SetExitRoutine(CountExit);
  // The close is posted before the loop starts, so the loop handles it and must return 0 once the
  // last top-level form has gone.
  PostMessageA(FormWindow(form), WM_CLOSE, 0, 0);
  EXPECT_EQ(RunMessageLoop(), 0);
  EXPECT_FALSE(FormAlive(form));
  EXPECT_EQ(exitRoutineCalls, 1);
  // Clears the routine so later loops in this process do not call it.
  SetExitRoutine(nullptr);
  form_ = {};
}

namespace {
FormRef outerModal, innerModal;
bool innerReturned = false;
// Kills its own timer so it fires once, then asks the window to close.
void CALLBACK CloseOnTimer(HWND window, UINT, UINT_PTR id, DWORD) {
  KillTimer(window, id);
  PostMessageA(window, WM_CLOSE, 0, 0);
}
void CloseSoon(Event& event) { SetTimer(FormWindow(event.form), 77, 20, CloseOnTimer); }
// Runs as the outer modal form's Created handler: it opens the inner modal owned by the outer form
// and, only after that call returns, starts the outer form's close timer.
void OpenInner(Event& event) {
  outerModal = event.form;
  FormDef def = TestForm();
  def.name = "内层";
  def.events = {{EventKind::Created, "Test_CloseSoon"}};
  ShowModal(def, FormWindow(event.form));
  innerReturned = true;
  CloseSoon(event);
}
}  // namespace

TEST_F(Runtime, ModalInsideModalReturnsInOrderAndReenablesOwners) {
  RegisterHandler("Test_CloseSoon", CloseSoon);
  RegisterHandler("Test_OpenInner", OpenInner);
  FormRef owner = Load();
  FormDef def = TestForm();
  def.name = "外层";
  def.events = {{EventKind::Created, "Test_OpenInner"}};
  // Returns after both forms have closed; the test expects the inner one to have returned first,
  // the outer one gone, and the owner enabled again.
  ShowModal(def, FormWindow(owner));
  EXPECT_TRUE(innerReturned);
  EXPECT_FALSE(FormAlive(outerModal));
  EXPECT_TRUE(IsWindowEnabled(FormWindow(owner)));
}

TEST(RuntimeDeath, UnknownControlNameIsARuntimeError) {
  // Asking for a control name the form lacks must reach the error reporter, which prints to
  // stderr, and end the process with code 3; the empty pattern accepts any output.
  EXPECT_EXIT(
      {
        SetRuntimeErrorReporter([](const std::string& text) { fprintf(stderr, "%s\n", text.c_str()); });
        RegisterTestHandlers();
        FormRef form = LoadForm(TestForm());
        Control(form, "没有的组件");
      },
      testing::ExitedWithCode(3), "");
}

// Work handed over before any thread is the UI thread waits for it, and then runs there.
TEST(RuntimeServices, WorkBeforeTheUiThreadIsAttachedWaitsForIt) {
  bool attachedAlready = false;
  // The test takes a false answer from OnUiThread on a fresh thread to mean a UI thread is already
  // attached, and skips in that case.
  std::thread([&] { attachedAlready = !OnUiThread(); }).join();
  if (attachedAlready) GTEST_SKIP() << "another test of this process attached the UI thread first";
  DWORD ranOn = 0;
  bool queued = false;
  // Queuing from a worker must succeed without running the work yet, so ranOn is still 0.
  std::thread([&] { queued = RunOnUiThread([&] { ranOn = GetCurrentThreadId(); }); }).join();
  EXPECT_TRUE(queued);
  EXPECT_EQ(ranOn, 0u);
  // Attaching this thread runs the queued work here.
  AttachUiThread();
  EXPECT_EQ(ranOn, GetCurrentThreadId());
}

TEST(RuntimeServices, ProgramFolderHoldsThisProgram) {
  std::string folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '\\');
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  // rfind with position 0 is a starts-with check: the executable's path must begin with the
  // folder.
  EXPECT_EQ(std::string(path).rfind(folder, 0), 0u);
}

TEST(OutsideLibraryDeath, MissingLibraryOrFunctionIsARuntimeError) {
  // Naming a library that cannot be found must end the process with code 3 once a function is
  // asked for.
  EXPECT_EXIT(
      {
        SetRuntimeErrorReporter([](const std::string& text) { fprintf(stderr, "%s\n", text.c_str()); });
        OutsideLibrary library("没有的库.dll");
        library.Function("Anything");
      },
      testing::ExitedWithCode(3), "");
}

TEST(OutsideLibrary, BindsFromTheProgramFolderOnFirstCall) {
  char system[MAX_PATH];
  GetSystemDirectoryA(system, MAX_PATH);
  std::string copy = ProgramFolder() + "测试库.dll";
  // The system's version.dll is copied into the program folder under a new name so the library is
  // only found there.
  ASSERT_TRUE(CopyFileA((std::string(system) + "\\version.dll").c_str(), copy.c_str(), FALSE));
  {
    // The inner block ends the library object's life before the copy is deleted.
    OutsideLibrary library("测试库.dll");
    // Nothing is loaded until the first Get; a second Get for the same name must return the same
    // pointer.
    EXPECT_FALSE(library.Loaded());
    using SizeFn = DWORD(WINAPI*)(LPCSTR, LPDWORD);
    auto size = library.Get<SizeFn>("GetFileVersionInfoSizeA");
    ASSERT_NE(size, nullptr);
    EXPECT_TRUE(library.Loaded());
    EXPECT_EQ(library.Get<SizeFn>("GetFileVersionInfoSizeA"), size);
  }
  DeleteFileA(copy.c_str());
}

TEST_F(Runtime, WindowsCarryTheirNamesForOutsideReaders) {
  FormRef form = Load();
  auto nameOf = [](HWND window) {
    char name[256] = {};
    // The window property holds a global atom whose name is the form's or control's name, so
    // another process can read it.
    auto atom = static_cast<ATOM>(reinterpret_cast<INT_PTR>(GetPropA(window, kNameProperty)));
    GlobalGetAtomNameA(atom, name, sizeof(name));
    return std::string(name);
  };
  EXPECT_EQ(nameOf(FormWindow(form)), "测试窗口");
  EXPECT_EQ(nameOf(ControlWindow(Control(form, "标签2"))), "标签2");
  // The label's text must also be readable as ordinary window text.
  SetText(Control(form, "标签1"), "读得到");
  char text[64] = {};
  GetWindowTextA(ControlWindow(Control(form, "标签1")), text, sizeof(text));
  EXPECT_STREQ(text, "读得到");
}

TEST_F(Runtime, TimerStartedAndStoppedFromAWorker) {
  FormRef form = Load();
  Ctl timer = Control(form, "时钟1");
  // The interval set from a worker must take effect and read back as 10.
  std::thread([timer] { SetInterval(timer, 10); }).join();
  seen = Seen{};
  PumpFor(200);
  EXPECT_EQ(GetInterval(timer), 10);
  EXPECT_FALSE(seen.kinds.empty());
  std::thread([timer] { SetInterval(timer, 0); }).join();
  DoEvents();
  seen = Seen{};
  PumpFor(100);
  EXPECT_TRUE(seen.kinds.empty());
}

namespace {
std::string publishedMenu;
// Runs while the popup menu is open: reads the published menu text from the window property,
// captions joined by '|', then closes the menu so PopupMenu returns.
void CALLBACK ReadMenuAndClose(HWND window, UINT, UINT_PTR id, DWORD) {
  KillTimer(window, id);
  char text[256] = {};
  auto atom = static_cast<ATOM>(reinterpret_cast<INT_PTR>(GetPropA(window, kMenuProperty)));
  GlobalGetAtomNameA(atom, text, sizeof(text));
  publishedMenu = text;
  EndMenu();
}
}  // namespace

TEST_F(Runtime, InvisibleMenuItemsAreLeftOutOfThePopup) {
  FormDef def = TestForm();
  def.menus[0].items.push_back({.id = 903, .name = "隐藏项", .caption = "隐藏项"});
  FormRef form = Load(def);
  // Hidden, the item is left out of the published text; shown again, it comes back at the end.
  SetMenuItemVisible(form, "隐藏项", false);
  SetTimer(FormWindow(form), 88, 50, ReadMenuAndClose);
  PopupMenu(form, "menu2", 100, 100);
  EXPECT_EQ(publishedMenu, "使用教程|-");
  SetMenuItemVisible(form, "隐藏项", true);
  SetTimer(FormWindow(form), 88, 50, ReadMenuAndClose);
  PopupMenu(form, "menu2", 100, 100);
  EXPECT_EQ(publishedMenu, "使用教程|-|隐藏项");
}
