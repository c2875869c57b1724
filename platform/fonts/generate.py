#!/usr/bin/env python3
"""Prints platform/fonts.cpp, the PC's bitmap fonts in code page 437.

The 8x16 font is Terminus (regular weight, its IBM-437 build, as Debian's
xfonts-terminus-dos installs it), read straight from the gzip PCF file. The
8x8 font is derived here from those glyphs by keeping 8 of each glyph's 16
rows. See LICENSE beside this script.

Usage: generate.py [ter-u16n_ibm437.pcf.gz] > platform/fonts.cpp
"""

import gzip
import itertools
import struct
import sys

DEFAULT_PCF = "/usr/share/fonts/X11/misc/ter-u16n_ibm437.pcf.gz"

# PCF table types and format bits (X11 PCF file format).
PCF_ACCELERATORS = 1 << 1
PCF_METRICS = 1 << 2
PCF_BITMAPS = 1 << 3
PCF_BDF_ENCODINGS = 1 << 5
PCF_BDF_ACCELERATORS = 1 << 8
PCF_GLYPH_PAD_MASK = 3
PCF_BYTE_MASK = 1 << 2
PCF_BIT_MASK = 1 << 3
PCF_SCAN_UNIT_MASK = 3 << 4
PCF_COMPRESSED_METRICS = 1 << 8

BLANK16 = [0] * 16

# Glyphs that the Terminus IBM-437 build lacks, drawn here in its style.
OWN_8X16 = {
    0x07: [  # bullet
        "........", "........", "........", "........", "........", "........",
        "...##...", "..####..", "..####..", "...##...", "........", "........",
        "........", "........", "........", "........",
    ],
    0x0E: [  # beamed eighth notes
        "........", "........", "..#####.", "..#...#.", "..#####.", "..#...#.",
        "..#...#.", "..#...#.", "..#...#.", "..#...#.", "..#...#.", "##..##..",
        "........", "........", "........", "........",
    ],
}

# 8x8 glyphs drawn here where keeping 8 of the 16 rows reads poorly: quotes
# that would shrink to one row, the club, and the fractions.
OWN_8X8 = {
    0x05: [  # club
        "...#....", "..###...", ".#.#.#..", "#######.",
        ".#.#.#..", "...#....", "..###...", "........",
    ],
    0x22: [  # quotation mark
        "..#..#..", "..#..#..", "........", "........",
        "........", "........", "........", "........",
    ],
    0x27: [  # apostrophe
        "...#....", "...#....", "........", "........",
        "........", "........", "........", "........",
    ],
    0xAB: [  # one half
        ".#......", "##....#.", ".#...#..", ".#..#...",
        "...#.##.", "..#....#", ".#....#.", "#....###",
    ],
    0xAC: [  # one quarter
        ".#......", "##....#.", ".#...#..", ".#..#...",
        "...#.#.#", "..#..#.#", ".#...###", "#......#",
    ],
}


def from_art(art):
    return [int(row.replace(".", "0").replace("#", "1"), 2) for row in art]


class Pcf:
    """The tables of a PCF font that a fixed-cell bitmap font needs."""

    def __init__(self, data):
        if data[:4] != b"\x01fcp":
            sys.exit("not a PCF file")
        (count,) = struct.unpack_from("<i", data, 4)
        self.data = data
        self.toc = {}
        for i in range(count):
            kind, fmt, _size, offset = struct.unpack_from("<iiii", data, 8 + 16 * i)
            self.toc[kind] = (fmt, offset)

    def table(self, kind):
        """Returns (format, byte-order prefix for struct, offset after the format word)."""
        _fmt, offset = self.toc[kind]
        (fmt,) = struct.unpack_from("<i", self.data, offset)
        return fmt, (">" if fmt & PCF_BYTE_MASK else "<"), offset + 4

    def unpack(self, order, spec, offset):
        return struct.unpack_from(order + spec, self.data, offset)

    def font_ascent(self):
        kind = PCF_BDF_ACCELERATORS if PCF_BDF_ACCELERATORS in self.toc else PCF_ACCELERATORS
        _fmt, order, p = self.table(kind)
        return self.unpack(order, "i", p + 8)[0]

    def metrics(self):
        """Per glyph: (left bearing, right bearing, width, ascent, descent)."""
        fmt, order, p = self.table(PCF_METRICS)
        if fmt & PCF_COMPRESSED_METRICS:
            (count,) = self.unpack(order, "h", p)
            raw = self.data[p + 2 : p + 2 + 5 * count]
            return [tuple(b - 0x80 for b in raw[5 * i : 5 * i + 5]) for i in range(count)]
        (count,) = self.unpack(order, "i", p)
        return [self.unpack(order, "5h", p + 4 + 12 * i) for i in range(count)]

    def bitmaps(self):
        """Per glyph: its offset in the bitmap data; the data; the row padding."""
        fmt, order, p = self.table(PCF_BITMAPS)
        # With the most significant bit first, and bytes in that order too or
        # scanned one at a time, the first byte of a row is its left 8 pixels.
        if not fmt & PCF_BIT_MASK or (fmt & PCF_SCAN_UNIT_MASK and not fmt & PCF_BYTE_MASK):
            sys.exit("this PCF bitmap layout is not supported")
        (count,) = self.unpack(order, "i", p)
        offsets = self.unpack(order, "%di" % count, p + 4)
        start = p + 4 + 4 * count + 16
        return offsets, self.data[start:], 1 << (fmt & PCF_GLYPH_PAD_MASK)

    def glyph_indices(self):
        """Code (single byte) to glyph index, None where the font has no glyph."""
        _fmt, order, p = self.table(PCF_BDF_ENCODINGS)
        first, last, byte1_min, byte1_max, _default = self.unpack(order, "5h", p)
        if byte1_min != 0 or byte1_max != 0:
            sys.exit("expected a single-byte encoding")
        indices = self.unpack(order, "%dH" % (last - first + 1), p + 10)
        return {first + i: (None if g == 0xFFFF else g) for i, g in enumerate(indices)}


