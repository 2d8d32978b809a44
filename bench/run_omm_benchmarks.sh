#!/usr/bin/env bash
# Element messages against two-line sets: the same N objects (default
# 100000) as a two-line file (generate_sets --crlf) and as CSV, XML, JSON
# and KVN (generate_omm), and expat's bare parse of the XML document
# (expat_parse). One interleaved session: ROUNDS rounds (default 5), each
# running every command once, every one in a fresh folder under
# /usr/bin/time -v after a sync. Prints the median wall time per form, its
# ratio to the two-line path (XML also to expat's parse) and the peak
# resident memory, checks that every form's ORBEL.KEL equals the two-line
# file's, and then counts the instructions per object with callgrind: a run
# on OMM_COUNT objects (default 10000; OMM_COUNT=0 skips it) less a run on
# 10, over the objects between them, so that start-up and exit are counted
# out.
#
# OMM_BEFORE=<revision> measures the converter of that revision beside
# this tree's in the same session (its sources taken with git archive into
# $build-before-src, or the source tree OMM_BEFORE names when it is a
# folder; built in $build-before): each round runs both on every
# form, the two in turn first, and both get their ratios and instruction
# counts.
#
#   bench/run_omm_benchmarks.sh        OMM_SIZE=1000000 OMM_ROUNDS=7 OMM_BEFORE=main bench/run_omm_benchmarks.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
size=${OMM_SIZE:-100000}
rounds=${OMM_ROUNDS:-5}
count=${OMM_COUNT:-10000}
small=10
build=${BENCH_BUILD:-build-bench}
before_rev=${OMM_BEFORE:-}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target tle2orbel generate_sets generate_omm expat_parse >/dev/null
declare -A program=([now]="$root/$build/tle2orbel")
converters=(now)
if [ -n "$before_rev" ]; then
  if [ -d "$before_rev" ]; then  # a source tree as it stands
    before_src=$(cd "$before_rev" && pwd)
    echo "before: the sources in $before_src"
  else
    before_commit=$(git rev-parse --short "$before_rev^{commit}")
    before_src=$root/$build-before-src
    rm -rf "$before_src" && mkdir -p "$before_src"
    git archive "$before_commit" | tar -x -C "$before_src"
    echo "before: $before_rev ($before_commit)"
  fi
  cmake -S "$before_src" -B "$root/$build-before" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$root/$build-before" --target tle2orbel >/dev/null
  program[before]="$root/$build-before/tle2orbel"
  converters+=(before)
fi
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

forms=(tle csv xml json kvn)
declare -A walls rss
run() {  # CONVERTER FORM
  local who=$1 form=$2 dir=$tmp/run-$1-$2 input command
  rm -rf "$dir" && mkdir "$dir"
  if [ "$form" = expat ]; then
    input=$tmp/input.xml
    command=("$root/$build/bench/expat_parse" "$input")
  else
    cp "$tmp/input.$form" "$dir/source.$form"
    command=("${program[$who]}" "source.$form")
  fi
  sync
  local start
  start=$(date +%s%N)
  (cd "$dir" && /usr/bin/time -v -o time.txt "${command[@]}" </dev/null >stdout.txt)
  walls[$who|$form]+="$((($(date +%s%N) - start) / 1000000)) "
  rss[$who|$form]+="$(awk -F: '/Maximum resident/ { gsub(/ /, "", $2); print $2 }' "$dir/time.txt") "
  if [ "$form" = tle ]; then
    cp "$dir/ORBEL.KEL" "$tmp/reference-$who.kel"
  elif [ "$form" != expat ]; then
    cmp -s "$dir/ORBEL.KEL" "$tmp/reference-$who.kel" || {
      echo "$who $form: ORBEL.KEL differs from the two-line file's" >&2
      exit 1
    }
  fi
}
for ((r = 0; r < rounds; r++)); do
  order=("${converters[@]}")
  if [ ${#converters[@]} -eq 2 ] && [ $((r % 2)) -eq 1 ]; then order=(before now); fi
  for form in "${forms[@]}"; do
    for who in "${order[@]}"; do run "$who" "$form"; done
  done
  run now expat
done
if [ ${#converters[@]} -eq 2 ]; then
  cmp -s "$tmp/reference-now.kel" "$tmp/reference-before.kel" || echo "note: the two converters' ORBEL.KEL differ" >&2
fi

echo "$size objects, medians of $rounds rounds"
printf '%-12s %12s %10s %8s %12s\n' form bytes "wall ms" "x TLE" "peak RSS kB"
declare -A ms
for who in "${converters[@]}"; do
  for form in "${forms[@]}"; do
    # shellcheck disable=SC2086
    ms[$who|$form]=$(median ${walls[$who|$form]})
  done
done
# shellcheck disable=SC2086
ms[now|expat]=$(median ${walls[now|expat]})
for form in "${forms[@]}" expat; do
  for who in "${converters[@]}"; do
    [ "$form" = expat ] && [ "$who" != now ] && continue
    file=$tmp/input.$form
    [ "$form" = expat ] && file=$tmp/input.xml
    label=$form
    [ "$form" != expat ] && [ ${#converters[@]} -eq 2 ] && label="$form $who"
    # shellcheck disable=SC2086
    printf '%-12s %12s %10s %8s %12s\n' "$label" "$(stat -c %s "$file")" "${ms[$who|$form]}" \
      "$(ratio "${ms[$who|$form]}" "${ms[$who|tle]}")" "$(median ${rss[$who|$form]})"
  done
done
for who in "${converters[@]}"; do
  echo "xml / expat's bare parse ($who): $(ratio "${ms[$who|xml]}" "${ms[now|expat]}")"
done
echo "targets: csv <= 2.5, json and kvn <= 3 (x TLE); xml <= 1.5 x expat"

if [ "$count" -gt "$small" ] && command -v valgrind >/dev/null; then
  generate "$count" "$tmp/count"
  generate "$small" "$tmp/small"
  instructions() {  # CONVERTER FOLDER FORM
    local dir=$2/run-$1-$3 command
    rm -rf "$dir" && mkdir "$dir"
    if [ "$3" = expat ]; then
      command=("$root/$build/bench/expat_parse" "$2/input.xml")
    else
      cp "$2/input.$3" "$dir/source.$3"
      command=("${program[$1]}" "source.$3")
    fi
    (cd "$dir" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "${command[@]}" </dev/null 2>&1 >/dev/null |
      awk '/Collected/ { print $NF }')
  }
  echo "instructions per object, callgrind: $count objects less $small, over the $((count - small)) between:"
  printf '%-6s' form
  for who in "${converters[@]}"; do printf ' %10s' "$who"; done
  echo
  for form in tle csv xml json kvn expat; do
    printf '%-6s' "$form"
    for who in "${converters[@]}"; do
      if [ "$form" = expat ] && [ "$who" != now ]; then
        printf ' %10s' -
        continue
      fi
      large=$(instructions "$who" "$tmp/count" "$form")
      little=$(instructions "$who" "$tmp/small" "$form")
      printf ' %10s' "$(((large - little) / (count - small)))"
    done
    echo
  done
fi
