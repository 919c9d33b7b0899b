# Shared part of the MinGW-w64 toolchain files: set FRAMELIFT_MINGW_TRIPLE, then include this.
#
# The DLL must run on a Windows machine that has nothing but the system: it may import only
# KERNEL32.dll and the C runtime (msvcrt.dll). The compiler of the win32 thread model needs no
# thread runtime; libgcc and libstdc++ (and winpthread, should only the posix-model compiler be
# installed) are linked statically with -static. The images get the loader's hardening bits
# (ASLR, DEP); the 64-bit toolchain file adds high-entropy ASLR.
set(CMAKE_SYSTEM_NAME Windows)

set(_framelift_prefix /usr/bin/${FRAMELIFT_MINGW_TRIPLE})
foreach(_framelift_model win32 posix)
  if(NOT CMAKE_C_COMPILER AND EXISTS ${_framelift_prefix}-gcc-${_framelift_model}
     AND EXISTS ${_framelift_prefix}-g++-${_framelift_model})
    set(CMAKE_C_COMPILER ${_framelift_prefix}-gcc-${_framelift_model})
    set(CMAKE_CXX_COMPILER ${_framelift_prefix}-g++-${_framelift_model})
  endif()
endforeach()
if(NOT CMAKE_C_COMPILER)
  set(CMAKE_C_COMPILER ${FRAMELIFT_MINGW_TRIPLE}-gcc)
  set(CMAKE_CXX_COMPILER ${FRAMELIFT_MINGW_TRIPLE}-g++)
endif()
set(CMAKE_RC_COMPILER ${FRAMELIFT_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${FRAMELIFT_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(_framelift_link "-static -Wl,--dynamicbase -Wl,--nxcompat ${FRAMELIFT_MINGW_LINK_FLAGS}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_framelift_link}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_framelift_link}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_framelift_link}")
set(CMAKE_C_FLAGS_INIT "${FRAMELIFT_MINGW_COMPILE_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${FRAMELIFT_MINGW_COMPILE_FLAGS}")
