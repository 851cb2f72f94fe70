#!/usr/bin/python3
"""Makes src/html/page_font.inc: the font that zelto-html's page carries.

The page draws every glyph of code page 437 from a font of its own, so that
a phone or a browser without the board's fonts still shows the bulletin's
boxes and blocks on one grid. This takes DejaVu Sans Mono from Debian's
fonts-dejavu-core, keeps the glyphs of code page 437 alone (pyftsubset of
python3-fonttools), stores them as WOFF2 (python3-brotli), and writes them
as one base64 string for the program to put in the page: the build of the
program needs no Python, and the tree holds the result.

    tools/make_page_font.py [FONT] [OUT]

It fails when the font lacks any glyph of code page 437.
"""
import base64
import hashlib
import io
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
OUT = "src/html/page_font.inc"

# What the PC shows for the control bytes 0x01-0x1F and 0x7F; the rest of
# code page 437 as Python's codec knows it. 0x00 is shown as a space.
CONTROLS = "\u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b\u263c" \
           "\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc"


def code_page_437():
    chars = {" "}
    chars.update(CONTROLS)
    chars.update(chr(c) for c in range(0x20, 0x7F))
    chars.add("\u2302")
    chars.update(bytes(range(0x80, 0x100)).decode("cp437"))
    return sorted(chars)


def main():
    font_path = sys.argv[1] if len(sys.argv) > 1 else FONT
    out_path = sys.argv[2] if len(sys.argv) > 2 else OUT
    chars = code_page_437()
    font = TTFont(font_path)
    cmap = font.getBestCmap()
    missing = [c for c in chars if ord(c) not in cmap]
    if missing:
        sys.exit("make_page_font: %s lacks %s" % (font_path, " ".join("U+%04X" % ord(c) for c in missing)))

    options = subset.Options()
    options.flavor = "woff2"
    options.layout_features = []  # one glyph per cell: no ligatures, no kerning
    options.hinting = False       # the browsers' own rasterisers do well without
    options.name_IDs = [0, 1, 2, 3, 4, 5, 6, 13, 14]  # the copyright and licence stay in the font
    options.name_languages = [0x0409]
    options.notdef_outline = True
    options.recalc_timestamp = False  # the same font gives the same bytes
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=[ord(c) for c in chars])
    subsetter.subset(font)
    buffer = io.BytesIO()
    subset.save_font(font, buffer, options)
    woff2 = buffer.getvalue()
    text = base64.b64encode(woff2).decode("ascii")

    with open(font_path, "rb") as source:
        digest = hashlib.sha256(source.read()).hexdigest()
    lines = [
        "// Made by tools/make_page_font.py: do not edit. The glyphs of code page 437",
        "// of DejaVu Sans Mono (Debian's fonts-dejavu-core), as WOFF2 in base64.",
        "// Bitstream Vera licence, DejaVu changes in the public domain: see LICENSE.",
        "// From %s, SHA-256 %s." % (font_path.rsplit("/", 1)[-1], digest),
        "// %d bytes of WOFF2, %d glyphs." % (len(woff2), len(chars)),
    ]
    for start in range(0, len(text), 96):
        lines.append('"%s"' % text[start:start + 96])
    with open(out_path, "w", encoding="ascii") as out:
        out.write("\n".join(lines) + "\n")
    print("make_page_font: %s: %d bytes of WOFF2, %d of base64" % (out_path, len(woff2), len(text)))


if __name__ == "__main__":
    main()
