// JPEG compression of packed RGB rows through libjpeg, in C because libjpeg reports errors with
// longjmp. On success *data holds a malloc'ed file image the caller frees.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

int QhEncodeJpeg(const unsigned char* rgb, int width, int height, ptrdiff_t stride, int dpi,
                 int quality, unsigned char** data, unsigned long* size);

#ifdef __cplusplus
}
#endif
