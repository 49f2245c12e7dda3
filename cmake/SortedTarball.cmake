# SPDX-License-Identifier: MIT
# Run by cpack once it has written a .tar.gz (CPACK_POST_BUILD_SCRIPTS):
# writes the archive again with GNU tar, its entries in the order of their
# names and owned by root, so that two machines make the same bytes. CPack
# adds the entries in the order the file system lists a folder, which on
# ext4 follows a hash seeded anew for each file system, and records the
# owner who ran it. With SOURCE_DATE_EPOCH set, every entry has that time,
# as CPack gives it; without, the files' own. The source archive takes its
# modes from the checkout, which has those of the umask it was cloned under,
# so its folders and the files that git keeps executable are given 0755 and
# the other files 0644; the binary archive's come from the install rules
# already. Where tar is not GNU tar, the archive stays as CPack wrote it.

execute_process(COMMAND tar --version OUTPUT_VARIABLE _tar_version
                ERROR_QUIET RESULT_VARIABLE _status)
if(NOT _status EQUAL 0 OR NOT _tar_version MATCHES "GNU tar")
  message(STATUS "no GNU tar: the archives keep CPack's order")
  return()
endif()
if(NOT CPACK_INCLUDE_TOPLEVEL_DIRECTORY)
  message(FATAL_ERROR "the archive's entries are expected in a top folder")
endif()

set(_options --sort=name --owner=0 --group=0 --numeric-owner --format=gnu)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  list(APPEND _options "--mtime=@$ENV{SOURCE_DATE_EPOCH}")
endif()
# Only the source package's configuration names the folders it packs.
if(CPACK_INSTALLED_DIRECTORIES)
  list(APPEND _options "--mode=u=rwX,go=rX")
endif()
get_filename_component(_top "${CPACK_TEMPORARY_DIRECTORY}" NAME)
# CPack made the top folder itself, with the umask's mode.
file(CHMOD "${CPACK_TEMPORARY_DIRECTORY}" PERMISSIONS OWNER_READ OWNER_WRITE
     OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
foreach(_archive IN LISTS CPACK_PACKAGE_FILES)
  if(NOT _archive MATCHES "\\.tar\\.gz$")
    continue()
  endif()
  execute_process(
    COMMAND tar ${_options} -C "${CPACK_TOPLEVEL_DIRECTORY}" -cf - "${_top}"
    COMMAND gzip -9n
    OUTPUT_FILE "${_archive}.sorted"
    RESULTS_VARIABLE _statuses)
  if(NOT _statuses MATCHES "^0;0$")
    message(FATAL_ERROR "tar | gzip -9n for ${_archive}: ${_statuses}")
  endif()
  file(RENAME "${_archive}.sorted" "${_archive}")
endforeach()
