// The runtime's own bookkeeping of live forms and controls (UI thread only).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/handles.h"
#include "runtime/picture.h"
#include "runtime/runtime.h"

using HandlerMap = std::map<EventKind, Handler>;

// A property read from another thread is made on the UI thread: the maps and the controls it
// reads are the UI thread's alone.
template <typename Read>
auto ReadOnUiThread(Read read) -> decltype(read()) {
  decltype(read()) value{};
  CallOnUiThread([&] { value = read(); });
  return value;
}

struct ControlState {
  int id = 0;
  int sourceId = 0;              // a copy's template; 0 for controls of the definition
  ControlDef def;
  HWND window = nullptr;         // null for a timer
  std::string text;              // for controls that draw their own text
  std::string tag;
  std::string address;           // hyperlink
  COLORREF textColor = kNoColor;
  COLORREF backColor = kNoColor;
  UniqueFont font;
  UniqueBrush backBrush;
  std::vector<std::shared_ptr<Picture>> pictures;
  bool hover = false;
  bool pressed = false;
  int interval = 0;
  std::vector<HWND> pages;       // a tab control's page containers
  HandlerMap handlers;
  int routeTo = 0;               // another control whose handlers serve this one's events
};

struct MenuItemState {
  MenuItemDef def;
  bool visible = true;
  Handler click = nullptr;
};

struct FormState {
  int serial = 0;
  FormDef def;
  HWND window = nullptr;
  HWND tooltip = nullptr;
  bool modal = false;
  std::map<int, std::unique_ptr<ControlState>> controls;
  std::map<std::string, int> byName;
  HandlerMap handlers;
  std::map<std::string, std::vector<MenuItemState>> menus;
  int nextCopyId = 0x4000;
  UniqueFont font;
  UniqueBrush backBrush;
};

FormState* FindForm(int serial);
FormState* FormOfHwnd(HWND window);
ControlState* FindControl(Ctl control);
ControlState* ControlOfHwnd(HWND window, FormState** form = nullptr);

// Calls the handler bound to the event of the control (or of the form when control is null).
// Returns the event as the handler left it. Neither pointer may be used afterwards: the handler
// may have destroyed the form.
Event Raise(FormState* form, ControlState* control, EventKind kind, Event event = {});

HWND CreateControlWindow(FormState& form, ControlState& control, HWND parent);
void ApplyControlFont(FormState& form, ControlState& control);
void TagWindowWithName(HWND window, const std::string& name);
void ForgetWindowName(HWND window);
bool ForwardedColorMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
UniqueFont MakeFont(const std::string& face, int points, bool bold);
// Lays a control above its siblings, except frame boxes: they outline the window and stay on top.
void RaiseToTop(HWND window);
void RaiseFrameBoxes(FormState& form, HWND parent);
