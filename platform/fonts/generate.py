#!/usr/bin/env python3
"""Prints platform/fonts.cpp, the PC's ROM fonts in code page 437.

The glyphs are taken from the VGA-style console fonts of Debian's
console-setup-linux package, /usr/share/consolefonts/*-VGA8.psf.gz (8x8) and
*-VGA16.psf.gz (8x16). Those fonts are in the Linux console's PSF format and
carry a Unicode table; each code of code page 437 is looked up by its Unicode
character in a list of those fonts, in order. The few 8x8 glyphs that none of
them has, or has only in a shape that does not fit, are drawn here. See
LICENSE beside this script.

Needs only Python 3 and its standard library. From the repository's top
folder:

    apt-get install console-setup-linux
    python3 platform/fonts/generate.py > platform/fonts.cpp

An optional argument names another folder holding the same font files.
"""

import gzip
import struct
import sys

DEFAULT_FOLDER = "/usr/share/consolefonts"

# The fonts to look a character up in, first to last. These faces share one
# drawing of the letters, in both sizes. The 512-glyph Uni2 has nearly all of
# code page 437; FullGreek adds the box pieces with double lines and the
# triangles and, in 8x16, the symbols of the control codes. Left out on
# purpose: the Lat2, Lat38, Arabic and Hebrew VGA8 faces draw their 8x8
# letters differently, Lat7's sit a row lower and CyrKoi's box lines are one
# pixel wide, so a glyph from them would not match the rest.
FACES = ["Uni2", "Uni1", "Lat15", "FullGreek", "FullCyrSlav", "Greek", "CyrSlav"]

# None of the fonts has the pointers U+25BA and U+25C4 that code page 437 has
# at 10h and 11h; the PC draws them as solid triangles, which the fonts have
# as U+25B6 and U+25C0.
STAND_INS = {0x25BA: 0x25B6, 0x25C4: 0x25C0}

# The null character, the space and the no-break space show as blank cells.
BLANK_CODES = (0x00, 0x20, 0xFF)

