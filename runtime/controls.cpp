// Control windows: system controls for buttons, edits, lists and the like, and the runtime's own
// classes for labels, containers, image buttons and the frame box. Every control window is
// subclassed once to turn mouse and key input into events.
#include "runtime/form_state.h"

#include <commctrl.h>
#include <shellapi.h>
#include <uxtheme.h>
#include <windowsx.h>


namespace {

// Window class names of the runtime's own controls; RegisterOwnClasses gives all four the same
// window procedure.
const char kLabelClass[] = "QingHeLabel";
const char kContainerClass[] = "QingHeContainer";
const char kImageButtonClass[] = "QingHeImageButton";
const char kFrameClass[] = "QingHeFrame";
// The same id installs and removes InputSubclass, so each control window carries exactly one input
// subclass.
const UINT_PTR kSubclassId = 0x5148;

// Starts at the parent, never the window itself, and returns the nearest ancestor that is a form;
// a window with no form above it gives null.
HWND OwningFormWindow(HWND window) {
  for (HWND up = GetParent(window); up; up = GetParent(up)) {
    if (FormOfHwnd(up)) return up;
  }
  return nullptr;
}

void FillBackground(HWND window, HDC dc, COLORREF color) {
  RECT client;
  GetClientRect(window, &client);
  if (color == kNoColor) {
    // Transparent: let the parent paint what lies behind us.
    DrawThemeParentBackground(window, dc, &client);
    return;
  }
  // The brush lives only for this fill and is freed when the scope ends.
  UniqueBrush brush(CreateSolidBrush(color));
  FillRect(dc, &client, brush.get());
}

// A control's own font first, then its form's, then the stock GUI font when the control has no
// form.
HFONT FontOf(const ControlState& control) {
  if (control.font) return control.font.get();
  FormState* form = nullptr;
  ControlOfHwnd(control.window, &form);
  return form ? form->font.get() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

void PaintLabel(HWND window, HDC dc, ControlState& control) {
  // A transparent label paints its parent's background, so text can sit on a picture.
  bool transparent = control.def.kind == ControlKind::TransparentLabel || control.backColor == kNoColor;
  FillBackground(window, dc, transparent ? kNoColor : control.backColor);
  SelectScope font(dc, FontOf(control));
  SetBkMode(dc, TRANSPARENT);
  COLORREF text = control.textColor;
  // With no text colour set, a hyperlink draws blue and any other label the system window-text
  // colour; a disabled window draws grey regardless.
  if (text == kNoColor) text = control.def.kind == ControlKind::Hyperlink ? RGB(0, 0, 255) : GetSysColor(COLOR_WINDOWTEXT);
  ::SetTextColor(dc, IsWindowEnabled(window) ? text : GetSysColor(COLOR_GRAYTEXT));
  RECT client;
  GetClientRect(window, &client);
  // DT_WORDBREAK wraps long text within the client rectangle, and DT_NOPREFIX shows "&" as
  // written.
  DrawTextA(dc, control.text.c_str(), -1, &client, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
}

void PaintContainer(HWND window, HDC dc, ControlState* control) {
  // Tab pages made by MakeTabPages have no ControlState, which is how they come here with a null
  // control.
  if (!control) {   // a tab page takes the form's colour
    FormState* form = FormOfHwnd(OwningFormWindow(window));
    COLORREF color = form && form->def.backColor != kNoColor ? form->def.backColor : GetSysColor(COLOR_BTNFACE);
    FillBackground(window, dc, color);
    return;
  }
  RECT client;
  GetClientRect(window, &client);
  if (control->def.kind == ControlKind::ShapeBox) {
    FillBackground(window, dc, control->backColor);
    COLORREF line = control->textColor == kNoColor ? RGB(0, 0, 0) : control->textColor;
    UniqueBrush brush(CreateSolidBrush(line));
    // A line-style shape fills its whole rectangle with the line colour, so a thin box becomes a
    // line; any other shape draws a one-pixel frame, black when no colour is set.
    if (control->def.shape == ShapeStyle::Line) {
      FillRect(dc, &client, brush.get());
    } else {
      FrameRect(dc, &client, brush.get());
    }
    return;
  }
  FillBackground(window, dc, control->backColor == kNoColor ? GetSysColor(COLOR_BTNFACE) : control->backColor);
  // Only the first picture is drawn, over the whole client rectangle.
  if (!control->pictures.empty() && control->pictures[0]) control->pictures[0]->Draw(dc, client);
}

void PaintImageButton(HWND window, HDC dc, ControlState& control) {
  RECT client;
  GetClientRect(window, &client);
  FillBackground(window, dc, control.backColor);
  bool enabled = IsWindowEnabled(window) != FALSE;
  // Look 0 is normal, 1 hover, 2 disabled; a missing or null look falls back to 0. For example a
  // disabled button with two pictures asks for look 2, gets 0, and is drawn greyed.
  size_t look = !enabled ? 2 : control.hover ? 1 : 0;
  if (look >= control.pictures.size() || !control.pictures[look]) look = 0;
  // A button drawn without a look of its own for the disabled state shows its normal picture
  // greyed, as Windows shows a disabled picture; its text fades with it.
  bool greyed = !enabled && look != 2;
  if (!control.pictures.empty() && control.pictures[look]) control.pictures[look]->Draw(dc, client, greyed);
  if (!control.text.empty()) {
    SelectScope font(dc, FontOf(control));
    SetBkMode(dc, TRANSPARENT);
    COLORREF text = control.textColor == kNoColor ? GetSysColor(COLOR_BTNTEXT) : control.textColor;
    ::SetTextColor(dc, enabled ? text : GreyedColor(text));
    DrawTextA(dc, control.text.c_str(), -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
}

void Paint(HWND window, HDC dc) {
  ControlState* control = ControlOfHwnd(window);
  if (!control) {
    PaintContainer(window, dc, nullptr);
    return;
  }
  switch (control->def.kind) {
    case ControlKind::ImageButton: PaintImageButton(window, dc, *control); break;
    case ControlKind::PictureBox:
    // The runtime's label class also serves every other own-drawn kind not listed here, which all
    // paint as labels.
    case ControlKind::ShapeBox: PaintContainer(window, dc, control); break;
    case ControlKind::AnimationBox: {
      // Two pixels wide, like a sunken edge: placed one pixel outside a window, the inner one is
      // the window's outline.
      RECT client;
      GetClientRect(window, &client);
      UniqueBrush brush(CreateSolidBrush(control->textColor == kNoColor ? RGB(0, 0, 0) : control->textColor));
      FrameRect(dc, &client, brush.get());
      InflateRect(&client, -1, -1);
      FrameRect(dc, &client, brush.get());
      break;
    }
    default: PaintLabel(window, dc, *control); break;
  }
}

// A frame box covers only its band, so it can lie above everything it outlines.
void ShapeFrameBox(HWND window, int width, int height) {
  // For a 100 by 50 box the band is the whole rectangle minus the part from (2,2) to (98,48),
  // leaving a two-pixel ring; at 4 pixels or less either way the whole rectangle stays.
  HRGN band = CreateRectRgn(0, 0, width, height);
  UniqueRegion inside(CreateRectRgn(2, 2, width - 2, height - 2));
  if (width > 4 && height > 4) CombineRgn(band, band, inside.get(), RGN_DIFF);
  SetWindowRgn(window, band, TRUE);   // the window owns the region now
}

bool IsTabPage(HWND window) {
  ControlState* parent = ControlOfHwnd(GetParent(window));
  return parent && parent->def.kind == ControlKind::TabControl;
}

// The runtime's own classes share one procedure: paint, answer WM_PRINTCLIENT (the picture box of
// the controls library asks its parent for its background that way), and pass notifications from
// controls inside a container on to the form that handles them.
LRESULT CALLBACK OwnClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PaintScope paint(window);
      Paint(window, paint.get());
      return 0;
    }
    case WM_PRINTCLIENT:
      Paint(window, reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as erased: every paint path fills the whole client area itself.
      return 1;
    case WM_NCHITTEST: {
      ControlState* control = ControlOfHwnd(window);
      // The frame box lets the mouse pass through to the windows it outlines.
      if (control && control->def.kind == ControlKind::AnimationBox) return HTTRANSPARENT;
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      // A press on a tab page where it shows no control is the tab control's (a window drags by
      // its page area).
      if (!ControlOfHwnd(window) && IsTabPage(window)) {
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        MapWindowPoints(window, GetParent(window), &at, 1);
        // The point is mapped into the tab control's client coordinates before the same message is
        // sent on, so handlers see positions in the tab control.
        return SendMessageA(GetParent(window), message, wParam, MAKELPARAM(at.x, at.y));
      }
      break;
    case WM_SIZE: {
      ControlState* control = ControlOfHwnd(window);
      // Reshaped on each size change, so a moved or resized frame box keeps its two-pixel band.
      if (control && control->def.kind == ControlKind::AnimationBox) ShapeFrameBox(window, LOWORD(lParam), HIWORD(lParam));
      break;
    }
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
      // Containers and tab pages sit between controls and their form; without this the form would
      // never see their commands or colour requests.
      if (HWND form = OwningFormWindow(window)) return SendMessageA(form, message, wParam, lParam);
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterOwnClasses() {
  // Registration happens once per process; later calls return at once.
  static bool registered = false;
  if (registered) return;
  for (const char* name : {kLabelClass, kContainerClass, kImageButtonClass, kFrameClass}) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    // CS_DBLCLKS makes double clicks arrive as double-click messages, which InputSubclass handles
    // separately.
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = OwnClassProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512) /* IDC_ARROW */);
    wc.lpszClassName = name;
    RegisterClassExA(&wc);
  }
  registered = true;
}

// Null until SetWebAddressOpener sets it; OpenWebAddress then falls back to ShellExecuteW.
void (*webAddressOpener)(const std::string& address) = nullptr;

// A hyperlink opens only web addresses: its address may come from a configuration, and must not
// start a program.
void OpenWebAddress(const std::string& address) {
  // A case-sensitive prefix test; an empty address, as passed for non-hyperlink clicks, also stops
  // here.
  if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) return;
  if (webAddressOpener) {
    webAddressOpener(address);
    return;
  }
  ShellExecuteW(nullptr, L"open", AsWide(AnsiToUtf16(address)), nullptr, nullptr, SW_SHOWNORMAL);
}

struct WindowKind {
  const char* className;
  DWORD style;
  DWORD exStyle;
};

WindowKind KindFor(const ControlDef& def) {
  switch (def.kind) {
    case ControlKind::Label:
    case ControlKind::TransparentLabel:
    case ControlKind::Hyperlink: return {kLabelClass, 0, 0};
    case ControlKind::Button: return {"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0};
    case ControlKind::CheckBox: return {"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, 0};
    case ControlKind::ImageButton: return {kImageButtonClass, 0, 0};
    case ControlKind::PictureBox:
    case ControlKind::ShapeBox: return {kContainerClass, WS_CLIPCHILDREN, 0};
    case ControlKind::EditBox: return {"EDIT", ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 0};
    case ControlKind::ComboBox:
      return {"COMBOBOX", static_cast<DWORD>((def.dropDownList ? CBS_DROPDOWNLIST : CBS_DROPDOWN) | WS_VSCROLL | WS_TABSTOP), 0};
    case ControlKind::ProgressBar: return {PROGRESS_CLASSA, 0, 0};
    case ControlKind::TabControl: return {WC_TABCONTROLA, WS_CLIPCHILDREN | WS_CLIPSIBLINGS | TCS_FOCUSNEVER, 0};
    case ControlKind::AnimationBox: return {kFrameClass, 0, 0};
    case ControlKind::ListBox:
      return {WC_LISTVIEWA, LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP, 0};
    // Timer, like any kind not listed, falls through to the label class.
    case ControlKind::Timer: break;
  }
  return {kLabelClass, 0, 0};
}

// These system-drawn kinds never get a Click event from a mouse release here.
bool OwnsClick(ControlKind kind) {
  return kind != ControlKind::Button && kind != ControlKind::CheckBox && kind != ControlKind::ListBox &&
         kind != ControlKind::EditBox && kind != ControlKind::ComboBox && kind != ControlKind::TabControl;
}

// The leave notice is one-shot, so it is asked for again on the first move after each leave.
void TrackLeave(HWND window) {
  TRACKMOUSEEVENT track{};
  track.cbSize = sizeof(track);
  track.dwFlags = TME_LEAVE;
  track.hwndTrack = window;
  TrackMouseEvent(&track);
}

void SetHover(ControlState& control, bool hover) {
  if (control.hover == hover) return;
  control.hover = hover;
  // Only image buttons draw a hover look, so only they are repainted.
  if (control.def.kind == ControlKind::ImageButton) InvalidateRect(control.window, nullptr, FALSE);
}

// A tab control never sees the mouse: its own procedure would switch to the tab under a press.
bool PassesPress(ControlKind kind) { return kind != ControlKind::TabControl; }

int ButtonOf(UINT message) {
  switch (message) {
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: return MK_RBUTTON;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: return MK_MBUTTON;
    // Any message that is not a right or middle button message, key presses included, reports the
    // left button.
    default: return MK_LBUTTON;
  }
}

// Turns input on any control window into the control's events. The control is looked up again
// for every message, and nothing of it is touched after an event: the handler may destroy it.
LRESULT CALLBACK InputSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  FormState* form = nullptr;
  ControlState* control = ControlOfHwnd(window, &form);
  if (!control) return DefSubclassProc(window, message, wParam, lParam);
  ControlKind kind = control->def.kind;
  Event event;
  event.x = GET_X_LPARAM(lParam);
  event.y = GET_Y_LPARAM(lParam);
  event.button = ButtonOf(message);
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      // Default handling runs before the event, so the event sees the control's own response to
      // the press; the control is then looked up again before use.
      LRESULT result = PassesPress(kind) ? DefSubclassProc(window, message, wParam, lParam) : 0;
      if (!(control = ControlOfHwnd(window, &form))) return result;
      if (message == WM_LBUTTONDOWN) control->pressed = true;
      Raise(form, control, kind == ControlKind::Hyperlink ? EventKind::LinkButtonDown : EventKind::MouseDown, event);
      return result;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
      LRESULT result = PassesPress(kind) ? DefSubclassProc(window, message, wParam, lParam) : 0;
      if (!(control = ControlOfHwnd(window, &form))) return result;
      // A click needs a left release on a control that saw the left press, of a kind that owns
      // clicks.
      bool click = message == WM_LBUTTONUP && control->pressed && OwnsClick(kind);
      control->pressed = false;
      // Kept before MouseUp so that FindControl can tell afterwards whether the handler destroyed
      // the control or its form.
      Ctl self{form->serial, control->id};
      Raise(form, control, kind == ControlKind::Hyperlink ? EventKind::LinkButtonUp : EventKind::MouseUp, event);
      RECT client;
      GetClientRect(window, &client);
      POINT at{event.x, event.y};
      // The release must also fall inside the client rectangle, so dragging off a control and
      // letting go does not click it.
      if (click && PtInRect(&client, at) && (control = FindControl(self)) && (form = FindForm(self.form))) {
        // Copied before the Click event, because the handler may destroy the control and its
        // address with it.
        std::string address = kind == ControlKind::Hyperlink ? control->address : std::string();
        Raise(form, control, EventKind::Click);
        OpenWebAddress(address);
      }
      return result;
    }
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
      // A tab control swallows double clicks as it does single presses.
      if (!PassesPress(kind)) return 0;
      break;
    case WM_MOUSEMOVE:
      if (!control->hover) TrackLeave(window);
      SetHover(*control, true);
      break;
    case WM_MOUSELEAVE:
      SetHover(*control, false);
      break;
    case WM_SETCURSOR:
      if (control->def.handCursor || kind == ControlKind::Hyperlink) {
        SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32649) /* IDC_HAND */));
        return TRUE;
      }
      break;
    case WM_KEYDOWN:
      // A list box gets no KeyDown event and keeps its default key handling.
      if (kind != ControlKind::ListBox) {
        LRESULT result = DefSubclassProc(window, message, wParam, lParam);
        event.key = static_cast<int>(wParam);
        if ((control = ControlOfHwnd(window, &form))) Raise(form, control, EventKind::KeyDown, event);
        return result;
      }
      break;
    case WM_CONTEXTMENU:
      // Only the keyboard's menu key: a right click already raised its own event.
      if (kind == ControlKind::ListBox && lParam == -1) {
        Raise(form, control, EventKind::ContextMenuKey);
        return 0;
      }
      break;
    case WM_NCDESTROY:
      // The subclass is removed and the name atom freed as the window goes, pairing each
      // TagWindowWithName.
      RemoveWindowSubclass(window, InputSubclass, kSubclassId);
      ForgetWindowName(window);
      break;
    default:
      break;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

