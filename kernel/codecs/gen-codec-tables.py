#!/usr/bin/env python3
"""Writes kernel/codecs/kuvsimpletextcodec_tables.h: the 128 UTF-16 values of
bytes 0x80-0xFF of every 8-bit table codec, read from the C library's iconv,
with the differences the codecs keep from the published sets.

Usage: gen-codec-tables.py OUTDIR (writes OUTDIR/kuvsimpletextcodec_tables.h)
"""
import ctypes
import ctypes.util
import os
import sys

libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t),
                       ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)]
libc.iconv_close.argtypes = [ctypes.c_void_p]

REPLACEMENT = 0xFFFD


def decode_byte(charset, byte):
    """The code point iconv gives for one byte, or U+FFFD."""
    cd = libc.iconv_open(b"UCS-4LE", charset.encode())
    if cd in (None, ctypes.c_void_p(-1).value):
        sys.exit("iconv does not know " + charset)
    src = ctypes.create_string_buffer(bytes([byte]), 1)
    dst = ctypes.create_string_buffer(16)
    inp = ctypes.c_char_p(ctypes.addressof(src))
    outp = ctypes.c_char_p(ctypes.addressof(dst))
    inleft = ctypes.c_size_t(1)
    outleft = ctypes.c_size_t(16)
    r = libc.iconv(cd, ctypes.byref(inp), ctypes.byref(inleft), ctypes.byref(outp), ctypes.byref(outleft))
    # Converters that compose (CP1255, CP1258) hold a base letter back until
    # they see whether a combining mark follows; the flush call releases it.
    if r != ctypes.c_size_t(-1).value:
        r = libc.iconv(cd, None, None, ctypes.byref(outp), ctypes.byref(outleft))
    libc.iconv_close(cd)
    if r == ctypes.c_size_t(-1).value or 16 - outleft.value != 4:
        return REPLACEMENT
    cp = int.from_bytes(dst.raw[:4], "little")
    return cp if cp <= 0xFFFF else REPLACEMENT


def table(charset):
    return [decode_byte(charset, b) for b in range(0x80, 0x100)]


WINSAMI2_80_BF = [
    0x20AC, 0xFFFD, 0x010C, 0x0192, 0x010D, 0x01B7, 0x0292, 0x01EE, 0x01EF, 0x0110, 0x0160, 0x2039, 0x0152, 0xFFFD, 0xFFFD, 0xFFFD,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0111, 0x01E6, 0x0161, 0x203A, 0x0153, 0xFFFD, 0xFFFD, 0x0178,
    0x00A0, 0x01E7, 0x01E4, 0x00A3, 0x00A4, 0x01E5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x021E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x021F,
    0x00B0, 0x00B1, 0x01E8, 0x01E9, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x014A, 0x014B, 0x0166, 0x00BB, 0x0167, 0x00BD, 0x017D, 0x017E,
]


def patched(values, changes):
    values = list(values)
    for byte, cp in changes.items():
        values[byte - 0x80] = cp
    return values


def build():
    # (name, aliases, MIB, values) in table-index order
    t = []
    t.append(("KOI8-R", [], 2084, table("KOI8-R")))
    t.append(("KOI8-U", ["KOI8-RU"], 2088, table("KOI8-U")))
    t.append(("ISO-8859-2", ["latin2", "iso-ir-101"], 5, table("ISO-8859-2")))
    t.append(("ISO-8859-3", ["latin3", "iso-ir-109"], 6, table("ISO-8859-3")))
    t.append(("ISO-8859-4", ["latin4", "iso-ir-110"], 7, table("ISO-8859-4")))
    t.append(("ISO-8859-5", ["cyrillic", "iso-ir-144"], 8, table("ISO-8859-5")))
    t.append(("ISO-8859-6", ["ISO-8859-6-I", "ECMA-114", "ASMO-708", "arabic", "iso-ir-127"], 82, table("ISO-8859-6")))
    # the 1987 edition: no euro, drachma or ypogegrammeni
    t.append(("ISO-8859-7", ["ECMA-118", "greek", "iso-ir-126"], 10,
              patched(table("ISO-8859-7"), {0xA4: REPLACEMENT, 0xA5: REPLACEMENT, 0xAA: REPLACEMENT})))
    t.append(("ISO-8859-8", ["ISO 8859-8-I", "iso-ir-138", "hebrew"], 85,
              patched(table("ISO-8859-8"), {0xAF: 0x203E, 0xFD: REPLACEMENT, 0xFE: REPLACEMENT})))
    t.append(("ISO-8859-9", ["iso-ir-148", "latin5"], 12, table("ISO-8859-9")))
    t.append(("ISO-8859-10", ["iso-ir-157", "latin6", "ISO-8859-10:1992"], 13, table("ISO-8859-10")))
    t.append(("ISO-8859-13", [], 109, table("ISO-8859-13")))
    t.append(("ISO-8859-14", ["iso-ir-199", "latin8", "iso-celtic"], 110, table("ISO-8859-14")))
    t.append(("ISO-8859-16", ["iso-ir-226", "latin10"], 112, table("ISO-8859-16")))
    t.append(("IBM850", ["CP850"], 2009, table("IBM850")))
    t.append(("IBM874", ["CP874"], 0, table("CP874")))
    t.append(("IBM866", ["CP866"], 2086, table("IBM866")))
    for n in range(1250, 1259):
        t.append(("windows-%d" % n, ["CP%d" % n], 1000 + n, table("CP%d" % n)))
    # Mac OS Roman: the C library gives U+0394 for the increment sign and its
    # own private code for the Apple logo
    t.append(("Apple Roman", [], -168, patched(table("MACINTOSH"), {0xC6: 0x2206, 0xF0: 0xF8FF})))
    t.append(("WINSAMI2", ["WS2"], -165, WINSAMI2_80_BF + list(range(0xC0, 0x100))))
    t.append(("TIS-620", ["ISO 8859-11"], 2259, patched(table("CP874"), {0xA0: REPLACEMENT})))
    roman8 = table("HP-ROMAN8")
    t.append(("roman8", ["hp-roman8"], 2004, [REPLACEMENT] * 32 + roman8[32:]))
    assert len(t) == 30
    return t


def c_string(s):
    return '"' + s + '"'


def main():
    tables = build()
    out = ["// Generated by kernel/codecs/gen-codec-tables.py from the C library's iconv; do not edit.",
           "// Bytes 0x80-0xFF of the 8-bit table codecs (U+FFFD: unassigned).",
           "",
           "#pragma once",
           "",
           "namespace Zarvik {",
           "",
           "struct CkuvCodecTable {",
           "    const char *name;",
           "    const char *aliases[6];",
           "    int mib;",
           "    unsigned short values[128];",
           "};",
           "",
           "static const CkuvCodecTable kuvCodecTables[30] = {"]
    for name, aliases, mib, values in tables:
        al = ", ".join([c_string(a) for a in aliases] + ["nullptr"])
        out.append("    {%s, {%s}, %d, {" % (c_string(name), al, mib))
        for k in range(0, 128, 8):
            out.append("        " + ", ".join("0x%04X" % v for v in values[k:k + 8]) + ",")
        out.append("    }},")
    out.append("};")
    out.append("")
    out.append("} // namespace Zarvik")
    with open(os.path.join(sys.argv[1], "kuvsimpletextcodec_tables.h"), "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main()
