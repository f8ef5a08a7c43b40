# SPDX-License-Identifier: MIT
# Finds libdeflate (Debian's libdeflate-dev), which ships a pkg-config file but no CMake
# package, and defines the imported target Libdeflate::Libdeflate.
#
#   Libdeflate_USE_STATIC  prefer the static archive (libdeflate.a) when it exists
find_path(Libdeflate_INCLUDE_DIR libdeflate.h)
find_library(Libdeflate_SHARED_LIBRARY NAMES deflate)
find_library(Libdeflate_STATIC_LIBRARY NAMES libdeflate.a)
if(Libdeflate_USE_STATIC AND Libdeflate_STATIC_LIBRARY)
  set(Libdeflate_LIBRARY "${Libdeflate_STATIC_LIBRARY}")
else()
  set(Libdeflate_LIBRARY "${Libdeflate_SHARED_LIBRARY}")
endif()
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Libdeflate REQUIRED_VARS Libdeflate_LIBRARY Libdeflate_INCLUDE_DIR)
if(Libdeflate_FOUND AND NOT TARGET Libdeflate::Libdeflate)
  add_library(Libdeflate::Libdeflate UNKNOWN IMPORTED)
  set_target_properties(Libdeflate::Libdeflate PROPERTIES
    IMPORTED_LOCATION "${Libdeflate_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${Libdeflate_INCLUDE_DIR}")
endif()
mark_as_advanced(Libdeflate_INCLUDE_DIR Libdeflate_SHARED_LIBRARY Libdeflate_STATIC_LIBRARY)
