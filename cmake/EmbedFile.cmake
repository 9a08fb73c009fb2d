# qh_embed_file(target file symbol [DEPENDS target...]): compiles the bytes of FILE (a path or a
# $<TARGET_FILE:...> expression) into TARGET as
#   extern const unsigned char SYMBOL[];  extern const size_t SYMBOLSize;
# regenerated whenever the file changes. Run with -P, this file writes one such source.
if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${INPUT}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  # 32 bytes a line, then every byte as 0xNN.
  string(REGEX REPLACE "([0-9a-f]{64})" "\\1\n" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  file(WRITE "${OUTPUT}.tmp"
    "// Generated from ${INPUT}; do not edit.\n#include <cstddef>\n\n"
    "extern const unsigned char ${SYMBOL}[] = {\n${hex}\n};\n"
    "extern const size_t ${SYMBOL}Size = sizeof(${SYMBOL});\n"
    "static_assert(sizeof(${SYMBOL}) == ${size}, \"embedded size\");\n")
  file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
  return()
endif()

set(QH_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(qh_embed_file target file symbol)
  cmake_parse_arguments(arg "" "" "DEPENDS" ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${file} -DOUTPUT=${out} -DSYMBOL=${symbol} -P ${QH_EMBED_SCRIPT}
    DEPENDS ${file} ${QH_EMBED_SCRIPT} ${arg_DEPENDS}
    COMMENT "Embedding ${symbol}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
