# Removes what the installs from one build folder put in place:
#
#   cmake --build build --target uninstall
#
# which runs  cmake -D TLE_INSTALL_RECORD=build/tle2orbel-installed-files.txt
#                   -P packaging/uninstall.cmake
#
# The record is the list that every `cmake --install` from that folder adds
# the files it installed to (packaging/install.cmake), whatever its prefix
# or DESTDIR; CPack's staging installs add nothing to it. Each file named
# there is removed; a file already gone is said and passed over. The
# folders are left, as other programs may share them. When every file is
# gone the record goes too; a file that could not be removed (an install
# made as root, removed as another user) stays in the record, and the
# script fails naming it, so that a second try with the rights removes it.
cmake_minimum_required(VERSION 3.20)

if(NOT TLE_INSTALL_RECORD)
  message(FATAL_ERROR "uninstall: no record given (-D TLE_INSTALL_RECORD=<build>/tle2orbel-installed-files.txt)")
endif()
if(NOT EXISTS "${TLE_INSTALL_RECORD}")
  message(STATUS "Nothing to uninstall: no install from this build folder is recorded in ${TLE_INSTALL_RECORD}")
  return()
endif()

file(STRINGS "${TLE_INSTALL_RECORD}" tle_installed)
set(tle_kept)
foreach(tle_file IN LISTS tle_installed)
  if(tle_file STREQUAL "")
    continue()
  endif()
  if(NOT EXISTS "${tle_file}" AND NOT IS_SYMLINK "${tle_file}")
    message(STATUS "Already gone: ${tle_file}")
    continue()
  endif()
  if(IS_DIRECTORY "${tle_file}" AND NOT IS_SYMLINK "${tle_file}")
    # An install puts files in place, never a folder under a file's name:
    # whatever stands there now is not what was installed.
    message(STATUS "Left alone (now a folder): ${tle_file}")
    continue()
  endif()
  file(REMOVE "${tle_file}")  # says nothing when it fails: looked at below
  if(EXISTS "${tle_file}" OR IS_SYMLINK "${tle_file}")
    list(APPEND tle_kept "${tle_file}")
    message(STATUS "Could not remove: ${tle_file}")
  else()
    message(STATUS "Removed: ${tle_file}")
  endif()
endforeach()

if(tle_kept)
  list(JOIN tle_kept "\n" tle_text)
  file(WRITE "${TLE_INSTALL_RECORD}" "${tle_text}\n")
  list(JOIN tle_kept "\n  " tle_shown)
  message(FATAL_ERROR "uninstall: could not remove\n  ${tle_shown}\n"
                      "(installed as root? run it again with sudo)")
endif()
file(REMOVE "${TLE_INSTALL_RECORD}")
