# Run by CPack after it has installed the project into its staging tree and
# before it packs that tree (CPACK_PRE_BUILD_SCRIPTS). For the Debian
# package: the manual page compressed with gzip -9n in place of the plain
# one, the copyright and changelog.gz that every Debian package carries, and
# the program stripped of the compiler's notes as Debian strips programs.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT EXISTS "${root}/bin/tle2orbel")
  message(FATAL_ERROR "deb_staging: no bin/tle2orbel in the staging tree ${root}")
endif()

if(CPACK_TLE_STRIP)
  execute_process(COMMAND "${CPACK_TLE_STRIP}" --remove-section=.comment --remove-section=.note
                          "${root}/bin/tle2orbel"
                  RESULT_VARIABLE stripped)
  if(NOT stripped EQUAL 0)
    message(FATAL_ERROR "deb_staging: ${CPACK_TLE_STRIP} failed on bin/tle2orbel")
  endif()
endif()

if(CPACK_TLE_MAN_PAGE_GZ)
  if(NOT EXISTS "${CPACK_TLE_MAN_PAGE_GZ}")
    message(FATAL_ERROR "deb_staging: ${CPACK_TLE_MAN_PAGE_GZ} is missing: build the project before packing it")
  endif()
  file(REMOVE "${root}/${CPACK_TLE_MAN_DIR}/tle2orbel.1")
  file(COPY "${CPACK_TLE_MAN_PAGE_GZ}" DESTINATION "${root}/${CPACK_TLE_MAN_DIR}"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()

set(doc "${root}/share/doc/tle2orbel")
file(MAKE_DIRECTORY "${doc}")
file(CHMOD "${root}/share/doc" "${doc}"
     DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(COPY "${CPACK_TLE_COPYRIGHT}" DESTINATION "${doc}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
if(CPACK_TLE_CHANGELOG_GZ)
  file(COPY "${CPACK_TLE_CHANGELOG_GZ}" DESTINATION "${doc}"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
