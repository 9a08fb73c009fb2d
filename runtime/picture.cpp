/*
 * Turns encoded image bytes into a Picture holding a 32-bit top-down DIB section with
 * premultiplied alpha, keeping the bytes too. FromBytes starts GDI+ once, wraps the bytes in a
 * memory stream, lets GDI+ decode them, and has LockBits convert the pixels straight into the
 * DIB's memory; FromResource feeds it an RCDATA resource of the running program. Draw alpha-blends
 * either that DIB or a greyed copy that GreyedBitmap builds through GreyedPixel on first use and
 * caches.
 */
#include "runtime/picture.h"

#include <gdiplus.h>
#include <objidl.h>
#include <shlwapi.h>

#include <mutex>

namespace {

// Guards the single GdiplusStartup call so concurrent first uses start GDI+ only once.
std::once_flag gdiplusOnce;

ComPtr<IStream> StreamOver(const ByteArray& bytes) {
  // SHCreateMemStream copies the bytes, so the stream does not depend on the caller's array.
  return ComPtr<IStream>(SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size())));
}

// A 32-bit top-down DIB section of the size, its pixels at *bits.
UniqueBitmap NewTopDownDib(int width, int height, void** bits) {
  // The negative height makes rows run top to bottom, and 32 bits a pixel leaves no row padding,
  // so pixel (x, y) sits at index y * width + x; FromBytes and GreyedBitmap both depend on this
  // layout.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return UniqueBitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0));
}

}  // namespace

void EnsureGdiplusStarted() {
  std::call_once(gdiplusOnce, [] {
    // Started once for the life of the process, like the program's own graphics start-up.
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
  });
}

std::shared_ptr<Picture> Picture::FromBytes(const ByteArray& bytes) {
  // Empty input is refused before GDI+ is started.
  if (bytes.empty()) return nullptr;
  EnsureGdiplusStarted();
  ComPtr<IStream> stream = StreamOver(bytes);
  if (!stream) return nullptr;
  std::unique_ptr<Gdiplus::Bitmap> image(Gdiplus::Bitmap::FromStream(stream.get()));
  if (!image || image->GetLastStatus() != Gdiplus::Ok) return nullptr;
  int width = static_cast<int>(image->GetWidth());
  int height = static_cast<int>(image->GetHeight());
  // A decoded image with no area gives no picture, since a DIB of it could not be made.
  if (width <= 0 || height <= 0) return nullptr;

  void* bits = nullptr;
  UniqueBitmap dib = NewTopDownDib(width, height, &bits);
  if (!dib || !bits) return nullptr;

  // With ImageLockModeUserInputBuf, GDI+ writes into the buffer described here instead of its own,
  // so the pixels land in the DIB already converted to premultiplied ARGB; the stride of width * 4
  // matches the DIB's unpadded rows.
  Gdiplus::BitmapData data{};
  data.Width = static_cast<UINT>(width);
  data.Height = static_cast<UINT>(height);
  data.Stride = width * 4;
  data.PixelFormat = PixelFormat32bppPARGB;
  data.Scan0 = bits;
  Gdiplus::Rect all(0, 0, width, height);
  if (image->LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                      PixelFormat32bppPARGB, &data) != Gdiplus::Ok) {
    return nullptr;
  }
  // Releasing a read lock only ends it; the pixels stay in the DIB, which outlives the decoded
  // image.
  image->UnlockBits(&data);

  auto picture = std::shared_ptr<Picture>(new Picture());
  picture->bytes_ = bytes;
  picture->bitmap_ = std::move(dib);
  picture->width_ = width;
  picture->height_ = height;
  return picture;
}

std::shared_ptr<Picture> Picture::FromResource(const std::string& name) {
  // A null module name means the running program's own file, so the name must be an RCDATA
  // resource built into it.
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC found = FindResourceA(module, name.c_str(), RT_RCDATA);
  if (!found) return nullptr;
  HGLOBAL loaded = LoadResource(module, found);
  const auto* data = static_cast<const unsigned char*>(LockResource(loaded));
  if (!data) return nullptr;
  // The resource memory is copied into a ByteArray, since the picture keeps its bytes.
  return FromBytes(ByteArray(data, data + SizeofResource(module, found)));
}

uint32_t GreyedPixel(uint32_t argb) {
  uint32_t alpha = argb >> 24;
  uint32_t red = (argb >> 16) & 0xFF, green = (argb >> 8) & 0xFF, blue = argb & 0xFF;
  // Brightness as the eye weighs the three; premultiplied, it never passes the coverage, nor does
  // the faded value, so the pixel stays a valid premultiplied one.
  uint32_t grey = (red * 299 + green * 587 + blue * 114) / 1000;
  // Averaging with alpha moves the grey halfway to white at this coverage; opaque pure red: grey =
  // 255 * 299 / 1000 = 76, faded = (76 + 255) / 2 = 165.
  uint32_t faded = (grey + alpha) / 2;
  return alpha << 24 | faded << 16 | faded << 8 | faded;
}

COLORREF GreyedColor(COLORREF color) {
  // The colour is wrapped as an opaque pixel so the same formula applies; its low byte is the
  // faded value.
  uint32_t faded = GreyedPixel(0xFF000000u | GetRValue(color) << 16 | GetGValue(color) << 8 | GetBValue(color)) & 0xFF;
  return RGB(faded, faded, faded);
}

HBITMAP Picture::GreyedBitmap() const {
  // The copy is built once and kept in the mutable member; a failed build returns null and is
  // tried again on the next call.
  if (greyed_) return greyed_.get();
  void* bits = nullptr;
  UniqueBitmap copy = NewTopDownDib(width_, height_, &bits);
  DIBSECTION source{};
  if (!copy || !bits || GetObjectA(bitmap_.get(), sizeof(source), &source) != static_cast<int>(sizeof(source))) {
    return nullptr;
  }
  // Pending GDI drawing is finished first so the source pixels read below are current.
  GdiFlush();
  const auto* from = static_cast<const uint32_t*>(source.dsBm.bmBits);
  auto* to = static_cast<uint32_t*>(bits);
  size_t count = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  // Both bitmaps share the top-down, unpadded 32-bit layout, so pixel i of one is pixel i of the
  // other.
  for (size_t i = 0; i < count; ++i) to[i] = GreyedPixel(from[i]);
  greyed_ = std::move(copy);
  return greyed_.get();
}

void Picture::Draw(HDC dc, const RECT& target, bool greyed) const {
  HBITMAP shown = greyed ? GreyedBitmap() : bitmap_.get();
  // Without a greyed copy, the normal picture is drawn instead.
  if (!shown) shown = bitmap_.get();
  UniqueDC memory(CreateCompatibleDC(dc));
  SelectScope select(memory.get(), shown);
  // AC_SRC_ALPHA with constant alpha 255 blends by each pixel's premultiplied alpha; the source is
  // the picture's full size, so it is stretched to the target.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dc, target.left, target.top, target.right - target.left, target.bottom - target.top, memory.get(), 0,
             0, width_, height_, blend);
}
