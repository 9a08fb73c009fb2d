// Pages of the images-to-PDF run from damaged, turned and extreme photos: a JPEG is embedded only
// when its data decodes, a photo stands the way its EXIF orientation shows it (checked by
// rendering the written page with the program folder's pdf.exe and reading its PNG with libpng),
// and no image is drawn with a side below one unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "controls/image_codec.h"
#include "controls/png_decoder.h"
#include "converter/converter_test_support.h"
#include "converter/image_orientation.h"
#include "converter/image_page_layout.h"
#include "converter/image_to_pdf_run.h"
#include "converter/jpeg_check.h"
#include "converter/jpeg_fixtures_test_support.h"
#include "foundation/files.h"
#include "converter/pdf_reader_test_support.h"
#include "converter/pdf_run.h"
#include "tests/test_folder.h"

namespace {

// A white picture with a red block in its top-left corner and a blue one in its top-right, as
// stored; rows from the top, RGB.
ByteArray MarkedPixels(int width, int height, int block) {
  ByteArray rgb;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      bool top = y < block;
      if (top && x < block) {
        rgb.insert(rgb.end(), {230, 20, 20});
      } else if (top && x >= width - block) {
        rgb.insert(rgb.end(), {20, 20, 230});
      } else {
        rgb.insert(rgb.end(), {255, 255, 255});
      }
    }
  }
  return rgb;
}

// An EXIF block holding only the orientation, in Motorola ("MM") or Intel ("II") byte order,
// inserted after the start marker.
ByteArray WithOrientation(const ByteArray& jpeg, int orientation, bool intel = false) {
  ByteArray tiff = intel ? ByteArray{'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0,
                                     static_cast<unsigned char>(orientation), 0, 0, 0, 0, 0, 0, 0}
                         : ByteArray{'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1,
                                     0, static_cast<unsigned char>(orientation), 0, 0, 0, 0, 0, 0};
  ByteArray app1{0xFF, 0xE1, 0, static_cast<unsigned char>(2 + 6 + tiff.size()), 'E', 'x', 'i', 'f', 0, 0};
  app1.insert(app1.end(), tiff.begin(), tiff.end());
  ByteArray out(jpeg.begin(), jpeg.begin() + 2);
  out.insert(out.end(), app1.begin(), app1.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

bool Decodes(const ByteArray& jpeg) { return QhJpegDataDecodes(jpeg.data(), jpeg.size()) != 0; }

// The bytes written as "<name>.jpg" and added to a new document as an A4 page: whether they became
// a page. A refused file leaves no empty page behind.
bool AddedAsPage(const TestFolder& folder, const std::string& name, const ByteArray& bytes, PdfDocument& document) {
  std::string path = folder / (name + ".jpg");
  EXPECT_TRUE(WriteWholeFile(AsWide(AnsiToUtf16(path)), bytes.data(), bytes.size()));
  ImageToPdfSettings settings;
  settings.pageSize = kA4Page;
  bool added = AddImagePage(document, path, settings);
  if (!added) EXPECT_EQ(HPDF_GetCurrentPage(document.get()), nullptr);
  return added;
}

// The document saved as "<name>.pdf" and read back with the PDF structure library: its one
// page's one image.
std::optional<WrittenImage> SavedOnlyImage(const TestFolder& folder, const std::string& name, PdfDocument& document) {
  std::string pdf = folder / (name + ".pdf");
  if (!document.Save(pdf)) return std::nullopt;
  auto pages = ReadWrittenPdf(pdf);
  if (!pages || pages->size() != 1 || (*pages)[0].images.size() != 1) return std::nullopt;
  return (*pages)[0].images[0];
}

}  // namespace

// JPEGs made damaged from a good one, each kind of damage that leaves the frame header readable:
// none of them is embedded; undamaged baseline and progressive ones are, bytes unchanged.
TEST(JpegCheck, OnlyDataThatDecodesIsEmbedded) {
  const ByteArray good = EncodeTestJpeg(96, 64);
  const ByteArray progressive = EncodeTestJpegPixels(MarkedPixels(96, 64, 16), 96, 64, true);
  const size_t sof = FindMarker(good, 0xC0), dht = FindMarker(good, 0xC4), dqt = FindMarker(good, 0xDB);
  const size_t sos = FindMarker(good, 0xDA);
  const size_t app0 = FindMarker(good, 0xE0);
  ByteArray withoutTables = good;
  withoutTables.erase(withoutTables.begin() + dqt, withoutTables.begin() + dqt + 2 + (good[dqt + 2] << 8 | good[dqt + 3]));
  const struct {
    const char* name;
    ByteArray bytes;
    bool decodes;
  } cases[] = {
      {"baseline", good, true},
      {"progressive", progressive, true},
      {"with an orientation", WithOrientation(good, 6), true},
      {"with bytes after its end", [&] { ByteArray b = good; b.insert(b.end(), 100, 0x5A); return b; }(), true},
      {"cut inside the scan", ByteArray(good.begin(), good.begin() + (sos + good.size()) / 2), false},
      {"progressive cut after its first scan",
       ByteArray(progressive.begin(), progressive.begin() + FindMarker(progressive, 0xDA, FindMarker(progressive, 0xDA) + 2)),
       false},
      {"without its end marker", ByteArray(good.begin(), good.end() - 2), false},
      {"Huffman table counting more than 256 codes", Changed(good, dht + 5, {0xFF, 0xFF}), false},
      {"Huffman table of class 5", Changed(good, dht + 4, {0x50}), false},
      {"quantisation table number 5", Changed(good, dqt + 4, {0x05}), false},
      {"no luminance quantisation table", withoutTables, false},
      {"precision 0", Changed(good, sof + 4, {0}), false},
      {"precision 12", Changed(good, sof + 4, {12}), false},
      {"frame header length 0xFFFF", Changed(good, sof + 2, {0xFF, 0xFF}), false},
      {"APP0 length 0xFFFF", Changed(good, app0 + 2, {0xFF, 0xFF}), false},
      {"arithmetic coding", Changed(good, sof + 1, {0xC9}), false},
      {"start marker only", ByteArray{0xFF, 0xD8, 0xFF, 0xD9}, false},
  };
  TestFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decodes(c.bytes), c.decodes);
    PdfDocument document;
    EXPECT_EQ(AddedAsPage(folder, c.name, c.bytes, document), c.decodes);
    if (!c.decodes) continue;
    auto image = SavedOnlyImage(folder, c.name, document);
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->raw == c.bytes) << "the embedded bytes are not the file's";
  }
}

