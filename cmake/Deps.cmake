# Imported targets for the third-party libraries built by tools/build-deps.sh. zlib is Debian's
# mingw package; everything else lives in QH_DEPS_PREFIX.
if(NOT QH_DEPS_PREFIX OR NOT EXISTS "${QH_DEPS_PREFIX}/.complete")
  message(FATAL_ERROR "QH_DEPS_PREFIX must name a prefix made by tools/build-deps.sh (got '${QH_DEPS_PREFIX}')")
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
