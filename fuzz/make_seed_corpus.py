#!/usr/bin/env python3
"""Writes the seed corpus of the harnesses into fuzz/corpus/<harness>/.

The seeds come from the fixture files of tests/fixtures/ (the worked
example, a few sets of the catalogue sample cut into small files) and from
short texts and values the program meets. Run it again after changing the
fixtures; regression inputs saved by hand (regression-*) are left alone.
"""
import math
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
fixtures = os.path.join(here, '..', 'tests', 'fixtures')
corpus = os.path.join(here, 'corpus')


def fixture(name):
    with open(os.path.join(fixtures, name), 'rb') as f:
        return f.read()


def write(harness, name, data):
    folder = os.path.join(corpus, harness)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


def clear(harness):
    folder = os.path.join(corpus, harness)
    if os.path.isdir(folder):
        for name in os.listdir(folder):
            if name.startswith('seed-'):
                os.remove(os.path.join(folder, name))


worked = fixture('worked-example.tle')
catalogue = fixture('catalogue-sample.tle').split(b'\r\n')
sets = [b'\r\n'.join(catalogue[i:i + 3]) + b'\r\n' for i in range(0, len(catalogue) - 2, 3)]
name, line1, line2 = worked.split(b'\r\n')[:3]

source_files = {
    'worked-example.tle': worked,
    'catalogue-set-1.tle': sets[0],
    'catalogue-sets-2-4.tle': b''.join(sets[1:4]),
    'catalogue-set-last.tle': sets[-1],
    'catalogue-sets-lf.tle': b''.join(sets[4:6]).replace(b'\r\n', b'\n'),
    'no-name-line.tle': line1 + b'\r\n' + line2 + b'\r\n' + b''.join(sets[6:7]),
    'flagged.tle': name + b'\r\n' + line1[:-1] + b'7\r\n' + line2 + b'\r\n',
    'short-line.tle': name + b'\r\n' + line1[:-3] + b'\r\n' + line2 + b'\r\n' + sets[7],
    'decay-overflow.tle': name + b'\r\n' + line1[:33] + b' 1E39     ' + line1[43:] + b'\r\n' + line2 + b'\r\n',
    'quoted-name.tle': b'"SL-16 R/B, DEB"\r\n' + line1 + b'\r\n' + line2 + b'\r\n',
    'comma-name.tle': b'SL-16 R/B, DEB\r\n' + line1 + b'\r\n' + line2 + b'\r\n',
    'alpha5.tle': name + b'\r\n' + line1[:2] + b'A5544' + line1[7:] + b'\r\n' + line2[:2] + b'A5544' + line2[7:] + b'\r\n',
    'end-mark.tle': sets[8] + b'\x1a' + sets[9],
    'no-final-line-end.tle': worked.rstrip(b'\r\n'),
}

field_files = dict(source_files)
field_files.update({
    'empty-line.txt': b'A\r\n\r\nB\r\n',
    'bare-lf.txt': b'A\n\nB\n',
    'leading-blanks.txt': b'   ABC  \r\n\tTAB\r\n',
    'quoted.txt': b'  "a, b\r\nc"  , next\r\n"open',
    'long-line.txt': b'X' * 300 + b'\r\n',
    'block-of-128.txt': b'Y' * 126 + b'\r\n',
    'end-mark-mid-line.txt': b'AB\x1aCD\r\n',
    'empty.txt': b'',
})

read_texts = [
    '15.72125391', ' .00012341', '-.00001234', ' .00000001', '-.00000000', '&HFFFF', '&H8000', '&h1f',
    '&O17', '&17', '&B101', '&H10000', '&HG', '1E307', '.1E307', '10E306', '1E-307', '100E-308', '1E325',
    '1.5E+3', '1D5', '1e5', '1E', '1E 5', '- 5', '+-5', '-0', '5.5.5', '05 23.1234567', '105123.12345678',
    '123456789012345678', '1234567890123456789', '.000000000000000001', '0.000000000000000001', '.564637',
    '\t5', '\n5', '\r5', ' 999', '0006703', '999E306 ', ' 1E39     ', '2E-1', '1.234567890123456E-300',
]

values_double = [
    0.0, -0.0, 0.5, -0.5, 0.1, 1 / 3, 612.0, 105123.12345678, 15.72125391, 51.6416, 359.99996, 9999.99996,
    99999.99996, 123456.5, 1999999.5, 2.5, -0.4, -0.00004, -1e-37, 1e16, 1e17, 2.0 ** 52, 2.0 ** 53,
    1234567890123456.5, 562949953421311.5, 2.0 ** -10, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308,
    0.0006703, 6.703000000000001e-4, math.inf, -math.inf, math.nan, 56353.0, 100000.0, -12345.0, 1e308, 1e307,
    -1e-300, 1.0000000000000695e207,
]
values_single = [0.00012341, -0.00001234, 0.00000001, 0.1, 0.0001, 25.0, 1.401298464324817e-45, 3.4028234663852886e38]
values_int16 = [0, 7, -7, 726, 32767, -32768, -12345, -1]
pictures = [b'######.########', b'#####.####', b'&', b'abc#.##def&xyz', b'#' * 256, b'+-*$,^!\\_#.#']

for harness in ('field_reader_fuzzer', 'conversion_fuzzer', 'read_number_fuzzer', 'format_fuzzer'):
    clear(harness)
for n, data in field_files.items():
    write('field_reader_fuzzer', 'seed-' + n, data)
for n, data in source_files.items():
    write('conversion_fuzzer', 'seed-' + n, data)
for i, text in enumerate(read_texts):
    write('read_number_fuzzer', 'seed-%02d' % i, text.encode('latin-1'))
for i, v in enumerate(values_double):
    write('format_fuzzer', 'seed-double-%02d' % i, b'\x00' + struct.pack('<d', v))
for i, v in enumerate(values_single):
    write('format_fuzzer', 'seed-single-%02d' % i, b'\x01' + struct.pack('<f', v))
for i, v in enumerate(values_int16):
    write('format_fuzzer', 'seed-int16-%02d' % i, b'\x02' + struct.pack('<h', v))
# Extended numbers: 1, an unnormal, a pseudo-denormal, 1e4000.
for i, bits in enumerate([(1 << 63, 0x3FFF), (1 << 62, 0x3FFF), (1 << 63, 0), (1 << 63, 0x3FFF + 13287)]):
    write('format_fuzzer', 'seed-extended-%02d' % i, b'\x03' + struct.pack('<QH', *bits))
for i, p in enumerate(pictures):
    write('format_fuzzer', 'seed-picture-%02d' % i, b'\x04' + struct.pack('<d', 51.6416) + b'\x05' + p)
