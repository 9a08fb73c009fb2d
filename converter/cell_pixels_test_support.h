// Test support: the pixels of one cell of a list in another process, read from the screen
// (another process's window gives its pixels only there), counted by how near they are to a
// colour. The list's window must be on top where the cell is: tests using it run alone.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <vector>

#include "driver/automation.h"
#include "foundation/handles.h"

class CellPixels {
 public:
  CellPixels(HWND list, int row, int column) {
    RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    Sleep(200);
    RECT cell{};
    if (!ListCellRect(list, row, column, cell)) return;
    MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&cell), 2);
    InflateRect(&cell, -2, -2);
    width_ = cell.right - cell.left;
    height_ = cell.bottom - cell.top;
    if (width_ <= 0 || height_ <= 0) return;
    WindowDC screen(nullptr);
    UniqueDC memory(CreateCompatibleDC(screen.get()));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = -height_;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    UniqueBitmap bitmap(CreateDIBSection(memory.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || !bits) return;
    SelectScope select(memory.get(), bitmap.get());
    BitBlt(memory.get(), 0, 0, width_, height_, screen.get(), cell.left, cell.top, SRCCOPY);
    GdiFlush();
    const auto* p = static_cast<const unsigned char*>(bits);
    pixels_.assign(p, p + static_cast<size_t>(width_) * height_ * 4);
  }
  int Total() const { return width_ * height_; }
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
    for (size_t i = 0; i + 3 < pixels_.size(); i += 4) n += test(pixels_[i + 2], pixels_[i + 1], pixels_[i]);
    return n;
  }
  int width_ = 0, height_ = 0;
  std::vector<unsigned char> pixels_;   // BGRA, row after row
};
