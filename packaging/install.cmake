# Installation and the Debian package.
#
#   cmake --install build [--prefix DIR]   ->  DIR/bin/tle2orbel
#                                              DIR/share/man/man1/tle2orbel.1
#   cmake --build build --target uninstall ->  removes what the installs put
#   cd build && cpack -G DEB               ->  tle2orbel_<version>_<arch>.deb
#
# The package holds /usr/bin/tle2orbel, the manual page compressed as Debian
# wants it (/usr/share/man/man1/tle2orbel.1.gz, gzip -9n) and the copyright
# and changelog.gz under /usr/share/doc/tle2orbel. The compressed copies are
# made at build time; packaging/deb_staging.cmake puts them into the package's
# staging tree, so that a plain `cmake --install` keeps the page uncompressed,
# and strips the program of its .comment and .note sections.
include(GNUInstallDirs)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(tle_packaging_dir ${CMAKE_CURRENT_LIST_DIR})
set(tle_packaging_out ${CMAKE_BINARY_DIR}/packaging)

install(TARGETS tle2orbel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${tle_packaging_dir}/tle2orbel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# Uninstalling. CMake's own install_manifest.txt names the files of the
# last install only, and CPack's staging install in the same folder
# rewrites it with the package's paths (/usr/bin/tle2orbel): removing by it
# would remove the Debian package's files, not those of `cmake --install`.
# So each install (the last rule: every file is in place) adds the files it
# installed, DESTDIR included, to a record of its own that CPack's staging
# installs (under _CPack_Packages) leave alone, and the uninstall target
# removes what that record names (packaging/uninstall.cmake).
# TLE_INSTALL_RECORD in the environment of an install names another record
# (the install test keeps its own).
set(TLE_INSTALL_RECORD ${CMAKE_BINARY_DIR}/tle2orbel-installed-files.txt)
install(CODE "set(tle_record [==[${TLE_INSTALL_RECORD}]==])")
install(CODE [==[
  set(tle_destdir "$ENV{DESTDIR}")
  if(NOT "${tle_destdir}${CMAKE_INSTALL_PREFIX}" MATCHES "/_CPack_Packages/")
    if(DEFINED ENV{TLE_INSTALL_RECORD})
      set(tle_record "$ENV{TLE_INSTALL_RECORD}")
    endif()
    set(tle_installed)
    if(EXISTS "${tle_record}")
      file(STRINGS "${tle_record}" tle_installed)
    endif()
    foreach(tle_file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
      list(APPEND tle_installed "${tle_destdir}${tle_file}")
    endforeach()
    list(REMOVE_DUPLICATES tle_installed)
    list(JOIN tle_installed "\n" tle_text)
    file(WRITE "${tle_record}" "${tle_text}\n")
  endif()
]==])
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -D TLE_INSTALL_RECORD=${TLE_INSTALL_RECORD} -P ${tle_packaging_dir}/uninstall.cmake
  COMMENT "Removing the files installed from this build folder"
  VERBATIM)
if(TLE_BUILD_TESTS AND NOT CMAKE_CROSSCOMPILING)
  # Install into a scratch prefix and a scratch DESTDIR with a record of the
  # test's own, a package's staging install beside them, then uninstall.
  add_test(NAME InstallAndUninstall
    COMMAND ${CMAKE_COMMAND} -D TLE_BUILD_DIR=${CMAKE_BINARY_DIR} -D TLE_PACKAGING_DIR=${tle_packaging_dir}
            -P ${tle_packaging_dir}/install_test.cmake)
endif()

# Build-time copies for the package: gzip -9n leaves out the name and the
# time, so the same sources give the same bytes.
configure_file(${tle_packaging_dir}/changelog.in ${tle_packaging_out}/changelog @ONLY)
find_program(TLE_GZIP gzip)
if(TLE_GZIP)
  add_custom_command(
    OUTPUT ${tle_packaging_out}/tle2orbel.1.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${tle_packaging_dir}/tle2orbel.1 ${tle_packaging_out}/gz/tle2orbel.1
    COMMAND ${TLE_GZIP} -9nf ${tle_packaging_out}/gz/tle2orbel.1
    COMMAND ${CMAKE_COMMAND} -E rename ${tle_packaging_out}/gz/tle2orbel.1.gz ${tle_packaging_out}/tle2orbel.1.gz
    DEPENDS ${tle_packaging_dir}/tle2orbel.1
    COMMENT "Compressing the manual page"
    VERBATIM)
  add_custom_command(
    OUTPUT ${tle_packaging_out}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${tle_packaging_out}/changelog ${tle_packaging_out}/gz/changelog
    COMMAND ${TLE_GZIP} -9nf ${tle_packaging_out}/gz/changelog
    COMMAND ${CMAKE_COMMAND} -E rename ${tle_packaging_out}/gz/changelog.gz ${tle_packaging_out}/changelog.gz
    DEPENDS ${tle_packaging_out}/changelog
    COMMENT "Compressing the package changelog"
    VERBATIM)
  add_custom_target(tle2orbel_package_files ALL
    DEPENDS ${tle_packaging_out}/tle2orbel.1.gz ${tle_packaging_out}/changelog.gz)
  set(CPACK_TLE_MAN_PAGE_GZ ${tle_packaging_out}/tle2orbel.1.gz)
  set(CPACK_TLE_CHANGELOG_GZ ${tle_packaging_out}/changelog.gz)
else()
  message(WARNING "gzip not found: a package made here keeps its manual page uncompressed")
endif()
set(CPACK_TLE_STRIP ${CMAKE_STRIP})
set(CPACK_TLE_COPYRIGHT ${tle_packaging_dir}/copyright)
set(CPACK_TLE_MAN_DIR ${CMAKE_INSTALL_MANDIR}/man1)
set(CPACK_PRE_BUILD_SCRIPTS ${tle_packaging_dir}/deb_staging.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tle2orbel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "tle2orbel maintainers")
set(CPACK_PACKAGE_CONTACT "tle2orbel maintainers <maintainers@users.noreply.c-seed-2140c38a.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert NASA two-line element files into ORBEL.KEL")
# The extended description, as lines of at most 80 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "tle2orbel reads files of satellite orbital elements in the NASA two-line"
  "format and writes them as labelled element blocks into the file ORBEL.KEL"
  "in the current directory, for a satellite-tracking program: name,"
  "catalogue number, epoch, element set, inclination, right ascension of the"
  "node, eccentricity, argument of perigee, mean anomaly, mean motion, decay"
  "rate, revolution number and a block checksum."
  "Sets whose element lines have the wrong length are skipped; sets with a"
  "bad line checksum are converted and flagged. The program asks for the"
  "file names on a text screen, or takes one on its command line."
  "Elements published as Orbit Mean-Elements Messages (CSV, XML, JSON or"
  "KVN) are read as well, the form chosen by the file's first bytes, and"
  "give the blocks of the same objects' two-line sets.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries the program loads, expat among them (it reads XML
# element messages at run time; RapidJSON is built in), are found by
# dpkg-shlibdeps with their versions: Depends names each of them once.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git" "/build[^/]*/" "/out/")

include(CPack)
