#!/usr/bin/env python3
"""Generates the kernel's Unicode 4.0 tables from a newer Unicode character
database (Debian package unicode-data, files under /usr/share/unicode).

Characters whose DerivedAge is above 4.0 are treated as unassigned, case
mappings and mirror pairs whose partner is newer than 4.0 are dropped, and the
line-break classes introduced after 4.0 are folded into their 4.0 classes.

Usage: gen-unicode-tables.py OUTDIR (writes OUTDIR/kuvtextunicodetables_data_p.h and
OUTDIR/normalization-4.0.txt, the test vectors of kernel/tests/data)
"""
import bz2
import os
import sys

if len(sys.argv) != 2:
    sys.exit(__doc__)
UCD = '/usr/share/unicode'
OUT = os.path.join(sys.argv[1], 'kuvtextunicodetables_data_p.h')
VECTORS = os.path.join(sys.argv[1], 'normalization-4.0.txt')

MAXCP = 0x110000
VERSIONS = {'1.1': 1, '2.0': 2, '2.1': 3, '3.0': 4, '3.1': 5, '3.2': 6, '4.0': 7}

CATEGORIES = ['', 'Mn', 'Mc', 'Me', 'Nd', 'Nl', 'No', 'Zs', 'Zl', 'Zp', 'Cc', 'Cf', 'Cs', 'Co', 'Cn',
              'Lu', 'Ll', 'Lt', 'Lm', 'Lo', 'Pc', 'Pd', 'Ps', 'Pe', 'Pi', 'Pf', 'Po', 'Sm', 'Sc', 'Sk', 'So']
CAT = {n: i for i, n in enumerate(CATEGORIES) if n}
DIRS = ['L', 'R', 'EN', 'ES', 'ET', 'AN', 'CS', 'B', 'S', 'WS', 'ON', 'LRE', 'LRO', 'AL', 'RLE', 'RLO',
        'PDF', 'NSM', 'BN']
DIR = {n: i for i, n in enumerate(DIRS)}
LB_NAMES = ['OP', 'CL', 'QU', 'GL', 'NS', 'EX', 'SY', 'IS', 'PR', 'PO', 'NU', 'AL', 'ID', 'IN', 'HY', 'BA',
            'BB', 'B2', 'ZW', 'CM', 'SA', 'BK', 'CR', 'LF', 'SG', 'CB', 'SP']
LB = {n: i for i, n in enumerate(LB_NAMES)}
# Classes of later versions (and those stored as another class).
LB_FOLD = {'AI': 'AL', 'NL': 'AL', 'WJ': 'AL', 'XX': 'AL', 'HL': 'AL', 'RI': 'AL', 'H2': 'ID', 'H3': 'ID',
           'JL': 'ID', 'JV': 'ID', 'JT': 'ID', 'CJ': 'NS', 'CP': 'CL', 'EB': 'ID', 'EM': 'CM', 'ZWJ': 'CM',
           'AK': 'AL', 'AP': 'AL', 'AS': 'AL', 'VI': 'CM', 'VF': 'CM'}
JOIN = {'U': 0, 'D': 1, 'R': 2, 'C': 3, 'L': 0, 'T': 0}
TAGS = ['', 'canonical', 'font', 'noBreak', 'initial', 'medial', 'final', 'isolated', 'circle', 'super',
        'sub', 'vertical', 'wide', 'narrow', 'small', 'square', 'compat', 'fraction']
TAG = {n: i for i, n in enumerate(TAGS) if n}
SCRIPTS = ['Common', 'Hebrew', 'Arabic', 'Syriac', 'Thaana', 'Devanagari', 'Bengali', 'Gurmukhi', 'Gujarati',
           'Oriya', 'Tamil', 'Telugu', 'Kannada', 'Malayalam', 'Sinhala', 'Thai', 'Lao', 'Tibetan', 'Myanmar',
           'Hangul', 'Khmer', 'Inherited']
SCRIPT = {n: i for i, n in enumerate(SCRIPTS)}


def data_lines(name):
    with open(os.path.join(UCD, name), encoding='utf-8') as f:
        for line in f:
            line = line.split('#', 1)[0].strip()
            if line:
                yield [x.strip() for x in line.split(';')]


def cp_range(field):
    if '..' in field:
        a, b = field.split('..')
        return range(int(a, 16), int(b, 16) + 1)
    return range(int(field, 16), int(field, 16) + 1)


age = [0] * MAXCP
for f in data_lines('DerivedAge.txt'):
    v = VERSIONS.get(f[1])
    if v:
        for cp in cp_range(f[0]):
            age[cp] = v


def old(cp):
    return age[cp] != 0


