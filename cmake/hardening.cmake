# Hardened builds by default, as distributions build their packages: a stack protector on every
# function with arrays or address-taken locals, fortified C library calls (where the optimiser
# runs: the checks need it), full RELRO with immediate binding, and indirect-branch tracking plus
# shadow-stack marking (CET) on x86. scripts/check-hardening.sh reads the built files and fails
# when any of these is missing.
#
# ELF targets only: the Windows DLL takes its own linker flags. The sanitizer and fuzzing builds
# leave it off (the sanitizers replace the checked calls with their own).
option(FRAMELIFT_HARDEN "Build with stack protector, fortified calls, full RELRO and CET marking" ON)

if(FRAMELIFT_HARDEN AND NOT WIN32 AND NOT (FRAMELIFT_SANITIZE OR FRAMELIFT_BUILD_FUZZ OR FRAMELIFT_TSAN))
  add_compile_options(-fstack-protector-strong)
  add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86|x86)$")
    add_compile_options(-fcf-protection=full)
  endif()
  add_link_options(-Wl,-z,relro,-z,now)
endif()
