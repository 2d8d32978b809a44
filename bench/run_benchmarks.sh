#!/usr/bin/env bash
# Measures tle2orbel as a user would compare it: one interleaved session on
# the same generated files of 100,000, 1,000,000 and 10,000,000 sets, each
# converted into a new ORBEL.KEL and over an existing one of the same
# size, against
#   - tle.js and satellite.js (npm, installed by this script into
#     bench/.peers, which git ignores) and python-sgp4 (Debian's
#     python3-sgp4), each only parsing the sets (bench/peers/: every set
#     read into the library's own record, nothing propagated);
#   - the machine's raw input and output: `cat` of the source, `dd` of as
#     many bytes as ORBEL.KEL holds in 1 MiB blocks, and `dd` with one write
#     per element block.
# Round after round, every command runs once on each size in the same
# order, so that whatever else the machine does falls on all of them alike;
# the medians of the rounds are compared. Then the converter's peak memory
# at 10,000 to 1,000,000 sets, the instructions per set (callgrind, when
# valgrind is there) and the micro-benchmarks.
#
#   bench/run_benchmarks.sh              (from anywhere in the repository)
#
# It prints the tables and writes them into bench/README.md, between the
# lines "<!-- results -->" and "<!-- end of results -->".
#
# Settings (BENCH_ROUNDS, BENCH_SIZES, BENCH_SMALL_UP_TO, BENCH_BUILD,
# BENCH_BEFORE, BENCH_PEERS, BENCH_CALLGRIND, BENCH_MICRO, BENCH_README),
# what it needs and its exit status: bench/README.md, "Running".
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

rounds=${BENCH_ROUNDS:-7}
read -r -a sizes <<<"${BENCH_SIZES:-100000 1000000 10000000}"
# The peers and `dd` with one write per block run only on sizes up to this
# (python-sgp4 takes about 45 s a million sets; ten million 400-byte
# writes take longer than the conversion itself).
small_up_to=${BENCH_SMALL_UP_TO:-1000000}
build=${BENCH_BUILD:-build-bench}
use_peers=${BENCH_PEERS:-1}
use_callgrind=${BENCH_CALLGRIND:-1}
micro=${BENCH_MICRO:-1}
write_readme=${BENCH_README:-1}
# A revision measured beside this tree in the same session ("before");
# empty for none.
before_rev=${BENCH_BEFORE-main}
peers=$root/bench/.peers

die() {
  echo "run_benchmarks: $*" >&2
  exit 1
}

[ -x /usr/bin/time ] || die "needs GNU time as /usr/bin/time (Debian: apt-get install time)"
command -v ninja >/dev/null || die "needs ninja (Debian: apt-get install ninja-build)"
case $rounds in '' | *[!0-9]* | 0) die "BENCH_ROUNDS must be a whole number from 1" ;; esac
for n in "${sizes[@]}"; do
  case $n in '' | *[!0-9]* | 0) die "BENCH_SIZES holds \"$n\", not a whole number from 1" ;; esac
done

echo "== build (Release, $build)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTLE_BUILD_TESTS=OFF >/dev/null || die "cmake configure failed"
targets=(tle2orbel generate_sets)
have_micro=0
if cmake --build "$build" --target help | grep -q '^micro_benchmarks:'; then
  targets+=(micro_benchmarks)
  have_micro=1
fi
cmake --build "$build" --target "${targets[@]}" >/dev/null || die "build failed"
converter=$root/$build/tle2orbel
generator=$root/$build/bench/generate_sets

# The converter of the revision before, built from its own sources in
# $build-before.
before=""
before_label=""
if [ -n "$before_rev" ]; then
  before_commit=$(git rev-parse --short "$before_rev^{commit}" 2>/dev/null) || die "BENCH_BEFORE: no revision \"$before_rev\""
  echo "== build of $before_rev ($before_commit, Release, $build-before)"
  rm -rf "$root/$build-before-src"
  mkdir -p "$root/$build-before-src"
  git archive "$before_commit" | tar -x -C "$root/$build-before-src" || die "git archive of $before_rev failed"
  cmake -S "$root/$build-before-src" -B "$root/$build-before" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTLE_BUILD_TESTS=OFF >/dev/null ||
    die "cmake configure of $before_rev failed"
  cmake --build "$root/$build-before" --target tle2orbel >/dev/null || die "build of $before_rev failed"
  before=$root/$build-before/tle2orbel
  before_label="tle2orbel at $before_rev ($before_commit)"
