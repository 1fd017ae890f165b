# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (posix thread
# model, which std::thread needs):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The programs are linked statically against libgcc, libstdc++ and
# winpthread, so that they run (under wine, or copied to Windows) without
# their DLLs beside them. zlib stays a DLL (zlib1.dll): wine has one of its
# own, and the Windows zip carries Debian's (scripts/package-windows.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(SPLICER_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SPLICER_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SPLICER_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${SPLICER_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${SPLICER_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs run under wine when ctest or a build step starts them.
find_program(SPLICER_WINE NAMES wine wine64)
if(SPLICER_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SPLICER_WINE})
endif()
