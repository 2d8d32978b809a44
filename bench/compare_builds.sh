#!/usr/bin/env bash
# compare_builds.sh OLD NEW FILE...
#
# Converts each FILE with two builds of tle2orbel, each in a folder of its
# own with a copy of the file, and compares what a user would see: ORBEL.KEL
# byte for byte, the transcript (standard output and error through a pipe),
# the exit status, and that NEW left its copy of the source as it was.
# Prints "N of M identical" and the files that differ; exits 1 if any does.
#
#   bench/compare_builds.sh /tmp/old/tle2orbel build/tle2orbel big.tle tests/fixtures/sets/*.tle
set -euo pipefail
[ $# -ge 3 ] || { echo "usage: compare_builds.sh OLD NEW FILE..." >&2; exit 2; }
old=$(realpath "$1")
new=$(realpath "$2")
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
total=0
same=0
differ=()
for file in "$@"; do
  [ -f "$file" ] || continue
  total=$((total + 1))
  for side in old new; do
    rm -rf "$work/$side"
    mkdir "$work/$side"
    cp "$file" "$work/$side/source"
  done
  (cd "$work/old" && "$old" source </dev/null >transcript 2>&1; echo $? >status) || true
  (cd "$work/new" && "$new" source </dev/null >transcript 2>&1; echo $? >status) || true
  # ORBEL.KEL the same, or made by neither (a source that converts nothing).
  if { cmp -s "$work/old/ORBEL.KEL" "$work/new/ORBEL.KEL" ||
    { [ ! -e "$work/old/ORBEL.KEL" ] && [ ! -e "$work/new/ORBEL.KEL" ]; }; } &&
    cmp -s "$work/old/transcript" "$work/new/transcript" &&
    cmp -s "$work/old/status" "$work/new/status" && cmp -s "$file" "$work/new/source"; then
    same=$((same + 1))
  else
    differ+=("$file")
  fi
done
echo "compare_builds: $same of $total identical (ORBEL.KEL, transcript, status; the source unchanged by the new build)"
if [ ${#differ[@]} -gt 0 ]; then
  printf 'differs: %s\n' "${differ[@]}"
  exit 1
fi
