// Test support for written PDFs: fixture images encoded with libjpeg and libpng, and a reader of
// the written files on the PDF structure library (not the library that writes them), giving each
// page's size, the rectangle its image is drawn in and the image's stream.
#pragma once

#include <jpeglib.h>
#include <png.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/files.h"
#include "foundation/text.h"

// Pixels as RGB (3 bytes) or RGBA (4), rows from the top.
inline ByteArray TestPixels(int width, int height, int channels) {
  ByteArray pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      pixels.push_back(static_cast<unsigned char>(x * 255 / width));
      pixels.push_back(static_cast<unsigned char>(y * 255 / height));
      pixels.push_back(static_cast<unsigned char>((x / 8 + y / 8) % 2 ? 200 : 40));
      if (channels == 4) pixels.push_back(static_cast<unsigned char>((x + y) % 3 == 0 ? 0 : 128 + x % 128));
    }
  }
  return pixels;
}

// RGB rows from the top as a JPEG at quality 85; progressive: in several scans; restartRows: a
// restart marker every so many rows of blocks.
inline ByteArray EncodeTestJpegPixels(const ByteArray& rgb, int width, int height, bool progressive = false,
                                      int restartRows = 0) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 85, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  info.restart_in_rows = restartRows;
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<unsigned char*>(rgb.data()) + static_cast<size_t>(info.next_scanline) * width * 3;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  ByteArray bytes(out, out + size);
  jpeg_destroy_compress(&info);
  free(out);
  return bytes;
}

inline ByteArray EncodeTestJpeg(int width, int height) {
  return EncodeTestJpegPixels(TestPixels(width, height, 3), width, height);
}

inline ByteArray EncodeTestPng(int width, int height, int channels) {
  ByteArray pixels = TestPixels(width, height, channels);
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
  ByteArray bytes(size);
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr)) return {};
  bytes.resize(size);
  return bytes;
}

// A PNG of any colour type and depth from packed rows (samples most significant bit first),
// written by libpng; palette as RGB triples for colour type 3.
inline ByteArray EncodeTestPngRows(int width, int height, int colourType, int depth, bool interlaced,
                                   const ByteArray& rows, const ByteArray& palette = {}) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  ByteArray out;
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, size_t size) {
        auto* bytes = static_cast<ByteArray*>(png_get_io_ptr(p));
        bytes->insert(bytes->end(), data, data + size);
      },
      nullptr);
  png_set_IHDR(png, info, width, height, depth, colourType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> entries;
  for (size_t i = 0; i + 2 < palette.size(); i += 3) entries.push_back({palette[i], palette[i + 1], palette[i + 2]});
  if (!entries.empty()) png_set_PLTE(png, info, entries.data(), static_cast<int>(entries.size()));
  size_t rowBytes = rows.size() / height;
  std::vector<png_bytep> pointers;
  for (int y = 0; y < height; ++y) pointers.push_back(const_cast<png_bytep>(rows.data() + y * rowBytes));
  png_set_rows(png, info, pointers.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

struct WrittenImage {
  int width = 0, height = 0;
  int bits = 0;              // BitsPerComponent
  std::string filter;        // "/DCTDecode", "/FlateDecode", ...
  std::string colourSpace;   // "/DeviceRGB", ...
  ByteArray raw;             // the stream as stored
  ByteArray decoded;         // empty for JPEG streams
  ByteArray mask;            // the soft mask's decoded samples; empty without one
};

struct WrittenPage {
  double width = 0, height = 0;     // of the media box
  double x = 0, y = 0, w = 0, h = 0;   // the matrix the image is drawn with
  std::vector<double> matrix;          // the same as all six numbers, a b c d e f
  std::vector<WrittenImage> images;
};

inline ByteArray BufferBytes(const std::shared_ptr<Buffer>& buffer) {
  return ByteArray(buffer->getBuffer(), buffer->getBuffer() + buffer->getSize());
}

inline std::string ShortName(QPDFObjectHandle value) {
  if (value.isArray() && value.getArrayNItems() > 0) value = value.getArrayItem(0);
  return value.isName() ? value.getName() : std::string();
}

inline WrittenImage ReadWrittenImage(QPDFObjectHandle stream) {
  QPDFObjectHandle dict = stream.getDict();
  WrittenImage image;
  image.width = dict.getKey("/Width").getIntValueAsInt();
  image.height = dict.getKey("/Height").getIntValueAsInt();
  image.bits = dict.getKey("/BitsPerComponent").getIntValueAsInt();
  image.filter = ShortName(dict.getKey("/Filter"));
  image.colourSpace = ShortName(dict.getKey("/ColorSpace"));
  image.raw = BufferBytes(stream.getRawStreamData());
  if (image.filter != "/DCTDecode") image.decoded = BufferBytes(stream.getStreamData(qpdf_dl_generalized));
  if (dict.hasKey("/SMask")) image.mask = BufferBytes(dict.getKey("/SMask").getStreamData(qpdf_dl_generalized));
  return image;
}

// Every page in order; nothing when the file is not a readable PDF.
inline std::optional<std::vector<WrittenPage>> ReadWrittenPdf(const std::string& path) {
  ByteArray bytes;
  if (!ReadFileBytes(path, &bytes)) return std::nullopt;
  try {
    QPDF pdf;
    pdf.processMemoryFile(path.c_str(), reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::vector<WrittenPage> pages;
    for (QPDFPageObjectHelper& helper : QPDFPageDocumentHelper(pdf).getAllPages()) {
      WrittenPage page;
      QPDFObjectHandle box = helper.getAttribute("/MediaBox", false);
      page.width = box.getArrayItem(2).getNumericValue() - box.getArrayItem(0).getNumericValue();
      page.height = box.getArrayItem(3).getNumericValue() - box.getArrayItem(1).getNumericValue();
      ByteArray content;
      QPDFObjectHandle contents = helper.getObjectHandle().getKey("/Contents");
      if (contents.isStream()) content = BufferBytes(contents.getStreamData(qpdf_dl_generalized));
      // The image is drawn as "w 0 0 h x y cm /Name Do".
      std::istringstream tokens(std::string(content.begin(), content.end()));
      std::vector<std::string> seen;
      for (std::string token; tokens >> token;) {
        if (token == "cm" && seen.size() >= 6) {
          size_t n = seen.size();
          page.w = std::stod(seen[n - 6]);
          page.h = std::stod(seen[n - 3]);
          page.x = std::stod(seen[n - 2]);
          page.y = std::stod(seen[n - 1]);
          page.matrix.clear();
          for (size_t k = n - 6; k < n; ++k) page.matrix.push_back(std::stod(seen[k]));
        }
        seen.push_back(token);
      }
      for (auto& [name, image] : helper.getImages()) page.images.push_back(ReadWrittenImage(image));
      pages.push_back(page);
    }
    return pages;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}