fi

# The peers: name, then the command that parses FILE.
peer_names=()
declare -A peer_command
if [ "$use_peers" != 0 ]; then
  if command -v node >/dev/null && command -v npm >/dev/null; then
    if [ ! -d "$peers/node_modules/tle.js" ] || [ ! -d "$peers/node_modules/satellite.js" ]; then
      echo "== installing tle.js and satellite.js into $peers"
      mkdir -p "$peers"
      npm install --prefix "$peers" --no-audit --no-fund --silent tle.js@5.0.3 satellite.js@7.1.0 >/dev/null ||
        echo "run_benchmarks: npm could not install the peers; they are left out" >&2
    fi
    if [ -d "$peers/node_modules/tle.js" ]; then
      peer_names+=("tle.js")
      peer_command["tle.js"]="node $root/bench/peers/tle_js_parse.cjs"
    fi
    if [ -d "$peers/node_modules/satellite.js" ]; then
      peer_names+=("satellite.js")
      peer_command["satellite.js"]="node $root/bench/peers/satellite_js_parse.cjs"
    fi
  else
    echo "run_benchmarks: node and npm not found: tle.js and satellite.js are left out" >&2
  fi
  if /usr/bin/python3 -c 'import sgp4.api' 2>/dev/null; then
    peer_names+=("python-sgp4")
    peer_command["python-sgp4"]="/usr/bin/python3 $root/bench/peers/sgp4_parse.py"
  else
    echo "run_benchmarks: python3-sgp4 not found (apt-get install python3-sgp4): left out" >&2
  fi
