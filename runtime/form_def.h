// Window definitions as data: what a form holds, where, how it looks at first and which handler
// each event calls. Forms in forms/ are tables of these; the runtime builds windows from them.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

enum class ControlKind {
  Label,
  TransparentLabel,
  Button,
  ImageButton,
  PictureBox,
  ShapeBox,
  EditBox,
  ComboBox,
  CheckBox,
  ProgressBar,
  Timer,
  TabControl,
  Hyperlink,
  AnimationBox,
  ListBox,
};

enum class EventKind {
  Created,
  Resized,
  CloseQuery,
  Destroyed,
  Click,
  MouseDown,
  MouseUp,
  DoubleClick,
  RightClick,
  ContextMenuKey,
  KeyDown,
  LostFocus,
  SelectionChanged,
  TimerTick,
  MenuClick,
  LinkButtonDown,
  LinkButtonUp,
};

enum class FormStyle {
  Captioned,   // an ordinary top-level window with a caption and sizing border
  Popup,       // a top-level window without a frame
  Dialog,      // a top-level window with a caption and a fixed size
  Child,       // shown inside a control of another form
};

enum class ShapeStyle { Frame, Line };

// No colour given: the control keeps the system's colour.
constexpr COLORREF kNoColor = 0xFFFFFFFF;

struct Binding {
  EventKind event;
  std::string handler;
};

struct ColumnDef {
  std::string caption;
  int width = 80;
  int align = LVCFMT_LEFT;
};

struct ControlDef {
  int id = 0;
  std::string name;
  ControlKind kind = ControlKind::Label;
  std::string parent;        // name of a container control (picture box, shape box, tab control); "" = the form
  int tabPage = -1;          // with a tab control as parent: the page, from 0
  int x = 0, y = 0, width = 0, height = 0;
  std::string text;
  bool visible = true;
  bool enabled = true;
  COLORREF textColor = kNoColor;
  COLORREF backColor = kNoColor;
  std::string font;          // face name; "" = the form's font
  int fontSize = 9;          // points
  bool bold = false;
  std::vector<std::string> pictures;   // resource names: normal, hover, disabled (image button) or the picture
  std::vector<std::string> items;      // combo box items, tab page captions
  std::vector<ColumnDef> columns;      // list box columns
  std::string tag;
  int interval = 0;          // timer, ms; 0 = stopped
  char passwordChar = 0;
  bool dropDownList = false; // combo box without an edit field
  ShapeStyle shape = ShapeStyle::Frame;
  bool handCursor = false;
  std::string tooltip;
  std::string address;       // hyperlink: the web address a click opens
  std::vector<Binding> events;
};

struct MenuItemDef {
  int id = 0;
  std::string name;
  std::string caption;       // "-" for a separator
  bool visible = true;
  std::vector<Binding> events;
};

struct MenuDef {
  std::string name;
  std::vector<MenuItemDef> items;
};

struct FormDef {
  std::string name;
  std::string caption;
  int width = 0, height = 0;
  FormStyle style = FormStyle::Captioned;
  COLORREF backColor = kNoColor;
  std::string tag;
  std::string font = "宋体";
  int fontSize = 9;
  std::vector<ControlDef> controls;
  std::vector<MenuDef> menus;
  std::vector<Binding> events;
};
