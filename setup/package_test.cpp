#include "setup/package.h"

#include <minizip/zip.h>
#include <minizip/iowin32.h>

#include <gtest/gtest.h>

#include "tests/utf8_text.h"

#include "foundation/files.h"
#include "foundation/handles.h"
#include "setup/setup_cipher.h"
#include "tests/test_folder.h"

namespace {

struct Entry {
  std::string name;
  std::string content;
  unsigned long attributes = 0;
  unsigned long flags = 0;
};

void MakeZip(const std::string& path, const std::vector<Entry>& entries) {
  zlib_filefunc64_def functions;
  fill_win32_filefunc64W(&functions);
  std::wstring wide = AsWide(AnsiToUtf16(path));
  zipFile zip = zipOpen2_64(wide.c_str(), APPEND_STATUS_CREATE, nullptr, &functions);
  ASSERT_NE(zip, nullptr);
  for (const Entry& entry : entries) {
    zip_fileinfo info{};
    info.external_fa = entry.attributes;
    ASSERT_EQ(zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                      Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr,
                                      0, 0, entry.flags, 0),
              ZIP_OK);
    zipWriteInFileInZip(zip, entry.content.data(), static_cast<unsigned>(entry.content.size()));
    zipCloseFileInZip(zip);
  }
  zipClose(zip, nullptr);
}

std::string ReadText(const std::string& path) {
  UniqueFile file(CreateFileW(std::wstring(AsWide(AnsiToUtf16(path))).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr));
  char buffer[256];
  DWORD read = 0;
  if (!file || !ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr)) return "<missing>";
  return std::string(buffer, read);
}

class PackageTest : public testing::Test {
 protected:
  void SetUp() override {
    install_ = folder_ / "安装\\P";
    package_ = folder_ / "app.zip";
  }
  std::string Extract(std::vector<int>* steps = nullptr) {
    return ExtractPackage(package_, install_, [steps](int percent) {
      if (steps) steps->push_back(percent);
    });
  }
  TestFolder folder_;
  std::string install_;
  std::string package_;
};

TEST(PackageNames, Mapping) {
  const std::string install = "C:\\P", temp = "C:\\T\\";
  struct Case {
    const char* name;
    const char* mapped;
  } cases[] = {
      {"{app}/app.exe", "C:\\P\\app.exe"},
      {"{app}/data/", "C:\\P\\data/"},
      {"{app}/", "C:\\P\\"},
      {"{tmp}/setup.log", "C:\\T\\setup.log"},
      {"{tmp}/", "C:\\T\\"},
      {"{APP}/x", ""},
      {"app.exe", ""},
      {"{app}/../evil.exe", ""},
      {"{app}/a/..\\..\\evil.exe", ""},
      {"{tmp}/../evil.exe", ""},
      {"C:/evil.exe", ""},
      {"/evil.exe", ""},
      {"//server/share/evil.exe", ""},
      {"{app}//evil.exe", ""},
      {"{app}/x:stream", ""},
      {"{app}/a/{tmp}/b", ""},
      {"x/{app}/b", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(MapEntryName(c.name, install, temp), c.mapped) << c.name;
  EXPECT_EQ(MapEntryName("{app}/app.exe", "C:\\P\\", temp), "C:\\P\\app.exe") << "no doubled separator";
  EXPECT_EQ(MapEntryName("{app}/app.exe", "P", temp), "") << "a relative install folder";
}

TEST_F(PackageTest, FiveEntryPackage) {
  MakeZip(package_, {{"{app}/", ""},
                     {"{app}/app.exe", "exe"},
                     {"{app}/data/", ""},
                     {"{app}/data/a.dat", "dat"},
                     {"{tmp}/qh_package_test.log", "log"}});
  std::vector<int> steps;
  std::string list = Extract(&steps);
  std::string temp = GetTempFolder();
  EXPECT_EQ(list, install_ + "\\app.exe\r\n" + install_ + "\\data\\\r\n" + install_ + "\\data\\a.dat\r\n" + temp +
                      "qh_package_test.log\r\n");
  EXPECT_EQ(steps, (std::vector<int>{0, 20, 40, 60, 80, 100}));
  EXPECT_EQ(ReadText(install_ + "\\app.exe"), "exe");
  EXPECT_EQ(ReadText(install_ + "\\data\\a.dat"), "dat");
  EXPECT_EQ(ReadText(temp + "qh_package_test.log"), "log");
  EXPECT_EQ(FileExists(package_), 0) << "the package is deleted";
  DeleteFileA((temp + "qh_package_test.log").c_str());
}

TEST_F(PackageTest, ProgressOfThreeEntries) {
  MakeZip(package_, {{"{app}/a", "1"}, {"{app}/b", "2"}, {"{app}/c", "3"}});
  std::vector<int> steps;
  Extract(&steps);
  EXPECT_EQ(steps, (std::vector<int>{0, 33, 66, 100}));
}

TEST_F(PackageTest, PlaceholderIsCaseSensitive) {
  MakeZip(package_, {{"{APP}/x", "upper"}, {"{app}/y", "lower"}});
  std::string list = Extract();
  EXPECT_EQ(list, install_ + "\\y\r\n");
  EXPECT_EQ(IsDirectory("{APP}"), 0) << "nothing below the current folder";
  EXPECT_EQ(FileExists(install_ + "\\x"), 0);
}

TEST_F(PackageTest, TempFolderEntryAloneAddsNoLine) {
  MakeZip(package_, {{"{tmp}/", ""}, {"{app}/", ""}});
  EXPECT_EQ(Extract(), "");
  EXPECT_EQ(IsDirectory(install_), 1) << "the install folder is made";
  EXPECT_EQ(IsDirectory(GetTempFolder()), 1);
}

TEST_F(PackageTest, Utf8NamesAndFileAttributes) {
  MakeZip(package_, {{Utf8(u8"{app}/青禾.txt"), "utf8", 0, 1u << 11}, {"{app}/ro.txt", "old", FILE_ATTRIBUTE_READONLY}});
  EXPECT_EQ(Extract(), install_ + "\\青禾.txt\r\n" + install_ + "\\ro.txt\r\n");
  EXPECT_EQ(ReadText(install_ + "\\青禾.txt"), "utf8");
  DWORD attributes = GetFileAttributesW(std::wstring(AsWide(AnsiToUtf16(install_ + "\\ro.txt"))).c_str());
  EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY));

  MakeZip(package_, {{"{app}/ro.txt", "new"}});
  Extract();
  EXPECT_EQ(ReadText(install_ + "\\ro.txt"), "new") << "a read-only file of an earlier install is replaced";
}

