/*
 * Tests DibBitmap through its public methods, mostly by turning pictures into BMP file bytes and
 * reading header fields and pixels straight from those bytes with small little-endian helpers, so
 * results do not rest on the class's own accessors alone. Pictures come from Create, from BMP
 * bytes built by MakeBmp24, from GDI bitmaps, icons, the clipboard, the screen and test windows.
 * Most failure cases first give the object a valid picture and then check that a refused call
 * leaves it empty. Tests that touch temporary files point TMP and TEMP at a private folder for
 * their own scope.
 */
#include "controls/dib_bitmap.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "foundation/files.h"
#include "tests/test_folder.h"

namespace {

// Reads width bytes at offset as an unsigned little-endian number, low byte first. For example,
// bytes 0x4E, 0x00 read at width 2 give 78. at() throws past the end, so a short file fails the
// test instead of reading stray memory.
unsigned ReadLe(const ByteArray& bytes, size_t offset, size_t width) {
  unsigned value = 0;
  for (size_t i = 0; i < width; ++i) value |= static_cast<unsigned>(bytes.at(offset + i)) << (8 * i);
  return value;
}

// Writes the low width bytes of value, low byte first; higher bytes are dropped, so a cast -3
// written at width 4 becomes 0xFFFFFFFD, the form a signed header field holds.
void PutLe(ByteArray& bytes, size_t offset, unsigned value, size_t width) {
  for (size_t i = 0; i < width; ++i) bytes.at(offset + i) = static_cast<unsigned char>(value >> (8 * i));
}

// The colour of pixel (x, y), counted from the top, read straight from 24- or 32-bit BMP file bytes.
COLORREF FilePixel(const ByteArray& file, int x, int y) {
  // Offsets 18, 22 and 28 are the width, height and bit count inside the 40-byte info header that
  // follows the 14-byte file header.
  int width = static_cast<int>(ReadLe(file, 18, 4));
  int height = static_cast<int>(ReadLe(file, 22, 4));
  int bits = static_cast<int>(ReadLe(file, 28, 2));
  // Rows are padded to whole 32-bit words: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 = 3
  // words, 12 bytes.
  size_t rowBytes = ((width * bits + 31) / 32) * 4;
  // Offset 10 holds where the pixel data starts, and rows are stored bottom-up, so top-counted y
  // is row height - 1 - y. In a 3 x 2 24-bit file, pixel (1, 0) starts at 54 + 1 * 12 + 3 = 69.
  size_t at = ReadLe(file, 10, 4) + (height - 1 - y) * rowBytes + x * (bits / 8);
  // Each pixel is stored blue, green, red, so the bytes are reversed into RGB order.
  return RGB(file.at(at + 2), file.at(at + 1), file.at(at));
}

// A 24-bit BMP file as this class writes it, with every pixel set by colourAt(x, y).
template <typename ColourAt>
ByteArray MakeBmp24(int width, int height, ColourAt colourAt) {
  // 7 pixels at 24 bits give (168 + 31) / 32 = 6 words, 24 bytes a row; five rows plus the 54
  // header bytes make a 174-byte file, with no colour table at this depth.
  size_t rowBytes = ((width * 24 + 31) / 32) * 4;
  ByteArray file(54 + rowBytes * height, 0);
  file[0] = 'B';
  file[1] = 'M';
  // Size, pixel offset, header size, planes and depth are filled in, and every other field stays
  // zero from the fill; the class writes the same fields, so a loaded file can be compared with
  // its rewrite byte for byte.
  PutLe(file, 2, static_cast<unsigned>(file.size()), 4);
  PutLe(file, 10, 54, 4);
  PutLe(file, 14, 40, 4);
  PutLe(file, 18, width, 4);
  PutLe(file, 22, height, 4);
  PutLe(file, 26, 1, 2);
  PutLe(file, 28, 24, 2);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      COLORREF c = colourAt(x, y);
      size_t at = 54 + (height - 1 - y) * rowBytes + x * 3;
      file[at] = GetBValue(c);
      file[at + 1] = GetGValue(c);
      file[at + 2] = GetRValue(c);
    }
  }
  return file;
}

// RGB keeps only the low byte of each channel, so at y = 9 the green 270 wraps to 14; file writer
// and checks both call Pattern, so they agree either way.
COLORREF Pattern(int x, int y) { return RGB(x * 20, y * 30, 200 - x - y); }

// ASSERT_EQ in a void helper returns from Fill alone, not from the calling test, which carries on
// after a failed pixel.
void Fill(DibBitmap& bitmap, int left, int top, int right, int bottom, COLORREF colour) {
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) ASSERT_EQ(bitmap.SetPixelColour(x, y, colour), 1);
  }
}

// Counts files in the current temporary folder whose names match pattern; tests compare counts
// before and after a load.
int CountTempFiles(const std::string& pattern) {
  TextArray found;
  FindFiles(GetTempFolder(), pattern, &found);
  return static_cast<int>(found.size());
}

}  // namespace

