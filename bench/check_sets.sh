#!/usr/bin/env bash
# check_sets.sh FILE N [--lf] [--alpha5]
#
# Checks a file written by generate_sets: exactly N three-line sets, every
# line ended by CR LF (LF with --lf), a name line that the converter cannot
# take for an element line (not "1 " or "2 ", no comma, at most 24
# characters), element lines of 69 characters beginning "1 " and "2 " with
# a correct checksum in column 69, the same catalogue field in columns 3-7
# of both lines (five digits and not "00000"; with --alpha5 also a letter
# other than I and O followed by four digits), all name lines distinct and
# all element line pairs distinct.
#
# Prints "check_sets: FILE: N sets ok" and exits 0, or prints the first
# faults (at most 10) and exits 1.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: check_sets.sh FILE N [--lf] [--alpha5]" >&2
  exit 2
fi
file=$1
count=$2
shift 2
crlf=1
alpha5=0
for arg in "$@"; do
  case $arg in
    --lf) crlf=0 ;;
    --crlf) crlf=1 ;;
    --alpha5) alpha5=1 ;;
    *) echo "check_sets.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

LC_ALL=C awk -v want="$count" -v crlf="$crlf" -v alpha5="$alpha5" -v file="$file" '
function fault(text) {
  faults++
  if (faults <= 10) printf "check_sets: %s line %d: %s\n", file, NR, text
}
# Digits count their value, "-" counts 1, over columns 1-68; gsub counts
# each kind of character at once, much faster than a loop over them.
function checksum(line,    d, head, copy, sum) {
  head = substr(line, 1, 68)
  sum = 0
  for (d = 1; d <= 9; d++) {
    copy = head
    sum += d * gsub(d, "", copy)
  }
  copy = head
  sum += gsub(/-/, "", copy)
  return sum % 10
}
function elementLine(line, first,    cat) {
  if (length(line) != 69) fault("element line of " length(line) " characters")
  if (substr(line, 1, 2) != first " ") fault("element line does not begin \"" first " \"")
  sum = checksum(line)
  if (substr(line, 69, 1) != sum "") fault("checksum " substr(line, 69, 1) ", computed " sum)
  cat = substr(line, 3, 5)
  if (alpha5 && cat ~ /^[A-HJ-NP-Z][0-9][0-9][0-9][0-9]$/) return cat
  if (cat !~ /^[0-9][0-9][0-9][0-9][0-9]$/ || cat == "00000") fault("catalogue field \"" cat "\"")
  return cat
}
{
  if (crlf) {
    if (substr($0, length($0), 1) != "\r") fault("line not ended by CR LF")
    else $0 = substr($0, 1, length($0) - 1)
  } else if (index($0, "\r") > 0) {
    fault("CR in a file with LF line ends")
  }
  kind = (NR - 1) % 3
  if (kind == 0) {
    name = $0
    if (name == "" || substr(name, 1, 1) == " ") fault("empty name line or leading blank")
    if (substr(name, 1, 2) == "1 " || substr(name, 1, 2) == "2 ") fault("name line looks like an element line")
    if (index(name, ",") > 0 || index(name, "\"") > 0) fault("comma or quote in the name line")
    if (length(name) > 24) fault("name line longer than 24 characters")
    if (name in names) fault("name line \"" name "\" repeats")
    names[name] = 1
  } else if (kind == 1) {
    line1 = $0
    cat1 = elementLine(line1, "1")
  } else {
    cat2 = elementLine($0, "2")
    if (cat1 != cat2) fault("catalogue fields differ: " cat1 " and " cat2)
    pair = line1 SUBSEP $0
    if (pair in pairs) fault("element lines repeat those of an earlier set")
    pairs[pair] = 1
    sets++
  }
}
END {
  if (NR % 3 != 0) fault("incomplete last set")
  if (sets != want) fault("found " sets + 0 " sets, expected " want)
  if (faults > 0) { printf "check_sets: %s: %d faults\n", file, faults; exit 1 }
  printf "check_sets: %s: %d sets ok\n", file, sets
}' "$file"