fi
export NODE_PATH=$peers/node_modules

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tle-bench.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# grouped N : N with a comma between groups of three digits.
grouped() { printf '%s' "$1" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta'; }

# median VALUE... : the middle value, or the mean of the two middle ones.
median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
    if (NR == 0) print 0; else if (NR % 2) printf "%.0f\n", v[(NR + 1) / 2]; else printf "%.0f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# lowest VALUE... / highest VALUE...
lowest() { printf '%s\n' "$@" | sort -g | head -1; }
highest() { printf '%s\n' "$@" | sort -g | tail -1; }

# timed DIR COMMAND... : runs COMMAND in DIR under /usr/bin/time -v, standard
# input from /dev/null, standard output to DIR/stdout.txt (to /dev/null
# when TIMED_OUT=/dev/null). Sets wall_ns, rss_kib and status.
timed() {
  local dir=$1
  shift
  local start end out=${TIMED_OUT:-$dir/stdout.txt}
  # Every command starts with the blocks of the commands before it on the
  # disk: without it, a command that writes hundreds of megabytes while the
  # kernel still writes back the previous ones' output is timed with their
  # writeback (dd of the output's bytes took from 0.13 s to 0.66 s so).
  sync
  start=$(date +%s%N)
  if (cd "$dir" && exec /usr/bin/time -v -o "$dir/time.txt" "$@" </dev/null >"$out" 2>"$dir/stderr.txt"); then
    status=0
  else
    status=$?
  fi
  end=$(date +%s%N)
  wall_ns=$((end - start))
  rss_kib=$(awk -F': *' '/Maximum resident set size/ { print $2 }' "$dir/time.txt")
  [ -n "$rss_kib" ] || rss_kib=0
}

# convert N [PROGRAM] [existing] : one converter run on the input of N sets
# (a link to it: the source is only read), writing ORBEL.KEL into its
# folder: a folder of its own without one, or with "existing", the folder
# of the same converter and size where the ORBEL.KEL of its previous run
# (the same bytes) is still there. Sets wall_ns, rss_kib and out_bytes; a
# run that does not convert every set is a failure.
convert() {
  local n=$1 program=${2:-$converter} mode=${3:-new} dir
  if [ "$mode" = existing ]; then
    dir=$tmp/existing-$(printf '%s' "$program" | md5sum | cut -c1-8)-$n
    if [ ! -f "$dir/ORBEL.KEL" ]; then  # the file to convert over, made once
      mkdir -p "$dir"
      ln -sf "$tmp/sets-$n.tle" "$dir/sets.tle"
      (cd "$dir" && "$program" sets.tle </dev/null >/dev/null 2>&1) || die "$program on $n sets failed"
    fi
  else
    dir=$tmp/run
    rm -rf "$dir"
    mkdir "$dir"
    ln -s "$tmp/sets-$n.tle" "$dir/sets.tle"
  fi
  timed "$dir" "$program" sets.tle
  [ "$status" -eq 0 ] || die "$program on $n sets exited with status $status: $(head -c 500 "$dir/stderr.txt")"
  local blocks
  blocks=$(grep -c '^Satellite: ' "$dir/ORBEL.KEL" || true)
  [ "$blocks" -eq "$n" ] || die "tle2orbel wrote $blocks blocks for $n sets"
  out_bytes=$(stat -c %s "$dir/ORBEL.KEL")
  [ "$mode" = existing ] || rm -rf "$dir"
}

echo "== $(date -u '+%Y-%m-%d %H:%M UTC'), $(git rev-parse --short HEAD 2>/dev/null || echo '?'), $(nproc) cores, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)"
rss_sizes=(10000)
for n in "${sizes[@]}"; do [ "$n" = 10000 ] || rss_sizes+=("$n"); done
for n in "${rss_sizes[@]}"; do
  [ -f "$tmp/sets-$n.tle" ] && continue
  "$generator" "$n" >"$tmp/sets-$n.tle" || die "generate_sets $n failed"
  bash "$root/bench/check_sets.sh" "$tmp/sets-$n.tle" "$n" >/dev/null || die "the generated input of $n sets is not valid"
done

# The output's size and the block size, from one run per size.
declare -A out_size block_size
for n in "${sizes[@]}"; do
  convert "$n"
  out_size[$n]=$out_bytes
  block_size[$n]=$(((out_bytes + n / 2) / n))
done

commands=(tle2orbel "tle2orbel existing")
[ -n "$before" ] && commands+=(before "before existing")
commands+=("${peer_names[@]}" "cat" "dd bs=1M" "dd bs=block")
# small N : whether the peers and `dd` bs=block run on N sets.
small() { [ "$1" -le "$small_up_to" ]; }
declare -A times rss_runs before_rss_runs floor_runs
echo "== session: $rounds rounds of ${commands[*]} on ${sizes[*]} sets"
for ((round = 1; round <= rounds; round++)); do
  # The two converters take turns at going first: the first command of a
  # size runs while the kernel still writes back the previous command's
  # output, which would otherwise fall on one of them only.
  order=("${commands[@]}")
  if [ -n "$before" ] && [ $((round % 2)) -eq 0 ]; then
    order[0]=before
    order[1]="before existing"
    order[2]=tle2orbel
    order[3]="tle2orbel existing"
  fi
  for n in "${sizes[@]}"; do
    input=$tmp/sets-$n.tle
    for c in "${order[@]}"; do
      dir=$tmp/cmd
      rm -rf "$dir"
      mkdir "$dir"
      case $c in
        "dd bs=block" | "${peer_names[0]:-none}" | "${peer_names[1]:-none}" | "${peer_names[2]:-none}")
          if ! small "$n"; then
            times["$c|$n"]+="0 "
            continue
          fi
          ;;
      esac
      case $c in
        tle2orbel)
          convert "$n"
          rss_runs[$n]+="$rss_kib "
          ;;
        "tle2orbel existing")
          convert "$n" "$converter" existing
          ;;
        before)
          convert "$n" "$before"
          before_rss_runs[$n]+="$rss_kib "
          ;;
        "before existing")
          convert "$n" "$before" existing
          ;;
        cat)
          TIMED_OUT=/dev/null timed "$dir" cat "$input"
          [ "$status" -eq 0 ] || die "cat exited with status $status"
          ;;
        "dd bs=1M")
          timed "$dir" dd if=/dev/zero of="$dir/out" bs=1M count="${out_size[$n]}" iflag=count_bytes status=none
          [ "$status" -eq 0 ] || die "dd exited with status $status"
          ;;
        "dd bs=block")
          timed "$dir" dd if=/dev/zero of="$dir/out" bs="${block_size[$n]}" count="$n" status=none
          [ "$status" -eq 0 ] || die "dd exited with status $status"
          ;;
        *)
          # shellcheck disable=SC2086
          timed "$dir" ${peer_command[$c]} "$input"
          if [ "$status" -ne 0 ] || ! grep -qx "$n sets" "$dir/stdout.txt"; then
            echo "run_benchmarks: $c on $n sets failed (status $status): $(head -c 300 "$dir/stderr.txt")" >&2
            wall_ns=0
          fi
          ;;
      esac
      times["$c|$n"]+="$wall_ns "
      case $c in
        cat) cat_ns=$wall_ns ;;
        "dd bs=1M") floor_runs[$n]+="$((cat_ns + wall_ns)) " ;;
      esac
    done
  done
  echo "   round $round of $rounds done"
