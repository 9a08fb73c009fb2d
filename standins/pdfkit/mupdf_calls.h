// The renderer's calls, each behind a C function that catches the renderer's errors (which unwind
// with longjmp and must never cross C++ frames). Every function reports failure by its result and
// copies the renderer's message into reason (may be null).
#pragma once

#include <stddef.h>

#include <mupdf/fitz.h>

#ifdef __cplusplus
extern "C" {
#endif

// A context without locks, for one thread; alloc may be null: the C runtime's heap.
fz_context* QhNewContext(const fz_alloc_context* alloc, size_t storeBytes);
// The renderer makes its AES tables, common to the whole process, on first use and unguarded:
// called before threads with contexts of their own start, so that none of them makes them.
void QhMakeSharedTables(void);
fz_document* QhOpenDocument(fz_context* ctx, const char* utf8Path, char* reason, size_t reasonSize);
int QhNeedsPassword(fz_context* ctx, fz_document* doc);
// True when the password's bytes, hashed as they are (no conversion to the PDF's own text
// encoding), open the document.
int QhAuthenticateBytes(fz_context* ctx, fz_document* doc, const char* password, size_t length);
int QhCountPages(fz_context* ctx, fz_document* doc, char* reason, size_t reasonSize);
fz_display_list* QhLoadPageList(fz_context* ctx, fz_document* doc, int index, char* reason, size_t reasonSize);
fz_buffer* QhNewBuffer(fz_context* ctx);
fz_irect QhPixelBox(fz_context* ctx, fz_display_list* list, float zoom);
// Draws the list on white into the caller's memory: QhPixelBox's rows, stride bytes apart, in
// blue-green-red order when bgr is set, otherwise red-green-blue.
int QhRenderListInto(fz_context* ctx, fz_display_list* list, float zoom, int bgr, unsigned char* samples,
                     ptrdiff_t stride, char* reason, size_t reasonSize);
// A PNG file of red-green-blue rows, replacing the buffer's contents; compressed a band of rows at
// a time so that no copy of the whole page is made.
int QhEncodePng(fz_context* ctx, const unsigned char* samples, int width, int height, ptrdiff_t stride, int dpi,
                fz_buffer* into, char* reason, size_t reasonSize);

#ifdef __cplusplus
}
#endif
