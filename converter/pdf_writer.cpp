#include "converter/pdf_writer.h"

#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "controls/png_decoder.h"
#include "converter/run_leftovers.h"
#include "foundation/files.h"
#include "foundation/handles.h"
#include "foundation/pending_file.h"

namespace {

// libharu copies an image it loads into a chain of 4 KB blocks, and its file writer hands the C
// library every entry and every 4 KB of a stream as a write of its own. Here an image keeps the
// bytes it was made from, and the document goes to the file in pieces of this size: under Wine
// larger writes cost more system time per byte and smaller ones more calls.
constexpr size_t kWriteBytes = 64 * 1024;

// libharu's many small writes gathered into whole pieces for the document's file. Once stop is
// set every write fails, which ends the save.
class PdfOutput {
 public:
  using Sink = std::function<bool(const unsigned char* data, size_t size)>;
  PdfOutput(const Sink& sink, const std::atomic<bool>* stop) : sink_(sink), stop_(stop) {
    staging_.resize(kWriteBytes);
  }
  PdfOutput(const PdfOutput&) = delete;
  PdfOutput& operator=(const PdfOutput&) = delete;

  bool Write(const unsigned char* data, size_t size) {
    if (stop_ && *stop_) return false;
    if (used_ + size > staging_.size() && !Flush()) return false;
    if (size >= staging_.size()) return WriteThrough(data, size);
    std::memcpy(staging_.data() + used_, data, size);
    used_ += size;
    return true;
  }
  bool Flush() {
    bool written = WriteThrough(staging_.data(), used_);
    used_ = 0;
    return written;
  }

 private:
  bool WriteThrough(const unsigned char* data, size_t size) {
    while (size > 0) {
      size_t piece = std::min(size, kWriteBytes);
      if (!sink_(data, piece)) return false;
      data += piece;
      size -= piece;
    }
    return true;
  }

