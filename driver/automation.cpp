#include "driver/automation.h"

#include <commctrl.h>
#include <shlobj.h>

#include <cstring>

#include "controls/list_view.h"
#include "controls/remote_memory.h"
#include "driver/pointer_input.h"
#include "runtime/runtime.h"

namespace {

struct Search {
  DWORD processId;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectTopLevel(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<Search*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search->processId) search->found.push_back(window);
  return TRUE;
}

std::vector<HWND> TopLevelWindows(DWORD processId) {
  Search search{processId, {}};
  EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  return children;
}

// Depth-first; with stopAtForms, the subtrees of other forms (job windows embedded in a container)
// are not searched, since their controls reuse names. Stops at the first match unless all is set.
void CollectNamed(HWND root, const std::string& name, bool wantForm, bool stopAtForms, bool all,
                  std::vector<HWND>& found) {
  for (HWND child : Children(root)) {
    if (WindowName(child) == name && IsFormWindow(child) == wantForm) {
      found.push_back(child);
      if (!all) return;
    }
    if (stopAtForms && IsFormWindow(child)) continue;
    CollectNamed(child, name, wantForm, stopAtForms, all, found);
    if (!all && !found.empty()) return;
  }
}

HWND FindNamed(HWND root, const std::string& name, bool wantForm, bool stopAtForms) {
  std::vector<HWND> found;
  CollectNamed(root, name, wantForm, stopAtForms, false, found);
  return found.empty() ? nullptr : found.front();
}

bool PostClickAt(HWND window, int x, int y) {
  LPARAM point = MAKELPARAM(x, y);
  return PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, point) && PostMessageA(window, WM_LBUTTONUP, 0, point);
}

// One line per window, children indented below their parent: class, name, caption and state.
void DescribeTree(HWND window, int depth, std::string& text) {
  char cls[64] = {};
  GetClassNameA(window, cls, sizeof cls);
  RECT r{};
  GetWindowRect(window, &r);
  char caption[128] = {};
  GetWindowTextA(window, caption, sizeof caption);
  text += std::string(static_cast<size_t>(depth * 2), ' ') + cls + " [" + WindowName(window) + "] \"" + caption + "\"" +
          (IsFormWindow(window) ? " form" : "") + (IsWindowVisible(window) ? " visible" : " hidden") +
          (IsWindowEnabled(window) ? "" : " disabled") + " " + std::to_string(r.left) + "," + std::to_string(r.top) +
          " " + std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + "\n";
  for (HWND child : Children(window)) DescribeTree(child, depth + 1, text);
}

bool IsClassed(HWND window, const char* className) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof(name));
  return lstrcmpiA(name, className) == 0;
}

}  // namespace

std::string WindowName(HWND window) {
  auto atom = static_cast<ATOM>(reinterpret_cast<INT_PTR>(GetPropA(window, kNameProperty)));
  if (!atom) return {};
  char name[256] = {};
  UINT length = GlobalGetAtomNameA(atom, name, sizeof(name));
  return std::string(name, length);
}

bool IsFormWindow(HWND window) { return GetPropA(window, kFormProperty) != nullptr; }

HWND FindFormWindow(DWORD processId, const std::string& form) {
  for (HWND top : TopLevelWindows(processId)) {
    if (IsFormWindow(top) && WindowName(top) == form) return top;
    if (HWND inside = FindNamed(top, form, true, false)) return inside;
  }
  return nullptr;
}

HWND WaitForFormWindow(DWORD processId, const std::string& form, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    if (HWND found = FindFormWindow(processId, form)) return found;
    if (GetTickCount() - start >= timeoutMs) return nullptr;
    Sleep(50);
  }
}

std::string DescribeWindows(DWORD processId) {
  std::string text;
  for (HWND top : TopLevelWindows(processId)) DescribeTree(top, 0, text);
  return text;
}

HWND FindControlWindow(HWND form, const std::string& control) { return FindNamed(form, control, false, true); }

std::vector<HWND> FindControlWindows(HWND form, const std::string& control) {
  std::vector<HWND> found;
  CollectNamed(form, control, false, true, true, found);
  return found;
}

bool ClickControl(HWND control) {
  if (IsClassed(control, "Button")) return PostMessageA(control, BM_CLICK, 0, 0) != FALSE;
  RECT client;
  GetClientRect(control, &client);
  return PostClickAt(control, client.right / 2, client.bottom / 2);
}

bool DoubleClickAt(HWND control, int x, int y) {
  LPARAM point = MAKELPARAM(x, y);
  return PostClickAt(control, x, y) && PostMessageA(control, WM_LBUTTONDBLCLK, MK_LBUTTON, point) &&
         PostMessageA(control, WM_LBUTTONUP, 0, point);
}

