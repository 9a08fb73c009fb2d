/*
 * Exercises the package unpacker through its public calls. Each test either builds a ZIP archive
 * with minizip through MakeZip or patches the bytes of one in place, unpacks it into a fresh
 * TestFolder, and then compares the returned install list, the progress percentages and the
 * resulting tree. Byte helpers read an archive back, find an entry's two headers by its name and
 * overwrite little-endian fields, so that a single corrupted size, CRC or record can be fed in.
 * Link tests place folder links before unpacking, or during it from the progress callback that
 * runs after every entry. Remover tests read the built remover.exe from beside the test program
 * and read its list resource back.
 */
#include "setup/package.h"

#include <minizip/zip.h>
#include <minizip/iowin32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "tests/utf8_text.h"

#include "foundation/files.h"
#include "foundation/handles.h"
#include "setup/setup_cipher.h"
#include "tests/folder_link.h"
#include "tests/test_folder.h"
#include "tests/test_zip.h"

namespace {

// One archive entry as MakeZip writes it. attributes become the entry's external attributes and
// flags its general-purpose bits. stored writes the content uncompressed, so it appears verbatim
// in the archive for tests to patch. A non-null password enciphers the entry.
struct Entry {
  std::string name;
  std::string content;
  unsigned long attributes = 0;
  unsigned long flags = 0;
  bool stored = false;
  const char* password = nullptr;
};

// Writes the entries in order through minizip's Win32 file functions, opening the archive by its
// wide name so that paths outside plain ASCII work. The CRC is computed here and passed in before
// the data is written. A failing ASSERT returns from this helper only; the calling test goes on.
void MakeZip(const std::string& path, const std::vector<Entry>& entries) {
  zlib_filefunc64_def functions;
  fill_win32_filefunc64W(&functions);
  std::wstring wide = AsWide(AnsiToUtf16(path));
  zipFile zip = zipOpen2_64(wide.c_str(), APPEND_STATUS_CREATE, nullptr, &functions);
  ASSERT_NE(zip, nullptr);
  for (const Entry& entry : entries) {
    zip_fileinfo info{};
    info.external_fa = entry.attributes;
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(entry.content.data()), static_cast<uInt>(entry.content.size()));
    // Method and level follow stored: 0 and 0 write the bytes unchanged, and -MAX_WBITS asks zlib
    // for raw deflate data without its own header.
    ASSERT_EQ(zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                      entry.stored ? 0 : Z_DEFLATED, entry.stored ? 0 : Z_DEFAULT_COMPRESSION, 0,
                                      -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, entry.password, crc, 0,
                                      entry.flags, 0),
              ZIP_OK);
    zipWriteInFileInZip(zip, entry.content.data(), static_cast<unsigned>(entry.content.size()));
    zipCloseFileInZip(zip);
  }
  zipClose(zip, nullptr);
}

// Returns the whole file as bytes read in one ReadFile call, or an empty string when the file
// cannot be opened.
std::string ReadBytes(const std::string& path) {
  UniqueFile file(CreateFileW(std::wstring(AsWide(AnsiToUtf16(path))).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr));
  std::string bytes(file ? GetFileSize(file.get(), nullptr) : 0, '\0');
  DWORD read = 0;
  if (!bytes.empty()) ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  return bytes;
}

// Overwrites size bytes starting at at, lowest byte first as ZIP fields are stored:
// PutLittleEndian(b, 10, 0x1234, 2) puts 0x34 at 10 and 0x12 at 11.
void PutLittleEndian(std::string& bytes, size_t at, uint64_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// The offset of the local header and of the central record of the entry called name.
std::pair<size_t, size_t> HeadersOf(const std::string& archive, const std::string& name) {
  // The name's first occurrence is taken as the local header's copy and the next as the central
  // record's. The fixed parts in front of the name are 30 and 46 bytes long in the ZIP format. The
  // entry's content must not contain its own name for this to find the right places.
  size_t local = archive.find(name);
  size_t central = archive.find(name, local + 1);
  return {local - 30, central - 46};
}

// Reads at most 256 bytes. Returning "<missing>" rather than an empty string tells an absent file
// from an empty one in failure messages.
std::string ReadText(const std::string& path) {
  UniqueFile file(CreateFileW(std::wstring(AsWide(AnsiToUtf16(path))).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr));
  char buffer[256];
  DWORD read = 0;
  if (!file || !ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr)) return "<missing>";
  return std::string(buffer, read);
}

