// What the build makes: the configuration enciphered on the build host exactly as the programs
// encipher, and an installer.exe that carries the logo, that configuration and the product package.
#include <gtest/gtest.h>

#include <algorithm>

#include "build_settings.h"
#include "foundation/json_document.h"
#include "installer/installer_test_support.h"
#include "setup/setup_cipher.h"

// Byte arrays linked into the test, each paired with its size: the configuration JSON and a sample
// text as UTF-8, and for each one the bytes the build host enciphered from it.
extern const unsigned char kConfigJson[];
extern const size_t kConfigJsonSize;
extern const unsigned char kConfigEnciphered[];
extern const size_t kConfigEncipheredSize;
extern const unsigned char kCipherSample[];
extern const size_t kCipherSampleSize;
extern const unsigned char kCipherSampleEnciphered[];
extern const size_t kCipherSampleEncipheredSize;

namespace {

std::string Text(const unsigned char* bytes, size_t size) { return std::string(reinterpret_cast<const char*>(bytes), size); }
ByteArray Bytes(const unsigned char* bytes, size_t size) { return ByteArray(bytes, bytes + size); }

}  // namespace

TEST(InstallerBuild, HostCipherGivesTheBytesOfEncryptText) {
  struct Case {
    std::string utf8;
    ByteArray hostBytes;
  };
  const Case cases[] = {
      {Text(kConfigJson, kConfigJsonSize), Bytes(kConfigEnciphered, kConfigEncipheredSize)},
      {Text(kCipherSample, kCipherSampleSize), Bytes(kCipherSampleEnciphered, kCipherSampleEncipheredSize)},
  };
  // The UTF-8 text is first converted to the programs' code-page text, the text they encipher. The
  // host's bytes must equal EncryptText's result and must decipher back to that text, so a change
  // on either side fails here.
  for (const Case& c : cases) {
    std::string text = Utf8ToAnsi(c.utf8);
    ASSERT_GT(text.size(), 256u);   // longer than one round of the cipher's state
    EXPECT_EQ(c.hostBytes, EncryptText(text, SetupPassword()));
    EXPECT_EQ(DecryptToText(c.hostBytes, SetupPassword()), text);
  }
}

TEST(InstallerBuild, ShippedInstallerCarriesLogoConfigurationAndPackage) {
  std::string installer = InstallerUnderTest::Shipped();
  ByteArray logo = ResourceOf(installer, L"101", L"SYSTEM");
  // 24 bytes hold the 8-byte PNG signature, then the first chunk's 4-byte length and 4-byte type,
  // then its width at offset 16 and its height at offset 20.
  ASSERT_GE(logo.size(), 24u);
  const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_TRUE(std::equal(signature, signature + 8, logo.begin()));
  // Reads four bytes most significant first, the order PNG stores numbers in; the two checks below
  // make the logo 256 by 256.
  auto be32 = [&](size_t at) { return (logo[at] << 24) | (logo[at + 1] << 16) | (logo[at + 2] << 8) | logo[at + 3]; };
  EXPECT_EQ(be32(16), 256);
  EXPECT_EQ(be32(20), 256);

  ByteArray config = ResourceOf(installer, L"102", L"SYSTEM");
  // The configuration resource must be byte for byte what the host enciphered. It is then
  // deciphered and parsed: "disk" makes the worker write the package from resource 103, and an
  // empty framework reads as 0, so the worker never downloads or starts a .NET installer.
  EXPECT_EQ(config, Bytes(kConfigEnciphered, kConfigEncipheredSize));
  JsonDocument document;
  ASSERT_TRUE(document.ParseA(DecryptToText(config, SetupPassword())));
  EXPECT_EQ(document.GetTextA("softname"), QH_PRODUCT_NAME_TEXT);
  EXPECT_EQ(document.GetTextA("installtype"), "disk");
  EXPECT_EQ(document.GetTextA("framework"), "");
  EXPECT_EQ(document.GetTextA("mainfile"), "converter.exe");

  // Only presence is checked: each wanted name must be among the package's entry names, and any
  // other entries are allowed.
  std::vector<std::string> names = ZipEntryNames(ResourceOf(installer, L"103", L"SYSTEM"));
  for (const char* wanted : {"{app}/converter.exe", "{app}/pdf.exe", "{app}/PDFCore.dll", "{app}/update.exe", "{app}/remover.exe",
                             "{app}/source-offer.txt", "{app}/licenses/README.txt", "{app}/licenses/mupdf.txt",
                             "{app}/licenses/jbig2dec.txt", "{app}/licenses/freetype.txt",
                             "{app}/licenses/openjpeg.txt", "{app}/licenses/qpdf.txt", "{app}/licenses/qpdf-notice.md",
                             "{app}/licenses/libjpeg-turbo.md", "{app}/licenses/libjpeg-ijg.txt",
                             "{app}/licenses/zlib.txt", "{app}/licenses/urw-fonts.txt",
                             "{app}/licenses/droid-font.txt", "{app}/licenses/wqy-microhei-font.txt"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;
  }
}

// Windows reads each program's manifest from its resources: every shipped program asks for the
// rights it needs (the updater and the programs it starts none, or 32-bit Windows would take a
// program called "update" for an installer and ask for administrator rights) and uses common
// controls 6 and the Windows versions the others name.
TEST(InstallerBuild, EveryShippedProgramCarriesTheManifestItNeeds) {
  const std::string program = BuildFolder("program");
  struct Case {
    std::string path;
    const char* level;
  } cases[] = {
      {program + "converter.exe", "asInvoker"},
      {program + "pdf.exe", "asInvoker"},
      {program + "update.exe", "asInvoker"},
      {BuildFolder("setup") + "remover.exe", "requireAdministrator"},
      {InstallerUnderTest::Shipped(), "requireAdministrator"},
  };
  // Counts every occurrence, searching again from one past each find, so the expected count of 1
  // fails both when a part is missing and when it appears twice.
  auto count = [](const std::string& text, const std::string& part) {
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
    return found;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Resource 1 of the manifest type is the manifest Windows reads when it starts an executable.
    ByteArray bytes = ResourceOf(c.path, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));   // RT_MANIFEST
    std::string manifest(bytes.begin(), bytes.end());
    ASSERT_FALSE(manifest.empty());
    EXPECT_EQ(count(manifest, "<requestedExecutionLevel "), 1u);
    // The level and uiAccess are matched as one exact string, so a different attribute order or
    // spacing fails as well.
    EXPECT_EQ(count(manifest, std::string("level=\"") + c.level + "\" uiAccess=\"false\""), 1u);
    EXPECT_EQ(count(manifest, "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), 1u);
    for (const char* os : {"{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
                           "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
                           "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}) {
      // Each of the five supportedOS ids must appear exactly once in every program's manifest.
      EXPECT_EQ(count(manifest, std::string("<supportedOS Id=\"") + os + "\"/>"), 1u) << os;
    }
  }
}
