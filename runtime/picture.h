// Picture objects made from BMP, JPEG or PNG bytes: they keep their bytes and give a bitmap handle
// (a 32-bit top-down DIB section with premultiplied alpha, ready for AlphaBlend).
#pragma once

#include <windows.h>

#include <cstdint>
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
  // Draws the picture stretched into the rectangle, blending its transparent parts; greyed, as a
  // disabled control shows it (see GreyedPixel). UI thread only: the greyed copy is made at its
  // first use and kept.
  void Draw(HDC dc, const RECT& target, bool greyed = false) const;

 private:
  HBITMAP GreyedBitmap() const;

  ByteArray bytes_;
  UniqueBitmap bitmap_;
  mutable UniqueBitmap greyed_;
  int width_ = 0;
  int height_ = 0;
};

void EnsureGdiplusStarted();

// A pixel as disabled controls show it, the way Windows greys a disabled picture: its colour made
// grey by its brightness, then faded halfway to white, so that it reads as unavailable, lower in
// colour and in contrast. The pixel is 0xAARRGGBB with premultiplied alpha; its coverage stays.
uint32_t GreyedPixel(uint32_t argb);
// The same for a colour of text drawn on a disabled control.
COLORREF GreyedColor(COLORREF color);
