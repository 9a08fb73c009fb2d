/*
 * Builds one-page PDF test files from lines of text. PlaceCjkText measures each character's glyph
 * and advance with FreeType. The two Make functions then put the same placed lines into a page
 * whose font is either only named or embedded. Objects are strings numbered in list order from 1:
 * catalog, page tree, page, contents, then the font objects from 5. Every reference written
 * depends on that order. WritePdf adds the cross-reference table and trailer.
 */
#include "standins/pdftest/cjk_text_fixtures.h"

#include <cstdio>
#include <map>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include "foundation/files.h"
#include "foundation/text.h"

namespace {

// A FreeType library of its own for each face. face_ stays null when the file cannot be parsed.
// The bytes must outlive the object, because a memory face reads from them.
class FreeTypeFace {
 public:
  explicit FreeTypeFace(const ByteArray& file) {
    if (FT_Init_FreeType(&library_) != 0) return;
    if (FT_New_Memory_Face(library_, file.data(), static_cast<FT_Long>(file.size()), 0, &face_) != 0) face_ = nullptr;
  }
  ~FreeTypeFace() {
    // The face is released before the library that made it.
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }
  FreeTypeFace(const FreeTypeFace&) = delete;
  FreeTypeFace& operator=(const FreeTypeFace&) = delete;
  FT_Face get() const { return face_; }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// A two-byte code as a PDF hex string.
std::string HexCode(unsigned value) {
  char text[8];
  // Only the low 16 bits are kept, so a code of 0x12345 is written as <2345>.
  snprintf(text, sizeof text, "<%04X>", value & 0xFFFF);
  return text;
}

// A PDF name: bytes outside the printable range and the delimiters are written as #XX.
std::string PdfName(const std::string& bytes) {
  std::string name = "/";
  for (unsigned char c : bytes) {
    // A space becomes #20, so "A B" gives /A#20B.
    if (c < 0x21 || c > 0x7E || std::string("()<>[]{}/%#").find(static_cast<char>(c)) != std::string::npos) {
      char escaped[4];
      snprintf(escaped, sizeof escaped, "#%02X", c);
      name += escaped;
    } else {
      name += static_cast<char>(c);
    }
  }
  return name;
}

float PageHeight(const std::vector<PlacedLine>& lines) {
  // One line step for each line below the first baseline: 3 lines give 30 + 30 * 3 = 120 points.
  return kCjkFirstBaseline + kCjkLineStep * static_cast<float>(lines.size());
}

// Shows each line from its own start, every character advancing by its placed advance: the fonts'
// widths all stay at 1000 and the TJ adjustments take the rest off.
std::string TextContent(const std::vector<PlacedLine>& lines, unsigned (*code)(const PlacedChar&, void*), void* user) {
  std::string content = "BT /F1 " + std::to_string(static_cast<int>(kCjkTextSize)) + " Tf " +
                        std::to_string(static_cast<int>(kCjkTextLeft)) + " " +
                        std::to_string(static_cast<int>(PageHeight(lines) - kCjkFirstBaseline)) + " Td\n";
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) content += "0 -" + std::to_string(static_cast<int>(kCjkLineStep)) + " Td\n";
    content += "[";
    // At a size of 20, a placed advance of 600 gives an adjustment of 400, so the pen moves (1000
    // - 400) / 1000 * 20 = 12 points.
    for (const PlacedChar& c : lines[i]) content += HexCode(code(c, user)) + " " + std::to_string(1000 - c.advance) + " ";
    content += "] TJ\n";
  }
  return content + "ET";
}

std::string Stream(const std::string& dictionary, const std::string& data) {
  return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

bool WritePdf(const std::string& path, const std::vector<std::string>& objects) {
  // A header line, then a comment line of non-ASCII bytes.
  std::string pdf = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  int number = 1;
  for (const std::string& object : objects) {
    offsets.push_back(pdf.size());
    // offsets records the byte position of each object's header, which the cross-reference table
    // needs.
    pdf += std::to_string(number++) + " 0 obj\n" + object + "\nendobj\n";
  }
  size_t xref = pdf.size();
  // Entry 0 is the free-list head, so Size is the object count plus 1.
  pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char entry[32];
    // Each entry is exactly 20 bytes, including the space before the newline.
    snprintf(entry, sizeof entry, "%010u 00000 n \n", static_cast<unsigned>(offset));
    pdf += entry;
  }
  // /Root 1 0 R needs the catalog to be the first object.
  pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return WriteWholeFile(path, ByteArray(pdf.begin(), pdf.end()));
}

// Catalog, page tree, page, contents and the font's objects from number 5 on.
std::vector<std::string> PageObjects(const std::vector<PlacedLine>& lines, const std::string& content) {
  char box[64];
  snprintf(box, sizeof box, "[0 0 %d %d]", static_cast<int>(kCjkPageWidth), static_cast<int>(PageHeight(lines)));
  return {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      std::string("<< /Type /Page /Parent 2 0 R /MediaBox ") + box +
          " /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
      Stream("", content),
  };
}

