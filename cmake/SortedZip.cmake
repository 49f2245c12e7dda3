# SPDX-License-Identifier: MIT
# Run by cpack once it has written a .zip (CPACK_POST_BUILD_SCRIPTS): writes
# the archive again with Info-ZIP's zip, so that two machines make the same
# bytes. CPack adds the entries in the order the file system lists a folder,
# dates them in the packer's time zone (a ZIP's times are local times, with
# no zone) and records the packer's user and group with each. Here the
# entries come in the order of their names, each folder's right after it;
# with SOURCE_DATE_EPOCH set every entry has that time, without it the
# files' own, either way in UTC; and no entry carries an owner (zip -X). The
# modes are the ones the install rules gave. Without zip, the archive stays
# as CPack wrote it.

find_program(_zip zip)
if(NOT _zip)
  message(STATUS "no zip: the archives keep CPack's order, times and owners")
  return()
endif()
if(NOT CPACK_INCLUDE_TOPLEVEL_DIRECTORY)
  message(FATAL_ERROR "the archive's entries are expected in a top folder")
endif()

get_filename_component(_top "${CPACK_TEMPORARY_DIRECTORY}" NAME)
# CPack made the top folder itself, with the umask's mode.
file(CHMOD "${CPACK_TEMPORARY_DIRECTORY}" PERMISSIONS OWNER_READ OWNER_WRITE
     OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(GLOB_RECURSE _entries LIST_DIRECTORIES TRUE
     RELATIVE "${CPACK_TOPLEVEL_DIRECTORY}" "${CPACK_TEMPORARY_DIRECTORY}/*")
list(APPEND _entries "${_top}")
# In the order of the names, with "/" before every other byte, so that a
# folder's entries follow it before any name that merely starts like it.
string(ASCII 1 _low)
list(TRANSFORM _entries REPLACE "/" "${_low}")
list(SORT _entries)
list(TRANSFORM _entries REPLACE "${_low}" "/")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(
    COMMAND touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" ${_entries}
    WORKING_DIRECTORY "${CPACK_TOPLEVEL_DIRECTORY}" RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "touch -d @$ENV{SOURCE_DATE_EPOCH}: ${_status}")
  endif()
endif()
list(JOIN _entries "\n" _list)
file(WRITE "${CPACK_TOPLEVEL_DIRECTORY}/zip-entries.txt" "${_list}\n")
foreach(_archive IN LISTS CPACK_PACKAGE_FILES)
  if(NOT _archive MATCHES "\\.zip$")
    continue()
  endif()
  file(REMOVE "${_archive}.sorted")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env TZ=UTC "${_zip}" -q -X -y -9 -@
            "${_archive}.sorted"
    WORKING_DIRECTORY "${CPACK_TOPLEVEL_DIRECTORY}"
    INPUT_FILE "${CPACK_TOPLEVEL_DIRECTORY}/zip-entries.txt"
    RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "zip -X for ${_archive}: ${_status}")
  endif()
  file(RENAME "${_archive}.sorted" "${_archive}")
endforeach()
file(REMOVE "${CPACK_TOPLEVEL_DIRECTORY}/zip-entries.txt")
