# Shared by the scripts of .ci/ and by the README's commands: what a machine
# needs, installed only where it is missing, and the list of fuzz harnesses.
# Source it; it defines functions and changes nothing by itself.

# Debian packages that building and testing need.
tle_build_packages=(g++ clang cmake ninja-build libgtest-dev libgmock-dev libbenchmark-dev
                    libclang-rt-14-dev clang-format tmux
                    libexpat1-dev  # the reader of XML element messages
                    zlib1g-dev)    # gzip'd sources

# Debian packages that cross-building the Windows program and running it
# and its tests under wine need (.ci/build-windows, .ci/test-windows).
# Expat has no MinGW build in Debian: .ci/build-windows builds it from
# Debian's own source package, which dpkg-dev unpacks and patches.
tle_windows_packages=(g++-mingw-w64-x86-64-posix  # the -posix threads: std::thread, std::mutex
                      libz-mingw-w64-dev          # zlib, a static library for Windows
                      googletest                  # GoogleTest's source, built for Windows
                      wine wine64 cmake ninja-build dpkg-dev
                      zip)                        # the release archive (.ci/package-windows)

# Installs those of the named Debian packages that are not installed; does
# nothing (and asks no package server) when every one is there.
tle_install_missing() {
  local need=() pkg
  for pkg in "$@"; do
    [ "$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null)" = "install ok installed" ] || need+=("$pkg")
  done
  [ ${#need[@]} -eq 0 ] && return 0
  local as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  echo "== installing ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update
  "${as_root[@]}" apt-get install -y "${need[@]}"
}

# The fuzz harnesses, as fuzz/CMakeLists.txt declares them (one
# `tle_fuzzer(name)` line each): that file is the one list.
tle_fuzzers() {
  sed -n 's/^tle_fuzzer(\([a-z_]*\)).*/\1/p' "$(dirname "${BASH_SOURCE[0]}")/../fuzz/CMakeLists.txt"
}

# wine for the Windows programs of the build folder $1 (absolute): the
# prefix $1/wine-prefix, made on the first start; the wineserver kept up
# (-p) until tle_wine_stop, so that each program starts in some 30 ms
# rather than half a second; and wine's own services (winedevice.exe and
# the like, which live as long as the server) started here with no
# standard streams, so that they hold open none of the pipes of a build
# step or a test, which would then wait for them. Sets WINEPREFIX and
# WINEDEBUG=-all (no diagnostics of wine's own on a program's standard
# error) for what follows.
tle_wine_start() {
  export WINEPREFIX=$1/wine-prefix WINEDEBUG=-all
  local wine
  wine=$(tle_wine_program)
  mkdir -p "$WINEPREFIX"
  # A server of this prefix that is still up (another run's, perhaps not
  # persistent) is ended first: -p starts a server, it changes none.
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  wineserver -p
  # The first start in a new prefix fills it (some 5 s).
  "$wine" wineboot.exe </dev/null >/dev/null 2>&1
}

# Ends the wineserver of WINEPREFIX and every Windows program under it.
# A server that no longer answers (a test may leave a program of it
# stopped or killed halfway) is ended with its programs by their process
# ids: those whose environment names this prefix.
tle_wine_stop() {
  [ -n "${WINEPREFIX:-}" ] || return 0
  timeout 20 wineserver -k 2>/dev/null || true
  local pid
  for pid in $(pgrep -f -- 'wine|\.exe' || true); do
    if tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
      kill -9 "$pid" 2>/dev/null || true
    fi
  done
  return 0
}

# The 64-bit wine loader: Debian's wine script says, on each start, that
# the 32-bit one is missing unless WINEDEBUG is -all; the loader itself
# says nothing.
tle_wine_program() {
  local wine
  for wine in /usr/lib/wine/wine64 "$(command -v wine64)" "$(command -v wine)"; do
    [ -n "$wine" ] && [ -x "$wine" ] && echo "$wine" && return 0
  done
  echo "wine is not installed" >&2
  return 1
}
