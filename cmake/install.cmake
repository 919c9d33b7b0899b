# Install rules: the shared library with its soname links (on Windows the DLL in bin/ and its import
# library in lib/, and the shell thumbnail handler framelift_thumbnail.dll beside the DLL), the
# public headers, pkg-config and CMake package files, the framelift tool with its man page, and the
# desktop thumbnailer entry.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS framelift EXPORT frameliftTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES include/framelift.h include/framelift_planes.h include/framelift_media.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(TARGET framelift_thumbnail)
  # The shell thumbnail handler beside framelift.dll (registered with regsvr32, or by the installer).
  install(TARGETS framelift_thumbnail LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

set(FRAMELIFT_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/framelift)
install(EXPORT frameliftTargets NAMESPACE framelift:: DESTINATION ${FRAMELIFT_CMAKE_DIR})
configure_package_config_file(cmake/frameliftConfig.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/frameliftConfig.cmake
  INSTALL_DESTINATION ${FRAMELIFT_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/frameliftConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/frameliftConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/frameliftConfigVersion.cmake
  DESTINATION ${FRAMELIFT_CMAKE_DIR})

# framelift.pc names the prefix given at install time (cmake --install --prefix): it is filled in
# twice, now with everything but the prefix, and when installing with the prefix.
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(FRAMELIFT_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(FRAMELIFT_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
set(FRAMELIFT_PC_PREFIX "@FRAMELIFT_PC_PREFIX@")
configure_file(cmake/framelift.pc.in ${CMAKE_CURRENT_BINARY_DIR}/framelift.pc.in @ONLY)
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(FRAMELIFT_PC_DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
else()
  set(FRAMELIFT_PC_DESTINATION "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig")
endif()
install(CODE "
  set(FRAMELIFT_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  message(STATUS \"Installing: \$ENV{DESTDIR}${FRAMELIFT_PC_DESTINATION}/framelift.pc\")
  configure_file(\"${CMAKE_CURRENT_BINARY_DIR}/framelift.pc.in\"
    \"\$ENV{DESTDIR}${FRAMELIFT_PC_DESTINATION}/framelift.pc\" @ONLY)
")

if(TARGET framelift_cli)
  install(TARGETS framelift_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES man/framelift.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES data/framelift.thumbnailer DESTINATION ${CMAKE_INSTALL_DATADIR}/thumbnailers)
  # Transport streams are opt-in (most .ts files are H.264): copied into thumbnailers/ by the user.
  install(FILES data/framelift-mpegts.thumbnailer DESTINATION ${CMAKE_INSTALL_DATADIR}/framelift)
endif()