// The install folder lies two levels below each test's own folder under a Chinese name and is not
// made beforehand, so unpacking has to make it and to carry non-ASCII names through the ANSI
// conversions.
class PackageTest : public testing::Test {
 protected:
  void SetUp() override {
    install_ = folder_ / "安装\\P";
    package_ = folder_ / "app.zip";
  }
  // Unpacks package_ by path, which also deletes the package. When steps is given, every progress
  // percent is appended to it, the initial 0 included.
  std::string Extract(std::vector<int>* steps = nullptr) {
    return ExtractPackage(package_, install_, [steps](int percent) {
      if (steps) steps->push_back(percent);
    });
  }
  TestFolder folder_;
  std::string install_;
  std::string package_;
};

// MapEntryName only replaces the placeholder and checks the result. Forward slashes after the
// placeholder stay as they are ("C:\P\data/") and are turned into backslashes later, during
// unpacking. A name that maps to a folder itself, such as "{app}/", is still accepted here.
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
      {"{app}/a\r\nC:\\Windows\\b", ""},
      {"{app}/a\nb", ""},
      {"{tmp}/a\x01", ""},
      {"{app}/a\tb", ""},
      {"{app}/a/.../x.txt", ""},
      {"{app}/.../.../x.txt", ""},
      {"{app}/./x.txt", ""},
      {"{app}/ok.txt.", ""},
      {"{app}/ok.txt ", ""},
      {"{app}/dir./x.txt", ""},
      {"{app}/nul.txt", ""},
      {"{tmp}/COM1", ""},
      {"{app}/sub/Con .log", ""},
      {"{app}/...x/a..b.txt", "C:\\P\\...x/a..b.txt"},
  };
  // The name is printed on failure because every refusal is the same empty string.
  // "{app}/a/{tmp}/b" is refused because its inner placeholder is replaced as well, putting a
  // drive path in the middle of the result. "...x/a..b.txt" passes because its parts only start
  // with or contain dots.
  for (const Case& c : cases) EXPECT_EQ(MapEntryName(c.name, install, temp), c.mapped) << c.name;
  EXPECT_EQ(MapEntryName("{app}/app.exe", "C:\\P\\", temp), "C:\\P\\app.exe") << "no doubled separator";
  // The install folder must be a full path; a relative one maps nothing.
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
  // The log went into the system's temporary folder, outside this test's folder, so it is removed
  // here.
  DeleteFileA((temp + "qh_package_test.log").c_str());
}

TEST_F(PackageTest, ProgressOfThreeEntries) {
  MakeZip(package_, {{"{app}/a", "1"}, {"{app}/b", "2"}, {"{app}/c", "3"}});
  std::vector<int> steps;
  Extract(&steps);
  // Integer division rounds down: 100 / 3 = 33, 200 / 3 = 66, and the last entry gives exactly
  // 100.
  EXPECT_EQ(steps, (std::vector<int>{0, 33, 66, 100}));
}

// Only the lower-case placeholder counts. The refused {APP}/x must neither land in the install
// folder nor make a folder of that name below the current folder.
TEST_F(PackageTest, PlaceholderIsCaseSensitive) {
  MakeZip(package_, {{"{APP}/x", "upper"}, {"{app}/y", "lower"}});
  std::string list = Extract();
  EXPECT_EQ(list, install_ + "\\y\r\n");
  EXPECT_EQ(IsDirectory("{APP}"), 0) << "nothing below the current folder";
  EXPECT_EQ(FileExists(install_ + "\\x"), 0);
}

// Both entries are the folders themselves, so nothing is listed. The install folder still exists
// afterwards because it is held, and made where missing, before the first entry is read.
TEST_F(PackageTest, TempFolderEntryAloneAddsNoLine) {
  MakeZip(package_, {{"{tmp}/", ""}, {"{app}/", ""}});
  EXPECT_EQ(Extract(), "");
  EXPECT_EQ(IsDirectory(install_), 1) << "the install folder is made";
  EXPECT_EQ(IsDirectory(GetTempFolder()), 1);
}

// Flag bit 11 marks the first name as UTF-8, so it is decoded to the same Chinese name the list
// shows in ANSI. The read-only attribute of ro.txt is set on the written file because it is more
// than the archive bit.
TEST_F(PackageTest, Utf8NamesAndFileAttributes) {
  MakeZip(package_, {{Utf8(u8"{app}/青禾.txt"), "utf8", 0, 1u << 11}, {"{app}/ro.txt", "old", FILE_ATTRIBUTE_READONLY}});
  EXPECT_EQ(Extract(), install_ + "\\青禾.txt\r\n" + install_ + "\\ro.txt\r\n");
  EXPECT_EQ(ReadText(install_ + "\\青禾.txt"), "utf8");
  DWORD attributes = GetFileAttributesW(std::wstring(AsWide(AnsiToUtf16(install_ + "\\ro.txt"))).c_str());
  EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY));

  // The second run has to replace the read-only file left by the first. Moving over it is refused,
  // so its read-only bit is cleared and the move is tried again.
  MakeZip(package_, {{"{app}/ro.txt", "new"}});
  Extract();
  EXPECT_EQ(ReadText(install_ + "\\ro.txt"), "new") << "a read-only file of an earlier install is replaced";
}