bool SelectComboItem(HWND combo, int index) {
  if (SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0) != index) return false;
  // CB_SETCURSEL sends no notification; the user's choice would.
  WPARAM command = MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE);
  return PostMessageA(GetParent(combo), WM_COMMAND, command, reinterpret_cast<LPARAM>(combo)) != FALSE;
}

std::vector<std::string> ComboItems(HWND combo) {
  std::vector<std::string> items;
  auto count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    // The system carries the text across processes; Wine does so for the wide message only.
    auto length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
    if (length < 0) break;
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    items.push_back(Utf16ToAnsi(WideTextToBytes(text.c_str())));
  }
  return items;
}

bool SetControlText(HWND control, const std::string& text) {
  return SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())) != FALSE;
}

std::string ReadControlText(HWND control) {
  auto length = static_cast<int>(SendMessageA(control, WM_GETTEXTLENGTH, 0, 0));
  std::string text(static_cast<size_t>(length) + 1, '\0');
  length = static_cast<int>(SendMessageA(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
  text.resize(static_cast<size_t>(length > 0 ? length : 0));
  return text;
}

int ListRowCountOf(HWND list) { return static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); }

std::string ReadListCell(HWND list, int row, int column) {
  ListViewWrapper wrapper;
  if (!wrapper.Attach(list, 1)) return {};
  return wrapper.GetItemText(row, column, 4096);
}

bool ListCellRect(HWND list, int row, int column, RECT& cell) {
  UniqueHandle process = RemoteProcessMemory::Open(reinterpret_cast<UINT_PTR>(list));
  if (!process) return false;
  RemoteProcessMemory memory;
  RECT asked{LVIR_BOUNDS, column, 0, 0};
  RemoteAddress remote = memory.Alloc(process.get(), sizeof(asked));
  if (!remote || !RemoteProcessMemory::Write(process.get(), remote, &asked, sizeof(asked))) return false;
  bool found = SendMessageA(list, LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(remote));
  ByteArray answer = RemoteProcessMemory::Read(process.get(), remote, sizeof(cell));
  memory.Free(process.get(), remote);
  if (!found || answer.size() != sizeof(cell)) return false;
  memcpy(&cell, answer.data(), sizeof(cell));
  return true;
}

namespace {

// A point inside the cell, a little right of its left edge.
bool ListCellPoint(HWND list, int row, int column, POINT& point) {
  RECT cell{};
  if (!ListCellRect(list, row, column, cell)) return false;
  point = POINT{cell.left + 3, (cell.top + cell.bottom) / 2};
  return true;
}

}  // namespace

bool DoubleClickListCell(HWND list, int row, int column) {
  POINT point{};
  return ListCellPoint(list, row, column, point) && DoubleClickAt(list, point.x, point.y);
}

bool ClickListCell(HWND list, int row, int column) {
  POINT point{};
  return ListCellPoint(list, row, column, point) && PostClickAt(list, point.x, point.y);
}

bool RightClickListCell(HWND list, int row, int column) {
  POINT point{};
  if (!ListCellPoint(list, row, column, point)) return false;
  LPARAM at = MAKELPARAM(point.x, point.y);
  return PostMessageA(list, WM_RBUTTONDOWN, MK_RBUTTON, at) && PostMessageA(list, WM_RBUTTONUP, 0, at);
}

namespace {

bool WaitForForeground(HWND top) {
  for (int i = 0; i < 100; ++i) {
    if (GetForegroundWindow() == top) return true;
    Sleep(20);
  }
  return false;
}

// The window that takes real input at the point is the control itself or one of its children.
bool ReceivesInputAt(HWND control, POINT screen) {
  HWND hit = WindowFromPoint(screen);
  return hit == control || IsChild(control, hit);
}

}  // namespace

bool InputClickAt(HWND control, POINT client, MouseButton button) {
  HWND top = GetAncestor(control, GA_ROOT);
  if (!top || !IsWindowVisible(control)) return false;
  // A click lands on whatever is on top at the point: the window goes in front first.
  if (GetForegroundWindow() != top) SetForegroundWindow(top);
  if (!WaitForForeground(top)) return false;
  POINT screen = client;
  if (!ClientToScreen(control, &screen) || !ReceivesInputAt(control, screen) || !InputMovePointer(screen)) return false;
  bool left = button == MouseButton::kLeft;
  return SendPointerButton(left, true) && SendPointerButton(left, false);
}

// Moved again until the cursor stays at the point, so that a press made next lands there even
// when a program of the bed puts the pointer elsewhere in between.
bool InputMovePointer(POINT screen) {
  int held = 0;
  for (int i = 0; i < 100 && held < 3; ++i) {
    POINT now{};
    if (GetCursorPos(&now) && now.x == screen.x && now.y == screen.y) {
      ++held;
    } else {
      held = 0;
      if (!SendPointerMove(screen)) return false;
    }
    Sleep(50);
  }
  return held >= 3;
}

bool InputDragAt(HWND control, POINT client, int dx, int dy) {
  HWND top = GetAncestor(control, GA_ROOT);
  if (!top || !IsWindowVisible(control)) return false;
  if (GetForegroundWindow() != top) SetForegroundWindow(top);
  if (!WaitForForeground(top)) return false;
  POINT from = client;
  if (!ClientToScreen(control, &from) || !ReceivesInputAt(control, from)) return false;
  if (!InputMovePointer(from) || !SendPointerButton(true, true)) return false;
  // The program takes the press before the pointer goes on, as a hand is slower than the queue.
  Sleep(300);
  constexpr int kSteps = 4;
  for (int step = 1; step <= kSteps && (dx || dy); ++step) {
    if (!SendPointerMove(POINT{from.x + dx * step / kSteps, from.y + dy * step / kSteps})) return false;
    Sleep(100);
  }
  return SendPointerButton(true, false);
}

bool InputClickControl(HWND control, MouseButton button) {
  RECT client{};
  if (!GetClientRect(control, &client)) return false;
  return InputClickAt(control, POINT{client.right / 2, client.bottom / 2}, button);
}

bool InputClickListCell(HWND list, int row, int column, MouseButton button) {
  POINT point{};
  return ListCellPoint(list, row, column, point) && InputClickAt(list, point, button);
}

bool PressKey(HWND control, int virtualKey) {
  auto key = static_cast<WPARAM>(virtualKey);
  LPARAM scan = static_cast<LPARAM>(MapVirtualKeyA(static_cast<UINT>(virtualKey), MAPVK_VK_TO_VSC)) << 16;
  return PostMessageA(control, WM_KEYDOWN, key, scan | 1) &&
         PostMessageA(control, WM_KEYUP, key, scan | 1 | (LPARAM{1} << 30) | (LPARAM{1} << 31));
}

bool DropFiles(HWND target, const std::vector<std::string>& paths, POINT at) {
  // A drop block as the shell builds one (ANSI names, each ending in a zero, one more zero at the
  // end), placed in the target process: the handle of a WM_DROPFILES is an address there. The
  // target's DragFinish cannot free it; the page lives as long as the (test) process.
  ByteArray block(sizeof(DROPFILES), 0);
  auto* header = reinterpret_cast<DROPFILES*>(block.data());
  header->pFiles = sizeof(DROPFILES);
  header->pt = at;
  for (const std::string& path : paths) {
    block.insert(block.end(), path.begin(), path.end());
    block.push_back(0);
  }
  block.push_back(0);
  UniqueHandle process = RemoteProcessMemory::Open(reinterpret_cast<UINT_PTR>(target));
  if (!process) return false;
  RemoteProcessMemory memory;
  RemoteAddress remote = memory.Alloc(process.get(), block.size());
  if (!remote || !RemoteProcessMemory::Write(process.get(), remote, block.data(), block.size())) return false;
  return PostMessageA(target, WM_DROPFILES, reinterpret_cast<WPARAM>(remote), 0) != FALSE;
}

bool ChooseMenuItem(DWORD processId, HWND owner, const std::string& caption) {
  auto atom = static_cast<ATOM>(reinterpret_cast<INT_PTR>(GetPropA(owner, kMenuProperty)));
  char text[256] = {};
  if (!atom || !GlobalGetAtomNameA(atom, text, sizeof(text))) return false;
  // Walk the items as the keyboard does: separators are skipped, the first Down selects item 1.
  int downs = 0;
  bool found = false;
  std::string items = text;
  for (size_t start = 0; !found && start <= items.size();) {
    size_t bar = items.find('|', start);
    std::string item = items.substr(start, bar - start);
    if (item != "-") ++downs;
    found = item == caption;
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  if (!found) return false;
  for (HWND top : TopLevelWindows(processId)) {
    if (!IsClassed(top, "#32768") || !IsWindowVisible(top)) continue;
    for (int i = 0; i < downs; ++i) PostMessageA(top, WM_KEYDOWN, VK_DOWN, 0);
    return PostMessageA(top, WM_KEYDOWN, VK_RETURN, 0) != FALSE;
  }
  return false;
}

HWND FindMessageBox(DWORD processId) {
  for (HWND top : TopLevelWindows(processId)) {
    if (IsClassed(top, "#32770") && IsWindowVisible(top)) return top;
  }
  return nullptr;
}

std::string MessageBoxText(HWND box) {
  // The message is the static control with id 0xFFFF in the system's message box.
  HWND text = GetDlgItem(box, 0xFFFF);
  return text ? ReadControlText(text) : std::string();
}

bool PressDialogButton(HWND dialog, const std::string& caption) {
  for (HWND child : Children(dialog)) {
    if (IsClassed(child, "Button") && ReadControlText(child) == caption) {
      return PostMessageA(child, BM_CLICK, 0, 0) != FALSE;
    }
  }
  return false;
}

bool PressDialogButtonId(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  return button && PostMessageA(button, BM_CLICK, 0, 0) != FALSE;
}
