// JPEG rows through libjpeg, in C because libjpeg reports errors with longjmp: a baseline JPEG
// written row by row, and a JPEG decoded into rows in place. The rows are 32-bit pixels (blue,
// green, red, an unused byte); a written file goes out in pieces through the caller's write
// function as libjpeg fills its buffer.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Takes size bytes of the file; returns 0 to stop the encoder.
typedef int (*QhJpegWrite)(void* context, const unsigned char* data, size_t size);

typedef struct QhJpegRows QhJpegRows;

// Starts a width x height image at the given quality (4:2:0, as libjpeg's defaults) and writes its
// header; null when the size is beyond libjpeg's (65,500 pixels a side), or memory or the write
// fails.
QhJpegRows* QhJpegRowsStart(int width, int height, int quality, QhJpegWrite write, void* context);
// count rows, the first at top and each stride bytes after the one above. Returns 0 on failure or
// for rows beyond the image's height.
int QhJpegRowsWrite(QhJpegRows* rows, const unsigned char* top, int count, ptrdiff_t stride);
// Ends the file once every row is written; returns 0 when rows are missing or the write fails.
int QhJpegRowsFinish(QhJpegRows* rows);
// Frees the encoder, finished or not; null is allowed.
void QhJpegRowsFree(QhJpegRows* rows);

// Decodes a JPEG of exactly width x height (grey or colour) straight into 32-bit rows at top, each
// stride bytes after the one above: 1 when decoded, 0 with nothing written for another size or
// kind (CMYK), -1 for data libjpeg cannot read. Any thread may call it.
int QhJpegDecodeInto(const unsigned char* data, size_t size, int width, int height, unsigned char* top,
                     ptrdiff_t stride);

// The same, a few rows at a time, for images too large to decode whole: a reader of a JPEG of
// exactly width x height (grey or colour); null for another size or kind, with damaged set when
// libjpeg cannot read the header. The data must outlive the reader.
typedef struct QhJpegReader QhJpegReader;
QhJpegReader* QhJpegReadStart(const unsigned char* data, size_t size, int width, int height, int* damaged);
// The next count rows into 32-bit rows at top, each stride bytes after the one above; 0 for data
// libjpeg cannot read or rows beyond the image.
int QhJpegReadRows(QhJpegReader* reader, unsigned char* top, int count, ptrdiff_t stride);
// Frees the reader; null is allowed.
void QhJpegReadFree(QhJpegReader* reader);

#ifdef __cplusplus
}
#endif