// The character's second byte is 0x5C, the backslash code, so code that looked at single bytes
// would see a separator at the end of the install folder and of these names. The expected list
// keeps the folder whole with a separator added after it, writes the plain entry as a file, and
// makes a folder only of the entry with a real trailing slash.
TEST_F(PackageTest, InstallFolderEndingInACharacterWhoseSecondByteIsABackslash) {
  const std::string qian = "\xDC\x5C";   // 淺
  install_ = folder_ / ("安装\\" + qian);
  MakeZip(package_, {{"{app}/", ""}, {"{app}/" + qian, "file"}, {"{app}/d" + qian + "/", ""}, {"{app}/a/b.txt", "b"}});
  EXPECT_EQ(Extract(), install_ + "\\" + qian + "\r\n" + install_ + "\\d" + qian + "\\\r\n" + install_ +
                           "\\a\\b.txt\r\n");
  EXPECT_EQ(ReadText(install_ + "\\" + qian), "file") << "an entry ending in 0x5C is a file, not a folder";
  EXPECT_EQ(ReadText(install_ + "\\a\\b.txt"), "b");
  EXPECT_EQ(IsDirectory(install_ + "\\d" + qian), 1);
}

TEST_F(PackageTest, AnEntryCountTheArchiveCannotHoldUnpacksNothing) {
  // 105 bytes, then a ZIP64 end record claiming 0x7FFFFFFF entries, its locator and the end record.
  std::string archive(105, '\0');
  // The padding and the three records come to 105 + 56 + 20 + 22 = 203 bytes, which the assertion
  // below checks.
  std::string end64 = "PK\x06\x06";
  end64.resize(56, '\0');
  PutLittleEndian(end64, 4, 44, 8);
  PutLittleEndian(end64, 12, 45, 2);
  PutLittleEndian(end64, 14, 45, 2);
  PutLittleEndian(end64, 24, 0x7FFFFFFF, 8);
  PutLittleEndian(end64, 32, 0x7FFFFFFF, 8);
  PutLittleEndian(end64, 40, 105, 8);
  std::string locator = "PK\x06\x07";
  locator.resize(20, '\0');
  PutLittleEndian(locator, 8, 105, 8);
  PutLittleEndian(locator, 16, 1, 4);
  std::string end = "PK\x05\x06";
  end.resize(22, '\0');
  PutLittleEndian(end, 8, 0xFFFF, 2);
  PutLittleEndian(end, 10, 0xFFFF, 2);
  PutLittleEndian(end, 12, 0xFFFFFFFF, 4);
  PutLittleEndian(end, 16, 0xFFFFFFFF, 4);
  archive += end64 + locator + end;
  ASSERT_EQ(archive.size(), 203u);
  folder_.Write("app.zip", archive);
  std::vector<int> steps;
  // The steps hold only the 0 sent before the archive is opened, so no entry was visited. The
  // package is still deleted, because the path overload deletes it whatever the outcome.
  EXPECT_EQ(Extract(&steps), "");
  EXPECT_EQ(steps, (std::vector<int>{0}));
  EXPECT_EQ(FileExists(package_), 0);
}

// crc.txt and kept.txt are stored, so their text can be swapped for changed text of equal length
// after their CRC was recorded, which leaves every offset as it was. short.bin is patched to claim
// an uncompressed size of 6000 bytes instead of 5000 in both headers. local.txt's two headers are
// made to disagree on its CRC. secret.txt is enciphered, same follows a folder of that name, and
// the last name holds a CR LF.
TEST_F(PackageTest, OnlyVerifiedEntriesAreWrittenAndListed) {
  MakeZip(package_, {{"{app}/good.txt", "good"},
                     {"{app}/crc.txt", "CRC-CHECKED", 0, 0, true},
                     {"{app}/secret.txt", "secret", 0, 0, false, "pw"},
                     {"{app}/short.bin", std::string(5000, 'S')},
                     {"{app}/local.txt", "local"},
                     {"{app}/same/", ""},
                     {"{app}/same", "after a folder of that name"},
                     {"{app}/kept.txt", "KEPT-CHECKED", 0, 0, true},
                     {"{app}/a\r\nb.txt", "a name that would split its list line"}});
  std::string archive = ReadBytes(package_);
  archive.replace(archive.find("CRC-CHECKED"), 11, "CRC-CHANGED");
  archive.replace(archive.find("KEPT-CHECKED"), 12, "KEPT-CHANGED");
  auto [shortLocal, shortCentral] = HeadersOf(archive, "{app}/short.bin");
  PutLittleEndian(archive, shortLocal + 22, 6000, 4);
  PutLittleEndian(archive, shortCentral + 24, 6000, 4);
  // The local header's CRC no longer agrees with the central directory.
  PutLittleEndian(archive, HeadersOf(archive, "{app}/local.txt").first + 14, 0x12345678, 4);
  folder_.Write("app.zip", archive);
  folder_.Write("安装\\P\\kept.txt", "the earlier copy");

  EXPECT_EQ(Extract(), install_ + "\\good.txt\r\n" + install_ + "\\same\\\r\n");
  EXPECT_EQ(ReadText(install_ + "\\good.txt"), "good");
  EXPECT_EQ(ReadText(install_ + "\\kept.txt"), "the earlier copy") << "a bad entry leaves the old file alone";
  TextArray files;
  FindFiles(folder_.path(), "*", &files, true, true, true);
  EXPECT_EQ(files, (TextArray{install_ + "\\good.txt", install_ + "\\kept.txt"}));
  EXPECT_EQ(IsDirectory(install_ + "\\same"), 1);
}

