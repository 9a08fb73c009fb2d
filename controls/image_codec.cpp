#include "controls/image_codec.h"

#include <objbase.h>
#include <gdiplus.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <optional>

#include "controls/dib_bitmap.h"
#include "foundation/files.h"
#include "foundation/handles.h"
#include "runtime/picture.h"

namespace {

namespace gp = Gdiplus::DllExports;
using Gdiplus::GpBitmap;
using Gdiplus::GpImage;

using UniqueGpImage = UniqueOwner<HandleTraits<GpImage*, NullValue<GpImage*>, gp::GdipDisposeImage>>;
using UniqueGpBitmap =
    UniqueOwner<HandleTraits<GpBitmap*, NullValue<GpBitmap*>, gp::GdipDisposeImage>>;

class GlobalLockScope {
 public:
  explicit GlobalLockScope(HGLOBAL block) : block_(block), data_(block ? GlobalLock(block) : nullptr) {}
  ~GlobalLockScope() { if (data_) GlobalUnlock(block_); }
  GlobalLockScope(const GlobalLockScope&) = delete;
  GlobalLockScope& operator=(const GlobalLockScope&) = delete;
  const unsigned char* data() const { return static_cast<const unsigned char*>(data_); }

 private:
  HGLOBAL block_;
  void* data_;
};

UniqueHglobal CopyToGlobal(const ByteArray& bytes) {
  UniqueHglobal block(GlobalAlloc(GMEM_MOVEABLE, bytes.size()));
  if (!block) return block;
  void* data = GlobalLock(block.get());
  if (!data) return UniqueHglobal();
  memcpy(data, bytes.data(), bytes.size());
  GlobalUnlock(block.get());
  return block;
}

struct Signature {
  const char* prefix;
  const char* type;
};

// First match wins: JPEG before everything, EMF before the prefixes made of zero bytes.
constexpr Signature kSignatures[] = {
    {"FFD8FF", "JPEG"},
    {"89504E470D0A1A0A0000000D49484452", "PNG"},
    {"47494638", "GIF"},
    {"49492A00", "TIFF"},
    {"4D4D002A", "TIFF"},
    {"424D", "BMP"},
    {"0A", "PCX"},
    {"3C", "SVG"},
    {"38425053000100000000000000", "PSD"},
    {"465753", "SWF"},
    {"D7CDC69A0000", "WMF"},
    {"01000000", "EMF"},
    {"C5D0D3C6", "EPS"},
    {"0000020000", "TGA"},
    {"0000100000", "TGA"},
    {"00000100", "ICO"},
    {"00000200", "CUR"},
    {"52494646", "RIFF"},
    {"464F524D", "IFF"},
};

std::string TypeOfSignature(const std::string& signature) {
  for (const Signature& entry : kSignatures) {
    if (signature.compare(0, strlen(entry.prefix), entry.prefix) != 0) continue;
    // Every RIFF container that does not say WEBP at bytes 9 to 12 counts as an animated cursor.
    if (strcmp(entry.type, "RIFF") == 0) {
      return signature.compare(16, 8, "57454250") == 0 ? "WEBP" : "ANI";
    }
    return entry.type;
  }
  return {};
}

struct Encoder {
  const char* classText;
  const char* extension;
};

constexpr Encoder kEncoders[] = {
    {"{557CF400-1A04-11D3-9A73-0000F81EF32E}", ".bmp"},
    {"{557CF401-1A04-11D3-9A73-0000F81EF32E}", ".jpg"},
    {"{557CF402-1A04-11D3-9A73-0000F81EF32E}", ".gif"},
    {"{557CF405-1A04-11D3-9A73-0000F81EF32E}", ".tiff"},
    {"{557CF406-1A04-11D3-9A73-0000F81EF32E}", ".png"},
};

const Encoder* FindEncoder(int encoder) {
  if (encoder < 1 || encoder > static_cast<int>(sizeof kEncoders / sizeof kEncoders[0])) {
    return nullptr;
  }
  return &kEncoders[encoder - 1];
}

bool IsBlank936(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte == ' ') {
      ++i;
    } else if (byte == 0xA1 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xA1) {
      i += 2;   // the full-width space
    } else {
      return false;
    }
  }
  return true;
}