def read_font_8x16(path):
    """The 256 glyphs as 16 row bytes each, bit 7 the leftmost pixel."""
    pcf = Pcf(gzip.open(path).read())
    ascent = pcf.font_ascent()
    metrics = pcf.metrics()
    offsets, bits, pad = pcf.bitmaps()
    indices = pcf.glyph_indices()
    glyphs = []
    for code in range(256):
        g = indices.get(code)
        if g is None:
            glyphs.append(list(BLANK16))
            continue
        left, right, _width, top, bottom = metrics[g]
        row_bytes = ((right - left + 7) // 8 + pad - 1) // pad * pad
        first_row = ascent - top
        if left < 0 or right > 8 or first_row < 0 or first_row + top + bottom > 16:
            sys.exit("glyph %02X does not fit an 8x16 cell" % code)
        rows = list(BLANK16)
        for r in range(top + bottom):
            rows[first_row + r] = bits[offsets[g] + r * row_bytes] >> left
        glyphs.append(rows)
    return glyphs


def apply_own_glyphs(glyphs):
    # Code 0 is the PC's null character, shown as a space; Terminus puts a
    # placeholder box there.
    glyphs[0x00] = list(BLANK16)
    for code, art in OWN_8X16.items():
        glyphs[code] = from_art(art)


# --- The 8x8 derivative --------------------------------------------------------
#
# Terminus 8x16 has its capitals on rows 2..11 (baseline row 11), the lower
# case body on rows 5..11 and descenders on rows 12..14. The 8x8 cell keeps
# capitals on rows 0..6, the lower case body on rows 2..6 and a descender on
# row 7. Each glyph keeps a fixed number of rows from each band of source
# rows, so that baseline and x-height line up across glyphs, and within a
# band the rows whose loss costs least.

LOWER_CASE = (
    set(range(0x61, 0x7B))  # a..z
    | set(range(0x81, 0x8E)) | {0x91} | set(range(0x93, 0x99)) | {0x9F}
    | set(range(0xA0, 0xA5))  # accented letters
    | {0xE0, 0xE1, 0xE3, 0xE5, 0xE6, 0xE7, 0xEB, 0xED, 0xEE}  # Greek lower case
)
LOWER = [(2, 4, 2), (5, 11, 5), (12, 14, 1)]
# A real descender keeps 2 rows under a body of 4: that reads far better than
# a single descender row (g against q, y against u).
LOWER_DESCENDER = [(2, 4, 2), (5, 11, 4), (12, 14, 2)]
# Symbols that keep within the lower case body take its bands too. Capitals,
# digits and other symbols keep 7 rows above the baseline, from row 2 or, for
# accents and marks that reach higher, from row 0.
UPRIGHT = [(2, 11, 7), (12, 14, 1)]
TALL = [(0, 11, 7), (12, 14, 1)]
# Symbols that reach the bottom row use the whole cell.
WHOLE_CELL = [(0, 15, 8)]

# Box drawing keeps the single line of row 7 on row 4 and the double lines of
# rows 6 and 8 on rows 3 and 5, the same rows for every code, so that the
# lines join from cell to cell.
BOX_ROWS = [0, 2, 4, 6, 7, 8, 10, 12]
# The shades repeat every 2 rows: keeping 8 consecutive rows tiles seamlessly.
SHADE_ROWS = list(range(8))
# Half blocks split at row 8 of 16, which every second row puts at row 4 of 8.
BLOCK_ROWS = list(range(0, 16, 2))


def distance(a, b):
    return bin(a ^ b).count("1")


def selection_cost(rows, kept):
    """Pixels lost by keeping only the rows kept: each dropped row is judged
    against the nearer in likeness of the kept rows just above and below it."""
    cost = 0
    for r in range(16):
        if r in kept:
            continue
        above = [k for k in kept if k < r]
        below = [k for k in kept if k > r]
        neighbour_above = rows[above[-1]] if above else 0
        neighbour_below = rows[below[0]] if below else 0
        cost += min(distance(rows[r], neighbour_above), distance(rows[r], neighbour_below))
    return cost


def strokes(rows):
    """The number of 8-connected pieces of ink. Dropping a row can break a
    diagonal stroke apart, or join a dot to the letter below it."""
    seen = set()
    count = 0
    for start in ((r, c) for r, row in enumerate(rows) for c in range(8) if row >> c & 1):
        if start in seen:
            continue
        count += 1
        stack = [start]
        seen.add(start)
        while stack:
            r, c = stack.pop()
            for rr in (r - 1, r, r + 1):
                for cc in (c - 1, c, c + 1):
                    if 0 <= rr < len(rows) and 0 <= cc < 8 and rows[rr] >> cc & 1:
                        if (rr, cc) not in seen:
                            seen.add((rr, cc))
                            stack.append((rr, cc))
    return count


def spread(bands, kept):
    """How far the kept rows stray from evenly spaced ones: breaks the
    remaining ties, so that a bar among identical rows keeps its place."""
    total = 0.0
    i = 0
    for first, last, count in bands:
        step = (last - first + 1) / count
        for j in range(count):
            ideal = first + (j + 0.5) * step - 0.5
            total += (kept[i] - ideal) ** 2
            i += 1
    return total


def best_rows(rows, bands):
    pieces = strokes(rows)
    choices = [itertools.combinations(range(f, l + 1), n) for f, l, n in bands]
    best = None
    for parts in itertools.product(*choices):
        kept = [r for part in parts for r in part]
        cost = selection_cost(rows, kept) + 2 * abs(strokes([rows[r] for r in kept]) - pieces)
        score = (cost, spread(bands, kept))
        if best is None or score < best[0]:
            best = (score, kept)
    return best[1]


def ink_rows(rows):
    return [r for r in range(16) if rows[r]]


def is_box_drawing(code):
    return 0xB3 <= code <= 0xDA


def bands_for(code, rows):
    ink = ink_rows(rows)
    if rows[15] or (ink[0] <= 1 and ink[-1] >= 12):
        return WHOLE_CELL
    if code in LOWER_CASE or ink[0] >= 5:
        descender = sum(1 for r in (12, 13, 14) if rows[r])
        return LOWER_DESCENDER if descender >= 2 else LOWER
    return TALL if ink[0] <= 1 else UPRIGHT


def rows_for_8x8(code, rows):
    if 0xB0 <= code <= 0xB2:
        return SHADE_ROWS
    if is_box_drawing(code):
        return BOX_ROWS
    if 0xDB <= code <= 0xDF:
        return BLOCK_ROWS
    if not any(rows):
        return list(range(8))
    return best_rows(rows, bands_for(code, rows))


def derive_font_8x8(glyphs16):
    glyphs = [[rows[r] for r in rows_for_8x8(code, rows)] for code, rows in enumerate(glyphs16)]
    for code, art in OWN_8X8.items():
        glyphs[code] = from_art(art)
    return glyphs


# --- Code page 437 to Unicode --------------------------------------------------
#
# Codes 1..31 and 127 are the PC's graphic symbols, as its display shows
# them; code 0 shows as a space.

CP437 = [
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
] + list(range(0x20, 0x7F)) + [
    0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
]
assert len(CP437) == 256


# --- Output --------------------------------------------------------------------

HEADER = """\
// Generated by platform/fonts/generate.py from {source}.
// Do not edit: change the generator and run it again.
// clang-format off
#include "platform/fonts.h"

namespace host {{
"""


def hex_bytes(values):
    return ", ".join("0x%02X" % v for v in values) + ","


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_PCF
    glyphs16 = read_font_8x16(source)
    apply_own_glyphs(glyphs16)
    glyphs8 = derive_font_8x8(glyphs16)

    out = [HEADER.format(source=source.rsplit("/", 1)[-1])]
    out.append("// PC console 8x8, derived from Terminus (OFL-1.1): two glyphs a line.")
    out.append("const std::array<std::uint8_t, 256 * 8> kFont8x8 = {")
    for code in range(0, 256, 2):
        line = hex_bytes(glyphs8[code] + glyphs8[code + 1])
        out.append("  %s  // %02X %02X" % (line, code, code + 1))
    out.append("};")
    out.append("")
    own = " and ".join("%02X" % code for code in sorted(OWN_8X16))
    out.append("// The 8x16 glyphs of Terminus (OFL-1.1), one a line. Code 00 is blank;")
    out.append("// codes %s, which its IBM-437 build lacks, are drawn in its style." % own)
    out.append("const std::array<std::uint8_t, 256 * 16> kFont8x16 = {")
    for code in range(256):
        out.append("  %s  // %02X" % (hex_bytes(glyphs16[code]), code))
    out.append("};")
    out.append("")
    out.append("// Codes 01..1F and 7F are the PC's graphic symbols; code 00 shows as a space.")
    out.append("const std::array<char32_t, 256> kCp437ToUnicode = {")
    for code in range(0, 256, 8):
        line = ", ".join("0x%04X" % u for u in CP437[code : code + 8]) + ","
        out.append("  %s  // %02X" % (line, code))
    out.append("};")
    out.append("")
    out.append("}  // namespace host")
    print("\n".join(out))


if __name__ == "__main__":
    main()
