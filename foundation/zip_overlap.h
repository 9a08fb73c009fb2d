// Archives whose entries share bytes. Each entry of a sound archive has a local header, name,
// extra field and data of its own; a hostile one points many central records at one local header
// (or lets one entry's data run over the next ones), so that a few kilobytes unpack to gigabytes.
// Both ZIP readers refuse such an archive before writing anything, as careful unzip programs do.
// Header-only, as the archiver library (built apart from the foundation library) uses it too.
#pragma once

#include <minizip/unzip.h>

#include <algorithm>
#include <utility>
#include <vector>

// True when two entries of the open archive share bytes. Entries whose local header cannot be
// read are left out: extracting them fails anyway. The archive is left at no particular entry.
inline bool HasOverlappingEntries(unzFile zip) {
  constexpr ZPOS64_T kLocalHeaderSize = 30;
  std::vector<std::pair<ZPOS64_T, ZPOS64_T>> spans;   // [local header, end of data)
  for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) continue;
    // Opened raw: only the local header is read, nothing is inflated or deciphered.
    if (unzOpenCurrentFile2(zip, nullptr, nullptr, 1) != UNZ_OK) continue;
    ZPOS64_T data = unzGetCurrentFileZStreamPos64(zip);
    int extra = unzGetLocalExtrafield(zip, nullptr, 0);
    unzCloseCurrentFile(zip);
    // minizip has checked that the local name is as long as the central one.
    ZPOS64_T header = data - kLocalHeaderSize - info.size_filename - static_cast<ZPOS64_T>(extra > 0 ? extra : 0);
    spans.emplace_back(header, data + info.compressed_size);
  }
  std::sort(spans.begin(), spans.end());
  for (size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].first < spans[i - 1].second) return true;
  }
  return false;
}