done
rm -rf "$tmp/cmd" "$tmp"/existing-*

# The medians, in seconds.
declare -A med
for n in "${sizes[@]}"; do
  for c in "${commands[@]}"; do
    # shellcheck disable=SC2086
    med["$c|$n"]=$(median ${times["$c|$n"]})
  done
done

fastest_peer() {
  local n=$1 best="" best_ns=0 c
  for c in "${peer_names[@]}"; do
    local ns=${med["$c|$n"]}
    [ "$ns" -gt 0 ] || continue
    if [ -z "$best" ] || [ "$ns" -lt "$best_ns" ]; then
      best=$c
      best_ns=$ns
    fi
  done
  echo "$best"
}

table=$tmp/table.md
{
  echo "| command | $(for n in "${sizes[@]}"; do printf '%s sets | ' "$(grouped "$n")"; done | sed 's/ | $//') |"
  echo "|---$(for _ in "${sizes[@]}"; do printf '|---:'; done)|"
  for c in "${commands[@]}"; do
    label=$c
    case $c in
      tle2orbel) label="tle2orbel (converts, writes a new ORBEL.KEL)" ;;
      "tle2orbel existing") label="tle2orbel over an existing ORBEL.KEL of the same size" ;;
      before) label="$before_label" ;;
      "before existing") label="$before_label, over an existing ORBEL.KEL" ;;
      cat) label="\`cat\` the source" ;;
      "dd bs=1M") label="\`dd bs=1M\`, the output's bytes" ;;
      "dd bs=block") label="\`dd\`, one write per block" ;;
      *) label="$c, parse only" ;;
    esac
    printf '| %s |' "$label"
    for n in "${sizes[@]}"; do
      if [ "${med["$c|$n"]}" -eq 0 ] && ! small "$n"; then
        printf ' |'
        continue
      fi
      awk -v ns="${med["$c|$n"]}" 'BEGIN { if (ns > 0) printf " %.3f s |", ns / 1e9; else printf " failed |" }'
    done
    echo
  done
} >"$table"

