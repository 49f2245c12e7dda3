# SPDX-License-Identifier: MIT
# Run by cpack -G DEB once it has written the packages
# (CPACK_POST_BUILD_SCRIPTS): gives the members of each .deb, debian-binary,
# control.tar.* and data.tar.*, mode 0644. CPack writes each of them to a
# file first and takes the member's mode from that file, which has the umask
# of whoever runs cpack; the archives inside already carry modes of their own.
#
# A .deb is an ar archive: an 8-byte magic, then each member as a 60-byte
# header of fixed-width text fields followed by its data, padded to an even
# length. The mode is the 8-byte field at offset 40 of a header, in octal.

set(_mode "100644  ")
foreach(_deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT _deb MATCHES "\\.deb$")
    continue()
  endif()
  file(READ "${_deb}" _magic LIMIT 8)
  if(NOT _magic STREQUAL "!<arch>\n")
    message(FATAL_ERROR "${_deb}: not an ar archive")
  endif()
  file(SIZE "${_deb}" _end)
  file(WRITE "${_deb}.mode" "${_mode}")
  set(_at 8)
  while(_at LESS _end)
    file(READ "${_deb}" _header OFFSET ${_at} LIMIT 60)
    string(LENGTH "${_header}" _length)
    string(SUBSTRING "${_header}" 58 2 _fmag)
    if(NOT _length EQUAL 60 OR NOT _fmag STREQUAL "`\n")
      message(FATAL_ERROR "${_deb}: no member header at ${_at}")
    endif()
    string(SUBSTRING "${_header}" 40 8 _member_mode)
    if(NOT _member_mode STREQUAL _mode)
      math(EXPR _mode_at "${_at} + 40")
      execute_process(
        COMMAND dd "of=${_deb}" bs=1 seek=${_mode_at} count=8 conv=notrunc
                status=none
        INPUT_FILE "${_deb}.mode" RESULT_VARIABLE _status)
      if(NOT _status EQUAL 0)
        message(FATAL_ERROR "${_deb}: cannot set a member's mode: ${_status}")
      endif()
    endif()
    string(SUBSTRING "${_header}" 48 10 _size)
    string(STRIP "${_size}" _size)
    math(EXPR _at "${_at} + 60 + ${_size} + ${_size} % 2")
  endwhile()
  file(REMOVE "${_deb}.mode")
endforeach()
