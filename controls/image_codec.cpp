#include "controls/image_codec.h"

#include <objbase.h>
#include <gdiplus.h>

#include <cstring>
#include <new>

#include "foundation/files.h"
#include "foundation/handles.h"

namespace {

namespace gp = Gdiplus::DllExports;
using Gdiplus::GpBitmap;
using Gdiplus::GpImage;

using UniqueGpImage = UniqueOwner<HandleTraits<GpImage*, NullValue<GpImage*>, gp::GdipDisposeImage>>;
using UniqueGpBitmap =
    UniqueOwner<HandleTraits<GpBitmap*, NullValue<GpBitmap*>, gp::GdipDisposeImage>>;

ULONG_PTR moduleToken = 0;

// GdiplusStartup/GdiplusShutdown for the life of a scope, nested in the module's lasting start-up.
class GdiplusScope {
 public:
  GdiplusScope() {
    Gdiplus::GdiplusStartupInput input;
    status_ = Gdiplus::GdiplusStartup(&token_, &input, nullptr);
  }
  ~GdiplusScope() { if (status_ == Gdiplus::Ok) Gdiplus::GdiplusShutdown(token_); }
  GdiplusScope(const GdiplusScope&) = delete;
  GdiplusScope& operator=(const GdiplusScope&) = delete;
  bool ok() const { return status_ == Gdiplus::Ok; }

 private:
  ULONG_PTR token_ = 0;
  Gdiplus::Status status_;
};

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

std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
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

bool Encode(const ByteArray& image, int encoder, int flattenOnWhite, ByteArray& encoded) {
  const Encoder* chosen = FindEncoder(encoder);
  CLSID clsid;
  if (!chosen ||
      FAILED(CLSIDFromString(AsWide(AnsiToUtf16(chosen->classText)), &clsid))) {
    return false;
  }
  // The input block must outlive the bitmap: GDI+ may read the stream again while saving.
  UniqueHglobal inputBlock = CopyToGlobal(image);
  ComPtr<IStream> input;
  if (!inputBlock || FAILED(CreateStreamOnHGlobal(inputBlock.get(), FALSE, input.put()))) {
    return false;
  }
  UniqueGpBitmap bitmap;
  if (!DecodeBitmap(input.get(), flattenOnWhite, bitmap)) return false;
  ComPtr<IStream> output;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, output.put()))) return false;
  if (gp::GdipSaveImageToStream(bitmap.get(), output.get(), &clsid, nullptr) != Gdiplus::Ok) {
    return false;
  }
  return ReadStreamBytes(output.get(), encoded);
}

int ReadImageSize(const ByteArray& source, bool height) {
  if (source.empty()) return 0;
  std::string text(source.begin(), source.end());
  text.resize(strnlen(text.c_str(), text.size()));
  bool isFile = FileExists(text) != 0;
  GdiplusScope gdiplus;
  if (!gdiplus.ok()) return 0;
  UniqueHglobal block;
  ComPtr<IStream> stream;
  UniqueGpImage image;
  if (isFile) {
    gp::GdipLoadImageFromFile(AsWide(AnsiToUtf16(text)), image.put());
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

}  // namespace

void InitImageCodecModule() {
  if (moduleToken != 0) return;
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&moduleToken, &input, nullptr);
}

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
  if (outputPath.size() >= n && LowerAscii(outputPath.substr(outputPath.size() - n)) == extension) {
    return outputPath;
  }
  return outputPath + extension;
}

int ReencodeImage(const ByteArray& image, int encoder, const std::string& outputPath,
                  ByteArray* outputBytes, int flattenOnWhite) {
  if (image.size() <= 2) return 0;
  ByteArray encoded;
  {
    GdiplusScope gdiplus;
    if (!Encode(image, encoder, flattenOnWhite, encoded)) return 0;
  }
  std::string target = ReencodeTargetPath(outputPath, encoder);
  if (!target.empty()) WriteWholeFile(target, encoded);
  if (outputBytes) *outputBytes = std::move(encoded);
  return 1;
}

int GetImageWidth(const ByteArray& source) { return ReadImageSize(source, false); }

int GetImageHeight(const ByteArray& source) { return ReadImageSize(source, true); }
