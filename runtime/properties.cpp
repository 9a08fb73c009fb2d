// Control properties. Every write may come from a worker thread and is then carried out on the
// UI thread; every access to a control whose form is gone does nothing and reads as empty.
#include "runtime/form_state.h"

#include <commctrl.h>


namespace {

// These kinds paint their text from state.text, so GetText reads it from the state and SetText
// repaints them.
bool DrawsOwnText(ControlKind kind) {
  return kind == ControlKind::Label || kind == ControlKind::TransparentLabel || kind == ControlKind::Hyperlink ||
         kind == ControlKind::ImageButton;
}

// GetWindowRect gives screen coordinates; mapping both corners (the RECT as two POINTs) from the
// screen into the parent gives the place in the parent's client area, the same frame MoveControl
// takes.
RECT PlaceInParent(HWND window) {
  RECT place{};
  GetWindowRect(window, &place);
  MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&place), 2);
  return place;
}

// Reads use FindControl on the calling thread, without the hop to the UI thread that the list
// reads make.
HWND WindowOf(Ctl control) {
  ControlState* state = FindControl(control);
  return state ? state->window : nullptr;
}

// Runs a write on the UI thread with the control looked up there, so a control destroyed in the
// meantime is simply skipped.
void Write(Ctl control, std::function<void(ControlState&)> write) {
  RunOnUiThread([control, write = std::move(write)] {
    if (ControlState* state = FindControl(control)) write(*state);
  });
}

// Also skips a control whose state has no window.
void WriteWindow(Ctl control, std::function<void(HWND)> write) {
  Write(control, [write = std::move(write)](ControlState& state) {
    if (state.window) write(state.window);
  });
}

// A gone control answers 0, so IsChecked reads false and GetProgress 0.
LRESULT Send(Ctl control, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  HWND window = WindowOf(control);
  return window ? SendMessageA(window, message, wParam, lParam) : 0;
}

std::string WindowText(HWND window) {
  int length = GetWindowTextLengthA(window);
  // One extra character for the terminator; the string is then cut to the count actually copied,
  // and a failure gives empty text.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  length = GetWindowTextA(window, text.data(), length + 1);
  text.resize(static_cast<size_t>(length > 0 ? length : 0));
  return text;
}

}  // namespace

HWND ControlWindow(Ctl control) { return WindowOf(control); }

int GetLeft(Ctl control) {
  HWND window = WindowOf(control);
  // A gone control reads as 0.
  return window ? static_cast<int>(PlaceInParent(window).left) : 0;
}

int GetTop(Ctl control) {
  HWND window = WindowOf(control);
  return window ? static_cast<int>(PlaceInParent(window).top) : 0;
}

int GetWidth(Ctl control) {
  HWND window = WindowOf(control);
  // A gone control keeps the rectangle zeroed, so its size reads as 0.
  RECT place = window ? PlaceInParent(window) : RECT{};
  return place.right - place.left;
}

int GetHeight(Ctl control) {
  HWND window = WindowOf(control);
  RECT place = window ? PlaceInParent(window) : RECT{};
  return place.bottom - place.top;
}

void MoveControl(Ctl control, int x, int y, int width, int height) {
  WriteWindow(control, [=](HWND window) { MoveWindow(window, x, y, width, height, TRUE); });
}

bool IsVisible(Ctl control) {
  HWND window = WindowOf(control);
  // Only the control's own WS_VISIBLE bit is tested, so a shown control inside a hidden parent
  // still reads as visible.
  return window && (GetWindowLongPtrA(window, GWL_STYLE) & WS_VISIBLE);
}

void SetVisible(Ctl control, bool visible) {
  // SW_SHOWNA shows the control without activating it, so focus stays where it was.
  WriteWindow(control, [visible](HWND window) { ShowWindow(window, visible ? SW_SHOWNA : SW_HIDE); });
}

bool IsEnabled(Ctl control) {
  HWND window = WindowOf(control);
  return window && IsWindowEnabled(window);
}

void SetEnabled(Ctl control, bool enabled) {
  Write(control, [enabled](ControlState& state) {
    if (!state.window) return;
    EnableWindow(state.window, enabled);
    // Repainting lets the control redraw in its disabled or enabled look.
    InvalidateRect(state.window, nullptr, TRUE);
    // Of two image buttons sharing one place, the enabled one must be the one that gets the clicks.
    if (enabled && state.def.kind == ControlKind::ImageButton) RaiseToTop(state.window);
  });
}

std::string GetText(Ctl control) {
  ControlState* state = FindControl(control);
  if (!state) return {};
  // Own-text kinds and windowless controls answer from state.text.
  if (DrawsOwnText(state->def.kind) || !state->window) return state->text;
  return WindowText(state->window);
}