// JPEG data that runs out, with or without an end marker after it, and sound files with what
// cameras and other writers put in them: only the sound ones are embedded, bytes unchanged, the
// image's size as its header gives it, in a PDF the PDF structure library reads.
TEST(JpegCheck, DataThatRunsOutIsRefused) {
  TestFolder folder;
  for (const JpegFixture& c : DataRunsOutFixtures()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decodes(c.bytes), c.decodes);
    PdfDocument document;
    EXPECT_EQ(AddedAsPage(folder, c.name, c.bytes, document), c.decodes);
    if (!c.decodes) {
      EXPECT_EQ(document.error(), HPDF_STATUS{HPDF_INVALID_JPEG_DATA});
      continue;
    }
    auto image = SavedOnlyImage(folder, c.name, document);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->filter, "/DCTDecode");
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, c.height);
    EXPECT_TRUE(image->raw == c.bytes) << "the embedded bytes are not the file's";
  }
}

TEST(JpegExifOrientation, ReadsTheTagInEitherByteOrder) {
  const ByteArray good = EncodeTestJpeg(16, 16);
  for (int orientation = 1; orientation <= 8; ++orientation) {
    EXPECT_EQ(JpegExifOrientation(WithOrientation(good, orientation)), orientation);
    EXPECT_EQ(JpegExifOrientation(WithOrientation(good, orientation, true)), orientation);
  }
  ByteArray cut = WithOrientation(good, 6);
  cut[5] = 12;   // the segment ends before the directory's entry
  const struct {
    const char* name;
    ByteArray bytes;
  } none[] = {
      {"no EXIF block", good},
      {"value 0", WithOrientation(good, 0)},
      {"value 9", WithOrientation(good, 9)},
      {"cut directory", cut},
      {"not a JPEG", ByteArray{1, 2, 3, 4, 5, 6}},
      {"empty", {}},
  };
  for (const auto& c : none) EXPECT_EQ(JpegExifOrientation(c.bytes), 1) << c.name;
}