// File size is 54 + colour table + row bytes * height. For 3 x 2 at 8 bits: 256 entries of 4
// bytes, a 24-bit row padded to 4, so 54 + 1024 + 8 = 1086. For 33 x 1 at 1 bit: 33 bits need two
// words, 8 bytes, after an 8-byte table, so 70. At 16 bits there is no table: offset 54.
TEST(DibBitmap, BmpFileHeadersBySizeAndDepth) {
  struct Case {
    int width, height, bits;
    unsigned fileSize, pixelOffset;
    int rowBytes;
  } cases[] = {
      {3, 2, 24, 78, 54, 12},    {3, 2, 8, 1086, 1078, 4}, {3, 2, 4, 126, 118, 4},
      {3, 2, 1, 70, 62, 4},      {3, 2, 32, 78, 54, 12},   {3, 2, 16, 70, 54, 8},
      {1, 1, 24, 58, 54, 4},     {33, 1, 1, 70, 62, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bits);
    DibBitmap bitmap;
    ASSERT_EQ(bitmap.Create(c.width, c.height, c.bits), 1);
    EXPECT_EQ(bitmap.RowBytes(), c.rowBytes);
    ByteArray file = bitmap.ToBmpFileBytes();
    ASSERT_EQ(file.size(), c.fileSize);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(ReadLe(file, 2, 4), c.fileSize);
    EXPECT_EQ(ReadLe(file, 6, 4), 0u);
    EXPECT_EQ(ReadLe(file, 10, 4), c.pixelOffset);
    EXPECT_EQ(ReadLe(file, 14, 4), 40u);
    EXPECT_EQ(static_cast<int>(ReadLe(file, 18, 4)), c.width);
    EXPECT_EQ(static_cast<int>(ReadLe(file, 22, 4)), c.height);
    EXPECT_EQ(ReadLe(file, 26, 2), 1u);
    EXPECT_EQ(static_cast<int>(ReadLe(file, 28, 2)), c.bits);
    // Offsets 30 to 53 hold compression, image size, resolutions and the two colour counts; every
    // one must be zero, so an uncompressed file is written with no image size.
    for (size_t offset = 30; offset < 54; offset += 4) EXPECT_EQ(ReadLe(file, offset, 4), 0u);
    EXPECT_EQ(bitmap.PixelDataSize(), c.rowBytes * c.height);
    // The colour table lies between the 54 header bytes and the pixel offset, so its size is that
    // offset less 54.
    EXPECT_EQ(bitmap.PaletteSize(), static_cast<int>(c.pixelOffset) - 54);
    EXPECT_EQ(bitmap.Width(), c.width);
    EXPECT_EQ(bitmap.ObjectWidth(), c.width);
    EXPECT_EQ(bitmap.ObjectHeight(), c.height);
    EXPECT_EQ(bitmap.ObjectBitCount(), c.bits);
    EXPECT_EQ(bitmap.PaletteAddress() != nullptr, c.bits <= 8);
  }
}

// With no picture, only the 14-byte file header is written, yet it still gives 54 as the pixel
// offset.
TEST(DibBitmap, EmptyObjectWritesTheFileHeaderAlone) {
  DibBitmap bitmap;
  ByteArray file = bitmap.ToBmpFileBytes();
  ASSERT_EQ(file.size(), 14u);
  EXPECT_EQ(ReadLe(file, 2, 4), 14u);
  EXPECT_EQ(ReadLe(file, 10, 4), 54u);
  EXPECT_EQ(bitmap.Width(), 0);
  EXPECT_EQ(bitmap.Height(), 0);
  EXPECT_EQ(bitmap.BitCount(), 0);
  EXPECT_EQ(bitmap.PixelDataSize(), 0);
  EXPECT_EQ(bitmap.PixelDataAddress(), nullptr);
  EXPECT_EQ(bitmap.PaletteAddress(), nullptr);
  EXPECT_EQ(bitmap.CommitBits(), 0);
  EXPECT_TRUE(bitmap.GetPixelBytes().empty());
}

// Colour-table entries are stored blue, green, red, then a reserved byte that must be zero; each
// case checks one index of the table Create fills in for that depth.
TEST(DibBitmap, ColourTablesFollowTheTemplates) {
  struct Entry {
    int bits, index;
    COLORREF colour;
  } entries[] = {
      {1, 0, RGB(0, 0, 0)},         {1, 1, RGB(255, 255, 255)},   {4, 1, RGB(0x80, 0, 0)},
      {4, 8, RGB(0xC0, 0xC0, 0xC0)}, {4, 12, RGB(0, 0, 0xFF)},     {4, 15, RGB(255, 255, 255)},
      {8, 7, RGB(0xC0, 0xC0, 0xC0)}, {8, 9, RGB(0xA6, 0xCA, 0xF0)}, {8, 10, RGB(64, 32, 0)},
      {8, 75, RGB(96, 32, 64)},     {8, 245, RGB(160, 192, 192)}, {8, 246, RGB(0xFF, 0xFB, 0xF0)},
      {8, 248, RGB(0x80, 0x80, 0x80)}, {8, 255, RGB(255, 255, 255)},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(testing::Message() << e.bits << " bits, entry " << e.index);
    DibBitmap bitmap;
    ASSERT_EQ(bitmap.Create(2, 2, e.bits), 1);
    const unsigned char* entry = bitmap.PaletteAddress() + e.index * 4;
    EXPECT_EQ(RGB(entry[2], entry[1], entry[0]), e.colour);
    EXPECT_EQ(entry[3], 0);
  }
}

// AlignRow takes the bits of one row and returns its bytes rounded up to a 4-byte multiple: 33
// bits give 8, 72 give 12, 0 gives 0.
TEST(DibBitmap, AlignRow) {
  struct Case {
    int bits, bytes;
  } cases[] = {{0, 0}, {1, 4}, {24, 4}, {32, 4}, {33, 8}, {64, 8}, {72, 12}};
  for (const Case& c : cases) EXPECT_EQ(DibBitmap::AlignRow(c.bits), c.bytes) << c.bits;
}

