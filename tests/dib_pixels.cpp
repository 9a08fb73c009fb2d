/*
 * Paints into a 32-bit DIB section selected into a memory context compatible with the screen, then
 * copies the bits out; CopiedPixels takes the same path with a BitBlt from the source as the
 * painting step.
 */
#include "tests/dib_pixels.h"

#include "foundation/handles.h"

std::vector<uint32_t> PaintedPixels(int width, int height, const std::function<void(HDC)>& paint) {
  if (width <= 0 || height <= 0) return {};
  WindowDC screen(nullptr);
  UniqueDC memory(CreateCompatibleDC(screen.get()));
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  // A negative height makes rows run top-down, so pixel (x, y) lands at index y * width + x.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  UniqueBitmap bitmap(CreateDIBSection(memory.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!memory || !bitmap || !bits) return {};
  {
    SelectScope select(memory.get(), bitmap.get());
    paint(memory.get());
    GdiFlush();
  }
  const auto* pixels = static_cast<const uint32_t*>(bits);
  std::vector<uint32_t> result(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
  // Only the colour is compared, so the top byte is cleared.
  for (uint32_t& pixel : result) pixel &= 0xFFFFFF;
  return result;
}

std::vector<uint32_t> CopiedPixels(HDC source, const RECT& area) {
  // An inverted area gives a negative size, which PaintedPixels answers with an empty vector.
  int width = area.right - area.left;
  int height = area.bottom - area.top;
  return PaintedPixels(width, height, [&](HDC target) {
    BitBlt(target, 0, 0, width, height, source, area.left, area.top, SRCCOPY);
  });
}
