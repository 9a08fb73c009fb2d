// Loading forms, resolving their bindings, and turning window messages into events.
#include "runtime/form_state.h"

#include <windowsx.h>

#include <algorithm>

namespace {

const char kFormClass[] = "QingHeForm";

// Bindings in form definitions name their handlers, and this map turns those names into functions
// at load time; as a function-local static it exists before the first RegisterHandler call.
std::map<std::string, Handler>& Handlers() {
  static std::map<std::string, Handler> handlers;
  return handlers;
}

// Each live form is owned here under its serial. The entry is erased at WM_NCDESTROY, so FindForm
// returning null is how every caller learns that a form is gone.
std::map<int, std::unique_ptr<FormState>>& Forms() {
  static std::map<int, std::unique_ptr<FormState>> forms;
  return forms;
}

// Serials start at 1 and only grow, so a serial kept from a destroyed form can never match a form
// loaded later.
int nextSerial = 1;
// Holds the reason the last LoadForm failed; each load clears it first.
std::string lastLoadError;

// Copies each binding's handler into out, keyed by event, so a second binding for the same event
// replaces the first. It stops at the first unknown name and records owner in the error; bindings
// resolved before that stay in out.
bool Resolve(const std::vector<Binding>& bindings, HandlerMap& out, const std::string& owner) {
  for (const Binding& binding : bindings) {
    auto found = Handlers().find(binding.handler);
    if (found == Handlers().end()) {
      lastLoadError = owner + ": no handler named " + binding.handler;
      return false;
    }
    out[binding.event] = found->second;
  }
  return true;
}

bool IsTopLevel(const FormState& form) { return form.def.style != FormStyle::Child; }

// Only top-level forms are counted, so child forms never keep the message loop alive once the last
// top-level form closes.
int LiveTopLevelForms() {
  int count = 0;
  for (const auto& [serial, form] : Forms()) {
    if (IsTopLevel(*form)) ++count;
  }
  return count;
}

// Every style includes WS_CLIPCHILDREN, so painting the form's background does not draw over its
// controls. The final return only serves values outside the enum.
DWORD FormWindowStyle(FormStyle style) {
  switch (style) {
    case FormStyle::Captioned: return WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    case FormStyle::Popup: return WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    case FormStyle::Dialog: return WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    case FormStyle::Child: return WS_POPUP | WS_CLIPCHILDREN;
  }
  return WS_OVERLAPPEDWINDOW;
}

// Where a top-level form opens, as Windows programs open: centred on its owner when it has one,
// otherwise on the work area of the screen (what the task bar leaves free); kept inside that work
// area where it fits.
POINT CentredPlace(HWND owner, SIZE size) {
  // Example: a 1920x1040 work area at the origin, no owner, and a size of 800x600 give
  // (1920-800)/2 = 560 and (1040-600)/2 = 220.
  HMONITOR monitor = owner ? MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY)
                           : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  RECT work = GetMonitorInfoA(monitor, &info) ? info.rcWork : RECT{};
  // If the monitor's information can't be read or is empty, the primary work area is used instead.
  if (IsRectEmpty(&work)) SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  RECT around = work;
  // A minimised owner's rectangle is not where it shows, so in that case the form centres on the
  // work area.
  if (owner && !IsIconic(owner)) GetWindowRect(owner, &around);
  POINT place{around.left + (around.right - around.left - size.cx) / 2,
              around.top + (around.bottom - around.top - size.cy) / 2};
  // Clamping keeps the form inside the work area: an owner at left 1500 and 400 wide gives 1300,
  // which is clamped to 1920-800 = 1120. The max is applied last, so a form wider than the work
  // area sits at its left edge.
  place.x = std::max(std::min(place.x, work.right - size.cx), work.left);
  place.y = std::max(std::min(place.y, work.bottom - size.cy), work.top);
  return place;
}

SIZE WindowSize(HWND window) {
  RECT outer{};
  GetWindowRect(window, &outer);
  return SIZE{outer.right - outer.left, outer.bottom - outer.top};
}

POINT WindowPlace(HWND window) {
  RECT outer{};
  GetWindowRect(window, &outer);
  return POINT{outer.left, outer.top};
}