TEST_F(PackageTest, EmptyArchiveAndMissingPackage) {
  std::string emptyZip("PK\x05\x06", 4);
  emptyZip.append(18, '\0');
  folder_.Write("app.zip", emptyZip);
  std::vector<int> steps;
  EXPECT_EQ(Extract(&steps), "");
  EXPECT_EQ(steps, (std::vector<int>{0}));
  EXPECT_EQ(FileExists(package_), 0);
  EXPECT_EQ(Extract(&steps), "") << "no package at all";
}

TEST_F(PackageTest, MaliciousNamesWriteNothingOutside) {
  std::string outsideName = "qh_evil_" + std::to_string(GetCurrentProcessId());
  MakeZip(package_, {{"{app}/../" + outsideName, "1"},
                     {"{app}/..\\" + outsideName, "2"},
                     {"{tmp}/../" + outsideName, "3"},
                     {"../" + outsideName, "4"},
                     {outsideName, "5"},
                     {folder_.path() + outsideName, "6"},
                     {"/" + outsideName, "7"},
                     {"{app}/" + outsideName + ":stream", "8"},
                     {"{app}/ok.txt", "ok"}});
  std::string list = Extract();
  EXPECT_EQ(list, install_ + "\\ok.txt\r\n");
  std::string temp = GetTempFolder();
  for (const std::string& place : {folder_ / ("安装\\" + outsideName), temp.substr(0, temp.size() - 1) + "\\..\\" + outsideName,
                                   outsideName, "..\\" + outsideName, folder_ / outsideName, "C:\\" + outsideName}) {
    EXPECT_EQ(FileExists(place), 0) << place;
  }
  TextArray found;
  EXPECT_EQ(FindFiles(install_, "*", &found), 1) << "only ok.txt";
}

TEST_F(PackageTest, ListIsWrittenEncipheredIntoTheRemover) {
  ASSERT_EQ(CreateFolderPath(install_), 1);
  char own[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, own, sizeof(own));
  std::string remover = std::string(own).substr(0, std::string(own).rfind('\\') + 1) + "remover.exe";
  ASSERT_TRUE(CopyFileW(std::wstring(AsWide(AnsiToUtf16(remover))).c_str(),
                        std::wstring(AsWide(AnsiToUtf16(install_ + "\\remover.exe"))).c_str(), FALSE));
  MakeZip(package_, {{"{app}/app.exe", "exe"}});
  std::string list = ExtractPackageAndWriteFileList(package_, install_, [](int) {});
  ASSERT_EQ(list, install_ + "\\app.exe\r\n");

  UniqueModule module(LoadLibraryExW(std::wstring(AsWide(AnsiToUtf16(install_ + "\\remover.exe"))).c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE));
  ASSERT_TRUE(module);
  HRSRC found = FindResourceExA(module.get(), "install", "list", 0);
  ASSERT_NE(found, nullptr);
  const auto* data = static_cast<const unsigned char*>(LockResource(LoadResource(module.get(), found)));
  ByteArray bytes(data, data + SizeofResource(module.get(), found));
  EXPECT_EQ(bytes, EncryptText(list, SetupPassword()));
  EXPECT_EQ(DecryptToText(bytes, SetupPassword()), list);
}

TEST_F(PackageTest, UpdateExeResourceFailsForAMissingFile) {
  EXPECT_EQ(UpdateExeResource(folder_ / "missing.exe", "install", "list", 0, {1, 2, 3}), 0);
}

}  // namespace
