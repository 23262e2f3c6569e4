# Removes what `make install` installed: every file in the list it kept
# (cmake -DMANIFEST=<list> -P uninstall.cmake). Folders stay: every one of them (bin,
# share/applications, the icon theme's size folders, the manual's section) may hold other
# programs' files or have been there before.
if(NOT DEFINED MANIFEST OR NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "nothing to uninstall: ${MANIFEST} is missing (make install writes it)")
endif()
file(STRINGS "${MANIFEST}" installed)
foreach(file IN LISTS installed)
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    file(REMOVE "${file}")
    if(EXISTS "${file}" OR IS_SYMLINK "${file}")
      message(FATAL_ERROR "cannot remove ${file}")
    endif()
    message(STATUS "removed ${file}")
  endif()
endforeach()
file(REMOVE "${MANIFEST}")
