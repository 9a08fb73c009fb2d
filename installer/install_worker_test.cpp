/*
 * Tests the worker's decisions that need no registry, network or window: the table from a v4
 * Release value to a version, the required version read from the framework text, the https-only
 * rule, and how ReadInstallerConfig turns the configuration's JSON into texts.
 */
#include "installer/install_worker.h"

#include <gtest/gtest.h>

#include "installer/installer_state.h"

// The test program links the installer's modules, so it names the address as a program must.
std::string DotNetInstallerUrl() { return "https://127.0.0.1:1/ndp48-x86-x64-allos-enu.exe"; }

// Each row is tried on both sides of its boundary: the row's own Release gives its version and one
// less gives the next row's. The table runs from the highest Release down and the first row at or
// below the value wins, so 600000 still gives 4.81 and 378388, below every row, gives 4.0.
TEST(DotNetVersion, FromReleaseFirstMatchingRowWins) {
  struct Case {
    uint32_t release;
    float version;
  };
  const Case cases[] = {
      {600000, 4.81f}, {533320, 4.81f}, {533319, 4.8f},  {528040, 4.8f},  {528039, 4.72f}, {461808, 4.72f},
      {461807, 4.71f}, {461308, 4.71f}, {460798, 4.7f},  {394802, 4.62f}, {394254, 4.61f}, {393295, 4.6f},
      {379893, 4.52f}, {378675, 4.51f}, {378389, 4.5f},  {378388, 4.0f},  {0, 4.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(DotNetVersionFromRelease(c.release), c.version) << c.release;
}

TEST(DotNetVersion, RequiredVersionIsTheLeadingDecimalNumber) {
  struct Case {
    const char* framework;
    float version;
  };
  // Reading stops at the first character that is neither a digit nor the first point: "1e3" stops
  // at 'e' and gives 1, "4.8.1" stops at the second point and gives 4.8, and "-1" and " 4.8" stop
  // at once and give 0.
  const Case cases[] = {
      {"4.8", 4.8f}, {"3.5", 3.5f}, {"4", 4.0f},    {"4.72beta", 4.72f}, {"", 0.0f},  {"abc", 0.0f},
      {".", 0.0f},   {"-1", 0.0f},  {"1e3", 1.0f},  {"4.8.1", 4.8f},     {" 4.8", 0.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(RequiredDotNetVersion(c.framework), c.version) << c.framework;
  // The comparison the worker makes: the installed 4.8 of Release 528040 satisfies "4.8".
  EXPECT_FALSE(DotNetVersionFromRelease(528040) < RequiredDotNetVersion("4.8"));
  // Release 461808 reads as 4.72, below 4.8, so for this framework text the worker would download
  // and start the offline installer.
  EXPECT_TRUE(DotNetVersionFromRelease(461808) < RequiredDotNetVersion("4.8"));
}

TEST(InstallWorker, OnlyHttpsAddressesAreDownloaded) {
  struct Case {
    const char* url;
    bool secure;
  };
  const Case cases[] = {
      {"https://example.com/a.exe", true}, {"HTTPS://example.com/a.exe", true}, {"http://example.com/a.exe", false},
      {"ftp://example.com/a.exe", false},  {"https://", false},                  {"", false},
      {"file:///C:/a.exe", false},         {" https://example.com/", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSecureDownloadAddress(c.url), c.secure) << c.url;
}

TEST(InstallerConfig, EveryMemberReadsAsText) {
  InstallerConfig config = ReadInstallerConfig(
      "{\"softname\":\"青禾\",\"softversion\":2.5,\"framework\":\"4.8\",\"installtype\":\"disk\","
      "\"mainfile\":\"app.exe\",\"urlremote\":\"https://a/b.zip\",\"urlfull\":\"https://a/\","
      "\"companyname\":\"公司\",\"companyurl\":\"https://c/\",\"protocol\":\"https://p/\"}");
  EXPECT_EQ(config.softname, "青禾");
  EXPECT_EQ(config.softversion, "2.5");   // a number gives its literal text
  EXPECT_EQ(config.framework, "4.8");
  EXPECT_EQ(config.installtype, "disk");
  EXPECT_EQ(config.mainfile, "app.exe");
  EXPECT_EQ(config.urlremote, "https://a/b.zip");
  EXPECT_EQ(config.urlfull, "https://a/");
  EXPECT_EQ(config.companyname, "公司");
  EXPECT_EQ(config.companyurl, "https://c/");
  EXPECT_EQ(config.protocol, "https://p/");
}

TEST(InstallerConfig, MissingMembersAndUnreadableTextGiveEmptyTexts) {
  InstallerConfig partial = ReadInstallerConfig("{\"softname\":\"A\",\"framework\":[1]}");
  EXPECT_EQ(partial.softname, "A");
  EXPECT_EQ(partial.framework, "");
  EXPECT_EQ(partial.installtype, "");
  // Text that is not JSON at all gives empty members instead of failing.
  for (const char* text : {"", "not json", "\x8b\x17\xc3\x01"}) {
    InstallerConfig config = ReadInstallerConfig(text);
    EXPECT_EQ(config.softname, "") << text;
    EXPECT_EQ(config.installtype, "") << text;
  }
}