TEST_F(PackageTest, FoldersThatAlreadyExistedAreNotListed) {
  folder_.Write("安装\\P\\mine\\letter.txt", "the user's");
  std::string temp = GetTempFolder();
  // The temporary folder names carry the process id, and both folders are removed by hand at the
  // end because the temporary folder is not the test's own.
  std::string existingTemp = "qh_package_existing_" + std::to_string(GetCurrentProcessId());
  std::string newTemp = "qh_package_new_" + std::to_string(GetCurrentProcessId());
  ASSERT_EQ(CreateFolderPath(temp + existingTemp), 1);
  MakeZip(package_, {{"{app}/", ""},
                     {"{app}/mine/", ""},
                     {"{app}/mine/app.txt", "app"},
                     {"{app}/new/", ""},
                     {"{tmp}/" + existingTemp + "/", ""},
                     {"{tmp}/" + newTemp + "/", ""}});
  EXPECT_EQ(Extract(), install_ + "\\mine\\app.txt\r\n" + install_ + "\\new\\\r\n" + temp + newTemp + "\\\r\n");
  EXPECT_EQ(ReadText(install_ + "\\mine\\letter.txt"), "the user's");
  RemoveDirectoryA((temp + existingTemp).c_str());
  RemoveDirectoryA((temp + newTemp).c_str());
}

// sub is a link to victim inside an existing install folder. Nothing below sub lands: not x.txt,
// not keep.txt over the victim's copy, and not the folder f. real\y.txt goes into an ordinary
// folder and is unpacked and listed.
TEST_F(PackageTest, NothingIsWrittenThroughALinkInTheInstallFolder) {
  folder_.Write("victim\\keep.txt", "victim's");
  ASSERT_EQ(CreateFolderPath(install_), 1);
  FolderLink link(install_ + "\\sub", folder_ / "victim");
  ASSERT_TRUE(link.made());
  MakeZip(package_, {{"{app}/sub/x.txt", "x"}, {"{app}/sub/keep.txt", "replaced"}, {"{app}/sub/f/", ""},
                     {"{app}/real/y.txt", "y"}});
  EXPECT_EQ(Extract(), install_ + "\\real\\y.txt\r\n");
  TextArray victim;
  FindFiles(folder_ / "victim", "*", &victim);
  EXPECT_EQ(victim, TextArray{"keep.txt"});
  EXPECT_EQ(ReadText(folder_ / "victim\\keep.txt"), "victim's");
  EXPECT_EQ(IsDirectory(folder_ / "victim\\f"), 0);
  EXPECT_EQ(ReadText(install_ + "\\real\\y.txt"), "y");
}

// The callback runs once with 0 before any entry and then after each one, so its second call comes
// right after a.txt. The move has to fail because sub is held open while its files go in. All
// three files still land in the same folder, with no pending file or folder left.
TEST_F(PackageTest, AFolderCannotBeSwappedForALinkBetweenTwoOfItsFiles) {
  folder_.Write("victim\\keep.txt", "victim's");
  MakeZip(package_, {{"{app}/sub/a.txt", "a"}, {"{app}/sub/b.txt", "b"}, {"{app}/sub/c.txt", "c"}});
  std::string sub = install_ + "\\sub";
  int calls = 0;
  bool moved = false;
  std::unique_ptr<FolderLink> link;
  // Progress comes after each entry: after the first file, the folder it went into is moved away
  // and a link to the victim's folder put in its place, if the system lets anyone do that.
  std::string list = ExtractPackage(package_, install_, [&](int) {
    if (++calls != 2) return;
    moved = MoveFileW(std::wstring(AsWide(AnsiToUtf16(sub))).c_str(),
                      std::wstring(AsWide(AnsiToUtf16(sub + ".old"))).c_str());
    if (moved) link = std::make_unique<FolderLink>(sub, folder_ / "victim");
  });
  TextArray victim;
  FindFiles(folder_ / "victim", "*", &victim);
  EXPECT_EQ(victim, TextArray{"keep.txt"});
  EXPECT_FALSE(moved) << "the folder being written into is held";
  EXPECT_EQ(list, sub + "\\a.txt\r\n" + sub + "\\b.txt\r\n" + sub + "\\c.txt\r\n");
  for (const char* name : {"a", "b", "c"}) EXPECT_EQ(ReadText(sub + "\\" + name + ".txt"), name);
  EXPECT_EQ(TreeOf(install_), (TextArray{"sub\\", "sub\\a.txt", "sub\\b.txt", "sub\\c.txt"})) << "nothing pending left";
}

