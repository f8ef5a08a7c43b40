# SPDX-License-Identifier: MIT
# The Debian packages, split as a distribution splits them: `cpack -G DEB` in a build
# configured with CMAKE_INSTALL_PREFIX=/usr, BUILD_SHARED_LIBS=ON and HEXOLAN_DEBIAN_PACKAGES=ON
# (scripts/package.sh builds, lints, installs and removes them). Each package is one
# hexolan_deb_package() below, named by the install component that fills it.
option(HEXOLAN_DEBIAN_PACKAGES
       "Install what Debian packages carry besides the files: each package's copyright and changelog, symbols files" OFF)
set(HEXOLAN_PACKAGE_CONTACT "The Hexolan developers <hexolan@example.org>" CACHE STRING
    "The maintainer of the Debian packages, as Name <address>")
set(HEXOLAN_ABI ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
set(HEXOLAN_DEB_DIR ${CMAKE_CURRENT_BINARY_DIR}/debian)
set(HEXOLAN_DEB_COMPONENTS "")
if(HEXOLAN_DEBIAN_PACKAGES)
  find_program(HEXOLAN_GZIP gzip REQUIRED)
  find_program(HEXOLAN_GENSYMBOLS dpkg-gensymbols REQUIRED)
  # A native package's changelog, in the format dpkg reads; the changes themselves are in
  # CHANGELOG.md, which each package carries beside it. The date is SOURCE_DATE_EPOCH's when it is set.
  string(TIMESTAMP HEXOLAN_RELEASE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian-changelog.in ${HEXOLAN_DEB_DIR}/changelog @ONLY)
  foreach(doc ${HEXOLAN_DEB_DIR}/changelog ${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md)
    get_filename_component(name ${doc} NAME)
    execute_process(COMMAND ${HEXOLAN_GZIP} -9nc ${doc} OUTPUT_FILE ${HEXOLAN_DEB_DIR}/${name}.gz COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endif()

# hexolan_deb_package(COMPONENT NAME name SECTION section NEEDS target [SHARED] [DEPENDS ...]
#                     SUMMARY line DESCRIPTION text)
# NEEDS: the target without which the package has nothing to carry (it is then left out).
# SHARED: the package carries NEEDS as a shared library: it gets an shlibs and a symbols
# file and the ldconfig trigger (DEV names the package that builds against it), and is left
# out when NEEDS is a static library. DEPENDS: packages besides those the binaries link.
# LINTIAN: a file of lintian overrides (configured: @package@, @libdir@), each with its reason.
function(hexolan_deb_package component)
  cmake_parse_arguments(PARSE_ARGV 1 arg "SHARED" "NAME;SECTION;NEEDS;DEV;LINTIAN;SUMMARY;DESCRIPTION" "DEPENDS")
  if(NOT TARGET ${arg_NEEDS})
    return()
  endif()
  get_target_property(type ${arg_NEEDS} TYPE)
  if(arg_SHARED AND NOT type STREQUAL "SHARED_LIBRARY")
    return()
  endif()
  string(TOUPPER "${component}" up)
  set(CPACK_DEBIAN_${up}_PACKAGE_NAME ${arg_NAME} PARENT_SCOPE)
  set(CPACK_DEBIAN_${up}_PACKAGE_SECTION ${arg_SECTION} PARENT_SCOPE)
  set(CPACK_DEBIAN_${up}_DESCRIPTION "${arg_SUMMARY}\n${arg_DESCRIPTION}" PARENT_SCOPE)
  list(JOIN arg_DEPENDS ", " depends)
  set(CPACK_DEBIAN_${up}_PACKAGE_DEPENDS "${depends}" PARENT_SCOPE)
  set(list ${HEXOLAN_DEB_COMPONENTS} ${component})
  set(HEXOLAN_DEB_COMPONENTS ${list} PARENT_SCOPE)
  if(NOT HEXOLAN_DEBIAN_PACKAGES)
    return()
  endif()
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${arg_NAME}
          RENAME copyright COMPONENT ${component})
  install(FILES ${HEXOLAN_DEB_DIR}/changelog.gz ${HEXOLAN_DEB_DIR}/CHANGELOG.md.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${arg_NAME}
          COMPONENT ${component})
  if(arg_LINTIAN)
    set(package ${arg_NAME})
    set(libdir ${CMAKE_INSTALL_LIBDIR})
    configure_file(${arg_LINTIAN} ${HEXOLAN_DEB_DIR}/${arg_NAME}.lintian @ONLY)
    install(FILES ${HEXOLAN_DEB_DIR}/${arg_NAME}.lintian DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
            RENAME ${arg_NAME} COMPONENT ${component})
  endif()
  if(arg_SHARED)
    # The library's symbols, each as old as this release: the SONAME changes with every
    # release before 1.0, so a package of it is never older than the release it came with.
    # The C interface keeps its SONAME; its symbols are dated this release too, so a program
    # built against a later one asks for that release or newer: more than it may need, never less.
    set(dir ${HEXOLAN_DEB_DIR}/${arg_NAME})
    file(WRITE ${dir}/triggers "activate-noawait ldconfig\n")
    add_custom_command(OUTPUT ${dir}/symbols
      COMMAND ${CMAKE_COMMAND} -DGENSYMBOLS=${HEXOLAN_GENSYMBOLS} -DLIBRARY=$<TARGET_FILE:${arg_NEEDS}>
              -DPACKAGE=${arg_NAME} -DVERSION=${PROJECT_VERSION} -DDEV=${arg_DEV} -DOUT=${dir}/symbols
              -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/HexolanSymbols.cmake
      DEPENDS ${arg_NEEDS} $<TARGET_FILE:${arg_NEEDS}> ${CMAKE_CURRENT_SOURCE_DIR}/cmake/HexolanSymbols.cmake VERBATIM)
    add_custom_target(${arg_NEEDS}_symbols ALL DEPENDS ${dir}/symbols)
    set(CPACK_DEBIAN_${up}_PACKAGE_CONTROL_EXTRA "${dir}/triggers;${dir}/symbols" PARENT_SCOPE)
  endif()
endfunction()

set(lib libhexolan${HEXOLAN_ABI})
set(qtlib libhexolan-qt${HEXOLAN_ABI})
set(v ${PROJECT_VERSION})
set(about "Hexolan encodes MaxiCode symbols (ISO/IEC 16023), modes 2 to 6, with
structured append and ECI, and writes them as PNG, BMP, SVG, EPS or PDF.")
hexolan_deb_package(lib NAME ${lib} SECTION libs NEEDS hexolan SHARED DEV libhexolan-dev
  SUMMARY "MaxiCode symbol encoder library"
  DESCRIPTION "${about}\n.\nThis package contains the shared library.")
hexolan_deb_package(dev NAME libhexolan-dev SECTION libdevel NEEDS hexolan DEPENDS "${lib} (= ${v})"
  SUMMARY "MaxiCode symbol encoder library - development files"
  DESCRIPTION "${about}\n.\nThis package contains the C++20 headers and the files that CMake
(find_package(hexolan)) and pkg-config read to build programs against
the library.")
hexolan_deb_package(tool NAME hexolan SECTION utils NEEDS hexolan_cli
  LINTIAN ${CMAKE_CURRENT_SOURCE_DIR}/cmake/lintian-tool.in
  SUMMARY "command-line tool that writes MaxiCode symbols"
  DESCRIPTION "${about}\n.\nThis package contains the hexolan tool, which writes one symbol, or one
symbol per record of a CSV or JSON Lines batch, or serves them over
HTTP (hexolan serve), with its manual page and bash completion.")
hexolan_deb_package(qt NAME ${qtlib} SECTION libs NEEDS hexolan_qt SHARED DEV libhexolan-qt-dev
  LINTIAN ${CMAKE_CURRENT_SOURCE_DIR}/cmake/lintian-qt.in
  DEPENDS "${lib} (>= ${v})"
  SUMMARY "Qt widget that draws MaxiCode symbols"
  DESCRIPTION "${about}\n.\nThis package contains the shared library of the Qt 6 widget.")
hexolan_deb_package(qt-dev NAME libhexolan-qt-dev SECTION libdevel NEEDS hexolan_qt
  DEPENDS "${qtlib} (= ${v})" "libhexolan-dev (= ${v})" "qt6-base-dev"
  SUMMARY "Qt widget that draws MaxiCode symbols - development files"
  DESCRIPTION "${about}\n.\nThis package contains the headers of the Qt 6 widget, its CMake target
(find_package(hexolan COMPONENTS qt)) and its Qt Designer plugin.")
# The C interface links the C++ library statically and depends on no other package of
# Hexolan. Its packages take the release's version like the others, not the interface's 1.x:
# libhexolan_c.so.1 carries the encoder of the release it was built with, so its package
# version moves with every release while the SONAME and the interface version stay.
hexolan_deb_package(c NAME libhexolan-c1 SECTION libs NEEDS hexolan_c SHARED DEV libhexolan-c-dev
  SUMMARY "MaxiCode symbol encoder library - C interface"
  DESCRIPTION "${about}\n.\nThis package contains the shared library of the C interface, which
carries the encoder itself and needs no other Hexolan package.")
hexolan_deb_package(c-dev NAME libhexolan-c-dev SECTION libdevel NEEDS hexolan_c DEPENDS "libhexolan-c1 (= ${v})"
  SUMMARY "MaxiCode symbol encoder library - C interface, development files"
  DESCRIPTION "${about}\n.\nThis package contains the C header of the C interface and the files that
CMake (find_package(hexolan_c)) and pkg-config read to build programs
against it.")

set(CPACK_PACKAGE_NAME hexolan)
set(CPACK_PACKAGE_VENDOR "The Hexolan developers")
set(CPACK_PACKAGE_CONTACT "${HEXOLAN_PACKAGE_CONTACT}")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${HEXOLAN_DEB_COMPONENTS})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE hexolan)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Where dpkg-shlibdeps finds the libraries that the packages carry themselves; it does not
# know their packages, so a package that links one of them names it in DEPENDS.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_CURRENT_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/qt)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Stripped binaries, with their debugging symbols in a -dbgsym package each.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
# What dpkg's own packaging steps would do after CPack (cmake/HexolanDebFinish.cmake).
if(HEXOLAN_DEBIAN_PACKAGES)
  set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/HexolanDebFinish.cmake)
endif()
include(CPack)