// Offset 14 of the bare info header is the bit count and offset 32 the colours-used field; the
// count comes from the depth alone, so 8 bits with 16 used still gives 256, while 16, 24, 32 and
// the unsupported 2 give 0.
TEST(DibBitmap, ColourCountComesFromTheDepthAlone) {
  struct Case {
    int bits;
    unsigned coloursUsed;
    int expected;
  } cases[] = {{1, 0, 2}, {4, 0, 16}, {8, 0, 256}, {8, 16, 256}, {16, 0, 0}, {24, 7, 0},
               {32, 0, 0}, {2, 0, 0}};
  for (const Case& c : cases) {
    ByteArray header(40, 0);
    PutLe(header, 14, c.bits, 2);
    PutLe(header, 32, c.coloursUsed, 4);
    EXPECT_EQ(DibBitmap::ColourCount(header), c.expected) << c.bits;
  }
}

// Each case starts from a valid 8 x 8 picture, so a refused Create must also have released it:
// width 0, no handle and only the 14-byte file header.
TEST(DibBitmap, CreateRefusesUnsupportedDepthsAndSizes) {
  struct Case {
    int width, height, bits;
  } cases[] = {
      {4, 4, 0},  {4, 4, 2},  {4, 4, 12}, {4, 4, 15}, {4, 4, 48}, {4, 4, 64},
      {0, 4, 24}, {4, 0, 24}, {-4, 4, 24}, {4, -4, 24}, {-4, -4, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bits);
    DibBitmap bitmap;
    ASSERT_EQ(bitmap.Create(8, 8, 24), 1);
    EXPECT_EQ(bitmap.Create(c.width, c.height, c.bits), 0);
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.GetHBitmap(), nullptr);
    EXPECT_EQ(bitmap.ToBmpFileBytes().size(), 14u);
  }
}

// Each case pushes either the pixel byte count or the bits of one row past what an int holds, as
// INT_MAX pixels at 32 bits do. Create and BuildBitmapInfo must both refuse without writing
// anything, and a blit into the empty result must fail too.
TEST(DibBitmap, CanvasTooLargeFailsCleanly) {
  struct Case {
    int width, height, bits;
  } cases[] = {
      {2480, 3508 * 70, 32},   // seventy A4 pages at 300 dpi: past what a packed DIB may hold
      {100000, 100000, 24},
      {INT_MAX, 1, 32},        // the bit count of one row overflows 32 bits
      {1, INT_MAX, 32},
      {INT_MAX, INT_MAX, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bits);
    DibBitmap bitmap;
    EXPECT_EQ(bitmap.Create(c.width, c.height, c.bits), 0);
    EXPECT_EQ(bitmap.BuildBitmapInfo(c.width, c.height, c.bits), 0);
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.PixelDataSize(), 0);
    DibBitmap tile;
    ASSERT_EQ(tile.Create(4, 4, 24), 1);
    EXPECT_EQ(tile.BlitTo(bitmap, 0, 0, 4, 4, 0, 0), 0);
  }
}

// The test expects a freshly created pixel to read black. Release answers 1 on an already empty
// object as well, so releasing twice is not an error.
TEST(DibBitmap, CreateOneByOne) {
  DibBitmap bitmap;
  ASSERT_EQ(bitmap.Create(1, 1, 24), 1);
  EXPECT_EQ(bitmap.Width(), 1);
  EXPECT_EQ(bitmap.Height(), 1);
  EXPECT_EQ(bitmap.BitCount(), 24);
  EXPECT_NE(bitmap.GetMemoryDC(), nullptr);
  EXPECT_EQ(bitmap.GetPixelColour(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(bitmap.Release(), 1);
  EXPECT_EQ(bitmap.Width(), 0);
  EXPECT_EQ(bitmap.GetHBitmap(), nullptr);
  EXPECT_EQ(bitmap.GetMemoryDC(), nullptr);
  EXPECT_EQ(bitmap.Release(), 1);
}

TEST(DibBitmap, SetPixelReachesTheFileBytes) {
  DibBitmap bitmap;
  ASSERT_EQ(bitmap.Create(5, 4, 24), 1);
  ASSERT_EQ(bitmap.SetPixelColour(3, 1, RGB(10, 20, 30)), 1);
  // Outside the picture nothing is drawn (Wine 8 still answers success), and nothing set before
  // is lost.
  bitmap.SetPixelColour(5, 0, RGB(1, 2, 3));
  bitmap.SetPixelColour(-1, 0, RGB(1, 2, 3));
  // Reading the colours back from the file bytes shows that a pixel set through GDI reaches the
  // packed copy, not just the section.
  ByteArray file = bitmap.ToBmpFileBytes();
  EXPECT_EQ(FilePixel(file, 3, 1), RGB(10, 20, 30));
  EXPECT_EQ(FilePixel(file, 2, 1), RGB(0, 0, 0));
  EXPECT_EQ(bitmap.GetPixelColour(3, 1), RGB(10, 20, 30));
  // GetPixelColour outside the picture answers CLR_INVALID.
  EXPECT_EQ(bitmap.GetPixelColour(5, 0), CLR_INVALID);
  ByteArray rows = bitmap.GetPixelBytes();
  // 5 pixels at 24 bits are 15 bytes, padded to 16; four rows give 64, and they must match the
  // file from offset 54 on, bottom-up order included.
  ASSERT_EQ(rows.size(), 16u * 4);
  EXPECT_TRUE(std::equal(rows.begin(), rows.end(), file.begin() + 54));
}

TEST(DibBitmap, LoadBmpBytesKeepsThePixels) {
  ByteArray file = MakeBmp24(7, 5, Pattern);
  DibBitmap bitmap;
  ASSERT_EQ(bitmap.LoadBmpBytes(file), 1);
  EXPECT_EQ(bitmap.Width(), 7);
  EXPECT_EQ(bitmap.Height(), 5);
  EXPECT_EQ(bitmap.BitCount(), 24);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) EXPECT_EQ(bitmap.GetPixelColour(x, y), Pattern(x, y)) << x << "," << y;
  }
  // The rewrite equals the input byte for byte, header included.
  EXPECT_EQ(bitmap.ToBmpFileBytes(), file);
}

