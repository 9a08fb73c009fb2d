/*
 * Keeps one picture in two forms kept in step. packed_ is a packed DIB: a 40-byte info header, a
 * colour table of the full size for its depth, then the rows. The other form is a GDI DIB section
 * selected into a memory DC, whose pixel memory is bits_. Most loaders release the old picture and
 * have BuildBitmapInfo write the header and palette. AdoptSection then creates the section from
 * that header, AdoptCopyOf blits the source in, and CommitBits copies the section's rows into
 * packed_. LoadBmpBytes fills packed_ from a file and copies it the other way. Pixel writes set
 * dirty_, and readers of packed_ refresh it first.
 */
#include "controls/dib_bitmap.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "foundation/files.h"

namespace {

// Sizes of BITMAPINFOHEADER and BITMAPFILEHEADER as laid out in a file.
constexpr size_t kInfoHeaderBytes = 40;
constexpr size_t kFileHeaderBytes = 14;
// Every size is kept below 2 GB so that it fits the int results and the 32-bit file size field.
constexpr long long kMaxPackedBytes = INT_MAX - static_cast<long long>(kFileHeaderBytes);

// The depths a DIB section is built with here; any other depth makes the size checks and the
// loaders fail.
bool IsSupportedDepth(int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1: case 4: case 8: case 16: case 24: case 32: return true;
    default: return false;
  }
}

