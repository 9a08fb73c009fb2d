// Picture objects made from BMP, JPEG or PNG bytes: they keep their bytes and give a bitmap handle
// (a 32-bit top-down DIB section with premultiplied alpha, ready for AlphaBlend).
#pragma once

#include <windows.h>

#include <memory>

#include "foundation/handles.h"
#include "foundation/text.h"

class Picture {
 public:
  static std::shared_ptr<Picture> FromBytes(const ByteArray& bytes);   // null when not an image
  static std::shared_ptr<Picture> FromResource(const std::string& name);

  const ByteArray& bytes() const { return bytes_; }
  HBITMAP bitmap() const { return bitmap_.get(); }
  int width() const { return width_; }
  int height() const { return height_; }
  // Draws the picture stretched into the rectangle, blending its transparent parts.
  void Draw(HDC dc, const RECT& target) const;

 private:
  ByteArray bytes_;
  UniqueBitmap bitmap_;
  int width_ = 0;
  int height_ = 0;
};

void EnsureGdiplusStarted();
