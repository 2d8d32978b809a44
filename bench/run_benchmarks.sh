#!/usr/bin/env bash
# Measures tle2orbel on generated sets of 10,000, 100,000 and 1,000,000
# satellites and runs the micro-benchmarks.
#
#   bench/run_benchmarks.sh              (from anywhere in the repository)
#
# It builds a Release tree in build-bench/, writes the inputs into a
# temporary folder (removed at the end) and checks them with check_sets.sh.
# For every size it runs, RUNS times each,
#   tle2orbel sets.tle   in its own folder with a fresh copy of the input
#                        (the converter appends CR LF to its source file and
#                        writes ORBEL.KEL into the current folder), standard
#                        input from /dev/null, standard output to a file;
#   dd if=/dev/zero of=FILE bs=370 count=N   the floor: writing as many
#                        bytes as N blocks take, in one write per block;
# both under /usr/bin/time -v for the peak resident memory. It prints one
# table line per size from the medians, then a PASS or FAIL line per
# target, then the micro-benchmarks' own table.
#
# Environment (all optional):
#   BENCH_SIZES   sizes to run, default "10000 100000 1000000"
#   BENCH_RUNS    runs per size and per command, default 5
#   BENCH_BUILD   build folder, default build-bench
#   BENCH_MICRO   0 to skip the micro-benchmarks
#
# The exit status is 0 whether the targets pass or fail; it is 1 when
# something could not run: the build, the generator, a check of the
# inputs, the converter (a non-zero exit status), dd, or a micro-benchmark.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

sizes_text=${BENCH_SIZES:-10000 100000 1000000}
runs=${BENCH_RUNS:-5}
build=${BENCH_BUILD:-build-bench}
micro=${BENCH_MICRO:-1}
read -r -a sizes <<<"$sizes_text"

die() {
  echo "run_benchmarks: $*" >&2
  exit 1
}

[ -x /usr/bin/time ] || die "needs GNU time as /usr/bin/time (Debian: apt-get install time)"
command -v ninja >/dev/null || die "needs ninja (Debian: apt-get install ninja-build)"
case $runs in '' | *[!0-9]* | 0) die "BENCH_RUNS must be a whole number from 1" ;; esac
for n in "${sizes[@]}"; do
  case $n in '' | *[!0-9]*) die "BENCH_SIZES holds \"$n\", not a whole number" ;; esac
done

echo "== build (Release, $build)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release || die "cmake configure failed"
targets=(tle2orbel generate_sets)
have_micro=0
if cmake --build "$build" --target help | grep -q '^micro_benchmarks:'; then
  targets+=(micro_benchmarks)
  have_micro=1
fi
cmake --build "$build" --target "${targets[@]}" || die "build failed"
converter=$root/$build/tle2orbel
generator=$root/$build/bench/generate_sets
[ -x "$converter" ] || die "no converter at $converter"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tle-bench.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# median VALUE... : the middle value, or the mean of the two middle ones.
median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
    if (NR % 2) printf "%.0f\n", v[(NR + 1) / 2]; else printf "%.0f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# timed DIR COMMAND... : runs COMMAND in DIR under /usr/bin/time -v, standard
# input from /dev/null, standard output to DIR/stdout.txt. Sets wall_ns (the
# wall time, measured around the whole call the same way for every
# command), rss_kib (peak resident memory) and status (its exit status).
timed() {
  local dir=$1
  shift
  local start end
  start=$(date +%s%N)
  if (cd "$dir" && exec /usr/bin/time -v -o "$dir/time.txt" "$@" </dev/null >"$dir/stdout.txt" 2>"$dir/stderr.txt"); then
    status=0
  else
    status=$?
  fi
  end=$(date +%s%N)
  wall_ns=$((end - start))
  rss_kib=$(awk -F': *' '/Maximum resident set size/ { print $2 }' "$dir/time.txt")
  [ -n "$rss_kib" ] || rss_kib=0
}

failed=0
declare -A wall dd_wall rss blocks

echo
echo "== $(date -u '+%Y-%m-%d %H:%M UTC'), $(git rev-parse --short HEAD 2>/dev/null || echo '?'), $(nproc) cores, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)"
echo "== inputs, $runs runs per size"
for n in "${sizes[@]}"; do
  input=$tmp/sets-$n.tle
  "$generator" "$n" --alpha5 >"$input" || die "generate_sets $n failed"
  bash "$root/bench/check_sets.sh" "$input" "$n" --alpha5 || die "the generated input of $n sets is not valid"
done

