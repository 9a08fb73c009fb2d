#include "controls/jpeg_rows.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>

#include <jpeglib.h>
#include <jerror.h>

enum { kBufferBytes = 1 << 16 };

struct QhJpegRows {
  struct jpeg_compress_struct info;
  struct jpeg_error_mgr errors;
  struct jpeg_destination_mgr destination;
  jmp_buf jump;
  QhJpegWrite write;
  void* context;
  int failed;
  unsigned char buffer[kBufferBytes];
};

static void Escape(j_common_ptr info) { longjmp(((QhJpegRows*)info->client_data)->jump, 1); }

/* libjpeg's default prints to stderr. */
static void Silent(j_common_ptr info) { (void)info; }

static void StartBuffer(j_compress_ptr info) {
  QhJpegRows* rows = (QhJpegRows*)info->client_data;
  rows->destination.next_output_byte = rows->buffer;
  rows->destination.free_in_buffer = kBufferBytes;
}

/* A full buffer goes out whole (libjpeg's contract ignores next_output_byte here). */
static boolean EmptyBuffer(j_compress_ptr info) {
  QhJpegRows* rows = (QhJpegRows*)info->client_data;
  if (!rows->write(rows->context, rows->buffer, kBufferBytes)) ERREXIT(info, JERR_FILE_WRITE);
  StartBuffer(info);
  return TRUE;
}

static void EndBuffer(j_compress_ptr info) {
  QhJpegRows* rows = (QhJpegRows*)info->client_data;
  size_t used = kBufferBytes - rows->destination.free_in_buffer;
  if (used > 0 && !rows->write(rows->context, rows->buffer, used)) ERREXIT(info, JERR_FILE_WRITE);
}

QhJpegRows* QhJpegRowsStart(int width, int height, int quality, QhJpegWrite write, void* context) {
  QhJpegRows* rows;
  if (width < 1 || height < 1 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION) return NULL;
  rows = (QhJpegRows*)calloc(1, sizeof *rows);
  if (!rows) return NULL;
  rows->write = write;
  rows->context = context;
  rows->info.err = jpeg_std_error(&rows->errors);
  rows->errors.error_exit = Escape;
  rows->errors.output_message = Silent;
  rows->info.client_data = rows;
  if (setjmp(rows->jump)) {
    QhJpegRowsFree(rows);
    return NULL;
  }
  jpeg_create_compress(&rows->info);
  rows->info.client_data = rows;
  rows->destination.init_destination = StartBuffer;
  rows->destination.empty_output_buffer = EmptyBuffer;
  rows->destination.term_destination = EndBuffer;
  rows->info.dest = &rows->destination;
  rows->info.image_width = (JDIMENSION)width;
  rows->info.image_height = (JDIMENSION)height;
  rows->info.input_components = 4;
  rows->info.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&rows->info);
  jpeg_set_quality(&rows->info, quality, TRUE);
  jpeg_start_compress(&rows->info, TRUE);
  return rows;
}

int QhJpegRowsWrite(QhJpegRows* rows, const unsigned char* top, int count, ptrdiff_t stride) {
  int done;
  if (rows->failed || count < 0 || (JDIMENSION)count > rows->info.image_height - rows->info.next_scanline) return 0;
  if (setjmp(rows->jump)) {
    rows->failed = 1;
    return 0;
  }
  for (done = 0; done < count; ++done) {
    JSAMPROW row = (JSAMPROW)(top + (ptrdiff_t)done * stride);
    jpeg_write_scanlines(&rows->info, &row, 1);
  }
  return 1;
}

int QhJpegRowsFinish(QhJpegRows* rows) {
  if (rows->failed || rows->info.next_scanline != rows->info.image_height) return 0;
  if (setjmp(rows->jump)) {
    rows->failed = 1;
    return 0;
  }
  jpeg_finish_compress(&rows->info);
  return 1;
}

void QhJpegRowsFree(QhJpegRows* rows) {
  if (!rows) return;
  jpeg_destroy_compress(&rows->info);
  free(rows);
}

struct DecodeTrap {
  jmp_buf jump;
};

static void EscapeDecode(j_common_ptr info) { longjmp(((struct DecodeTrap*)info->client_data)->jump, 1); }

int QhJpegDecodeInto(const unsigned char* data, size_t size, int width, int height, unsigned char* top,
                     ptrdiff_t stride) {
  struct jpeg_decompress_struct info;
  struct jpeg_error_mgr errors;
  struct DecodeTrap trap;
  info.err = jpeg_std_error(&errors);
  errors.error_exit = EscapeDecode;
  errors.output_message = Silent;
  info.client_data = &trap;
  if (setjmp(trap.jump)) {
    jpeg_destroy_decompress(&info);
    return -1;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, (unsigned long)size);
  jpeg_read_header(&info, TRUE);
  if ((int)info.image_width != width || (int)info.image_height != height ||
      (info.jpeg_color_space != JCS_GRAYSCALE && info.jpeg_color_space != JCS_YCbCr && info.jpeg_color_space != JCS_RGB)) {
    jpeg_destroy_decompress(&info);
    return 0;
  }
  info.out_color_space = JCS_EXT_BGRX;
  jpeg_start_decompress(&info);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = top + (ptrdiff_t)info.output_scanline * stride;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return 1;
}
