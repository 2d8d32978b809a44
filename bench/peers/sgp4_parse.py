"""Parse only, with python-sgp4 (Debian's python3-sgp4): reads a file of
three-line element sets and turns each into the library's satellite record
(Satrec.twoline2rv); nothing is propagated. Prints the number of sets.

    /usr/bin/python3 sgp4_parse.py sets.tle
"""
import sys

from sgp4.api import Satrec

with open(sys.argv[1], encoding='latin-1') as f:
    lines = f.read().splitlines()
sets = 0
i = 1
while i + 1 < len(lines):
    if lines[i].startswith('1 ') and lines[i + 1].startswith('2 '):
        Satrec.twoline2rv(lines[i], lines[i + 1])
        sets += 1
        i += 2
    else:
        i += 1
print(f'{sets} sets')