void SetText(Ctl control, const std::string& text) {
  Write(control, [text](ControlState& state) {
    // The state keeps the text even when there is no window yet.
    state.text = text;
    if (!state.window) return;
    // Controls that draw their own text keep it as their window text too, for outside readers.
    SetWindowTextA(state.window, text.c_str());
    // Own-text kinds need a repaint, since setting the window text alone does not redraw what they
    // paint themselves.
    if (DrawsOwnText(state.def.kind)) InvalidateRect(state.window, nullptr, TRUE);
  });
}

std::string GetTag(Ctl control) {
  ControlState* state = FindControl(control);
  return state ? state->tag : std::string();
}

void SetTag(Ctl control, const std::string& tag) {
  Write(control, [tag](ControlState& state) { state.tag = tag; });
}

std::string GetLinkAddress(Ctl link) {
  ControlState* state = FindControl(link);
  return state ? state->address : std::string();
}

void SetLinkAddress(Ctl link, const std::string& address) {
  Write(link, [address](ControlState& state) { state.address = address; });
}

void SetTextColor(Ctl control, COLORREF color) {
  Write(control, [color](ControlState& state) {
    state.textColor = color;
    if (state.window) InvalidateRect(state.window, nullptr, TRUE);
  });
}

void SetBackColor(Ctl control, COLORREF color) {
  Write(control, [color](ControlState& state) {
    state.backColor = color;
    // kNoColor drops the brush; any other colour gets a new one, and the reset releases the one
    // before.
    state.backBrush.reset(color == kNoColor ? nullptr : CreateSolidBrush(color));
    if (state.window) InvalidateRect(state.window, nullptr, TRUE);
  });
}

void SetFont(Ctl control, const std::string& face, int points, bool bold) {
  Write(control, [face, points, bold](ControlState& state) {
    // The state owns the font, so it stays alive while the window uses it through WM_SETFONT.
    state.font = MakeFont(face, points, bold);
    if (!state.window) return;
    SendMessageA(state.window, WM_SETFONT, reinterpret_cast<WPARAM>(state.font.get()), TRUE);
    InvalidateRect(state.window, nullptr, TRUE);
  });
}

void SetFontFrom(Ctl control, Ctl source) {
  // The source's font is copied by its description into a new font owned by the target, so the
  // target does not depend on the source's font staying alive.
  RunOnUiThread([control, source] {
    ControlState* from = FindControl(source);
    ControlState* to = FindControl(control);
    if (!from || !to || !from->window) return;
    auto font = reinterpret_cast<HFONT>(SendMessageA(from->window, WM_GETFONT, 0, 0));
    LOGFONTA description{};
    if (!font || !GetObjectA(font, sizeof(description), &description)) return;
    to->font.reset(CreateFontIndirectA(&description));
    if (to->window) SendMessageA(to->window, WM_SETFONT, reinterpret_cast<WPARAM>(to->font.get()), TRUE);
  });
}

void SetPicture(Ctl control, const ByteArray& imageBytes, int which) {
  // The bytes are decoded on the calling thread; bytes that are not an image give null, which is
  // still stored and empties that slot.
  std::shared_ptr<Picture> picture = Picture::FromBytes(imageBytes);
  Write(control, [picture, which](ControlState& state) {
    // Only slots 0, 1 and 2 are taken; the list grows just far enough for the slot given.
    if (which < 0 || which > 2) return;
    if (state.pictures.size() <= static_cast<size_t>(which)) state.pictures.resize(static_cast<size_t>(which) + 1);
    state.pictures[static_cast<size_t>(which)] = picture;
    if (state.window) InvalidateRect(state.window, nullptr, TRUE);
  });
}

void SetControlParent(Ctl control, Ctl container) {
  RunOnUiThread([control, container] {
    ControlState* state = FindControl(control);
    ControlState* target = FindControl(container);
    // A control is moved only into a container of the same form.
    if (!state || !state->window || !target || !target->window || control.form != container.form) return;
    SetParent(state->window, target->window);
  });
}

void BringToTop(Ctl control) { WriteWindow(control, RaiseToTop); }

