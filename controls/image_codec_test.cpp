/*
 * Tests the image codec's public routines against decoders that are independent of it: libpng,
 * libjpeg, a small BMP reader and, for TIFF and GIF, GDI+. Test pictures are held as `Picture`
 * (RGBA rows from the top), most built by `MakeBlocks` from 16-pixel blocks of flat colour.
 * `Decode` picks a reader by encoder number, and `MaxDifference` compares the result with the
 * source within a per-format tolerance. Each test writes its files into its own `TestFolder`. The
 * fixture starts GDI+ once for the suite.
 */
#include "controls/image_codec.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <gdiplus.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <vector>

#include <png.h>
#include <zlib.h>
#include <jpeglib.h>

#include "controls/dib_bitmap.h"
#include "controls/png_encoder.h"
#include "controls/row_encoders.h"
#include "foundation/files.h"
#include "foundation/handles.h"
#include "tests/test_folder.h"

namespace {

// Decoded pixels, row after row from the top, each as red, green, blue, alpha.
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
  // x and y must lie inside the picture. The pixel starts at byte (y * width + x) * 4, so (2, 1)
  // in a picture 40 wide starts at byte 168.
  const unsigned char* at(int x, int y) const { return &rgba[(y * width + x) * 4]; }
};

// Opaque test picture: blocks of flat colour, so that JPEG keeps them nearly exact.
Picture MakeBlocks(int width, int height) {
  // Four colours that stay far apart in every channel, so a JPEG error of a few levels cannot turn
  // one block into another.
  static const unsigned char kColours[4][3] = {{220, 30, 40}, {20, 200, 60}, {30, 40, 210}, {240, 240, 40}};
  Picture p{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The block index shifts by 2 from one row of blocks to the next, so neighbours differ both
      // across and down. For x = 20 and y = 17 it is (1 + 2) % 4 = 3, the yellow entry.
      const unsigned char* c = kColours[(x / 16 + 2 * (y / 16)) % 4];
      p.rgba.insert(p.rgba.end(), {c[0], c[1], c[2], 255});
    }
  }
  return p;
}

// Rows are packed RGBA, given by stride 0. Returns an empty array when libpng refuses to write.
ByteArray EncodePng(const Picture& picture) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  image.width = picture.width;
  image.height = picture.height;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // The first call, with no buffer, only asks libpng how many bytes the image needs.
  png_image_write_to_memory(&image, nullptr, &size, 0, picture.rgba.data(), 0, nullptr);
  ByteArray bytes(size);
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, picture.rgba.data(), 0, nullptr)) return {};
  // The second call sets size to the bytes it actually wrote, which may be fewer than the first
  // estimate.
  bytes.resize(size);
  return bytes;
}

bool DecodePng(const ByteArray& bytes, Picture& picture) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
  // The format is set after the header is read, so libpng converts any source (grey, palette, no
  // alpha) to RGBA. `PNG_IMAGE_SIZE` then gives width * height * 4.
  image.format = PNG_FORMAT_RGBA;
  picture.width = image.width;
  picture.height = image.height;
  picture.rgba.assign(PNG_IMAGE_SIZE(image), 0);
  return png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr) != 0;
}

struct JpegError {
  // The manager must stay the first member: `JpegFail` casts the error pointer that libjpeg holds
  // back to the whole struct.
  jpeg_error_mgr manager;
  jmp_buf jump;
};

