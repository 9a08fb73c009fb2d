// The form runtime: loads forms from their definitions, calls the program's handlers when events
// fire, and gives handlers the controls' properties and the program-wide services. Controls are
// named by (form, control id) pairs; a pair whose form is gone reads as empty and ignores writes,
// so a handler that outlives its form (during DoEvents, or after destroying it) cannot crash.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/handles.h"
#include "foundation/text.h"
#include "runtime/form_def.h"

// Window property holding the global atom of a form's or control's name, and the property that
// marks a form's own window.
constexpr char kNameProperty[] = "QingHeName";
constexpr char kFormProperty[] = "QingHeFormSerial";
constexpr char kMenuProperty[] = "QingHeOpenMenu";   // "item|item|-|item" while a pop-up menu is open

struct FormRef {
  int serial = 0;
  explicit operator bool() const { return serial != 0; }
  bool operator==(const FormRef&) const = default;
};

struct Ctl {
  int form = 0;   // window identifier
  int id = 0;     // control identifier within the form
  explicit operator bool() const { return form != 0 && id != 0; }
  bool operator==(const Ctl&) const = default;
};

struct Event {
  EventKind kind = EventKind::Created;
  FormRef form;
  Ctl sender;          // the control that raised the event (a copy, not its template); id 0 for the form
  int button = 0;      // MK_LBUTTON, MK_RBUTTON, MK_MBUTTON
  int x = 0, y = 0;    // client coordinates of the sender
  int key = 0;         // virtual-key code
  bool allow = true;   // close query: a handler sets false to keep the form open
};

using Handler = void (*)(Event&);

// Handlers are found by name when a form loads; a binding to an unknown name refuses the load.
void RegisterHandler(const std::string& name, Handler handler);
void ClearHandlers();

// Forms.
FormRef LoadForm(const FormDef& def, HWND owner = nullptr);   // not modal; empty when it failed
void ShowModal(const FormDef& def, HWND owner);               // returns when the form is gone
void DestroyForm(FormRef form);
bool FormAlive(FormRef form);
HWND FormWindow(FormRef form);
SIZE FormDesignSize(FormRef form);   // the size the definition gives the window
// From the handler of a left press on one of the form's controls: the form's window follows the
// mouse until the button comes up, as when its caption is dragged. Nothing once the button is up.
void DragFormWithMouse(FormRef form);
FormRef FormOfWindow(HWND window);
const std::string& LastLoadError();
Ctl Control(FormRef form, const std::string& name);           // runtime error for an unknown name
std::string ControlName(Ctl control);
Ctl ControlWithTag(FormRef form, const std::string& tag);   // the first, copies included; empty when none
Ctl CopyControl(Ctl source);      // same kind, form and settings, placed right after the source
void RouteEvents(Ctl from, Ctl to);   // from's events call to's handlers (sender stays from)
void PopupMenu(FormRef form, const std::string& menu, int screenX, int screenY);
void SetMenuItemVisible(FormRef form, const std::string& item, bool visible);

// Common properties.
HWND ControlWindow(Ctl control);
int GetLeft(Ctl control);
int GetTop(Ctl control);
int GetWidth(Ctl control);
int GetHeight(Ctl control);
void MoveControl(Ctl control, int x, int y, int width, int height);
bool IsVisible(Ctl control);
void SetVisible(Ctl control, bool visible);
bool IsEnabled(Ctl control);
void SetEnabled(Ctl control, bool enabled);
std::string GetText(Ctl control);
void SetText(Ctl control, const std::string& text);
std::string GetTag(Ctl control);
void SetTag(Ctl control, const std::string& tag);
std::string GetLinkAddress(Ctl link);
void SetLinkAddress(Ctl link, const std::string& address);   // opened on click when it is a web address
void SetTextColor(Ctl control, COLORREF color);
void SetBackColor(Ctl control, COLORREF color);
void SetFont(Ctl control, const std::string& face, int points, bool bold = false);
void SetFontFrom(Ctl control, Ctl source);   // the source's font, as it is now
void SetPicture(Ctl control, const ByteArray& imageBytes, int which = 0);
void SetControlParent(Ctl control, Ctl container);
void BringToTop(Ctl control);
void SetTooltip(Ctl control, const std::string& text);
void FocusControl(Ctl control);

