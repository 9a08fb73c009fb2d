/*
 * Tests for the PNG decoder's three entry points, run against files that a small PNG writer here
 * builds from computed samples. MakeSource gives each pixel its samples, and EncodePng turns them
 * into chunks with RawImage's scan lines (plain or Adam7) compressed by Deflate. Expected turns
 * the same samples into 8-bit RGB or RGBA, which the decoded bytes are compared with. Damaged
 * inputs are made from Base by flipping a byte, cutting the file short or swapping its IDAT for
 * other content through WithIdat.
 */
#include "controls/png_decoder.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The fixtures are written here by a PNG writer of the test's own (chunks, zlib, Adam7), and the
// expected pixels come from the samples it was given, so that nothing of libpng's decoding stands
// on both sides of a comparison.

enum Colour { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6 };

// Samples a pixel for each PNG colour type: a palette pixel is one index, and the default is
// RGBA's four.
int ChannelsOf(int colourType) {
  switch (colourType) {
    case kGrey: return 1;
    case kRgb: return 3;
    case kPalette: return 1;
    case kGreyAlpha: return 2;
    default: return 4;
  }
}

// One test image as written: its header fields, its samples and, for tRNS on grey or RGB, the
// colour key.
struct Source {
  int width, height, colourType, depth;
  bool interlaced;
  bool transparency;   // a tRNS chunk
  // Indexed y * width + x, each holding ChannelsOf(colourType) values already limited to depth
  // bits.
  std::vector<std::vector<uint32_t>> samples;   // per pixel (row-major), ChannelsOf samples
  std::vector<uint32_t> key;                    // tRNS key of grey and RGB images
};

// Deterministic sample from position and channel, masked to depth bits: depth 2 keeps 0..3 and
// depth 16 keeps 0..65535. A palette index therefore stays below 1 << depth, the entry count
// EncodePng writes.
uint32_t Sample(int x, int y, int c, int depth) {
  uint32_t v = static_cast<uint32_t>(x * 73 + y * 151 + c * 37 + x * y * 11) * 2654435761u;
  return (v >> 7) & ((depth == 16 ? 0x10000u : 1u << depth) - 1);
}

// Fills samples row by row. The key is left empty for palette images, whose tRNS holds alphas
// instead.
Source MakeSource(int width, int height, int colourType, int depth, bool interlaced, bool transparency) {
  Source s{width, height, colourType, depth, interlaced, transparency, {}, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::vector<uint32_t> pixel;
      for (int c = 0; c < ChannelsOf(colourType); ++c) pixel.push_back(Sample(x, y, c, depth));
      s.samples.push_back(pixel);
    }
  }
  // The key is a colour that occurs, so that some pixels turn transparent.
  if (transparency && colourType != kPalette) s.key = s.samples[width * height / 2];
  return s;
}

// Four bytes, most significant first, the order PNG uses for lengths, sizes and CRCs.
void PutBigEndian(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

// The length counts only the data, while the CRC covers the type and the data, both as PNG
// requires; a wrong CRC is made later by flipping a byte of the result.
std::string Chunk(const char* type, const std::string& data) {
  std::string out;
  PutBigEndian(out, static_cast<uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  PutBigEndian(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                static_cast<uInt>(body.size()))));
  return out;
}

// One scan line of the given pixels, filter type 0, samples packed most significant bit first.
std::string ScanLine(const Source& s, const std::vector<int>& pixelIndexes) {
  // The leading byte is filter type 0, so the samples after it are stored unchanged.
  std::string line(1, '\0');
  int bitsUsed = 0;
  unsigned char current = 0;
  for (int index : pixelIndexes) {
    for (uint32_t sample : s.samples[index]) {
      if (s.depth == 16) {
        line.push_back(static_cast<char>(sample >> 8));
        line.push_back(static_cast<char>(sample));
      } else if (s.depth == 8) {
        line.push_back(static_cast<char>(sample));
      } else {
        // Samples under 8 bits fill a byte from its top: at depth 2 the shifts are 6, 4, 2 and 0
        // before the byte is pushed.
        current |= static_cast<unsigned char>(sample << (8 - s.depth - bitsUsed));
        bitsUsed += s.depth;
        if (bitsUsed == 8) {
          line.push_back(static_cast<char>(current));
          current = 0;
          bitsUsed = 0;
        }
      }
    }
  }
  // A part-filled last byte is kept with zero low bits: 13 one-bit grey pixels give one full byte
  // and 5 bits of a second.
  if (bitsUsed) line.push_back(static_cast<char>(current));
  return line;
}

