/*
 * Tests JpegHasFrameHeader against hand-built JPEG byte strings, and PdfDocument by saving JPEG
 * and PNG pages to a TestFolder and reading them back with ReadWrittenPdf. Segment, Frame and Join
 * build the JPEG strings. AddFile follows the runs' path, PreparePdfImage then AddImage, and
 * AddPage draws one image on a page of its size. Results are checked through the written file's
 * filters, colour spaces, depths and decoded samples, not through libharu's state.
 */
#include "converter/pdf_writer.h"

#include <gtest/gtest.h>

#include "converter/pdf_reader_test_support.h"
#include "tests/test_folder.h"

namespace {

// The length counts its own two bytes plus the body, big-endian, and only the marker's low byte is
// stored after 0xFF: a 14-byte APP0 body gives 0xFF 0xE0 0x00 0x10.
ByteArray Segment(unsigned marker, const ByteArray& body) {
  size_t length = body.size() + 2;
  ByteArray out{0xFF, static_cast<unsigned char>(marker), static_cast<unsigned char>(length >> 8),
                static_cast<unsigned char>(length)};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Body is precision 8, height, width and component count, then three bytes per component (id,
// sampling 0x11, table 0). Three components give a 15-byte body and length 17, above the 8
// JpegHasFrameHeader requires.
ByteArray Frame(unsigned marker, unsigned height, unsigned width, unsigned components) {
  ByteArray body{8, static_cast<unsigned char>(height >> 8), static_cast<unsigned char>(height),
                 static_cast<unsigned char>(width >> 8), static_cast<unsigned char>(width),
                 static_cast<unsigned char>(components)};
  for (unsigned i = 0; i < components; ++i) body.insert(body.end(), {static_cast<unsigned char>(i + 1), 0x11, 0});
  return Segment(marker, body);
}

ByteArray Join(std::initializer_list<ByteArray> parts) {
  ByteArray out;
  for (const ByteArray& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

TEST(JpegHasFrameHeader, Table) {
  const ByteArray soi{0xFF, 0xD8};
  const ByteArray app0 = Segment(0xE0, ByteArray{'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
  const ByteArray table = Segment(0xC4, ByteArray(20, 0));
  const ByteArray real = EncodeTestJpeg(40, 30);
  // Serves only the "cut inside the frame header" case below: seven frame bytes end before the
  // component count, so the at + 10 check fails.
  const ByteArray cutFrame = Join({soi, app0, Frame(0xC0, 30, 40, 3)});
  const struct {
    const char* name;
    ByteArray bytes;
    bool expected;
  } cases[] = {
      {"encoded by libjpeg", real, true},
      {"baseline after an APP0 and a table", Join({soi, app0, table, Frame(0xC0, 30, 40, 3)}), true},
      {"extended", Join({soi, Frame(0xC1, 1, 1, 1)}), true},
      {"progressive", Join({soi, Frame(0xC2, 30, 40, 3)}), true},
      {"arithmetic", Join({soi, Frame(0xC9, 30, 40, 4)}), true},
      {"fill bytes before a segment and the frame header",
       Join({soi, ByteArray{0xFF}, app0, ByteArray(5, 0xFF), Frame(0xC0, 30, 40, 3)}), true},
      {"fill bytes up to the end", Join({soi, app0, ByteArray(9, 0xFF)}), false},
      {"empty", {}, false},
      {"start marker only", soi, false},
      {"cut before the frame header", Join({soi, app0}), false},
      {"cut inside the frame header", ByteArray(cutFrame.begin(), cutFrame.begin() + soi.size() + app0.size() + 7), false},
      {"libjpeg's cut before its frame", ByteArray(real.begin(), real.begin() + 100), false},
      {"height 0", Join({soi, Frame(0xC0, 0, 40, 3)}), false},
      {"width 0", Join({soi, Frame(0xC0, 30, 0, 3)}), false},
      {"two components", Join({soi, Frame(0xC0, 30, 40, 2)}), false},
      {"lossless frame", Join({soi, Frame(0xC3, 30, 40, 3)}), false},
      {"hierarchical frame", Join({soi, Frame(0xC5, 30, 40, 3)}), false},
      // Stray bytes where a segment should start are passed over, as decoders do (with a warning).
      {"stray bytes where a segment starts", Join({soi, ByteArray{0x12, 0x34, 0, 4, 0, 0}, Frame(0xC0, 30, 40, 3)}), true},
      {"stray bytes and a stray 0xFF before the frame header",
       Join({soi, app0, ByteArray{0, 0xFF, 0, 7}, Frame(0xC0, 30, 40, 3)}), true},
      {"stray bytes up to the end", Join({soi, app0, ByteArray{0x12, 0x34, 0, 4, 0, 0}}), false},
      {"restart and TEM markers before the frame header", Join({soi, ByteArray{0xFF, 0xD0, 0xFF, 0x01}, Frame(0xC0, 30, 40, 3)}), true},
      {"image data before any frame header", Join({soi, app0, Segment(0xDA, ByteArray(6, 0)), Frame(0xC0, 30, 40, 3)}), false},
      {"PNG signature", ByteArray{0x89, 'P', 'N', 'G', 13, 10, 26, 10}, false},
  };
  // No image is passed, so these cases check only the verdict, never the frame's entries.
  for (const auto& c : cases) EXPECT_EQ(JpegHasFrameHeader(c.bytes), c.expected) << c.name;
}

// The file's bytes made ready and added to the document, as the runs do.
HPDF_Image AddFile(PdfDocument& document, const ByteArray& bytes, bool png) {
  PdfImageStream image;
  // A failed preparation is recorded with Fail, so the document then refuses work exactly as after
  // a libharu error.
  HPDF_STATUS status = PreparePdfImage(bytes, png, &image);
  if (status != HPDF_OK) {
    document.Fail(status);
    return nullptr;
  }
  return document.AddImage(std::move(image));
}
HPDF_Image AddJpegImage(PdfDocument& document, const ByteArray& bytes) { return AddFile(document, bytes, false); }
HPDF_Image AddPngImage(PdfDocument& document, const ByteArray& bytes) { return AddFile(document, bytes, true); }

// One page sized to the image and drawing it whole.
bool AddPage(PdfDocument& document, HPDF_Image image) {
  // A null image means preparation or AddImage failed and the error is already recorded. The
  // result is document.ok(), so an error from any page call also shows.
  if (!image) return false;
  HPDF_Page page = HPDF_AddPage(document.get());
  float width = static_cast<float>(HPDF_Image_GetWidth(image)), height = static_cast<float>(HPDF_Image_GetHeight(image));
  HPDF_Page_SetWidth(page, width);
  HPDF_Page_SetHeight(page, height);
  HPDF_Page_DrawImage(page, image, 0, 0, width, height);
  return document.ok();
}

ByteArray Channel(const ByteArray& rgba, int first, int count) {
  ByteArray out;
  // Takes count bytes from offset first of every 4-byte RGBA pixel: (0, 3) gives the colour
  // samples, (3, 1) the alpha, the split PrepareDecodedPng makes.
  for (size_t i = 0; i < rgba.size(); i += 4) out.insert(out.end(), rgba.begin() + i + first, rgba.begin() + i + first + count);
  return out;
}

// Three pages, one per path through PreparePdfImage: a JPEG kept whole, an RGBA PNG decoded with a
// soft mask, an RGB PNG's stored rows. The file name is not ASCII, so Save's path conversion is
// exercised.
TEST(PdfDocument, JpegUnchangedAndPngPixelsWithTheirSoftMask) {
  TestFolder folder;
  const ByteArray jpeg = EncodeTestJpeg(64, 48);
  PdfDocument document;
  ASSERT_TRUE(document.ok());
  ASSERT_TRUE(AddPage(document, AddJpegImage(document, jpeg)));
  ASSERT_TRUE(AddPage(document, AddPngImage(document, EncodeTestPng(33, 21, 4))));
  ASSERT_TRUE(AddPage(document, AddPngImage(document, EncodeTestPng(20, 30, 3))));
  ASSERT_TRUE(document.Save(folder / "图片.pdf"));

  auto pages = ReadWrittenPdf(folder / "图片.pdf");
  ASSERT_TRUE(pages);
  ASSERT_EQ(pages->size(), 3u);
  const WrittenPage& first = (*pages)[0];
  EXPECT_EQ(first.width, 64);
  EXPECT_EQ(first.height, 48);
  ASSERT_EQ(first.images.size(), 1u);
  EXPECT_EQ(first.images[0].filter, "/DCTDecode");
  // Equal bytes prove the JPEG went in unchanged through the document's own stream reader.
  EXPECT_EQ(first.images[0].raw, jpeg);

  const ByteArray rgba = TestPixels(33, 21, 4);
  const WrittenImage& withAlpha = (*pages)[1].images.at(0);
  EXPECT_EQ(withAlpha.filter, "/FlateDecode");
  EXPECT_EQ(withAlpha.colourSpace, "/DeviceRGB");
  EXPECT_EQ(withAlpha.width, 33);
  // Colour samples come out packed three per pixel after the in-place gathering, and alpha becomes
  // the mask.
  EXPECT_EQ(withAlpha.decoded, Channel(rgba, 0, 3));
  EXPECT_EQ(withAlpha.mask, Channel(rgba, 3, 1));

  // An opaque PNG's own rows go in as they are stored.
  const WrittenImage& opaque = (*pages)[2].images.at(0);
  EXPECT_EQ(opaque.filter, "/FlateDecode");
  EXPECT_EQ(opaque.bits, 8);
  EXPECT_EQ(opaque.decoded, TestPixels(20, 30, 3));
  EXPECT_TRUE(opaque.mask.empty());
  EXPECT_EQ((*pages)[2].w, 20);
  EXPECT_EQ((*pages)[2].h, 30);
}

TEST(PdfDocument, AFailedImageIsRecordedAndTheDocumentGoesOnOnceCleared) {
  TestFolder folder;
  PdfDocument document;
  ByteArray startOnly{0xFF, 0xD8, 0xFF};
  // Three bytes hold no frame header, so PreparePdfImage returns HPDF_INVALID_JPEG_DATA, which
  // AddFile records.
  EXPECT_EQ(AddJpegImage(document, startOnly), nullptr);
  EXPECT_EQ(document.error(), HPDF_INVALID_JPEG_DATA);
  // Until cleared, the document refuses work and is not written.
  EXPECT_EQ(AddJpegImage(document, EncodeTestJpeg(8, 8)), nullptr);
  // Save stops at !ok() before opening any file, so no file of that name is created.
  EXPECT_FALSE(document.Save(folder / "refused.pdf"));
  EXPECT_FALSE(FileExists(folder / "refused.pdf"));

  document.ClearError();
  ASSERT_TRUE(AddPage(document, AddJpegImage(document, EncodeTestJpeg(8, 8))));
  ByteArray damaged = EncodeTestPng(10, 10, 3);
  damaged[damaged.size() - 16] ^= 0x55;   // the image data's CRC
  EXPECT_EQ(AddPngImage(document, damaged), nullptr);
  // The error was cleared at the previous step, so this one is recorded anew as the document's
  // first.
  EXPECT_EQ(document.error(), HPDF_INVALID_PNG_IMAGE);
  document.ClearError();
  ASSERT_TRUE(AddPage(document, AddPngImage(document, EncodeTestPng(10, 12, 4))));
  ASSERT_TRUE(document.Save(folder / "kept.pdf"));
  auto pages = ReadWrittenPdf(folder / "kept.pdf");
  ASSERT_TRUE(pages);
  ASSERT_EQ(pages->size(), 2u);
  EXPECT_EQ((*pages)[1].height, 12);
}

TEST(PdfDocument, AnUnwritableOutputIsAFailure) {
  TestFolder folder;
  PdfDocument document;
  ASSERT_TRUE(AddPage(document, AddJpegImage(document, EncodeTestJpeg(8, 8))));
  // CreateFileW fails for a folder that does not exist; Save records HPDF_FILE_OPEN_ERROR and
  // deletes nothing.
  EXPECT_FALSE(document.Save(folder / "missing folder\\out.pdf"));
  EXPECT_NE(document.error(), HPDF_OK);
}

// Packed rows of a test pattern: samples of the given depth, most significant bit first.
ByteArray PackedRows(int width, int height, int samplesPerPixel, int depth) {
  ByteArray rows;
  for (int y = 0; y < height; ++y) {
    unsigned current = 0;
    int used = 0;
    for (int x = 0; x < width * samplesPerPixel; ++x) {
      // Sample from the pattern, masked to depth: depth 1, x = 1, y = 0 gives (7 >> 2) & 1 = 1;
      // depth 4, x = 2, y = 1 gives (14 + 13 + 2) >> 2 = 7.
      unsigned sample = ((x * 7 + y * 13 + x * y) >> 2) & ((1u << depth) - 1);
      current = current << depth | sample;
      used += depth;
      if (used == 8) {
        rows.push_back(static_cast<unsigned char>(current));
        current = 0;
        used = 0;
      }
    }
    // A row's last partial byte is padded with zero low bits so that each row starts on a byte, as
    // PNG stores rows. Width 29 at one bit leaves 5 bits, shifted left by 3.
    if (used) rows.push_back(static_cast<unsigned char>(current << (8 - used)));
  }
  return rows;
}

// Every kind of PNG goes in lossless: plain images as their own stored rows at their own depth
// (grey stays grey, one bit stays one bit, a palette stays a palette), the others decoded to
// eight bits, grey still grey, with their alpha as a soft mask.
TEST(PdfDocument, PngKindsKeepTheirSamples) {
  ByteArray palette;
  for (int i = 0; i < 16; ++i) palette.insert(palette.end(), {static_cast<unsigned char>(i * 16), 7, 200});
  const struct {
    const char* name;
    int colourType, depth;
    bool interlaced;
    const char* colourSpace;
    int bits;
    bool mask;
  } cases[] = {
      {"grey, 1 bit", PNG_COLOR_TYPE_GRAY, 1, false, "/DeviceGray", 1, false},
      {"grey, 4 bits", PNG_COLOR_TYPE_GRAY, 4, false, "/DeviceGray", 4, false},
      {"palette, 4 bits", PNG_COLOR_TYPE_PALETTE, 4, false, "/Indexed", 4, false},
      {"RGB", PNG_COLOR_TYPE_RGB, 8, false, "/DeviceRGB", 8, false},
      {"grey, interlaced", PNG_COLOR_TYPE_GRAY, 8, true, "/DeviceGray", 8, false},
      {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, "/DeviceGray", 8, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int width = 29, height = 17;
    // Palette and plain grey have one sample per pixel, grey with alpha two, RGB three.
    int samples = c.colourType == PNG_COLOR_TYPE_RGB ? 3 : c.colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
    ByteArray rows = PackedRows(width, height, samples, c.depth);
    ByteArray file = EncodeTestPngRows(width, height, c.colourType, c.depth, c.interlaced, rows,
                                       c.colourType == PNG_COLOR_TYPE_PALETTE ? palette : ByteArray());
    TestFolder folder;
    PdfDocument document;
    ASSERT_TRUE(AddPage(document, AddPngImage(document, file)));
    ASSERT_TRUE(document.Save(folder / "kind.pdf"));
    auto pages = ReadWrittenPdf(folder / "kind.pdf");
    ASSERT_TRUE(pages);
    const WrittenImage& image = (*pages)[0].images.at(0);
    EXPECT_EQ(image.colourSpace, c.colourSpace);
    EXPECT_EQ(image.bits, c.bits);
    EXPECT_EQ(image.width, width);
    if (!c.mask) {
      // At depth 8 the packed rows are the samples themselves, so even the interlaced image, which
      // is decoded rather than stored, compares equal.
      EXPECT_EQ(image.decoded, rows);
      EXPECT_TRUE(image.mask.empty());
    } else {
      // Grey with alpha is decoded to 8 bits and split: row bytes alternate grey and alpha with no
      // padding at this depth, so decoded[i] is rows[2i] and mask[i] is rows[2i + 1].
      ASSERT_EQ(image.decoded.size() * 2, rows.size());
      for (size_t i = 0; i < image.decoded.size(); ++i) {
        ASSERT_EQ(image.decoded[i], rows[i * 2]) << i;
        ASSERT_EQ(image.mask[i], rows[i * 2 + 1]) << i;
      }
    }
  }
}

// A scanned page of 8000 x 8000 one-bit pixels stays one bit: its few kilobytes of stored rows
// go in as they are, not hundreds of megabytes of RGB.
TEST(PdfDocument, ALargeOneBitPageStaysSmall) {
  const int side = 8000;
  // 8000 / 8 = 1000 bytes per row, all white; rows 1000 to 1099 get a black run of 200 bytes (1600
  // pixels) starting at byte 100.
  ByteArray rows(static_cast<size_t>(side / 8) * side, 0xFF);
  for (int y = 1000; y < 1100; ++y) std::fill_n(rows.begin() + y * (side / 8) + 100, 200, 0x00);
  ByteArray file = EncodeTestPngRows(side, side, PNG_COLOR_TYPE_GRAY, 1, false, rows);
  ASSERT_LT(file.size(), 64u * 1024);
  TestFolder folder;
  PdfDocument document;
  ASSERT_TRUE(AddPage(document, AddPngImage(document, file)));
  ASSERT_TRUE(document.Save(folder / "scan.pdf"));
  // A PDF under the PNG's size plus 4096 bytes shows that the stored rows went in as they are and
  // were not decoded to RGB.
  EXPECT_LT(ReadWholeFile(folder / "scan.pdf").size(), file.size() + 4096);
  auto pages = ReadWrittenPdf(folder / "scan.pdf");
  ASSERT_TRUE(pages);
  const WrittenImage& image = (*pages)[0].images.at(0);
  EXPECT_EQ(image.bits, 1);
  EXPECT_EQ(image.colourSpace, "/DeviceGray");
  EXPECT_EQ(image.decoded, rows);
}

}  // namespace
