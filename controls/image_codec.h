// Image type detection from a file's first 16 bytes, re-encoding through the GDI+ standard
// encoders, and image sizes. Encoder numbers: 1 BMP, 2 JPEG, 3 GIF, 4 TIFF,
// 5 PNG; any other number selects no encoder. Paths are code-page-936 texts.
#pragma once

#include <windows.h>

#include <string>

#include "foundation/text.h"

// Starts GDI+ once for the life of the process; each routine below also starts it for itself.
void InitImageCodecModule();

// "JPEG", "PNG", "GIF", "TIFF", "BMP", ... or "" when unreadable, shorter than 16 bytes or unknown.
std::string DetectImageType(const std::string& path);
std::string DetectImageTypeWide(const wchar_t* path);
std::string BytesToHexText(const ByteArray& bytes);

std::string EncoderClassText(int encoder);   // "{557CF40x-...}", "" for an unknown number
std::string EncoderExtension(int encoder);   // ".bmp", ".jpg", ".gif", ".tiff", ".png" or ""
// The file ReencodeImage writes: "" when the path is blank, else the path with the encoder's
// extension appended unless it already ends with it (ASCII letters compared in any case).
std::string ReencodeTargetPath(const std::string& outputPath, int encoder);

// 1 when the image was decoded, encoded and (given a path) written whole, else 0 with outputBytes
// untouched. flattenOnWhite composes transparency over white. An image whose header states a size
// no bitmap can hold (as for GetImageWidth) is refused before any decoder sees it.
int ReencodeImage(const ByteArray& image, int encoder, const std::string& outputPath = {},
                  ByteArray* outputBytes = nullptr, int flattenOnWhite = 0);

// The EXIF orientation of a JPEG (the first EXIF block before the image data): 1 (as stored) to
// 8; 1 when there is none, or its value is not one of these.
int JpegExifOrientation(const ByteArray& jpeg);

// source holds a file path as text (up to its first zero byte) or the image bytes; 0 = unknown, or
// larger than a picture the program can hold. PNG, JPEG, GIF, BMP and TIFF sizes come from their
// headers.
int GetImageWidth(const ByteArray& source);
int GetImageHeight(const ByteArray& source);
