# The end-to-end tests against the Windows program.
#
# The end-to-end tests are programs of this machine: they start "the
# program" from the path in TLE_PROGRAM and look at its files, its output
# and its status. Pointed at a small script that starts tle2orbel.exe
# under wine, the same tests check the Windows program:
#
#   bash .ci/build-windows                       # build-windows/tle2orbel.exe
#   ctest --test-dir build/tests/windows -LE posix_only -j2
#
# (.ci/test-windows does both, with the unit tests under wine.) The folder
# tests/windows of this build holds only a CTest file, outside the tree that
# plain `ctest --test-dir build` runs: it takes the tests that this build's
# end-to-end binaries hold, as their discovery found them, and gives each
# the Windows program. TLE_WINDOWS_PROGRAM, when set while ctest runs,
# names another tle2orbel.exe; wine's prefix is the one beside it
# (wine-prefix), as the Windows build's own tests use it.
#
# Tests that need from the program what only a POSIX process has carry the
# label posix_only, here and in the Windows run (TLE_POSIX_ONLY_TESTS in
# CMakeLists.txt says which and why): `ctest -L posix_only` lists them.

set(tle_e2e_binaries e2e_tests e2e_slow_tests)

# The labels of the tests that TLE_POSIX_ONLY_TESTS matches, as a CTest
# script over the tests the discovery found: `posix_only` after those
# named in `labels` (`slow` is added for the slow binary's tests, which
# carry it already).
function(tle_posix_only_label_script out labels)
  # The patterns as a list of the script: separated by plain semicolons
  # (an escaped one would keep them one element).
  set(script "set(tle_posix_only_tests \"${TLE_POSIX_ONLY_TESTS}\")\n")
  foreach(binary IN LISTS tle_e2e_binaries)
    set(all "${labels}")
    if(binary MATCHES "_slow_")
      list(PREPEND all slow)
    endif()
    list(APPEND all posix_only)
    string(APPEND script "
foreach(tle_test IN LISTS ${binary}_TESTS)
  foreach(tle_pattern IN LISTS tle_posix_only_tests)
    if(tle_test MATCHES \"\${tle_pattern}\")
      set_tests_properties(\"\${tle_test}\" PROPERTIES LABELS \"${all}\")
      break()
    endif()
  endforeach()
endforeach()
")
  endforeach()
  set(${out} "${script}" PARENT_SCOPE)
endfunction()
tle_posix_only_label_script(tle_label_script "")
tle_posix_only_label_script(tle_windows_label_script windows)

# This build's own run: the tests of posix_only carry that label.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/posix_only_labels.cmake "${tle_label_script}")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/posix_only_labels.cmake)

# The Windows run: the same tests, each with the script that starts the
# Windows program as its TLE_PROGRAM, all labelled windows as well.
set(tle_windows_includes "")
foreach(binary IN LISTS tle_e2e_binaries)
  get_property(found GLOBAL PROPERTY tle_discovered_${binary})
  string(APPEND tle_windows_includes "include(\"${found}\" OPTIONAL)\n")
endforeach()
set(tle_windows_environment_script "")
foreach(binary IN LISTS tle_e2e_binaries)
  set(extra "")
  if(binary MATCHES "_slow_")
    set(extra "slow;")
  endif()
  string(APPEND tle_windows_environment_script "
foreach(tle_test IN LISTS ${binary}_TESTS)
  set_tests_properties(\"\${tle_test}\" PROPERTIES ENVIRONMENT \"TLE_PROGRAM=\${tle_wine_program}\" LABELS \"${extra}windows\")
endforeach()
")
endforeach()

file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/windows/CTestTestfile.cmake "\
# The end-to-end tests of ${CMAKE_CURRENT_BINARY_DIR} against the Windows
# program under wine: made by tests/windows_e2e.cmake of the source tree.
set(tle_windows_program \"\$ENV{TLE_WINDOWS_PROGRAM}\")
if(tle_windows_program STREQUAL \"\")
  set(tle_windows_program \"${PROJECT_SOURCE_DIR}/build-windows/tle2orbel.exe\")
endif()
get_filename_component(tle_windows_folder \"\${tle_windows_program}\" DIRECTORY)
set(tle_wine_program \"${CMAKE_CURRENT_BINARY_DIR}/windows/tle2orbel-under-wine\")
# What the tests start as the program: tle2orbel.exe under wine, in the
# Windows build's prefix, with wine's own diagnostics off. The paths are
# written in, so that a test that empties the program's environment still
# starts it.
file(WRITE \"\${tle_wine_program}\" \"#!/bin/sh
# tle2orbel.exe under wine, as the end-to-end tests start the program.
for wine in /usr/lib/wine/wine64 \\\"\\$(command -v wine64)\\\" \\\"\\$(command -v wine)\\\"; do
  [ -x \\\"\\$wine\\\" ] && break
done
WINEPREFIX='\${tle_windows_folder}/wine-prefix' WINEDEBUG=-all exec \\\"\\$wine\\\" '\${tle_windows_program}' \\\"\\$@\\\"
\")
file(CHMOD \"\${tle_wine_program}\" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
if(NOT EXISTS \"\${tle_windows_program}\")
  add_test(windows_program_missing \"${CMAKE_COMMAND}\" -E echo \"no \${tle_windows_program}: build it with bash .ci/build-windows\")
  set_tests_properties(windows_program_missing PROPERTIES WILL_FAIL TRUE LABELS windows)
  return()
endif()
${tle_windows_includes}${tle_windows_environment_script}${tle_windows_label_script}")