// A link in place of the install folder itself, or of a folder above the one files are being
// written into (swapped after its first file landed): nothing goes through it.
TEST_F(PackageTest, NothingIsWrittenThroughALinkInPlaceOfTheInstallFolderOrAFolderAboveTheFiles) {
  struct Case {
    const char* what;
    int afterEntry;   // 0: the link is there before unpacking; n: put in after the n-th entry
  };
  // Case 0 puts a link in place of the install folder before unpacking. Case 1 moves the folder a
  // away after the first entry and links that name to the victim. Each pass has its own TestFolder
  // and install_, while the package stays in folder_.
  for (const Case& c : {Case{"the install folder", 0}, Case{"a folder above", 1}}) {
    TestFolder folder;
    install_ = folder / "安装\\P";
    std::string victim = folder / "victim";
    folder.Write("victim\\x\\keep.txt", "victim's");
    std::string linked = c.afterEntry == 0 ? install_ : install_ + "\\a";
    MakeZip(package_, {{"{app}/a/x/1.txt", "1"}, {"{app}/a/x/2.txt", "2"}, {"{app}/a/x/keep.txt", "replaced"},
                       {"{app}/a/x/y/3.txt", "3"}, {"{app}/b.txt", "b"}});
    std::unique_ptr<FolderLink> link;
    if (c.afterEntry == 0) {
      ASSERT_EQ(CreateFolderPath(folder / "安装"), 1);
      link = std::make_unique<FolderLink>(linked, victim);
      ASSERT_TRUE(link->made());
    }
    int entries = 0;
    // Moved away first, where the system lets anyone do that, and a link put in its place.
    std::string list = ExtractPackage(package_, install_, [&](int percent) {
      // The initial 0 is skipped, so entries counts finished entries only.
      if (percent == 0 || ++entries != c.afterEntry) return;
      if (MoveFileW(std::wstring(AsWide(AnsiToUtf16(linked))).c_str(),
                    std::wstring(AsWide(AnsiToUtf16(linked + ".old"))).c_str())) {
        link = std::make_unique<FolderLink>(linked, victim);
      }
    });
    EXPECT_EQ(TreeOf(victim), (TextArray{"x\\", "x\\keep.txt"})) << c.what;
    EXPECT_EQ(ReadText(victim + "\\x\\keep.txt"), "victim's") << c.what;
    // With the install folder itself a link, nothing lands and the list is empty. In the other
    // case the move may be refused, so only the victim's state is checked.
    if (c.afterEntry == 0) {
      EXPECT_EQ(list, "") << c.what;
    }
    link.reset();
  }
}

