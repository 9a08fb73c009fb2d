// Real pointer input, as a hand gives it: in the test bed through the display's own pointer (the
// bed's pointer helper, tools/wine/pointer.py, whose port is in QH_TEST_POINTER_PORT), elsewhere
// through the system's input queue.
#pragma once

#include <windows.h>

bool SendPointerMove(POINT screen);            // the pointer to the screen point, no button changed
bool SendPointerButton(bool left, bool down);  // the left or right button, where the pointer is