# UnicodeData, with First/Last ranges expanded.
udata = {}
first = None
for f in data_lines('UnicodeData.txt'):
    cp = int(f[0], 16)
    if f[1].endswith(', First>'):
        first = cp
        continue
    if f[1].endswith(', Last>'):
        for c in range(first, cp + 1):
            udata[c] = f
        continue
    udata[cp] = f

lbreak = {}
for f in data_lines('LineBreak.txt'):
    for cp in cp_range(f[0]):
        lbreak[cp] = f[1]

joining = {}
for f in data_lines('ArabicShaping.txt'):
    joining[int(f[0], 16)] = JOIN.get(f[2], 0)
joining[0x200D] = 3  # join-causing
joining[0x0640] = 3

mirror = {}
for f in data_lines('BidiMirroring.txt'):
    a, b = int(f[0], 16), int(f[1], 16)
    if old(a) and old(b):
        mirror[a] = b - a

script = {}
for f in data_lines('Scripts.txt'):
    s = SCRIPT.get(f[1])
    if s:
        for cp in cp_range(f[0]):
            if cp < 0x10000:
                script[cp] = s
script[0x200C] = script[0x200D] = SCRIPT['Inherited']


def props(cp):
    """(category, linebreak, direction, combining, version, digit, mirror, joining, case)"""
    if not old(cp):
        return (0, LB['AL'], 0, 0, 0, 15, 0, 0, 0)
    f = udata.get(cp)
    lb = lbreak.get(cp, 'XX')
    lb = LB[LB_FOLD.get(lb, lb)]
    if f is None:  # noncharacters: assigned a version, no properties
        return (0, lb, 0, 0, age[cp], 15, 0, 0, 0)
    cat = CAT[f[2]]
    d = DIR.get(f[4], 0)
    ccc = int(f[3])
    digit = int(f[7]) if f[7] and 0 <= int(f[7]) <= 9 else 15
    mo = mirror.get(cp, 0)
    if not -8192 <= mo <= 8191:
        mo = 0
    case = 0
    if cat in (CAT['Lu'], CAT['Lt']) and f[13]:
        t = int(f[13], 16)
        if old(t):
            case = t - cp
    elif cat == CAT['Ll'] and f[12]:
        t = int(f[12], 16)
        if old(t):
            case = t - cp
    if not -32768 <= case <= 32767:
        case = 0
    return (cat, lb, d, ccc, age[cp], digit, mo, joining.get(cp, 0), case)


records = []
record_index = {}
cp_record = [0] * MAXCP
for cp in range(MAXCP):
    p = props(cp)
    i = record_index.get(p)
    if i is None:
        i = record_index[p] = len(records)
        records.append(p)
    cp_record[cp] = i


