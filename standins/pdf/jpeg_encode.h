// JPEG compression of 8-bit RGB rows through libjpeg, in C because libjpeg reports errors with
// longjmp. The rows come as they are drawn and the file's bytes leave in pieces of 64 KB, so that
// no copy of the whole image is ever held.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Takes size bytes of the file; returns 0 to stop the encoder.
typedef int (*QhJpegOut)(void* user, const unsigned char* data, size_t size);

typedef struct QhJpegFile QhJpegFile;

// Starts a baseline JPEG of width x height at the given quality with the resolution in dots per
// inch and writes its header; null when libjpeg refuses the size (over 65,500 pixels a side), or
// memory or the write fails.
QhJpegFile* QhJpegFileStart(int width, int height, int dpi, int quality, QhJpegOut out, void* user);
// count rows, each stride bytes after the one above; 0 on failure or for rows beyond the height.
int QhJpegFileRows(QhJpegFile* jpeg, const unsigned char* rgb, int count, ptrdiff_t stride);
// Ends the file once every row is written; 0 when rows are missing or the write fails.
int QhJpegFileFinish(QhJpegFile* jpeg);
// Frees the encoder, finished or not; null is allowed.
void QhJpegFileFree(QhJpegFile* jpeg);

#ifdef __cplusplus
}
#endif