void SetTooltip(Ctl control, const std::string& text) {
  RunOnUiThread([control, text] {
    FormState* form = FindForm(control.form);
    ControlState* state = FindControl(control);
    if (!form || !state || !state->window) return;
    // Each form gets one tooltip window, made the first time one of its controls is given a tip.
    if (!form->tooltip) {
      form->tooltip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0,
                                      form->window, nullptr, GetModuleHandleA(nullptr), nullptr);
    }
    TTTOOLINFOA tool{};
    tool.cbSize = sizeof(tool);
    // TTF_IDISHWND makes uId the control's window, and TTF_SUBCLASS lets the tooltip watch that
    // window's mouse messages itself.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = form->window;
    tool.uId = reinterpret_cast<UINT_PTR>(state->window);
    tool.lpszText = const_cast<char*>(text.c_str());
    // Removing first replaces an earlier tip for the same control instead of adding it twice.
    SendMessageA(form->tooltip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageA(form->tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
  });
}

void FocusControl(Ctl control) {
  WriteWindow(control, [](HWND window) { SetFocus(window); });
}

void SetSelection(Ctl edit, int start, int length) {
  WriteWindow(edit, [start, length](HWND window) {
    // A length of -1 selects to the end, as EM_SETSEL does with an end of -1.
    SendMessageA(window, EM_SETSEL, static_cast<WPARAM>(start), length < 0 ? -1 : start + length);
  });
}

void ComboClear(Ctl combo) {
  WriteWindow(combo, [](HWND window) { SendMessageA(window, CB_RESETCONTENT, 0, 0); });
}

void ComboAddItems(Ctl combo, const std::string& commaList) {
  WriteWindow(combo, [commaList](HWND window) {
    // Splitting on commas: "a,b,,c" adds "a", "b", "" and "c", and an empty list adds one empty
    // item.
    size_t start = 0;
    for (;;) {
      size_t comma = commaList.find(',', start);
      std::string item = commaList.substr(start, comma - start);
      SendMessageA(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  });
}

// CB_GETCURSEL gives CB_ERR (-1) when no item is chosen, but a gone combo reads as 0 through Send.
int ComboGetIndex(Ctl combo) { return static_cast<int>(Send(combo, CB_GETCURSEL)); }

void ComboSetIndex(Ctl combo, int index) {
  WriteWindow(combo, [index](HWND window) { SendMessageA(window, CB_SETCURSEL, static_cast<WPARAM>(index), 0); });
}

std::string ComboItemText(Ctl combo, int index) {
  HWND window = WindowOf(combo);
  if (!window) return {};
  LRESULT length = SendMessageA(window, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  // An index out of range gives empty text.
  if (length == CB_ERR) return {};
  std::string text(static_cast<size_t>(length) + 1, '\0');
  SendMessageA(window, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return text;
}

void ComboSetItemText(Ctl combo, int index, const std::string& text) {
  WriteWindow(combo, [index, text](HWND window) {
    // The old item goes first and the new one is put in at the same index, so it keeps its place;
    // when deleting fails, nothing is inserted.
    if (SendMessageA(window, CB_DELETESTRING, static_cast<WPARAM>(index), 0) == CB_ERR) return;
    SendMessageA(window, CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.c_str()));
  });
}

// Only BST_CHECKED counts, so an indeterminate box reads as unchecked.
bool IsChecked(Ctl check) { return Send(check, BM_GETCHECK) == BST_CHECKED; }

void SetChecked(Ctl check, bool checked) {
  WriteWindow(check, [checked](HWND window) {
    SendMessageA(window, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  });
}

void SetProgress(Ctl bar, int percent) {
  WriteWindow(bar, [percent](HWND window) { SendMessageA(window, PBM_SETPOS, static_cast<WPARAM>(percent), 0); });
}

int GetProgress(Ctl bar) { return static_cast<int>(Send(bar, PBM_GETPOS)); }

void SetInterval(Ctl timer, int milliseconds) {
  // The timer is set on the form's window with the control's id as its identifier; a positive
  // interval replaces a running timer of that id, and zero or less stops it.
  RunOnUiThread([timer, milliseconds] {
    FormState* form = FindForm(timer.form);
    ControlState* state = FindControl(timer);
    if (!form || !state) return;
    state->interval = milliseconds;
    if (milliseconds > 0) {
      SetTimer(form->window, static_cast<UINT_PTR>(state->id), static_cast<UINT>(milliseconds), nullptr);
    } else {
      KillTimer(form->window, static_cast<UINT_PTR>(state->id));
    }
  });
}

int GetInterval(Ctl timer) {
  ControlState* state = FindControl(timer);
  // The interval comes from the state, so it reads back even for a timer that was stopped with 0.
  return state ? state->interval : 0;
}

// TCM_GETCURSEL gives -1 when no tab is chosen; a gone tab control reads as 0.
int GetTabPage(Ctl tab) { return static_cast<int>(Send(tab, TCM_GETCURSEL)); }

void SetTabPage(Ctl tab, int page) {
  Write(tab, [page](ControlState& state) {
    // Out-of-range pages are ignored; TCM_SETCURSEL only changes the tab, so the page windows are
    // shown and hidden here, one page per tab index.
    if (!state.window || page < 0 || page >= static_cast<int>(state.pages.size())) return;
    SendMessageA(state.window, TCM_SETCURSEL, static_cast<WPARAM>(page), 0);
    for (size_t i = 0; i < state.pages.size(); ++i) {
      ShowWindow(state.pages[i], static_cast<int>(i) == page ? SW_SHOW : SW_HIDE);
    }
  });
}
