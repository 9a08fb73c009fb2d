/*
 * Encodes 32-bit BGRX rows to JPEG and decodes JPEG back into such rows through libjpeg, turning
 * its longjmp errors into return values. The encoder's write callback receives the 64 KiB buffer
 * whenever libjpeg fills it, and the last partial buffer at finish. Call order is Start, Write as
 * often as needed, Finish, then Free. The reader reads from memory: ReadStart checks the header
 * against the expected size, and ReadRows pulls rows. Every entry point sets the jmp_buf again
 * before calling libjpeg, because the one set by an earlier call belongs to a frame that has
 * already returned.
 */
#include "controls/jpeg_rows.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>

#include <jpeglib.h>
#include <jerror.h>

/* 65,536 bytes; each EmptyBuffer call writes exactly this many. */
enum { kBufferBytes = 1 << 16 };

struct QhJpegRows {
  struct jpeg_compress_struct info;
  struct jpeg_error_mgr errors;
  struct jpeg_destination_mgr destination;
  jmp_buf jump;
  QhJpegWrite write;
  void* context;
  /* Set when an error jumps out of Write or Finish; later calls then return 0 without entering
     libjpeg again. */
  int failed;
  unsigned char buffer[kBufferBytes];
};

/* error_exit must not return, so it jumps to whichever setjmp the current entry point made. */
static void Escape(j_common_ptr info) { longjmp(((QhJpegRows*)info->client_data)->jump, 1); }

/* libjpeg's default prints to stderr. */
static void Silent(j_common_ptr info) { (void)info; }

/* Used as init_destination and again after each flush to reset the buffer. */
static void StartBuffer(j_compress_ptr info) {
  QhJpegRows* rows = (QhJpegRows*)info->client_data;
  rows->destination.next_output_byte = rows->buffer;
  rows->destination.free_in_buffer = kBufferBytes;
}

/* A full buffer goes out whole (libjpeg's contract ignores next_output_byte here). */
static boolean EmptyBuffer(j_compress_ptr info) {
  QhJpegRows* rows = (QhJpegRows*)info->client_data;
  /* ERREXIT goes through Escape, so a refused write fails the same way as a libjpeg error. */
  if (!rows->write(rows->context, rows->buffer, kBufferBytes)) ERREXIT(info, JERR_FILE_WRITE);
  StartBuffer(info);
  return TRUE;
}

static void EndBuffer(j_compress_ptr info) {
  QhJpegRows* rows = (QhJpegRows*)info->client_data;
  /* For example, 1,000 bytes still free leaves 64,536 to write. */
  size_t used = kBufferBytes - rows->destination.free_in_buffer;
  /* Runs inside jpeg_finish_compress, so a write failure here makes Finish return 0. */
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
  /* Set before creation so Escape can find the struct if jpeg_create_compress fails, and set again
     after it. */
  rows->info.client_data = rows;
  /* An error in creation, setup or the header write lands here and frees the encoder. */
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
  /* Writes the header through the destination, so the write callback may run before Start returns. */
  jpeg_start_compress(&rows->info, TRUE);
  return rows;
}

int QhJpegRowsWrite(QhJpegRows* rows, const unsigned char* top, int count, ptrdiff_t stride) {
  int done;
  /* The unsigned difference is the rows left: with height 100 and 90 written, a count of 11 is
     refused. Negative counts are refused first because the cast would wrap them. */
  if (rows->failed || count < 0 || (JDIMENSION)count > rows->info.image_height - rows->info.next_scanline) return 0;
  if (setjmp(rows->jump)) {
    rows->failed = 1;
    return 0;
  }
  for (done = 0; done < count; ++done) {
    /* The offset is computed in ptrdiff_t, so done * stride cannot overflow int and a negative
       stride steps upward. */
    JSAMPROW row = (JSAMPROW)(top + (ptrdiff_t)done * stride);
    jpeg_write_scanlines(&rows->info, &row, 1);
  }
  return 1;
}

int QhJpegRowsFinish(QhJpegRows* rows) {
  /* A short image is refused here, before libjpeg is asked to finish it. */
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

struct QhJpegReader {
  struct jpeg_decompress_struct info;
  struct jpeg_error_mgr errors;
  jmp_buf jump;
};

static void EscapeDecode(j_common_ptr info) { longjmp(((struct QhJpegReader*)info->client_data)->jump, 1); }

void QhJpegReadFree(QhJpegReader* reader) {
  if (!reader) return;
  jpeg_destroy_decompress(&reader->info);
  free(reader);
}

QhJpegReader* QhJpegReadStart(const unsigned char* data, size_t size, int width, int height, int* damaged) {
  QhJpegReader* reader = (QhJpegReader*)calloc(1, sizeof *reader);
  *damaged = 0;
  if (!reader) return NULL;
  reader->info.err = jpeg_std_error(&reader->errors);
  reader->errors.error_exit = EscapeDecode;
  reader->errors.output_message = Silent;
  reader->info.client_data = reader;
  /* A header that libjpeg cannot parse lands here and counts as damaged. */
  if (setjmp(reader->jump)) {
    *damaged = 1;
    QhJpegReadFree(reader);
    return NULL;
  }
  jpeg_create_decompress(&reader->info);
  jpeg_mem_src(&reader->info, data, (unsigned long)size);
  jpeg_read_header(&reader->info, TRUE);
  /* A wrong size or kind returns null with damaged left at 0. Only grey, YCbCr and RGB sources
     pass. */
  if ((int)reader->info.image_width != width || (int)reader->info.image_height != height ||
      (reader->info.jpeg_color_space != JCS_GRAYSCALE && reader->info.jpeg_color_space != JCS_YCbCr &&
       reader->info.jpeg_color_space != JCS_RGB)) {
    QhJpegReadFree(reader);
    return NULL;
  }
  reader->info.out_color_space = JCS_EXT_BGRX;
  jpeg_start_decompress(&reader->info);
  return reader;
}

int QhJpegReadRows(QhJpegReader* reader, unsigned char* top, int count, ptrdiff_t stride) {
  int y;
  /* output_height and output_scanline are valid only after jpeg_start_decompress. */
  if (count < 0 || (JDIMENSION)count > reader->info.output_height - reader->info.output_scanline) return 0;
  if (setjmp(reader->jump)) return 0;
  for (y = 0; y < count; ++y) {
    JSAMPROW row = top + (ptrdiff_t)y * stride;
    jpeg_read_scanlines(&reader->info, &row, 1);
  }
  return 1;
}

int QhJpegDecodeInto(const unsigned char* data, size_t size, int width, int height, unsigned char* top,
                     ptrdiff_t stride) {
  int damaged = 0;
  int read;
  QhJpegReader* reader = QhJpegReadStart(data, size, width, height, &damaged);
  /* -1 for unreadable data, 0 for a wrong size or kind. */
  if (!reader) return damaged ? -1 : 0;
  read = QhJpegReadRows(reader, top, height, stride);
  if (!read) {
    QhJpegReadFree(reader);
    return -1;
  }
  /* Set again because the jmp_buf from QhJpegReadRows refers to a frame that has returned. */
  if (setjmp(reader->jump)) {
    QhJpegReadFree(reader);
    return -1;
  }
  jpeg_finish_decompress(&reader->info);
  QhJpegReadFree(reader);
  return 1;
}
