#include "converter/long_image.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "controls/dib_bitmap.h"
#include "controls/image_codec.h"
#include "controls/pixel_scaler.h"
#include "controls/png_decoder.h"
#include "controls/png_encoder.h"
#include "foundation/handles.h"
#include "runtime/picture.h"
#include "runtime/runtime.h"

namespace {

// The picture as a 24-bit bitmap of exactly width x height.
ByteArray ScaledBmpOf(const Picture& picture, int width, int height, bool areaAverage) {
  DibBitmap source;
  if (!source.FromHBitmap(picture.bitmap(), 24)) return {};
  if (source.Width() == width && source.Height() == height) return source.ToBmpFileBytes();
  PixelScaler scaler;
  PixelArray pixels, scaled;
  if (!scaler.ToPixels(source, pixels)) return {};
  int resized = areaAverage
                    ? scaler.ResizeAverage(pixels, source.Width(), source.Height(), width, height, scaled)
                    : scaler.ResizeNearest(pixels, source.Width(), source.Height(), width, height, scaled);
  if (!resized) return {};
  DibBitmap target;
  if (!target.Create(1, 1, 24) || !scaler.FromPixels(target, scaled, width, height)) return {};
  return target.ToBmpFileBytes();
}

// The grid's pixels: 32 bits each (blue, green, red, 255), rows from the top, in plain memory
// rather than a bitmap object, so that pages decode straight into their cells (on worker threads
// too) and the encoders read the rows where they are. It is held once: no section beside a
// packed copy beside file bytes.
class Canvas {
 public:
  bool Create(int width, int height) {
    size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    pixels_.reset(new (std::nothrow) unsigned char[bytes]);
    width_ = width;
    height_ = height;
    return pixels_ != nullptr;
  }
  int Width() const { return width_; }
  int Height() const { return height_; }
  ptrdiff_t Stride() const { return ptrdiff_t{width_} * 4; }
  unsigned char* At(int x, int y) { return pixels_.get() + y * Stride() + ptrdiff_t{x} * 4; }

