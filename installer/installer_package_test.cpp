// Where the elevated installer takes what it unpacks: only from a folder it made for the attempt,
// where it wrote the package itself and held it from the first byte; never from a file beside it,
// which others can plant, hold or swap, and which may be the user's own.
#include <gtest/gtest.h>

#include "installer/installer_test_support.h"
#include "tests/test_http_server.h"
#include "tests/test_zip.h"

namespace {

ByteArray ZipBytes(const std::vector<ZipEntry>& entries) {
  TestFolder folder;
  std::string path = folder / "package.zip";
  return WriteZip(path, entries) ? ReadBytes(path) : ByteArray();
}

// The run folder whose app.zip starts with these bytes; "" while there is none.
std::string RunFolderHolding(const std::string& start) {
  std::string temp = SystemTempFolder() + "\\";
  WIN32_FIND_DATAW entry;
  UniqueFind search(FindFirstFileW(Wide(temp + "qh*").c_str(), &entry));
  if (!search) return {};
  do {
    std::string name = Ansi(entry.cFileName);
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !IsRunFolderName(name)) continue;
    std::string content = TextOf(ReadBytes(temp + name + "\\app.zip"));
    if (content.size() >= start.size() && content.compare(0, start.size(), start) == 0) return temp + name;
  } while (FindNextFileW(search.get(), &entry));
  return {};
}

}  // namespace

// A planted app.zip beside the installer, held open by another process so that it can be neither
// replaced nor deleted, and a user's own app.zip there: neither is installed, changed or deleted.
TEST(InstallerPackage, DiskModeTakesOnlyItsOwnPackageAndLeavesAnAppZipBesideItAlone) {
  ByteArray own = ZipBytes({{"{app}/own.txt", "own"}});
  ByteArray planted = ZipBytes({{"{app}/planted.txt", "planted"}});
  ASSERT_FALSE(own.empty() || planted.empty());
  for (bool held : {true, false}) {
    TestProduct product;
    InstallerUnderTest installer(InstallerUnderTest::TestBuild(), "installer.exe",
                                 Config(product.name(), "disk", "", ""), own);
    std::string beside = installer.folder() / "安装程序\\app.zip";
    ASSERT_TRUE(WriteWholeFile(beside, planted));
    UniqueFile holder;
    if (held) {
      holder.reset(CreateFileW(Wide(beside).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
      ASSERT_TRUE(holder);
    }
    std::string install = installer.folder().MakeFolder("安装");
    ASSERT_NO_FATAL_FAILURE(StartInstall(installer, install));
    ASSERT_TRUE(installer.WaitForPage(3, 60000)) << held;
    EXPECT_EQ(ReadWholeFile(install + "\\own.txt"), "own") << held;
    EXPECT_FALSE(PathExists(install + "\\planted.txt")) << held;
    holder.reset();
    EXPECT_EQ(ReadBytes(beside), planted) << held;
  }
}

// The package arrives slowly; while it is downloaded or waits to be unpacked, another process tries
// to change, delete or rename the file and its folder, and cannot. The attempt then installs what the server
// sent, and its folder is gone afterwards.
TEST(InstallerPackage, ADownloadedPackageCannotBeSwappedBeforeItIsUnpacked) {
  std::string payload;
  for (int i = 0; payload.size() < 40000; ++i) payload += std::to_string(i * 7919 % 104729) + ",";
  std::string marker = "{app}/marker-" + std::to_string(GetCurrentProcessId()) + ".txt";
  ByteArray package = ZipBytes({{marker, payload, false, true}});
  // Several of the download's reads (10 KB each), so that its start is in the file while its last
  // piece waits until the tries below are over (or a minute has passed): however late this
  // process looks, the package is still on its way then.
  ASSERT_GT(package.size(), 3u * 10240u);
  UniqueHandle tried(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(tried);
  TestHttpServer server([&](const ReceivedRequest&) {
    ScriptedResponse response = Reply(200, TextOf(package));
    response.pieceSize = 2048;
    response.pauseMs = 150;
    response.beforeLastPiece = [&] { WaitForSingleObject(tried.get(), 60000); };
    return response;
  });
  std::string url = HttpsUrl(server, "/app.zip");
  ASSERT_FALSE(url.empty()) << "no HTTPS front";
  TestProduct product;
  InstallerUnderTest installer(InstallerUnderTest::TestBuild(), "installer.exe", Config(product.name(), "net", url, ""));
  std::string install = installer.folder().MakeFolder("网络安装");
  ASSERT_NO_FATAL_FAILURE(StartInstall(installer, install));

  // The first 30 bytes: the local header up to the entry's name, which only this test's package has.
  std::string start = TextOf(package).substr(0, 30 + marker.size());
  std::string folder;
  ASSERT_TRUE(WaitUntil([&] { return !(folder = RunFolderHolding(start)).empty(); }, 30000)) << "no download seen";
  std::string file = folder + "\\app.zip";
  UniqueFile writer(CreateFileW(Wide(file).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_FALSE(writer) << "written by another process";
  EXPECT_FALSE(DeleteFileW(Wide(file).c_str()));
  EXPECT_FALSE(MoveFileW(Wide(file).c_str(), Wide(folder + "\\old.zip").c_str()));
  EXPECT_FALSE(MoveFileW(Wide(folder).c_str(), Wide(folder + "-old").c_str()));
  SetEvent(tried.get());

  ASSERT_TRUE(installer.WaitForPage(3, 60000)) << "no finish page";
  EXPECT_EQ(ReadWholeFile(install + "\\" + marker.substr(6)), payload);
  EXPECT_TRUE(WaitUntil([&] { return !PathExists(folder); }, 10000)) << "the attempt's folder stays";
}

// Any other installtype takes the package that lies beside the installer, as it is, and leaves it
// there.
TEST(InstallerPackage, APackageBesideTheInstallerIsCopiedAndLeftInPlace) {
  ByteArray beside = ZipBytes({{"{app}/beside.txt", "beside"}});
  TestProduct product;
  InstallerUnderTest installer(InstallerUnderTest::TestBuild(), "installer.exe",
                               Config(product.name(), "folder", "", ""));
  std::string path = installer.folder() / "安装程序\\app.zip";
  ASSERT_TRUE(WriteWholeFile(path, beside));
  std::string install = installer.folder().MakeFolder("安装");
  ASSERT_NO_FATAL_FAILURE(StartInstall(installer, install));
  ASSERT_TRUE(installer.WaitForPage(3, 60000));
  EXPECT_EQ(ReadWholeFile(install + "\\beside.txt"), "beside");
  EXPECT_EQ(ReadBytes(path), beside);
}
