// Test support: JPEG files whose data runs out in the ways a user meets them (cut short, with or
// without an end marker after the cut; a run of zero bytes inside the scan; a header claiming a
// huge picture over a few bytes), and sound ones that cameras and other writers produce (stray
// bytes between segments, fill bytes before markers, restart markers, several scans), each made
// from a picture encoded by libjpeg, with whether it is a JPEG whose data decodes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converter/pdf_reader_test_support.h"

// The position of the first marker of the given kind, at or after from.
inline size_t FindMarker(const ByteArray& jpeg, unsigned char kind, size_t from = 2) {
  for (size_t i = from; i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == kind) return i;
  }
  ADD_FAILURE() << "no marker " << int(kind);
  return 0;
}

inline ByteArray Changed(ByteArray jpeg, size_t at, std::initializer_list<unsigned char> bytes) {
  for (unsigned char byte : bytes) jpeg.at(at++) = byte;
  return jpeg;
}

// The bytes with others put in at a position.
inline ByteArray Inserted(const ByteArray& jpeg, size_t at, const ByteArray& bytes) {
  ByteArray out(jpeg.begin(), jpeg.begin() + at);
  out.insert(out.end(), bytes.begin(), bytes.end());
  out.insert(out.end(), jpeg.begin() + at, jpeg.end());
  return out;
}

// The first `keep` bytes, with an end marker after them.
inline ByteArray CutWithEndMarker(const ByteArray& jpeg, size_t keep) {
  ByteArray out(jpeg.begin(), jpeg.begin() + keep);
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

// Where the first scan's coded data starts: after its header.
inline size_t ScanDataStart(const ByteArray& jpeg) {
  size_t sos = FindMarker(jpeg, 0xDA);
  return sos + 2 + (jpeg[sos + 2] << 8 | jpeg[sos + 3]);
}

struct JpegFixture {
  std::string name;   // also the file's name, without extension
  ByteArray bytes;
  bool decodes;
  int width = 0, height = 0;   // of a file that decodes
};

inline std::vector<JpegFixture> DataRunsOutFixtures() {
  const ByteArray good = EncodeTestJpeg(320, 240);
  const size_t data = ScanDataStart(good), scanBytes = good.size() - 2 - data;
  const ByteArray progressive = EncodeTestJpegPixels(TestPixels(320, 240, 3), 320, 240, true);
  const size_t secondScan = FindMarker(progressive, 0xDA, FindMarker(progressive, 0xDA) + 2);
  size_t lastScan = secondScan;
  for (size_t at = secondScan; at + 2 < progressive.size(); ++at) {
    if (progressive[at] == 0xFF && progressive[at + 1] == 0xDA) lastScan = at;
  }
  const ByteArray restarts = EncodeTestJpegPixels(TestPixels(320, 240, 3), 320, 240, false, 1);
  const size_t restartData = ScanDataStart(restarts);

  auto zeroRun = [&](size_t from, size_t count) {
    ByteArray out = good;
    for (size_t i = from; i < from + count && i < out.size() - 2; ++i) out[i] = 0;
    return out;
  };
  // A picture of 256 x 192 whose frame header says 65,500 x 65,500, cut to 3 KB with its end marker.
  ByteArray huge = EncodeTestJpeg(256, 192);
  const size_t sof = FindMarker(huge, 0xC0);
  huge = CutWithEndMarker(Changed(huge, sof + 5, {0xFF, 0xDC, 0xFF, 0xDC}), 3 * 1024 - 2);

  return {
      {"whole", good, true, 320, 240},
      {"progressive", progressive, true, 320, 240},
      {"restart markers", restarts, true, 320, 240},
      {"cut short", ByteArray(good.begin(), good.begin() + data + scanBytes / 2), false},
      {"cut short at a tenth with an end marker", CutWithEndMarker(good, data + scanBytes / 10), false},
      {"cut short at half with an end marker", CutWithEndMarker(good, data + scanBytes / 2), false},
      {"cut short near the end with an end marker", CutWithEndMarker(good, data + scanBytes * 95 / 100), false},
      {"zero run inside the scan", zeroRun(data + scanBytes / 3, scanBytes / 20), false},
      {"zero bytes from mid-scan to the end marker", zeroRun(data + scanBytes / 2, scanBytes), false},
      {"restart markers cut short with an end marker", CutWithEndMarker(restarts, restartData + (restarts.size() - restartData) / 2), false},
      {"progressive cut at a scan's end with an end marker", CutWithEndMarker(progressive, lastScan), false},
      {"progressive cut after its first scan with an end marker", CutWithEndMarker(progressive, secondScan), false},
      {"progressive cut inside a scan with an end marker",
       CutWithEndMarker(progressive, (secondScan + lastScan) / 2), false},
      {"claims 65500 x 65500 in 3 KB", huge, false},
      {"claims 65500 x 65500 in 3 KB without an end marker", ByteArray(huge.begin(), huge.end() - 2), false},
      // What cameras and other writers put in sound files.
      {"stray bytes between segments", Inserted(good, FindMarker(good, 0xDB), ByteArray(7, 0)), true, 320, 240},
      {"stray bytes before the end marker", Inserted(good, good.size() - 2, ByteArray{0, 0}), true, 320, 240},
      {"fill bytes before markers",
       Inserted(Inserted(Inserted(Inserted(good, good.size() - 2, ByteArray(2, 0xFF)), FindMarker(good, 0xDA),
                                  ByteArray(1, 0xFF)),
                         FindMarker(good, 0xC0), ByteArray(3, 0xFF)),
                FindMarker(good, 0xDB), ByteArray(5, 0xFF)),
       true, 320, 240},
      {"fill bytes after the start marker", Inserted(good, 2, ByteArray(4, 0xFF)), true, 320, 240},
  };
}
