# Imported targets for the third-party libraries built by tools/build-deps.sh. zlib is Debian's
# mingw package; everything else lives in QH_DEPS_PREFIX.
if(NOT QH_DEPS_PREFIX OR NOT EXISTS "${QH_DEPS_PREFIX}/.complete")
  message(FATAL_ERROR "QH_DEPS_PREFIX must name a prefix made by tools/build-deps.sh (got '${QH_DEPS_PREFIX}')")
endif()

if(NOT QH_MUPDF_PREFIX OR NOT EXISTS "${QH_MUPDF_PREFIX}/.complete")
  message(FATAL_ERROR "QH_MUPDF_PREFIX must name a prefix made by tools/build-mupdf.sh (got '${QH_MUPDF_PREFIX}')")
endif()

if(NOT QH_QPDF_PREFIX OR NOT EXISTS "${QH_QPDF_PREFIX}/.complete")
  message(FATAL_ERROR "QH_QPDF_PREFIX must name a prefix made by tools/build-qpdf.sh (got '${QH_QPDF_PREFIX}')")
endif()

set(QH_SYSROOT /usr/${QH_TRIPLET})

function(qh_import name file)
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION "${file}")
  target_include_directories(${name} INTERFACE "${QH_DEPS_PREFIX}/include")
  if(ARGN)
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

qh_import(qh::zlib ${QH_SYSROOT}/lib/libz.a)
qh_import(qh::png ${QH_DEPS_PREFIX}/lib/libpng16.a qh::zlib)
qh_import(qh::jpeg ${QH_DEPS_PREFIX}/lib/libjpeg.a)
qh_import(qh::hpdf ${QH_DEPS_PREFIX}/lib/libhpdfs.a qh::png qh::zlib)
qh_import(qh::minizip ${QH_DEPS_PREFIX}/lib/libminizip.a qh::zlib)
qh_import(qh::gtest ${QH_DEPS_PREFIX}/lib/libgtest.a)
qh_import(qh::gmock ${QH_DEPS_PREFIX}/lib/libgmock.a qh::gtest)

# The PDF renderer and what it needs. Its headers read the same feature switches it was built with.
function(qh_import_mupdf name file)
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION "${file}")
  target_include_directories(${name} INTERFACE "${QH_MUPDF_PREFIX}/include")
  target_link_libraries(${name} INTERFACE ${ARGN})
endfunction()
qh_import_mupdf(qh::freetype ${QH_MUPDF_PREFIX}/lib/libfreetype.a qh::zlib)
qh_import_mupdf(qh::openjpeg ${QH_MUPDF_PREFIX}/lib/libopenjp2.a)
target_include_directories(qh::openjpeg INTERFACE "${QH_MUPDF_PREFIX}/include/openjpeg-2.5")
target_compile_definitions(qh::openjpeg INTERFACE OPJ_STATIC)
qh_import_mupdf(qh::jbig2dec ${QH_MUPDF_PREFIX}/lib/libjbig2dec.a)
qh_import_mupdf(qh::mupdf ${QH_MUPDF_PREFIX}/lib/libmupdf.a
  qh::freetype qh::openjpeg qh::jbig2dec qh::jpeg qh::zlib)
target_compile_definitions(qh::mupdf INTERFACE
  FZ_ENABLE_ICC=0 FZ_ENABLE_JS=0 FZ_ENABLE_HTML=0 FZ_ENABLE_EPUB=0 FZ_ENABLE_XPS=0 FZ_ENABLE_SVG=0
  FZ_ENABLE_CBZ=0 FZ_ENABLE_IMG=0 FZ_ENABLE_OCR_OUTPUT=0 FZ_ENABLE_DOCX_OUTPUT=0 FZ_ENABLE_ODT_OUTPUT=0)

# The PDF structure and encryption library; its headers expect the pointer transition level it was
# built with, and its secure random numbers come from advapi32.
add_library(qh::qpdf STATIC IMPORTED GLOBAL)
set_target_properties(qh::qpdf PROPERTIES IMPORTED_LOCATION "${QH_QPDF_PREFIX}/lib/libqpdf.a")
target_include_directories(qh::qpdf INTERFACE "${QH_QPDF_PREFIX}/include")
target_compile_definitions(qh::qpdf INTERFACE POINTERHOLDER_TRANSITION=4)
target_link_libraries(qh::qpdf INTERFACE qh::jpeg qh::zlib advapi32)