def build_trie(values, splits):
    """splits: list of (start, end, blocksize). Returns the entry array of the
    two-level trie: first-level entries for every split, then shared blocks."""
    first_level = []
    blocks = []
    block_at = {}
    nfirst = sum((e - s) // b for s, e, b in splits)
    for s, e, b in splits:
        for start in range(s, e, b):
            blk = tuple(values(c) for c in range(start, start + b))
            off = block_at.get(blk)
            if off is None:
                off = nfirst + sum(len(x) for x in blocks)
                block_at[blk] = off
                blocks.append(blk)
            first_level.append(off)
    out = first_level + [v for blk in blocks for v in blk]
    assert len(out) < 0xFFFF, len(out)
    return out


prop_trie = build_trie(lambda c: cp_record[c], [(0, 0x11000, 32), (0x11000, 0x110000, 256)])
assert len(prop_trie) - 2176 - 4080 >= 0

# Decompositions.
decomp = {}
for cp, f in udata.items():
    if not old(cp) or not f[5] or 0xAC00 <= cp <= 0xD7A3:
        continue
    parts = f[5].split()
    tag = 1
    if parts[0].startswith('<'):
        tag = TAG[parts[0][1:-1]]
        parts = parts[1:]
    decomp[cp] = (tag, [int(x, 16) for x in parts])


def utf16(cps):
    out = []
    for c in cps:
        if c >= 0x10000:
            c -= 0x10000
            out += [0xD800 + (c >> 10), 0xDC00 + (c & 0x3FF)]
        else:
            out.append(c)
    return out


decomp_map = [0]  # offset 0 is never used, so 0 stays distinguishable in dumps
decomp_off = {}
for cp in sorted(decomp):
    tag, cps = decomp[cp]
    units = utf16(cps)
    decomp_off[cp] = len(decomp_map)
    decomp_map.append(tag | (len(units) << 8))
    decomp_map += units
assert len(decomp_map) < 0xFFFF
decomp_trie = build_trie(lambda c: decomp_off.get(c, 0xFFFF), [(0, 0x3400, 16), (0x3400, 0x30000, 256)])

# Canonical compositions (primary composites).
exclusions = set()
for f in data_lines('CompositionExclusions.txt'):
    for cp in cp_range(f[0]):
        exclusions.add(cp)
ccc = {cp: int(f[3]) for cp, f in udata.items() if old(cp)}
pairs = {}
for cp, (tag, cps) in decomp.items():
    if tag != 1 or len(cps) != 2 or cp in exclusions:
        continue
    if ccc.get(cp, 0) != 0 or ccc.get(cps[0], 0) != 0:
        continue
    a, b = cps
    if a >= 0x10000 or b >= 0x3100 or cp >= 0x10000:
        continue
    pairs.setdefault(b, []).append((a, cp))
lig_map = [0]
lig_off = {}
for b in sorted(pairs):
    lig_off[b] = len(lig_map)
    lst = sorted(pairs[b])
    lig_map.append(len(lst))
    for a, c in lst:
        lig_map += [a, c]
lig_trie = build_trie(lambda c: lig_off.get(c, 0xFFFF), [(0, 0x3100, 32)])

# Scripts: 512 blocks of 128 units; a uniform block stores its script.
script_blocks = []
subtables = []
for blk in range(512):
    vals = [script.get(c, 0) if old(c) else 0 for c in range(blk * 128, blk * 128 + 128)]
    if len(set(vals)) == 1:
        script_blocks.append(vals[0])
    else:
        if vals in subtables:
            script_blocks.append(32 + subtables.index(vals))
        else:
            script_blocks.append(32 + len(subtables))
            subtables.append(vals)
assert 32 + len(subtables) < 256


def emit(out, ctype, name, values, per_line=16):
    out.write('static const %s %s[%d] = {\n' % (ctype, name, len(values)))
    for i in range(0, len(values), per_line):
        out.write('    ' + ', '.join(str(v) for v in values[i:i + per_line]) + ',\n')
    out.write('};\n\n')


with open(OUT, 'w') as out:
    out.write('#pragma once\n// Generated by kernel/text/gen-unicode-tables.py from the Unicode character\n'
              '// database, reduced to the characters of Unicode 4.0. Do not edit.\n\n'
              '#include "kernel/kuvglobal.h"\n\nnamespace Zarvik {\nnamespace UnicodeTables {\n\n')
    out.write('struct Properties {\n    kuint16 catLineDir;\n    kuint8 combining;\n    kuint8 versionDigit;\n'
              '    kuint16 mirrorJoining;\n    kint16 caseOffset;\n};\n\n')
    out.write('static const Properties properties[%d] = {\n' % len(records))
    for (cat, lb, d, cc, ver, dig, mo, jn, case) in records:
        out.write('    {%d, %d, %d, %d, %d},\n' % (cat | (lb << 5) | (d << 10), cc, ver | (dig << 4),
                                                  (mo & 0x3FFF) | (jn << 14), case))
    out.write('};\n\n')
    emit(out, 'kuint16', 'propertyTrie', prop_trie)
    emit(out, 'kuint16', 'decompositionTrie', decomp_trie)
    emit(out, 'kuint16', 'decompositionMap', decomp_map)
    emit(out, 'kuint16', 'ligatureTrie', lig_trie)
    emit(out, 'kuint16', 'ligatureMap', lig_map)
    emit(out, 'kuint8', 'scriptTable', script_blocks + [v for t in subtables for v in t], 32)
    out.write('} // namespace UnicodeTables\n} // namespace Zarvik\n')

# Normalisation vectors of characters of Unicode 4.0 or older. Part 1 (every
# character alone) is thinned to every fourth line to keep the file small.
with bz2.open(os.path.join(UCD, 'NormalizationTest.txt.bz2'), 'rt', encoding='utf-8') as f, \
        open(VECTORS, 'w') as out:
    out.write('# c1;c2;c3;c4;c5 of the normalisation conformance test, characters of\n'
              '# Unicode 4.0 only; generated by kernel/text/gen-unicode-tables.py.\n')
    part = ''
    n = 0
    for line in f:
        if line.startswith('@Part'):
            part = line.split()[0]
            continue
        line = line.split('#', 1)[0].strip()
        if not line:
            continue
        fields = line.split(';')[:5]
        cps = {int(x, 16) for fl in fields for x in fl.split()}
        if not all(c < MAXCP and old(c) for c in cps):
            continue
        n += 1
        if part == '@Part1' and n % 4:
            continue
        out.write(';'.join(fields) + '\n')

print('records', len(records), 'property trie', len(prop_trie), 'decomp trie', len(decomp_trie),
      'decomp map', len(decomp_map), 'lig trie', len(lig_trie), 'lig map', len(lig_map),
      'script subtables', len(subtables))