// Concatenated scan lines of the whole image, in pass order when interlaced, ready for Deflate.
std::string RawImage(const Source& s) {
  std::string raw;
  if (!s.interlaced) {
    for (int y = 0; y < s.height; ++y) {
      std::vector<int> row;
      for (int x = 0; x < s.width; ++x) row.push_back(y * s.width + x);
      raw += ScanLine(s, row);
    }
    return raw;
  }
  // Each pass as x start, y start, x step and y step.
  static const int kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                  {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  for (const auto& p : kPass) {
    for (int y = p[1]; y < s.height; y += p[3]) {
      std::vector<int> row;
      for (int x = p[0]; x < s.width; x += p[2]) row.push_back(y * s.width + x);
      // A pass with no pixel in a row writes no scan line at all. A 1 x 1 image thus has only the
      // first pass, which the 1 x 1 and 3 x 1 test cases rely on.
      if (!row.empty()) raw += ScanLine(s, row);
    }
  }
  return raw;
}

// zlib stream of raw at its default level, written into a compressBound-sized buffer and cut to
// the size compress reports.
std::string Deflate(const std::string& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
           static_cast<uLong>(raw.size()));
  out.resize(size);
  return out;
}

const std::string kSignature("\x89PNG\r\n\x1a\n", 8);

// IHDR data: width, height, depth, colour type, compression 0, filter 0 and the interlace flag (1
// for Adam7).
std::string Header(uint32_t width, uint32_t height, int depth, int colourType, bool interlaced) {
  std::string ihdr;
  PutBigEndian(ihdr, width);
  PutBigEndian(ihdr, height);
  ihdr += {static_cast<char>(depth), static_cast<char>(colourType), 0, 0, static_cast<char>(interlaced)};
  return Chunk("IHDR", ihdr);
}

// The palette of an image of the given depth: entry i is a colour derived from i; with tRNS the
// entries get alpha values from 0 upwards in steps of 37, and the last third are left out of the
// tRNS chunk (so opaque).
uint32_t PaletteColour(uint32_t i, int c) { return (i * 97 + c * 61 + 13) & 0xFF; }
// Entries below two thirds of the count get alphas i * 37 wrapped to a byte. With depth 2, for
// example, 4 * 2 / 3 = 2, so entries 0 and 1 get 0 and 37 while entries 2 and 3 fall outside tRNS
// and count as 255.
uint32_t PaletteAlpha(uint32_t i, uint32_t entries) {
  return i < entries * 2 / 3 ? (i * 37) & 0xFF : 255;
}

// Chunk order: IHDR, then extraChunks, PLTE, tRNS, one IDAT and IEND. Extra chunks thus land
// before the palette and the image data.
std::string EncodePng(const Source& s, const std::string& extraChunks = {}) {
  std::string out = kSignature + Header(s.width, s.height, s.depth, s.colourType, s.interlaced);
  out += extraChunks;
  // A full palette for the depth: depth 8 writes 256 entries, 768 bytes of PLTE.
  uint32_t entries = 1u << s.depth;
  if (s.colourType == kPalette) {
    std::string plte;
    for (uint32_t i = 0; i < entries; ++i) {
      for (int c = 0; c < 3; ++c) plte.push_back(static_cast<char>(PaletteColour(i, c)));
    }
    out += Chunk("PLTE", plte);
  }
  if (s.transparency) {
    std::string trns;
    if (s.colourType == kPalette) {
      for (uint32_t i = 0; i < entries * 2 / 3; ++i) trns.push_back(static_cast<char>(PaletteAlpha(i, entries)));
    } else {
      // Each key sample takes two bytes, high byte first, whatever the depth.
      for (uint32_t v : s.key) {
        trns.push_back(static_cast<char>(v >> 8));
        trns.push_back(static_cast<char>(v));
      }
    }
    out += Chunk("tRNS", trns);
  }
  out += Chunk("IDAT", Deflate(RawImage(s)));
  return out + Chunk("IEND", "");
}

// Scales to 0..255. Depth 16 rounds to nearest, so 32768 gives 128; lower depths divide exactly,
// so 4-bit 15 gives 255 and 7 gives 119.
uint32_t To8Bits(uint32_t v, int depth) {
  if (depth == 16) return (v * 255 + 32767) / 65535;
  return v * 255 / ((1u << depth) - 1);
}

