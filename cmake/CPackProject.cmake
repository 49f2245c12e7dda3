# SPDX-License-Identifier: MIT
# Read by cpack for each generator it runs (CPACK_PROJECT_CONFIG_FILE): what
# differs between the archives and the Debian packages.

if(CPACK_GENERATOR STREQUAL "DEB")
  # One package for each component, each holding the install prefix the
  # build was configured with, /usr for a distribution's packages.
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_PACKAGING_INSTALL_PREFIX "${CPACK_TREE_INSTALL_PREFIX}")
  set(CPACK_STRIP_FILES TRUE)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
  # Each component's description starts with its own summary line; CPack
  # would put the project's summary in front of it.
  unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
  # The runtime package's staging folder, where dpkg-shlibdeps finds the
  # library that the program links.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
      "${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/${CPACK_SYSTEM_NAME}/DEB/${CPACK_PACKAGE_FILE_NAME}/runtime${CPACK_TREE_FULL_LIBDIR}")
  # Then each package gets its copyright, changelog and lintian overrides.
  set(CPACK_PRE_BUILD_SCRIPTS "${CPACK_TREE_SOURCE_DIR}/cmake/DebianFiles.cmake")
  # And once they are written, the .debs' own members get their modes.
  set(CPACK_POST_BUILD_SCRIPTS
      "${CPACK_TREE_SOURCE_DIR}/cmake/DebianMembers.cmake")
elseif(CPACK_GENERATOR STREQUAL "TGZ")
  # The binary and the source archive, each in an order and with an owner
  # that no machine changes.
  set(CPACK_POST_BUILD_SCRIPTS
      "${CPACK_TREE_SOURCE_DIR}/cmake/SortedTarball.cmake")
elseif(CPACK_GENERATOR STREQUAL "ZIP")
  # The Windows archive, in an order, with times and without owners that no
  # machine changes.
  set(CPACK_POST_BUILD_SCRIPTS "${CPACK_TREE_SOURCE_DIR}/cmake/SortedZip.cmake")
endif()
