# SPDX-License-Identifier: MIT
# What `cmake --install` puts in place, each file in the component of the Debian package that
# carries it (cmake/HexolanPackages.cmake): `lib` the shared library, `dev` what a program
# builds against (headers, the static library, CMake and pkg-config files), `tool` the tool,
# its man page and completion; `qt` and `qt-dev` the widget (qt/CMakeLists.txt).
include(CMakePackageConfigHelpers)
install(TARGETS hexolan EXPORT hexolanTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT lib NAMELINK_COMPONENT dev)
install(DIRECTORY include/hexolan ${CMAKE_CURRENT_BINARY_DIR}/include/hexolan DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        COMPONENT dev)
install(EXPORT hexolanTargets NAMESPACE hexolan:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/hexolan COMPONENT dev)

# A static library needs libdeflate at link time: only then does the CMake package look for
# it, and does hexolan.pc name it (Requires.private, which pkg-config reads for --static).
# A shared library carries it as a dependency of its own.
if(HEXOLAN_TYPE STREQUAL "SHARED_LIBRARY")
  set(HEXOLAN_PC_DEFINES " -DHEXOLAN_SHARED")
  set(HEXOLAN_PC_REQUIRES_PRIVATE "")
else()
  set(HEXOLAN_PC_DEFINES "")
  set(HEXOLAN_PC_REQUIRES_PRIVATE "Requires.private: libdeflate\n")
endif()
configure_package_config_file(cmake/hexolanConfig.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/hexolanConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/hexolan)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/hexolanConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/hexolanConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/hexolanConfigVersion.cmake
  cmake/FindLibdeflate.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/hexolan COMPONENT dev)

# hexolan.pc finds its prefix from where it lies.
include(${CMAKE_CURRENT_LIST_DIR}/HexolanPkgConfig.cmake)
hexolan_pc_prefix(HEXOLAN_PC_PREFIX)
configure_file(cmake/hexolan.pc.in ${CMAKE_CURRENT_BINARY_DIR}/hexolan.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/hexolan.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

if(NOT HEXOLAN_DEBIAN_PACKAGES)
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright COMPONENT dev)
  install(FILES CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT dev)
endif()

if(HEXOLAN_TOP_LEVEL)
  include(cmake/HexolanPackages.cmake)
endif()