ratios=$tmp/ratios.md
{
  for n in "${sizes[@]}"; do
    # The floor of each round (its `cat` and its `dd bs=1M`): the median
    # of those sums, and the lowest and the highest, which the machine's
    # own variance spreads.
    # shellcheck disable=SC2086
    floor=$(median ${floor_runs[$n]})
    # shellcheck disable=SC2086
    floor_low=$(lowest ${floor_runs[$n]})
    # shellcheck disable=SC2086
    floor_high=$(highest ${floor_runs[$n]})
    line="- $(grouped "$n") sets: the floor (\`cat\` + \`dd bs=1M\` of each round) $(awk -v f="$floor" -v l="$floor_low" -v h="$floor_high" 'BEGIN { printf "%.3f s, rounds %.3f to %.3f s", f / 1e9, l / 1e9, h / 1e9 }')"
    # against WHO LABEL : "LABEL 1.62x the floor (1.27x to 1.87x)"
    against() {
      awk -v c="${med["$1|$n"]}" -v f="$floor" -v l="$floor_low" -v h="$floor_high" -v label="$2" 'BEGIN {
        printf "%s %.2fx the floor (%.2fx to %.2fx of its rounds)", label, c / f, c / h, c / l }'
    }
    line+="; into a new ORBEL.KEL $(against tle2orbel "")"
    [ -n "$before" ] && line+=", before $(against before "")"
    line+="; over an existing one $(against "tle2orbel existing" "")"
    [ -n "$before" ] && line+=", before $(against "before existing" "")"
    peer=$(fastest_peer "$n")
    if [ -n "$peer" ]; then
      line+=$(awk -v p="${med["$peer|$n"]}" -v c="${med["tle2orbel|$n"]}" -v name="$peer" 'BEGIN {
        printf "; %.1fx faster than the fastest peer (%s, parse only)", p / c, name }')
    fi
    if [ "${med["dd bs=block|$n"]}" -gt 0 ]; then
      line+=$(awk -v c="${med["tle2orbel|$n"]}" -v d="${med["dd bs=block|$n"]}" 'BEGIN {
        printf "; %.2fx `dd` with one write per block", c / d }')
    fi
    if [ -n "$before" ]; then
      line+=$(awk -v b="${med["before|$n"]}" -v c="${med["tle2orbel|$n"]}" 'BEGIN {
        printf "; before: %.2fx the time now", b / c }')
    fi
    echo "${line//  / }"
  done
} >"$ratios"

memory=$tmp/memory.md
{
  if [ -n "$before" ]; then
    echo "| sets | peak RSS KiB (median) | before |"
    echo "|---:|---:|---:|"
  else
    echo "| sets | peak RSS KiB (median) |"
    echo "|---:|---:|"
  fi
  for n in "${rss_sizes[@]}"; do
    if [ -z "${rss_runs[$n]:-}" ]; then
      for ((r = 1; r <= 3; r++)); do
        convert "$n"
        rss_runs[$n]+="$rss_kib "
        if [ -n "$before" ]; then
          convert "$n" "$before"
          before_rss_runs[$n]+="$rss_kib "
        fi
      done
    fi
    # shellcheck disable=SC2086
    row="| $(grouped "$n") | $(grouped "$(median ${rss_runs[$n]})") |"
    # shellcheck disable=SC2086
    [ -n "$before" ] && row+=" $(grouped "$(median ${before_rss_runs[$n]})") |"
    echo "$row"
  done
} >"$memory"