for n in "${sizes[@]}"; do
  input=$tmp/sets-$n.tle
  walls=() dds=() rsss=()
  written=0
  for ((r = 1; r <= runs; r++)); do
    dir=$tmp/run-$n-$r
    mkdir "$dir"
    cp "$input" "$dir/sets.tle"
    timed "$dir" "$converter" sets.tle
    if [ "$status" -ne 0 ]; then
      echo "run_benchmarks: tle2orbel on $n sets (run $r) exited with status $status; its standard error:" >&2
      head -c 2000 "$dir/stderr.txt" >&2
      failed=1
    fi
    walls+=("$wall_ns")
    rsss+=("$rss_kib")
    if [ -f "$dir/ORBEL.KEL" ]; then
      written=$(grep -c '^Satellite: ' "$dir/ORBEL.KEL" || true)
    else
      written=0
    fi
    rm -rf "$dir"

    dir=$tmp/dd-$n-$r
    mkdir "$dir"
    timed "$dir" dd if=/dev/zero of="$dir/dd.out" bs=370 count="$n" status=none
    if [ "$status" -ne 0 ]; then
      echo "run_benchmarks: dd of $n blocks (run $r) exited with status $status" >&2
      failed=1
    fi
    dds+=("$wall_ns")
    rm -rf "$dir"
  done
  wall[$n]=$(median "${walls[@]}")
  dd_wall[$n]=$(median "${dds[@]}")
  rss[$n]=$(median "${rsss[@]}")
  blocks[$n]=$written
  rm -f "$input"
done

echo
echo "== tle2orbel, medians of $runs runs"
printf '%10s %10s %12s %10s %8s %14s %10s\n' "sets" "wall s" "sets/s" "dd s" "x dd" "peak RSS KiB" "blocks"
for n in "${sizes[@]}"; do
  awk -v n="$n" -v w="${wall[$n]}" -v d="${dd_wall[$n]}" -v m="${rss[$n]}" -v b="${blocks[$n]}" 'BEGIN {
    printf "%10d %10.4f %12.0f %10.4f %8.2f %14d %10d\n", n, w / 1e9, (w > 0 ? n / (w / 1e9) : 0), d / 1e9, (d > 0 ? w / d : 0), m, b }'
done
for n in "${sizes[@]}"; do
  if [ "${blocks[$n]}" -ne "$n" ]; then
    echo "note: ORBEL.KEL held ${blocks[$n]} blocks for $n sets: the timings are not those of a full conversion"
  fi
done

echo
echo "== targets"
has_size() {
  local want=$1 n
  for n in "${sizes[@]}"; do [ "$n" = "$want" ] && return 0; done
  return 1
}
verdict() { if [ "$1" -eq 1 ]; then echo PASS; else echo FAIL; fi; }

if has_size 100000; then
  ok=$(awk -v w="${wall[100000]}" -v d="${dd_wall[100000]}" 'BEGIN { print (w <= 2 * d) ? 1 : 0 }')
  awk -v v="$(verdict "$ok")" -v w="${wall[100000]}" -v d="${dd_wall[100000]}" 'BEGIN {
    printf "%s  100000 sets: wall %.4f s, at most 2 x dd %.4f s = %.4f s (ratio %.2f)\n", v, w / 1e9, d / 1e9, 2 * d / 1e9, (d > 0 ? w / d : 0) }'
else
  echo "SKIP  100000 sets: wall at most 2 x dd (size not run)"
fi
for n in "${sizes[@]}"; do
  ok=$(awk -v m="${rss[$n]}" 'BEGIN { print (m <= 4096) ? 1 : 0 }')
  echo "$(verdict "$ok")  $n sets: peak RSS ${rss[$n]} KiB, at most 4096 KiB (4 MB)"
done
if has_size 10000 && has_size 1000000; then
  small=${rss[10000]} large=${rss[1000000]}
  ok=$(awk -v s="$small" -v l="$large" 'BEGIN { d = l - s; if (d < 0) d = -d; print (s > 0 && d <= 0.10 * s) ? 1 : 0 }')
  awk -v v="$(verdict "$ok")" -v s="$small" -v l="$large" 'BEGIN {
    printf "%s  peak RSS 1000000 sets %d KiB within 10%% of 10000 sets %d KiB (%+.1f%%)\n", v, l, s, (s > 0 ? 100 * (l - s) / s : 0) }'
else
  echo "SKIP  peak RSS 1000000 sets within 10% of 10000 sets (size not run)"
fi

if [ "$micro" != 0 ]; then
  echo
  if [ "$have_micro" -eq 1 ]; then
    echo "== micro-benchmarks"
    # A benchmark that stops with an error says so in its line and still
    # exits 0; that counts as a failure to run here.
    if ! TMPDIR=$tmp "$root/$build/bench/micro_benchmarks" | tee "$tmp/micro.txt"; then
      echo "run_benchmarks: micro_benchmarks failed" >&2
      failed=1
    elif grep -q 'ERROR OCCURRED' "$tmp/micro.txt"; then
      echo "run_benchmarks: a micro-benchmark stopped with an error" >&2
      failed=1
    fi
  else
    echo "== micro-benchmarks not built (Google Benchmark not found; Debian: apt-get install libbenchmark-dev)"
  fi
fi

exit "$failed"
