// Page image files: packed 8-bit RGB rows, top row first, written in one of the four formats.
#pragma once

#include <cstddef>
#include <string>

struct RgbImage {
  const unsigned char* samples = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t stride = 0;
  int dpi = 0;
};

bool WriteWholeFile(const std::wstring& path, const void* data, std::size_t size);
bool WriteBmp(const std::wstring& path, const RgbImage& image);
bool WriteTiff(const std::wstring& path, const RgbImage& image);
bool WriteJpeg(const std::wstring& path, const RgbImage& image);