ControlState* ControlById(FormState* form, int id) {
  auto found = form->controls.find(id);
  return found == form->controls.end() ? nullptr : found->second.get();
}

// A command with lParam 0 comes from a menu, not a control. Every menu is searched by item id, and
// the first matching item that has a click handler handles it.
LRESULT OnCommand(FormState* form, WPARAM wParam, LPARAM lParam) {
  int id = LOWORD(wParam);
  int code = HIWORD(wParam);
  if (lParam == 0) {
    for (auto& [name, items] : form->menus) {
      for (MenuItemState& item : items) {
        if (item.def.id == id && item.click) {
          Event event;
          event.kind = EventKind::MenuClick;
          event.form = FormRef{form->serial};
          event.sender = Ctl{form->serial, id};
          // The handler is copied before the call because it may destroy the form, and with it the
          // item that holds it.
          Handler click = item.click;
          click(event);
          return 0;
        }
      }
    }
    return 0;
  }
  // Control notifications carry the control's id; an id the form doesn't know is ignored.
  ControlState* control = ControlById(form, id);
  if (!control) return 0;
  switch (control->def.kind) {
    case ControlKind::Button:
    case ControlKind::CheckBox:
      if (code == BN_CLICKED) Raise(form, control, EventKind::Click);
      break;
    case ControlKind::ComboBox:
      if (code == CBN_SELCHANGE) Raise(form, control, EventKind::SelectionChanged);
      if (code == CBN_KILLFOCUS) Raise(form, control, EventKind::LostFocus);
      break;
    case ControlKind::EditBox:
      if (code == EN_KILLFOCUS) Raise(form, control, EventKind::LostFocus);
      break;
    default:
      break;
  }
  return 0;
}

// Only list boxes raise events from notifications. For clicks, ptAction gives the point in the
// list's client coordinates, and the button field tells the two kinds of click apart.
LRESULT OnNotify(FormState* form, LPARAM lParam) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  ControlState* control = ControlById(form, static_cast<int>(header->idFrom));
  if (!control) return 0;
  if (control->def.kind != ControlKind::ListBox) return 0;
  Event event;
  switch (header->code) {
    case NM_DBLCLK: {
      const auto* item = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
      event.x = item->ptAction.x;
      event.y = item->ptAction.y;
      event.button = MK_LBUTTON;
      Raise(form, control, EventKind::DoubleClick, event);
      break;
    }
    case NM_RCLICK: {
      const auto* item = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
      event.x = item->ptAction.x;
      event.y = item->ptAction.y;
      event.button = MK_RBUTTON;
      Raise(form, control, EventKind::RightClick, event);
      break;
    }
    case LVN_KEYDOWN: {
      const auto* key = reinterpret_cast<const NMLVKEYDOWN*>(lParam);
      event.key = key->wVKey;
      Raise(form, control, EventKind::KeyDown, event);
      break;
    }
    default:
      break;
  }
  return 0;
}

// Timer ids are control ids, as set in CreateControls, so a WM_TIMER leads straight back to its
// timer control.
LRESULT OnTimer(FormState* form, WPARAM id) {
  ControlState* control = ControlById(form, static_cast<int>(id));
  if (control && control->def.kind == ControlKind::Timer) Raise(form, control, EventKind::TimerTick);
  return 0;
}

// The window closes only if allow is still set after the close-query handler returns; with no
// handler bound, the event's own default decides.
bool OnClose(FormState* form) {
  Event event = Raise(form, nullptr, EventKind::CloseQuery);
  return event.allow;
}