// The handle overload reads through the caller's handle and leaves the file in place, so the
// package still exists after the handle is closed. Two entries give the steps 0, 50 and 100.
TEST_F(PackageTest, APackageItsOwnerHoldsOpenIsUnpackedAndLeftToIt) {
  MakeZip(package_, {{"{app}/a.txt", "a"}, {"{app}/d/b.txt", "b"}});
  UniqueFile held(CreateFileW(std::wstring(AsWide(AnsiToUtf16(package_))).c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  std::vector<int> steps;
  std::string list = ExtractPackage(held.get(), install_, [&](int percent) { steps.push_back(percent); });
  EXPECT_EQ(list, install_ + "\\a.txt\r\n" + install_ + "\\d\\b.txt\r\n");
  EXPECT_EQ(steps, (std::vector<int>{0, 50, 100}));
  EXPECT_EQ(ReadText(install_ + "\\d\\b.txt"), "b");
  held.reset();
  EXPECT_EQ(FileExists(package_), 1);
  // An invalid handle cannot be opened as an archive and gives an empty list.
  EXPECT_EQ(ExtractPackage(INVALID_HANDLE_VALUE, install_, [](int) {}), "");
}

// The entries switch between the folders a, b and c, so the folder being written into is released
// and held again several times. The a/ entry comes after files already in a, made nothing and is
// not listed. c\linked is a link to victim: its entry writes nothing, while c\2.txt after it still
// lands in the real c. The tree shows the link as a folder and no pending names.
TEST_F(PackageTest, FoldersInterleavedAndNestedAreEachMadeAndChecked) {
  folder_.Write("victim\\keep.txt", "victim's");
  ASSERT_EQ(CreateFolderPath(install_ + "\\c"), 1);
  FolderLink link(install_ + "\\c\\linked", folder_ / "victim");
  ASSERT_TRUE(link.made());
  MakeZip(package_, {{"{app}/a/1.txt", "a1"},
                     {"{app}/b/1.txt", "b1"},
                     {"{app}/a/2.txt", "a2"},
                     {"{app}/a/", ""},
                     {"{app}/a/x/1.txt", "ax1"},
                     {"{app}/a/3.txt", "a3"},
                     {"{app}/c/1.txt", "c1"},
                     {"{app}/c/linked/1.txt", "through the link"},
                     {"{app}/c/2.txt", "c2"},
                     {"{app}/top.txt", "top"}});
  std::string list = Extract();
  EXPECT_EQ(list, install_ + "\\a\\1.txt\r\n" + install_ + "\\b\\1.txt\r\n" + install_ + "\\a\\2.txt\r\n" +
                      install_ + "\\a\\x\\1.txt\r\n" + install_ + "\\a\\3.txt\r\n" + install_ + "\\c\\1.txt\r\n" +
                      install_ + "\\c\\2.txt\r\n" + install_ + "\\top.txt\r\n")
      << "a folder entry after its files made nothing new";
  for (const auto& [name, content] : std::vector<std::pair<std::string, std::string>>{
           {"a\\1.txt", "a1"}, {"b\\1.txt", "b1"}, {"a\\2.txt", "a2"}, {"a\\x\\1.txt", "ax1"},
           {"a\\3.txt", "a3"}, {"c\\1.txt", "c1"}, {"c\\2.txt", "c2"}, {"top.txt", "top"}}) {
    EXPECT_EQ(ReadText(install_ + "\\" + name), content) << name;
  }
  TextArray victim;
  FindFiles(folder_ / "victim", "*", &victim);
  EXPECT_EQ(victim, TextArray{"keep.txt"});
  EXPECT_EQ(TreeOf(install_), (TextArray{"a\\", "a\\1.txt", "a\\2.txt", "a\\3.txt", "a\\x\\", "a\\x\\1.txt", "b\\",
                                         "b\\1.txt", "c\\", "c\\1.txt", "c\\2.txt", "c\\linked\\", "top.txt"}))
      << "nothing pending left";
}

TEST_F(PackageTest, ThousandsOfEntriesAllLandWithTheirContents) {
  // i * 8 / 2000 spreads the files evenly: entries 0 to 249 go to d0, 250 to 499 to d1, and so on
  // up to d7, with 250 files in each folder.
  constexpr int kEntries = 2000, kFolders = 8;
  std::vector<Entry> entries;
  for (int i = 0; i < kEntries; ++i) {
    entries.push_back({"{app}/d" + std::to_string(i * kFolders / kEntries) + "/f" + std::to_string(i) + ".txt",
                       "entry " + std::to_string(i), 0, 0, true});
  }
  MakeZip(package_, entries);
  std::string list = Extract();
  // Every list line ends in CR LF, so counting the LF characters counts the listed files.
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), kEntries);
  for (int i = 0; i < kEntries; ++i) {
    std::string name = "\\d" + std::to_string(i * kFolders / kEntries) + "\\f" + std::to_string(i) + ".txt";
    ASSERT_EQ(ReadText(install_ + name), "entry " + std::to_string(i)) << name;
  }
  // The tree must hold exactly 2000 files plus 8 folders, so no pending file or pending folder
  // survives.
  EXPECT_EQ(TreeOf(install_).size(), static_cast<size_t>(kEntries + kFolders)) << "nothing pending left";
}

TEST_F(PackageTest, EmptyArchiveAndMissingPackage) {
  // The archive is a bare end record: a 4-byte signature followed by 18 more bytes.
  std::string emptyZip("PK\x05\x06", 4);
  emptyZip.append(18, '\0');
  folder_.Write("app.zip", emptyZip);
  std::vector<int> steps;
  // It yields no entries and only the 0 step, and it is still deleted. Run a second time, there is
  // no package at all, and the result is empty as well.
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
  // The parent of the temporary folder is built by dropping the temporary folder's trailing
  // backslash and appending "\..\".
  for (const std::string& place : {folder_ / ("安装\\" + outsideName), temp.substr(0, temp.size() - 1) + "\\..\\" + outsideName,
                                   outsideName, "..\\" + outsideName, folder_ / outsideName, "C:\\" + outsideName}) {
    EXPECT_EQ(FileExists(place), 0) << place;
  }
  TextArray found;
  EXPECT_EQ(FindFiles(install_, "*", &found), 1) << "only ok.txt";
}

