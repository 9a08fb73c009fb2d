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
// True once the document's cross-reference has been rebuilt from a scan of the file (at opening,
// or later when an object was not where it said): the file is damaged or cut short.
int QhWasRepaired(fz_context* ctx, fz_document* doc);
// The renderer recovers from many errors by itself and draws what it could: an object that cannot
// be loaded is taken as nothing. While a counter is set, every error the context meets adds one to
// it, recovered or not; null stops the counting.
void QhCountErrors(fz_context* ctx, unsigned long* errors);
// True when the page names content streams the document does not hold (a page without content
// names none); false as well when the page cannot be read.
int QhPageContentsMissing(fz_context* ctx, fz_document* doc, int index);
fz_display_list* QhLoadPageList(fz_context* ctx, fz_document* doc, int index, char* reason, size_t reasonSize);
// The page's pixels at the zoom; empty when they pass the renderer's coordinates (16,777,216 a
// side).
fz_irect QhPixelBox(fz_context* ctx, fz_display_list* list, float zoom);
// Draws rows top to top + rows - 1 of the list's pixels (QhPixelBox's rows, counted from its top)
// on white into the caller's memory, stride bytes apart, in blue-green-red order when bgr is set,
// otherwise red-green-blue: a page drawn whole, or one band of it.
int QhRenderListInto(fz_context* ctx, fz_display_list* list, float zoom, int top, int rows, int bgr,
                     unsigned char* samples, ptrdiff_t stride, char* reason, size_t reasonSize);

// Takes size bytes of a file being written; returns 0 to stop the writer.
typedef int (*QhWriteBytes)(void* user, const void* data, size_t size);

// A PNG file of red-green-blue rows written as the rows come, its bytes handed to write in
// pieces of 64 KB; the rows are compressed about 256 KB at a time.
typedef struct QhPngRows QhPngRows;
QhPngRows* QhPngRowsStart(fz_context* ctx, int width, int height, int dpi, QhWriteBytes write, void* user,
                          char* reason, size_t reasonSize);
// count rows, each stride bytes after the one above; 0 on failure or for rows beyond the height.
int QhPngRowsWrite(QhPngRows* png, const unsigned char* top, int count, ptrdiff_t stride, char* reason,
                   size_t reasonSize);
// Ends the file once every row is written; 0 when rows are missing or a write fails.
int QhPngRowsFinish(QhPngRows* png, char* reason, size_t reasonSize);
// Frees the writer, finished or not; null is allowed.
void QhPngRowsFree(QhPngRows* png);

#ifdef __cplusplus
}
#endif
