#include "converter/long_image.h"

#include <windows.h>

#include <memory>

#include "controls/dib_bitmap.h"
#include "controls/image_codec.h"
#include "controls/pixel_scaler.h"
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

// Draws one file into its cell. A page that already has the cell's size is copied straight from
// its decoded bitmap: scaling it would give the same pixels at many times the cost.
bool DrawCell(const std::string& file, HDC canvas, int x, int y, int width, int height) {
  ByteArray bytes;
  if (!ReadFileBytes(file, &bytes)) return false;
  std::shared_ptr<Picture> picture = Picture::FromBytes(bytes);
  if (!picture) return false;
  DibBitmap tile;
  HDC sourceDc = nullptr;
  UniqueDC pictureDc;
  if (picture->width() == width && picture->height() == height) {
    pictureDc.reset(CreateCompatibleDC(canvas));
    if (!pictureDc || !SelectObject(pictureDc.get(), picture->bitmap())) return false;
    sourceDc = pictureDc.get();
  } else {
    if (!tile.LoadBmpBytes(ScaledBmpOf(*picture, width, height, true))) return false;
    sourceDc = tile.GetMemoryDC();
  }
  return BitBlt(canvas, x, y, width, height, sourceDc, 0, 0, SRCCOPY) != 0;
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
  if (columns < 1 || rows < 1 || cellWidth < 1 || cellHeight < 1) return {};
  long long cells = static_cast<long long>(columns) * rows;
  if (static_cast<long long>(files.size()) < cells) return {};
  long long width = static_cast<long long>(columns) * cellWidth;
  long long height = static_cast<long long>(rows) * cellHeight;
  if (width > INT_MAX || height > INT_MAX || width * height > kMaxCanvasBytes / 4) return {};
  DibBitmap canvas;
  if (!canvas.Create(static_cast<int>(width), static_cast<int>(height), 32)) return {};
  size_t k = 0;
  for (int c = 0; c < columns; ++c) {
    for (int r = 0; r < rows; ++r) {
      if (!DrawCell(files[k++], canvas.GetMemoryDC(), c * cellWidth, r * cellHeight, cellWidth, cellHeight)) {
        return {};
      }
      DoEvents();
    }
  }
  // Cells are drawn into the bitmap itself; its packed copy is brought up to date once.
  if (!canvas.CommitBits()) return {};
  return canvas.ToBmpFileBytes();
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
  ByteArray bmp = ComposeImageGrid(files, 1, static_cast<int>(files.size()), width, height);
  if (bmp.empty()) return false;
  if (encoder == 1) return WriteWholeFile(resultBase + ".bmp", bmp);
  ByteArray encoded;
  if (!ReencodeImage(bmp, encoder, {}, &encoded)) return false;
  return WriteWholeFile(resultBase + EncoderExtension(encoder), encoded);
}
