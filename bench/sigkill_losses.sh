#!/usr/bin/env bash
# What a SIGKILL (kill -9), which no program can catch, leaves in
# ORBEL.KEL: the converter is killed at random moments of a conversion of
# 1,000,000 and 5,000,000 sets (bench/generate_sets), and each ORBEL.KEL is
# held against the blocks of a run that was not killed. One row per size:
#
#   kills      the runs killed (each in the middle of its conversion)
#   torn       those whose ORBEL.KEL ends inside a block (a write that
#              the kill cut between two pages), and the most bytes of a
#              torn block found
#   lost       the blocks of the sets the program had read whole from the
#              source when it was killed, less the whole blocks in
#              ORBEL.KEL: the median and the most, in blocks and in KiB.
#              An upper bound: the sets of the last read (64 KiB of the
#              source, some 400 sets) may not have been converted yet.
#
# Every ORBEL.KEL is also checked to be the first bytes of the full one.
#
#   bench/sigkill_losses.sh        KILLS=100 SIZES="1000000" bench/sigkill_losses.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
build=${BENCH_BUILD:-build-bench}
kills=${KILLS:-50}
sizes=${SIZES:-"1000000 5000000"}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target tle2orbel generate_sets >/dev/null
program=$root/$build/tle2orbel
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tle-sigkill.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

printf '| sets | kills | torn | most torn bytes | lost blocks (median / most) | lost KiB (median / most) |\n'
printf '|---:|---:|---:|---:|---:|---:|\n'
for n in $sizes; do
  "$root/$build/bench/generate_sets" "$n" > "$tmp/sets.tle"
  python3 - "$program" "$tmp" "$kills" "$n" <<'EOF'
import bisect, mmap, os, random, signal, statistics, subprocess, sys, time

program, tmp, kills, sets = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
source = os.path.join(tmp, 'sets.tle')

def run_in(folder):
    os.makedirs(folder, exist_ok=True)
    kel = os.path.join(folder, 'ORBEL.KEL')
    if os.path.exists(kel):
        os.remove(kel)
    return subprocess.Popen([program, source], cwd=folder, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL), kel

# The full ORBEL.KEL, and where each of its blocks ends.
whole_dir = os.path.join(tmp, 'whole')
began = time.monotonic()
p, whole_kel = run_in(whole_dir)
p.wait()
duration = time.monotonic() - began
with open(whole_kel, 'rb') as f:
    reference = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
ends, at = [], 0
while True:
    at = reference.find(b'\r\n\r\n', at)
    if at < 0:
        break
    at += 4
    ends.append(at)
assert len(ends) == sets, (len(ends), sets)
with open(source, 'rb') as f:
    text = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
set_ends, at, lines = [], 0, 0  # where each set's line 2 ends in the source
while True:
    at = text.find(b'\n', at)
    if at < 0:
        break
    at += 1
    lines += 1
    if lines % 3 == 0:
        set_ends.append(at)

def source_position(pid):
    for fd in os.listdir(f'/proc/{pid}/fd'):
        try:
            if os.readlink(f'/proc/{pid}/fd/{fd}') == source:
                with open(f'/proc/{pid}/fdinfo/{fd}') as info:
                    for line in info:
                        if line.startswith('pos:'):
                            return int(line.split()[1])
        except OSError:
            pass
    return None

torn, most_torn, lost_blocks, lost_bytes, done = 0, 0, [], [], 0
kill_dir = os.path.join(tmp, 'killed')
while done < kills:
    p, kel = run_in(kill_dir)
    while p.poll() is None and (not os.path.exists(kel) or os.path.getsize(kel) == 0):
        time.sleep(0.0005)
    time.sleep(random.uniform(0, duration * 0.85))
    position = source_position(p.pid)
    p.send_signal(signal.SIGKILL)
    status = p.wait()
    if status != -signal.SIGKILL or position is None:
        continue  # it ended before the kill: not a kill in the middle
    done += 1
    size = os.path.getsize(kel)
    with open(kel, 'rb') as f:
        got = f.read()
    assert got == reference[:size], 'ORBEL.KEL is not the first bytes of the full one'
    whole = bisect.bisect_right(ends, size)
    after = size - (ends[whole - 1] if whole else 0)
    if after:
        torn += 1
        most_torn = max(most_torn, after)
    read_whole = bisect.bisect_right(set_ends, position)  # sets whose three lines were read
    lost = max(0, min(read_whole, sets) - whole)
    lost_blocks.append(lost)
    lost_bytes.append((ends[whole + lost - 1] if lost else 0) - (ends[whole - 1] if whole else 0))
print(f'| {sets:,} | {done} | {torn} | {most_torn:,} | {statistics.median(lost_blocks):,.0f} / {max(lost_blocks):,} '
      f'| {statistics.median(lost_bytes) / 1024:,.0f} / {max(lost_bytes) / 1024:,.0f} |')
EOF
done
