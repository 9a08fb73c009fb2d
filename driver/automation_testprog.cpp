// A small program with one form, driven from the automation tests.
//   automation_testprog [--hold EVENT | --tick EVENT]
//     --hold: no form; waits until the named event is set
//     --tick: the same, with a timer meanwhile that takes 1 % of a processor (an idle program
//       that draws a frame of an animation every 50 ms)
#include <cstring>

#include "foundation/handles.h"
#include "foundation/process.h"
#include "runtime/runtime.h"

namespace {

FormRef mainForm;

// The event a test sets to end the wait of 等待.
std::string HoldEventName(DWORD processId) { return "qh-automation-hold-" + std::to_string(processId); }

void Show(const std::string& text) { SetText(Control(mainForm, "结果"), text); }

void OnButton(Event&) { MsgBox("按钮被按下", "信息提示", MB_OKCANCEL); }
void OnImageButton(Event&) { Show("图片按钮"); }
void OnCombo(Event& event) { Show("选择" + std::to_string(ComboGetIndex(event.sender))); }
void OnMenu(Event&) { Show("菜单"); }
void OnKey(Event& event) { Show("键" + std::to_string(event.key)); }
void OnList(Event& event) { Show("双击" + std::to_string(event.x) + "," + std::to_string(event.y)); }
// The wait of a long run: a child that runs until the test lets it go, waited for in the loop
// that lets only the user's input through.
void OnWait(Event&) {
  UniqueHandle release(CreateEventA(nullptr, TRUE, FALSE, HoldEventName(GetCurrentProcessId()).c_str()));
  UniqueHandle job = CreateKillOnCloseJob();
  Show("等待中");
  RunAndCapture(ProgramFolder() + "automation_testprog.exe", "--hold " + HoldEventName(GetCurrentProcessId()),
                nullptr, 0, job.get());
  Show(GetText(Control(mainForm, "结果")) + " 等待结束");
}
void OnListRight(Event& event) {
  POINT at{event.x, event.y};
  ClientToScreen(ControlWindow(event.sender), &at);
  PopupMenu(event.form, "menu1", at.x, at.y);
}

FormDef Form() {
  using K = ControlKind;
  using E = EventKind;
  FormDef form;
  form.name = "驱动测试";
  form.caption = "驱动测试";
  form.width = 420;
  form.height = 320;
  form.controls = {
      {.id = 1, .name = "结果", .kind = K::Label, .x = 10, .y = 10, .width = 300, .height = 20},
      {.id = 2, .name = "按钮", .kind = K::Button, .x = 10, .y = 40, .width = 80, .height = 24, .text = "按钮",
       .events = {{E::Click, "Prog_Button"}}},
      {.id = 3, .name = "图片按钮", .kind = K::ImageButton, .x = 100, .y = 40, .width = 80, .height = 24,
       .text = "图片", .events = {{E::Click, "Prog_ImageButton"}}},
      {.id = 4, .name = "组合框", .kind = K::ComboBox, .x = 10, .y = 70, .width = 120, .height = 120,
       .items = {"一", "二", "三"}, .dropDownList = true, .events = {{E::SelectionChanged, "Prog_Combo"}}},
      {.id = 5, .name = "编辑框", .kind = K::EditBox, .x = 150, .y = 70, .width = 120, .height = 22,
       .events = {{E::KeyDown, "Prog_Key"}}},
      {.id = 6, .name = "容器", .kind = K::PictureBox, .x = 10, .y = 100, .width = 380, .height = 160},
      {.id = 7, .name = "列表", .kind = K::ListBox, .parent = "容器", .x = 5, .y = 5, .width = 360, .height = 140,
       .columns = {{"名称", 200}},
       .events = {{E::DoubleClick, "Prog_List"}, {E::RightClick, "Prog_ListRight"}}},
      {.id = 8, .name = "等待", .kind = K::Button, .x = 190, .y = 40, .width = 80, .height = 24, .text = "等待",
       .events = {{E::Click, "Prog_Wait"}}},
  };
  form.menus = {{"menu1", {{.id = 501, .name = "项目", .caption = "移除文件", .events = {{E::MenuClick, "Prog_Menu"}}}}}};
  return form;
}

// Half a millisecond of work, as much as a small frame takes to draw.
void CALLBACK DrawFrame(HWND, UINT, UINT_PTR, DWORD) {
  LARGE_INTEGER frequency, start, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  do QueryPerformanceCounter(&now);
  while ((now.QuadPart - start.QuadPart) * 2000 < frequency.QuadPart);
}

// Waits up to a minute for the event, drawing a frame every 50 ms meanwhile; whether it was set.
bool WaitTicking(HANDLE release) {
  if (!SetTimer(nullptr, 0, 50, DrawFrame)) return false;
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 60000) {
    DWORD woke = MsgWaitForMultipleObjects(1, &release, FALSE, 60000, QS_ALLINPUT);
    if (woke == WAIT_OBJECT_0) return true;
    if (woke != WAIT_OBJECT_0 + 1) return false;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && (strcmp(argv[1], "--hold") == 0 || strcmp(argv[1], "--tick") == 0)) {
    UniqueHandle release(OpenEventA(SYNCHRONIZE, FALSE, argv[2]));
    if (!release) return 1;
    if (strcmp(argv[1], "--tick") == 0) return WaitTicking(release.get()) ? 0 : 1;
    return WaitForSingleObject(release.get(), 60000) == WAIT_OBJECT_0 ? 0 : 1;
  }
  RegisterHandler("Prog_Button", OnButton);
  RegisterHandler("Prog_ImageButton", OnImageButton);
  RegisterHandler("Prog_Combo", OnCombo);
  RegisterHandler("Prog_Menu", OnMenu);
  RegisterHandler("Prog_Key", OnKey);
  RegisterHandler("Prog_List", OnList);
  RegisterHandler("Prog_ListRight", OnListRight);
  RegisterHandler("Prog_Wait", OnWait);
  mainForm = LoadForm(Form());
  if (!mainForm) return 2;
  ListInsertRow(Control(mainForm, "列表"), -1, "第一行");
  ListInsertRow(Control(mainForm, "列表"), -1, "第二行");
  return RunMessageLoop();
}