 private:
  std::unique_ptr<unsigned char[]> pixels_;
  int width_ = 0;
  int height_ = 0;
};

unsigned LittleEndian(const unsigned char* bytes, int count) {
  unsigned value = 0;
  for (int i = count; i-- > 0;) value = (value << 8) | bytes[i];
  return value;
}

// Copies the BMP file bytes LoadScaledPicture gives (24 bits, bottom-up rows padded to 4 bytes)
// into a cell of exactly their size.
bool CopyBmpIntoCell(const ByteArray& bmp, Canvas& canvas, int x, int y, int width, int height) {
  if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M') return false;
  size_t offset = LittleEndian(&bmp[10], 4);
  if (static_cast<int>(LittleEndian(&bmp[18], 4)) != width || static_cast<int>(LittleEndian(&bmp[22], 4)) != height ||
      LittleEndian(&bmp[28], 2) != 24 || LittleEndian(&bmp[30], 4) != BI_RGB) {
    return false;
  }
  size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  if (offset > bmp.size() || (bmp.size() - offset) / rowBytes < static_cast<size_t>(height)) return false;
  for (int row = 0; row < height; ++row) {
    const unsigned char* from = bmp.data() + offset + static_cast<size_t>(height - 1 - row) * rowBytes;
    unsigned char* to = canvas.At(x, y + row);
    for (int column = 0; column < width; ++column, from += 3, to += 4) {
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[2];
      to[3] = 0xFF;
    }
  }
  return true;
}

struct Cell {
  std::string file;
  int x, y;
};

// Takes cells from a shared counter and decodes each whose file is an opaque PNG of the cell's
// size straight into the canvas; the others are left for the picture route. Touches no window or
// GDI object, so worker threads and the calling thread run it alike. A missing file or a PNG that
// does not decode counts as kDamaged and stops every thread taking cells.
void DecodePngCells(const std::vector<Cell>& cells, Canvas& canvas, int width, int height, std::atomic<size_t>& next,
                    std::atomic<bool>& failed, std::vector<OpaquePngResult>& results, bool pumpMessages) {
  while (!failed) {
    size_t k = next++;
    if (k >= cells.size()) return;
    ByteArray bytes;
    OpaquePngResult result = OpaquePngResult::kDamaged;
    if (ReadFileBytes(cells[k].file, &bytes)) {
      result = DecodeOpaquePngInto(bytes, width, height, canvas.At(cells[k].x, cells[k].y), canvas.Stride());
    }
    results[k] = result;
    if (result == OpaquePngResult::kDamaged) failed = true;
    if (pumpMessages) DoEvents();
  }
}

// Waits for the workers while the window keeps taking messages.
void WaitForWorkers(const std::vector<UniqueHandle>& workers) {
  for (const UniqueHandle& worker : workers) {
    HANDLE handle = worker.get();
    for (;;) {
      DWORD woke = MsgWaitForMultipleObjects(1, &handle, FALSE, 50, QS_ALLINPUT);
      if (woke == WAIT_OBJECT_0) break;
      if (woke == WAIT_FAILED) {
        // The canvas must outlive every worker writing into it, messages or not.
        WaitForSingleObject(handle, INFINITE);
        break;
      }
      DoEvents();
    }
  }
}

// Fills the canvas, cells column by column, each column top to bottom. Pages that are opaque PNG
// files of the cell's size, which is what the rasteriser writes, are decoded in parallel straight
// into their cells: scaling them would give the same pixels at many times the cost. Every other
// page goes through LoadScaledPicture on this thread. False when a file is missing or does not
// decode.
bool FillCanvas(const TextArray& files, int columns, int rows, int cellWidth, int cellHeight, Canvas& canvas) {
  std::vector<Cell> cells;
  for (int c = 0; c < columns; ++c) {
    for (int r = 0; r < rows; ++r) cells.push_back({files[cells.size()], c * cellWidth, r * cellHeight});
  }
  std::vector<OpaquePngResult> results(cells.size(), OpaquePngResult::kOtherKind);
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  size_t helpers = std::min<size_t>(std::min<size_t>(system.dwNumberOfProcessors, 8), cells.size()) - 1;
  std::vector<UniqueHandle> workers;
  for (size_t i = 0; i < helpers; ++i) {
    // A worker that does not start leaves its share to the others and to this thread.
    UniqueHandle worker = StartWorker([&] {
      DecodePngCells(cells, canvas, cellWidth, cellHeight, next, failed, results, false);
    });
    if (worker) workers.push_back(std::move(worker));
  }
  DecodePngCells(cells, canvas, cellWidth, cellHeight, next, failed, results, true);
  WaitForWorkers(workers);
  if (failed) return false;
  for (size_t k = 0; k < cells.size(); ++k) {
    if (results[k] == OpaquePngResult::kDecoded) continue;
    ByteArray bytes;
    if (!ReadFileBytes(cells[k].file, &bytes) ||
        !CopyBmpIntoCell(LoadScaledPicture(bytes, cellWidth, cellHeight, true), canvas, cells[k].x, cells[k].y,
                         cellWidth, cellHeight)) {
      return false;
    }
    DoEvents();
  }
  return true;
}

bool ComposeCanvas(const TextArray& files, int columns, int rows, int cellWidth, int cellHeight, Canvas& canvas) {
  if (columns < 1 || rows < 1 || cellWidth < 1 || cellHeight < 1) return false;
  long long cells = static_cast<long long>(columns) * rows;
  if (static_cast<long long>(files.size()) < cells) return false;
  long long width = static_cast<long long>(columns) * cellWidth;
  long long height = static_cast<long long>(rows) * cellHeight;
  if (width > INT_MAX || height > INT_MAX || width * height > kMaxCanvasBytes / 4) return false;
  return canvas.Create(static_cast<int>(width), static_cast<int>(height)) &&
         FillCanvas(files, columns, rows, cellWidth, cellHeight, canvas);
}

// BMP file bytes of the canvas at 32 bits per pixel, rows bottom-up as BMP files keep them.
ByteArray BmpFileBytesOf(Canvas& canvas) {
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = canvas.Width();
  info.biHeight = canvas.Height();
  info.biPlanes = 1;
  info.biBitCount = 32;
  info.biCompression = BI_RGB;
  size_t pixelBytes = static_cast<size_t>(canvas.Stride()) * static_cast<size_t>(canvas.Height());
  info.biSizeImage = static_cast<DWORD>(pixelBytes);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = static_cast<DWORD>(file.bfOffBits + pixelBytes);
  ByteArray bytes;
  try {
    bytes.reserve(file.bfOffBits + pixelBytes);
  } catch (const std::bad_alloc&) {
    return {};
  }
  ByteArray fileHeader = DibBitmap::FileHeaderToBytes(file), infoHeader = DibBitmap::InfoHeaderToBytes(info);
  bytes.insert(bytes.end(), fileHeader.begin(), fileHeader.end());
  bytes.insert(bytes.end(), infoHeader.begin(), infoHeader.end());
  for (int y = canvas.Height(); y-- > 0;) {
    const unsigned char* row = canvas.At(0, y);
    bytes.insert(bytes.end(), row, row + canvas.Stride());
  }
  return bytes;
}

// The canvas in the encoder's format: PNG by libpng, set for speed; BMP as it is; others by the
// GDI+ encoders, reading the rows where they are.
bool EncodeCanvas(Canvas& canvas, int encoder, ByteArray* encoded) {
  if (encoder == 5) return EncodeBgrxPng(canvas.At(0, 0), canvas.Width(), canvas.Height(), canvas.Stride(), encoded);
  if (encoder == 1) {
    *encoded = BmpFileBytesOf(canvas);
    return !encoded->empty();
  }
  return EncodeBgrxPixels(canvas.At(0, 0), canvas.Width(), canvas.Height(), static_cast<int>(canvas.Stride()),
                          encoder, encoded) != 0;
}

}  // namespace

