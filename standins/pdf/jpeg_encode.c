#include "standins/pdf/jpeg_encode.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>

#include <jpeglib.h>
#include <jerror.h>

struct ErrorTrap {
  struct jpeg_error_mgr manager;
  jmp_buf jump;
};

static void Escape(j_common_ptr info) { longjmp(((struct ErrorTrap*)info->err)->jump, 1); }

/* libjpeg's default prints to stderr; the rasteriser's output must stay clean. */
static void Silent(j_common_ptr info) { (void)info; }

/* A destination that fills the sink's memory and doubles it when full, keeping what it has. */
struct SinkDestination {
  struct jpeg_destination_mgr manager;
  QhByteSink* sink;
};

static int Grow(QhByteSink* sink, size_t capacity) {
  unsigned char* data = (unsigned char*)realloc(sink->data, capacity);
  if (!data) return 0;
  sink->data = data;
  sink->capacity = capacity;
  return 1;
}

static void StartSink(j_compress_ptr info) {
  struct SinkDestination* dest = (struct SinkDestination*)info->dest;
  if (dest->sink->capacity < 65536 && !Grow(dest->sink, 65536)) ERREXIT(info, JERR_OUT_OF_MEMORY);
  dest->manager.next_output_byte = dest->sink->data;
  dest->manager.free_in_buffer = dest->sink->capacity;
}

static boolean GrowSink(j_compress_ptr info) {
  struct SinkDestination* dest = (struct SinkDestination*)info->dest;
  size_t used = dest->sink->capacity;
  if (used > ((size_t)-1) / 2 || !Grow(dest->sink, used * 2)) ERREXIT(info, JERR_OUT_OF_MEMORY);
  dest->manager.next_output_byte = dest->sink->data + used;
  dest->manager.free_in_buffer = dest->sink->capacity - used;
  return TRUE;
}

static void EndSink(j_compress_ptr info) {
  struct SinkDestination* dest = (struct SinkDestination*)info->dest;
  dest->sink->size = dest->sink->capacity - dest->manager.free_in_buffer;
}

int QhEncodeJpeg(const unsigned char* rgb, int width, int height, ptrdiff_t stride, int dpi,
                 int quality, QhByteSink* sink) {
  struct jpeg_compress_struct info;
  struct ErrorTrap trap;
  struct SinkDestination dest;
  sink->size = 0;
  info.err = jpeg_std_error(&trap.manager);
  trap.manager.error_exit = Escape;
  trap.manager.output_message = Silent;
  if (setjmp(trap.jump)) {
    jpeg_destroy_compress(&info);
    sink->size = 0;
    return 0;
  }
  jpeg_create_compress(&info);
  dest.manager.init_destination = StartSink;
  dest.manager.empty_output_buffer = GrowSink;
  dest.manager.term_destination = EndSink;
  dest.sink = sink;
  info.dest = &dest.manager;
  info.image_width = (JDIMENSION)width;
  info.image_height = (JDIMENSION)height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  info.density_unit = 1;
  info.X_density = (UINT16)(dpi > 65535 ? 65535 : dpi);
  info.Y_density = info.X_density;
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = (JSAMPROW)(rgb + (ptrdiff_t)info.next_scanline * stride);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return 1;
}
