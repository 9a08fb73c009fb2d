#include "standins/pdfkit/mupdf_calls.h"

#include <limits.h>
#include <string.h>

#include <mupdf/pdf.h>

/* The programs own their output: the renderer's notes must not reach it. */
static void Silent(void* user, const char* message) {
  (void)user;
  (void)message;
}

static void KeepReason(fz_context* ctx, char* reason, size_t reasonSize) {
  if (!reason || reasonSize == 0) return;
  strncpy(reason, fz_caught_message(ctx), reasonSize - 1);
  reason[reasonSize - 1] = 0;
}

static void Quieten(fz_context* ctx) {
  fz_set_error_callback(ctx, Silent, NULL);
  fz_set_warning_callback(ctx, Silent, NULL);
}

fz_context* QhNewContext(const fz_alloc_context* alloc, size_t storeBytes) {
  fz_context* ctx = fz_new_context(alloc, NULL, storeBytes);
  if (!ctx) return NULL;
  Quieten(ctx);
  return ctx;
}

void QhMakeSharedTables(void) {
  static const unsigned char key[16];
  fz_aes aes;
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

int QhNeedsPassword(fz_context* ctx, fz_document* doc) {
  int needs = 1;
  fz_var(needs);
  fz_try(ctx) needs = fz_needs_password(ctx, doc);
  fz_catch(ctx) needs = 1;
  return needs;
}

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

fz_buffer* QhNewBuffer(fz_context* ctx) {
  fz_buffer* buffer = NULL;
  fz_var(buffer);
  fz_try(ctx) buffer = fz_new_buffer(ctx, 0);
  fz_catch(ctx) return NULL;
  return buffer;
}

fz_irect QhPixelBox(fz_context* ctx, fz_display_list* list, float zoom) {
  fz_matrix ctm = fz_scale(zoom, zoom);
  return fz_round_rect(fz_transform_rect(fz_bound_display_list(ctx, list), ctm));
}

int QhRenderListInto(fz_context* ctx, fz_display_list* list, float zoom, int bgr, unsigned char* samples,
                     ptrdiff_t stride, char* reason, size_t reasonSize) {
  fz_matrix ctm = fz_scale(zoom, zoom);
  fz_irect box = QhPixelBox(ctx, list, zoom);
  fz_pixmap* pixmap = NULL;
  fz_device* device = NULL;
  int drawn = 0;
  fz_var(pixmap);
  fz_var(device);
  fz_var(drawn);
  fz_try(ctx) {
    if (stride > INT_MAX) fz_throw(ctx, FZ_ERROR_GENERIC, "page too wide");
    pixmap = fz_new_pixmap_with_data(ctx, bgr ? fz_device_bgr(ctx) : fz_device_rgb(ctx), box.x1 - box.x0,
                                     box.y1 - box.y0, NULL, 0, (int)stride, samples);
    pixmap->x = box.x0;
    pixmap->y = box.y0;
    fz_clear_pixmap_with_value(ctx, pixmap, 255);
    device = fz_new_draw_device(ctx, fz_identity, pixmap);
    fz_run_display_list(ctx, list, device, ctm, fz_infinite_rect, NULL);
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

int QhEncodePng(fz_context* ctx, const unsigned char* samples, int width, int height, ptrdiff_t stride, int dpi,
                fz_buffer* into, char* reason, size_t reasonSize) {
  /* About 256 KB of rows per band: the encoder's copy of a band stays in the processor's cache. */
  const int band = (int)(262144 / ((ptrdiff_t)width * 3)) + 1;
  fz_output* out = NULL;
  fz_band_writer* writer = NULL;
  int y;
  int encoded = 0;
  fz_var(out);
  fz_var(writer);
  fz_var(encoded);
  fz_try(ctx) {
    if (stride > INT_MAX) fz_throw(ctx, FZ_ERROR_GENERIC, "page too wide");
    fz_clear_buffer(ctx, into);
    out = fz_new_output_with_buffer(ctx, into);
    writer = fz_new_png_band_writer(ctx, out);
    fz_write_header(ctx, writer, width, height, 3, 0, dpi, dpi, 0, fz_device_rgb(ctx), NULL);
    for (y = 0; y < height; y += band) fz_write_band(ctx, writer, (int)stride, band, samples + y * stride);
    fz_close_band_writer(ctx, writer);
    fz_close_output(ctx, out);
    encoded = 1;
  }
  fz_always(ctx) {
    fz_drop_band_writer(ctx, writer);
    fz_drop_output(ctx, out);
  }
  fz_catch(ctx) KeepReason(ctx, reason, reasonSize);
  return encoded;
}
