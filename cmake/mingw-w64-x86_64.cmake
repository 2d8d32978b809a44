# Cross-building the Windows program (64-bit, x86-64) on Debian with
# MinGW-w64: `cmake -S . -B build-windows -G Ninja
# -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake`, or simply
# `bash .ci/build-windows`, which also installs the compiler and wine.
#
# The compiler is the "-posix" thread variant by its full name, whatever
# the system's alternative points to: the "-win32" variant's C++ runtime
# has no std::thread or std::mutex. The top-level CMakeLists.txt links
# every Windows program with -static, so the winpthreads and C++ runtimes
# that this variant brings are carried inside the .exe.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(tle_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${tle_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${tle_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${tle_mingw}-windres)

# Headers and libraries of the target only from the MinGW sysroot and the
# prefixes handed in (CMAKE_PREFIX_PATH: the expat that .ci/build-windows
# cross-builds), never the build machine's own; programs (the build's
# tools) from the machine that builds.
set(CMAKE_FIND_ROOT_PATH /usr/${tle_mingw} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows programs built here run under wine: ctest, the tests' discovery
# and any add_custom_command that runs a built program go through this
# command. WINEPREFIX is the build folder's own (made on the first start),
# so that no run depends on a prefix left from elsewhere; WINEDEBUG=-all
# keeps wine's own diagnostics out of the programs' standard error.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(TLE_WINE64 NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
  if(TLE_WINE64)
    set(CMAKE_CROSSCOMPILING_EMULATOR
        ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix WINEDEBUG=-all ${TLE_WINE64})
  endif()
endif()
