# Install rules of the host toolkit and the command: the ppt7host library
# with its headers, the CMake package (find_package(ppt7)) and the
# pkg-config file. The filter library installs itself (filter/).
include(CMakePackageConfigHelpers)

install(TARGETS ppt7host EXPORT ppt7Targets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ppt7/host)
install(EXPORT ppt7Targets NAMESPACE ppt7:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ppt7)

configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/ppt7Config.cmake.in
  ${CMAKE_BINARY_DIR}/cmake/ppt7Config.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ppt7
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR CMAKE_INSTALL_LIBDIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/cmake/ppt7ConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/cmake/ppt7Config.cmake ${CMAKE_BINARY_DIR}/cmake/ppt7ConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ppt7)

# pkg-config: the prefix relative to the .pc file, so the package can move.
file(RELATIVE_PATH PPT7_PC_TO_PREFIX "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
string(REGEX REPLACE "/$" "" PPT7_PC_TO_PREFIX "${PPT7_PC_TO_PREFIX}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/ppt7.pc.in ${CMAKE_BINARY_DIR}/cmake/ppt7.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/cmake/ppt7.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
