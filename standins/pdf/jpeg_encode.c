/*
 * Compresses 8-bit RGB rows into a baseline JPEG with libjpeg, handing the output to the caller's
 * out callback in 64 KB pieces. Start sets up the compressor and writes the header, Rows takes
 * bands until the height is reached, Finish flushes the last piece, and Free releases everything.
 * libjpeg errors longjmp back into whichever of these calls is running, which then returns
 * failure.
 */
#include "standins/pdf/jpeg_encode.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>

#include <jpeglib.h>
#include <jerror.h>

enum { kPieceBytes = 65536 };

struct QhJpegFile {
  struct jpeg_compress_struct info;
  struct jpeg_error_mgr errors;
  struct jpeg_destination_mgr destination;
  /* Each entry point that can reach libjpeg calls setjmp on this first, so Escape always lands in
     the call in progress. */
  jmp_buf jump;
  QhJpegOut out;
  void* user;
  /* Set only after jpeg_create_compress, so Free destroys only a compressor that exists. */
  int started;
  unsigned char piece[kPieceBytes];
};

/* Replaces libjpeg's error_exit, which must not return: control goes back to the active setjmp
   instead. */
static void Escape(j_common_ptr info) { longjmp(((struct QhJpegFile*)info->client_data)->jump, 1); }

/* libjpeg's default prints to stderr; the rasteriser's output must stay clean. */
static void Silent(j_common_ptr info) { (void)info; }

static void StartPiece(j_compress_ptr info) {
  struct QhJpegFile* jpeg = (struct QhJpegFile*)info->client_data;
  jpeg->destination.next_output_byte = jpeg->piece;
  jpeg->destination.free_in_buffer = kPieceBytes;
}

static boolean PieceFull(j_compress_ptr info) {
  struct QhJpegFile* jpeg = (struct QhJpegFile*)info->client_data;
  /* A failed write becomes a libjpeg error and unwinds through Escape, so the calling function
     returns 0. */
  if (!jpeg->out(jpeg->user, jpeg->piece, kPieceBytes)) ERREXIT(info, JERR_FILE_WRITE);
  StartPiece(info);
  return TRUE;
}

static void LastPiece(j_compress_ptr info) {
  struct QhJpegFile* jpeg = (struct QhJpegFile*)info->client_data;
  size_t used = kPieceBytes - jpeg->destination.free_in_buffer;
  /* Runs inside jpeg_finish_compress and writes only the partly filled last piece. */
  if (used > 0 && !jpeg->out(jpeg->user, jpeg->piece, used)) ERREXIT(info, JERR_FILE_WRITE);
}

void QhJpegFileFree(QhJpegFile* jpeg) {
  if (!jpeg) return;
  if (jpeg->started) jpeg_destroy_compress(&jpeg->info);
  free(jpeg);
}

QhJpegFile* QhJpegFileStart(int width, int height, int dpi, int quality, QhJpegOut out, void* user) {
  QhJpegFile* jpeg = (QhJpegFile*)calloc(1, sizeof *jpeg);
  if (!jpeg) return NULL;
  jpeg->out = out;
  jpeg->user = user;
  jpeg->info.err = jpeg_std_error(&jpeg->errors);
  jpeg->errors.error_exit = Escape;
  jpeg->errors.output_message = Silent;
  jpeg->info.client_data = jpeg;
  if (setjmp(jpeg->jump)) {
    QhJpegFileFree(jpeg);
    return NULL;
  }
  jpeg_create_compress(&jpeg->info);
  jpeg->started = 1;
  jpeg->destination.init_destination = StartPiece;
  jpeg->destination.empty_output_buffer = PieceFull;
  jpeg->destination.term_destination = LastPiece;
  jpeg->info.dest = &jpeg->destination;
  jpeg->info.image_width = (JDIMENSION)width;
  jpeg->info.image_height = (JDIMENSION)height;
  jpeg->info.input_components = 3;
  jpeg->info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&jpeg->info);
  jpeg_set_quality(&jpeg->info, quality, TRUE);
  jpeg->info.density_unit = 1;
  /* JFIF density is 16-bit, so larger resolutions are clamped. */
  jpeg->info.X_density = (UINT16)(dpi > 65535 ? 65535 : dpi);
  jpeg->info.Y_density = jpeg->info.X_density;
  jpeg_start_compress(&jpeg->info, TRUE);
  return jpeg;
}

int QhJpegFileRows(QhJpegFile* jpeg, const unsigned char* rgb, int count, ptrdiff_t stride) {
  int y;
  /* next_scanline counts rows already written: with height 9 and 8 rows done, a band of 10 is
     refused before libjpeg sees it. */
  if (count < 0 || (JDIMENSION)count > jpeg->info.image_height - jpeg->info.next_scanline) return 0;
  if (setjmp(jpeg->jump)) return 0;
  for (y = 0; y < count; ++y) {
    JSAMPROW row = (JSAMPROW)(rgb + (ptrdiff_t)y * stride);
    jpeg_write_scanlines(&jpeg->info, &row, 1);
  }
  return 1;
}

int QhJpegFileFinish(QhJpegFile* jpeg) {
  /* Fails unless every row has come. */
  if (jpeg->info.next_scanline != jpeg->info.image_height) return 0;
  if (setjmp(jpeg->jump)) return 0;
  jpeg_finish_compress(&jpeg->info);
  return 1;
}
