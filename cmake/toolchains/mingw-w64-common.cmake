# Shared part of the MinGW-w64 toolchain files: set FRAMELIFT_MINGW_TRIPLE, then include this.
#
# The DLL must run on a Windows machine that has nothing but the system: it may import only
# KERNEL32.dll and the C runtime (msvcrt.dll). The compiler of the win32 thread model needs no
# thread runtime, and libgcc and libstdc++ are linked statically. With any other compiler (the
# posix thread model needs winpthread) everything but the system DLLs is linked statically with
# -static, which also makes -lNAME find only static archives. The images get the loader's
# hardening bits (ASLR, DEP); the 64-bit toolchain file adds high-entropy ASLR.
set(CMAKE_SYSTEM_NAME Windows)

set(_framelift_prefix /usr/bin/${FRAMELIFT_MINGW_TRIPLE})
set(_framelift_runtime "-static")
if(NOT CMAKE_C_COMPILER AND EXISTS ${_framelift_prefix}-gcc-win32 AND EXISTS ${_framelift_prefix}-g++-win32)
  set(CMAKE_C_COMPILER ${_framelift_prefix}-gcc-win32)
  set(CMAKE_CXX_COMPILER ${_framelift_prefix}-g++-win32)
  set(_framelift_runtime "-static-libgcc -static-libstdc++")
elseif(NOT CMAKE_C_COMPILER)
  set(CMAKE_C_COMPILER ${FRAMELIFT_MINGW_TRIPLE}-gcc)
  set(CMAKE_CXX_COMPILER ${FRAMELIFT_MINGW_TRIPLE}-g++)
endif()
set(CMAKE_RC_COMPILER ${FRAMELIFT_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${FRAMELIFT_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(_framelift_link "${_framelift_runtime} -Wl,--dynamicbase -Wl,--nxcompat ${FRAMELIFT_MINGW_LINK_FLAGS}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_framelift_link}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_framelift_link}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_framelift_link}")
# Windows keeps the stack 16-byte aligned at most, and GCC spills 256-bit registers with aligned
# moves all the same (GCC bug 54412): the assembler turns aligned vector moves into unaligned ones,
# which cost the same on aligned data, so that code built with -mavx2 cannot fault on a spill.
set(CMAKE_C_FLAGS_INIT "${FRAMELIFT_MINGW_COMPILE_FLAGS} -Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "${FRAMELIFT_MINGW_COMPILE_FLAGS} -Wa,-muse-unaligned-vector-move")

# GoogleTest and libpng are not part of the MinGW-w64 packages: a Windows build makes the DLL (and
# the Windows host test) unless these are turned on with -D on the command line.
set(FRAMELIFT_BUILD_TESTS OFF CACHE BOOL "Build the tests")
set(FRAMELIFT_BUILD_CLI OFF CACHE BOOL "Build the framelift tool (needs libpng)")
