# Builds the renderer library from the Debian source package (whose third-party folder is stripped:
# FreeType, OpenJPEG, jbig2dec and libjpeg come from their own builds in QH_PREFIX). Only the PDF
# reader, the rasteriser and the writers it needs are built in: no scripting, no HTML, no ICC.
cmake_minimum_required(VERSION 3.20)
project(mupdf C)

set(QH_PREFIX "" CACHE PATH "Prefix holding FreeType, OpenJPEG, jbig2dec and libjpeg")
set(QH_FONT_FILE "" CACHE FILEPATH "The CJK font (TrueType)")
set(QH_JPEG_INCLUDE "" CACHE PATH "Headers of the libjpeg build the programs link")

file(GLOB fitz source/fitz/*.c)
list(FILTER fitz EXCLUDE REGEX "/(harfbuzz|output-docx|memento)\\.c$")
file(GLOB pdf source/pdf/*.c)
file(GLOB base14 generated/resources/fonts/urw/*.cff.c)

# Font data only: optimising it gains nothing and costs minutes.
set_source_files_properties(${base14} PROPERTIES COMPILE_OPTIONS -O0)
file(SIZE "${QH_FONT_FILE}" font_size)
set_source_files_properties(cjk-font.c PROPERTIES
  COMPILE_DEFINITIONS "QH_FONT_FILE=\"${QH_FONT_FILE}\";QH_FONT_SIZE=${font_size}"
  OBJECT_DEPENDS "${QH_FONT_FILE}")

add_library(mupdf STATIC ${fitz} ${pdf} ${base14} cjk-font.c)
target_include_directories(mupdf PRIVATE include generated ${QH_PREFIX}/include
  ${QH_PREFIX}/include/freetype2 ${QH_PREFIX}/include/openjpeg-2.5 ${QH_JPEG_INCLUDE})
target_compile_definitions(mupdf PRIVATE
  FZ_ENABLE_ICC=0 FZ_ENABLE_JS=0 FZ_ENABLE_HTML=0 FZ_ENABLE_EPUB=0 FZ_ENABLE_XPS=0 FZ_ENABLE_SVG=0
  FZ_ENABLE_CBZ=0 FZ_ENABLE_IMG=0 FZ_ENABLE_OCR_OUTPUT=0 FZ_ENABLE_DOCX_OUTPUT=0
  FZ_ENABLE_ODT_OUTPUT=0 SHARE_JPEG OPJ_STATIC TOFU TOFU_CJK_EXT)
target_compile_options(mupdf PRIVATE -w)
install(TARGETS mupdf ARCHIVE DESTINATION lib)
install(DIRECTORY include/mupdf DESTINATION include)

# The same font table without any font, for the PDF library, which never draws text: linked before
# libmupdf, it keeps the font data out of the program.
add_library(mupdf-nofonts STATIC source/fitz/noto.c)
target_include_directories(mupdf-nofonts PRIVATE include generated)
target_compile_definitions(mupdf-nofonts PRIVATE TOFU TOFU_CJK TOFU_BASE14)
target_compile_options(mupdf-nofonts PRIVATE -w)
install(TARGETS mupdf-nofonts ARCHIVE DESTINATION lib)
