# framelift.dll (included from the top-level CMakeLists on Windows targets): the exports come from
# the module-definition file, so only the undecorated C names of include/framelift.h are exported;
# the DLL is framelift.dll with the import library libframelift.dll.a. Runtime linking and the
# loader's hardening bits come from the toolchain files in cmake/toolchains/.
set(FRAMELIFT_DEF_FILE ${CMAKE_CURRENT_SOURCE_DIR}/src/api/framelift.def)
target_sources(framelift PRIVATE ${FRAMELIFT_DEF_FILE})
set_target_properties(framelift PROPERTIES PREFIX "" IMPORT_PREFIX "lib" IMPORT_SUFFIX ".dll.a")

# The Windows host test: loads framelift.dll as a host does (LoadLibrary, GetProcAddress) and runs
# every stream through it; scripts/check-windows.sh runs it under wine.
add_executable(framelift_windows_host ${CMAKE_CURRENT_SOURCE_DIR}/tests/windows/windows_host.c)
target_include_directories(framelift_windows_host PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/include
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/host)
set_target_properties(framelift_windows_host PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF)

# The shell thumbnail handler framelift_thumbnail.dll (windows/thumbnail/), and its test host: an
# apartment-threaded host that activates the handler as the shell does and checks what it gives.
add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/windows/thumbnail ${CMAKE_CURRENT_BINARY_DIR}/windows/thumbnail)
add_executable(framelift_thumbnail_host ${CMAKE_CURRENT_SOURCE_DIR}/tests/windows/thumbnail_host.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/windows/thumbnail/handler_ids.cpp)
target_include_directories(framelift_thumbnail_host PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/windows/thumbnail)
target_link_libraries(framelift_thumbnail_host PRIVATE ole32 shlwapi gdi32 psapi uuid)
