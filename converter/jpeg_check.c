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
};

static void Escape(j_common_ptr info) { longjmp(((struct CheckTrap*)info->err)->jump, 1); }

/* libjpeg only warns when the data runs out and goes on with zeros: the memory source, at the end
 * of the bytes, invents an end marker; the entropy decoder, at a marker met while the scan still
 * has blocks to decode, fills them in. Either answers the check, so it ends there, as an error
 * does. Every other warning is borne. */
static void Note(j_common_ptr info, int level) {
  if (level < 0 && (info->err->msg_code == JWRN_JPEG_EOF || info->err->msg_code == JWRN_HIT_MARKER)) Escape(info);
}

static void Silent(j_common_ptr info) { (void)info; }

/* After a progressive image's scans: every coefficient of every component received to its last
 * bit. Scans that stop early, even at a scan's end with an end marker after it, leave some short. */
static int ProgressionComplete(j_decompress_ptr info) {
  int component, k;
  for (component = 0; component < info->num_components; ++component) {
    for (k = 0; k < DCTSIZE2; ++k) {
      if (info->coef_bits[component][k] != 0) return 0;
    }
  }
  return 1;
}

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
  jpeg_create_decompress(&info);
  if (setjmp(trap.jump)) {
    jpeg_destroy_decompress(&info);
    return 0;
  }
  info.mem->max_memory_to_use = QH_CHECK_MEMORY_LIMIT;
  jpeg_mem_src(&info, data, (unsigned long)size);
  if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK && info.data_precision == 8 && !info.arith_code &&
      (info.num_components == 1 || info.num_components == 3 || info.num_components == 4)) {
    info.scale_num = 1;
    info.scale_denom = 8;
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    info.do_block_smoothing = FALSE;
    /* An image of several scans is read whole, to its end marker, before its first row comes out:
     * by then every scan has been decoded. One of a single scan is decoded row by row. */
    jpeg_start_decompress(&info);
    if (jpeg_has_multiple_scans(&info)) {
      decodes = !info.progressive_mode || ProgressionComplete(&info);
    } else {
      row = (*info.mem->alloc_sarray)((j_common_ptr)&info, JPOOL_IMAGE,
                                      info.output_width * (JDIMENSION)info.output_components, 1);
      while (info.output_scanline < info.output_height) jpeg_read_scanlines(&info, row, 1);
      jpeg_finish_decompress(&info);
      decodes = 1;
    }
  }
  jpeg_destroy_decompress(&info);
  return decodes;
}
