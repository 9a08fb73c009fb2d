#include "standins/pdf/jpeg_encode.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>

#include <jpeglib.h>

struct ErrorTrap {
  struct jpeg_error_mgr manager;
  jmp_buf jump;
};

static void Escape(j_common_ptr info) { longjmp(((struct ErrorTrap*)info->err)->jump, 1); }

/* libjpeg's default prints to stderr; the rasteriser's output must stay clean. */
static void Silent(j_common_ptr info) { (void)info; }

int QhEncodeJpeg(const unsigned char* rgb, int width, int height, ptrdiff_t stride, int dpi,
                 int quality, unsigned char** data, unsigned long* size) {
  struct jpeg_compress_struct info;
  struct ErrorTrap trap;
  *data = NULL;
  *size = 0;
  info.err = jpeg_std_error(&trap.manager);
  trap.manager.error_exit = Escape;
  trap.manager.output_message = Silent;
  if (setjmp(trap.jump)) {
    jpeg_destroy_compress(&info);
    free(*data);
    *data = NULL;
    *size = 0;
    return 0;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, data, size);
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
