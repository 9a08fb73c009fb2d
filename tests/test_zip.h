// ZIP archives written for tests, entry by entry, as an outside packer would write them.
#pragma once

#include <string>
#include <vector>

struct ZipEntry {
  std::string name;      // code page 936, or UTF-8 when utf8 is set
  std::string content;
  bool utf8 = false;
  bool stored = false;
  const char* password = nullptr;
};

bool WriteZip(const std::string& path, const std::vector<ZipEntry>& entries);