TEST_F(PackageTest, NamesOfDotsAliasesAndDeviceNamesWriteNothing) {
  const std::string tag = "qh_climb_" + std::to_string(GetCurrentProcessId());
  std::string climbs;
  // Builds twenty "..." parts in a row, to check that such parts are refused rather than climbing
  // out of the install folder.
  for (int i = 0; i < 20; ++i) climbs += ".../";
  // kUtf8 is the same general-purpose bit as the 1u << 11 used above. It marks the
  // superscript-digit forms of COM and LPT names, which Windows also opens as devices.
  constexpr unsigned long kUtf8 = 0x800;
  MakeZip(package_, {{"{app}/ok.txt", "ok"},
                     {"{app}/a/.../x.txt", "1"},
                     {"{app}/.../.../x.txt", "2"},
                     {"{app}/" + climbs + tag + ".txt", "3"},
                     {"{app}/" + climbs + "windows/" + tag + ".txt", "4"},
                     {"{tmp}/" + climbs + tag + ".txt", "5"},
                     {"{app}/ok.txt.", "dot"},
                     {"{app}/ok.txt ", "space"},
                     {Utf8(u8"{app}/COM\u00B9"), "com", 0, kUtf8},
                     {Utf8(u8"{app}/LPT\u00B3.txt"), "lpt", 0, kUtf8},
                     {"{app}/LPT" + std::string(1, static_cast<char>(0xFD)) + ".txt", "437"},
                     {"{app}/nul.txt", "nul"}});
  // Only ok.txt is listed and present, and none of the places a climb could reach holds the tagged
  // file.
  EXPECT_EQ(Extract(), install_ + "\\ok.txt\r\n");
  EXPECT_EQ(ReadText(install_ + "\\ok.txt"), "ok");
  EXPECT_EQ(TreeOf(install_), TextArray{"ok.txt"});
  for (const std::string& outside : {"C:\\" + tag + ".txt", "C:\\windows\\" + tag + ".txt", folder_ / "x.txt",
                                     folder_ / "安装\\x.txt"}) {
    EXPECT_EQ(FileExists(outside), 0) << outside;
  }
}

TEST_F(PackageTest, EntriesSharingDataUnpackNothing) {
  // oneHeader is one.zip, a single 64 KiB entry, passed through WithOneLocalHeaderForManyEntries
  // with 1024.
  ASSERT_TRUE(WriteZip(folder_ / "one.zip", {{"f0000.bin", std::string(64 * 1024, '\0')}}));
  std::string oneHeader = WithOneLocalHeaderForManyEntries(ReadBytes(folder_ / "one.zip"), 1024);
  ASSERT_FALSE(oneHeader.empty());
  // Two sound entries, then the first one's data made to run over the second.
  MakeZip(folder_ / "two.zip", {{"{app}/first.bin", std::string(3000, 'a'), 0, 0, true}, {"{app}/second.txt", "2"}});
  std::string runOver = ReadBytes(folder_ / "two.zip");
  auto [local, central] = HeadersOf(runOver, "{app}/first.bin");
  // Offsets 18 in the local header and 20 in the central record hold the compressed size in the
  // ZIP format. 3100 instead of 3000 makes first.bin's data run into the entry after it.
  PutLittleEndian(runOver, local + 18, 3100, 4);
  PutLittleEndian(runOver, central + 20, 3100, 4);
  for (const std::string& archive : {oneHeader, runOver}) {
    folder_.Write("app.zip", archive);
    EXPECT_EQ(Extract(), "");
    // The install folder is never made for either archive. Because it is made as soon as unpacking
    // starts, this means both archives are refused when they are opened, before any entry.
    EXPECT_EQ(IsDirectory(install_), 0) << "nothing written";
  }
}

// Paths are compared without regard to case, so only the first spelling of each path is listed.
// The later Data, DATA and B.TXT variants add no line, and the tree holds three entries.
TEST_F(PackageTest, NamesDifferingOnlyInCaseAreListedOnce) {
  MakeZip(package_, {{"{app}/Data/", ""},
                     {"{app}/data/", ""},
                     {"{app}/Data/A.txt", "1"},
                     {"{app}/DATA/a.txt", "2"},
                     {"{app}/data/a.TXT", "3"},
                     {"{app}/b.txt", "b"},
                     {"{app}/B.TXT", "B"}});
  EXPECT_EQ(Extract(), install_ + "\\Data\\\r\n" + install_ + "\\Data\\A.txt\r\n" + install_ + "\\b.txt\r\n");
  EXPECT_EQ(TreeOf(install_).size(), 3u);
}