// Replaces libjpeg's default error exit, which would end the process, with a jump back into
// `DecodeJpeg`.
void JpegFail(j_common_ptr info) { longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

bool DecodeJpeg(const ByteArray& bytes, Picture& picture) {
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegFail;
  // `setjmp` returns nonzero only when `JpegFail` jumps here. The decompressor is then destroyed
  // and the decode reported as failed.
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  // Set between reading the header and starting decompression, so that grey or other colour spaces
  // come out as three channels. Alpha is filled in as 255.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  picture.width = info.output_width;
  picture.height = info.output_height;
  picture.rgba.clear();
  std::vector<unsigned char> row(info.output_width * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&info, rows, 1);
    for (size_t x = 0; x < info.output_width; ++x) {
      picture.rgba.insert(picture.rgba.end(), {row[x * 3], row[x * 3 + 1], row[x * 3 + 2], 255});
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

// `bytes.at` throws `std::out_of_range` for an offset past the end, so a short file ends the test
// instead of reading beyond it. Bytes are little-endian: {0x36, 0x00} with width 2 gives 54.
unsigned ReadLe(const ByteArray& bytes, size_t offset, size_t width) {
  unsigned value = 0;
  for (size_t i = 0; i < width; ++i) value |= static_cast<unsigned>(bytes.at(offset + i)) << (8 * i);
  return value;
}

// 24- and 32-bit uncompressed or bit-field BMP files with the usual masks, either row order.
bool DecodeBmp(const ByteArray& bytes, Picture& picture) {
  // Fields are read at their BMP header offsets: 18 width, 22 height, 28 bits per pixel, 10 start
  // of pixel data. The compression field is not looked at.
  if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return false;
  int width = static_cast<int>(ReadLe(bytes, 18, 4));
  int height = static_cast<int>(ReadLe(bytes, 22, 4));
  int bits = static_cast<int>(ReadLe(bytes, 28, 2));
  if (bits != 24 && bits != 32) return false;
  // A positive height means rows are stored from the bottom up. A negative one means top-down and
  // is made positive.
  bool bottomUp = height > 0;
  height = std::abs(height);
  // Rows are padded to whole 4-byte words: 40 pixels at 24 bits give (960 + 31) / 32 * 4 = 120
  // bytes.
  size_t rowBytes = ((width * bits + 31) / 32) * 4;
  size_t offset = ReadLe(bytes, 10, 4);
  // Refuses files whose stated pixel rows run past the data, before any pixel is read.
  if (offset + rowBytes * height > bytes.size()) return false;
  picture.width = width;
  picture.height = height;
  picture.rgba.clear();
  for (int y = 0; y < height; ++y) {
    // With bottom-up rows, picture row 0 comes from the last stored row.
    size_t row = offset + (bottomUp ? height - 1 - y : y) * rowBytes;
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = &bytes[row + x * (bits / 8)];
      // Stored order is blue, green, red. Alpha is set to 255 even for 32-bit files.
      picture.rgba.insert(picture.rgba.end(), {p[2], p[1], p[0], 255});
    }
  }
  return true;
}

// TIFF has no decoder of its own here: GDI+ reads it back.
bool DecodeWithGdiplus(const ByteArray& bytes, Picture& picture) {
  namespace gp = Gdiplus::DllExports;
  using UniqueGpBitmap =
      UniqueOwner<HandleTraits<Gdiplus::GpBitmap*, NullValue<Gdiplus::GpBitmap*>, gp::GdipDisposeImage>>;
  // `CreateStreamOnHGlobal` needs an `HGLOBAL`, so the bytes are copied into a movable block. It
  // is declared before the stream and the bitmap, so it is destroyed after both.
  UniqueHglobal block(GlobalAlloc(GMEM_MOVEABLE, bytes.size()));
  void* data = block ? GlobalLock(block.get()) : nullptr;
  if (!data) return false;
  memcpy(data, bytes.data(), bytes.size());
  GlobalUnlock(block.get());
  ComPtr<IStream> stream;
  // FALSE leaves the block owned by `UniqueHglobal` rather than by the stream.
  if (FAILED(CreateStreamOnHGlobal(block.get(), FALSE, stream.put()))) return false;
  UniqueGpBitmap bitmap;
  if (gp::GdipCreateBitmapFromStream(stream.get(), bitmap.put()) != Gdiplus::Ok) return false;
  UINT width = 0, height = 0;
  gp::GdipGetImageWidth(bitmap.get(), &width);
  gp::GdipGetImageHeight(bitmap.get(), &height);
  picture.width = width;
  picture.height = height;
  picture.rgba.clear();
  for (UINT y = 0; y < height; ++y) {
    for (UINT x = 0; x < width; ++x) {
      Gdiplus::ARGB c = 0;
      // GDI+ gives each pixel as ARGB in one 32-bit value; the shifts below unpack it into red,
      // green, blue, alpha.
      gp::GdipBitmapGetPixel(bitmap.get(), x, y, &c);
      picture.rgba.insert(picture.rgba.end(), {static_cast<unsigned char>(c >> 16),
                                               static_cast<unsigned char>(c >> 8),
                                               static_cast<unsigned char>(c),
                                               static_cast<unsigned char>(c >> 24)});
    }
  }
  return true;
}

// Dispatches by encoder number: 1 BMP, 2 JPEG, 5 PNG. Every other number, including 4 (TIFF) and 3
// (GIF), is read by GDI+.
bool Decode(int encoder, const ByteArray& bytes, Picture& picture) {
  switch (encoder) {
    case 1: return DecodeBmp(bytes, picture);
    case 2: return DecodeJpeg(bytes, picture);
    case 5: return DecodePng(bytes, picture);
    default: return DecodeWithGdiplus(bytes, picture);
  }
}

// Largest difference of any channel of any pixel at least `margin` pixels inside its colour
// block: JPEG's chroma upsampling blends colours across block edges.
int MaxDifference(const Picture& a, const Picture& b, int margin = 0) {
  // 256 is more than any channel can differ by (at most 255), so pictures of different sizes fail
  // every tolerance.
  if (a.width != b.width || a.height != b.height) return 256;
  // Keeps only positions at least margin pixels from the edges of their 16-pixel block. Margin 3
  // keeps 3 to 12 of each 16, and margin 0 keeps every pixel.
  auto inside = [margin](int v) { return v % 16 >= margin && v % 16 < 16 - margin; };
  int worst = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if (!inside(x) || !inside(y)) continue;
      for (int k = 0; k < 4; ++k) worst = std::max(worst, std::abs(a.at(x, y)[k] - b.at(x, y)[k]));
    }
  }
  return worst;
}

ByteArray ReadAll(const std::string& path) {
  UniqueFile file(CreateFileW(AsWide(AnsiToUtf16(path)), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr));
  if (!file) return {};
  // Takes only the low 32 bits of the file size. A failed open gives an empty array, and the
  // read's result is not checked.
  ByteArray bytes(GetFileSize(file.get(), nullptr));
  DWORD read = 0;
  ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  return bytes;
}

std::string AsText(const ByteArray& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Turns pairs of hex digits into bytes: "FFD8" gives {0xFF, 0xD8}. A trailing odd digit is
// dropped, because `text[i + 1]` is then the terminator.
ByteArray Hex(const char* text) {
  ByteArray bytes;
  for (size_t i = 0; text[i] && text[i + 1]; i += 2) {
    char pair[3] = {text[i], text[i + 1], 0};
    bytes.push_back(static_cast<unsigned char>(strtoul(pair, nullptr, 16)));
  }
  return bytes;
}

// Counts what `FindFiles` reports for "*" in the folder. The refusal and blank-path tests use it
// to prove nothing was written.
int CountFiles(const TestFolder& folder) {
  TextArray found;
  FindFiles(folder.path(), "*", &found);
  return static_cast<int>(found.size());
}

class ImageCodec : public testing::Test {
 protected:
  // Runs once before the suite's first test, so every test finds GDI+ started.
  static void SetUpTestSuite() { InitImageCodecModule(); }
};

}  // namespace

