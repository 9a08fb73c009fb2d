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

// The archive (as WriteZip wrote it, one entry named "f0000.bin", no comment) with its central
// record repeated records times, each copy named f0001.bin, f0002.bin, ... but pointing at the one
// local header: every entry claims the same data.
std::string WithOneLocalHeaderForManyEntries(const std::string& archive, int records);
