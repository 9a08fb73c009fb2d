// Test support: the pixels of one cell of a list in another process, read from the screen
// (another process's window gives its pixels only there), counted by how near they are to a
// colour. The list's window must be on top where the cell is: tests using it run alone.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "driver/automation.h"
#include "foundation/handles.h"
#include "tests/dib_pixels.h"

class CellPixels {
 public:
  CellPixels(HWND list, int row, int column) {
    RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    Sleep(200);
    RECT cell{};
    if (!ListCellRect(list, row, column, cell)) return;
    MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&cell), 2);
    InflateRect(&cell, -2, -2);
    WindowDC screen(nullptr);
    pixels_ = CopiedPixels(screen.get(), cell);
  }
  int Total() const { return static_cast<int>(pixels_.size()); }
  int Reddish() const { return Count([](int r, int g, int b) { return r > 200 && g < 80 && b < 80; }); }
  int Greenish() const { return Count([](int r, int g, int b) { return g > 100 && r < 60 && b < 60; }); }
  // Pixels within the tolerance of the colour in each of red, green and blue.
  int Near(COLORREF colour, int tolerance) const {
    return Count([&](int r, int g, int b) {
      return abs(r - GetRValue(colour)) <= tolerance && abs(g - GetGValue(colour)) <= tolerance &&
             abs(b - GetBValue(colour)) <= tolerance;
    });
  }

 private:
  template <typename Test>
  int Count(Test test) const {
    int n = 0;
    for (uint32_t p : pixels_) n += test((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    return n;
  }
  std::vector<uint32_t> pixels_;   // 0x00RRGGBB, row after row
};
