/*
 * Wraps each renderer call the programs use in a C function whose fz_try and fz_catch stop the
 * renderer's errors there and turn them into a 0, -1 or null result, with the message copied out
 * through KeepReason. A context from QhNewContext is silenced once and then serves opening,
 * password checks, page counts, damage checks, display lists and drawing into the caller's memory.
 * QhPixelBox and QhRenderListInto share one rule for a page's pixels, so bands drawn at the same
 * zoom line up. A PNG is written through one QhPngRows: Start, Write for consecutive rows, Finish,
 * then Free.
 */
#include "standins/pdfkit/mupdf_calls.h"

#include <limits.h>
#include <string.h>

#include <mupdf/pdf.h>

/* The programs own their output: the renderer's notes must not reach it. */
static void Silent(void* user, const char* message) {
  (void)user;
  (void)message;
}

/* errors is the unsigned long handed to QhCountErrors; each reported error adds one, whether the
   renderer recovers or not. */
static void CountError(void* errors, const char* message) {
  (void)message;
  ++*(unsigned long*)errors;
}

/* Called only inside an fz_catch block, where the caught message is available. A null or
   zero-sized buffer is left alone. */
static void KeepReason(fz_context* ctx, char* reason, size_t reasonSize) {
  if (!reason || reasonSize == 0) return;
  /* At most reasonSize - 1 characters are copied, and the last byte is always set to 0. A 256-byte
     buffer therefore holds a message of up to 255 characters, cut short if it is longer. */
  strncpy(reason, fz_caught_message(ctx), reasonSize - 1);
  reason[reasonSize - 1] = 0;
}

static void Quieten(fz_context* ctx) {
  fz_set_error_callback(ctx, Silent, NULL);
  fz_set_warning_callback(ctx, Silent, NULL);
}

/* The null locks argument gives a context for one thread only. It is silenced before anything else
   uses it. */
fz_context* QhNewContext(const fz_alloc_context* alloc, size_t storeBytes) {
  fz_context* ctx = fz_new_context(alloc, NULL, storeBytes);
  if (!ctx) return NULL;
  Quieten(ctx);
  return ctx;
}

void QhMakeSharedTables(void) {
  static const unsigned char key[16];
  fz_aes aes;
  /* Only the side effect matters: setting a key makes the shared tables, and the schedule in aes
     is thrown away. */
  fz_aes_setkey_enc(&aes, key, 128);
}

fz_document* QhOpenDocument(fz_context* ctx, const char* utf8Path, char* reason, size_t reasonSize) {
  fz_document* doc = NULL;
  fz_var(doc);
  /* Straight to the PDF reader: the file's name, whatever its extension, decides nothing. */
  fz_try(ctx) doc = &pdf_open_document(ctx, utf8Path)->super;
  fz_catch(ctx) {
    KeepReason(ctx, reason, reasonSize);
    return NULL;
  }
  return doc;
}

/* When the check itself fails, the answer is that a password is needed, so a document in doubt is
   never reported as open. */
int QhNeedsPassword(fz_context* ctx, fz_document* doc) {
  int needs = 1;
  fz_var(needs);
  fz_try(ctx) needs = fz_needs_password(ctx, doc);
  fz_catch(ctx) needs = 1;
  return needs;
}

/* Documents that are not PDFs give a null pdf and are refused. The bytes are passed on unchanged. */
int QhAuthenticateBytes(fz_context* ctx, fz_document* doc, const char* password, size_t length) {
  int accepted = 0;
  fz_var(accepted);
  fz_try(ctx) {
    pdf_document* pdf = pdf_document_from_fz_document(ctx, doc);
    if (pdf) accepted = pdf_authenticate_password_bytes(ctx, pdf, (const unsigned char*)password, length);
  }
  fz_catch(ctx) accepted = 0;
  return accepted != 0;
}

int QhCountPages(fz_context* ctx, fz_document* doc, char* reason, size_t reasonSize) {
  int count = -1;
  fz_var(count);
  fz_try(ctx) count = fz_count_pages(ctx, doc);
  fz_catch(ctx) {
    KeepReason(ctx, reason, reasonSize);
    return -1;
  }
  return count;
}

/* No fz_try here: the call only reads a flag already stored on the document. */
int QhWasRepaired(fz_context* ctx, fz_document* doc) {
  pdf_document* pdf = pdf_document_from_fz_document(ctx, doc);
  return pdf && pdf_was_repaired(ctx, pdf);
}

void QhCountErrors(fz_context* ctx, unsigned long* errors) {
  if (errors) fz_set_error_callback(ctx, CountError, errors);
  else fz_set_error_callback(ctx, Silent, NULL);
}

/* A Contents array counts as missing if any one entry does not resolve to a stream. A direct
   non-stream value, or no Contents at all, leaves missing at 0. */