TEST_F(ImageCodec, DetectImageTypeBySignature) {
  // 32 hex zeros, that is 16 zero bytes, so each case has at least the 16 bytes that detection
  // reads.
  const std::string pad(32, '0');
  // The cases pin the rules of `TypeOfSignature`. 15 bytes are too few even for a matching prefix.
  // PNG must carry its whole IHDR prefix. The first matching entry wins, so EMF's 01000000 is
  // taken before the zero-byte prefixes. "0000020001" misses TGA's "0000020000" and falls through
  // to CUR. For RIFF only the four bytes from offset 8 decide between WEBP and ANI.
  struct Case {
    const char* name;
    std::string hex;   // the file's bytes
    const char* type;
  } cases[] = {
      {"JPEG", "FFD8FFE0" + pad, "JPEG"},
      {"JPEG of 15 bytes", "FFD8FF" + pad.substr(0, 24), ""},
      {"JPEG of 16 bytes", "FFD8FF" + pad.substr(0, 26), "JPEG"},
      {"PNG with IHDR", "89504E470D0A1A0A0000000D49484452", "PNG"},
      {"PNG, first chunk not IHDR", "89504E470D0A1A0A0000000D49444154", ""},
      {"PNG, IHDR of length 12", "89504E470D0A1A0A0000000C49484452", ""},
      {"GIF", "474946383961" + pad, "GIF"},
      {"TIFF little-endian", "49492A00" + pad, "TIFF"},
      {"TIFF big-endian", "4D4D002A" + pad, "TIFF"},
      {"BMP", "424D" + pad, "BMP"},
      {"PCX", "0A" + pad, "PCX"},
      {"SVG whatever follows", "3C3F786D6C" + pad, "SVG"},
      {"PSD", "38425053000100000000000000" + pad, "PSD"},
      {"PSD version 2", "38425053000200000000000000" + pad, ""},
      {"SWF", "465753" + pad, "SWF"},
      {"WMF", "D7CDC69A0000" + pad, "WMF"},
      {"EMF before the zero prefixes", "01000000" + pad, "EMF"},
      {"EPS", "C5D0D3C6" + pad, "EPS"},
      {"TGA", "0000020000" + pad, "TGA"},
      {"TGA, second form", "0000100000" + pad, "TGA"},
      {"ICO", "00000100" + pad, "ICO"},
      {"CUR", "0000020001" + pad, "CUR"},
      {"RIFF WEBP", "52494646" "24000000" "57454250" "5650384C", "WEBP"},
      {"RIFF WAVE", "52494646" "24000000" "57415645" "666D7420", "ANI"},
      {"RIFF AVI", "52494646" "24000000" "41564920" "4C495354", "ANI"},
      {"RIFF ACON", "52494646" "24000000" "41434F4E" "4C495354", "ANI"},
      {"IFF", "464F524D" + pad, "IFF"},
      {"zeros", pad, ""},
      {"text", "48656C6C6F20776F726C642121212121", ""},
      {"empty file", "", ""},
  };
  TestFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same non-ASCII name is rewritten for each case. It exercises the conversion of
    // code-page-936 paths to UTF-16.
    std::string path = folder.Write("样本.bin", AsText(Hex(c.hex.c_str())));
    EXPECT_EQ(DetectImageType(path), c.type);
  }
  // A missing file and a folder both fail to open as files and give "".
  EXPECT_EQ(DetectImageType(folder / "missing.png"), "");
  EXPECT_EQ(DetectImageType(folder.path()), "");
}

