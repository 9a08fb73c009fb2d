#include "converter/jpeg_check.h"

#include <setjmp.h>
#include <stdio.h>

#include <jpeglib.h>
#include <jerror.h>

/* A progressive image keeps all its coefficients in memory; more than this is refused rather than
 * left to exhaust the process (a header may state 65535 x 65535 over a few bytes of data). */
#define QH_CHECK_MEMORY_LIMIT (1024L * 1024L * 1024L)

struct CheckTrap {
  struct jpeg_error_mgr manager;
  jmp_buf jump;
  int ranOut;
};

static void Escape(j_common_ptr info) { longjmp(((struct CheckTrap*)info->err)->jump, 1); }

/* The memory source reports data that ends early as a warning and goes on with an invented end
 * marker; that is the one warning that fails the check. */
static void Note(j_common_ptr info, int level) {
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) ((struct CheckTrap*)info->err)->ranOut = 1;
}

static void Silent(j_common_ptr info) { (void)info; }

int QhJpegDataDecodes(const unsigned char* data, size_t size) {
  struct jpeg_decompress_struct info;
  struct CheckTrap trap;
  JSAMPARRAY row;
  int decodes = 0;
  if (!data || size < 4 || size > 0xFFFFFFFFu) return 0;
  info.err = jpeg_std_error(&trap.manager);
  trap.manager.error_exit = Escape;
  trap.manager.emit_message = Note;
  trap.manager.output_message = Silent;
  trap.ranOut = 0;
  jpeg_create_decompress(&info);
  if (setjmp(trap.jump)) {
    jpeg_destroy_decompress(&info);
    return 0;
  }
  info.mem->max_memory_to_use = QH_CHECK_MEMORY_LIMIT;
  jpeg_mem_src(&info, data, (unsigned long)size);
  if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK && !trap.ranOut && info.data_precision == 8 &&
      !info.arith_code && (info.num_components == 1 || info.num_components == 3 || info.num_components == 4)) {
    info.scale_num = 1;
    info.scale_denom = 8;
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    info.do_block_smoothing = FALSE;
    jpeg_start_decompress(&info);
    row = (*info.mem->alloc_sarray)((j_common_ptr)&info, JPOOL_IMAGE,
                                    info.output_width * (JDIMENSION)info.output_components, 1);
    while (info.output_scanline < info.output_height && !trap.ranOut) jpeg_read_scanlines(&info, row, 1);
    if (!trap.ranOut) jpeg_finish_decompress(&info);
    decodes = !trap.ranOut;
  }
  jpeg_destroy_decompress(&info);
  return decodes;
}