// Pixels as RGB or RGBA, computed from the samples.
ByteArray Expected(const Source& s, bool alpha) {
  ByteArray out;
  for (const auto& p : s.samples) {
    uint32_t r, g, b, a = 255;
    switch (s.colourType) {
      case kPalette:
        r = PaletteColour(p[0], 0), g = PaletteColour(p[0], 1), b = PaletteColour(p[0], 2);
        if (s.transparency) a = PaletteAlpha(p[0], 1u << s.depth);
        break;
      case kGrey:
      case kGreyAlpha:
        r = g = b = To8Bits(p[0], s.depth);
        if (s.colourType == kGreyAlpha) a = To8Bits(p[1], s.depth);
        else if (s.transparency && p == s.key) a = 0;
        break;
      default:
        r = To8Bits(p[0], s.depth), g = To8Bits(p[1], s.depth), b = To8Bits(p[2], s.depth);
        if (s.colourType == kRgba) a = To8Bits(p[3], s.depth);
        else if (s.transparency && p == s.key) a = 0;
    }
    out.insert(out.end(), {static_cast<unsigned char>(r), static_cast<unsigned char>(g), static_cast<unsigned char>(b)});
    if (alpha) out.push_back(static_cast<unsigned char>(a));
  }
  return out;
}

// The test's byte strings copied into the ByteArray the decoder takes.
ByteArray Bytes(const std::string& text) { return ByteArray(text.begin(), text.end()); }

struct KindCase {
  int colourType, depth;
  bool interlaced, transparency;
  int width, height;
};

// Label shown by SCOPED_TRACE when a case fails; 96 bytes hold the longest form.
std::string Describe(const KindCase& c) {
  char text[96];
  snprintf(text, sizeof text, "type %d, %d bits, %s%s, %dx%d", c.colourType, c.depth,
           c.interlaced ? "interlaced" : "progressive", c.transparency ? ", tRNS" : "", c.width, c.height);
  return text;
}

// Covers every colour type at its allowed depths, with and without Adam7 and tRNS. It also covers
// sizes 1 x 1, 3 x 1 and 1 x 9, where several passes are empty.
TEST(PngDecoder, EveryValidKindGivesTheWrittenSamples) {
  const KindCase cases[] = {
      {kGrey, 1, false, false, 13, 11},   {kGrey, 2, false, false, 13, 11},
      {kGrey, 4, true, false, 13, 11},    {kGrey, 8, false, true, 13, 11},
      {kGrey, 16, true, false, 13, 11},   {kGrey, 16, false, true, 13, 11},
      {kGrey, 1, true, true, 9, 7},       {kRgb, 8, false, false, 13, 11},
      {kRgb, 8, true, true, 13, 11},      {kRgb, 16, false, false, 13, 11},
      {kRgb, 16, true, true, 13, 11},     {kPalette, 1, false, false, 13, 11},
      {kPalette, 2, true, true, 13, 11},  {kPalette, 4, false, true, 13, 11},
      {kPalette, 8, true, false, 13, 11}, {kPalette, 8, false, true, 13, 11},
      {kGreyAlpha, 8, false, false, 13, 11}, {kGreyAlpha, 16, true, false, 13, 11},
      {kRgba, 8, true, false, 13, 11},    {kRgba, 16, false, false, 13, 11},
      {kRgba, 8, true, false, 1, 1},      {kRgb, 8, true, false, 3, 1},
      {kGrey, 4, true, false, 1, 9},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(Describe(c));
    Source s = MakeSource(c.width, c.height, c.colourType, c.depth, c.interlaced, c.transparency);
    DecodedImage image;
    ASSERT_TRUE(DecodePngPixels(Bytes(EncodePng(s)), &image));
    // Colour types 4 and 6 have the alpha bit, and any tRNS chunk also makes the decoder give
    // RGBA.
    bool alpha = c.transparency || (c.colourType & 4) != 0;
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    EXPECT_EQ(image.hasAlpha, alpha);
    ByteArray expected = Expected(s, alpha);
    ASSERT_EQ(image.pixels.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      // Sixteen-bit samples may round either way at a half step.
      int tolerance = c.depth == 16 ? 1 : 0;
      // Both bytes are promoted to int, so the difference can be negative before std::abs.
      ASSERT_LE(std::abs(image.pixels[i] - expected[i]), tolerance) << "byte " << i;
    }
  }
}