TEST_F(ImageCodec, DetectImageTypeReadsSharedFiles) {
  TestFolder folder;
  std::string path = folder.Write("open.jpg", AsText(Hex("FFD8FFE000104A464946000101000001")));
  // Keeps the file open for writing during detection. Detection opens with `FILE_SHARE_WRITE`, so
  // it can still read the first 16 bytes.
  UniqueFile writer(CreateFileW(AsWide(AnsiToUtf16(path)), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(writer);
  EXPECT_EQ(DetectImageType(path), "JPEG");
}

TEST_F(ImageCodec, BytesToHexText) {
  struct Case {
    ByteArray bytes;
    const char* text;
  } cases[] = {{{}, ""}, {{0x00}, "00"}, {{0xAB, 0x0C, 0xFF}, "AB0CFF"}, {{0x89, 0x50, 0x4E, 0x47}, "89504E47"}};
  for (const Case& c : cases) EXPECT_EQ(BytesToHexText(c.bytes), c.text);
}

TEST_F(ImageCodec, EncoderNumbers) {
  struct Case {
    int number;
    const char* classText;
    const char* extension;
  } cases[] = {
      {1, "{557CF400-1A04-11D3-9A73-0000F81EF32E}", ".bmp"},
      {2, "{557CF401-1A04-11D3-9A73-0000F81EF32E}", ".jpg"},
      {3, "{557CF402-1A04-11D3-9A73-0000F81EF32E}", ".gif"},
      {4, "{557CF405-1A04-11D3-9A73-0000F81EF32E}", ".tiff"},
      {5, "{557CF406-1A04-11D3-9A73-0000F81EF32E}", ".png"},
      {0, "", ""}, {6, "", ""}, {-1, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncoderClassText(c.number), c.classText) << c.number;
    EXPECT_EQ(EncoderExtension(c.number), c.extension) << c.number;
  }
}

TEST_F(ImageCodec, ReencodeTargetPath) {
  struct Case {
    std::string path;
    int encoder;
    std::string target;
  } cases[] = {
      {"C:\\out\\x.JPG", 2, "C:\\out\\x.JPG"},
      {"C:\\out\\x.jpg", 2, "C:\\out\\x.jpg"},
      {"C:\\out\\x.bmp", 2, "C:\\out\\x.bmp.jpg"},
      {"C:\\out\\x.jpeg", 2, "C:\\out\\x.jpeg.jpg"},
      {"C:\\out\\x.tif", 4, "C:\\out\\x.tif.tiff"},
      {"C:\\out\\x.TiFF", 4, "C:\\out\\x.TiFF"},
      {"C:\\out\\page", 5, "C:\\out\\page.png"},
      {"C:\\out\\页面.Png", 5, "C:\\out\\页面.Png"},
      {"C:\\out\\页面", 1, "C:\\out\\页面.bmp"},
      {"png", 5, "png.png"},
      {"", 5, ""},
      {"   ", 2, ""},
      {"\xA1\xA1", 2, ""},                // the full-width space
      {" \xA1\xA1 \xA1\xA1", 2, ""},
      {" a ", 2, " a .jpg"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReencodeTargetPath(c.path, c.encoder), c.target) << c.path;
}

TEST_F(ImageCodec, ReencodeImageRefusals) {
  ByteArray png = EncodePng(MakeBlocks(8, 8));
  ASSERT_FALSE(png.empty());
  ByteArray junk(200, 0x5A);
  // 40 bytes still hold the whole PNG header stating 8 x 8, a holdable size. So this case passes
  // the size check and must be refused by the decoder itself.
  ByteArray truncatedPng(png.begin(), png.begin() + 40);
  struct Case {
    const char* name;
    ByteArray image;
    // "two bytes" is refused by the length check alone. "undecodable" has no header `HeaderSize`
    // knows, so it reaches GDI+ and fails there. The encoder numbers are refused before anything
    // is decoded.
    int encoder;
  } cases[] = {
      {"no bytes", {}, 5},
      {"two bytes", {0x42, 0x4D}, 5},
      {"undecodable", junk, 5},
      {"truncated PNG", truncatedPng, 2},
      {"encoder 0", png, 0},
      {"encoder 6", png, 6},
      {"encoder -1", png, -1},
  };
  TestFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each refusal must leave the caller's output bytes as they were and create no file, even
    // though a path and flattening are given.
    ByteArray output = {1, 2, 3};
    EXPECT_EQ(ReencodeImage(c.image, c.encoder, folder / "out", &output, 1), 0);
    EXPECT_EQ(output, (ByteArray{1, 2, 3}));
    EXPECT_EQ(CountFiles(folder), 0);
  }
}

// Sizes no bitmap can hold are refused from the header before GDI+ decodes anything: a grey PNG
// stating 40000 x 40000 (with a correct checksum) and a JPEG whose frame header states 32768 x 32768
// over a few bytes of data. The same images at their real size still encode.
TEST_F(ImageCodec, ReencodeRefusesSizesNoBitmapHolds) {
  png_image grey = {};
  grey.version = PNG_IMAGE_VERSION;
  grey.width = 8;
  grey.height = 8;
  grey.format = PNG_FORMAT_GRAY;
  std::vector<unsigned char> pixels(64, 128);
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&grey, nullptr, &size, 0, pixels.data(), 0, nullptr);
  ByteArray png(size);
  ASSERT_TRUE(png_image_write_to_memory(&grey, png.data(), &size, 0, pixels.data(), 0, nullptr));
  png.resize(size);
  ByteArray jpeg;
  // Builds a real JPEG, by reencoding a PNG, to serve below as the base for a frame header that
  // states a false size.
  ASSERT_EQ(ReencodeImage(EncodePng(MakeBlocks(8, 8)), 2, "", &jpeg), 1);
  // Checks that the grey PNG is itself accepted, so that its refusal at 40000 x 40000 comes from
  // the stated size alone.
  ASSERT_EQ(ReencodeImage(png, 5, "", nullptr), 1);

  ByteArray hugePng = png;
  const unsigned char side[4] = {0x00, 0x00, 0x9C, 0x40};   // 40000
  // IHDR's width and height are the big-endian words at offsets 16 and 20.
  std::copy(side, side + 4, hugePng.begin() + 16);
  std::copy(side, side + 4, hugePng.begin() + 20);
  // The CRC covers IHDR's type and data: 4 + 13 = 17 bytes from offset 12. It is stored big-endian
  // at 29 to 32, so a decoder that checks CRCs would accept the chunk.
  uLong crc = crc32(0, hugePng.data() + 12, 17);
  for (int i = 0; i < 4; ++i) hugePng[29 + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
  // `Holdable` refuses 40000 x 40000 from the header, so the size is 0.
  ASSERT_EQ(GetImageWidth(hugePng), 0);

  ByteArray hugeJpeg = jpeg;
  size_t frame = 2;
  while (frame + 9 < hugeJpeg.size() && !(hugeJpeg[frame] == 0xFF && hugeJpeg[frame + 1] == 0xC0)) ++frame;
  // frame + 9 inside the data guarantees that the four bytes replaced below exist.
  ASSERT_LT(frame + 9, hugeJpeg.size());
  const unsigned char lying[4] = {0x80, 0x00, 0x80, 0x00};   // 32768 high and wide
  std::copy(lying, lying + 4, hugeJpeg.begin() + frame + 5);

  for (const ByteArray* image : {&hugePng, &hugeJpeg}) {
    for (int encoder : {1, 2, 5}) {
      ByteArray output = {1};
      // BMP, JPEG and PNG targets with flattening on all refuse both images, and the output keeps
      // its one byte.
      EXPECT_EQ(ReencodeImage(*image, encoder, "", &output, 1), 0) << encoder;
      EXPECT_EQ(output, ByteArray{1});
    }
  }
}

// Each encoder and how far its decoded output may stand from the source (MaxDifference's tolerance
// and margin): only JPEG loses anything.
struct EncoderCase {
  int encoder;
  const char* type;
  // tolerance is the largest allowed channel difference; margin is the one passed to
  // `MaxDifference`.
  int tolerance, margin;
};
// JPEG is lossy: up to 12 levels are allowed, and only 3 or more pixels inside each block. GIF is
// absent because its pixels are not compared.
const EncoderCase kEncoderCases[] = {{1, "BMP", 0, 0}, {2, "JPEG", 12, 3}, {4, "TIFF", 0, 0}, {5, "PNG", 0, 0}};

TEST_F(ImageCodec, ReencodeRoundTrips) {
  Picture blocks = MakeBlocks(40, 24);
  ByteArray png = EncodePng(blocks);
  DibBitmap bitmap;
  // 24 bits per pixel, so the BMP source carries no alpha, unlike the PNG one.
  ASSERT_EQ(bitmap.Create(40, 24, 24), 1);
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 40; ++x) {
      const unsigned char* p = blocks.at(x, y);
      // `RGB` packs red into the low byte of a `COLORREF`, so red, green and blue are passed in
      // that order.
      bitmap.SetPixelColour(x, y, RGB(p[0], p[1], p[2]));
    }
  }
  ByteArray bmp = bitmap.ToBmpFileBytes();
  TestFolder folder;
  for (const ByteArray* source : {&png, &bmp}) {
    for (const EncoderCase& c : kEncoderCases) {
      SCOPED_TRACE(testing::Message() << (source == &png ? "from PNG" : "from BMP") << " to " << c.type);
      ByteArray output;
      // "round" has no extension, so the file is written under "round" plus the encoder's
      // extension, as built on the next line.
      ASSERT_EQ(ReencodeImage(*source, c.encoder, folder / "round", &output), 1);
      std::string written = folder / ("round" + EncoderExtension(c.encoder));
      EXPECT_EQ(ReadAll(written), output);
      EXPECT_EQ(DetectImageType(written), c.type);
      Picture decoded;
      ASSERT_TRUE(Decode(c.encoder, output, decoded));
      EXPECT_LE(MaxDifference(decoded, blocks, c.margin), c.tolerance);
      Picture fromFile;
      // Decoding the file must give exactly the pixels of the returned bytes: the two hold the
      // same encoding.
      ASSERT_TRUE(Decode(c.encoder, ReadAll(written), fromFile));
      EXPECT_EQ(MaxDifference(fromFile, decoded), 0);
      // Removes the file, so the folder holds at most one output at a time.
      DeleteFileW(AsWide(AnsiToUtf16(written)));
    }
  }
}