void MakeTabPages(ControlState& control) {
  int page = 0;
  for (const std::string& caption : control.def.items) {
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(caption.c_str());
    SendMessageA(control.window, TCM_INSERTITEMA, static_cast<WPARAM>(page++), reinterpret_cast<LPARAM>(&item));
  }
  // The program switches the pages; the user never sees or clicks a tab: every page covers the
  // whole control, tab strip included.
  RECT area;
  GetClientRect(control.window, &area);
  for (size_t i = 0; i < control.def.items.size(); ++i) {
    // Pages are container-class windows without a ControlState, sized to the tab control's client
    // area at creation; only page 0 starts visible.
    HWND pageWindow = CreateWindowExA(0, kContainerClass, "", WS_CHILD | WS_CLIPCHILDREN | (i == 0 ? WS_VISIBLE : 0),
                                      0, 0, area.right, area.bottom, control.window, nullptr,
                                      GetModuleHandleA(nullptr), nullptr);
    control.pages.push_back(pageWindow);
  }
}

void FillList(ControlState& control) {
  // Full-row selection and grid lines are set before columns, for every list.
  SendMessageA(control.window, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  int index = 0;
  for (const ColumnDef& column : control.def.columns) {
    LVCOLUMNA info{};
    info.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    info.fmt = column.align;
    info.cx = column.width;
    info.pszText = const_cast<char*>(column.caption.c_str());
    SendMessageA(control.window, LVM_INSERTCOLUMNA, static_cast<WPARAM>(index++), reinterpret_cast<LPARAM>(&info));
  }
}

// A list with items starts on its first one, as users expect of a drop-down list: nothing shown
// would leave a run reading no choice. Forms that want another item select it when created.
void FillCombo(ControlState& control) {
  for (const std::string& item : control.def.items) {
    SendMessageA(control.window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
  }
  if (!control.def.items.empty()) SendMessageA(control.window, CB_SETCURSEL, 0, 0);
}

void LoadPictures(ControlState& control) {
  // Pictures keep the order of the definition's names, so for an image button index 0, 1 and 2 are
  // its normal, hover and disabled looks.
  for (const std::string& name : control.def.pictures) control.pictures.push_back(Picture::FromResource(name));
}

}  // namespace

void SetWebAddressOpener(void (*opener)(const std::string& address)) { webAddressOpener = opener; }

// Names travel as global atoms in a window property, so that a test driver in another process can
// find forms and controls by the names the program uses.
void TagWindowWithName(HWND window, const std::string& name) {
  // A global atom holds at most 255 characters, so longer names and empty ones get no tag.
  if (name.empty() || name.size() > 255) return;
  ATOM atom = GlobalAddAtomA(name.c_str());
  if (atom) SetPropA(window, kNameProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(atom)));
}