// Runs at WM_NCDESTROY, the last message a window gets, so the state is dropped only after the
// Destroyed handler has run. Erasing the entry frees the form's font, brush and controls. A quit
// is posted once the last top-level form is gone.
void ForgetForm(HWND window) {
  ForgetWindowName(window);
  auto serial = static_cast<int>(reinterpret_cast<INT_PTR>(GetPropA(window, kFormProperty)));
  RemovePropA(window, kFormProperty);
  auto& forms = Forms();
  auto found = forms.find(serial);
  if (found == forms.end()) return;
  bool topLevel = IsTopLevel(*found->second);
  forms.erase(found);
  if (topLevel && LiveTopLevelForms() == 0) PostQuitMessage(0);
}

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages sent while CreateWindowExA is still running come before the serial property is set;
  // they find no form and get default handling.
  FormState* form = FormOfHwnd(window);
  if (!form) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_COMMAND: return OnCommand(form, wParam, lParam);
    case WM_NOTIFY: return OnNotify(form, lParam);
    case WM_TIMER: return OnTimer(form, wParam);
    case WM_SIZE:
      Raise(form, nullptr, EventKind::Resized);
      return 0;
    // Returning 0 without DestroyWindow keeps default handling from closing a window whose close
    // was refused.
    case WM_CLOSE:
      if (OnClose(form)) DestroyWindow(window);
      return 0;
    // Destroyed is raised while the controls still exist; the state itself is removed later, at
    // WM_NCDESTROY.
    case WM_DESTROY:
      Raise(form, nullptr, EventKind::Destroyed);
      return 0;
    case WM_NCDESTROY:
      ForgetForm(window);
      return DefWindowProcA(window, message, wParam, lParam);
    // Returning 1 tells Windows the background is done. A form without its own colour falls
    // through to the class brush.
    case WM_ERASEBKGND:
      if (form->backBrush) {
        RECT client;
        GetClientRect(window, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, form->backBrush.get());
        return 1;
      }
      break;
    case WM_PAINT:
      // The borderless frame validates the window and swallows WM_ERASEBKGND before we see the
      // paint, so the background is laid here through a DC of our own; the frame's style has no
      // WS_CLIPCHILDREN, so the children are clipped by asking for it.
      if (form->backBrush) {
        { PaintScope validate(window); }   // only our own region: the children paint themselves
        WindowDC dc(window, DCX_CACHE | DCX_CLIPCHILDREN);
        RECT client;
        GetClientRect(window, &client);
        FillRect(dc.get(), &client, form->backBrush.get());
        return 0;
      }
      break;
    default:
      break;
  }
  // Messages the switch passes on are first offered to ForwardedColorMessage; when it returns
  // true, its result is returned instead of default handling.
  LRESULT colored = 0;
  if (ForwardedColorMessage(window, message, wParam, lParam, &colored)) return colored;
  return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterFormClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = FormProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512) /* IDC_ARROW */);
  // COLOR_BTNFACE + 1 is the Win32 form for a system-colour brush; it is the background of forms
  // that set no colour.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kFormClass;
  RegisterClassExA(&wc);
  registered = true;
}

// Every binding is resolved before any window exists, so an unknown handler fails the load with
// nothing to tear down. The control results are thrown away here, because CreateControls resolves
// them again into each control's map. Each menu item keeps only its MenuClick binding.
bool ResolveAll(const FormDef& def, FormState& form) {
  if (!Resolve(def.events, form.handlers, def.name)) return false;
  for (const ControlDef& control : def.controls) {
    HandlerMap unused;
    if (!Resolve(control.events, unused, def.name + "." + control.name)) return false;
  }
  for (const MenuDef& menu : def.menus) {
    std::vector<MenuItemState>& items = form.menus[menu.name];
    for (const MenuItemDef& item : menu.items) {
      HandlerMap map;
      if (!Resolve(item.events, map, def.name + "." + item.name)) return false;
      MenuItemState state;
      state.def = item;
      state.visible = item.visible;
      auto click = map.find(EventKind::MenuClick);
      state.click = click == map.end() ? nullptr : click->second;
      items.push_back(std::move(state));
    }
  }
  return true;
}

// Returns null for an unknown container or a page out of range (page 2 of a two-page tab control,
// for example), and CreateControls then fails the load. byName holds only controls already
// created, so a container has to come before its contents in the definition.
HWND ParentWindowFor(FormState& form, const ControlDef& def) {
  if (def.parent.empty()) return form.window;
  auto found = form.byName.find(def.parent);
  if (found == form.byName.end()) return nullptr;
  // byName and controls are filled together, so the entry found here always exists.
  ControlState* parent = form.controls[found->second].get();
  if (parent->def.kind == ControlKind::TabControl) {
    if (def.tabPage < 0 || def.tabPage >= static_cast<int>(parent->pages.size())) return nullptr;
    return parent->pages[static_cast<size_t>(def.tabPage)];
  }
  return parent->window;
}

