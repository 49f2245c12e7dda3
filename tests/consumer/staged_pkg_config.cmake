# SPDX-License-Identifier: MIT
# Included by the consumer tests that use pkg-config (consume.cmake,
# docs_commands.cmake, meson.cmake): the environment in which pkg-config
# finds a copy of the staged install and nothing of the machine's, which may
# have another copy of the library in /usr.
#
#   staged_pkg_config(STAGE LIBDIR PREFIX WORK_DIR ENV_OUT COPY_OUT)
#
# copies STAGE, installed for the prefix PREFIX with its libraries in LIBDIR
# under it, into WORK_DIR and sets ENV_OUT to the settings of `cmake -E env`
# that lead pkg-config there, COPY_OUT to the copy's own prefix. A .pc
# file whose paths start from its own folder is copied as a moved install.
# One that names the configured prefix itself, as under /usr, leads wherever
# the system has its own copy: it is copied to that prefix under a root of
# the test's own, into which pkg-config maps every path
# (PKG_CONFIG_SYSROOT_DIR), and kept from leaving out system directories.
# Either way pkg-config searches the copy alone (PKG_CONFIG_LIBDIR, in place
# of the system's folders), so no other .pc file can answer, and its -I and
# -L flags put the copy ahead of the compiler's own folders.
function(staged_pkg_config stage libdir prefix work_dir env_out copy_out)
  file(STRINGS "${stage}/${libdir}/pkgconfig/tree-demo.pc" pc_prefix
       REGEX "^prefix=")
  if(pc_prefix MATCHES "^prefix=\\$\\{pcfiledir\\}")
    set(copy "${work_dir}/moved-prefix")
    set(env --unset=PKG_CONFIG_SYSROOT_DIR)
  else()
    set(root "${work_dir}/root")
    set(copy "${root}${prefix}")
    set(env "PKG_CONFIG_SYSROOT_DIR=${root}" PKG_CONFIG_ALLOW_SYSTEM_CFLAGS=1
            PKG_CONFIG_ALLOW_SYSTEM_LIBS=1)
  endif()
  file(COPY "${stage}/" DESTINATION "${copy}")
  list(APPEND env --unset=PKG_CONFIG_PATH
       "PKG_CONFIG_LIBDIR=${copy}/${libdir}/pkgconfig")
  set(${env_out} "${env}" PARENT_SCOPE)
  set(${copy_out} "${copy}" PARENT_SCOPE)
endfunction()
