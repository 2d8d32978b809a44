#!/usr/bin/env bash
# Hostile element messages and compressed sources through the built
# program: one row each with the run's status, the blocks in ORBEL.KEL, the
# rows that skip an object, the reason row, and the peak resident memory
# of the finished process (tests' tle_peak_memory).
#
#   bench/hostile_documents.sh            NAMES=1000000 bench/hostile_documents.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
build=${BENCH_BUILD:-build-bench}
names=${NAMES:-5000000}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target tle2orbel tle_peak_memory >/dev/null
program=$root/$build/tle2orbel
peak=$root/$build/tests/tle_peak_memory
samples=$root/tests/fixtures/omm
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tle-hostile.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# The documents, each written into $tmp by its own line.
python3 - "$tmp" "$names" <<'EOF'
import sys, gzip, os, zlib
tmp, names = sys.argv[1], int(sys.argv[2])
xml_obj = ('<omm><body><segment><metadata><OBJECT_NAME>{name}</OBJECT_NAME></metadata><data><meanElements>'
           '<EPOCH>2020-10-13T04:52:48.472320</EPOCH><MEAN_MOTION>10.84869164</MEAN_MOTION>{extra}'
           '<ECCENTRICITY>.1845686</ECCENTRICITY><INCLINATION>34.2443</INCLINATION><RA_OF_ASC_NODE>225.5254</RA_OF_ASC_NODE>'
           '<ARG_OF_PERICENTER>162.2516</ARG_OF_PERICENTER><MEAN_ANOMALY>205.2356</MEAN_ANOMALY></meanElements>'
           '<tleParameters><NORAD_CAT_ID>5</NORAD_CAT_ID><ELEMENT_SET_NO>999</ELEMENT_SET_NO><REV_AT_EPOCH>21814</REV_AT_EPOCH>'
           '<MEAN_MOTION_DOT>-1.6E-7</MEAN_MOTION_DOT></tleParameters></data></segment></body></omm>\n')
def xml(name, extra=''): return xml_obj.format(name=name, extra=extra)
def write(name, data):
    with open(os.path.join(tmp, name), 'wb') as f: f.write(data.encode() if isinstance(data, str) else data)
head = '<?xml version="1.0"?>\n<ndm>\n'
for kind in ('elements', 'attributes'):
    with open(os.path.join(tmp, f'distinct-{kind}.xml'), 'w') as f:
        f.write(head + xml('FIRST') + '<names>')
        step = 100000
        for start in range(0, names, step):
            if kind == 'elements':
                f.write(''.join(f'<n{i}/>' for i in range(start, min(names, start + step))))
            else:
                f.write(''.join(f'<n a{i}=""/>' for i in range(start, min(names, start + step))))
        f.write('</names>' + xml('LAST') + '</ndm>\n')
write('twice.xml', head + xml('FIRST') + xml('TWICE', '<MEAN_MOTION>10.84869164</MEAN_MOTION>') + xml('LAST') + '</ndm>\n')
segs = xml('A').split('<segment>')[1].split('</segment>')[0]
write('two-segments.xml', head + '<omm><body><segment>' + segs + '</segment><segment>' +
      segs.replace('>A<', '>B<') + '</segment></body></omm>\n</ndm>\n')
kvn = ('CCSDS_OMM_VERS = 2.0\nOBJECT_NAME = {name}\nEPOCH = 2020-10-13T04:52:48.472320\nMEAN_MOTION = 10.84869164\n{extra}'
       'ECCENTRICITY = .1845686\nINCLINATION = 34.2443\nRA_OF_ASC_NODE = 225.5254\nARG_OF_PERICENTER = 162.2516\n'
       'MEAN_ANOMALY = 205.2356\nNORAD_CAT_ID = 5\nELEMENT_SET_NO = 999\nREV_AT_EPOCH = 21814\nMEAN_MOTION_DOT = -1.6E-7\n\n')
write('twice.kvn', kvn.format(name='FIRST', extra='') + kvn.format(name='TWICE', extra='MEAN_MOTION = 10.84869164\n') +
      kvn.format(name='LAST', extra=''))
