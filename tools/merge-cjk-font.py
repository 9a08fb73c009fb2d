#!/usr/bin/python3
"""Makes the renderer's CJK font: one face of a base font (which has Latin letters, digits and
punctuation beside its ideographs) with every character it lacks taken from a second font
(rarer ideographs, vertical punctuation), scaled to the base font's units. The renderer draws a
font that a PDF names but does not embed with one font file and no per-glyph fallback, so the
characters of both have to be in one face.

  merge-cjk-font.py BASE.ttc FACE_INDEX EXTRA.ttf OUT.ttf
"""
import copy
import sys

from fontTools.ttLib import TTFont
from fontTools.ttLib.tables import ttProgram


def copy_glyph(base, extra, name, scale, added):
    """Copies glyph name of extra into base (components first) and returns its name in base."""
    if name in added:
        return added[name]
    new_name = "merged." + name
    added[name] = new_name
    glyph = copy.deepcopy(extra["glyf"][name])
    glyph.expand(extra["glyf"])
    if glyph.isComposite():
        for component in glyph.components:
            component.glyphName = copy_glyph(base, extra, component.glyphName, scale, added)
            component.x = round(component.x * scale)
            component.y = round(component.y * scale)
    elif glyph.numberOfContours > 0:
        glyph.coordinates.scale((scale, scale))
        glyph.coordinates.toInt()
    # The extra font's instructions call functions of its own program, which the base font lacks.
    if hasattr(glyph, "program"):
        glyph.program = ttProgram.Program()
        glyph.program.fromBytecode(b"")
    base["glyf"].glyphs[new_name] = glyph
    base.getGlyphOrder().append(new_name)
    advance, lsb = extra["hmtx"][name]
    base["hmtx"][new_name] = (round(advance * scale), round(lsb * scale))
    if "vmtx" in base:
        if "vmtx" in extra and name in extra["vmtx"].metrics:
            height, tsb = extra["vmtx"][name]
            base["vmtx"][new_name] = (round(height * scale), round(tsb * scale))
        else:
            base["vmtx"][new_name] = (base["head"].unitsPerEm, 0)
    return new_name


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    base_path, face, extra_path, out_path = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    base = TTFont(base_path, fontNumber=face)
    extra = TTFont(extra_path)
    scale = base["head"].unitsPerEm / extra["head"].unitsPerEm
    base_map = base.getBestCmap()
    extra_map = extra.getBestCmap()
    # The glyf table writes its glyphs in the order of this list, which grows below.
    base["glyf"].glyphOrder = base.getGlyphOrder()
    added = {}
    new_chars = {}
    for code, name in sorted(extra_map.items()):
        if code not in base_map and name != ".notdef":
            new_chars[code] = copy_glyph(base, extra, name, scale, added)
    base.setGlyphOrder(base.getGlyphOrder())
    for table in base["cmap"].tables:
        if not table.isUnicode():
            continue
        for code, name in new_chars.items():
            if table.format == 4 and code > 0xFFFF:
                continue
            table.cmap[code] = name
    # Glyph names would only grow the file.
    base["post"].formatType = 3.0
    if "FFTM" in base:
        del base["FFTM"]
    base.save(out_path)
    print(f"{len(new_chars)} characters ({len(added)} glyphs) added from {extra_path}")


if __name__ == "__main__":
    main()
