# Builds minizip from zlib's contrib/minizip as a static library against the mingw zlib.
cmake_minimum_required(VERSION 3.16)
project(minizip C)
find_package(ZLIB REQUIRED)
set(src ${MINIZIP_SOURCE_DIR})
add_library(minizip STATIC ${src}/ioapi.c ${src}/iowin32.c ${src}/unzip.c ${src}/zip.c)
target_include_directories(minizip PRIVATE ${ZLIB_INCLUDE_DIRS})
install(TARGETS minizip ARCHIVE DESTINATION lib)
install(FILES ${src}/ioapi.h ${src}/iowin32.h ${src}/unzip.h ${src}/zip.h DESTINATION include/minizip)