namespace {

// The picture as rows of blue, green, red and an unused byte a pixel, each stride bytes after the
// one above; the bytes past a row's end and the unused bytes carry garbage.
ByteArray BgrxRowsOf(const Picture& picture, int stride) {
  // 0x5A fills the bytes past each row's end, so any read of them shows up as wrong pixels.
  ByteArray rows(static_cast<size_t>(stride) * picture.height, 0x5A);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const unsigned char* p = picture.at(x, y);
      unsigned char* to = &rows[static_cast<size_t>(y) * stride + x * 4];
      // The fourth byte varies as x * 7 (x = 3 gives 21), so an encoder that took it for alpha or
      // colour would show a pattern.
      to[0] = p[2], to[1] = p[1], to[2] = p[0], to[3] = static_cast<unsigned char>(x * 7);
    }
  }
  return rows;
}

}  // namespace

// Rows in memory reach the row encoders as they are: blue, green, red and an unused byte a pixel,
// each row stride bytes after the one above; the bytes past a row's end and the unused byte carry
// garbage that must not show. The rows come in blocks (BMP's from the bottom up) and each file
// is read back by a decoder of its own.
TEST_F(ImageCodec, BgrxRowsEncodeWhereTheyAre) {
  Picture blocks = MakeBlocks(40, 24);
  // 172 bytes a row: 160 of pixels and 12 of garbage.
  const int stride = 40 * 4 + 12;
  ByteArray rows = BgrxRowsOf(blocks, stride);
  TestFolder folder;
  for (const EncoderCase& c : kEncoderCases) {
    SCOPED_TRACE(c.type);
    ByteArrayOutput output;
    std::unique_ptr<RowEncoder> encoder = StartRowEncoder(c.encoder, 40, 24, false, output);
    ASSERT_TRUE(encoder);
    const unsigned char* top = rows.data();
    // Row 10 starts the second block. The first block is rows 0 to 9 and the second rows 10 to 23,
    // 14 rows.
    const unsigned char* lower = top + 10 * stride;
    // BMP stores rows from the bottom up and takes its blocks in that order; the others take them
    // top first.
    if (TakesBlocksBottomUp(c.encoder)) {
      ASSERT_TRUE(encoder->WriteRows(lower, 14, stride));
      ASSERT_TRUE(encoder->WriteRows(top, 10, stride));
    } else {
      ASSERT_TRUE(encoder->WriteRows(top, 10, stride));
      ASSERT_TRUE(encoder->WriteRows(lower, 14, stride));
    }
    // All 24 rows have been written, so a 25th is refused.
    EXPECT_FALSE(encoder->WriteRows(top, 1, stride));   // one row more than the image has
    ASSERT_TRUE(encoder->Finish());
    std::string written = folder / ("rows" + EncoderExtension(c.encoder));
    ASSERT_TRUE(WriteWholeFile(written, output.bytes));
    EXPECT_EQ(DetectImageType(written), c.type);
    Picture decoded;
    ASSERT_TRUE(Decode(c.encoder, output.bytes, decoded));
    EXPECT_LE(MaxDifference(decoded, blocks, c.margin), c.tolerance);

    // A fresh encoder given 23 of 24 rows must refuse to finish.
    ByteArrayOutput unfinished;
    encoder = StartRowEncoder(c.encoder, 40, 24, false, unfinished);
    ASSERT_TRUE(encoder);
    ASSERT_TRUE(encoder->WriteRows(top, 23, stride));
    EXPECT_FALSE(encoder->Finish());   // a row is missing
  }
  ByteArrayOutput output;
  // 9 names no encoder, and a width of 0 is refused.
  EXPECT_FALSE(StartRowEncoder(9, 40, 24, false, output));
  EXPECT_FALSE(StartRowEncoder(5, 0, 24, false, output));
  // The formats' own bounds: JPEG as libjpeg writes it, BMP's 32-bit file size.
  EXPECT_TRUE(RowEncoderHolds(2, 1654, 65500));
  EXPECT_FALSE(RowEncoderHolds(2, 1654, 65501));
  EXPECT_FALSE(StartRowEncoder(2, 1654, 65501, false, output));
  EXPECT_TRUE(RowEncoderHolds(1, 1654, 800000));
  EXPECT_FALSE(RowEncoderHolds(1, 1654, 900000));
  EXPECT_TRUE(RowEncoderHolds(4, 1654, 900000));
  EXPECT_TRUE(RowEncoderHolds(5, 1654, 900000));
  // None of the refused starts wrote a byte to the output they were given.
  EXPECT_TRUE(output.bytes.empty());
}

// A TIFF of many LZW strips, with noise that fills the string table again and again (clear codes,
// every code width), reads back exactly; so does a white one of long runs. The strips are
// compressed 128 at a time on several threads: rows are given in pieces that fall across strips
// and across those batches.
TEST_F(ImageCodec, TiffRowsOfManyStripsReadBackExactly) {
  struct Case {
    int width, height, piece;   // piece: rows given to each WriteRows
  };
  // 157 rows in pieces of 50 arrive as 50, 50, 50 and 7.
  const Case cases[] = {{301, 157, 50}, {1000, 5500, 777}};   // 3 strips; 262 strips in 3 batches
  for (const Case& c : cases) {
    for (bool noise : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (noise ? " noise" : " white"));
      // Rows are 4 bytes a pixel, packed, stride width * 4; 0xFF makes the white case.
      ByteArray rows(static_cast<size_t>(c.width) * 4 * c.height, 0xFF);
      unsigned seed = 12345;
      for (size_t i = 0; noise && i < rows.size(); ++i) {
        // A fixed seed makes the noise the same on every run, so a failure can be reproduced.
        seed = seed * 1103515245 + 12345;
        // Each 4000-byte stretch whose index is a multiple of 3 gets bytes of any value. The
        // others get values 0 to 6, whose repeats build long strings in the LZW table.
        rows[i] = static_cast<unsigned char>((seed >> 16) % ((i / 4000) % 3 == 0 ? 256 : 7));
      }
      ByteArrayOutput output;
      std::unique_ptr<RowEncoder> encoder = StartRowEncoder(4, c.width, c.height, false, output);
      ASSERT_TRUE(encoder);
      // The last piece is cut to the rows that remain.
      for (int y = 0; y < c.height; y += c.piece) {
        ASSERT_TRUE(encoder->WriteRows(&rows[static_cast<size_t>(y) * c.width * 4], std::min(c.piece, c.height - y),
                                       c.width * 4));
      }
      ASSERT_TRUE(encoder->Finish());
      Picture decoded;
      ASSERT_TRUE(DecodeWithGdiplus(output.bytes, decoded));
      ASSERT_EQ(decoded.width, c.width);
      ASSERT_EQ(decoded.height, c.height);
      for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
          const unsigned char* p = &rows[(static_cast<size_t>(y) * c.width + x) * 4];
          const unsigned char* q = decoded.at(x, y);
          // Only colour is compared: the decoded red, green and blue must equal the source's
          // third, second and first bytes. The fourth byte is ignored. The first mismatch ends the
          // test.
          if (q[0] != p[2] || q[1] != p[1] || q[2] != p[0]) {
            FAIL() << "pixel " << x << "," << y;
          }
        }
      }
    }
  }
}