void ForgetWindowName(HWND window) {
  auto atom = static_cast<ATOM>(reinterpret_cast<INT_PTR>(RemovePropA(window, kNameProperty)));
  if (atom) GlobalDeleteAtom(atom);
}

UniqueFont MakeFont(const std::string& face, int points, bool bold) {
  WindowDC screen(nullptr);
  // Converts points to a negative pixel height, a character height; 9 points at 96 DPI give
  // -MulDiv(9, 96, 72) = -12.
  int height = -MulDiv(points, GetDeviceCaps(screen.get(), LOGPIXELSY), 72);
  return UniqueFont(CreateFontA(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET,
                                OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                                face.c_str()));
}

void ApplyControlFont(FormState& form, ControlState& control) {
  // A control gets its own font only for its own face, bold or a hyperlink; otherwise it uses the
  // form's font through FontOf.
  if (!control.def.font.empty() || control.def.bold || control.def.kind == ControlKind::Hyperlink) {
    const std::string& face = control.def.font.empty() ? form.def.font : control.def.font;
    control.font = MakeFont(face, control.def.fontSize, control.def.bold);
  }
  if (control.window) {
    SendMessageA(control.window, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(control)), FALSE);
  }
}

HWND CreateControlWindow(FormState& form, ControlState& control, HWND parent) {
  RegisterOwnClasses();
  const ControlDef& def = control.def;
  WindowKind kind = KindFor(def);
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS | kind.style | (def.visible ? WS_VISIBLE : 0) | (def.enabled ? 0 : WS_DISABLED);
  // The control id travels as the window's menu id, so its WM_COMMAND notifications carry the id.
  HWND window = CreateWindowExA(kind.exStyle, kind.className, control.text.c_str(), style, def.x, def.y, def.width, def.height, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id)), GetModuleHandleA(nullptr),
                                nullptr);
  if (!window) return nullptr;
  control.window = window;
  SetWindowSubclass(window, InputSubclass, kSubclassId, 0);
  TagWindowWithName(window, control.def.name);
  // The brush answers the colour messages in ForwardedColorMessage for as long as the control
  // lives.
  if (control.backColor != kNoColor) control.backBrush.reset(CreateSolidBrush(control.backColor));
  ApplyControlFont(form, control);
  LoadPictures(control);
  switch (def.kind) {
    case ControlKind::ListBox: FillList(control); break;
    case ControlKind::ComboBox: FillCombo(control); break;
    case ControlKind::TabControl: MakeTabPages(control); break;
    // Range 0 to 100, so a percent can be set directly.
    case ControlKind::ProgressBar: SendMessageA(window, PBM_SETRANGE32, 0, 100); break;
    case ControlKind::EditBox:
      if (def.passwordChar) SendMessageA(window, EM_SETPASSWORDCHAR, static_cast<WPARAM>(def.passwordChar), 0);
      break;
    case ControlKind::AnimationBox:
      // Shaped at the definition's size here; later size changes go through WM_SIZE.
      ShapeFrameBox(window, def.width, def.height);
      break;
    default: break;
  }
  if (!def.tooltip.empty()) SetTooltip(Ctl{form.serial, control.id}, def.tooltip);
  return window;
}