// Edit box, combo box, check box, progress bar, timer, tab control.
void SetSelection(Ctl edit, int start, int length);
void ComboClear(Ctl combo);
void ComboAddItems(Ctl combo, const std::string& commaList);
int ComboGetIndex(Ctl combo);
void ComboSetIndex(Ctl combo, int index);
std::string ComboItemText(Ctl combo, int index);
void ComboSetItemText(Ctl combo, int index, const std::string& text);   // the item keeps its place
bool IsChecked(Ctl check);
void SetChecked(Ctl check, bool checked);
void SetProgress(Ctl bar, int percent);
int GetProgress(Ctl bar);
void SetInterval(Ctl timer, int milliseconds);
int GetInterval(Ctl timer);
int GetTabPage(Ctl tab);
void SetTabPage(Ctl tab, int page);

// Report-style list box.
int ListRowCount(Ctl list);
int ListCurrentRow(Ctl list);                       // -1 when none
void ListSetCurrentRow(Ctl list, int row);
int ListInsertRow(Ctl list, int row, const std::string& text);   // row -1 appends; the new row's index
std::string ListCellText(Ctl list, int row, int column);
void ListSetCellText(Ctl list, int row, int column, const std::string& text);
void ListDeleteRow(Ctl list, int row);
void ListDeleteAll(Ctl list);
void ListEnsureVisible(Ctl list, int row);
std::string ListColumnCaption(Ctl list, int column);
int ListColumnWidth(Ctl list, int column);
void ListSetColumn(Ctl list, int column, const std::string& caption, int width);
LPARAM ListItemData(Ctl list, int row);
void ListSetItemData(Ctl list, int row, LPARAM data);

// Services.
int RunMessageLoop();                        // while any top-level form lives; the exit code
void SetExitRoutine(void (*routine)());
[[noreturn]] void EndProgram(int code);     // from any thread
void DoEvents();
int MsgBox(const std::string& text, const std::string& title = "信息：", UINT flags = MB_OK);
[[noreturn]] void RuntimeError(const std::string& text);
std::string ProgramFolder();                 // ends with "\"
void AttachUiThread();                       // the calling thread becomes the UI thread
bool OnUiThread();
// Now on the UI thread, else queued to it; before any thread is the UI thread, kept until one is.
// False only when the UI thread can no longer take work.
bool RunOnUiThread(std::function<void()> work);
// Runs work on the UI thread and returns when it is done (property reads from a worker go this
// way); the UI thread must be taking messages. False when it could not be run.
bool CallOnUiThread(const std::function<void()>& work);
UniqueHandle StartWorker(std::function<void()> work);
size_t ProcessorCount();                     // the processors the process may use, at least 1
// Starts count threads running work; a thread that does not start leaves its share to the others.
std::vector<UniqueHandle> StartWorkers(size_t count, const std::function<void()>& work);
// Waits for the workers; on the UI thread the windows keep taking messages meanwhile.
void WaitForWorkers(const std::vector<UniqueHandle>& workers);
// Runs work on a worker thread while the calling UI thread goes on taking window messages, so that
// the windows paint and answer; returns when the work has ended. show runs on this thread at least
// every 100 ms and once more at the end, to show what the worker published (atomics or a locked
// record); the worker itself touches no control. When the program begins to end (its last window
// went, a quit waits) no more messages are taken and ending runs, again every 100 ms until the work
// has ended, to ask the work to stop. False when the program is ending.
bool RunWhileAnswering(const std::function<void()>& work, const std::function<void()>& show = {},
                       const std::function<void()>& ending = {});
void SetRuntimeErrorReporter(void (*reporter)(const std::string&));   // default: an error box
// How hyperlinks open their web addresses; default: the system's shell, from this process.
void SetWebAddressOpener(void (*opener)(const std::string& address));
