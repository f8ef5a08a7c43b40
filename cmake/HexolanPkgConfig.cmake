# SPDX-License-Identifier: MIT
# The prefix line of an installed .pc file: found from where the file lies (${pcfiledir}), so
# that an installation moved elsewhere, or installed with `cmake --install --prefix`, is found
# from there. An absolute library directory leaves nothing to find: the configured prefix.
function(hexolan_pc_prefix out)
  set(pcdir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(${out} "${CMAKE_INSTALL_PREFIX}" PARENT_SCOPE)
  else()
    file(RELATIVE_PATH up /root/${pcdir} /root)
    string(REGEX REPLACE "/$" "" up "${up}")
    set(${out} "\${pcfiledir}/${up}" PARENT_SCOPE)
  endif()
endfunction()
