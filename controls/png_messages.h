// libpng's message handlers for our reader and writer. libpng's own print every message; here a
// damaged file or a failed write is an ordinary answer, given through the longjmp libpng sets up.
#pragma once

#include <png.h>

[[noreturn]] inline void PngLeaveOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
inline void PngIgnoreWarning(png_structp, png_const_charp) {}