// Each orientation drawn into a 10 x 20 rectangle at 100, 200: the image's unit square lands on
// the rectangle exactly, whatever the turn.
TEST(OrientedPlacement, EveryOrientationFillsTheRectangle) {
  for (int orientation = 0; orientation <= 9; ++orientation) {
    PlacementMatrix m = OrientedPlacement(orientation, 100, 200, 10, 20);
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (double u : {0.0, 1.0}) {
      for (double v : {0.0, 1.0}) {
        double x = m.a * u + m.c * v + m.e, y = m.b * u + m.d * v + m.f;
        minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
      }
    }
    EXPECT_EQ(minX, 100) << orientation;
    EXPECT_EQ(maxX, 110) << orientation;
    EXPECT_EQ(minY, 200) << orientation;
    EXPECT_EQ(maxY, 220) << orientation;
  }
  EXPECT_EQ(OrientedPlacement(1, 7, 8, 30, 40), (PlacementMatrix{30, 0, 0, 40, 7, 8}));
  EXPECT_EQ(OrientedPlacement(42, 7, 8, 30, 40), OrientedPlacement(1, 7, 8, 30, 40));
}

// A 128 x 64 photo with a red block at its stored top left and a blue one at its top right, in
// every EXIF orientation, on a page of its own size: the page rendered by pdf.exe shows the
// blocks where a photo viewer shows them, and the JPEG bytes are embedded unchanged.
TEST(ImagePages, EveryOrientationRendersAsShown) {
  enum Corner { kTopLeft, kTopRight, kBottomLeft, kBottomRight };
  const struct {
    int orientation;
    Corner red, blue;
  } cases[] = {
      {1, kTopLeft, kTopRight},    {2, kTopRight, kTopLeft},     {3, kBottomRight, kBottomLeft},
      {4, kBottomLeft, kBottomRight}, {5, kTopLeft, kBottomLeft}, {6, kTopRight, kBottomRight},
      {7, kBottomRight, kTopRight}, {8, kBottomLeft, kTopLeft},
  };
  const int width = 128, height = 64, block = 32;
  const ByteArray plain = EncodeTestJpegPixels(MarkedPixels(width, height, block), width, height);
  TestFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orientation);
    std::string name = "turned " + std::to_string(c.orientation);
    ByteArray jpeg = WithOrientation(plain, c.orientation);
    std::string path = folder / (name + ".jpg");
    ASSERT_TRUE(WriteWholeFile(AsWide(AnsiToUtf16(path)), jpeg.data(), jpeg.size()));
    PdfDocument document;
    ASSERT_TRUE(AddImagePage(document, path, ImageToPdfSettings()));
    std::string pdf = folder / (name + ".pdf");
    ASSERT_TRUE(document.Save(pdf));
    auto pages = ReadWrittenPdf(pdf);
    ASSERT_TRUE(pages && pages->size() == 1u);
    ASSERT_EQ((*pages)[0].images.size(), 1u);
    EXPECT_TRUE((*pages)[0].images[0].raw == jpeg);
    bool turned = c.orientation >= 5;
    EXPECT_EQ((*pages)[0].width, turned ? height : width);
    EXPECT_EQ((*pages)[0].height, turned ? width : height);

    PdfRowJob job;
    job.programFolder = ConverterUnderTest::TestProgramFolder();
    job.pdfPath = pdf;
    job.outputFolder = folder.path();
    job.format = "png";
    job.dpi = 72;
    job.first = job.last = "1";
    ASSERT_TRUE(ConvertPdfFile(job));
    ByteArray file;
    ASSERT_TRUE(ReadFileBytes(folder / (name + "\\" + name + "_0001.png"), &file));
    DecodedImage page;
    ASSERT_TRUE(DecodePngPixels(file, &page));
    ASSERT_EQ(page.width, turned ? height : width);
    ASSERT_EQ(page.height, turned ? width : height);
    const int channels = page.hasAlpha ? 4 : 3;
    auto colourAt = [&](Corner corner) {
      int x = corner == kTopLeft || corner == kBottomLeft ? block / 2 : page.width - block / 2;
      int y = corner == kTopLeft || corner == kTopRight ? block / 2 : page.height - block / 2;
      const unsigned char* rgb = &page.pixels[(static_cast<size_t>(y) * page.width + x) * channels];
      if (rgb[0] > 180 && rgb[1] < 90 && rgb[2] < 90) return 'r';
      if (rgb[2] > 180 && rgb[0] < 90 && rgb[1] < 90) return 'b';
      if (rgb[0] > 200 && rgb[1] > 200 && rgb[2] > 200) return 'w';
      return '?';
    };
    for (Corner corner : {kTopLeft, kTopRight, kBottomLeft, kBottomRight}) {
      char expected = corner == c.red ? 'r' : corner == c.blue ? 'b' : 'w';
      EXPECT_EQ(colourAt(corner), expected) << "corner " << corner;
    }
  }
}