bool ForwardedColorMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message != WM_CTLCOLORSTATIC && message != WM_CTLCOLOREDIT && message != WM_CTLCOLORBTN &&
      message != WM_CTLCOLORLISTBOX) {
    return false;
  }
  // For these messages lParam is the child window asking for its colours.
  ControlState* control = ControlOfHwnd(reinterpret_cast<HWND>(lParam));
  // A control with neither a text colour nor a back colour is left to the default colours.
  if (!control || (control->textColor == kNoColor && !control->backBrush)) return false;
  HDC dc = reinterpret_cast<HDC>(wParam);
  if (control->textColor != kNoColor) ::SetTextColor(dc, control->textColor);
  if (control->backBrush) {
    SetBkColor(dc, control->backColor);
    *result = reinterpret_cast<LRESULT>(control->backBrush.get());
  } else {
    *result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
  }
  return true;
}

Ctl CopyControl(Ctl source) {
  FormState* form = FindForm(source.form);
  ControlState* original = FindControl(source);
  if (!form || !original) return {};
  auto copy = std::make_unique<ControlState>();
  // Copies take ids from the form's copy counter and remember their source.
  copy->id = form->nextCopyId++;
  copy->sourceId = original->id;
  copy->def = original->def;
  // Visibility and enabling are read from the live window, so the copy matches what is shown now
  // rather than the definition.
  copy->def.visible = original->window && IsWindowVisible(original->window);
  copy->def.enabled = !original->window || IsWindowEnabled(original->window);
  // System controls hold their text in the window, so it is read there; own-drawn kinds keep it in
  // the state.
  copy->text = original->window && original->def.kind != ControlKind::Label &&
                       original->def.kind != ControlKind::TransparentLabel && original->def.kind != ControlKind::Hyperlink &&
                       original->def.kind != ControlKind::ImageButton
                   ? GetText(source)
                   : original->text;
  copy->tag = original->tag;
  copy->textColor = original->textColor;
  copy->backColor = original->backColor;
  copy->handlers = original->handlers;
  copy->interval = original->interval;
  // The reference stays valid after the move, since the map's pointer owns the same object.
  ControlState& state = *copy;
  HWND parent = original->window ? GetParent(original->window) : form->window;
  form->controls[copy->id] = std::move(copy);
  // A timer copy gets no window.
  if (original->def.kind == ControlKind::Timer) return Ctl{form->serial, state.id};
  RECT place{};
  if (original->window) {
    GetWindowRect(original->window, &place);
    // Maps both corners of the screen rectangle into the parent's client coordinates.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
    state.def.x = place.left;
    state.def.y = place.top;
    state.def.width = place.right - place.left;
    state.def.height = place.bottom - place.top;
  }
  if (!CreateControlWindow(*form, state, parent)) {
    // On failure the copy is removed again, so no windowless entry is left in the form.
    form->controls.erase(state.id);
    return {};
  }
  // Replaces the pictures loaded from the definition with the original's current ones.
  state.pictures = original->pictures;
  if (original->window) {
    // Placing it after the original puts the copy directly below the original in the z-order.
    SetWindowPos(state.window, original->window, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  return Ctl{form->serial, state.id};
}

void RaiseToTop(HWND window) {
  SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  FormState* form = nullptr;
  ControlOfHwnd(window, &form);
  // Frame boxes under the same parent are raised again afterwards, so they stay above the raised
  // window.
  if (form) RaiseFrameBoxes(*form, GetParent(window));
}

void RaiseFrameBoxes(FormState& form, HWND parent) {
  for (const auto& [id, control] : form.controls) {
    if (control->def.kind == ControlKind::AnimationBox && control->window && GetParent(control->window) == parent) {
      SetWindowPos(control->window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
  }
}