// A valid image followed by its damaged forms.
std::string Base() { return EncodePng(MakeSource(13, 11, kRgb, 8, false, false)); }

// Offset of the first chunk of this type, found by its name and stepped back over the length
// field; this counts on the name not occurring earlier in the file.
size_t ChunkOffset(const std::string& png, const char* type) { return png.find(type) - 4; }

// XOR with 0x5A always changes the byte; the copy is returned, so base stays intact.
std::string FlipByte(std::string png, size_t at) {
  png[at] = static_cast<char>(png[at] ^ 0x5A);
  return png;
}

// Base's header kept, its IDAT chunk replaced by one holding raw with a correct CRC, then IEND.
std::string WithIdat(const std::string& raw) {
  std::string png = Base();
  size_t idat = ChunkOffset(png, "IDAT");
  size_t iend = ChunkOffset(png, "IEND");
  return png.substr(0, idat) + Chunk("IDAT", raw) + png.substr(iend);
}

std::string BadFilterByte() {
  Source s = MakeSource(13, 11, kRgb, 8, false, false);
  std::string raw = RawImage(s);
  // Each row is 1 filter byte plus 13 * 3 samples = 40 bytes, so offset 200 is row 5's filter
  // byte.
  raw[(13 * 3 + 1) * 5] = 7;   // row 5: filter types end at 4
  return WithIdat(Deflate(raw));
}

std::string GarbageImageData() {
  std::string garbage;
  // 300 bytes of a fixed pattern given as IDAT content in place of a stream made by Deflate.
  for (int i = 0; i < 300; ++i) garbage.push_back(static_cast<char>(i * 131 + 7));
  return WithIdat(garbage);
}

// An ancillary chunk that claims far more bytes than the file holds.
std::string ChunkClaimingTooMuch() {
  // The length 0x7FFFFFF0 is followed by the type and only the seven bytes "comment", then the
  // rest of the file, which ends far before the claimed length.
  std::string png = Base();
  size_t idat = ChunkOffset(png, "IDAT");
  std::string chunk;
  PutBigEndian(chunk, 0x7FFFFFF0u);
  chunk += "tEXtcomment";
  return png.substr(0, idat) + chunk + png.substr(idat);
}

std::string HugeHeader() {
  // 65535 * 65535 RGBA pixels is about 17 billion bytes, far above kMaxDecodedPngBytes, while the
  // IDAT holds only 4096 deflated zeros. The size check must fail it first.
  std::string png = kSignature + Header(65535, 65535, 8, kRgba, false);
  return png + Chunk("IDAT", Deflate(std::string(4096, '\0'))) + Chunk("IEND", "");
}

TEST(PngDecoder, DamagedOrOversizedFilesFailCleanly) {
  const std::string base = Base();
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"signature only", kSignature},
      {"wrong signature", FlipByte(base, 1)},
      {"cut inside the header", base.substr(0, 20)},
      {"cut inside the image data", base.substr(0, ChunkOffset(base, "IDAT") + 30)},
      {"cut before the image data's CRC ends", base.substr(0, ChunkOffset(base, "IEND") - 1)},
      {"bad CRC of the header", FlipByte(base, ChunkOffset(base, "IHDR") + 17)},
      {"bad CRC of the image data", FlipByte(base, ChunkOffset(base, "IEND") - 2)},
      {"bad filter byte", BadFilterByte()},
      {"garbage image data", GarbageImageData()},
      {"chunk longer than the file", ChunkClaimingTooMuch()},
      {"65535 x 65535 header", HugeHeader()},
      {"zero width", kSignature + Header(0, 5, 8, kRgb, false) + Chunk("IEND", "")},
      {"bit depth 3", kSignature + Header(5, 5, 3, kGrey, false) + Chunk("IEND", "")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DecodedImage image;
    // Set beforehand to show that a failed decode leaves the image empty again.
    image.width = 99;
    EXPECT_FALSE(DecodePngPixels(Bytes(c.bytes), &image));
    EXPECT_EQ(image.width, 0);
    EXPECT_TRUE(image.pixels.empty());
  }
}

