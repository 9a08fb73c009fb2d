/*
 * Tests Picture::FromBytes on images made at run time by GDI+'s own encoders, so no image files
 * are needed. Each of PNG, BMP and JPEG must decode to the right size and keep its bytes, PNG
 * transparency must come through premultiplied, and empty bytes, junk and an unknown resource must
 * give null.
 */
#include "runtime/picture.h"

#include <gdiplus.h>
#include <gtest/gtest.h>

#include <shlwapi.h>

namespace {

// Encodes a 2x1 picture (opaque red, half-transparent blue) with GDI+'s own encoder.
ByteArray Encode(const wchar_t* mime) {
  EnsureGdiplusStarted();
  Gdiplus::Bitmap bitmap(2, 1, PixelFormat32bppARGB);
  bitmap.SetPixel(0, 0, Gdiplus::Color(255, 255, 0, 0));
  bitmap.SetPixel(1, 0, Gdiplus::Color(128, 0, 0, 255));
  // The first call gives the encoder count and the byte size of their descriptions; the buffer
  // holds the ImageCodecInfo records followed by their strings.
  UINT count = 0, size = 0;
  Gdiplus::GetImageEncodersSize(&count, &size);
  std::vector<unsigned char> buffer(size);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  Gdiplus::GetImageEncoders(count, size, codecs);
  ComPtr<IStream> stream(SHCreateMemStream(nullptr, 0));
  for (UINT i = 0; i < count; ++i) {
    // Only the encoder with the matching MIME type saves; with none, the stream stays empty and
    // the test's emptiness check fails.
    if (wcscmp(codecs[i].MimeType, mime) == 0) bitmap.Save(stream.get(), &codecs[i].Clsid, nullptr);
  }
  STATSTG stat{};
  stream->Stat(&stat, STATFLAG_NONAME);
  ByteArray bytes(static_cast<size_t>(stat.cbSize.QuadPart));
  LARGE_INTEGER start{};
  // Saving leaves the position at the end, so the stream is rewound before reading.
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  ULONG read = 0;
  stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
  return bytes;
}

}  // namespace

TEST(Picture, FromPngBmpAndJpegBytes) {
  for (const wchar_t* mime : {L"image/png", L"image/bmp", L"image/jpeg"}) {
    ByteArray bytes = Encode(mime);
    ASSERT_FALSE(bytes.empty());
    auto picture = Picture::FromBytes(bytes);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width(), 2);
    EXPECT_EQ(picture->height(), 1);
    EXPECT_EQ(picture->bytes(), bytes);   // the picture keeps its bytes
    EXPECT_NE(picture->bitmap(), nullptr);
  }
}

TEST(Picture, KeepsTransparencyPremultiplied) {
  auto picture = Picture::FromBytes(Encode(L"image/png"));
  ASSERT_NE(picture, nullptr);
  DIBSECTION dib{};
  ASSERT_EQ(GetObjectA(picture->bitmap(), sizeof(dib), &dib), static_cast<int>(sizeof(dib)));
  const auto* pixels = static_cast<const unsigned char*>(dib.dsBm.bmBits);
  // Pixels are stored as bytes B, G, R, A: pixel 0's red is byte 2 and its alpha byte 3; pixel 1's
  // blue, 255 scaled by 128 / 255, is about 128 at byte 4, with alpha 128 at byte 7.
  EXPECT_EQ(pixels[2], 255);   // red, opaque
  EXPECT_EQ(pixels[3], 255);
  EXPECT_NEAR(pixels[4], 128, 1);   // blue at half coverage
  EXPECT_EQ(pixels[7], 128);
}

TEST(Picture, NotAnImage) {
  EXPECT_EQ(Picture::FromBytes({}), nullptr);
  // Four bytes with no image header must be refused, not decoded.
  EXPECT_EQ(Picture::FromBytes(ByteArray{'n', 'o', 'p', 'e'}), nullptr);
  EXPECT_EQ(Picture::FromResource("没有的图片"), nullptr);
}
