// Receipt-like pages: lines of Chinese, Latin letters, digits and punctuation in a CJK font the
// document names but does not embed, and the same lines drawn with a font file embedded, glyph by
// glyph at the same places, as the reference of what a renderer should draw for them.
#pragma once

#include <string>
#include <vector>

struct PlacedChar {
  wchar_t ch;
  unsigned glyph;     // in face 0 of the reference font file
  int advance;        // thousandths of the font size
};
using PlacedLine = std::vector<PlacedChar>;

// Where the lines lie, in points from the top left corner of the page.
constexpr float kCjkTextSize = 20;
constexpr float kCjkTextLeft = 10;
constexpr float kCjkFirstBaseline = 30;
constexpr float kCjkLineStep = 30;
constexpr float kCjkPageWidth = 520;

// Each character's glyph and advance in face 0 of the font file (a TrueType file or collection);
// false when the file cannot be read or lacks a character.
bool PlaceCjkText(const std::string& fontFile, const std::vector<std::wstring>& lines,
                  std::vector<PlacedLine>* placed);

// A page whose lines are shown in the font baseFont (the bytes of its PDF name, unescaped), not
// embedded, of the character collection ordering ("GB1" through UniGB-UCS2-H, "CNS1" through
// UniCNS-UCS2-H), or, for an empty ordering, through Identity-H with codes of its own and a
// ToUnicode map, as documents naming a system font do. Each character advances as placed.
bool MakeNonEmbeddedCjkPdf(const std::string& path, const std::string& baseFont, const std::string& ordering,
                           const std::vector<PlacedLine>& lines);
// The same page with the font file embedded, its glyphs named directly.
bool MakeEmbeddedCjkPdf(const std::string& path, const std::string& fontFile, const std::vector<PlacedLine>& lines);