// Opaque PNG files of the asked size decode in place as blue, green, red, 255 with rows a stride
// apart; the bytes between rows stay as they were. Anything else is told apart: another kind of
// file or size leaves every byte untouched, a damaged PNG is reported as such.
TEST(PngDecoder, OpaqueFilesDecodeInPlace) {
  const KindCase opaque[] = {
      {kGrey, 1, false, false, 13, 11}, {kGrey, 16, true, false, 13, 11}, {kRgb, 8, false, false, 13, 11},
      {kRgb, 16, true, false, 13, 11},  {kPalette, 4, false, false, 13, 11}, {kRgb, 8, true, false, 1, 1},
  };
  for (const KindCase& c : opaque) {
    SCOPED_TRACE(Describe(c));
    Source s = MakeSource(c.width, c.height, c.colourType, c.depth, c.interlaced, c.transparency);
    // Eight spare bytes a row, filled with 0xA5, to show that the decoder writes only width * 4
    // bytes a row.
    const ptrdiff_t stride = c.width * 4 + 8;
    ByteArray canvas(static_cast<size_t>(stride) * c.height, 0xA5);
    ASSERT_EQ(DecodeOpaquePngInto(Bytes(EncodePng(s)), c.width, c.height, canvas.data(), stride),
              OpaquePngResult::kDecoded);
    ByteArray expected = Expected(s, false);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const unsigned char* rgb = &expected[(static_cast<size_t>(y) * c.width + x) * 3];
        const unsigned char* got = &canvas[y * stride + x * 4];
        int tolerance = c.depth == 16 ? 1 : 0;
        // Bytes land as blue, green, red, so got[0] is matched with the expected red's partner
        // rgb[2].
        ASSERT_LE(std::abs(got[0] - rgb[2]), tolerance) << x << "," << y;
        ASSERT_LE(std::abs(got[1] - rgb[1]), tolerance) << x << "," << y;
        ASSERT_LE(std::abs(got[2] - rgb[0]), tolerance) << x << "," << y;
        ASSERT_EQ(got[3], 255) << x << "," << y;
      }
      for (ptrdiff_t k = c.width * 4; k < stride; ++k) ASSERT_EQ(canvas[y * stride + k], 0xA5) << y;
    }
  }

  // The size mismatches and non-PNG bytes must give kOtherKind. Once the signature matches, a cut
  // or damaged file gives kDamaged.
  const std::string base = Base();   // 13 x 11 RGB
  const struct {
    const char* name;
    std::string bytes;
    int width, height;
    OpaquePngResult result;
  } others[] = {
      {"narrower", base, 12, 11, OpaquePngResult::kOtherKind},
      {"taller", base, 13, 12, OpaquePngResult::kOtherKind},
      {"alpha channel", EncodePng(MakeSource(13, 11, kRgba, 8, false, false)), 13, 11, OpaquePngResult::kOtherKind},
      {"grey and alpha", EncodePng(MakeSource(13, 11, kGreyAlpha, 8, false, false)), 13, 11,
       OpaquePngResult::kOtherKind},
      {"tRNS key", EncodePng(MakeSource(13, 11, kRgb, 8, false, true)), 13, 11, OpaquePngResult::kOtherKind},
      {"tRNS palette", EncodePng(MakeSource(13, 11, kPalette, 8, false, true)), 13, 11, OpaquePngResult::kOtherKind},
      {"empty", "", 13, 11, OpaquePngResult::kOtherKind},
      {"BMP bytes", "BM" + std::string(60, '\0'), 13, 11, OpaquePngResult::kOtherKind},
      {"wrong signature", FlipByte(base, 1), 13, 11, OpaquePngResult::kOtherKind},
      {"signature only", kSignature, 13, 11, OpaquePngResult::kDamaged},
      {"cut inside the header", base.substr(0, 20), 13, 11, OpaquePngResult::kDamaged},
      {"cut inside the image data", base.substr(0, ChunkOffset(base, "IDAT") + 30), 13, 11,
       OpaquePngResult::kDamaged},
      {"bad CRC of the image data", FlipByte(base, ChunkOffset(base, "IEND") - 2), 13, 11,
       OpaquePngResult::kDamaged},
      {"bad filter byte", BadFilterByte(), 13, 11, OpaquePngResult::kDamaged},
      {"garbage image data", GarbageImageData(), 13, 11, OpaquePngResult::kDamaged},
  };
  for (const auto& c : others) {
    SCOPED_TRACE(c.name);
    const ptrdiff_t stride = 13 * 4;
    // Twelve rows so that the "taller" case's asked height fits the canvas.
    ByteArray canvas(static_cast<size_t>(stride) * 12, 0xA5);
    EXPECT_EQ(DecodeOpaquePngInto(Bytes(c.bytes), c.width, c.height, canvas.data(), stride), c.result);
    // Only kOtherKind promises nothing written; kDamaged may leave rows partly decoded.
    if (c.result == OpaquePngResult::kOtherKind) {
      EXPECT_EQ(canvas, ByteArray(canvas.size(), 0xA5));
    }
  }
}

