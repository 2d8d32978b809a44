#!/usr/bin/env bash
# Element messages against two-line sets: the same N objects (default
# 100000) as a two-line file (generate_sets --crlf) and as CSV, XML, JSON
# and KVN (generate_omm), each converted RUNS times (default 3) in a fresh
# folder under /usr/bin/time -v. Prints the median wall time, its ratio to
# the two-line path and the peak resident memory per form, and checks that
# every form's ORBEL.KEL equals the two-line file's.
#
#   bench/run_omm_benchmarks.sh        OMM_SIZE=1000000 OMM_RUNS=5 bench/run_omm_benchmarks.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
size=${OMM_SIZE:-100000}
runs=${OMM_RUNS:-3}
build=${BENCH_BUILD:-build-bench}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target tle2orbel generate_sets generate_omm >/dev/null
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tle-omm-bench.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

"$build/bench/generate_sets" "$size" --crlf >"$tmp/input.tle"
for form in csv xml json kvn; do "$build/bench/generate_omm" "$form" "$size" "$tmp/input.$form"; done

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%-5s %12s %10s %8s %12s\n' form bytes "wall ms" "x TLE" "peak RSS kB"
tle_ms=
for form in tle csv xml json kvn; do
  walls=() rss=()
  for ((r = 0; r < runs; r++)); do
    dir=$tmp/run-$form
    rm -rf "$dir" && mkdir "$dir" && cp "$tmp/input.$form" "$dir/source.$form"
    start=$(date +%s%N)
    (cd "$dir" && /usr/bin/time -v -o time.txt "$root/$build/tle2orbel" "source.$form" </dev/null >stdout.txt)
    walls+=($((($(date +%s%N) - start) / 1000000)))
    rss+=("$(awk -F: '/Maximum resident/ { gsub(/ /, "", $2); print $2 }' "$dir/time.txt")")
  done
  ms=$(median "${walls[@]}")
  [ "$form" = tle ] && tle_ms=$ms && cp "$dir/ORBEL.KEL" "$tmp/reference.kel"
  cmp -s "$dir/ORBEL.KEL" "$tmp/reference.kel" || { echo "$form: ORBEL.KEL differs from the two-line file's" >&2; exit 1; }
  printf '%-5s %12s %10s %8s %12s\n' "$form" "$(stat -c %s "$tmp/input.$form")" "$ms" \
    "$(awk -v a="$ms" -v b="$tle_ms" 'BEGIN { printf "%.2f", a / b }')" "$(median "${rss[@]}")"
done