// The remover the package carries, as built beside this test program.
std::string BuiltRemover() {
  // Reads remover.exe from the test program's own folder. The result is empty when the file is not
  // there, which the remover tests assert against.
  char own[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, own, sizeof(own));
  return ReadBytes(std::string(own).substr(0, std::string(own).rfind('\\') + 1) + "remover.exe");
}

// Loads the program as a data file only, so none of its code runs. Returns the bytes of its
// install/list resource in language 0, or an empty array when the file or the resource is missing.
ByteArray ListResourceOf(const std::string& program) {
  UniqueModule module(LoadLibraryExW(std::wstring(AsWide(AnsiToUtf16(program))).c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE));
  HRSRC found = module ? FindResourceExA(module.get(), "install", "list", 0) : nullptr;
  if (!found) return {};
  const auto* data = static_cast<const unsigned char*>(LockResource(LoadResource(module.get(), found)));
  return ByteArray(data, data + SizeofResource(module.get(), found));
}

// remover.exe is unpacked into the staging folder, gets its list resource once all entries are
// done, and only then is moved into the install folder. Checking the install folder at every
// progress call shows that it never appears early. The resource read back equals the enciphered
// list and deciphers to the list.
TEST_F(PackageTest, ListIsWrittenEncipheredIntoTheRemoverBeforeItIsPlaced) {
  std::string remover = BuiltRemover();
  ASSERT_FALSE(remover.empty());
  std::string staging = folder_.MakeFolder("staging");
  MakeZip(package_, {{"{app}/app.exe", "exe"}, {"{app}/remover.exe", remover}, {"{app}/d/b.txt", "b"}});
  UniqueFile package(CreateFileW(std::wstring(AsWide(AnsiToUtf16(package_))).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                 nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(package);
  std::vector<int> steps;
  bool placedEarly = false;
  std::string list = ExtractPackageAndWriteFileList(package.get(), install_, staging, [&](int percent) {
    steps.push_back(percent);
    placedEarly = placedEarly || FileExists(install_ + "\\remover.exe") == 1;
  });
  // remover.exe is listed in its archive position even though it lands last.
  ASSERT_EQ(list, install_ + "\\app.exe\r\n" + install_ + "\\remover.exe\r\n" + install_ + "\\d\\b.txt\r\n");
  EXPECT_EQ(steps, (std::vector<int>{0, 33, 66, 100}));
  EXPECT_FALSE(placedEarly) << "the remover is placed only with its list";
  ByteArray bytes = ListResourceOf(install_ + "\\remover.exe");
  EXPECT_EQ(bytes, EncryptText(list, SetupPassword()));
  EXPECT_EQ(DecryptToText(bytes, SetupPassword()), list);
  EXPECT_EQ(TreeOf(install_), (TextArray{"app.exe", "d\\", "d\\b.txt", "remover.exe"})) << "nothing pending left";
}

// The install folder is held until the remover with its list is in place: swapped for a link
// after the last package file landed, the list would go into another program of that name.
TEST_F(PackageTest, TheInstallFolderCannotBeSwappedBeforeTheListGoesIntoTheRemover) {
  // At 100 every package entry is done but the list has not yet gone into the remover. The install
  // folder is then moved away and its name linked to victim2, which holds another copy of the
  // remover. The move has to fail, leaving victim2's copy exactly as it was, and the installed
  // remover must carry this run's list.
  std::string remover = BuiltRemover();
  ASSERT_FALSE(remover.empty());
  std::string victim = folder_.Write("victim2\\remover.exe", remover);
  MakeZip(package_, {{"{app}/remover.exe", remover}, {"{app}/licenses/a.txt", "a"}});
  UniqueFile package(CreateFileW(std::wstring(AsWide(AnsiToUtf16(package_))).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                 nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(package);
  bool moved = false;
  std::unique_ptr<FolderLink> link;
  std::string list = ExtractPackageAndWriteFileList(package.get(), install_, folder_.MakeFolder("staging"), [&](int percent) {
    if (percent != 100) return;
    moved = MoveFileW(std::wstring(AsWide(AnsiToUtf16(install_))).c_str(),
                      std::wstring(AsWide(AnsiToUtf16(install_ + ".old"))).c_str());
    if (moved) link = std::make_unique<FolderLink>(install_, folder_ / "victim2");
  });
  EXPECT_EQ(ReadBytes(victim), remover) << "another program was rewritten";
  EXPECT_FALSE(moved) << "the install folder is held";
  link.reset();
  EXPECT_EQ(DecryptToText(ListResourceOf(install_ + "\\remover.exe"), SetupPassword()), list);
}

TEST_F(PackageTest, UpdateExeResourceFailsForAMissingFile) {
  // BeginUpdateResourceW cannot open a missing file, so the call returns 0 before any resource is
  // written.
  EXPECT_EQ(UpdateExeResource(folder_ / "missing.exe", "install", "list", 0, {1, 2, 3}), 0);
}

}  // namespace
