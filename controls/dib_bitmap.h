// An in-memory bitmap held twice: as a DIB section selected into a memory DC (GDI draws into it and
// reads pixels from it) and as a packed DIB (40-byte header, full colour table for 1, 4 and 8 bits,
// bottom-up rows) from which BMP file bytes are made. Loaders start by releasing the old picture,
// so a failed load leaves an empty object. User-interface thread only.
#pragma once

#include <windows.h>

#include <array>
#include <optional>
#include <string>

#include "foundation/handles.h"
#include "foundation/text.h"

class DibBitmap {
 public:
  DibBitmap();
  ~DibBitmap();
  DibBitmap(const DibBitmap&) = delete;
  DibBitmap& operator=(const DibBitmap&) = delete;

  int Release();
  void BuildPaletteTemplates();

  // Loaders: 1 when the object holds the picture, 0 (and an empty object) otherwise. A width,
  // height or depth of 0 counts as not given where the declaration says "0 = ...".
  int LoadImageBytes(const ByteArray& bmpFile);
  int LoadBmpBytes(const ByteArray& bmpFile);
  int LoadFile(const std::string& path);
  int FromHBitmap(HBITMAP bitmap, int bitsPerPixel = 0);   // 0 = the handle's own depth
  int FromIcon(HICON icon, int width = 32, int height = 32, int bitsPerPixel = 32);
  // 0 = to the display's right/bottom edge, 0 = the display's depth.
  int CaptureScreen(int x = 0, int y = 0, int width = 0, int height = 0, int bitsPerPixel = 0);
  // Client-area coordinates; 0 = to the client area's right/bottom edge, 0 = 24 bits.
  int CaptureWindow(HWND window, int x = 0, int y = 0, int width = 0, int height = 0,
                    int bitsPerPixel = 24);
  int FromDC(HDC dc, const RECT& area, int bitsPerPixel);
  HGDIOBJ AttachRaw(HBITMAP section, void* bits, const ByteArray& packedDib);  // takes the section
  int FromClipboard(int bitsPerPixel = 0);   // 0 = the clipboard bitmap's own depth
  int Create(int width, int height, int bitsPerPixel);

  int CommitBits();
  int BuildBitmapInfo(int width, int height, int bitsPerPixel);
  int SetBitDepth(int bitsPerPixel);
  // Copies a rectangle into target's picture (whole own width/height when not given).
  int BlitTo(DibBitmap& target, int sourceX, int sourceY, std::optional<int> width,
             std::optional<int> height, int targetX, int targetY);

  HBITMAP GetHBitmap() const;   // still owned by the object
  HDC GetMemoryDC() const;      // still owned by the object
  int Width() const;
  int Height() const;
  int BitCount() const;
  int ObjectWidth() const;
  int ObjectHeight() const;
  int ObjectBitCount() const;
  unsigned char* PackedDibAddress();
  unsigned char* PixelDataAddress();
  int PixelDataSize() const;
  unsigned char* PaletteAddress();
  int PaletteSize() const;
  static int ColourCount(const ByteArray& header);
  int RowBytes() const;
  static int AlignRow(int bitCount);
  // Whether a picture of this size and depth fits what this class can hold (sizes from file headers).
  static bool CanHold(long long width, long long height, int bitsPerPixel);
  static ByteArray InfoHeaderToBytes(const BITMAPINFOHEADER& header);
  static ByteArray FileHeaderToBytes(const BITMAPFILEHEADER& header);

  ByteArray ToBmpFileBytes();
  ByteArray GetPixelBytes();
  COLORREF GetPixelColour(int x, int y);
  int SetPixelColour(int x, int y, COLORREF colour);
  int ToClipboard();
  int DrawToWindow(HWND window);

 private:
  int LoadWidePath(const wchar_t* path);
  void FreeHandles();
  void RefreshIfDirty();
  long long SectionBytes() const;
  bool AdoptSection(HDC sectionDc);
  bool AdoptCopyOf(HDC source, int sourceX, int sourceY, HDC sectionDc);
  void Swap(DibBitmap& other);

  std::array<unsigned char, 8> twoColours_{};
  std::array<unsigned char, 64> sixteenColours_{};
  std::array<unsigned char, 1024> colours256_{};
  UniqueScreenDC screenDc_;
  UniqueDC memoryDc_;
  UniqueBitmap bitmap_;
  HGDIOBJ previous_ = nullptr;   // the memory DC's own bitmap, put back before the DC goes
  ByteArray packed_;
  void* bits_ = nullptr;
  bool dirty_ = false;
};

// The 32-bit layouts the packed DIB and BMP file headers are written in.
static_assert(sizeof(BITMAPINFOHEADER) == 40, "bitmap information header");
static_assert(sizeof(BITMAPFILEHEADER) == 14, "bitmap file header");
#ifndef _WIN64
static_assert(sizeof(BITMAP) == 24, "BITMAP as GetObjectA fills it");
#endif