// Large chunks the image does not need are passed over, not buffered: the file decodes.
TEST(PngDecoder, HugeAncillaryChunksArePassedOver) {
  Source s = MakeSource(13, 11, kRgb, 8, false, false);
  // 10 MiB body after a one-letter keyword and its zero separator.
  const std::string big(10u << 20, 'a');
  for (const char* type : {"tEXt", "zTXt", "prVt", "iCCP"}) {
    SCOPED_TRACE(type);
    std::string data = std::string("k") + '\0' + big;
    DecodedImage image;
    ASSERT_TRUE(DecodePngPixels(Bytes(EncodePng(s, Chunk(type, data))), &image));
    EXPECT_EQ(image.pixels, Expected(s, false));
  }
}

// The stored data is taken exactly from the PNGs a reader of PNG rows can read as they are: not
// interlaced, no tRNS, at most 8 bits a sample; grey and palette images keep their depth. Every
// other kind, and every damaged file, is left whole for the decoder.
TEST(TakeStoredPng, TakesTheRowsOfPlainImagesOnly) {
  // Pairs each kind with whether TakeStoredPng is expected to accept it.
  const struct {
    KindCase kind;
    bool taken;
  } cases[] = {
      {{kGrey, 1, false, false, 13, 11}, true},      {{kGrey, 2, false, false, 13, 11}, true},
      {{kGrey, 4, false, false, 13, 11}, true},      {{kGrey, 8, false, false, 13, 11}, true},
      {{kRgb, 8, false, false, 13, 11}, true},       {{kPalette, 1, false, false, 13, 11}, true},
      {{kPalette, 4, false, false, 13, 11}, true},   {{kPalette, 8, false, false, 1, 1}, true},
      {{kGrey, 16, false, false, 13, 11}, false},    {{kRgb, 16, false, false, 13, 11}, false},
      {{kGrey, 1, true, false, 13, 11}, false},      {{kRgb, 8, true, false, 13, 11}, false},
      {{kGrey, 8, false, true, 13, 11}, false},      {{kPalette, 4, false, true, 13, 11}, false},
      {{kGreyAlpha, 8, false, false, 13, 11}, false}, {{kRgba, 8, false, false, 13, 11}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Describe(c.kind));
    Source s = MakeSource(c.kind.width, c.kind.height, c.kind.colourType, c.kind.depth, c.kind.interlaced,
                          c.kind.transparency);
    const ByteArray file = Bytes(EncodePng(s));
    ByteArray bytes = file;
    StoredPng png;
    ASSERT_EQ(TakeStoredPng(bytes, &png), c.taken);
    if (!c.taken) {
      EXPECT_EQ(bytes, file);
      continue;
    }
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(png.width, c.kind.width);
    EXPECT_EQ(png.height, c.kind.height);
    EXPECT_EQ(png.bitDepth, c.kind.depth);
    // Grey and palette images give one sample a pixel and RGB three.
    EXPECT_EQ(png.colours, c.kind.colourType == kRgb ? 3 : 1);
    // Exactly the deflated bytes that were written, not a recompressed stream.
    EXPECT_EQ(png.data, Bytes(Deflate(RawImage(s))));
    // Three bytes an entry for 1 << depth entries: depth 4 gives 48 bytes.
    EXPECT_EQ(png.palette.size(), c.kind.colourType == kPalette ? 3u << c.kind.depth : 0u);
  }
}

// Image data split over several IDAT chunks is joined; ancillary chunks are passed over.
TEST(TakeStoredPng, JoinsSplitImageData) {
  Source s = MakeSource(40, 30, kRgb, 8, false, false);
  const std::string data = Deflate(RawImage(s));
  std::string png = kSignature + Header(40, 30, 8, kRgb, false) + Chunk("tEXt", std::string("k\0v", 3));
  // The stream is spread over IDAT chunks of at most 100 bytes each, with tEXt before them and
  // tIME after.
  for (size_t at = 0; at < data.size(); at += 100) png += Chunk("IDAT", data.substr(at, 100));
  png += Chunk("tIME", std::string(7, '\1')) + Chunk("IEND", "");
  ByteArray bytes = Bytes(png);
  StoredPng stored;
  ASSERT_TRUE(TakeStoredPng(bytes, &stored));
  EXPECT_EQ(stored.data, Bytes(data));
}