unsigned UnicodeCode(const PlacedChar& c, void*) { return static_cast<unsigned>(c.ch); }
unsigned GlyphCode(const PlacedChar& c, void*) { return c.glyph; }
unsigned OwnCode(const PlacedChar& c, void* user) {
  auto& codes = *static_cast<std::map<wchar_t, unsigned>*>(user);
  // Numbers characters in the order they first appear, starting at 1, and reuses the code for a
  // repeat. In "ABA", A gets 1 and B gets 2.
  return codes.emplace(c.ch, static_cast<unsigned>(codes.size() + 1)).first->second;
}

const char kDescriptorMetrics[] = "/Flags 6 /FontBBox [-100 -200 1100 900] /ItalicAngle 0 /Ascent 880 /Descent -120 "
                                  "/CapHeight 700 /StemV 80";

}  // namespace

bool PlaceCjkText(const std::string& fontFile, const std::vector<std::wstring>& lines,
                  std::vector<PlacedLine>* placed) {
  placed->clear();
  ByteArray file;
  if (!ReadFileBytes(fontFile, &file)) return false;
  FreeTypeFace face(file);
  if (!face.get()) return false;
  for (const std::wstring& text : lines) {
    PlacedLine line;
    for (wchar_t ch : text) {
      FT_UInt glyph = FT_Get_Char_Index(face.get(), static_cast<FT_ULong>(ch));
      FT_Fixed advance = 0;
      // Glyph 0 means the face lacks the character. placed keeps the lines finished so far.
      if (glyph == 0 || FT_Get_Advance(face.get(), glyph, FT_LOAD_NO_SCALE, &advance) != 0) return false;
      int units = face.get()->units_per_EM;
      // Font units rounded to thousandths of the size: with 2048 units, an advance of 1024 gives
      // (1024000 + 1024) / 2048 = 500.
      line.push_back({ch, glyph, static_cast<int>((advance * 1000 + units / 2) / units)});
    }
    placed->push_back(line);
  }
  return true;
}

bool MakeNonEmbeddedCjkPdf(const std::string& path, const std::string& baseFont, const std::string& ordering,
                           const std::vector<PlacedLine>& lines) {
  std::map<wchar_t, unsigned> ownCodes;
  // The content must be built first: OwnCode fills ownCodes while it runs, and the ToUnicode map
  // below is written from that map.
  std::string content = ordering.empty() ? TextContent(lines, OwnCode, &ownCodes) : TextContent(lines, UnicodeCode, nullptr);
  std::vector<std::string> objects = PageObjects(lines, content);
  std::string name = PdfName(baseFont);
  if (ordering.empty()) {
    std::string map = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
                      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n" +
                      std::to_string(ownCodes.size()) + " beginbfchar\n";
    for (const auto& [ch, code] : ownCodes) map += HexCode(code) + " " + HexCode(static_cast<unsigned>(ch)) + "\n";
    map += "endbfchar\nendcmap CMapName currentdict /CMap defineresource pop end end";
    objects.push_back("<< /Type /Font /Subtype /Type0 /BaseFont " + name +
                      " /Encoding /Identity-H /DescendantFonts [6 0 R] /ToUnicode 8 0 R >>");
    objects.push_back("<< /Type /Font /Subtype /CIDFontType2 /BaseFont " + name +
                      " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                      " /FontDescriptor 7 0 R /DW 1000 >>");
    objects.push_back("<< /Type /FontDescriptor /FontName " + name + " " + kDescriptorMetrics + " >>");
    objects.push_back(Stream("", map));
  } else {
    // Any ordering other than "GB1" takes the CNS1 encoding.
    std::string encoding = ordering == "GB1" ? "/UniGB-UCS2-H" : "/UniCNS-UCS2-H";
    objects.push_back("<< /Type /Font /Subtype /Type0 /BaseFont " + name + " /Encoding " + encoding +
                      " /DescendantFonts [6 0 R] >>");
    objects.push_back("<< /Type /Font /Subtype /CIDFontType0 /BaseFont " + name +
                      " /CIDSystemInfo << /Registry (Adobe) /Ordering (" + ordering +
                      ") /Supplement 2 >> /FontDescriptor 7 0 R /DW 1000 >>");
    objects.push_back("<< /Type /FontDescriptor /FontName " + name + " " + kDescriptorMetrics + " >>");
  }
  return WritePdf(path, objects);
}

bool MakeEmbeddedCjkPdf(const std::string& path, const std::string& fontFile, const std::vector<PlacedLine>& lines) {
  ByteArray file;
  if (!ReadFileBytes(fontFile, &file)) return false;
  std::vector<std::string> objects = PageObjects(lines, TextContent(lines, GlyphCode, nullptr));
  objects.push_back("<< /Type /Font /Subtype /Type0 /BaseFont /Reference /Encoding /Identity-H"
                    " /DescendantFonts [6 0 R] >>");
  objects.push_back("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Reference"
                    " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                    " /FontDescriptor 7 0 R /DW 1000 /CIDToGIDMap /Identity >>");
  objects.push_back(std::string("<< /Type /FontDescriptor /FontName /Reference ") + kDescriptorMetrics +
                    " /FontFile2 8 0 R >>");
  // Length1 gives the font file's length, which here equals the stream's length.
  objects.push_back(Stream("/Length1 " + std::to_string(file.size()), std::string(file.begin(), file.end())));
  return WritePdf(path, objects);
}
