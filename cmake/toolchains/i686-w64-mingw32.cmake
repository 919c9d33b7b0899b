# 32-bit Windows DLL with MinGW-w64:
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/i686-w64-mingw32.cmake
# SSE2 is the baseline (every x86 processor Windows still runs on has it), and floating point uses
# it instead of the x87 unit, so that results match the 64-bit builds.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(FRAMELIFT_MINGW_TRIPLE i686-w64-mingw32)
set(FRAMELIFT_MINGW_COMPILE_FLAGS "-msse2 -mfpmath=sse")
set(FRAMELIFT_MINGW_LINK_FLAGS "")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
