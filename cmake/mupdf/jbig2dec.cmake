# Builds the JBIG2 decoder library from its release tarball (which has no CMake build of its own).
cmake_minimum_required(VERSION 3.20)
project(jbig2dec C)

set(names jbig2 jbig2_arith jbig2_arith_iaid jbig2_arith_int jbig2_generic jbig2_halftone
  jbig2_huffman jbig2_hufftab jbig2_image jbig2_mmr jbig2_page jbig2_refinement jbig2_segment
  jbig2_symbol_dict jbig2_text)
list(TRANSFORM names APPEND .c)
add_library(jbig2dec STATIC ${names})
# Its config header would empty "inline", which breaks mingw's own headers.
target_compile_definitions(jbig2dec PRIVATE HAVE_STDINT_H inline=__inline__)
install(TARGETS jbig2dec ARCHIVE DESTINATION lib)
install(FILES jbig2.h DESTINATION include)