int QhPageContentsMissing(fz_context* ctx, fz_document* doc, int index) {
  fz_page* page = NULL;
  int missing = 0;
  fz_var(page);
  fz_var(missing);
  fz_try(ctx) {
    pdf_page* pdf;
    pdf_obj* contents;
    int i;
    page = fz_load_page(ctx, doc, index);
    pdf = pdf_page_from_fz_page(ctx, page);
    contents = pdf ? pdf_dict_get(ctx, pdf->obj, PDF_NAME(Contents)) : NULL;
    if (pdf_is_array(ctx, contents)) {
      for (i = 0; i < pdf_array_len(ctx, contents); ++i) {
        missing |= !pdf_is_stream(ctx, pdf_array_get(ctx, contents, i));
      }
    } else if (pdf_is_indirect(ctx, contents)) {
      missing = !pdf_is_stream(ctx, contents);
    }
  }
  /* The page is dropped whether or not the checks threw. */
  fz_always(ctx) fz_drop_page(ctx, page);
  fz_catch(ctx) missing = 0;
  return missing;
}

/* The page is only needed to build the list and is dropped on both paths. On success the caller
   owns the list; on failure it is dropped before returning null. */
fz_display_list* QhLoadPageList(fz_context* ctx, fz_document* doc, int index, char* reason, size_t reasonSize) {
  fz_page* page = NULL;
  fz_display_list* list = NULL;
  fz_var(page);
  fz_var(list);
  fz_try(ctx) {
    page = fz_load_page(ctx, doc, index);
    list = fz_new_display_list_from_page(ctx, page);
  }
  fz_always(ctx) fz_drop_page(ctx, page);
  fz_catch(ctx) {
    KeepReason(ctx, reason, reasonSize);
    fz_drop_display_list(ctx, list);
    return NULL;
  }
  return list;
}

fz_irect QhPixelBox(fz_context* ctx, fz_display_list* list, float zoom) {
  /* The renderer keeps its pixel coordinates within this range and clamps anything beyond it. */
  const float safe = 16777216.0f;
  fz_matrix ctm = fz_scale(zoom, zoom);
  fz_rect box = fz_transform_rect(fz_bound_display_list(ctx, list), ctm);
  /* Written as a negated test so that NaN sides also give the empty box. */
  if (!(box.x0 > -safe && box.y0 > -safe && box.x1 < safe && box.y1 < safe)) {
    /* Not the renderer's empty box, whose sides overflow when subtracted. */
    fz_irect none = {0, 0, 0, 0};
    return none;
  }
  /* Rounds outward to whole pixels in page pixel coordinates, so y0 may be negative. */
  return fz_round_rect(box);
}

int QhRenderListInto(fz_context* ctx, fz_display_list* list, float zoom, int top, int rows, int bgr,
                     unsigned char* samples, ptrdiff_t stride, char* reason, size_t reasonSize) {
  fz_matrix ctm = fz_scale(zoom, zoom);
  fz_irect box = QhPixelBox(ctx, list, zoom);
  fz_pixmap* pixmap = NULL;
  fz_device* device = NULL;
  int drawn = 0;
  fz_var(pixmap);
  fz_var(device);
  fz_var(drawn);
  fz_try(ctx) {
    /* The pixmap takes the stride as an int. */
    if (stride > INT_MAX) fz_throw(ctx, FZ_ERROR_GENERIC, "page too wide");
    /* Allows only rows inside the box. With a box 1000 pixels tall and top 900, rows may be at
       most 100, and 101 throws. An empty box refuses every band. */
    if (top < 0 || rows < 1 || rows > box.y1 - box.y0 - top) fz_throw(ctx, FZ_ERROR_GENERIC, "no such rows");
    /* The pixmap wraps the caller's samples, so dropping it later does not free that memory. */
    pixmap = fz_new_pixmap_with_data(ctx, bgr ? fz_device_bgr(ctx) : fz_device_rgb(ctx), box.x1 - box.x0, rows,
                                     NULL, 0, (int)stride, samples);
    /* Placing the band's origin at the box's left and top + y0 lets an identity device draw it
       with the list run at ctm. With y0 of -3 and top 100, the pixmap starts at y 97. */
    pixmap->x = box.x0;
    pixmap->y = box.y0 + top;
    /* 255 in every channel is the white page background. */
    fz_clear_pixmap_with_value(ctx, pixmap, 255);
    device = fz_new_draw_device(ctx, fz_identity, pixmap);
    /* Only what reaches the band is drawn: the rest of the list is passed over by its bounds. */
    fz_run_display_list(ctx, list, device, ctm, fz_rect_from_irect(fz_pixmap_bbox(ctx, pixmap)), NULL);
    /* Closing before marking drawn means an error raised while flushing the device still reports
       failure. */
    fz_close_device(ctx, device);
    drawn = 1;
  }
  fz_always(ctx) {
    fz_drop_device(ctx, device);
    fz_drop_pixmap(ctx, pixmap);
  }
  fz_catch(ctx) KeepReason(ctx, reason, reasonSize);
  return drawn;
}

