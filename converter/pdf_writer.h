// PDF documents written with libharu, and the images they take: JPEG files embedded unchanged and
// PNG files lossless, with transparency as a soft mask. An image is made ready apart from any
// document (PreparePdfImage, on any thread), so that files are read, checked and compressed in
// parallel; the document then takes its bytes as they are and only writes them when saved, in a
// few large pieces. libharu keeps a document's first error and then refuses further work on it;
// each document records that error so that its owner can tell a written document from a lost one,
// and can go on after a page that failed.
#pragma once

#include <hpdf.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "foundation/text.h"

// The error callback of every document: records the first error in the PdfDocument given as user
// data. It must return (libharu has no way back from the callback but returning).
void HPDF_STDCALL PdfWriterErrorHandler(HPDF_STATUS error, HPDF_STATUS detail, void* userData);

// An image stream as the document will hold it: the bytes and the entries that describe them.
struct PdfImageStream {
  int width = 0, height = 0;
  int bitsPerComponent = 8;
  int components = 3;          // 1 grey (or palette index), 3 RGB, 4 CMYK
  ByteArray palette;           // RGB triples: an indexed image
  bool jpeg = false;           // DCTDecode; otherwise FlateDecode
  bool pngRows = false;        // Flate data of PNG rows, each led by its filter type
  ByteArray data;
  std::unique_ptr<PdfImageStream> softMask;   // grey, 8 bits, Flate
};

// The zlib level of every stream compressed here: libharu's own (zlib's default).
inline constexpr int kPdfCompressionLevel = -1;

// True when the bytes start a JPEG with a frame header of a kind a PDF can hold (baseline,
// extended, progressive or arithmetic frames) that gives a size and 1, 3 or 4 components, found
// through its segments and any fill bytes before their markers. A JPEG without one would be an
// image of no size, which makes a broken PDF. The frame's entries go to image when given.
bool JpegHasFrameHeader(const ByteArray& bytes, PdfImageStream* image = nullptr);

// Makes a file's bytes ready as an image: a JPEG taken as it is (HPDF_INVALID_JPEG_DATA without a
// frame header), a PNG's stored rows taken as they are where a PDF reads them so (not interlaced,
// no transparency, at most 8 bits a sample; grey and one-bit images stay so), any other PNG
// decoded and compressed, grey kept grey and alpha as a soft mask (HPDF_INVALID_PNG_IMAGE when it
// does not decode). The bytes are moved into the image, never copied. Touches no document, so any
// thread may call it.
HPDF_STATUS PreparePdfImage(ByteArray bytes, bool png, PdfImageStream* image);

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
  // Records an error found outside libharu as the document's own.
  void Fail(HPDF_STATUS error);
  // Forgets an error so that the document takes further pages.
  void ClearError();
  // The image added to the document, its bytes kept until the document is freed; nullptr with the
  // document's error set.
  HPDF_Image AddImage(PdfImageStream image);
  // True when the whole document was written; a file left half-written is removed.
  bool Save(const std::string& path);
  // Writes the document to a pending file beside resultBase and moves it, once whole, to
  // resultBase + ".pdf", or the first free "resultBase - 2.pdf", "resultBase - 3.pdf", ...: nothing
  // that holds one of these names (a folder too) is replaced, and a save cut short (a failed write,
  // stop set, the program's end) leaves nothing under them. False when it was not written whole.
  bool SaveUnderFreeName(const std::string& resultBase, const std::atomic<bool>* stop = nullptr);

 private:
  friend void HPDF_STDCALL PdfWriterErrorHandler(HPDF_STATUS, HPDF_STATUS, void*);
  // The bytes of one image stream and where libharu's reader of them stands.
  struct StoredStream {
    ByteArray bytes;
    size_t at = 0;
  };
  HPDF_Dict NewImageDict(PdfImageStream& image);
  // Writes the whole document through sink in large pieces; false with the document's error set
  // when a piece could not be written or stop was set.
  bool WriteTo(const std::function<bool(const unsigned char* data, size_t size)>& sink,
               const std::atomic<bool>* stop);

  HPDF_Doc document_ = nullptr;
  HPDF_STATUS error_ = HPDF_OK;
  std::deque<StoredStream> streams_;   // a deque: libharu's readers hold their addresses
};
