// The update worker's pure routines: progress figures and the status line the timer makes of
// them, and which package addresses and file names it accepts.
#include "converter/update_window.h"

#include <gtest/gtest.h>

#include "converter/globals.h"
#include "foundation/http.h"

namespace {

TEST(UpdateProgress, RecordedFiguresAndTheStatusLineMadeOfThem) {
  struct Case {
    uint32_t total, done, elapsedMs;
    int32_t percent, speedKbps;
    const char* line;
  } cases[] = {
      {10485760, 2621440, 2000, 25, 1280, "2.5MB / 10MB   已完成：25%   速度：1280K / 秒"},
      // No length from the server: percent 0 and a total of 0MB, no division by zero.
      {0, 1572864, 1000, 0, 1536, "1.5MB / 0MB   已完成：0%   速度：1536K / 秒"},
      {0, 0, 30, 0, 0, "0MB / 0MB   已完成：0%   速度：0K / 秒"},
      // Faster than a tick: the download reports 30 ms.
      {3145728, 3145728, 30, 100, 102400, "3MB / 3MB   已完成：100%   速度：102400K / 秒"},
      // Two decimals, rounded; percent and speed truncated.
      {100000000, 1234567, 1500, 1, 803, "1.18MB / 95.37MB   已完成：1%   速度：803K / 秒"},
      // done x 100 does not fit in 32 bits.
      {300000000, 299999999, 60000, 99, 4882, "286.1MB / 286.1MB   已完成：99%   速度：4882K / 秒"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    RecordDownloadProgress(c.total, c.done, c.elapsedMs);
    EXPECT_EQ(c.percent, DownloadPercent.load());
    EXPECT_EQ(c.speedKbps, DownloadSpeedKbps.load());
    EXPECT_EQ(static_cast<int32_t>(c.done), DownloadedBytes.load());
    EXPECT_EQ(static_cast<int32_t>(c.total), DownloadTotalBytes.load());
    EXPECT_EQ(c.line, UpdateStatusLine(DownloadedBytes.load(), DownloadTotalBytes.load(), DownloadPercent.load(),
                                       DownloadSpeedKbps.load()));
  }
}

TEST(UpdatePackage, AddressesAndTheFileNamesTheyGive) {
  struct Case {
    const char* url;
    const char* fileName;   // GetUrlFileName
    bool address;           // an https address
    bool plainName;         // a package path is made of it
  } cases[] = {
      {"https://example.com/pack/update.zip", "update.zip", true, true},
      {"HTTPS://Example.COM/update.zip", "update.zip", true, true},
      {"https://example.com:8443/~1/更新包.zip", "更新包.zip", true, true},
      // Second bytes that are "\" and "|" in ASCII belong to their characters.
      {"https://example.com/刓億.zip", "刓億.zip", true, true},
      {"http://example.com/update.zip", "update.zip", false, true},
      {"ftp://example.com/update.zip", "update.zip", false, true},
      {"https:///update.zip", "update.zip", false, true},
      {"https//example.com/update.zip", "update.zip", false, true},
      {"update.zip", "update.zip", false, true},
      {"", "", false, false},
      {"https://example.com/", "", true, false},
      {"https://example.com/update.zip?x=1", "update.zip?x=1", true, false},
      {"https://example.com/..\\x", "..\\x", true, false},
      {"https://example.com/..", "..", true, false},
      {"https://example.com/a\\b.zip", "a\\b.zip", true, false},
      {"https://example.com/C:update.zip", "C:update.zip", true, false},
      {"https://example.com/a<b>.zip", "a<b>.zip", true, false},
      {"https://example.com/a*.zip", "a*.zip", true, false},
      {"https://example.com/a\"b.zip", "a\"b.zip", true, false},
      {"https://example.com/a|b.zip", "a|b.zip", true, false},
      {"https://example.com/a\tb.zip", "a\tb.zip", true, false},
      {"https://example.com/update.", "update.", true, false},
      {"https://example.com/NUL", "NUL", true, false},
      {"https://example.com/con.zip", "con.zip", true, false},
      {"https://example.com/com1.zip", "com1.zip", true, false},
      {"https://example.com/console.zip", "console.zip", true, true},
      // Not a whole code-page-936 text.
      {"https://example.com/a\x81", "a\x81", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(c.fileName, GetUrlFileName(c.url));
    EXPECT_EQ(c.address, IsHttpsAddress(c.url));
    EXPECT_EQ(c.plainName, IsPlainFileName(c.fileName));
  }
}

}  // namespace
