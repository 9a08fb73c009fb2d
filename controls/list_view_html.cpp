/*
 * Writes the list's texts to a file as an HTML table, one row per item and one cell per column,
 * optionally after a header row of column titles. Each line is ANSI text ending in CRLF, and every
 * cell text is entity-escaped first.
 */
#include "controls/list_view.h"

#include "foundation/text.h"

namespace {

// Trail bytes of code page 936 start at 0x40, so these ASCII bytes are always whole characters.
const char* EntityOf(char c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    default: return nullptr;
  }
}

bool WriteLine(HANDLE file, const std::string& line) {
  std::string bytes = line + "\r\n";
  DWORD written = 0;
  return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != FALSE;
}

}  // namespace

std::string EscapeHtml(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const char* entity = EntityOf(c);
    if (entity) out += entity;
    else out += c;
  }
  return out;
}

bool ListViewWrapper::ExportHtml(const std::string& path, std::optional<int> header) {
  int columns = GetColumnCount();
  int rows = GetItemCount();
  // An empty list writes no file and returns false.
  if (columns == 0 || rows == 0) return false;
  ByteArray widePath = AnsiToUtf16(path);
  // CREATE_ALWAYS replaces an existing file. The path is converted from ANSI to UTF-16 for
  // CreateFileW.
  UniqueFile file(CreateFileW(AsWide(widePath), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  HANDLE f = file.get();
  WriteLine(f, "<table border=\"1\">");
  if (header && *header == 1) {
    WriteLine(f, "  <tr>");
    for (int c = 0; c < columns; ++c) WriteLine(f, "    <th>" + EscapeHtml(GetColumnText(c)) + "</th>");
    WriteLine(f, "  </tr>");
  }
  for (int r = 0; r < rows; ++r) {
    WriteLine(f, "  <tr>");
    // Cells are read with room for 1024 characters.
    for (int c = 0; c < columns; ++c) WriteLine(f, "    <td>" + EscapeHtml(GetItemText(r, c, 1024)) + "</td>");
    WriteLine(f, "  </tr>");
  }
  WriteLine(f, "</table>");
  return true;
}
