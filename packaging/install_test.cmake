# The install and the uninstall target's script, end to end, in a scratch
# folder of the build (the CTest test InstallAndUninstall):
#
#   cmake -D TLE_BUILD_DIR=build -D TLE_PACKAGING_DIR=packaging -P packaging/install_test.cmake
#
# Two installs from the build folder (a prefix, then a DESTDIR) with a record
# of the test's own, so that the build's own record of real installs stays
# as it was; a staging install as CPack makes it, which must add nothing to
# the record; a file of another program beside the installed ones. Then the
# uninstall removes the four installed files and nothing else, and a second
# uninstall finds nothing to do. The installs name the component all rules
# have ("Unspecified"), so that CMake writes its manifest of this install to
# install_manifest_Unspecified.txt, not over the build's install_manifest.txt.
cmake_minimum_required(VERSION 3.20)

set(work "${TLE_BUILD_DIR}/install-test")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
set(record "${work}/record.txt")
set(ENV{TLE_INSTALL_RECORD} "${record}")

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}${err}")
  endif()
  set(run_output "${out}${err}" PARENT_SCOPE)
endfunction()

function(expect condition what)
  if(${condition})
  else()
    message(FATAL_ERROR "${what}")
  endif()
endfunction()

function(read_record into)
  set(lines)
  if(EXISTS "${record}")
    file(STRINGS "${record}" lines)
    list(SORT lines)
  endif()
  set(${into} "${lines}" PARENT_SCOPE)
endfunction()

set(manifest "${TLE_BUILD_DIR}/install_manifest.txt")
set(manifest_before "")
if(EXISTS "${manifest}")
  file(READ "${manifest}" manifest_before)
endif()

# Where the build installs by default (its cache's prefix), for the DESTDIR install.
file(STRINGS "${TLE_BUILD_DIR}/CMakeCache.txt" prefix_line REGEX "^CMAKE_INSTALL_PREFIX:")
string(REGEX REPLACE "^[^=]*=" "" default_prefix "${prefix_line}")
expect(default_prefix "no CMAKE_INSTALL_PREFIX in ${TLE_BUILD_DIR}/CMakeCache.txt")

set(installed
    "${work}/prefix/bin/tle2orbel"
    "${work}/prefix/share/man/man1/tle2orbel.1"
    "${work}/stage${default_prefix}/bin/tle2orbel"
    "${work}/stage${default_prefix}/share/man/man1/tle2orbel.1")
list(SORT installed)

run("cmake --install --prefix" ${CMAKE_COMMAND} --install "${TLE_BUILD_DIR}" --component Unspecified
    --prefix "${work}/prefix")
set(ENV{DESTDIR} "${work}/stage")
run("cmake --install with DESTDIR" ${CMAKE_COMMAND} --install "${TLE_BUILD_DIR}" --component Unspecified)
foreach(file IN LISTS installed)
  expect("EXISTS;${file}" "not installed: ${file}")
endforeach()
run("the installed program" "${work}/prefix/bin/tle2orbel" --version)
expect("run_output;MATCHES;^tle2orbel [0-9]" "the installed program's --version printed: ${run_output}")
read_record(recorded)
expect("recorded;STREQUAL;installed" "the record holds\n  ${recorded}\nnot\n  ${installed}")

# A package's staging install, as CPack makes it: the record stays as it is.
set(staging "${work}/_CPack_Packages/Linux/DEB/tle2orbel-stage")
set(ENV{DESTDIR} "${staging}")
run("a staging install" ${CMAKE_COMMAND} --install "${TLE_BUILD_DIR}" --component Unspecified --prefix /usr)
unset(ENV{DESTDIR})
expect("EXISTS;${staging}/usr/bin/tle2orbel" "the staging install put no usr/bin/tle2orbel")
read_record(recorded)
expect("recorded;STREQUAL;installed" "a staging install changed the record:\n  ${recorded}")

# Another program's file beside the installed ones.
file(WRITE "${work}/prefix/bin/another-program" "not tle2orbel's\n")

run("uninstall" ${CMAKE_COMMAND} -D "TLE_INSTALL_RECORD=${record}" -P "${TLE_PACKAGING_DIR}/uninstall.cmake")
foreach(file IN LISTS installed)
  expect("NOT;EXISTS;${file}" "uninstall left ${file}")
endforeach()
expect("EXISTS;${work}/prefix/bin/another-program" "uninstall removed another program's file")
expect("EXISTS;${staging}/usr/bin/tle2orbel" "uninstall removed a file it never installed")
expect("NOT;EXISTS;${record}" "the record of removed files stayed")

run("a second uninstall" ${CMAKE_COMMAND} -D "TLE_INSTALL_RECORD=${record}" -P "${TLE_PACKAGING_DIR}/uninstall.cmake")
expect("run_output;MATCHES;Nothing to uninstall" "a second uninstall said: ${run_output}")

set(manifest_after "")
if(EXISTS "${manifest}")
  file(READ "${manifest}" manifest_after)
endif()
expect("manifest_after;STREQUAL;manifest_before" "the test changed ${manifest}")

file(REMOVE_RECURSE "${work}" "${TLE_BUILD_DIR}/install_manifest_Unspecified.txt")
message(STATUS "install and uninstall: 4 files installed, recorded, removed; nothing else touched")
