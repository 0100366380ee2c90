"""Makes the page's font at build time: the glyphs of code page 932 (every character the
game's cells can hold) taken from the installed Gothic font into a WOFF2 file, and a
module that names it with its content's hash, so that a browser may keep it for good.

The font's licence asks that a font made from it carries neither the original's name as
its file or font name and that it goes out with the licence: the names are replaced here
and the build installs the licence beside the file.

Usage: make_web_font.py SOURCE.ttf OUT.woff2 OUT-module.js"""

import sys

from fontTools import subset
from fontTools.ttLib import TTFont

FAMILY = "Pekemaru Gothic"
POSTSCRIPT = "PekemaruGothic"


def code_page_932():
    chars = {chr(b) for b in range(0x20, 0x7F)}
    chars |= {bytes([b]).decode("cp932") for b in range(0xA1, 0xE0)}
    for lead in list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD)):
        for trail in range(0x40, 0xFD):
            try:
                chars.add(bytes([lead, trail]).decode("cp932"))
            except UnicodeDecodeError:
                pass
    return sorted(ord(c) for c in chars)


def content_hash(data):
    """The server's validator of a file (classroom/static_files.cpp): 64-bit FNV-1a."""
    value = 0xCBF29CE484222325
    for byte in data:
        value = ((value ^ byte) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return f"{value:016x}"


def rename(font):
    # Family, subfamily kept, unique name, full name, PostScript name, typographic family.
    names = {1: FAMILY, 3: POSTSCRIPT + "-Regular", 4: FAMILY, 6: POSTSCRIPT, 16: FAMILY,
             18: FAMILY}
    table = font["name"]
    for record in list(table.names):
        if record.nameID in names:
            table.setName(names[record.nameID], record.nameID, record.platformID,
                          record.platEncID, record.langID)


def main(source, out_font, out_module):
    options = subset.Options()
    options.flavor = "woff2"
    # The browser's rasteriser hints by itself; the font's own hints double its size.
    options.hinting = False
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    font = TTFont(source, recalcTimestamp=False)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=code_page_932())
    subsetter.subset(font)
    rename(font)
    font.flavor = "woff2"
    font.save(out_font)  # the source's own date: the same source makes the same bytes
    with open(out_font, "rb") as f:
        digest = content_hash(f.read())
    with open(out_module, "w", encoding="utf-8") as f:
        f.write("// Made by the build: the page's font, named by its content's hash.\n")
        f.write(f"export const FONT_URL = '/font/gothic.woff2?v={digest}';\n")
        f.write(f"export const FONT_FAMILY = '{FAMILY}';\n")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
