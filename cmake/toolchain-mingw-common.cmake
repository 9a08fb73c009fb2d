# Cross-compiling with Debian's mingw-w64 compilers. The -posix thread model is needed for
# std::mutex and std::thread (GoogleTest uses them); -static keeps winpthread and the C++
# runtime inside every program, so nothing but system DLLs has to sit beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${QH_TRIPLET})
set(CMAKE_C_COMPILER /usr/bin/${QH_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER /usr/bin/${QH_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER /usr/bin/${QH_TRIPLET}-windres)
set(CMAKE_AR /usr/bin/${QH_TRIPLET}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/${QH_TRIPLET}-ranlib CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${QH_TRIPLET})
if(DEFINED ENV{QH_DEPS_PREFIX})
  list(APPEND CMAKE_FIND_ROOT_PATH $ENV{QH_DEPS_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# find_package(ZLIB) would otherwise pick libz.dll.a and make programs need zlib1.dll.
set(ZLIB_LIBRARY /usr/${QH_TRIPLET}/lib/libz.a CACHE FILEPATH "")
set(ZLIB_INCLUDE_DIR /usr/${QH_TRIPLET}/include CACHE PATH "")