// Each case must return false and leave the caller's bytes as they were.
TEST(TakeStoredPng, LeavesDamagedOrOddFilesWhole) {
  const std::string base = Base();
  Source s = MakeSource(13, 11, kRgb, 8, false, false);
  const std::string raw = RawImage(s);
  const std::string idat = Deflate(raw);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"wrong signature", FlipByte(base, 1)},
      {"cut inside the image data", base.substr(0, ChunkOffset(base, "IDAT") + 30)},
      {"no end chunk", base.substr(0, ChunkOffset(base, "IEND"))},
      {"bad CRC of the image data", FlipByte(base, ChunkOffset(base, "IEND") - 2)},
      {"bad CRC of an ancillary chunk", FlipByte(EncodePng(s, Chunk("tEXt", "k")), ChunkOffset(base, "IDAT") + 12)},
      {"bad filter byte", BadFilterByte()},
      {"garbage image data", GarbageImageData()},
      {"a row short", WithIdat(Deflate(raw.substr(0, raw.size() - (13 * 3 + 1))))},
      {"a byte too many", WithIdat(Deflate(raw + std::string(1, '\0')))},
      {"data after the zlib stream", WithIdat(idat + "xy")},
      {"chunk longer than the file", ChunkClaimingTooMuch()},
      {"no image data", kSignature + Header(13, 11, 8, kRgb, false) + Chunk("IEND", "")},
      {"image data in two runs", WithIdat(idat.substr(0, 10)).insert(ChunkOffset(base, "IDAT") + 22,
                                                                     Chunk("tEXt", "k") + Chunk("IDAT", idat.substr(10)))},
      {"unknown critical chunk", EncodePng(s, Chunk("QWER", "x"))},
      {"grey image with a palette",
       kSignature + Header(13, 11, 8, kGrey, false) + Chunk("PLTE", "abc") +
           Chunk("IDAT", Deflate(RawImage(MakeSource(13, 11, kGrey, 8, false, false)))) + Chunk("IEND", "")},
      {"palette image without a palette",
       kSignature + Header(13, 11, 8, kPalette, false) +
           Chunk("IDAT", Deflate(RawImage(MakeSource(13, 11, kPalette, 8, false, false)))) + Chunk("IEND", "")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ByteArray bytes = Bytes(c.bytes);
    StoredPng png;
    EXPECT_FALSE(TakeStoredPng(bytes, &png));
    // A refusal hands the bytes back unchanged for the decoder to try.
    EXPECT_EQ(bytes, Bytes(c.bytes));
  }
}

// Grey images decode to one byte a pixel, two with alpha, when asked to stay grey.
TEST(PngDecoder, GreyStaysGreyWhenAsked) {
  // Palette and RGBA cases show that keepGrey leaves non-grey kinds as RGB.
  const KindCase cases[] = {{kGrey, 1, true, false, 13, 11}, {kGrey, 4, false, false, 13, 11},
                            {kGrey, 8, false, true, 13, 11}, {kGreyAlpha, 8, true, false, 13, 11},
                            {kPalette, 4, false, false, 13, 11}, {kRgba, 8, false, false, 13, 11}};
  for (const KindCase& c : cases) {
    SCOPED_TRACE(Describe(c));
    Source s = MakeSource(c.width, c.height, c.colourType, c.depth, c.interlaced, c.transparency);
    DecodedImage image;
    ASSERT_TRUE(DecodePngPixels(Bytes(EncodePng(s)), &image, true));
    bool grey = c.colourType == kGrey || c.colourType == kGreyAlpha;
    EXPECT_EQ(image.grey, grey);
    ByteArray rgba = Expected(s, true);
    ByteArray expected;
    for (size_t i = 0; i < rgba.size(); i += 4) {
      // One byte for grey, where the expected red, green and blue are equal, else three. Alpha
      // follows whenever the decoder reports it.
      expected.insert(expected.end(), rgba.begin() + i, rgba.begin() + i + (grey ? 1 : 3));
      if (image.hasAlpha) expected.push_back(rgba[i + 3]);
    }
    EXPECT_EQ(image.pixels, expected);
  }
}

}  // namespace
