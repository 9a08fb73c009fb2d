// Whether a JPEG file's image data decodes, checked before its bytes go into a PDF unchanged: a
// file whose frame header is sound but whose tables or data are damaged makes a page that no PDF
// reader can draw. In C because libjpeg reports errors with longjmp.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// 1 when the bytes decode to the end as an 8-bit JPEG with Huffman coding (baseline, extended or
// progressive) of 1, 3 or 4 components; 0 for a damaged or missing table, a precision other than
// 8, arithmetic coding, or data that ends before the image does. Damage inside the coded data
// that the decoder bears (a bad code, a missing restart marker) is not failure: PDF readers bear
// it the same way. The image is decoded at an eighth of its size, which still reads every
// coefficient. Safe to call from several threads at once.
int QhJpegDataDecodes(const unsigned char* data, size_t size);

#ifdef __cplusplus
}
#endif