// Only depths of 8 bits or fewer carry a colour table; 16, 24 and 32 bits get 0 entries.
int ColourCountOfDepth(int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

// Rounds a row's bit count up to whole 32-bit words and returns bytes: 10 pixels at 24 bits is 240
// bits, which gives (271 >> 5) = 8 words, or 32 bytes.
long long AlignRowBits(long long bitCount) { return ((bitCount + 31) >> 5) << 2; }

// Pixel bytes of a picture, or -1 when a side is below 1, the depth is unknown or the packed DIB
// would not fit the size limit (a canvas too large for memory must fail, never wrap around). GDI
// works out a row's bits in a 32-bit integer, so a row whose bit count (rounded up to whole
// 32-bit words) passes INT_MAX is refused as well: the section it made would be smaller than asked.
long long PixelBytesOf(int width, int height, int bitsPerPixel) {
  // The limit leaves room for the info header and the largest colour table (256 entries of 4
  // bytes). Comparing rowBytes against limit / height avoids forming a product that could
  // overflow.
  if (width < 1 || height < 1 || !IsSupportedDepth(bitsPerPixel)) return -1;
  long long rowBits = static_cast<long long>(width) * bitsPerPixel;
  if (rowBits > INT_MAX - 31) return -1;
  long long rowBytes = AlignRowBits(rowBits);
  long long limit = kMaxPackedBytes - static_cast<long long>(kInfoHeaderBytes) - 1024;
  if (rowBytes > limit / height) return -1;
  return rowBytes * height;
}

// On allocation failure the vector is swapped with an empty one, which also drops its old storage,
// so the caller finds it empty. On success every byte is zero.
bool TryAssign(ByteArray& bytes, size_t count) {
  try {
    bytes.assign(count, 0);
    return true;
  } catch (const std::bad_alloc&) {
    ByteArray().swap(bytes);
    return false;
  }
}

// Returns 0 when the bytes end before the field, so a short input reads as zero, and the callers'
// checks refuse zero sides and sizes.
unsigned ReadLe(const ByteArray& bytes, size_t offset, size_t width) {
  if (bytes.size() < offset + width) return 0;
  unsigned value = 0;
  for (size_t i = 0; i < width; ++i) value |= static_cast<unsigned>(bytes[offset + i]) << (8 * i);
  return value;
}

// Appends the low width bytes of value, least significant first.
void AppendLe(ByteArray& bytes, unsigned value, size_t width) {
  for (size_t i = 0; i < width; ++i) bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// Takes 0xRRGGBB and stores it in RGBQUAD order: blue, green, red, then a zero reserved byte.
void PutColour(unsigned char* table, int index, unsigned rgb) {
  table[index * 4] = static_cast<unsigned char>(rgb);            // blue
  table[index * 4 + 1] = static_cast<unsigned char>(rgb >> 8);   // green
  table[index * 4 + 2] = static_cast<unsigned char>(rgb >> 16);  // red
  table[index * 4 + 3] = 0;
}

// The 16-colour palette entries, as 0xRRGGBB values.
constexpr unsigned kSixteenColours[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
    0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
// These ten entries replace indexes 0 to 9 of the 256-colour palette, and the next ten replace
// indexes 246 to 255.
constexpr unsigned kSystemColoursLow[10] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080,
                                            0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0};
constexpr unsigned kSystemColoursHigh[10] = {0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00,
                                             0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// Opens the clipboard for the scope and closes it only if the open succeeded; open() reports
// which.
class ClipboardScope {
 public:
  ClipboardScope() : open_(OpenClipboard(nullptr) != FALSE) {}
  ~ClipboardScope() { if (open_) CloseClipboard(); }
  ClipboardScope(const ClipboardScope&) = delete;
  ClipboardScope& operator=(const ClipboardScope&) = delete;
  bool open() const { return open_; }

 private:
  bool open_;
};

// A uniquely named temporary file, deleted at the end of the scope: two loads at once (two
// converters merging pages) must never share one file.
class TempFile {
 public:
  // GetTempFileNameW with a zero unique number creates the file under a new name, so two objects
  // never share one. On failure the path stays empty, and callers check for that.
  TempFile() {
    std::wstring folder = AsWide(AnsiToUtf16(GetTempFolder()));
    wchar_t name[MAX_PATH] = {};
    if (!folder.empty() && GetTempFileNameW(folder.c_str(), L"dib", 0, name) != 0) path_ = name;
  }
  ~TempFile() { if (!path_.empty()) DeleteFileW(path_.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::wstring& path() const { return path_; }

 private:
  std::wstring path_;
};

// A BMP file for the system loader, checked against its own data first: the loader trusts the
// header and reads past a truncated file, allocates whatever size a few bytes claim and shows
// top-down rows black. Returns the bytes to load (top-down rows turned bottom-up) or nothing.
ByteArray CheckedBmpForLoader(const ByteArray& file) {
  // The loader reads the 12-byte core header as well as the 40- to 124-byte info headers listed
  // below; any other header size is refused.
  constexpr size_t kCoreHeaderBytes = 12;
  if (file.size() < kFileHeaderBytes + kCoreHeaderBytes || file[0] != 'B' || file[1] != 'M' ||
      file.size() > static_cast<size_t>(kMaxPackedBytes)) {
    return {};
  }
  const long long size = static_cast<long long>(file.size());
  const long long headerBytes = ReadLe(file, 14, 4);
  const bool core = headerBytes == static_cast<long long>(kCoreHeaderBytes);
  if (!core && headerBytes != 40 && headerBytes != 52 && headerBytes != 56 && headerBytes != 108 &&
      headerBytes != 124) {
    return {};
  }
  // The header must lie inside the file before any of its fields are trusted.
  if (static_cast<long long>(kFileHeaderBytes) + headerBytes > size) return {};
  // The core header's sides are unsigned 16-bit; the others are signed 32-bit (top-down rows give
  // a negative height).
  const long long width = core ? static_cast<long long>(ReadLe(file, 18, 2)) : static_cast<int>(ReadLe(file, 18, 4));
  // Casting to int makes an info header's height sign-extend, so a top-down file reads as a
  // negative height.
  const long long height = core ? static_cast<long long>(ReadLe(file, 20, 2)) : static_cast<int>(ReadLe(file, 22, 4));
  const unsigned planes = ReadLe(file, core ? 22 : 26, 2);
  const int bits = static_cast<int>(ReadLe(file, core ? 24 : 28, 2));
  const unsigned compression = core ? BI_RGB : ReadLe(file, 30, 4);
  const long long packedSize = core ? 0 : ReadLe(file, 34, 4);
  const long long colours = core ? 0 : ReadLe(file, 46, 4);
  const long long rows = height < 0 ? -height : height;
  // A height of INT_MIN gives rows = 2147483648, which is above INT_MAX and refused rather than
  // wrapped around.
  if (width < 1 || rows < 1 || rows > INT_MAX || planes != 1) return {};
  const long long pixelBytes = PixelBytesOf(static_cast<int>(width), static_cast<int>(rows), bits);
  const bool runLength = (compression == BI_RLE8 && bits == 8) || (compression == BI_RLE4 && bits == 4);
  const bool plain = compression == BI_RGB || (compression == BI_BITFIELDS && (bits == 16 || bits == 32));
  // The pixel size is worked out even for run-length data, so that its sides and depth stay within
  // the size limit. Run-length rows are accepted only bottom-up (positive height).
  if (pixelBytes < 0 || !(plain || (runLength && height > 0))) return {};
  // A 4-bit file that claims 17 colours is refused.
  if (bits <= 8 && colours > (1LL << bits)) return {};
  // With no colour count, a depth of 8 bits or fewer has the full table: an 8-bit info header has
  // 256 entries of 4 bytes, 1024 bytes in all, and a core header 768.
  const long long tableEntries = bits <= 8 && colours == 0 ? 1LL << bits : colours;
  const long long tableBytes = tableEntries * (core ? 3 : 4);
  // A 40-byte header with bit fields is followed by three 4-byte colour masks before the table.
  const long long masks = compression == BI_BITFIELDS && headerBytes == 40 ? 12 : 0;
  const long long rowsAt = ReadLe(file, 10, 4);
  // For an 8-bit file with a 40-byte header and no masks, the rows must start at 14 + 40 + 1024 =
  // 1078 or later, and inside the file.
  if (rowsAt < static_cast<long long>(kFileHeaderBytes) + headerBytes + masks + tableBytes || rowsAt >= size) {
    return {};
  }
  const long long data = runLength ? packedSize : pixelBytes;
  // Run-length data is measured by the header's own size field, plain rows by their computed size.
  // Either must be at least one byte and fit between the row offset and the end of the file.
  if (data < 1 || size - rowsAt < data) return {};
  ByteArray checked = file;
  if (height < 0) {
    // Rows turned bottom-up and the height made positive: the same picture in the order every
    // loader reads.
    const size_t rowBytes = static_cast<size_t>(pixelBytes / rows);
    // Swaps rows from the ends toward the middle: with 3 rows, rows 0 and 2 trade places and row 1
    // stays.
    unsigned char* first = checked.data() + rowsAt;
    for (size_t top = 0, bottom = static_cast<size_t>(rows) - 1; top < bottom; ++top, --bottom) {
      std::swap_ranges(first + top * rowBytes, first + (top + 1) * rowBytes, first + bottom * rowBytes);
    }
    // Offset 22 is the info header's height field (14 + 8). Only info headers reach this step,
    // since a core header's height is unsigned.
    for (size_t i = 0; i < 4; ++i) checked[22 + i] = static_cast<unsigned char>(rows >> (8 * i));
  }
  return checked;
}

// info is zeroed first, so a failed or null handle leaves zeros behind.
bool GetBitmapInfo(HBITMAP bitmap, BITMAP& info) {
  info = {};
  return bitmap && GetObjectA(bitmap, sizeof info, &info) != 0;
}

}  // namespace

// The screen DC is kept for the object's life and taken again on each Release.
DibBitmap::DibBitmap() : screenDc_(GetDC(nullptr)) { BuildPaletteTemplates(); }

DibBitmap::~DibBitmap() { FreeHandles(); }

// The earlier object is put back into the memory DC before the bitmap is deleted, because GDI does
// not delete a bitmap still selected into a DC. bits_ is cleared because the section's memory goes
// with the bitmap.
void DibBitmap::FreeHandles() {
  if (memoryDc_ && previous_) SelectObject(memoryDc_.get(), previous_);
  previous_ = nullptr;
  bitmap_.reset();
  memoryDc_.reset();
  bits_ = nullptr;
}

// Always returns 1. An object holding neither packed bytes nor a bitmap is left untouched.
int DibBitmap::Release() {
  if (packed_.empty() && !bitmap_) return 1;
  FreeHandles();
  ByteArray().swap(packed_);
  screenDc_.reset(GetDC(nullptr));
  dirty_ = false;
  return 1;
}

// Each index of the 256-colour palette splits into 3 bits of red, 3 of green and 2 of blue. For
// 75: red (75 % 8) * 32 = 96, green (9 % 8) * 32 = 32, blue (75 / 64) * 64 = 64. Then the two
// system tables overwrite both ends.
void DibBitmap::BuildPaletteTemplates() {
  PutColour(twoColours_.data(), 0, 0x000000);
  PutColour(twoColours_.data(), 1, 0xFFFFFF);
  for (int i = 0; i < 16; ++i) PutColour(sixteenColours_.data(), i, kSixteenColours[i]);
  for (int i = 0; i < 256; ++i) {
    unsigned red = (i % 8) * 32, green = ((i / 8) % 8) * 32, blue = (i / 64) * 64;
    unsigned rgb = (red << 16) | (green << 8) | blue;
    if (i < 10) rgb = kSystemColoursLow[i];
    if (i >= 246) rgb = kSystemColoursHigh[i - 246];
    PutColour(colours256_.data(), i, rgb);
  }
}

// Checked bytes go to a temporary file for the system loader. The file is deleted when file leaves
// scope, after LoadWidePath has copied the picture into this object.
int DibBitmap::LoadImageBytes(const ByteArray& bmpFile) {
  Release();
  ByteArray checked = CheckedBmpForLoader(bmpFile);
  if (checked.empty()) return 0;
  TempFile file;
  if (file.path().empty() || !WriteWholeFile(file.path().c_str(), checked.data(), checked.size())) return 0;
  return LoadWidePath(file.path().c_str());
}

// The file must be longer than its two headers and within the size limit, because the 40-byte info
// header is copied from offset 14 straight away.
int DibBitmap::LoadBmpBytes(const ByteArray& bmpFile) {
  Release();
  if (bmpFile.size() <= kFileHeaderBytes + kInfoHeaderBytes ||
      bmpFile.size() > static_cast<size_t>(kMaxPackedBytes)) {
    return 0;
  }
  BITMAPINFOHEADER header;
  memcpy(&header, bmpFile.data() + kFileHeaderBytes, sizeof header);
  // Refuses empty pictures and top-down (negative-height) files.
  if (header.biWidth < 1 || header.biHeight < 1) return 0;
  // Only the layout this class writes can be read back safely: any other header size, packing or
  // a file shorter than its rows would make the row copy below read past the input.
  if (header.biSize != kInfoHeaderBytes || header.biPlanes != 1 || header.biCompression != BI_RGB) {
    return 0;
  }
  long long pixelBytes = PixelBytesOf(header.biWidth, header.biHeight, header.biBitCount);
  // The file may carry fewer colours than its depth allows (colours used) and a gap before the
  // rows (the offset in the file header): both are read where the file says they are.
  long long fullColours = ColourCountOfDepth(header.biBitCount);
  // For 8-bit with biClrUsed 16, the file holds 64 bytes of table. For depths above 8 bits,
  // fullColours is 0, so any colour count in the file is ignored.
  long long fileColours = header.biClrUsed != 0 && fullColours > 0 ? header.biClrUsed : fullColours;
  long long rowsAt = ReadLe(bmpFile, 10, 4);
  long long tableEnd = static_cast<long long>(kFileHeaderBytes + kInfoHeaderBytes) + fileColours * 4;
  if (pixelBytes < 0 || fileColours > fullColours || rowsAt < tableEnd ||
      static_cast<long long>(bmpFile.size()) - rowsAt < pixelBytes) {
    return 0;
  }
  // packed_ always gets the full table. Entries the file does not carry stay zero, so the rows
  // land at 40 + 1024 for 8 bits, whatever the file's own offset was.
  if (!TryAssign(packed_, kInfoHeaderBytes + static_cast<size_t>(fullColours * 4 + pixelBytes))) return 0;
  const unsigned char* file = bmpFile.data();
  memcpy(packed_.data(), file + kFileHeaderBytes, kInfoHeaderBytes);
  memcpy(packed_.data() + kInfoHeaderBytes, file + kFileHeaderBytes + kInfoHeaderBytes,
         static_cast<size_t>(fileColours * 4));
  memcpy(packed_.data() + kInfoHeaderBytes + fullColours * 4, file + rowsAt, static_cast<size_t>(pixelBytes));
  // The colour table held here always has the full size of its depth, so GDI finds the rows where
  // this class keeps them.
  memset(packed_.data() + offsetof(BITMAPINFOHEADER, biClrUsed), 0, sizeof header.biClrUsed);
  // The section is built from the header now in packed_. On failure, Release clears the half-built
  // state.
  if (!AdoptSection(screenDc_.get())) {
    Release();
    return 0;
  }
  // Copies packed_ into the section here, the reverse of the direction the other loaders use.
  memcpy(bits_, PixelDataAddress(), static_cast<size_t>(PixelDataSize()));
  return 1;
}

// Turns the ANSI path into UTF-16 before loading.
int DibBitmap::LoadFile(const std::string& path) {
  return LoadWidePath(AsWide(AnsiToUtf16(path)));
}

// The system loader makes a bitmap from the file. FromHBitmap copies it into this object's own
// section, and the loaded bitmap is deleted when loaded leaves scope.
int DibBitmap::LoadWidePath(const wchar_t* path) {
  Release();
  UniqueBitmap loaded(
      static_cast<HBITMAP>(LoadImageW(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE)));
  if (!loaded) return 0;
  return FromHBitmap(loaded.get());
}

// A depth of 0 keeps the source's own depth. An unsupported depth fails in BuildBitmapInfo. The
// bitmap stays selected into source only while select lives, which covers the blit.
int DibBitmap::FromHBitmap(HBITMAP bitmap, int bitsPerPixel) {
  Release();
  BITMAP info;
  if (!GetBitmapInfo(bitmap, info)) return 0;
  UniqueDC source(CreateCompatibleDC(screenDc_.get()));
  if (!source) return 0;
  SelectScope select(source.get(), bitmap);
  int depth = bitsPerPixel ? bitsPerPixel : info.bmBitsPixel;
  if (!BuildBitmapInfo(info.bmWidth, info.bmHeight, depth) ||
      !AdoptCopyOf(source.get(), 0, 0, screenDc_.get())) {
    Release();
    return 0;
  }
  return 1;
}

// The canvas is filled white first, so the parts the icon does not cover come out white. The
// result is taken from bitmap_, because FromDC reports failure by leaving it empty.
int DibBitmap::FromIcon(HICON icon, int width, int height, int bitsPerPixel) {
  Release();
  UniqueDC canvasDc(CreateCompatibleDC(screenDc_.get()));
  UniqueBitmap canvas(CreateCompatibleBitmap(screenDc_.get(), width, height));
  UniqueBrush white(CreateSolidBrush(RGB(255, 255, 255)));
  if (!canvasDc || !canvas || !white) return 0;
  SelectScope select(canvasDc.get(), canvas.get());
  RECT area = {0, 0, width, height};
  FillRect(canvasDc.get(), &area, white.get());
  DrawIconEx(canvasDc.get(), 0, 0, icon, width, height, 0, nullptr, DI_NORMAL);
  FromDC(canvasDc.get(), area, bitsPerPixel);
  return bitmap_ ? 1 : 0;
}

// A width or height of 0 means up to the edge of the current display mode: at 1920 pixels wide
// with x = 100, the width becomes 1820. The screen DC is both the source and the DC the section is
// made for.
int DibBitmap::CaptureScreen(int x, int y, int width, int height, int bitsPerPixel) {
  Release();
  DEVMODEA mode = {};
  mode.dmSize = sizeof mode;
  if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode)) return 0;
  int depth = bitsPerPixel ? bitsPerPixel : static_cast<int>(mode.dmBitsPerPel);
  if (!IsSupportedDepth(depth)) return 0;
  int w = width ? width : static_cast<int>(mode.dmPelsWidth) - x;
  int h = height ? height : static_cast<int>(mode.dmPelsHeight) - y;
  if (!BuildBitmapInfo(w, h, depth) || !AdoptCopyOf(screenDc_.get(), x, y, screenDc_.get())) {
    Release();
    return 0;
  }
  return 1;
}

// PrintWindow draws the whole window, frame included, into a bitmap the size of its window
// rectangle. Client coordinates become bitmap coordinates by adding the client origin and
// subtracting the frame's corner: with frame.left 100 and a client origin at 108, client x 0 is
// bitmap column 8. Minimised or hidden windows are refused, and the default depth is 24.
int DibBitmap::CaptureWindow(HWND window, int x, int y, int width, int height, int bitsPerPixel) {
  Release();
  if (IsIconic(window) || !IsWindowVisible(window)) return 0;
  int depth = bitsPerPixel ? bitsPerPixel : 24;
  if (!IsSupportedDepth(depth)) return 0;
  RECT frame;
  if (!GetWindowRect(window, &frame)) return 0;
  UniqueDC printDc(CreateCompatibleDC(screenDc_.get()));
  UniqueBitmap printed(
      CreateCompatibleBitmap(screenDc_.get(), frame.right - frame.left, frame.bottom - frame.top));
  if (!printDc || !printed) return 0;
  SelectScope select(printDc.get(), printed.get());
  if (!(PrintWindow(window, printDc.get(), 0) & 1)) return 0;
  RECT client;
  GetClientRect(window, &client);
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  int w = width ? width : client.right - x;
  int h = height ? height : client.bottom - y;
  if (!BuildBitmapInfo(w, h, depth) ||
      !AdoptCopyOf(printDc.get(), x + origin.x - frame.left, y + origin.y - frame.top,
                   screenDc_.get())) {
    Release();
    return 0;
  }
  return 1;
}

// area is in the DC's own coordinates, and the section is made for that same DC.
int DibBitmap::FromDC(HDC dc, const RECT& area, int bitsPerPixel) {
  Release();
  if (!IsSupportedDepth(bitsPerPixel)) return 0;
  if (!BuildBitmapInfo(area.right - area.left, area.bottom - area.top, bitsPerPixel) ||
      !AdoptCopyOf(dc, area.left, area.top, dc)) {
    Release();
    return 0;
  }
  return 1;
}

// Takes ownership of section and keeps bits as its pixel memory, without checking either against
// packedDib. If the copy cannot be allocated, packed_ is left empty and PixelDataSize gives 0.
// Returns the object the memory DC held before, or null.
HGDIOBJ DibBitmap::AttachRaw(HBITMAP section, void* bits, const ByteArray& packedDib) {
  Release();
  bitmap_.reset(section);
  bits_ = bits;
  try {
    packed_ = packedDib;
  } catch (const std::bad_alloc&) {
    ByteArray().swap(packed_);
  }
  memoryDc_.reset(CreateCompatibleDC(screenDc_.get()));
  if (!memoryDc_) return nullptr;
  previous_ = SelectObject(memoryDc_.get(), bitmap_.get());
  if (previous_ == HGDI_ERROR) previous_ = nullptr;
  return previous_;
}

int DibBitmap::FromClipboard(int bitsPerPixel) {
  Release();
  ClipboardScope clipboard;
  if (!clipboard.open()) return 0;
  // The clipboard keeps its bitmap: only a copy is taken.
  HBITMAP shared = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
  if (!shared) return 0;
  return FromHBitmap(shared, bitsPerPixel);
}

// Because packed_ already holds the full zeroed layout, CommitBits copies the new section's
// initial pixels into it.
int DibBitmap::Create(int width, int height, int bitsPerPixel) {
  Release();
  if (!BuildBitmapInfo(width, height, bitsPerPixel) || !AdoptSection(screenDc_.get())) {
    Release();
    return 0;
  }
  GdiFlush();
  CommitBits();
  return 1;
}

// GdiFlush makes pending GDI drawing reach the section before it is read. The count is the smaller
// of the rows packed_ claims and the bytes the section holds, so neither buffer is overrun.
int DibBitmap::CommitBits() {
  if (packed_.empty() || !bits_) return 0;
  GdiFlush();
  size_t count = static_cast<size_t>(std::min<long long>(PixelDataSize(), SectionBytes()));
  if (count > 0) memcpy(PixelDataAddress(), bits_, count);
  return 1;
}

// packed_ is sized for the header, the full table and the rows, all zeroed by TryAssign. The
// header is written field by field in little-endian order, and the positive height makes the rows
// bottom-up. For 16, 24 and 32 bits colours is 0, so the 256-colour template picked by the
// conditional is never copied.
int DibBitmap::BuildBitmapInfo(int width, int height, int bitsPerPixel) {
  long long pixelBytes = PixelBytesOf(width, height, bitsPerPixel);
  if (pixelBytes < 0) return 0;
  int colours = ColourCountOfDepth(bitsPerPixel);
  BITMAPINFOHEADER header = {};
  header.biSize = kInfoHeaderBytes;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = static_cast<WORD>(bitsPerPixel);
  header.biCompression = BI_RGB;
  if (!TryAssign(packed_, kInfoHeaderBytes + colours * 4 + static_cast<size_t>(pixelBytes))) {
    return 0;
  }
  ByteArray headerBytes = InfoHeaderToBytes(header);
  std::copy(headerBytes.begin(), headerBytes.end(), packed_.begin());
  const unsigned char* table = bitsPerPixel == 1   ? twoColours_.data()
                               : bitsPerPixel == 4 ? sixteenColours_.data()
                                                   : colours256_.data();
  if (colours > 0) memcpy(packed_.data() + kInfoHeaderBytes, table, colours * 4);
  return 1;
}

// The new picture is built in converted from this object's memory DC, and the palette for the new
// depth comes from the templates. After Swap, the old handles and bytes are freed when converted
// is destroyed.
int DibBitmap::SetBitDepth(int bitsPerPixel) {
  if (!IsSupportedDepth(bitsPerPixel)) return 0;
  BITMAP info;
  if (!GetBitmapInfo(bitmap_.get(), info)) return 0;
  // The converted picture is built beside this one, so a failed conversion loses nothing.
  DibBitmap converted;
  if (!converted.BuildBitmapInfo(info.bmWidth, info.bmHeight, bitsPerPixel) ||
      !converted.AdoptCopyOf(memoryDc_.get(), 0, 0, converted.screenDc_.get())) {
    return 0;
  }
  Swap(converted);
  return 1;
}

// Width and height default to this picture's full size. The blit draws into the target's section,
// so the target's CommitBits is called to bring its packed_ up to date.
int DibBitmap::BlitTo(DibBitmap& target, int sourceX, int sourceY, std::optional<int> width,
                      std::optional<int> height, int targetX, int targetY) {
  BITMAP info;
  if (!GetBitmapInfo(bitmap_.get(), info)) return 0;
  int w = width.value_or(info.bmWidth), h = height.value_or(info.bmHeight);
  if (!BitBlt(target.GetMemoryDC(), targetX, targetY, w, h, memoryDc_.get(), sourceX, sourceY,
              SRCCOPY)) {
    return 0;
  }
  target.CommitBits();
  return 1;
}

HBITMAP DibBitmap::GetHBitmap() const { return bitmap_.get(); }

HDC DibBitmap::GetMemoryDC() const { return memoryDc_.get(); }

// Width, Height and BitCount read offsets 4, 8 and 14 of the packed header; each is 0 when packed_
// is empty.
int DibBitmap::Width() const { return static_cast<int>(ReadLe(packed_, 4, 4)); }

int DibBitmap::Height() const { return static_cast<int>(ReadLe(packed_, 8, 4)); }

int DibBitmap::BitCount() const { return static_cast<int>(ReadLe(packed_, 14, 2)); }

// The Object getters ask GDI about the bitmap itself and give 0 when there is none.
int DibBitmap::ObjectWidth() const {
  BITMAP info;
  return GetBitmapInfo(bitmap_.get(), info) ? info.bmWidth : 0;
}

int DibBitmap::ObjectHeight() const {
  BITMAP info;
  return GetBitmapInfo(bitmap_.get(), info) ? info.bmHeight : 0;
}

int DibBitmap::ObjectBitCount() const {
  BITMAP info;
  return GetBitmapInfo(bitmap_.get(), info) ? info.bmBitsPixel : 0;
}

unsigned char* DibBitmap::PackedDibAddress() { return packed_.empty() ? nullptr : packed_.data(); }

// The rows follow the 40-byte header and a table of the full size for the header's depth.
unsigned char* DibBitmap::PixelDataAddress() {
  if (packed_.empty()) return nullptr;
  return packed_.data() + kInfoHeaderBytes + PaletteSize();
}

int DibBitmap::PixelDataSize() const {
  if (packed_.size() < kInfoHeaderBytes) return 0;
  // Height times the padded row size. Negative products, and anything beyond what the buffer holds
  // after its header and table, give 0.
  long long size = static_cast<long long>(Height()) * RowBytes();
  // A packed DIB handed in by AttachRaw may claim more rows than it carries.
  long long room = static_cast<long long>(packed_.size()) - kInfoHeaderBytes - PaletteSize();
  if (size < 0 || size > room) return 0;
  return static_cast<int>(size);
}

unsigned char* DibBitmap::PaletteAddress() {
  // Depths of 16 bits and more have no table here, so they get null.
  if (packed_.empty() || BitCount() > 15) return nullptr;
  return packed_.data() + kInfoHeaderBytes;
}

int DibBitmap::PaletteSize() const { return ColourCount(packed_) * 4; }

int DibBitmap::ColourCount(const ByteArray& header) {
  return ColourCountOfDepth(static_cast<int>(ReadLe(header, 14, 2)));
}

// Width is multiplied by the header's planes field (offset 12) as well as its bit count; for this
// class's own headers the planes field is 1.
int DibBitmap::RowBytes() const {
  long long bits = static_cast<long long>(Width()) * static_cast<int>(ReadLe(packed_, 12, 2)) *
                   BitCount();
  long long row = AlignRowBits(bits);
  return row < 0 || row > INT_MAX ? 0 : static_cast<int>(row);
}

// Negative bit counts give 0 instead of a wrapped size.
int DibBitmap::AlignRow(int bitCount) {
  return bitCount < 0 ? 0 : static_cast<int>(AlignRowBits(bitCount));
}

// Checks both sides against INT_MAX before narrowing them for PixelBytesOf.
bool DibBitmap::CanHold(long long width, long long height, int bitsPerPixel) {
  return width <= INT_MAX && height <= INT_MAX &&
         PixelBytesOf(static_cast<int>(width), static_cast<int>(height), bitsPerPixel) >= 0;
}

// Writes the 40 bytes in file order from the fields, whatever padding the struct has in memory.
ByteArray DibBitmap::InfoHeaderToBytes(const BITMAPINFOHEADER& header) {
  ByteArray bytes;
  bytes.reserve(kInfoHeaderBytes);
  AppendLe(bytes, header.biSize, 4);
  AppendLe(bytes, static_cast<unsigned>(header.biWidth), 4);
  AppendLe(bytes, static_cast<unsigned>(header.biHeight), 4);
  AppendLe(bytes, header.biPlanes, 2);
  AppendLe(bytes, header.biBitCount, 2);
  AppendLe(bytes, header.biCompression, 4);
  AppendLe(bytes, header.biSizeImage, 4);
  AppendLe(bytes, static_cast<unsigned>(header.biXPelsPerMeter), 4);
  AppendLe(bytes, static_cast<unsigned>(header.biYPelsPerMeter), 4);
  AppendLe(bytes, header.biClrUsed, 4);
  AppendLe(bytes, header.biClrImportant, 4);
  return bytes;
}

// Writes the 14-byte file header field by field in file order.
ByteArray DibBitmap::FileHeaderToBytes(const BITMAPFILEHEADER& header) {
  ByteArray bytes;
  bytes.reserve(kFileHeaderBytes);
  AppendLe(bytes, header.bfType, 2);
  AppendLe(bytes, header.bfSize, 4);
  AppendLe(bytes, header.bfReserved1, 2);
  AppendLe(bytes, header.bfReserved2, 2);
  AppendLe(bytes, header.bfOffBits, 4);
  return bytes;
}

// For 8 bits the rows start at 14 + 40 + 1024 = 1078; for 24 bits at 54. An allocation failure
// gives empty bytes.
ByteArray DibBitmap::ToBmpFileBytes() {
  RefreshIfDirty();
  BITMAPFILEHEADER header = {};
  header.bfType = 0x4D42;   // "BM"
  header.bfSize = static_cast<DWORD>(packed_.size() + kFileHeaderBytes);
  header.bfOffBits = static_cast<DWORD>(PaletteSize() + kFileHeaderBytes + kInfoHeaderBytes);
  ByteArray bytes = FileHeaderToBytes(header);
  try {
    bytes.insert(bytes.end(), packed_.begin(), packed_.end());
  } catch (const std::bad_alloc&) {
    return {};
  }
  return bytes;
}

// A copy of the rows, taken after pending pixel writes have been copied into packed_; empty when
// there are no rows or no memory.
ByteArray DibBitmap::GetPixelBytes() {
  RefreshIfDirty();
  int size = PixelDataSize();
  if (size == 0) return {};
  const unsigned char* rows = PixelDataAddress();
  try {
    return ByteArray(rows, rows + size);
  } catch (const std::bad_alloc&) {
    return {};
  }
}

// Reads through the memory DC, which draws on the section.
COLORREF DibBitmap::GetPixelColour(int x, int y) {
  RefreshIfDirty();
  return GetPixel(memoryDc_.get(), x, y);
}

// Writes to the section only. dirty_ makes the next reader of packed_ copy the rows again.
int DibBitmap::SetPixelColour(int x, int y, COLORREF colour) {
  if (!SetPixelV(memoryDc_.get(), x, y, colour)) return 0;
  dirty_ = true;
  return 1;
}

// The clipboard gets a device-compatible copy, blitted while the copy is selected into copyDc. The
// selection ends with the inner block, before the copy is handed over. Once SetClipboardData
// succeeds, the copy is released from copy's ownership; on any earlier return, copy deletes it.
int DibBitmap::ToClipboard() {
  BITMAP info;
  if (!GetBitmapInfo(bitmap_.get(), info)) return 0;
  UniqueDC copyDc(CreateCompatibleDC(nullptr));
  UniqueBitmap copy(CreateCompatibleBitmap(screenDc_.get(), info.bmWidth, info.bmHeight));
  if (!copyDc || !copy) return 0;
  {
    SelectScope select(copyDc.get(), copy.get());
    BitBlt(copyDc.get(), 0, 0, info.bmWidth, info.bmHeight, memoryDc_.get(), 0, 0, SRCCOPY);
  }
  ClipboardScope clipboard;
  if (!clipboard.open()) return 0;
  EmptyClipboard();
  if (!SetClipboardData(CF_BITMAP, copy.get())) return 0;
  copy.release();   // the clipboard owns it now
  return 1;
}

int DibBitmap::DrawToWindow(HWND window) {
  BITMAP info;
  if (!GetBitmapInfo(bitmap_.get(), info)) return 0;
  // Room for a header and up to 256 colours, since GetDIBits fills in a colour table after the
  // header for depths that have one.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
  } layout = {};
  layout.header.biSize = sizeof layout.header;
  layout.header.biWidth = info.bmWidth;
  layout.header.biHeight = info.bmHeight;
  layout.header.biPlanes = 1;
  layout.header.biBitCount = info.bmBitsPixel;
  layout.header.biCompression = BI_RGB;
  long long pixelBytes = PixelBytesOf(info.bmWidth, info.bmHeight, info.bmBitsPixel);
  ByteArray rows;
  if (pixelBytes < 0 || !TryAssign(rows, static_cast<size_t>(pixelBytes))) return 0;
  BITMAPINFO* described = reinterpret_cast<BITMAPINFO*>(&layout);
  // Reads the rows in the depth the bitmap itself has, then draws them at the window's top-left
  // corner at full size.
  GetDIBits(memoryDc_.get(), bitmap_.get(), 0, info.bmHeight, rows.data(), described,
            DIB_RGB_COLORS);
  WindowDC dc(window);
  SetDIBitsToDevice(dc.get(), 0, 0, info.bmWidth, info.bmHeight, 0, 0, 0, info.bmHeight,
                    rows.data(), described, DIB_RGB_COLORS);
  return 1;
}

// Only the first read after a pixel write pays for the copy.
void DibBitmap::RefreshIfDirty() {
  if (!dirty_) return;
  CommitBits();
  dirty_ = false;
}

long long DibBitmap::SectionBytes() const {
  DIBSECTION section;
  // GetObjectW returns the full DIBSECTION size only for a DIB section, so any other bitmap counts
  // as 0 bytes.
  if (!bitmap_ || GetObjectW(bitmap_.get(), sizeof section, &section) != sizeof section) return 0;
  long long bytes = static_cast<long long>(section.dsBm.bmWidthBytes) * std::abs(section.dsBm.bmHeight);
  return std::max(bytes, 0LL);
}

// The memory DC is made first, and the section is built from the header and table in packed_, so
// the header must already be there.
bool DibBitmap::AdoptSection(HDC sectionDc) {
  memoryDc_.reset(CreateCompatibleDC(sectionDc));
  if (!memoryDc_ || packed_.size() < kInfoHeaderBytes) return false;
  void* bits = nullptr;
  bitmap_.reset(CreateDIBSection(sectionDc, reinterpret_cast<BITMAPINFO*>(packed_.data()),
                                 DIB_RGB_COLORS, &bits, nullptr, 0));
  // The section must hold every row its header describes, or the copies into it would run past it.
  if (!bitmap_ || !bits || SectionBytes() < PixelDataSize()) return false;
  // The section's pixel memory is kept in bits_ for the copies between it and packed_.
  bits_ = bits;
  previous_ = SelectObject(memoryDc_.get(), bitmap_.get());
  if (previous_ == HGDI_ERROR) previous_ = nullptr;
  // A failed selection counts as failure, and the caller then releases everything.
  return previous_ != nullptr;
}

bool DibBitmap::AdoptCopyOf(HDC source, int sourceX, int sourceY, HDC sectionDc) {
  if (!AdoptSection(sectionDc)) return false;
  // Copies Width() by Height() pixels from the source point into the section's top-left corner,
  // then brings packed_ up to date from the section.
  if (!BitBlt(memoryDc_.get(), 0, 0, Width(), Height(), source, sourceX, sourceY, SRCCOPY)) {
    return false;
  }
  GdiFlush();
  return CommitBits() != 0;
}

// The palette templates are not swapped, since every object's constructor builds the same ones.
void DibBitmap::Swap(DibBitmap& other) {
  std::swap(screenDc_, other.screenDc_);
  std::swap(memoryDc_, other.memoryDc_);
  std::swap(bitmap_, other.bitmap_);
  std::swap(previous_, other.previous_);
  std::swap(packed_, other.packed_);
  std::swap(bits_, other.bits_);
  std::swap(dirty_, other.dirty_);
}
