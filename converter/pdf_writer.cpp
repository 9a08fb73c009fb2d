#include "converter/pdf_writer.h"

#include <windows.h>

#include "foundation/text.h"

void HPDF_STDCALL PdfWriterErrorHandler(HPDF_STATUS error, HPDF_STATUS, void* userData) {
  auto* document = static_cast<PdfDocument*>(userData);
  if (document->error_ == HPDF_OK) document->error_ = error;
}

PdfDocument::PdfDocument() {
  document_ = HPDF_New(PdfWriterErrorHandler, this);
  if (document_) HPDF_SetCompressionMode(document_, HPDF_COMP_ALL);
}

PdfDocument::~PdfDocument() {
  if (document_) HPDF_Free(document_);
}

void PdfDocument::ClearError() {
  if (document_) HPDF_ResetError(document_);
  error_ = HPDF_OK;
}

bool PdfDocument::Save(const std::string& path) {
  if (!ok()) return false;
  HPDF_SaveToFile(document_, path.c_str());
  if (ok()) return true;
  // Only a file this call opened is removed; a name it could not open may be someone else's.
  if (error_ != HPDF_FILE_OPEN_ERROR) DeleteFileW(AsWide(AnsiToUtf16(path)));
  return false;
}

const HPDF_BYTE* ImageBytesAddress(const ByteArray& bytes) { return bytes.data(); }

bool JpegHasFrameHeader(const ByteArray& bytes) {
  auto word = [&](size_t at) { return static_cast<unsigned>(bytes[at] << 8 | bytes[at + 1]); };
  if (bytes.size() < 4 || word(0) != 0xFFD8) return false;
  // The segments are walked the way libharu walks them, so that the frame header found here is
  // the one it will read.
  size_t at = 2;
  while (at + 4 <= bytes.size()) {
    unsigned marker = word(at);
    unsigned length = word(at + 2);
    if ((marker & 0xFF00) != 0xFF00 || length < 2) return false;
    if (marker == 0xFFC0 || marker == 0xFFC1 || marker == 0xFFC2 || marker == 0xFFC9) {
      if (length < 8 || at + 2 + 8 > bytes.size()) return false;
      unsigned height = word(at + 5), width = word(at + 7), components = bytes[at + 9];
      return height > 0 && width > 0 && (components == 1 || components == 3 || components == 4);
    }
    // Any other frame kind is one libharu cannot embed.
    if (marker >= 0xFFC3 && marker <= 0xFFCF && marker != 0xFFC4 && marker != 0xFFC8 && marker != 0xFFCC) {
      return false;
    }
    at += 2 + length;
  }
  return false;
}

HPDF_Image AddJpegImage(PdfDocument& document, const ByteArray& jpeg) {
  if (!document.ok()) return nullptr;
  if (!JpegHasFrameHeader(jpeg)) {
    PdfWriterErrorHandler(HPDF_INVALID_JPEG_DATA, 0, &document);
    return nullptr;
  }
  return HPDF_LoadJpegImageFromMem(document.get(), ImageBytesAddress(jpeg), static_cast<HPDF_UINT>(jpeg.size()));
}

HPDF_Image AddPixelImage(PdfDocument& document, const DecodedImage& image) {
  if (!document.ok()) return nullptr;
  auto width = static_cast<HPDF_UINT>(image.width), height = static_cast<HPDF_UINT>(image.height);
  if (!image.hasAlpha) {
    return HPDF_LoadRawImageFromMem(document.get(), ImageBytesAddress(image.pixels), width, height,
                                    HPDF_CS_DEVICE_RGB, 8);
  }
  size_t count = static_cast<size_t>(image.width) * image.height;
  ByteArray colour(count * 3), alpha(count);
  for (size_t i = 0; i < count; ++i) {
    colour[i * 3] = image.pixels[i * 4];
    colour[i * 3 + 1] = image.pixels[i * 4 + 1];
    colour[i * 3 + 2] = image.pixels[i * 4 + 2];
    alpha[i] = image.pixels[i * 4 + 3];
  }
  HPDF_Image picture = HPDF_LoadRawImageFromMem(document.get(), ImageBytesAddress(colour), width, height,
                                                HPDF_CS_DEVICE_RGB, 8);
  HPDF_Image mask = HPDF_LoadRawImageFromMem(document.get(), ImageBytesAddress(alpha), width, height,
                                             HPDF_CS_DEVICE_GRAY, 8);
  if (!picture || !mask || HPDF_Image_AddSMask(picture, mask) != HPDF_OK) return nullptr;
  return picture;
}

HPDF_Image AddPngImage(PdfDocument& document, const ByteArray& png) {
  if (!document.ok()) return nullptr;
  DecodedImage image;
  if (!DecodePngPixels(png, &image)) {
    PdfWriterErrorHandler(HPDF_INVALID_PNG_IMAGE, 0, &document);
    return nullptr;
  }
  return AddPixelImage(document, image);
}