// Later definitions lie above earlier ones; frame boxes, which cover only their band, lie above
// everything.
void StackInDefinitionOrder(FormState& form) {
  // In the first pass, every windowed control other than an animation box goes to HWND_TOP in
  // definition order, so each lies above the ones before it. The second pass lifts the animation
  // boxes above everything. Timers have no window and are skipped.
  for (bool frames : {false, true}) {
    for (const ControlDef& def : form.def.controls) {
      ControlState* control = form.controls[def.id].get();
      if (control->window && (def.kind == ControlKind::AnimationBox) == frames) {
        SetWindowPos(control->window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      }
    }
  }
}

// A control's state goes into both maps before its window is made, so controls defined later can
// find it as their container. On failure the error is set and false is returned; LoadForm then
// destroys the window, and the whole form state goes with it.
bool CreateControls(FormState& form) {
  for (const ControlDef& def : form.def.controls) {
    auto control = std::make_unique<ControlState>();
    control->id = def.id;
    control->def = def;
    control->text = def.text;
    control->tag = def.tag;
    control->address = def.address;
    control->textColor = def.textColor;
    control->backColor = def.backColor;
    control->interval = def.interval;
    // This can't fail here: ResolveAll has already resolved the same bindings.
    Resolve(def.events, control->handlers, def.name);
    HWND parent = ParentWindowFor(form, def);
    if (!parent) {
      lastLoadError = form.def.name + "." + def.name + ": no container named " + def.parent;
      return false;
    }
    ControlState& state = *control;
    // The check comes before insertion, so a duplicate is refused and the first control with that
    // id or name stays.
    if (form.controls.count(def.id) || form.byName.count(def.name)) {
      lastLoadError = form.def.name + "." + def.name + ": id or name used twice";
      return false;
    }
    form.byName[def.name] = def.id;
    form.controls[def.id] = std::move(control);
    if (def.kind == ControlKind::Timer) {
      // A timer with an interval of 0 is registered but never started.
      if (def.interval > 0) SetTimer(form.window, static_cast<UINT_PTR>(def.id), static_cast<UINT>(def.interval), nullptr);
      continue;
    }
    if (!CreateControlWindow(form, state, parent)) {
      lastLoadError = form.def.name + "." + def.name + ": window not created";
      return false;
    }
  }
  StackInDefinitionOrder(form);
  return true;
}

}  // namespace

FormState* FindForm(int serial) {
  auto found = Forms().find(serial);
  return found == Forms().end() ? nullptr : found->second.get();
}

// A window without the property yields 0, and since serials start at 1 it finds no form.
FormState* FormOfHwnd(HWND window) {
  return FindForm(static_cast<int>(reinterpret_cast<INT_PTR>(GetPropA(window, kFormProperty))));
}

ControlState* FindControl(Ctl control) {
  FormState* form = FindForm(control.form);
  return form ? ControlById(form, control.id) : nullptr;
}

// Walks up the parents to the first window tagged as a form, so a control inside a container or
// tab page still finds its form. The control is then looked up by its own dialog id.
ControlState* ControlOfHwnd(HWND window, FormState** formOut) {
  HWND top = window;
  FormState* form = nullptr;
  while (top && !(form = FormOfHwnd(top))) top = GetParent(top);
  if (formOut) *formOut = form;
  if (!form) return nullptr;
  return ControlById(form, GetDlgCtrlID(window));
}

// Follows routeTo for at most 8 hops, so a cycle of routes can't loop forever; a route to a
// missing control stops at the last one found. Example: A routes to B, and B to C, which routes
// nowhere: C's handlers serve A's event, and the sender is still A.
Event Raise(FormState* form, ControlState* control, EventKind kind, Event event) {
  ControlState* serving = control;
  for (int hops = 0; serving && serving->routeTo && hops < 8; ++hops) {
    ControlState* next = ControlById(form, serving->routeTo);
    if (!next) break;
    serving = next;
  }
  const HandlerMap& handlers = serving ? serving->handlers : form->handlers;
  auto found = handlers.find(kind);
  event.kind = kind;
  event.form = FormRef{form->serial};
  event.sender = Ctl{form->serial, control ? control->id : 0};
  if (found == handlers.end()) return event;
  // The handler is copied out of the map because it may destroy the form that owns the map.
  Handler handler = found->second;
  handler(event);
  return event;
}