js = ('{{"OBJECT_NAME":"{name}","EPOCH":"2020-10-13T04:52:48.472320","MEAN_MOTION":10.84869164,{extra}"ECCENTRICITY":0.1845686,'
      '"INCLINATION":34.2443,"RA_OF_ASC_NODE":225.5254,"ARG_OF_PERICENTER":162.2516,"MEAN_ANOMALY":205.2356,'
      '"NORAD_CAT_ID":5,"ELEMENT_SET_NO":999,"REV_AT_EPOCH":21814,"MEAN_MOTION_DOT":-1.6E-7}}')
write('twice.json', '[' + ','.join([js.format(name='FIRST', extra=''), js.format(name='TWICE', extra='"MEAN_MOTION":10.84869164,'),
                                    js.format(name='LAST', extra='')]) + ']\n')
header = 'OBJECT_NAME,EPOCH,MEAN_MOTION,ECCENTRICITY,INCLINATION,RA_OF_ASC_NODE,ARG_OF_PERICENTER,MEAN_ANOMALY,NORAD_CAT_ID,ELEMENT_SET_NO,REV_AT_EPOCH,MEAN_MOTION_DOT'
row = '{name},2020-10-13T04:52:48.472320,10.84869164,.1845686,34.2443,225.5254,162.2516,205.2356,5,999,21814,-1.6E-7'
write('twice.csv', header + ',MEAN_MOTION\r\n' + '\r\n'.join(row.format(name=n) + ',10.84869164' for n in ('FIRST', 'TWICE', 'LAST')) + '\r\n')
# A member of a gigabyte: one two-line set, then a gigabyte of blank lines.
with open(os.path.join(tmp, 'gigabyte.tle.gz'), 'wb') as raw:
    z = zlib.compressobj(9, zlib.DEFLATED, 31)
    raw.write(z.compress(b'VANGUARD 1\r\n1 00005U 58002B   20287.20333880 -.00000016  00000-0 -22483-4 0  9998\r\n'
                         b'2 00005  34.2443 225.5254 1845686 162.2516 205.2356 10.84869164218149\r\n'))
    blank = b'\r\n' * (1 << 19)
    for _ in range(1024): raw.write(z.compress(blank))
    raw.write(z.flush())
EOF
for form in tle csv xml json kvn; do
  source=$samples/catalogue-sample.$form
  [ "$form" = tle ] && source=$root/tests/fixtures/catalogue-sample.tle
  gzip -9c "$source" >"$tmp/sample.$form.gz"
done
gzip -9c "$samples/catalogue-sample.xml" | head -c 20000 >"$tmp/cut.xml.gz"

row() {  # LABEL FILE
  local dir=$tmp/run status blocks skipped reason
  rm -rf "$dir" && mkdir "$dir"
  set +e
  (cd "$dir" && "$peak" peak.txt "$program" "$2" </dev/null >transcript.txt 2>stderr.txt)
  status=$?
  set -e
  blocks=0
  [ -f "$dir/ORBEL.KEL" ] && blocks=$(($(wc -l <"$dir/ORBEL.KEL") / 14))
  skipped=$(grep -c '^Incomplete elements' "$dir/transcript.txt" || true)
  reason=$(sed -n 's/^tle2orbel: [^:]*: //p' "$dir/stderr.txt" | head -1)
  printf '| %s | %s | %s | %s | %s | %s |\n' "$1" "$status" "$blocks" "$skipped" "$(cat "$dir/peak.txt")" "${reason:--}"
}
echo "| document | status | blocks | skip rows | peak kB | reason on standard error |"
echo "|---|---|---|---|---|---|"
row "$names distinct element names ($(($(stat -c %s "$tmp/distinct-elements.xml") / 1000000)) MB)" "$tmp/distinct-elements.xml"
row "$names distinct attribute names ($(($(stat -c %s "$tmp/distinct-attributes.xml") / 1000000)) MB)" "$tmp/distinct-attributes.xml"
for form in csv xml json kvn; do row "a keyword twice, $form (3 objects)" "$tmp/twice.$form"; done
row "two segments in one omm" "$tmp/two-segments.xml"
for form in tle csv xml json kvn; do row "the 490-set sample, $form, gzip'd" "$tmp/sample.$form.gz"; done
row "a gzip'd XML sample cut at 20,000 bytes" "$tmp/cut.xml.gz"
row "a gzip member of 1 GB (one set, then blank lines)" "$tmp/gigabyte.tle.gz"
