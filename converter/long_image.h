// Long images: the page files of one PDF scaled to the first page's size and stacked in one
// column, top to bottom, in the text order of their names, then saved in the chosen format.
#pragma once

#include <atomic>
#include <string>

#include "foundation/files.h"
#include "foundation/text.h"

// The largest grid canvas made, in bytes at 32 bits per pixel: the canvas and the BMP bytes made of
// it are held together, which must fit in a 32-bit process. Long images are not held whole.
constexpr long long kMaxCanvasBytes = 256LL << 20;

// "bmp" 1, "jpg" 2, "gif" 3, "tif" 4, "png" 5, anything else 0: the encoder numbers of ReencodeImage.
int EncoderNumberForFormat(const std::string& format);
// The path's folder part and its file name without extension.
std::string PathWithoutExtension(const std::string& path);

// BMP file bytes (24 bits per pixel) of the image scaled to width x height, by block average or by
// nearest pixel; an image of that size already is copied as it is. Empty when it does not decode.
ByteArray LoadScaledPicture(const ByteArray& image, int width, int height, bool areaAverage = false);
// BMP file bytes of a canvas of columns x rows cells, filled column by column with the files, each
// scaled to the cell; empty unless every cell has a file that decodes and the canvas fits in
// kMaxCanvasBytes.
ByteArray ComposeImageGrid(const TextArray& files, int columns, int rows, int cellWidth, int cellHeight);
// Stacks the page files of the format ("jpg", "png", "bmp" or "tif") found in pageFolder into
// resultBase + the format's extension (".tiff" for "tif"), or the first free "resultBase - 2" +
// extension, "resultBase - 3", ...: no existing file is replaced. The pages are decoded on worker
// threads a few at a time and their rows written as they come, so memory holds a few pages
// whatever their number; pages too large for that are read a band of rows at a time; the file is written under a pending name beside the result and moved into
// place only when complete. False, with no file left, when there is no page, a page does not
// decode, the format cannot hold the image (JPEG: 65,500 rows; BMP and TIFF: 4 GB), a write fails,
// or stop is set during the merge. Touches no window: a worker thread may call it (on the UI
// thread the window keeps taking messages).
bool MergeLongImage(const std::string& format, const std::string& pageFolder, const std::string& resultBase,
                    const std::atomic<bool>* stop = nullptr);
