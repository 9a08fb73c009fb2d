// JPEG compression of 8-bit RGB rows through libjpeg, in C because libjpeg reports errors with
// longjmp. The file image goes into a sink whose memory the caller keeps from image to image.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// malloc'ed bytes grown as needed; the owner frees data.
typedef struct QhByteSink {
  unsigned char* data;
  size_t size;       // bytes of the last image
  size_t capacity;
} QhByteSink;

// Baseline JPEG at the given quality with the resolution in dots per inch; replaces the sink's
// contents. Returns 0 on failure.
int QhEncodeJpeg(const unsigned char* rgb, int width, int height, ptrdiff_t stride, int dpi,
                 int quality, QhByteSink* sink);

#ifdef __cplusplus
}
#endif