// Registering a name again replaces its function; forms already loaded keep the function they
// resolved at load time.
void RegisterHandler(const std::string& name, Handler handler) { Handlers()[name] = handler; }

void ClearHandlers() { Handlers().clear(); }

const std::string& LastLoadError() { return lastLoadError; }

FormRef LoadForm(const FormDef& def, HWND owner) {
  AttachUiThread();
  RegisterFormClass();
  lastLoadError.clear();
  auto form = std::make_unique<FormState>();
  form->def = def;
  // Resolution happens before a serial is taken, so a failed load uses up no serial.
  if (!ResolveAll(def, *form)) return {};
  form->serial = nextSerial++;
  if (def.backColor != kNoColor) form->backBrush.reset(CreateSolidBrush(def.backColor));
  form->font = MakeFont(def.font, def.fontSize, false);

  // Child forms start at (0,0) and are never centred; top-level forms are centred for their design
  // size.
  POINT place = def.style == FormStyle::Child ? POINT{0, 0} : CentredPlace(owner, SIZE{def.width, def.height});
  HWND window = CreateWindowExA(0, kFormClass, def.caption.c_str(), FormWindowStyle(def.style), place.x, place.y,
                                def.width, def.height, owner, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!window) {
    lastLoadError = def.name + ": window not created";
    return {};
  }
  int serial = form->serial;
  form->window = window;
  // The state goes into Forms() before the controls are made, so messages sent during their
  // creation reach the form.
  SetPropA(window, kFormProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(serial)));
  FormState& state = *form;
  Forms()[serial] = std::move(form);
  if (!CreateControls(state)) {
    // DestroyWindow runs through WM_NCDESTROY, where ForgetForm erases the state that was just
    // stored.
    DestroyWindow(window);
    return {};
  }
  Raise(&state, nullptr, EventKind::Created);
  // The created handler may restyle the window (borderless frames must be set before showing) or
  // even destroy it.
  if (!FindForm(serial)) return {};
  // The size handler lays the form out for its first size too: the window got that size before
  // the runtime knew it, so no size message raised the event.
  Raise(&state, nullptr, EventKind::Resized);
  if (!FindForm(serial)) return {};
  // A handler that gave the window another size is centred again for it; one that placed the
  // window itself keeps its place.
  POINT now = WindowPlace(window);
  // Example: placed at (560,220), then resized by a handler to 1000x700 without moving, the form
  // is centred again at (460,170).
  if (def.style != FormStyle::Child && now.x == place.x && now.y == place.y) {
    POINT centred = CentredPlace(owner, WindowSize(window));
    SetWindowPos(window, nullptr, centred.x, centred.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Named only now, so that a driver that finds the form also finds all of its controls.
  TagWindowWithName(window, def.name);
  if (def.style != FormStyle::Child) ShowWindow(window, SW_SHOW);
  // Showing the window can run handlers that destroy the form, so the form is looked up once more.
  return FindForm(serial) ? FormRef{serial} : FormRef{};
}

// The owner is disabled for the duration, as with a dialog, and re-enabled only if it was enabled
// before. If the load fails, the loop never runs. The loop dispatches messages for every window,
// not just this form.
void ShowModal(const FormDef& def, HWND owner) {
  bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  if (owner) EnableWindow(owner, FALSE);
  FormRef form = LoadForm(def, owner);
  if (form) FindForm(form.serial)->modal = true;
  MSG message;
  while (FormAlive(form)) {
    BOOL got = GetMessageA(&message, nullptr, 0, 0);
    if (got == 0) {
      // Leave the quit for the loop outside this one.
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    // GetMessageA returns -1 on an error.
    if (got < 0) break;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  if (owner && ownerWasEnabled) {
    EnableWindow(owner, TRUE);
    SetForegroundWindow(owner);
  }
}

// This skips CloseQuery, so no handler can refuse it; Destroyed and the state's removal still
// follow.
void DestroyForm(FormRef form) {
  if (FormState* state = FindForm(form.serial)) DestroyWindow(state->window);
}

bool FormAlive(FormRef form) { return FindForm(form.serial) != nullptr; }

HWND FormWindow(FormRef form) {
  FormState* state = FindForm(form.serial);
  return state ? state->window : nullptr;
}

void DragFormWithMouse(FormRef form) {
  HWND window = FormWindow(form);
  // The button's state as of the press being handled: a press already released in the queue still
  // moves the window (the move ends at that release), but with the button up, as after a press
  // that was posted rather than made, a move would follow the pointer until the next click.
  if (!window || !(GetKeyState(VK_LBUTTON) & 0x8000)) return;
  // Capture is released so that the move loop gets the mouse rather than a control that took it on
  // the press.
  ReleaseCapture();
  // Move by mouse, as a press on a caption starts it: one modal move that ends when the button
  // comes up.
  SendMessageA(window, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
}

// The size comes from the definition, not from the window as it is now.
SIZE FormDesignSize(FormRef form) {
  FormState* state = FindForm(form.serial);
  return state ? SIZE{state->def.width, state->def.height} : SIZE{};
}

FormRef FormOfWindow(HWND window) {
  FormState* state = FormOfHwnd(window);
  return state ? FormRef{state->serial} : FormRef{};
}

// A dead form yields an empty Ctl without an error; an unknown name on a live form raises a
// runtime error.
Ctl Control(FormRef form, const std::string& name) {
  FormState* state = FindForm(form.serial);
  if (!state) return {};
  auto found = state->byName.find(name);
  if (found == state->byName.end()) RuntimeError("窗口" + state->def.name + "中没有组件" + name);
  return Ctl{form.serial, found->second};
}

// Routing works only within one form; Raise then serves the events of from with the handlers of
// to.
void RouteEvents(Ctl from, Ctl to) {
  ControlState* state = FindControl(from);
  if (state && from.form == to.form) state->routeTo = to.id;
}

// Returns the first control in id order whose current tag matches, or an empty Ctl.
Ctl ControlWithTag(FormRef form, const std::string& tag) {
  FormState* state = FindForm(form.serial);
  if (!state) return {};
  for (const auto& [id, control] : state->controls) {
    if (control->tag == tag) return Ctl{form.serial, id};
  }
  return {};
}

std::string ControlName(Ctl control) {
  ControlState* state = FindControl(control);
  return state ? state->def.name : std::string();
}

// Hidden items are left out. Each entry's command id is the item's id, which is how OnCommand
// finds the item again. Making the form the foreground window first, and posting WM_NULL after,
// lets the menu close when the user clicks outside it.
void PopupMenu(FormRef form, const std::string& menu, int screenX, int screenY) {
  FormState* state = FindForm(form.serial);
  if (!state) return;
  auto found = state->menus.find(menu);
  if (found == state->menus.end()) return;
  UniqueMenu popup(CreatePopupMenu());
  std::string shown;
  for (const MenuItemState& item : found->second) {
    if (!item.visible) continue;
    if (item.def.caption == "-") {
      AppendMenuA(popup.get(), MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuA(popup.get(), MF_STRING, static_cast<UINT_PTR>(item.def.id), item.def.caption.c_str());
    }
    shown += (shown.empty() ? "" : "|") + item.def.caption;
  }
  HWND window = state->window;
  SetForegroundWindow(window);
  // A driver in another process cannot read our menu (Wine keeps menus inside the process), so
  // the open menu's items are published on the form while it is up.
  ATOM items = shown.size() <= 255 ? GlobalAddAtomA(shown.c_str()) : 0;
  if (items) SetPropA(window, kMenuProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(items)));
  // The choice arrives as WM_COMMAND with no control, which raises the item's click.
  TrackPopupMenu(popup.get(), TPM_LEFTALIGN | TPM_TOPALIGN, screenX, screenY, 0, window, nullptr);
  if (items) {
    RemovePropA(window, kMenuProperty);
    GlobalDeleteAtom(items);
  }
  PostMessageA(window, WM_NULL, 0, 0);
}

// Matches by item name across every menu, so each item with that name changes; the change shows at
// the next PopupMenu.
void SetMenuItemVisible(FormRef form, const std::string& item, bool visible) {
  FormState* state = FindForm(form.serial);
  if (!state) return;
  for (auto& [name, items] : state->menus) {
    for (MenuItemState& entry : items) {
      if (entry.def.name == item) entry.visible = visible;
    }
  }
}
