# Shared by the scripts of .ci/ and by the README's commands: what a machine
# needs, installed only where it is missing, and the list of fuzz harnesses.
# Source it; it defines functions and changes nothing by itself.

# Debian packages that building and testing need.
tle_build_packages=(g++ clang cmake ninja-build libgtest-dev libgmock-dev libbenchmark-dev
                    libclang-rt-14-dev clang-format tmux
                    libexpat1-dev  # the reader of XML element messages
                    zlib1g-dev)    # gzip'd sources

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
