// Decodes an image file with GDI+ (independent of the writers under test) into RGB pixels.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct DecodedImage {
  bool ok = false;
  int width = 0;
  int height = 0;
  std::vector<COLORREF> pixels;   // row after row from the top
  COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  bool Dark(int x, int y) const;
  int DarkRun(int y) const;       // dark pixels from the left edge along row y
  int DarkCount(int left, int top, int right, int bottom) const;
};

DecodedImage DecodeImage(const std::wstring& path);
