/*
 * Encodes a solid-colour RGB square as a raw JPEG 2000 codestream with OpenJPEG and gathers the
 * output in a growing malloc'd buffer. QhEncodeSolidJ2k creates a renderer context of its own and
 * lends it to OpenJPEG around every OpenJPEG call, since the linked allocator draws on it. The
 * Sink callbacks append what the encoder writes and let it seek back only within bytes already
 * written. All OpenJPEG objects are destroyed and the context taken back before the context is
 * dropped.
 */
#include "standins/pdftest/jpx_encode.h"

#include <stdlib.h>
#include <string.h>

#include <mupdf/fitz.h>
#include <openjpeg.h>

// The renderer that these tests link replaces OpenJPEG's allocator with one that allocates through
// the renderer context the calling thread has lent to OpenJPEG; without one it has nothing to
// allocate with. The renderer lends its context through these two calls, which its headers do not
// declare.
void opj_lock(fz_context* ctx);
void opj_unlock(fz_context* ctx);

// length counts the bytes written, capacity the bytes allocated; data stays NULL until the first
// write.
struct Sink {
  unsigned char* data;
  size_t length;
  size_t capacity;
};

static OPJ_SIZE_T SinkWrite(void* buffer, OPJ_SIZE_T count, void* user) {
  struct Sink* sink = user;
  if (sink->length + count > sink->capacity) {
    // Grows to twice the size needed: 100 bytes written into an empty sink allocate 200.
    size_t capacity = (sink->length + count) * 2;
    unsigned char* grown = realloc(sink->data, capacity);
    // Returning -1 reports the failed write to OpenJPEG; the old buffer stays in the sink and is
    // freed on the failure path.
    if (!grown) return (OPJ_SIZE_T)-1;
    sink->data = grown;
    sink->capacity = capacity;
  }
  memcpy(sink->data + sink->length, buffer, count);
  sink->length += count;
  return count;
}

// Forward skips are refused, so the encoder can only move by writing or by seeking back.
static OPJ_OFF_T SinkSkip(OPJ_OFF_T count, void* user) {
  (void)count;
  (void)user;
  return -1;
}

static OPJ_BOOL SinkSeek(OPJ_OFF_T offset, void* user) {
  struct Sink* sink = user;
  // Seeking truncates length to offset, so later writes overwrite from there; seeking past the end
  // fails.
  if (offset < 0 || (size_t)offset > sink->length) return OPJ_FALSE;
  sink->length = (size_t)offset;
  return OPJ_TRUE;
}

static opj_image_t* SolidImage(int size, const unsigned char rgb[3]) {
  opj_image_cmptparm_t parts[3];
  memset(parts, 0, sizeof parts);
  for (int i = 0; i < 3; ++i) {
    parts[i].dx = parts[i].dy = 1;
    parts[i].w = parts[i].h = (OPJ_UINT32)size;
    parts[i].prec = 8;
  }
  opj_image_t* image = opj_image_create(3, parts, OPJ_CLRSPC_SRGB);
  if (!image) return NULL;
  // The image area is set explicitly to size by size.
  image->x1 = image->y1 = (OPJ_UINT32)size;
  for (int i = 0; i < 3; ++i) {
    for (int p = 0; p < size * size; ++p) image->comps[i].data[p] = rgb[i];
  }
  return image;
}

int QhEncodeSolidJ2k(int size, unsigned char red, unsigned char green, unsigned char blue,
                     unsigned char** data, size_t* length) {
  const unsigned char rgb[3] = {red, green, blue};
  struct Sink sink = {NULL, 0, 0};
  fz_context* renderer = fz_new_context(NULL, NULL, FZ_STORE_UNLIMITED);
  if (!renderer) return 0;
  // Must come before any OpenJPEG call that allocates, including image and codec creation.
  opj_lock(renderer);
  opj_cparameters_t parameters;
  opj_set_default_encoder_parameters(&parameters);
  opj_image_t* image = SolidImage(size, rgb);
  opj_codec_t* codec = opj_create_compress(OPJ_CODEC_J2K);
  opj_stream_t* stream = opj_stream_default_create(OPJ_FALSE);
  // Every creation is checked here at once; whatever was created is still destroyed below on
  // failure.
  int ok = image && codec && stream;
  if (ok) {
    opj_stream_set_write_function(stream, SinkWrite);
    opj_stream_set_skip_function(stream, SinkSkip);
    opj_stream_set_seek_function(stream, SinkSeek);
    opj_stream_set_user_data(stream, &sink, NULL);
    // The steps short-circuit, so the first failing stage stops the encode and leaves ok zero.
    ok = opj_setup_encoder(codec, &parameters, image) && opj_start_compress(codec, image, stream) &&
         opj_encode(codec, stream) && opj_end_compress(codec, stream);
  }
  if (stream) opj_stream_destroy(stream);
  if (codec) opj_destroy_codec(codec);
  if (image) opj_image_destroy(image);
  // Taken back only after the destroys, which free through the lent context.
  opj_unlock(renderer);
  fz_drop_context(renderer);
  // On failure the partial codestream is freed here; on success ownership passes to the caller
  // through *data.
  if (!ok) {
    free(sink.data);
    return 0;
  }
  *data = sink.data;
  *length = sink.length;
  return 1;
}