# Instructions: a set's share is the difference between runs on 10,000
# sets and on 1 set, over the 9,999 sets between them (the start and the
# end counted out); a run on 3 sets is counted whole, from the start to the
# exit. The ten functions of the largest own cost come from the 10,000-set
# run, per set.
instructions=$tmp/instructions.md
: >"$instructions"
if [ "$use_callgrind" != 0 ] && command -v valgrind >/dev/null; then
  for n in 1 3 10000; do
    [ -f "$tmp/sets-$n.tle" ] || "$generator" "$n" >"$tmp/sets-$n.tle" || die "generate_sets $n failed"
  done
  # counted PROGRAM N : the instructions of one run on N sets; the profile
  # stays in $tmp/callgrind/out.
  counted() {
    local dir=$tmp/callgrind
    rm -rf "$dir"
    mkdir -p "$dir"
    cp "$tmp/sets-$2.tle" "$dir/sets.tle"
    (cd "$dir" && valgrind --tool=callgrind --callgrind-out-file="$dir/out" "$1" sets.tle </dev/null >/dev/null 2>"$dir/log") ||
      die "callgrind run of $1 on $2 sets failed"
    awk '/Collected :/ { print $NF }' "$dir/log"
  }
  {
    echo "| instructions (callgrind) | now |$([ -n "$before" ] && printf ' before |')"
    echo "|---|---:|$([ -n "$before" ] && printf -- '---:|')"
    declare -A per_set three
    for who in now before; do
      program=$converter
      if [ "$who" = before ]; then
        [ -n "$before" ] || continue
        program=$before
      fi
      one=$(counted "$program" 1)
      three[$who]=$(counted "$program" 3)
      ten=$(counted "$program" 10000)
      per_set[$who]=$(((ten - one + 4999) / 9999))
      if [ "$who" = now ]; then
        callgrind_annotate "$tmp/callgrind/out" 2>/dev/null |
          awk '/file:function/ { on = 1; next } on && /^ *[0-9,]+ / {
            v = $1; gsub(",", "", v); f = $0; sub(/^ *[0-9,]+ *(\([ 0-9.%]*\))? */, "", f); sub(/ \[.*$/, "", f); sub(/^[^:]*:/, "", f)
            gsub(/\|/, "\\|", f); if (length(f) > 90) f = substr(f, 1, 87) "..."
            printf "| %s | %.0f |\n", f, v / 10000; if (++n == 10) exit }' >"$tmp/topten.md"
      fi
    done
    printf '| a set (10,000 sets less 1, over 9,999) | %s |' "$(grouped "${per_set[now]}")"
    [ -n "$before" ] && printf ' %s |' "$(grouped "${per_set[before]}")"
    echo
    printf '| a run on 3 sets, start to exit | %s |' "$(grouped "${three[now]}")"
    [ -n "$before" ] && printf ' %s |' "$(grouped "${three[before]}")"
    echo
    echo
    echo "The callgrind top ten now (own instructions of each function, per set, 10,000 sets):"
    echo
    echo "| function | instructions a set |"
    echo "|---|---:|"
    cat "$tmp/topten.md"
  } >"$instructions"
  rm -rf "$tmp/callgrind"
fi

echo
echo "== medians of $rounds rounds"
cat "$table"
echo
cat "$ratios"
echo
echo "== peak memory of the converter"
cat "$memory"
[ -s "$instructions" ] && echo && cat "$instructions"

if [ "$write_readme" != 0 ]; then
  readme=$root/bench/README.md
  if grep -q '^<!-- results -->$' "$readme" && grep -q '^<!-- end of results -->$' "$readme"; then
    {
      echo "<!-- results -->"
      echo "$(date -u '+%Y-%m-%d'), commit $(git rev-parse --short HEAD 2>/dev/null || echo '?'), $(nproc) cores, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo), medians of $rounds interleaved rounds (\`bench/run_benchmarks.sh\`). The peers only parse the sets (each set read into the library's own record, nothing propagated); tle2orbel converts them and writes ORBEL.KEL."
      echo
      cat "$table"
      echo
      cat "$ratios"
      echo
      cat "$memory"
      if [ -s "$instructions" ]; then
        echo
        cat "$instructions"
      fi
      echo "<!-- end of results -->"
    } >"$tmp/results.md"
    awk -v results="$tmp/results.md" '
      /^<!-- results -->$/ { while ((getline line < results) > 0) print line; skipping = 1; next }
      /^<!-- end of results -->$/ { skipping = 0; next }
      !skipping { print }' "$readme" >"$tmp/readme.md"
    cp "$tmp/readme.md" "$readme"
    echo
    echo "== written into bench/README.md"
  else
    echo "run_benchmarks: bench/README.md has no results section; not written" >&2
  fi
fi

if [ "$micro" != 0 ] && [ "$have_micro" -eq 1 ]; then
  echo
  echo "== micro-benchmarks"
  TMPDIR=$tmp "$root/$build/bench/micro_benchmarks" || die "micro_benchmarks failed"
fi
exit 0