// In an 8-bit picture SetPixelColour stores table indices; pure red, blue and the untouched black
// must still read back exactly after a file round trip.
TEST(DibBitmap, LoadBmpBytesReadsPalettedPictures) {
  DibBitmap source;
  ASSERT_EQ(source.Create(9, 3, 8), 1);
  ASSERT_EQ(source.SetPixelColour(4, 1, RGB(255, 0, 0)), 1);
  ASSERT_EQ(source.SetPixelColour(8, 2, RGB(0, 0, 255)), 1);
  DibBitmap loaded;
  ASSERT_EQ(loaded.LoadBmpBytes(source.ToBmpFileBytes()), 1);
  EXPECT_EQ(loaded.BitCount(), 8);
  EXPECT_EQ(loaded.GetPixelColour(4, 1), RGB(255, 0, 0));
  EXPECT_EQ(loaded.GetPixelColour(8, 2), RGB(0, 0, 255));
  EXPECT_EQ(loaded.GetPixelColour(0, 0), RGB(0, 0, 0));
}

TEST(DibBitmap, LoadBmpBytesRefusesWhatItCannotReadSafely) {
  // The good file is 4 x 3 at 24 bits: 12-byte rows, 36 pixel bytes, 90 bytes in all; each case
  // below changes one thing in it.
  ByteArray good = MakeBmp24(4, 3, Pattern);
  // Copies the good file and overwrites one field; the offsets used are 18 width, 22 height, 26
  // planes, 28 depth, 30 compression, 14 header size and 46 colours used.
  auto with = [&](size_t offset, unsigned value, size_t width) {
    ByteArray file = good;
    PutLe(file, offset, value, width);
    return file;
  };
  DibBitmap palettedSource;
  ASSERT_EQ(palettedSource.Create(4, 3, 8), 1);
  ByteArray paletted = palettedSource.ToBmpFileBytes();
  // An 8-bit file whose colours-used field says 16 and whose colour table has only 16 entries.
  ByteArray shortTable(paletted.begin(), paletted.begin() + 54 + 64);
  shortTable.insert(shortTable.end(), paletted.end() - 12, paletted.end());
  PutLe(shortTable, 46, 16, 4);
  struct Case {
    const char* name;
    ByteArray file;
  } cases[] = {
      {"empty", {}},
      {"54 bytes", ByteArray(good.begin(), good.begin() + 54)},
      {"one row byte short", ByteArray(good.begin(), good.end() - 1)},
      {"negative height", with(22, static_cast<unsigned>(-3), 4)},
      {"zero width", with(18, 0, 4)},
      {"negative width", with(18, static_cast<unsigned>(-4), 4)},
      {"rows past the data", with(22, 4, 4)},
      {"width past the data", with(18, 5, 4)},
      {"width times height overflows", with(18, 0x7FFFFFFF, 4)},
      {"huge height", with(22, 0x7FFFFFFF, 4)},
      {"depth 12", with(28, 12, 2)},
      {"depth 0", with(28, 0, 2)},
      {"two planes", with(26, 2, 2)},
      {"run-length packed", with(30, BI_RLE8, 4)},
      {"larger header", with(14, 108, 4)},
      {"short colour table", shortTable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DibBitmap bitmap;
    // Loading the good file first means each refusal must also empty an object that held a
    // picture.
    ASSERT_EQ(bitmap.LoadBmpBytes(good), 1);
    EXPECT_EQ(bitmap.LoadBmpBytes(c.file), 0);
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.GetHBitmap(), nullptr);
  }
}

// Points this process's temporary folder at a test folder of its own for one scope: other tests
// running at the same time make and remove temporary files of their own in the shared one.
class PrivateTempFolder {
 public:
  // GetTempPath looks at TMP before TEMP, so both are pointed at the test folder.
  PrivateTempFolder() {
    SetEnvironmentVariableA("TMP", folder_.path().c_str());
    SetEnvironmentVariableA("TEMP", folder_.path().c_str());
  }
  // Puts back the values read before the test folder was made.
  ~PrivateTempFolder() {
    SetEnvironmentVariableA("TMP", oldTmp_.c_str());
    SetEnvironmentVariableA("TEMP", oldTemp_.c_str());
  }
  PrivateTempFolder(const PrivateTempFolder&) = delete;
  PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

 private:
  static std::string Read(const char* name) {
    char value[MAX_PATH * 2] = {};
    // When the value does not fit, GetEnvironmentVariableA writes nothing into the zeroed buffer,
    // so an empty string comes back.
    GetEnvironmentVariableA(name, value, sizeof value);
    return value;
  }
  // Declared before folder_, so the old values are read before the constructor body changes
  // anything; the destructor body restores them before folder_ itself is destroyed.
  std::string oldTmp_ = Read("TMP"), oldTemp_ = Read("TEMP");
  TestFolder folder_;
};