# 8x8 glyphs drawn here in the style of the fonts: strokes two pixels wide,
# capitals on rows 0..6, the lower case body on rows 2..6, row 7 left blank
# but for descenders. They follow the shapes of the same codes in 8x16.
#
# Peseta, reversed not, infinity, intersection and identical-to: none of the
# 8x8 fonts has them.
#
# The Greek letters at E0h..EEh: the 8x8 fonts have glyphs for them, but
# these show other characters (their pi is the identical-to sign, their
# gamma and capital sigma are box-drawing pieces, their alpha is the sharp
# s), so only sharp s and micro (E1h, E6h) are taken from the fonts.
#
# The box-drawing pieces that join single and double lines: the one font
# that has them in 8x8 (FullGreek) draws their lines one pixel wide, so they
# would not meet the single lines of the other pieces (columns 3-4 across,
# row 4 along) nor the double ones (columns 2-3 and 5-6, rows 2 and 4). They
# are drawn here on those same columns and rows.
OWN_8X8 = {
    0x9E: [  # peseta sign
        "######..", ".##..##.", ".#####..", ".##...#.",
        ".##.####", ".##..##.", "####..##", "........",
    ],
    0xA9: [  # reversed not sign
        "........", "........", "........", "#######.",
        "##......", "##......", "........", "........",
    ],
    0xEC: [  # infinity
        "........", "........", ".###.##.", "##.##.##",
        "##.##.##", ".##.###.", "........", "........",
    ],
    0xEF: [  # intersection
        "........", ".#####..", "##...##.", "##...##.",
        "##...##.", "##...##.", "##...##.", "........",
    ],
    0xF0: [  # identical to
        "........", "#######.", "........", "#######.",
        "........", "#######.", "........", "........",
    ],
    0xE0: [  # alpha
        "........", "........", ".###.##.", "##..##..",
        "##..##..", "##..##..", ".###.##.", "........",
    ],
    0xE2: [  # capital gamma
        "#######.", ".##...#.", ".##.....", ".##.....",
        ".##.....", ".##.....", "####....", "........",
    ],
    0xE3: [  # pi
        "........", "........", "#######.", ".##.##..",
        ".##.##..", ".##.##..", ".##..##.", "........",
    ],
    0xE4: [  # capital sigma
        "#######.", "##...##.", ".##.....", "..##....",
        ".##.....", "##...##.", "#######.", "........",
    ],
    0xE5: [  # sigma
        "........", "........", ".######.", "##..##..",
        "##..##..", "##..##..", ".####...", "........",
    ],
    0xE7: [  # tau
        "........", "........", ".######.", "...##...",
        "...##...", "...##...", "....###.", "........",
    ],
    0xE8: [  # capital phi
        "...#....", ".#####..", "##.#.##.", "##.#.##.",
        "##.#.##.", ".#####..", "...#....", "........",
    ],
    0xE9: [  # capital theta
        ".#####..", "##...##.", "##...##.", "#######.",
        "##...##.", "##...##.", ".#####..", "........",
    ],
    0xEA: [  # capital omega
        ".#####..", "##...##.", "##...##.", "##...##.",
        ".##.##..", ".##.##..", "###.###.", "........",
    ],
    0xEB: [  # delta
        "..####..", ".##..##.", "..##....", ".#####..",
        "##...##.", "##...##.", ".#####..", "........",
    ],
    0xED: [  # phi
        "........", "........", ".##.##..", "##.#.##.",
        "##.#.##.", ".#####..", "...#....", "...#....",
    ],
    0xEE: [  # epsilon
        "........", "........", ".#####..", "##......",
        ".####...", "##......", ".#####..", "........",
    ],
    0xB5: [  # single vertical and double left
        "...##...", "...##...", "#####...", "...##...",
        "#####...", "...##...", "...##...", "...##...",
    ],
    0xB6: [  # double vertical and single left
        "..##.##.", "..##.##.", "..##.##.", "..##.##.",
        "####.##.", "..##.##.", "..##.##.", "..##.##.",
    ],
    0xB7: [  # down double and left single
        "........", "........", "........", "........",
        "#######.", "..##.##.", "..##.##.", "..##.##.",
    ],
    0xB8: [  # down single and left double
        "........", "........", "#####...", "...##...",
        "#####...", "...##...", "...##...", "...##...",
    ],
    0xBD: [  # up double and left single
        "..##.##.", "..##.##.", "..##.##.", "..##.##.",
        "#######.", "........", "........", "........",
    ],
    0xBE: [  # up single and left double
        "...##...", "...##...", "#####...", "...##...",
        "#####...", "........", "........", "........",
    ],
    0xC6: [  # single vertical and double right
        "...##...", "...##...", "...#####", "...##...",
        "...#####", "...##...", "...##...", "...##...",
    ],
    0xC7: [  # double vertical and single right
        "..##.##.", "..##.##.", "..##.##.", "..##.##.",
        "..##.###", "..##.##.", "..##.##.", "..##.##.",
    ],
    0xCF: [  # up single and double horizontal
        "...##...", "...##...", "########", "........",
        "########", "........", "........", "........",
    ],
    0xD0: [  # up double and single horizontal
        "..##.##.", "..##.##.", "..##.##.", "..##.##.",
        "########", "........", "........", "........",
    ],
    0xD1: [  # down single and double horizontal
        "........", "........", "########", "........",
        "########", "...##...", "...##...", "...##...",
    ],
    0xD2: [  # down double and single horizontal
        "........", "........", "........", "........",
        "########", "..##.##.", "..##.##.", "..##.##.",
    ],
    0xD3: [  # up double and right single
        "..##.##.", "..##.##.", "..##.##.", "..##.##.",
        "..######", "........", "........", "........",
    ],
    0xD4: [  # up single and right double
        "...##...", "...##...", "...#####", "...##...",
        "...#####", "........", "........", "........",
    ],
    0xD5: [  # down single and right double
        "........", "........", "...#####", "...##...",
        "...#####", "...##...", "...##...", "...##...",
    ],
    0xD6: [  # down double and right single
        "........", "........", "........", "........",
        "..######", "..##.##.", "..##.##.", "..##.##.",
    ],
    0xD7: [  # double vertical and single horizontal
        "..##.##.", "..##.##.", "..##.##.", "..##.##.",
        "########", "..##.##.", "..##.##.", "..##.##.",
    ],
    0xD8: [  # single vertical and double horizontal
        "...##...", "...##...", "########", "...##...",
        "########", "...##...", "...##...", "...##...",
    ],
}

# The 8x16 fonts together have every glyph; nothing is drawn for them.
OWN_8X16 = {}


def from_art(art):
    return [int(row.replace(".", "0").replace("#", "1"), 2) for row in art]


# --- PSF fonts -----------------------------------------------------------------
#
# A PSF (version 1) font is a 4-byte header (magic 36h 04h, a mode byte, the
# glyph height), 256 or 512 glyphs of one byte per row, then, if the mode says
# so, a Unicode table: for each glyph, 16-bit code points ended by FFFFh, in
# which FFFEh starts sequences of combining characters up to the end.

PSF1_MAGIC = b"\x36\x04"
PSF1_MODE512 = 0x01
PSF1_MODEHASTAB = 0x02
PSF1_MODESEQ = 0x04
PSF1_SEPARATOR = 0xFFFF
PSF1_STARTSEQ = 0xFFFE


