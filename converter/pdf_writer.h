// PDF documents written with libharu, and the images they take: JPEG files embedded unchanged and
// decoded pixels (PNG files) compressed, with transparency as a soft mask. libharu keeps a
// document's first error and then refuses further work on it; each document records that error so
// that its owner can tell a written document from a lost one, and can go on after a page that
// failed.
#pragma once

#include <hpdf.h>

#include <string>

#include "controls/png_decoder.h"
#include "foundation/text.h"

// The error callback of every document: records the first error in the PdfDocument given as user
// data. It must return (libharu has no way back from the callback but returning).
void HPDF_STDCALL PdfWriterErrorHandler(HPDF_STATUS error, HPDF_STATUS detail, void* userData);

// One libharu document, every stream compressed; freed with the object. Neither copied nor moved:
// libharu holds the object's address for its error callback.
class PdfDocument {
 public:
  PdfDocument();
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  HPDF_Doc get() const { return document_; }
  bool ok() const { return document_ && error_ == HPDF_OK; }   // created, and no error since
  HPDF_STATUS error() const { return document_ ? error_ : HPDF_FAILD_TO_ALLOC_MEM; }
  // Forgets an error so that the document takes further pages.
  void ClearError();
  // True when the whole document was written; a file left half-written is removed.
  bool Save(const std::string& path);

 private:
  friend void HPDF_STDCALL PdfWriterErrorHandler(HPDF_STATUS, HPDF_STATUS, void*);
  HPDF_Doc document_ = nullptr;
  HPDF_STATUS error_ = HPDF_OK;
};

// Address of the first byte, for libharu's load-from-memory calls.
const HPDF_BYTE* ImageBytesAddress(const ByteArray& bytes);

// True when the bytes start a JPEG whose frame header libharu reads (baseline, extended,
// progressive or arithmetic frames) and that header gives a size and 1, 3 or 4 components.
// libharu embeds a JPEG without one as an image of no size, which makes a broken PDF.
bool JpegHasFrameHeader(const ByteArray& bytes);

// The image added to the document, or nullptr with the document's error set (kept by the caller
// or cleared). JPEG bytes go in unchanged after JpegHasFrameHeader; PNG bytes through
// DecodePngPixels.
HPDF_Image AddJpegImage(PdfDocument& document, const ByteArray& jpeg);
HPDF_Image AddPixelImage(PdfDocument& document, const DecodedImage& image);
HPDF_Image AddPngImage(PdfDocument& document, const ByteArray& png);