int EncoderNumberForFormat(const std::string& format) {
  if (format == "bmp") return 1;
  if (format == "jpg") return 2;
  if (format == "gif") return 3;
  if (format == "tif") return 4;
  if (format == "png") return 5;
  return 0;
}

std::string PathWithoutExtension(const std::string& path) {
  return GetDirectoryPart(path) + GetFileName(path, false);
}

ByteArray LoadScaledPicture(const ByteArray& image, int width, int height, bool areaAverage) {
  if (width < 1 || height < 1) return {};
  std::shared_ptr<Picture> picture = Picture::FromBytes(image);
  if (!picture) return {};
  return ScaledBmpOf(*picture, width, height, areaAverage);
}

ByteArray ComposeImageGrid(const TextArray& files, int columns, int rows, int cellWidth, int cellHeight) {
  Canvas canvas;
  if (!ComposeCanvas(files, columns, rows, cellWidth, cellHeight, canvas)) return {};
  return BmpFileBytesOf(canvas);
}

bool MergeLongImage(const std::string& format, const std::string& pageFolder, const std::string& resultBase) {
  int encoder = EncoderNumberForFormat(format);
  if (encoder == 0) return false;
  TextArray files;
  FindFiles(pageFolder, "*." + format, &files, true);
  SortTextArray(files);
  if (files.empty()) return false;
  ByteArray first = BytesOf(files.front());   // read as the path it holds
  int width = GetImageWidth(first), height = GetImageHeight(first);
  if (width < 1 || height < 1) return false;
  Canvas canvas;
  if (!ComposeCanvas(files, 1, static_cast<int>(files.size()), width, height, canvas)) return false;
  ByteArray encoded;
  if (!EncodeCanvas(canvas, encoder, &encoded)) return false;
  return WriteWholeFile(resultBase + EncoderExtension(encoder), encoded);
}