TEST(DibBitmap, LoadImageBytesLeavesNoTemporaryFile) {
  PrivateTempFolder temp;
  int before = CountTempFiles("*.tmp");
  ByteArray file = MakeBmp24(6, 4, Pattern);
  DibBitmap bitmap;
  ASSERT_EQ(bitmap.LoadImageBytes(file), 1);
  EXPECT_EQ(bitmap.Width(), 6);
  EXPECT_EQ(bitmap.Height(), 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) EXPECT_EQ(bitmap.GetPixelColour(x, y), Pattern(x, y));
  }
  // Five bytes with the BM signature but no headers must fail and empty the object.
  ByteArray junk = {'B', 'M', 1, 2, 3};
  EXPECT_EQ(bitmap.LoadImageBytes(junk), 0);
  EXPECT_EQ(bitmap.Width(), 0);
  EXPECT_EQ(CountTempFiles("*.tmp"), before);
  EXPECT_EQ(CountTempFiles("新位图操作类_载入位图.bmp"), 0);
}

TEST(DibBitmap, LoadImageBytesOfTwoObjectsAtOnce) {
  // Both loads are in flight in one scope: each uses its own file, so neither sees the other's.
  DibBitmap first, second;
  // The two pictures differ in width and in colour, so a mix-up between the loads shows in either
  // check.
  ASSERT_EQ(first.LoadImageBytes(MakeBmp24(3, 3, [](int, int) { return RGB(255, 0, 0); })), 1);
  ASSERT_EQ(second.LoadImageBytes(MakeBmp24(5, 2, [](int, int) { return RGB(0, 0, 255); })), 1);
  EXPECT_EQ(first.Width(), 3);
  EXPECT_EQ(first.GetPixelColour(1, 1), RGB(255, 0, 0));
  EXPECT_EQ(second.Width(), 5);
  EXPECT_EQ(second.GetPixelColour(4, 1), RGB(0, 0, 255));
}

TEST(DibBitmap, LoadFile) {
  TestFolder folder;
  ByteArray file = MakeBmp24(4, 2, Pattern);
  // The file name is not ASCII, so the path passes through the ANSI conversion the loader uses.
  std::string path = folder.Write("位图.bmp", std::string(file.begin(), file.end()));
  DibBitmap bitmap;
  EXPECT_EQ(bitmap.LoadFile(path), 1);
  EXPECT_EQ(bitmap.Width(), 4);
  EXPECT_EQ(bitmap.GetPixelColour(3, 1), Pattern(3, 1));
  // The path is converted to UTF-16 to delete it; loading the missing file must then fail and
  // empty the object.
  DeleteFileW(AsWide(AnsiToUtf16(path)));
  EXPECT_EQ(bitmap.LoadFile(path), 0);
  EXPECT_EQ(bitmap.Width(), 0);
}