  const Sink& sink_;
  const std::atomic<bool>* stop_;
  ByteArray staging_;
  size_t used_ = 0;
};

// A file of the given name, removed again unless Finish is called and succeeds.
class PdfOutputFile {
 public:
  explicit PdfOutputFile(const wchar_t* path)
      : path_(path),
        file_(CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~PdfOutputFile() {
    if (file_) {
      file_.reset();
      DeleteFileW(path_.c_str());
    }
  }
  PdfOutputFile(const PdfOutputFile&) = delete;
  PdfOutputFile& operator=(const PdfOutputFile&) = delete;

  bool opened() const { return static_cast<bool>(file_); }
  // A piece of at most kWriteBytes.
  bool Write(const unsigned char* data, size_t size) {
    DWORD written = 0;
    return WriteFile(file_.get(), data, static_cast<DWORD>(size), &written, nullptr) && written == size;
  }
  bool Finish() {
    bool closed = CloseHandle(file_.release()) != FALSE;
    if (!closed) DeleteFileW(path_.c_str());
    return closed;
  }

 private:
  std::wstring path_;
  UniqueFile file_;
};

HPDF_STATUS WriteToOutput(HPDF_Stream stream, const HPDF_BYTE* data, HPDF_UINT size) {
  auto* out = static_cast<PdfOutput*>(stream->attr);
  if (out->Write(data, size)) return HPDF_OK;
  return HPDF_SetError(stream->error, HPDF_FILE_IO_ERROR, static_cast<HPDF_STATUS>(GetLastError()));
}

// Deflates the bytes at the given zlib level into a buffer grown as the output comes, so that
// well-compressed pages never ask for their full size twice.
bool Deflate(const unsigned char* data, size_t size, ByteArray* out) {
  z_stream stream{};
  if (deflateInit(&stream, kPdfCompressionLevel) != Z_OK) return false;
  out->assign(std::max<size_t>(size / 16, 4096), 0);
  stream.next_in = const_cast<unsigned char*>(data);
  int result = Z_OK;
  size_t done = 0;
  while (result == Z_OK) {
    if (done == out->size()) out->resize(out->size() + out->size() / 2);
    size_t input = std::min<size_t>(size - (stream.next_in - data), 1u << 30);
    stream.avail_in = static_cast<uInt>(input);
    stream.next_out = out->data() + done;
    stream.avail_out = static_cast<uInt>(std::min<size_t>(out->size() - done, 1u << 30));
    size_t before = stream.avail_out;
    bool last = stream.next_in + input == data + size;
    result = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
    done += before - stream.avail_out;
    if (result == Z_BUF_ERROR) result = Z_OK;   // only room was short
  }
  deflateEnd(&stream);
  out->resize(done);
  return result == Z_STREAM_END;
}

// A PNG decoded to 8-bit samples: colour (grey or RGB) compressed as the image, alpha as its soft
// mask. The colour samples are gathered in place, ahead of where they are read.
HPDF_STATUS PrepareDecodedPng(DecodedImage& decoded, PdfImageStream* image) {
  const int colours = decoded.grey ? 1 : 3, step = colours + (decoded.hasAlpha ? 1 : 0);
  const size_t count = static_cast<size_t>(decoded.width) * static_cast<size_t>(decoded.height);
  image->width = decoded.width;
  image->height = decoded.height;
  image->components = colours;
  ByteArray alpha;
  if (decoded.hasAlpha) {
    alpha.resize(count);
    unsigned char* pixels = decoded.pixels.data();
    for (size_t i = 0; i < count; ++i) {
      for (int c = 0; c < colours; ++c) pixels[i * colours + c] = pixels[i * step + c];
      alpha[i] = pixels[i * step + colours];
    }
  }
  if (!Deflate(decoded.pixels.data(), count * colours, &image->data)) return HPDF_ZLIB_ERROR;
  decoded.pixels = ByteArray();
  if (decoded.hasAlpha) {
    image->softMask = std::make_unique<PdfImageStream>();
    PdfImageStream& mask = *image->softMask;
    mask.width = decoded.width;
    mask.height = decoded.height;
    mask.components = 1;
    if (!Deflate(alpha.data(), alpha.size(), &mask.data)) return HPDF_ZLIB_ERROR;
  }
  return HPDF_OK;
}

}  // namespace

void HPDF_STDCALL PdfWriterErrorHandler(HPDF_STATUS error, HPDF_STATUS, void* userData) {
  auto* document = static_cast<PdfDocument*>(userData);
  if (document->error_ == HPDF_OK) document->error_ = error;
}

bool JpegHasFrameHeader(const ByteArray& bytes, PdfImageStream* image) {
  auto word = [&](size_t at) { return static_cast<unsigned>(bytes[at] << 8 | bytes[at + 1]); };
  if (bytes.size() < 4 || word(0) != 0xFFD8) return false;
  // The segments are walked by their lengths up to the first frame header, finding each marker as
  // decoders do: stray bytes before it (cameras write some) and any number of fill bytes (0xFF)
  // are passed over.
  size_t at = 2;
  for (;;) {
    while (at < bytes.size() && bytes[at] != 0xFF) ++at;
    while (at + 1 < bytes.size() && bytes[at + 1] == 0xFF) ++at;
    if (at + 4 > bytes.size()) return false;
    unsigned marker = word(at);
    if (marker == 0xFF00) {   // not a marker: a stray 0xFF
      at += 2;
      continue;
    }
    if (marker == 0xFF01 || (marker >= 0xFFD0 && marker <= 0xFFD7)) {   // markers without a segment
      at += 2;
      continue;
    }
    if (marker == 0xFFD8 || marker == 0xFFD9 || marker == 0xFFDA) return false;   // no frame before
    unsigned length = word(at + 2);
    if (length < 2) return false;
    if (marker == 0xFFC0 || marker == 0xFFC1 || marker == 0xFFC2 || marker == 0xFFC9) {
      if (length < 8 || at + 2 + 8 > bytes.size()) return false;
      unsigned height = word(at + 5), width = word(at + 7), components = bytes[at + 9];
      bool readable = height > 0 && width > 0 && (components == 1 || components == 3 || components == 4);
      if (readable && image) {
        image->width = static_cast<int>(width);
        image->height = static_cast<int>(height);
        image->bitsPerComponent = bytes[at + 4];
        image->components = static_cast<int>(components);
      }
      return readable;
    }
    // Any other frame kind is one a PDF cannot hold.
    if (marker >= 0xFFC3 && marker <= 0xFFCF && marker != 0xFFC4 && marker != 0xFFC8 && marker != 0xFFCC) {
      return false;
    }
    at += 2 + length;
  }
}

HPDF_STATUS PreparePdfImage(ByteArray bytes, bool png, PdfImageStream* image) {
  *image = PdfImageStream();
  if (!png) {
    if (!JpegHasFrameHeader(bytes, image)) return HPDF_INVALID_JPEG_DATA;
    image->jpeg = true;
    image->data = std::move(bytes);
    return HPDF_OK;
  }
  StoredPng stored;
  if (TakeStoredPng(bytes, &stored)) {
    image->width = stored.width;
    image->height = stored.height;
    image->bitsPerComponent = stored.bitDepth;
    image->components = stored.colours;
    image->palette = std::move(stored.palette);
    image->pngRows = true;
    image->data = std::move(stored.data);
    return HPDF_OK;
  }
  DecodedImage decoded;
  if (!DecodePngPixels(bytes, &decoded, true)) return HPDF_INVALID_PNG_IMAGE;
  bytes = ByteArray();
  return PrepareDecodedPng(decoded, image);
}

PdfDocument::PdfDocument() {
  document_ = HPDF_New(PdfWriterErrorHandler, this);
  if (document_) HPDF_SetCompressionMode(document_, HPDF_COMP_ALL);
}

PdfDocument::~PdfDocument() {
  if (document_) HPDF_Free(document_);
}

void PdfDocument::Fail(HPDF_STATUS error) { PdfWriterErrorHandler(error, 0, this); }

void PdfDocument::ClearError() {
  if (document_) HPDF_ResetError(document_);
  error_ = HPDF_OK;
}

HPDF_Dict PdfDocument::NewImageDict(PdfImageStream& image) {
  HPDF_MMgr mmgr = document_->mmgr;
  HPDF_Dict dict = HPDF_DictStream_New(mmgr, document_->xref);
  if (!dict) return nullptr;
  dict->header.obj_class |= HPDF_OSUBCLASS_XOBJECT;
  HPDF_STATUS status = HPDF_Dict_AddName(dict, "Type", "XObject");
  status += HPDF_Dict_AddName(dict, "Subtype", "Image");
  status += HPDF_Dict_AddNumber(dict, "Width", image.width);
  status += HPDF_Dict_AddNumber(dict, "Height", image.height);
  const char* device = image.components == 1 ? "DeviceGray" : image.components == 4 ? "DeviceCMYK" : "DeviceRGB";
  if (image.palette.empty()) {
    status += HPDF_Dict_AddName(dict, "ColorSpace", device);
  } else {
    HPDF_Array indexed = HPDF_Array_New(mmgr);
    status += HPDF_Dict_Add(dict, "ColorSpace", indexed);
    if (indexed) {
      status += HPDF_Array_AddName(indexed, "Indexed");
      status += HPDF_Array_AddName(indexed, "DeviceRGB");
      status += HPDF_Array_AddNumber(indexed, static_cast<HPDF_INT32>(image.palette.size() / 3 - 1));
      status += HPDF_Array_Add(indexed, HPDF_Binary_New(mmgr, image.palette.data(),
                                                        static_cast<HPDF_UINT>(image.palette.size())));
    }
  }
  status += HPDF_Dict_AddNumber(dict, "BitsPerComponent", image.bitsPerComponent);
  if (image.jpeg && image.components == 4) {
    // As libharu marks a four-component JPEG: Adobe's inverted CMYK.
    HPDF_Array decode = HPDF_Array_New(mmgr);
    status += HPDF_Dict_Add(dict, "Decode", decode);
    for (int i = 0; decode && i < 8; ++i) status += HPDF_Array_AddNumber(decode, i % 2 ? 0 : 1);
  }
  if (image.pngRows) {
    HPDF_Dict parameters = HPDF_Dict_New(mmgr);
    status += HPDF_Dict_Add(dict, "DecodeParms", parameters);
    if (parameters) {
      status += HPDF_Dict_AddNumber(parameters, "Predictor", 15);
      status += HPDF_Dict_AddNumber(parameters, "Colors", image.components);
      status += HPDF_Dict_AddNumber(parameters, "BitsPerComponent", image.bitsPerComponent);
      status += HPDF_Dict_AddNumber(parameters, "Columns", image.width);
    }
  }
  // The stream reads the image's own bytes, kept by the document, instead of libharu's copy.
  StoredStream& stored = streams_.emplace_back(StoredStream{std::move(image.data), 0});
  HPDF_Stream reader = HPDF_CallbackReader_New(
      mmgr,
      [](HPDF_Stream stream, HPDF_BYTE* out, HPDF_UINT* size) {
        auto* from = static_cast<StoredStream*>(stream->attr);
        HPDF_UINT wanted = *size;
        *size = static_cast<HPDF_UINT>(std::min<size_t>(wanted, from->bytes.size() - from->at));
        std::memcpy(out, from->bytes.data() + from->at, *size);
        from->at += *size;
        return static_cast<HPDF_STATUS>(*size < wanted ? HPDF_STREAM_EOF : HPDF_OK);
      },
      [](HPDF_Stream stream, HPDF_INT position, HPDF_WhenceMode) {
        static_cast<StoredStream*>(stream->attr)->at = static_cast<size_t>(position);
        return HPDF_STATUS{HPDF_OK};
      },
      [](HPDF_Stream stream) { return static_cast<HPDF_INT32>(static_cast<StoredStream*>(stream->attr)->at); },
      [](HPDF_Stream stream) { return static_cast<HPDF_UINT32>(static_cast<StoredStream*>(stream->attr)->bytes.size()); },
      &stored);
  if (!reader) return nullptr;
  HPDF_Stream_Free(dict->stream);
  dict->stream = reader;
  if (image.jpeg) {
    dict->filter = HPDF_STREAM_FILTER_DCT_DECODE;
  } else {
    // Already compressed: libharu writes it as it is and the filter entry is written here, since
    // libharu names a Flate filter only for streams it compresses itself.
    dict->filter = HPDF_STREAM_FILTER_NONE;
    dict->write_fn = [](HPDF_Dict, HPDF_Stream stream) { return HPDF_Stream_WriteStr(stream, "/Filter /FlateDecode\012"); };
  }
  return status == HPDF_OK ? dict : nullptr;
}

HPDF_Image PdfDocument::AddImage(PdfImageStream image) {
  if (!ok()) return nullptr;
  HPDF_Dict picture = NewImageDict(image);
  HPDF_Dict mask = picture && image.softMask ? NewImageDict(*image.softMask) : nullptr;
  if (!picture || (image.softMask && (!mask || HPDF_Image_AddSMask(picture, mask) != HPDF_OK))) {
    HPDF_CheckError(&document_->error);
    Fail(HPDF_INVALID_IMAGE);
    return nullptr;
  }
  return picture;
}

bool PdfDocument::WriteTo(const std::function<bool(const unsigned char*, size_t)>& sink,
                          const std::atomic<bool>* stop) {
  PdfOutput out(sink, stop);
  HPDF_Stream stream = HPDF_CallbackWriter_New(document_->mmgr, WriteToOutput, &out);
  if (!stream) {
    HPDF_CheckError(&document_->error);
    Fail(HPDF_FAILD_TO_ALLOC_MEM);
    return false;
  }
  // libharu saves into the document's own stream when it has one.
  document_->stream = stream;
  HPDF_SaveToStream(document_);
  document_->stream = nullptr;
  HPDF_Stream_Free(stream);
  if (ok() && out.Flush()) return true;
  Fail(HPDF_FILE_IO_ERROR);
  return false;
}

bool PdfDocument::Save(const std::string& path) {
  if (!ok()) return false;
  PdfOutputFile file(AsWide(AnsiToUtf16(path)));
  // A name that could not be opened is left alone: it may be someone else's.
  if (!file.opened()) {
    Fail(HPDF_FILE_OPEN_ERROR);
    return false;
  }
  if (!WriteTo([&](const unsigned char* data, size_t size) { return file.Write(data, size); }, nullptr)) {
    return false;
  }
  if (file.Finish()) return true;
  Fail(HPDF_FILE_IO_ERROR);
  return false;
}

bool PdfDocument::SaveUnderFreeName(const std::string& resultBase, const std::atomic<bool>* stop) {
  if (!ok()) return false;
  PendingFile file(AsWide(AnsiToUtf16(GetDirectoryPart(resultBase))), OwnedPendingName);
  if (!file.ok()) {
    Fail(HPDF_FILE_OPEN_ERROR);
    return false;
  }
  auto write = [&](const unsigned char* data, size_t size) {
    return file.Write(data, static_cast<DWORD>(size));
  };
  if (!WriteTo(write, stop)) return false;
  if (file.CommitAsFirstFree(AsWide(AnsiToUtf16(resultBase)), L".pdf")) return true;
  Fail(HPDF_FILE_IO_ERROR);
  return false;
}
