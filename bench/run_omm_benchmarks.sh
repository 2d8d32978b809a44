#!/usr/bin/env bash
# Element messages against two-line sets: the same N objects (default
# 100000) as a two-line file (generate_sets --crlf) and as CSV, XML, JSON
# and KVN (generate_omm), and expat's bare parse of the XML document
# (expat_parse). One interleaved session: ROUNDS rounds (default 5), each
# running every command once in the same order, every one in a fresh
# folder under /usr/bin/time -v. Prints the median wall time per form, its
# ratio to the two-line path (XML also to expat's parse) and the peak
# resident memory, checks that every form's ORBEL.KEL equals the two-line
# file's, and then counts the instructions per object with callgrind on
# OMM_COUNT objects (default 10000; OMM_COUNT=0 skips it).
#
#   bench/run_omm_benchmarks.sh        OMM_SIZE=1000000 OMM_ROUNDS=7 bench/run_omm_benchmarks.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
size=${OMM_SIZE:-100000}
rounds=${OMM_ROUNDS:-5}
count=${OMM_COUNT:-10000}
build=${BENCH_BUILD:-build-bench}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target tle2orbel generate_sets generate_omm expat_parse >/dev/null
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tle-omm-bench.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

generate() {  # N FOLDER
  mkdir -p "$2"
  "$build/bench/generate_sets" "$1" --crlf >"$2/input.tle"
  for form in csv xml json kvn; do "$build/bench/generate_omm" "$form" "$1" "$2/input.$form"; done
}
generate "$size" "$tmp"

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

forms=(tle csv xml json kvn expat)
declare -A walls rss
for ((r = 0; r < rounds; r++)); do
  for form in "${forms[@]}"; do
    dir=$tmp/run-$form
    rm -rf "$dir" && mkdir "$dir"
    if [ "$form" = expat ]; then
      input=$tmp/input.xml
      command=("$root/$build/bench/expat_parse" "$input")
    else
      cp "$tmp/input.$form" "$dir/source.$form"
      input=$tmp/input.$form
      command=("$root/$build/tle2orbel" "source.$form")
    fi
    start=$(date +%s%N)
    (cd "$dir" && /usr/bin/time -v -o time.txt "${command[@]}" </dev/null >stdout.txt)
    walls[$form]+="$((($(date +%s%N) - start) / 1000000)) "
    rss[$form]+="$(awk -F: '/Maximum resident/ { gsub(/ /, "", $2); print $2 }' "$dir/time.txt") "
    if [ "$form" = tle ]; then
      cp "$dir/ORBEL.KEL" "$tmp/reference.kel"
    elif [ "$form" != expat ]; then
      cmp -s "$dir/ORBEL.KEL" "$tmp/reference.kel" || { echo "$form: ORBEL.KEL differs from the two-line file's" >&2; exit 1; }
    fi
  done
done

printf '%-5s %12s %10s %8s %12s\n' form bytes "wall ms" "x TLE" "peak RSS kB"
declare -A ms
for form in "${forms[@]}"; do
  # shellcheck disable=SC2086
  ms[$form]=$(median ${walls[$form]})
  file=$tmp/input.$form
  [ "$form" = expat ] && file=$tmp/input.xml
  # shellcheck disable=SC2086
  printf '%-5s %12s %10s %8s %12s\n' "$form" "$(stat -c %s "$file")" "${ms[$form]}" \
    "$(ratio "${ms[$form]}" "${ms[tle]}")" "$(median ${rss[$form]})"
done
echo "xml / expat's bare parse: $(ratio "${ms[xml]}" "${ms[expat]}")"
echo "targets: csv <= 2, json and kvn <= 3 (x TLE); xml <= 1.5 x expat"

if [ "$count" -gt 0 ] && command -v valgrind >/dev/null; then
  generate "$count" "$tmp/count"
  echo "instructions per object, callgrind, $count objects (start-up included):"
  for form in tle csv xml json kvn expat; do
    dir=$tmp/count/run-$form
    rm -rf "$dir" && mkdir "$dir"
    if [ "$form" = expat ]; then
      command=("$root/$build/bench/expat_parse" "$tmp/count/input.xml")
    else
      cp "$tmp/count/input.$form" "$dir/source.$form"
      command=("$root/$build/tle2orbel" "source.$form")
    fi
    total=$(cd "$dir" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "${command[@]}" </dev/null 2>&1 >/dev/null |
      awk '/Collected/ { print $NF }')
    printf '%-5s %10s\n' "$form" "$((total / count))"
  done
fi
