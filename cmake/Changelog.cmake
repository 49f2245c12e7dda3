# SPDX-License-Identifier: MIT
# Included by CMakeLists.txt at configure time. The changelog,
# packaging/changelog, is kept in Debian's format, and its top
# entry is the release being built: it must name PROJECT_VERSION and
# TREE_RELEASE_DATE. Configuring fails when it does not, so a version bump
# that forgets either one is caught on the first build.

set(_tree_changelog "${PROJECT_SOURCE_DIR}/packaging/changelog")
file(STRINGS "${_tree_changelog}" _tree_header LIMIT_COUNT 1)
file(STRINGS "${_tree_changelog}" _tree_trailer REGEX "^ -- " LIMIT_COUNT 1)
if(NOT _tree_header MATCHES "^${PROJECT_NAME} \\(([^)]+)\\) ")
  message(FATAL_ERROR "${_tree_changelog}: its first line is no entry of "
                      "${PROJECT_NAME}: \"${_tree_header}\"")
endif()
set(_tree_changelog_version "${CMAKE_MATCH_1}")
# The trailer's date, as in "Thu, 24 Dec 2026 00:00:00 +0000".
if(NOT _tree_trailer MATCHES
   "  [A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "${_tree_changelog}: the top entry's trailer has no "
                      "date: \"${_tree_trailer}\"")
endif()
set(_tree_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND _tree_months "${CMAKE_MATCH_2}" _tree_month)
math(EXPR _tree_month "${_tree_month} + 1")
math(EXPR _tree_day "${CMAKE_MATCH_1}")
foreach(_tree_part _tree_month _tree_day)
  if(${_tree_part} LESS 10)
    set(${_tree_part} "0${${_tree_part}}")
  endif()
endforeach()
set(_tree_changelog_date "${CMAKE_MATCH_3}-${_tree_month}-${_tree_day}")
if(NOT _tree_changelog_version STREQUAL PROJECT_VERSION
   OR NOT _tree_changelog_date STREQUAL TREE_RELEASE_DATE)
  message(
    FATAL_ERROR
      "${_tree_changelog}: the top entry is ${_tree_changelog_version} of "
      "${_tree_changelog_date}, but CMakeLists.txt says ${PROJECT_VERSION} "
      "of ${TREE_RELEASE_DATE}. A release is both, with an entry of its own "
      "at the top of the changelog.")
endif()

foreach(
  _tree_var
  _tree_changelog _tree_header _tree_trailer _tree_changelog_version
  _tree_months _tree_month _tree_day _tree_part _tree_changelog_date)
  unset(${_tree_var})
endforeach()
unset(_tree_var)