TEST_F(ImageCodec, EncodeBgrxPngGoesGreyWhenEveryPixelIs) {
  Picture blocks = MakeBlocks(40, 24);
  const int stride = 40 * 4 + 12;
  ByteArray rows = BgrxRowsOf(blocks, stride);
  // The program's own PNG writer, for sizes down to one pixel and rows that repeat or do not.
  for (int height : {1, 24}) {
    for (int width : {1, 40}) {
      SCOPED_TRACE(testing::Message() << width << "x" << height);
      ByteArray png;
      ASSERT_TRUE(EncodeBgrxPng(rows.data(), width, height, stride, &png));
      Picture decoded;
      ASSERT_TRUE(DecodePng(png, decoded));
      ASSERT_EQ(decoded.width, width);
      ASSERT_EQ(decoded.height, height);
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          const unsigned char* p = blocks.at(x, y);
          // The decoded alpha must be 255, so the garbage fourth byte never reaches the PNG.
          ASSERT_EQ(ByteArray(decoded.at(x, y), decoded.at(x, y) + 4), (ByteArray{p[0], p[1], p[2], 255}))
              << x << "," << y;
        }
      }
    }
  }
  // Grey rows go out as a grey PNG, with the same values.
  ByteArray grey = rows;
  // Copies green into blue and red for every 4-byte group. 172 is a multiple of 4, so the groups
  // stay aligned across rows, padding included.
  for (size_t i = 0; i + 3 < grey.size(); i += 4) grey[i] = grey[i + 2] = grey[i + 1];
  ByteArray greyPng;
  ASSERT_TRUE(EncodeBgrxPng(grey.data(), 40, 24, stride, &greyPng));
  ASSERT_GT(greyPng.size(), 25u);
  // Byte 25 is IHDR's colour type: 8 signature bytes, 4 of length, 4 of type, 8 of sides and 1 of
  // bit depth come first. 0 means grey.
  EXPECT_EQ(greyPng[25], 0);   // colour type: grey
  Picture greyDecoded;
  ASSERT_TRUE(DecodePng(greyPng, greyDecoded));
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 40; ++x) {
      // Each grey value is the source's green, the channel copied into the other two.
      unsigned char g = blocks.at(x, y)[1];
      ASSERT_EQ(ByteArray(greyDecoded.at(x, y), greyDecoded.at(x, y) + 4), (ByteArray{g, g, g, 255})) << x << "," << y;
    }
  }
  ByteArray png = BytesOf("kept");
  // A zero width or height is refused, and the output array keeps its earlier bytes.
  EXPECT_FALSE(EncodeBgrxPng(rows.data(), 0, 24, stride, &png));
  EXPECT_FALSE(EncodeBgrxPng(rows.data(), 40, 0, stride, &png));
  EXPECT_EQ(png, BytesOf("kept"));
}

// The encoded bytes are exactly the image, with nothing after it: the stream's stated size is
// used, not its larger memory block.
TEST_F(ImageCodec, EncodedBytesEndWhereTheImageEnds) {
  ByteArray png = EncodePng(MakeBlocks(33, 17));
  ByteArray output;
  ASSERT_EQ(ReencodeImage(png, 5, "", &output), 1);
  ASSERT_GT(output.size(), 12u);
  // The last chunk is IEND with its fixed CRC: nothing follows it.
  EXPECT_EQ(BytesToHexText(ByteArray(output.end() - 12, output.end())), "0000000049454E44AE426082");
  ASSERT_EQ(ReencodeImage(png, 2, "", &output), 1);
  // A JPEG ends with the end-of-image marker FF D9.
  EXPECT_EQ(BytesToHexText(ByteArray(output.end() - 2, output.end())), "FFD9");
  ASSERT_EQ(ReencodeImage(png, 1, "", &output), 1);
  // BMP states its file size at offset 2, and it must equal the bytes returned.
  EXPECT_EQ(ReadLe(output, 2, 4), output.size());
}

TEST_F(ImageCodec, ReencodeWritesWholeNewFiles) {
  TestFolder folder;
  // A 100000-byte file stands where the PNG goes. The smaller PNG must replace it whole, with no
  // old tail left, and no second file may appear.
  std::string target = folder.Write("x.png", std::string(100000, 'z'));
  ByteArray output;
  ASSERT_EQ(ReencodeImage(EncodePng(MakeBlocks(8, 8)), 5, target, &output), 1);
  EXPECT_EQ(ReadAll(target), output);
  EXPECT_EQ(CountFiles(folder), 1);

  std::string bmpTarget = folder / "x.bmp";
  // ".bmp" does not end in ".jpg", so the JPEG goes to "x.bmp.jpg" and no "x.bmp" is created.
  ASSERT_EQ(ReencodeImage(output, 2, bmpTarget, nullptr), 1);
  EXPECT_EQ(DetectImageType(bmpTarget + ".jpg"), "JPEG");
  EXPECT_EQ(FileExists(bmpTarget), 0);
}