class Psf:
    """The glyphs of a PSF font and the character each was drawn for."""

    def __init__(self, path):
        data = gzip.open(path).read()
        if data[:2] != PSF1_MAGIC:
            sys.exit("%s: not a PSF version 1 font" % path)
        mode, self.height = data[2], data[3]
        count = 512 if mode & PSF1_MODE512 else 256
        if not mode & (PSF1_MODEHASTAB | PSF1_MODESEQ):
            sys.exit("%s: the font has no Unicode table" % path)
        size = self.height
        self.glyphs = [list(data[4 + i * size : 4 + (i + 1) * size]) for i in range(count)]
        self.glyph_of = {}
        offset = 4 + count * self.height
        for index in range(count):
            entry = []
            while True:
                (code,) = struct.unpack_from("<H", data, offset)
                offset += 2
                if code == PSF1_SEPARATOR:
                    break
                entry.append(code)
            if PSF1_STARTSEQ in entry:
                entry = entry[: entry.index(PSF1_STARTSEQ)]
            # The first character of an entry is the one the glyph was drawn
            # for. The rest look the same, or are shown with it for want of a
            # glyph of their own (a double line as a single one, a triangle as
            # an arrow); only the first counts here, so that for the others a
            # later font with the real glyph is asked.
            if entry:
                self.glyph_of.setdefault(entry[0], index)

    def glyph(self, unicode):
        index = self.glyph_of.get(unicode)
        return None if index is None else self.glyphs[index]


def load_faces(folder, height):
    fonts = []
    for face in FACES:
        name = "%s-VGA%d" % (face, height)
        font = Psf("%s/%s.psf.gz" % (folder, name))
        if font.height != height:
            sys.exit("%s: glyphs are %d rows, not %d" % (name, font.height, height))
        fonts.append((name, font))
    return fonts


def look_up(fonts, code):
    """The glyph for a code from the first font that has its character, or
    failing that its stand-in; with the font's name. None if none has it."""
    wanted = [CP437[code]]
    if CP437[code] in STAND_INS:
        wanted.append(STAND_INS[CP437[code]])
    for unicode in wanted:
        for name, font in fonts:
            rows = font.glyph(unicode)
            if rows is not None:
                return rows, name
    return None


def join_half_blocks(glyphs, sources):
    """Makes the lower half block (DCh) the exact complement of the upper
    half (DFh). In the 8x16 fonts the upper half ends at row 6 and the lower
    one starts at row 8, so a picture built from the two has a blank line
    through it; the lower half is made to start at row 7."""
    lower = [0xFF ^ row for row in glyphs[0xDF]]
    if lower != glyphs[0xDC]:
        glyphs[0xDC] = lower
        sources[0xDC] += ", made to meet DF"


def build_font(folder, height, own):
    """The 256 glyphs of one height, and for each the font it came from."""
    fonts = load_faces(folder, height)
    glyphs, sources, missing = [], [], []
    for code in range(256):
        if code in BLANK_CODES:
            found = [0] * height, "blank"
        elif code in own:
            found = from_art(own[code]), "drawn here"
        else:
            found = look_up(fonts, code)
            if found is None:
                missing.append(code)
                found = [0] * height, "missing"
        glyphs.append(found[0])
        sources.append(found[1])
    if missing:
        sys.exit("no %d-row glyph for codes %s" % (height, " ".join("%02X" % c for c in missing)))
    join_half_blocks(glyphs, sources)
    return glyphs, sources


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
// Generated by platform/fonts/generate.py from the VGA console fonts of
// Debian's console-setup-linux (public domain; see platform/fonts/LICENSE).
// Do not edit: change the generator and run it again.
// clang-format off
#include "platform/fonts.h"

namespace pc {
"""


def hex_bytes(values):
    return ", ".join("0x%02X" % v for v in values) + ","


def font_table(name, height, glyphs, sources):
    out = ["const std::array<std::uint8_t, 256 * %d> %s = {" % (height, name)]
    for code in range(256):
        out.append("  %s  // %02X %s" % (hex_bytes(glyphs[code]), code, sources[code]))
    out.append("};")
    out.append("")
    return out


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_FOLDER
    glyphs8, sources8 = build_font(folder, 8, OWN_8X8)
    glyphs16, sources16 = build_font(folder, 16, OWN_8X16)

    out = [HEADER]
    out.append("// The 8x8 glyphs, one a line, with the font each comes from.")
    out += font_table("kFont8x8", 8, glyphs8, sources8)
    out.append("// The 8x16 glyphs, one a line, with the font each comes from.")
    out += font_table("kFont8x16", 16, glyphs16, sources16)
    out.append("// Codes 01..1F and 7F are the PC's graphic symbols; code 00 shows as a space.")
    out.append("const std::array<char32_t, 256> kCp437ToUnicode = {")
    for code in range(0, 256, 8):
        line = ", ".join("0x%04X" % u for u in CP437[code : code + 8]) + ","
        out.append("  %s  // %02X" % (line, code))
    out.append("};")
    out.append("")
    out.append("}  // namespace pc")
    print("\n".join(out))


if __name__ == "__main__":
    main()
