# SPDX-License-Identifier: MIT
# The Qt widget, hexolan::qt (find_package(hexolan COMPONENTS qt)): it needs Qt's widgets.
include(CMakeFindDependencyMacro)
find_dependency(Qt6 COMPONENTS Widgets)
include("${CMAKE_CURRENT_LIST_DIR}/hexolanQtTargets.cmake")