// A 10 x 10 tile of one colour goes into a black 100 x 100 target; each case names the rectangle
// that must change and every other pixel must stay black. At (95, 97) the copy is clipped to 5 x
// 3; at (-4, -6) only the tile's part from (4, 6) lands, 6 x 4 at the origin; a 0 x 0 copy changes
// nothing yet answers 1.
TEST(DibBitmap, BlitToChangesExactlyTheTargetRectangle) {
  struct Case {
    int sourceX, sourceY;
    std::optional<int> width, height;
    int targetX, targetY;
    // Matches PtInRect, which leaves out the right and bottom edges.
    RECT changed;   // in target coordinates, right and bottom excluded
  } cases[] = {
      {0, 0, std::nullopt, std::nullopt, 20, 30, {20, 30, 30, 40}},
      {0, 0, 10, 10, 20, 30, {20, 30, 30, 40}},
      {2, 3, 4, 5, 0, 0, {0, 0, 4, 5}},
      {0, 0, std::nullopt, std::nullopt, 95, 97, {95, 97, 100, 100}},
      {0, 0, std::nullopt, std::nullopt, -4, -6, {0, 0, 6, 4}},
      {0, 0, 0, 0, 20, 30, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sourceX << "," << c.sourceY << " -> " << c.targetX << ","
                                    << c.targetY);
    DibBitmap tile, target;
    ASSERT_EQ(tile.Create(10, 10, 24), 1);
    Fill(tile, 0, 0, 10, 10, RGB(200, 10, 20));
    ASSERT_EQ(target.Create(100, 100, 32), 1);
    ASSERT_EQ(tile.BlitTo(target, c.sourceX, c.sourceY, c.width, c.height, c.targetX, c.targetY), 1);
    ByteArray file = target.ToBmpFileBytes();
    // Counts wrong pixels instead of asserting each, so a failing case reports one number instead
    // of ten thousand messages.
    int wrong = 0;
    for (int y = 0; y < 100; ++y) {
      for (int x = 0; x < 100; ++x) {
        POINT p = {x, y};
        COLORREF expected = PtInRect(&c.changed, p) ? RGB(200, 10, 20) : RGB(0, 0, 0);
        if (FilePixel(file, x, y) != expected) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// A blit fails when either side holds no picture, and the failed blit must not give the empty
// target one.
TEST(DibBitmap, BlitToNeedsTwoPictures) {
  DibBitmap empty, picture;
  ASSERT_EQ(picture.Create(4, 4, 24), 1);
  EXPECT_EQ(empty.BlitTo(picture, 0, 0, 4, 4, 0, 0), 0);
  EXPECT_EQ(picture.BlitTo(empty, 0, 0, 4, 4, 0, 0), 0);
  EXPECT_EQ(empty.Width(), 0);
}

// Pixels set before the blit survive on both sides: the tile's (1, 1) lands at (3, 3) and the
// target's own (5, 5) stays.
TEST(DibBitmap, BlitToCarriesPixelsSetBefore) {
  DibBitmap tile, target;
  ASSERT_EQ(tile.Create(3, 3, 24), 1);
  ASSERT_EQ(tile.SetPixelColour(1, 1, RGB(1, 2, 3)), 1);
  ASSERT_EQ(target.Create(6, 6, 24), 1);
  ASSERT_EQ(target.SetPixelColour(5, 5, RGB(7, 8, 9)), 1);
  ASSERT_EQ(tile.BlitTo(target, 0, 0, std::nullopt, std::nullopt, 2, 2), 1);
  ByteArray file = target.ToBmpFileBytes();
  EXPECT_EQ(FilePixel(file, 3, 3), RGB(1, 2, 3));
  EXPECT_EQ(FilePixel(file, 5, 5), RGB(7, 8, 9));
}

// The source is compatible with the screen, so its depth is the display's; for a requested 0 the
// copy must keep that depth, read below with GetObjectA, and the 32 in that case only marks
// success. A requested 12 must be refused.
TEST(DibBitmap, FromHBitmapCopiesAnyBitmap) {
  WindowDC screen(nullptr);
  struct Case {
    int requested, expected;
  } cases[] = {{0, 32}, {24, 24}, {8, 8}, {12, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requested);
    // White with one red pixel at (2, 1), drawn through a temporary memory DC whose selection ends
    // before the copy.
    UniqueBitmap source(CreateCompatibleBitmap(screen.get(), 6, 5));
    ASSERT_TRUE(source);
    {
      UniqueDC dc(CreateCompatibleDC(screen.get()));
      SelectScope select(dc.get(), source.get());
      RECT all = {0, 0, 6, 5}, spot = {2, 1, 3, 2};
      UniqueBrush white(CreateSolidBrush(RGB(255, 255, 255))), red(CreateSolidBrush(RGB(255, 0, 0)));
      FillRect(dc.get(), &all, white.get());
      FillRect(dc.get(), &spot, red.get());
    }
    BITMAP info;
    GetObjectA(source.get(), sizeof info, &info);
    DibBitmap bitmap;
    int result = bitmap.FromHBitmap(source.get(), c.requested);
    if (c.expected == 0) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(bitmap.Width(), 0);
      continue;
    }
    ASSERT_EQ(result, 1);
    EXPECT_EQ(bitmap.Width(), 6);
    EXPECT_EQ(bitmap.Height(), 5);
    EXPECT_EQ(bitmap.BitCount(), c.requested ? c.expected : info.bmBitsPixel);
    EXPECT_EQ(bitmap.GetPixelColour(2, 1), RGB(255, 0, 0));
    EXPECT_EQ(bitmap.GetPixelColour(0, 0), RGB(255, 255, 255));
  }
  DibBitmap bitmap;
  // A null handle is refused.
  EXPECT_EQ(bitmap.FromHBitmap(nullptr), 0);
}

TEST(DibBitmap, SetBitDepthConvertsInPlace) {
  // 16-bit colours are chosen so that widening 5 bits back to 8 gives the same value whether the
  // low bits are zero-filled (Windows) or copied from the high bits (Wine).
  struct Case {
    int bits;
    COLORREF red, background, converted;
  } cases[] = {
      {8, RGB(255, 0, 0), RGB(250, 250, 250), RGB(255, 255, 255)},
      {32, RGB(255, 0, 0), RGB(250, 250, 250), RGB(250, 250, 250)},
      {16, RGB(255, 0, 0), RGB(24, 16, 8), RGB(24, 16, 8)},
      {1, RGB(0, 0, 0), RGB(250, 250, 250), RGB(255, 255, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    DibBitmap bitmap;
    ASSERT_EQ(bitmap.Create(4, 3, 24), 1);
    Fill(bitmap, 0, 0, 4, 3, c.background);
    ASSERT_EQ(bitmap.SetPixelColour(1, 2, RGB(255, 0, 0)), 1);
    ASSERT_EQ(bitmap.SetBitDepth(c.bits), 1);
    EXPECT_EQ(bitmap.BitCount(), c.bits);
    EXPECT_EQ(bitmap.ObjectBitCount(), c.bits);
    EXPECT_EQ(bitmap.Width(), 4);
    EXPECT_EQ(bitmap.GetPixelColour(1, 2), c.red);
    EXPECT_EQ(bitmap.GetPixelColour(3, 0), c.converted);
    // The written size equals header, table and pixels at the new depth, so the packed copy was
    // rebuilt and not just the section.
    EXPECT_EQ(bitmap.ToBmpFileBytes().size(),
              static_cast<size_t>(54 + bitmap.PaletteSize() + bitmap.PixelDataSize()));
  }
  DibBitmap bitmap;
  // Converting an empty object fails; converting to the unsupported 12 bits fails too, but unlike
  // a failed load it keeps the picture and its pixels.
  EXPECT_EQ(bitmap.SetBitDepth(24), 0);
  ASSERT_EQ(bitmap.Create(4, 3, 24), 1);
  ASSERT_EQ(bitmap.SetPixelColour(0, 0, RGB(9, 9, 9)), 1);
  EXPECT_EQ(bitmap.SetBitDepth(12), 0);
  EXPECT_EQ(bitmap.BitCount(), 24);
  EXPECT_EQ(bitmap.GetPixelColour(0, 0), RGB(9, 9, 9));
}

// Area (2, 3)-(6, 8) gives a 4 x 5 copy whose pixel (x, y) is the source's (x + 2, y + 3); a bad
// depth or a rectangle with right below left is refused, and the refusal leaves the object empty.
TEST(DibBitmap, FromDCCopiesARectangle) {
  DibBitmap source;
  ASSERT_EQ(source.LoadBmpBytes(MakeBmp24(10, 10, Pattern)), 1);
  DibBitmap copy;
  RECT area = {2, 3, 6, 8};
  ASSERT_EQ(copy.FromDC(source.GetMemoryDC(), area, 24), 1);
  EXPECT_EQ(copy.Width(), 4);
  EXPECT_EQ(copy.Height(), 5);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(copy.GetPixelColour(x, y), Pattern(x + 2, y + 3));
  }
  EXPECT_EQ(copy.FromDC(source.GetMemoryDC(), area, 12), 0);
  RECT backwards = {6, 8, 2, 3};
  EXPECT_EQ(copy.FromDC(source.GetMemoryDC(), backwards, 24), 0);
  EXPECT_EQ(copy.Width(), 0);
}

TEST(DibBitmap, FromIconDrawsOnWhite) {
  // Shared system icon: the test does not destroy it.
  HICON icon = LoadIcon(nullptr, IDI_APPLICATION);   // shared: not destroyed
  ASSERT_NE(icon, nullptr);
  DibBitmap bitmap;
  // Defaults give a 32 x 32 picture at 32 bits; an explicit size and depth are honoured, and depth
  // 7 is refused and empties the object.
  ASSERT_EQ(bitmap.FromIcon(icon), 1);
  EXPECT_EQ(bitmap.Width(), 32);
  EXPECT_EQ(bitmap.Height(), 32);
  EXPECT_EQ(bitmap.BitCount(), 32);
  ASSERT_EQ(bitmap.FromIcon(icon, 16, 20, 24), 1);
  EXPECT_EQ(bitmap.Width(), 16);
  EXPECT_EQ(bitmap.Height(), 20);
  EXPECT_EQ(bitmap.FromIcon(icon, 16, 16, 7), 0);
  EXPECT_EQ(bitmap.Width(), 0);
}

// Goes through the system clipboard: what ToClipboard puts there must paste back with the same
// size and pixels, and an empty object puts nothing there and answers 0.
TEST(DibBitmap, ClipboardRoundTrip) {
  DibBitmap source;
  ASSERT_EQ(source.LoadBmpBytes(MakeBmp24(5, 4, Pattern)), 1);
  ASSERT_EQ(source.ToClipboard(), 1);
  DibBitmap pasted;
  ASSERT_EQ(pasted.FromClipboard(24), 1);
  EXPECT_EQ(pasted.Width(), 5);
  EXPECT_EQ(pasted.Height(), 4);
  EXPECT_EQ(pasted.BitCount(), 24);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(pasted.GetPixelColour(x, y), Pattern(x, y));
  }
  DibBitmap empty;
  EXPECT_EQ(empty.ToClipboard(), 0);
}

TEST(DibBitmap, CaptureScreen) {
  DibBitmap bitmap;
  ASSERT_EQ(bitmap.CaptureScreen(3, 4, 10, 6, 24), 1);
  EXPECT_EQ(bitmap.Width(), 10);
  EXPECT_EQ(bitmap.Height(), 6);
  EXPECT_EQ(bitmap.BitCount(), 24);
  // With every argument defaulted, the capture starts at (0, 0) and reaches the display's right
  // and bottom edges, so its size equals the screen metrics.
  ASSERT_EQ(bitmap.CaptureScreen(), 1);
  EXPECT_EQ(bitmap.Width(), GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(bitmap.Height(), GetSystemMetrics(SM_CYSCREEN));
  EXPECT_EQ(bitmap.CaptureScreen(0, 0, 10, 10, 12), 0);
  EXPECT_EQ(bitmap.Width(), 0);
}

TEST(DibBitmap, AttachRawTakesOverASection) {
  DibBitmap donor;
  ASSERT_EQ(donor.Create(4, 2, 24), 1);
  // Width 4 at 24 bits makes 12-byte rows, so 40 header bytes plus two rows of 12 take 64 bytes:
  // header and pixels, with no colour table.
  ByteArray packed(donor.PackedDibAddress(), donor.PackedDibAddress() + 40 + 24);
  WindowDC screen(nullptr);
  void* bits = nullptr;
  UniqueBitmap section(CreateDIBSection(screen.get(), reinterpret_cast<BITMAPINFO*>(packed.data()),
                                        DIB_RGB_COLORS, &bits, nullptr, 0));
  ASSERT_TRUE(section);
  // Rows are bottom-up, so the first stored pixel is (0, 1), and its third byte is red.
  static_cast<unsigned char*>(bits)[2] = 0x7F;   // red of the bottom-left pixel
  HBITMAP handed = section.get();
  DibBitmap bitmap;
  // AttachRaw answers non-null on success; release() hands the section over so the UniqueBitmap no
  // longer deletes it.
  EXPECT_NE(bitmap.AttachRaw(section.release(), bits, packed), nullptr);
  EXPECT_EQ(bitmap.GetHBitmap(), handed);
  EXPECT_EQ(bitmap.Width(), 4);
  // After CommitBits the byte written into the section appears in the packed copy's pixel data.
  EXPECT_EQ(bitmap.CommitBits(), 1);
  EXPECT_EQ(bitmap.PixelDataAddress()[2], 0x7F);
  EXPECT_EQ(bitmap.GetPixelColour(0, 1), RGB(0x7F, 0, 0));

  // A packed DIB that claims more rows than it carries is never written past its end.
  DibBitmap other;
  void* otherBits = nullptr;
  UniqueBitmap otherSection(CreateDIBSection(screen.get(), reinterpret_cast<BITMAPINFO*>(packed.data()),
                                             DIB_RGB_COLORS, &otherBits, nullptr, 0));
  ASSERT_TRUE(otherSection);
  ByteArray claims = packed;
  // Offset 8 of the bare info header is the height: 1000 rows are claimed but only two rows' bytes
  // are carried, so the pixel data size must read 0 and the written file must be just 14 bytes
  // plus the bytes given.
  PutLe(claims, 8, 1000, 4);
  other.AttachRaw(otherSection.release(), otherBits, claims);
  EXPECT_EQ(other.PixelDataSize(), 0);
  EXPECT_EQ(other.CommitBits(), 1);
  EXPECT_EQ(other.ToBmpFileBytes().size(), 14 + claims.size());
}

namespace {

// Paints the green spot only when asked to print its client area into a DC; ordinary painting
// shows just the red class background, so green in a capture shows the window was printed into it.
LRESULT CALLBACK GreenSpotProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PRINTCLIENT) {
    RECT spot = {5, 5, 10, 10};
    UniqueBrush green(CreateSolidBrush(RGB(0, 255, 0)));
    FillRect(reinterpret_cast<HDC>(wParam), &spot, green.get());
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// A bordered pop-up: red client area with a green 5 x 5 spot at (5, 5) when printed.
class TestWindow {
 public:
  // The brush outlives the class: the destructor body unregisters the class before brush_ is
  // destroyed. A 62 x 42 window with a one-pixel border leaves the 60 x 40 client area the capture
  // test expects.
  explicit TestWindow(DWORD style) : brush_(CreateSolidBrush(RGB(255, 0, 0))) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = GreenSpotProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hbrBackground = brush_.get();
    windowClass.lpszClassName = L"QhDibTestWindow";
    RegisterClassW(&windowClass);
    window_ = CreateWindowExW(WS_EX_TOPMOST, L"QhDibTestWindow", L"", style, 10, 10, 62, 42,
                              nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    // Paints the red background at once, before any capture reads the window.
    UpdateWindow(window_);
  }
  ~TestWindow() {
    DestroyWindow(window_);
    UnregisterClassW(L"QhDibTestWindow", GetModuleHandleW(nullptr));
  }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;
  HWND get() const { return window_; }

 private:
  UniqueBrush brush_;
  HWND window_;
};

}  // namespace

TEST(DibBitmap, CaptureWindowCopiesTheClientArea) {
  DibBitmap bitmap;
  {
    TestWindow framed(WS_POPUP | WS_BORDER | WS_VISIBLE);
    // With all defaults the capture covers the whole client area, not the frame.
    ASSERT_EQ(bitmap.CaptureWindow(framed.get()), 1);
    EXPECT_EQ(bitmap.Width(), 60);
    EXPECT_EQ(bitmap.Height(), 40);
  }
  // Wine 8's PrintWindow draws the client area at the window's own origin rather than inside the
  // frame, so pixel positions are checked on a window without one.
  TestWindow window(WS_POPUP | WS_VISIBLE);
  ASSERT_NE(window.get(), nullptr);
  RECT client;
  GetClientRect(window.get(), &client);
  ASSERT_EQ(bitmap.CaptureWindow(window.get()), 1);
  EXPECT_EQ(bitmap.Width(), client.right);
  EXPECT_EQ(bitmap.Height(), client.bottom);
  EXPECT_EQ(bitmap.BitCount(), 24);
  EXPECT_EQ(bitmap.GetPixelColour(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(bitmap.GetPixelColour(5, 5), RGB(0, 255, 0));
  EXPECT_EQ(bitmap.GetPixelColour(10, 10), RGB(255, 0, 0));
  // A 6 x 5 capture from client (3, 4): its (1, 0) is client (4, 4), still red, and its (2, 1) is
  // client (5, 5), the spot's corner.
  ASSERT_EQ(bitmap.CaptureWindow(window.get(), 3, 4, 6, 5, 32), 1);
  EXPECT_EQ(bitmap.Width(), 6);
  EXPECT_EQ(bitmap.BitCount(), 32);
  EXPECT_EQ(bitmap.GetPixelColour(1, 0), RGB(255, 0, 0));
  EXPECT_EQ(bitmap.GetPixelColour(2, 1), RGB(0, 255, 0));
  EXPECT_EQ(bitmap.CaptureWindow(window.get(), 0, 0, 0, 0, 12), 0);
  EXPECT_EQ(bitmap.Width(), 0);
}

// A hidden window is refused, and the refusal empties the 2 x 2 picture held before; a minimised
// window is refused as well.
TEST(DibBitmap, CaptureWindowRefusesHiddenAndMinimisedWindows) {
  TestWindow hidden(WS_POPUP | WS_BORDER);
  DibBitmap bitmap;
  ASSERT_EQ(bitmap.Create(2, 2, 24), 1);
  EXPECT_EQ(bitmap.CaptureWindow(hidden.get()), 0);
  EXPECT_EQ(bitmap.Width(), 0);
  TestWindow minimised(WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_MINIMIZE);
  EXPECT_EQ(bitmap.CaptureWindow(minimised.get()), 0);
}

// The picture is drawn at the client origin: the 8 x 6 pattern shows at the top left and (8, 0)
// keeps the red background. An empty object draws nothing and answers 0.
TEST(DibBitmap, DrawToWindow) {
  TestWindow window(WS_POPUP | WS_VISIBLE);
  DibBitmap bitmap;
  ASSERT_EQ(bitmap.LoadBmpBytes(MakeBmp24(8, 6, Pattern)), 1);
  ASSERT_EQ(bitmap.DrawToWindow(window.get()), 1);
  WindowDC dc(window.get());
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(GetPixel(dc.get(), x, y), Pattern(x, y)) << x << "," << y;
  }
  EXPECT_EQ(GetPixel(dc.get(), 8, 0), RGB(255, 0, 0));
  DibBitmap empty;
  EXPECT_EQ(empty.DrawToWindow(window.get()), 0);
}
