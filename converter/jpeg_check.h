// Whether a JPEG file's image data decodes, checked before its bytes go into a PDF unchanged: a
// file whose frame header is sound but whose tables or data are damaged or missing makes a page
// that no PDF reader can draw whole. In C because libjpeg reports errors with longjmp.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// 1 when the bytes decode to the end as an 8-bit JPEG with Huffman coding (baseline, extended or
// progressive) of 1, 3 or 4 components; 0 for a damaged or missing table, a precision other than
// 8, arithmetic coding, or data that runs out before the picture does: the file ends early, a
// scan's data ends at a marker (an end marker, say) while blocks remain to be decoded, or a
// progressive picture's scans stop before every coefficient is complete. Damage inside the coded
// data that the decoder bears (a bad code, a missing restart marker) is not failure: PDF readers
// bear it the same way; nor are stray bytes between segments, which cameras write. The check
// stops at the first sign that data ran out, so a header claiming a huge picture over a few bytes
// costs no more than those bytes; a single-scan image is decoded at an eighth of its size, which
// still reads every coefficient. Safe to call from several threads at once.
int QhJpegDataDecodes(const unsigned char* data, size_t size);

#ifdef __cplusplus
}
#endif