struct QhPngRows {
  fz_context* ctx;
  fz_output* out;
  fz_band_writer* writer;
  int width;
  /* For a width of 1000 pixels: 262144 / 3000 = 87, plus 1, gives 88 rows. */
  int band;      /* rows compressed at a time: the band writer sizes its buffers by the first */
  /* Counts down from the height as rows are written; Finish insists on 0. */
  int rowsLeft;
  QhWriteBytes write;
  void* user;
};

/* Throwing unwinds to the fz_try of whichever Write or Finish caused the output to flush, which
   then reports the failure. */
static void PngOutputWrite(fz_context* ctx, void* state, const void* data, size_t size) {
  QhPngRows* png = (QhPngRows*)state;
  if (!png->write(png->user, data, size)) fz_throw(ctx, FZ_ERROR_GENERIC, "cannot write the page file");
}

void QhPngRowsFree(QhPngRows* png) {
  if (!png) return;
  /* The band writer is dropped before the output it writes into. */
  fz_drop_band_writer(png->ctx, png->writer);
  fz_drop_output(png->ctx, png->out);
  fz_free(png->ctx, png);
}

QhPngRows* QhPngRowsStart(fz_context* ctx, int width, int height, int dpi, QhWriteBytes write, void* user,
                          char* reason, size_t reasonSize) {
  QhPngRows* png = NULL;
  fz_var(png);
  fz_try(ctx) {
    /* Keeps width * 3 bytes a row within an int. */
    if (width < 1 || height < 1 || width > INT_MAX / 3) fz_throw(ctx, FZ_ERROR_GENERIC, "page too large");
    png = fz_malloc_struct(ctx, QhPngRows);
    png->ctx = ctx;
    png->width = width;
    /* About 256 KB of rows a band: the encoder's copy of a band stays in the processor's cache. */
    png->band = (int)(262144 / ((ptrdiff_t)width * 3)) + 1;
    png->rowsLeft = height;
    png->write = write;
    png->user = user;
    /* 65536-byte buffer: the callback receives the file in pieces of at most this size. */
    png->out = fz_new_output(ctx, 65536, png, PngOutputWrite, NULL, NULL);
    png->writer = fz_new_png_band_writer(ctx, png->out);
    /* Three components, no alpha, and the same resolution on both axes. */
    fz_write_header(ctx, png->writer, width, height, 3, 0, dpi, dpi, 0, fz_device_rgb(ctx), NULL);
  }
  fz_catch(ctx) {
    KeepReason(ctx, reason, reasonSize);
    /* Frees whatever was already made before the throw. */
    QhPngRowsFree(png);
    return NULL;
  }
  return png;
}

int QhPngRowsWrite(QhPngRows* png, const unsigned char* top, int count, ptrdiff_t stride, char* reason,
                   size_t reasonSize) {
  fz_context* ctx = png->ctx;
  int written = 0;
  fz_var(written);
  fz_try(ctx) {
    int y;
    if (stride > INT_MAX) fz_throw(ctx, FZ_ERROR_GENERIC, "page too wide");
    /* A count of 0 is accepted and writes nothing. */
    if (count < 0 || count > png->rowsLeft) fz_throw(ctx, FZ_ERROR_GENERIC, "rows beyond the page");
    for (y = 0; y < count; y += png->band) {
      int rows = count - y < png->band ? count - y : png->band;
      /* y * stride is computed as a ptrdiff_t, so bands far down a tall page do not overflow an
         int offset. */
      fz_write_band(ctx, png->writer, (int)stride, rows, top + y * stride);
      png->rowsLeft -= rows;
    }
    written = 1;
  }
  fz_catch(ctx) KeepReason(ctx, reason, reasonSize);
  return written;
}

int QhPngRowsFinish(QhPngRows* png, char* reason, size_t reasonSize) {
  fz_context* ctx = png->ctx;
  int finished = 0;
  fz_var(finished);
  fz_try(ctx) {
    /* Finish refuses until every row of the declared height has been written. */
    if (png->rowsLeft != 0) fz_throw(ctx, FZ_ERROR_GENERIC, "rows missing");
    fz_close_band_writer(ctx, png->writer);
    fz_close_output(ctx, png->out);
    finished = 1;
  }
  fz_catch(ctx) KeepReason(ctx, reason, reasonSize);
  return finished;
}