bool DecodeBitmap(IStream* stream, int flattenOnWhite, UniqueGpBitmap& bitmap) {
  if (gp::GdipCreateBitmapFromStream(stream, bitmap.put()) != Gdiplus::Ok) return false;
  if (!flattenOnWhite) return true;
  // The background is white with zero alpha: pixels are composed over white and the bitmap made
  // again from the GDI copy carries no alpha at all.
  UniqueBitmap composed;
  if (gp::GdipCreateHBITMAPFromBitmap(bitmap.get(), composed.put(), 0x00FFFFFF) != Gdiplus::Ok) {
    return false;
  }
  UniqueGpBitmap flat;
  if (gp::GdipCreateBitmapFromHBITMAP(composed.get(), nullptr, flat.put()) != Gdiplus::Ok) {
    return false;
  }
  bitmap = std::move(flat);
  return true;
}

// The encoded bytes are as many as the stream holds, not as many as its memory block: the block
// may be larger and its tail is not part of the image.
bool ReadStreamBytes(IStream* stream, ByteArray& bytes) {
  STATSTG stat = {};
  HGLOBAL block = nullptr;
  if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)) || FAILED(GetHGlobalFromStream(stream, &block))) {
    return false;
  }
  GlobalLockScope lock(block);
  ULONGLONG size = stat.cbSize.QuadPart;
  if (!lock.data() || size == 0 || size > GlobalSize(block)) return false;
  try {
    bytes.assign(lock.data(), lock.data() + size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool SaveBitmap(GpBitmap* bitmap, int encoder, ByteArray& encoded) {
  const Encoder* chosen = FindEncoder(encoder);
  CLSID clsid;
  if (!chosen ||
      FAILED(CLSIDFromString(AsWide(AnsiToUtf16(chosen->classText)), &clsid))) {
    return false;
  }
  ComPtr<IStream> output;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, output.put()))) return false;
  if (gp::GdipSaveImageToStream(bitmap, output.get(), &clsid, nullptr) != Gdiplus::Ok) {
    return false;
  }
  return ReadStreamBytes(output.get(), encoded);
}

bool Encode(const ByteArray& image, int encoder, int flattenOnWhite, ByteArray& encoded) {
  if (!FindEncoder(encoder)) return false;
  // The input block must outlive the bitmap: GDI+ may read the stream again while saving.
  UniqueHglobal inputBlock = CopyToGlobal(image);
  ComPtr<IStream> input;
  if (!inputBlock || FAILED(CreateStreamOnHGlobal(inputBlock.get(), FALSE, input.put()))) {
    return false;
  }
  UniqueGpBitmap bitmap;
  if (!DecodeBitmap(input.get(), flattenOnWhite, bitmap)) return false;
  return SaveBitmap(bitmap.get(), encoder, encoded);
}

// Reads count bytes at an offset of an image; false when they are not all there.
using ReadAt = std::function<bool(unsigned long long offset, unsigned char* out, size_t count)>;

struct ImageSize {
  long long width = 0;
  long long height = 0;
};