TEST_F(ImageCodec, BlankOutputPathStillGivesTheBytes) {
  TestFolder folder;
  ByteArray png = EncodePng(MakeBlocks(8, 8));
  // Spaces, full-width spaces and the empty path count as blank: bytes are returned but no file is
  // written.
  for (const std::string& path : {std::string("   "), std::string(" \xA1\xA1 "), std::string()}) {
    SCOPED_TRACE(path);
    ByteArray output;
    EXPECT_EQ(ReencodeImage(png, 5, path, &output), 1);
    Picture decoded;
    ASSERT_TRUE(DecodePng(output, decoded));
    EXPECT_EQ(decoded.width, 8);
  }
  EXPECT_EQ(CountFiles(folder), 0);
  // Checks that a blank path is not turned into a file named by its spaces plus the extension.
  EXPECT_EQ(FileExists("   .png"), 0);
}

// A file that cannot be written is a failure, and the output bytes stay as they were.
TEST_F(ImageCodec, UnwritableOutputPathFails) {
  TestFolder folder;
  std::string busy = folder.Write("busy.png", "old");
  // Share mode 0 keeps any other open of the file from succeeding while this handle is held.
  UniqueFile held(CreateFileW(AsWide(AnsiToUtf16(busy)), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  ByteArray png = EncodePng(MakeBlocks(8, 8));
  // A folder that does not exist and a held file both make the write fail, so the whole call
  // returns 0.
  for (const std::string& path : {folder / "no such folder\\x.png", busy}) {
    SCOPED_TRACE(path);
    ByteArray output = {1, 2, 3};
    EXPECT_EQ(ReencodeImage(png, 5, path, &output), 0);
    EXPECT_EQ(output, ByteArray({1, 2, 3}));
  }
  held.reset();
  // Once released, the held file still has its old contents.
  EXPECT_EQ(ReadAll(busy), BytesOf("old"));
}

TEST_F(ImageCodec, GifIsEncodedButNotCheckedHere) {
  ByteArray output;
  ASSERT_EQ(ReencodeImage(EncodePng(MakeBlocks(8, 8)), 3, "", &output), 1);
  // Only the signature of the GIF output is checked.
  EXPECT_EQ(AsText(ByteArray(output.begin(), output.begin() + 3)), "GIF");
  GTEST_SKIP() << "Wine 8's GIF encoder writes files that no decoder reads; the converter never "
                  "offers GIF, so its pixels are not compared here";
}

TEST_F(ImageCodec, FlattenOnWhite) {
  // One opaque pixel, one fully transparent blue pixel, and one black pixel with alpha 128.
  Picture picture{3, 1, {220, 30, 40, 255, /**/ 0, 0, 255, 0, /**/ 0, 0, 0, 128}};
  ByteArray png = EncodePng(picture);
  struct Case {
    int encoder;
    int tolerance;
  } cases[] = {{5, 1}, {1, 1}, {4, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(EncoderExtension(c.encoder));
    ByteArray output;
    ASSERT_EQ(ReencodeImage(png, c.encoder, "", &output, 1), 1);
    Picture flat;
    ASSERT_TRUE(Decode(c.encoder, output, flat));
    ASSERT_EQ(flat.width, 3);
    // Over white the transparent pixel becomes white. The half-transparent black one becomes about
    // 255 * 127 / 255 = 127, and tolerance 1 allows for rounding.
    Picture expected{3, 1, {220, 30, 40, 255, /**/ 255, 255, 255, 255, /**/ 127, 127, 127, 255}};
    EXPECT_LE(MaxDifference(flat, expected), c.tolerance);
  }
  // Without flattening the transparent pixel keeps its alpha.
  ByteArray output;
  ASSERT_EQ(ReencodeImage(png, 5, "", &output), 1);
  Picture kept;
  ASSERT_TRUE(DecodePng(output, kept));
  // Without flattening, PNG keeps the zero alpha, and the opaque pixel's red is unchanged.
  EXPECT_EQ(kept.at(1, 0)[3], 0);
  EXPECT_EQ(kept.at(0, 0)[0], 220);
}

TEST_F(ImageCodec, ImageSizeFromPathOrBytes) {
  TestFolder folder;
  ByteArray png = EncodePng(MakeBlocks(37, 21));
  std::string path = folder.Write("尺寸.png", AsText(png));
  ByteArray pathBytes(path.begin(), path.end());
  ByteArray pathWithTail = pathBytes;
  // Text after a zero byte is cut off, so this still names the file.
  pathWithTail.insert(pathWithTail.end(), {0, 'x', 'y'});
  ByteArray missing = BytesOf(folder / "missing.png");
  DibBitmap bitmap;
  ASSERT_EQ(bitmap.Create(13, 9, 24), 1);
  ByteArray tiff;
  // Reencoding to TIFF gives real TIFF bytes, whose size `TiffSize` reads from the header.
  ASSERT_EQ(ReencodeImage(png, 4, "", &tiff), 1);
  struct Case {
    const char* name;
    ByteArray source;
    int width, height;
  } cases[] = {
      {"path", pathBytes, 37, 21},
      {"path ending at a zero byte", pathWithTail, 37, 21},
      {"PNG bytes", png, 37, 21},
      {"BMP bytes", bitmap.ToBmpFileBytes(), 13, 9},
      {"TIFF bytes", tiff, 37, 21},
      {"missing file", missing, 0, 0},
      {"nothing", {}, 0, 0},
      {"junk", ByteArray(64, 0x33), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetImageWidth(c.source), c.width);
    EXPECT_EQ(GetImageHeight(c.source), c.height);
  }
}

// Sizes read from headers alone: damaged headers give 0 without reaching a decoder, and sizes that
// no picture of the program could hold give 0 before anything is allocated for them.
TEST_F(ImageCodec, ImageSizeFromHeaders) {
  // SOI, an APP0 segment, then a baseline frame header (precision 8, height, width, 3 components).
  auto jpeg = [](const char* app0Length, const char* heightWidth) {
    // The APP0 length word is the parameter. "0010" covers the length field and the 14 bytes that
    // follow it, so the walk lands on the frame header.
    std::string hex = std::string("FFD8FFE0") + app0Length + "4A46494600010100000100010000" + "FFC0001108" +
                      heightWidth + "03012200021101031101";
    ByteArray bytes = Hex(hex.c_str());
    // Zero padding to 1 KB gives the segment walk bytes to read past the frame header.
    bytes.resize(1024, 0);
    return bytes;
  };
  // The walk skips the FF fill bytes one at a time, from offset 2 to 3 to 4, until it finds the
  // frame marker.
  ByteArray jpegFillBytes = Hex("FFD8FFFFFFC0001108000A000C03012200021101031101");
  ByteArray pngHuge = Hex("89504E470D0A1A0A0000000D49484452000075300000753008060000001F15C489");
  ByteArray pngTooWide = Hex("89504E470D0A1A0A0000000D494844527FFFFFFF0000000108060000001F15C489");
  // The case names state what each IHDR claims. 20000 x 20000 is holdable and reported; the two
  // larger claims give 0.
  ByteArray pngLarge = Hex("89504E470D0A1A0A0000000D4948445200004E2000004E2008060000001F15C489");
  ByteArray bmpTopDown = Hex("424D0000000000000000360000002800000005000000FDFFFFFF01002000");
  // A core header of size 12 holds 16-bit sides, read at offsets 18 and 20.
  ByteArray bmpCore = Hex("424D00000000000000001A0000000C00000007000900010018000000");
  ByteArray gif = Hex("474946383961050007000000");
  // TIFF: byte order, 42, the first directory's offset; at it the number of fields, then fields of
  // 12 bytes (tag, type 3 SHORT or 4 LONG, count, value: a SHORT in the first two bytes), then the
  // next directory's offset.
  ByteArray tiffLittleShort = Hex("49492A0008000000" "0200" "000103000100000025000000" "010103000100000015000000"
                                  "00000000");
  ByteArray tiffBigLong = Hex("4D4D002A00000008" "0002" "0100000400000001000030D4" "010100040000000100004E20"
                              "00000000");
  ByteArray tiffBigShort = Hex("4D4D002A00000008" "0002" "010000030000000100250000" "010100030000000100150000"
                               "00000000");
  // The directory after a strip of data, among other fields, height before width, width a LONG.
  ByteArray tiffAmongFields = Hex("49492A000C000000" "FFFFFFFF" "0500" "FE0004000100000000000000"
                                  "010103000100000007000000" "030103000100000001000000" "000104000100000009000000"
                                  "060103000100000002000000" "00000000");
  ByteArray tiffWidthTwice = Hex("49492A0008000000" "0300" "000103000100000005000000" "010103000100000007000000"
                                 "000103000100000063000000" "00000000");
  // A two-field directory: the given width field, then a height of 7.
  auto tiffWith = [](const char* widthField) {
    return Hex((std::string("49492A0008000000" "0200") + widthField + "010103000100000007000000" "00000000").c_str());
  };
  ByteArray tiffNoWidth = Hex("49492A0008000000" "0100" "010103000100000007000000" "00000000");
  struct Case {
    const char* name;
    ByteArray source;
    int width, height;
  } cases[] = {
      {"JPEG frame 480 x 640", jpeg("0010", "01E00280"), 640, 480},
      {"JPEG after fill bytes", jpegFillBytes, 12, 10},
      {"JPEG APP0 length 0xFFFF", jpeg("FFFF", "01E00280"), 0, 0},
      {"JPEG APP0 length 1", jpeg("0001", "01E00280"), 0, 0},
      {"JPEG without a frame header", Hex("FFD8FFDA000C03010002110311003F00FFD9"), 0, 0},
      {"1 KB JPEG claiming 30000 x 30000", jpeg("0010", "75307530"), 0, 0},
      {"PNG claiming 30000 x 30000", pngHuge, 0, 0},
      {"PNG claiming 0x7FFFFFFF x 1", pngTooWide, 0, 0},
      {"PNG 20000 x 20000", pngLarge, 20000, 20000},
      {"PNG cut inside IHDR", ByteArray(pngLarge.begin(), pngLarge.begin() + 20), 0, 0},
      {"BMP with top-down rows", bmpTopDown, 5, 3},
      {"BMP core header", bmpCore, 7, 9},
      {"GIF", gif, 5, 7},
      {"little-endian TIFF, SHORT sides", tiffLittleShort, 37, 21},
      {"big-endian TIFF 12500 x 20000, LONG sides", tiffBigLong, 12500, 20000},
      {"big-endian TIFF, SHORT sides", tiffBigShort, 37, 21},
      {"TIFF directory after its data, among other fields", tiffAmongFields, 9, 7},
      {"TIFF width given twice: the first counts", tiffWidthTwice, 5, 7},
      {"TIFF claiming 40000 x 7", tiffWith("0001040001000000409C0000"), 40000, 7},
      {"TIFF claiming 0xFFFFFFFF x 7", tiffWith("0001040001000000FFFFFFFF"), 0, 0},
      {"TIFF width 0", tiffWith("000103000100000000000000"), 0, 0},
      {"TIFF width as ASCII", tiffWith("000102000100000041000000"), 0, 0},
      {"TIFF width of two values", tiffWith("000103000200000005000500"), 0, 0},
      {"TIFF without a width", tiffNoWidth, 0, 0},
      {"TIFF directory past the end", Hex("49492A0000010000" "0000000000000000"), 0, 0},
      {"TIFF directory at 0xFFFFFFFE", Hex("49492A00FEFFFFFF" "0100000100000000"), 0, 0},
      {"TIFF of more fields than it holds", Hex("49492A0008000000" "0900" "000103000100000005000000"), 0, 0},
      {"TIFF cut inside a field", ByteArray(tiffLittleShort.begin(), tiffLittleShort.begin() + 30), 0, 0},
      {"TIFF of no fields", Hex("49492A0008000000" "0000" "00000000"), 0, 0},
      {"TIFF cut inside its header", Hex("49492A0008"), 0, 0},
  };
  TestFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetImageWidth(c.source), c.width);
    EXPECT_EQ(GetImageHeight(c.source), c.height);
    // The same name is rewritten for each case. Giving its path makes the size come from file
    // reads, which must agree with the reads from memory.
    std::string path = folder.Write("头.img", AsText(c.source));
    // The path bytes carry no zero byte, so the whole text names the file.
    ByteArray pathBytes(path.begin(), path.end());
    EXPECT_EQ(GetImageWidth(pathBytes), c.width);
    EXPECT_EQ(GetImageHeight(pathBytes), c.height);
  }
}
