// Driving a running program's forms from another process, for end-to-end tests: forms and
// controls are found by the names the program gives them, and input is sent as the user's would be.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

std::string WindowName(HWND window);                   // "" when the window carries no name
bool IsFormWindow(HWND window);
HWND FindFormWindow(DWORD processId, const std::string& form);
std::string DescribeWindows(DWORD processId);   // the process's windows, for a failure message
HWND FindControlWindow(HWND form, const std::string& control);
// Every control of that name, in window order: copies made at run time carry their template's name.
std::vector<HWND> FindControlWindows(HWND form, const std::string& control);
HWND WaitForFormWindow(DWORD processId, const std::string& form, DWORD timeoutMs);

bool ClickControl(HWND control);
bool DoubleClickAt(HWND control, int x, int y);
bool SelectComboItem(HWND combo, int index);
std::vector<std::string> ComboItems(HWND combo);
bool SetControlText(HWND control, const std::string& text);
std::string ReadControlText(HWND control);
int ListRowCountOf(HWND list);
std::string ReadListCell(HWND list, int row, int column);
// The cell's rectangle in the list's client coordinates; false when there is no such cell.
bool ListCellRect(HWND list, int row, int column, RECT& cell);
bool DoubleClickListCell(HWND list, int row, int column);
bool ClickListCell(HWND list, int row, int column);        // selects the row as a left click does
bool RightClickListCell(HWND list, int row, int column);   // selects the row and asks for its menu
bool PressKey(HWND control, int virtualKey);               // one key press, down and up
// Clicks made of real input: the control's top-level window is brought to the front, the cursor
// moved onto the point (client coordinates) until it stays there and the button pressed and
// released, as real pointer input (driver/pointer_input.h). A program in a wait that lets only the
// user's input through (a long run) sees these at once, where a posted click waits for the wait to
// end. False when the window did not come to the front or another window covers the point.
enum class MouseButton { kLeft, kRight };
bool InputClickAt(HWND control, POINT client, MouseButton button);
bool InputClickControl(HWND control, MouseButton button);   // at the control's centre
bool InputClickListCell(HWND list, int row, int column, MouseButton button);
// A drag of real input with the left button: pressed at the point (client coordinates) as a click
// is, the pointer moved by (dx, dy) in steps, released there. No travel makes a press and release
// in place. The point must take the input, as for a click.
bool InputDragAt(HWND control, POINT client, int dx, int dy);
bool InputMovePointer(POINT screen);   // real input, no button held
bool DropFiles(HWND target, const std::vector<std::string>& paths, POINT at = {10, 10});
bool ChooseMenuItem(DWORD processId, HWND owner, const std::string& caption);

HWND FindMessageBox(DWORD processId);
std::string MessageBoxText(HWND box);
bool PressDialogButton(HWND dialog, const std::string& caption);
bool PressDialogButtonId(HWND dialog, int id);   // IDYES, IDNO, ...: the same in every language