unsigned BigEndian(const unsigned char* bytes, int count) {
  unsigned value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

unsigned LittleEndian(const unsigned char* bytes, int count) {
  unsigned value = 0;
  for (int i = count; i-- > 0;) value = (value << 8) | bytes[i];
  return value;
}

// Walks a JPEG's segments before its image data by their lengths, so that a damaged length ends the
// walk at the end of the data instead of sending a reader past it. visit(kind, offset of the
// segment's length field, length) answers true to stop there.
using SegmentVisit = std::function<bool(unsigned char kind, unsigned long long at, unsigned length)>;

void WalkJpegSegments(const ReadAt& read, const SegmentVisit& visit) {
  unsigned long long at = 2;
  unsigned char marker[2];
  while (read(at, marker, 2)) {
    if (marker[0] != 0xFF) return;
    unsigned char kind = marker[1];
    if (kind == 0xFF) {   // fill byte
      ++at;
      continue;
    }
    if (kind == 0x01 || (kind >= 0xD0 && kind <= 0xD8)) {   // markers without a segment
      at += 2;
      continue;
    }
    if (kind == 0xD9 || kind == 0xDA) return;   // image data, or the image's end
    unsigned char length[2];
    if (!read(at + 2, length, 2) || BigEndian(length, 2) < 2) return;
    if (visit(kind, at + 2, BigEndian(length, 2))) return;
    at += 2 + BigEndian(length, 2);
  }
}

// The size in a JPEG's first frame header.
ImageSize JpegSize(const ReadAt& read) {
  ImageSize size;
  WalkJpegSegments(read, [&](unsigned char kind, unsigned long long at, unsigned length) {
    bool frame = kind >= 0xC0 && kind <= 0xCF && kind != 0xC4 && kind != 0xC8 && kind != 0xCC;
    if (!frame) return false;
    unsigned char segment[7];
    if (length >= 7 && read(at, segment, 7)) size = {BigEndian(segment + 5, 2), BigEndian(segment + 3, 2)};
    return true;
  });
  return size;
}

// Reads the numbers of a TIFF block in its own byte order ("II" or "MM"), refusing reads past its end.
class TiffBlock {
 public:
  explicit TiffBlock(const ByteArray& data) : data_(data) {}
  bool Start() {
    if (data_.size() < 8 || !(data_[0] == data_[1] && (data_[0] == 'I' || data_[0] == 'M'))) return false;
    little_ = data_[0] == 'I';
    unsigned magic = 0;
    return Read(2, 2, &magic) && magic == 42;
  }
  bool Read(size_t at, int count, unsigned* value) const {
    if (at > data_.size() || data_.size() - at < static_cast<size_t>(count)) return false;
    *value = little_ ? LittleEndian(data_.data() + at, count) : BigEndian(data_.data() + at, count);
    return true;
  }

 private:
  const ByteArray& data_;
  bool little_ = false;
};

// The orientation (tag 0x0112, one SHORT) in the first directory of EXIF's TIFF data; 0 for none.
int OrientationInTiff(const ByteArray& data) {
  TiffBlock tiff(data);
  unsigned first = 0, entries = 0;
  if (!tiff.Start() || !tiff.Read(4, 4, &first) || !tiff.Read(first, 2, &entries)) return 0;
  for (unsigned i = 0; i < entries; ++i) {
    size_t entry = first + 2 + static_cast<size_t>(i) * 12;
    unsigned tag = 0, type = 0, count = 0, value = 0;
    if (!tiff.Read(entry, 2, &tag) || !tiff.Read(entry + 2, 2, &type) || !tiff.Read(entry + 4, 4, &count)) return 0;
    if (tag != 0x0112) continue;
    return type == 3 && count == 1 && tiff.Read(entry + 8, 2, &value) ? static_cast<int>(value) : 0;
  }
  return 0;
}

// The size in a TIFF's first directory: its ImageWidth and ImageLength fields, each one SHORT or
// LONG, in the file's byte order. Nothing when the bytes are no classic TIFF (BigTIFF and the rest
// are left to the decoder); no size when the directory or a field is damaged or missing.
std::optional<ImageSize> TiffSize(const ReadAt& read) {
  unsigned char head[8];
  if (!read(0, head, sizeof head)) return std::nullopt;
  const bool little = head[0] == 'I';
  auto number = [little](const unsigned char* bytes, int count) {
    return little ? LittleEndian(bytes, count) : BigEndian(bytes, count);
  };
  if (number(head + 2, 2) != 42) return std::nullopt;
  unsigned char countBytes[2];
  const unsigned long long directory = number(head + 4, 4);
  if (!read(directory, countBytes, 2)) return ImageSize{};
  const unsigned fields = number(countBytes, 2);
  // At most 65,535 fields of 12 bytes: read in one piece.
  ByteArray entries(static_cast<size_t>(fields) * 12);
  if (entries.empty() || !read(directory + 2, entries.data(), entries.size())) return ImageSize{};
  long long width = -1, height = -1;
  for (unsigned i = 0; i < fields; ++i) {
    const unsigned char* field = entries.data() + static_cast<size_t>(i) * 12;
    const unsigned tag = number(field, 2);
    long long* side = tag == 256 ? &width : tag == 257 ? &height : nullptr;
    if (!side || *side >= 0) continue;   // a field given twice counts once, as first given
    const unsigned type = number(field + 2, 2);
    if (number(field + 4, 4) != 1 || (type != 3 && type != 4)) return ImageSize{};
    *side = number(field + 8, type == 3 ? 2 : 4);
  }
  if (width < 0 || height < 0) return ImageSize{};
  return ImageSize{width, height};
}

// The size that the image's own header states, for the formats whose header says it plainly;
// nothing for the others.
std::optional<ImageSize> HeaderSize(const ReadAt& read) {
  unsigned char head[26] = {};
  if (!read(0, head, 2)) return ImageSize{};
  if (head[0] == 0xFF && head[1] == 0xD8) return JpegSize(read);
  if (head[0] == 0x89 && head[1] == 'P') {
    static const unsigned char kPng[16] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A,
                                           0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    if (!read(0, head, 24) || memcmp(head, kPng, sizeof kPng) != 0) return ImageSize{};
    return ImageSize{BigEndian(head + 16, 4), BigEndian(head + 20, 4)};
  }
  if (head[0] == 'G' && head[1] == 'I') {
    if (!read(0, head, 10) || memcmp(head, "GIF8", 4) != 0) return ImageSize{};
    return ImageSize{LittleEndian(head + 6, 2), LittleEndian(head + 8, 2)};
  }
  if (head[0] == 'B' && head[1] == 'M') {
    if (!read(0, head, 18)) return ImageSize{};
    if (LittleEndian(head + 14, 4) == 12) {   // the old core header: 16-bit sides
      if (!read(0, head, 22)) return ImageSize{};
      return ImageSize{LittleEndian(head + 18, 2), LittleEndian(head + 20, 2)};
    }
    if (!read(0, head, 26)) return ImageSize{};
    // Rows stored top-down give a negative height.
    long long height = static_cast<int32_t>(LittleEndian(head + 22, 4));
    return ImageSize{static_cast<int32_t>(LittleEndian(head + 18, 4)), height < 0 ? -height : height};
  }
  if (head[0] == head[1] && (head[0] == 'I' || head[0] == 'M')) return TiffSize(read);
  return std::nullopt;
}

ReadAt MemoryReader(const ByteArray& bytes) {
  return [&bytes](unsigned long long offset, unsigned char* out, size_t count) {
    if (offset > bytes.size() || bytes.size() - offset < count) return false;
    memcpy(out, bytes.data() + offset, count);
    return true;
  };
}

// A picture of this size fits in a 32-bit bitmap the program can make.
bool Holdable(const ImageSize& size) {
  return size.width >= 1 && size.height >= 1 && DibBitmap::CanHold(size.width, size.height, 32);
}

// Other formats are measured by GDI+, which decodes them.
int DecodedImageSize(const std::string& path, const ByteArray& source, bool height) {
  EnsureGdiplusStarted();
  UniqueHglobal block;
  ComPtr<IStream> stream;
  UniqueGpImage image;
  if (!path.empty()) {
    gp::GdipLoadImageFromFile(AsWide(AnsiToUtf16(path)), image.put());
  } else {
    block = CopyToGlobal(source);
    if (!block || FAILED(CreateStreamOnHGlobal(block.get(), FALSE, stream.put()))) return 0;
    gp::GdipLoadImageFromStream(stream.get(), image.put());
  }
  UINT value = 0;
  if (image) {
    if (height) {
      gp::GdipGetImageHeight(image.get(), &value);
    } else {
      gp::GdipGetImageWidth(image.get(), &value);
    }
  }
  return static_cast<int>(value);
}

// Sizes come from the headers before any decoder sees the image: a damaged header must not reach
// a decoder, and a picture larger than the program can hold is refused (0) before anything
// allocates room for it.
int ReadImageSize(const ByteArray& source, bool height) {
  if (source.empty()) return 0;
  std::string text(source.begin(), source.end());
  text.resize(strnlen(text.c_str(), text.size()));
  bool isFile = FileExists(text) != 0;
  UniqueFile file;
  if (isFile) {
    file.reset(CreateFileW(AsWide(AnsiToUtf16(text)), FILE_GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return 0;
  }
  ReadAt inMemory = MemoryReader(source);
  ReadAt read = [&](unsigned long long offset, unsigned char* out, size_t count) {
    if (!isFile) return inMemory(offset, out, count);
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    DWORD done = 0;
    return offset <= LLONG_MAX && SetFilePointerEx(file.get(), position, nullptr, FILE_BEGIN) &&
           ReadFile(file.get(), out, static_cast<DWORD>(count), &done, nullptr) && done == count;
  };
  std::optional<ImageSize> size = HeaderSize(read);
  if (!size) {
    file.reset();
    return DecodedImageSize(isFile ? text : std::string(), source, height);
  }
  if (!Holdable(*size)) return 0;
  return static_cast<int>(height ? size->height : size->width);
}

}  // namespace

void InitImageCodecModule() { EnsureGdiplusStarted(); }

std::string DetectImageType(const std::string& path) {
  return DetectImageTypeWide(AsWide(AnsiToUtf16(path)));
}

std::string DetectImageTypeWide(const wchar_t* path) {
  UniqueFile file(CreateFileW(path, FILE_GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return {};
  ByteArray head(16, 0);
  DWORD read = 0;
  if (!ReadFile(file.get(), head.data(), 16, &read, nullptr) || read != 16) return {};
  return TypeOfSignature(BytesToHexText(head));
}

std::string BytesToHexText(const ByteArray& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (unsigned char byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

std::string EncoderClassText(int encoder) {
  const Encoder* chosen = FindEncoder(encoder);
  return chosen ? chosen->classText : "";
}

std::string EncoderExtension(int encoder) {
  const Encoder* chosen = FindEncoder(encoder);
  return chosen ? chosen->extension : "";
}

std::string ReencodeTargetPath(const std::string& outputPath, int encoder) {
  if (IsBlank936(outputPath)) return {};
  std::string extension = EncoderExtension(encoder);
  size_t n = extension.size();
  if (outputPath.size() >= n && LowerAscii936(outputPath.substr(outputPath.size() - n)) == extension) {
    return outputPath;
  }
  return outputPath + extension;
}

int ReencodeImage(const ByteArray& image, int encoder, const std::string& outputPath,
                  ByteArray* outputBytes, int flattenOnWhite) {
  if (image.size() <= 2) return 0;
  // A size no bitmap can hold is refused before any decoder allocates room for it.
  std::optional<ImageSize> size = HeaderSize(MemoryReader(image));
  if (size && !Holdable(*size)) return 0;
  ByteArray encoded;
  EnsureGdiplusStarted();
  if (!Encode(image, encoder, flattenOnWhite, encoded)) return 0;
  // A file that could not be written is a failure: the caller would otherwise report a page
  // as saved that is not on disk.
  std::string target = ReencodeTargetPath(outputPath, encoder);
  if (!target.empty() && !WriteWholeFile(AsWide(AnsiToUtf16(target)), encoded.data(), encoded.size())) {
    return 0;
  }
  if (outputBytes) *outputBytes = std::move(encoded);
  return 1;
}

int JpegExifOrientation(const ByteArray& jpeg) {
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return 1;
  ReadAt read = MemoryReader(jpeg);
  int orientation = 0;
  WalkJpegSegments(read, [&](unsigned char kind, unsigned long long at, unsigned length) {
    static const unsigned char kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
    unsigned char head[6];
    if (kind != 0xE1 || length < 8 || !read(at + 2, head, 6) || memcmp(head, kExif, 6) != 0) return false;
    ByteArray tiff(length - 8);
    if (read(at + 8, tiff.data(), tiff.size())) orientation = OrientationInTiff(tiff);
    return true;   // the first EXIF block counts
  });
  return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

int GetImageWidth(const ByteArray& source) { return ReadImageSize(source, false); }

int GetImageHeight(const ByteArray& source) { return ReadImageSize(source, true); }
