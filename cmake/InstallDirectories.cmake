# SPDX-License-Identifier: MIT
# Included at install time by the install rules of cmake/Install.cmake, once
# for each component before its files: creates whichever of the given
# directories are missing, and their missing parents, with mode 0755. CMake
# would create them itself with the umask of whoever installs (or runs
# cpack), and a umask of 077 or 002 would then reach the install tree and
# every package. Directories that exist already are left as they are.
#
#   tree_install_directories(DIR...)   each DIR relative to the prefix, or
#                                      absolute, under DESTDIR when it is set

function(tree_install_directories)
  foreach(dir IN LISTS ARGN)
    if(NOT IS_ABSOLUTE "${dir}")
      set(dir "${CMAKE_INSTALL_PREFIX}/${dir}")
    endif()
    set(dir "$ENV{DESTDIR}${dir}")
    set(missing "")
    while(NOT dir STREQUAL "" AND NOT IS_DIRECTORY "${dir}")
      list(PREPEND missing "${dir}")
      get_filename_component(parent "${dir}" DIRECTORY)
      if(parent STREQUAL dir)
        break()
      endif()
      set(dir "${parent}")
    endwhile()
    foreach(created IN LISTS missing)
      file(MAKE_DIRECTORY "${created}")
      file(CHMOD "${created}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
           GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endforeach()
  endforeach()
endfunction()
