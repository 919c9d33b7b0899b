# 64-bit Windows DLL with MinGW-w64:
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(FRAMELIFT_MINGW_TRIPLE x86_64-w64-mingw32)
set(FRAMELIFT_MINGW_COMPILE_FLAGS "")
set(FRAMELIFT_MINGW_LINK_FLAGS "-Wl,--high-entropy-va")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