// A phone photo taken upright (stored 1600 x 1200, orientation 6) on A4 with automatic orientation
// and wide margins gets the portrait page of a 1200 x 1600 image, drawn turned into its rectangle.
TEST(ImagePages, AnUprightPhotoGetsAnUprightPage) {
  TestFolder folder;
  ByteArray jpeg = WithOrientation(EncodeTestJpeg(1600, 1200), 6);
  std::string path = folder / "phone.jpg";
  ASSERT_TRUE(WriteWholeFile(AsWide(AnsiToUtf16(path)), jpeg.data(), jpeg.size()));
  PdfDocument document;
  ImageToPdfSettings settings;
  settings.pageSize = kA4Page;
  settings.margins = kWideMargins;
  ASSERT_TRUE(AddImagePage(document, path, settings));
  ASSERT_TRUE(document.Save(folder / "phone.pdf"));
  auto pages = ReadWrittenPdf(folder / "phone.pdf");
  ASSERT_TRUE(pages && pages->size() == 1u);
  EXPECT_EQ((*pages)[0].width, 595);
  EXPECT_EQ((*pages)[0].height, 842);
  // The rectangle 29.25, 63.375, 536.5 x 715.25, the image turned a quarter clockwise into it.
  EXPECT_EQ((*pages)[0].matrix, (std::vector<double>{0, -715.25, 536.5, 0, 29.25, 778.625}));
}

// A 14400 x 3 strip on A4 and A3: drawn one pixel (0.75 pt) high across the whole page, never 0,
// and centred.
TEST(ImagePages, AThinStripIsDrawnAtLeastOnePixelHigh) {
  TestFolder folder;
  const struct {
    int pageSize;
    std::vector<double> matrix;
  } cases[] = {{kA4Page, {842, 0, 0, 0.75, 0, 297.125}}, {kA3Page, {1191, 0, 0, 0.75, 0, 420.625}}};
  std::string path = folder / "strip.png";
  ByteArray png = EncodeTestPng(14400, 3, 3);
  ASSERT_TRUE(WriteWholeFile(AsWide(AnsiToUtf16(path)), png.data(), png.size()));
  for (const auto& c : cases) {
    PdfDocument document;
    ImageToPdfSettings settings;
    settings.pageSize = c.pageSize;
    ASSERT_TRUE(AddImagePage(document, path, settings));
    std::string pdf = folder / ("strip " + std::to_string(c.pageSize) + ".pdf");
    ASSERT_TRUE(document.Save(pdf));
    auto pages = ReadWrittenPdf(pdf);
    ASSERT_TRUE(pages && pages->size() == 1u);
    EXPECT_EQ((*pages)[0].matrix, c.matrix) << c.pageSize;
  }
}
