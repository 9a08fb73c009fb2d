// Test support: a window that drags by a press on one of its controls, worked with real input from
// the test's process as a hand works it (driver/automation.h). The window must be on top where
// the press goes: tests using it run alone.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include "driver/automation.h"
#include "foundation/handles.h"
#include "tests/wait_until.h"

// The window's program, for waits that follow it.
inline UniqueHandle ProgramOf(HWND window) {
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  return UniqueHandle(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
}

// Time for the program to take the input sent so far, however slow the machine: until it has been
// idle for a second (at most 10 s).
inline void LetItTakeTheInput(HANDLE program) { WaitWhileItWorks(program, [] { return false; }, 1000, 10000); }

inline POINT WindowCorner(HWND window) {
  RECT outer{};
  GetWindowRect(window, &outer);
  return POINT{outer.left, outer.top};
}

// Pressed and released in place, then the pointer moved on: the window stays where it was.
// Pressed, moved by (dx, dy) and released: the window moves by that travel, once; the pointer
// moved on afterwards leaves it there. client is a point of the control that takes the press.
inline void ExpectOneMovePerPress(HWND window, HWND control, POINT client, int dx = 40, int dy = 30) {
  UniqueHandle program = ProgramOf(window);
  ASSERT_TRUE(program);
  const POINT start = WindowCorner(window);
  ASSERT_TRUE(InputDragAt(control, client, 0, 0));
  POINT pressed = client;
  ClientToScreen(control, &pressed);
  ASSERT_TRUE(InputMovePointer(POINT{pressed.x + 50, pressed.y + 40}));
  LetItTakeTheInput(program.get());
  POINT now = WindowCorner(window);
  EXPECT_EQ(now.x - start.x, 0) << "the window followed the pointer after a click";
  EXPECT_EQ(now.y - start.y, 0) << "the window followed the pointer after a click";

  const POINT before = WindowCorner(window);
  ASSERT_TRUE(InputDragAt(control, client, dx, dy));
  EXPECT_TRUE(WaitWhileItWorks(program.get(), [&] {
    now = WindowCorner(window);
    return now.x == before.x + dx && now.y == before.y + dy;
  }, 5000)) << "moved by " << now.x - before.x << "," << now.y - before.y;
  const POINT moved = WindowCorner(window);
  ClientToScreen(control, &client);
  ASSERT_TRUE(InputMovePointer(POINT{client.x + 60, client.y + 50}));
  LetItTakeTheInput(program.get());
  now = WindowCorner(window);
  EXPECT_EQ(now.x - moved.x, 0) << "the window followed the pointer after the drag";
  EXPECT_EQ(now.y - moved.y, 0) << "the window followed the pointer after the drag";
}
