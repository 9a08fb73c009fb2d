/*
 * Tests the archiver wrapper and the library it maps from memory, in two layers. The first layer
 * is pure helpers: the command-line builder, result-code mapping, percent arithmetic and progress
 * forwarding. The second layer runs real extractions on ZIP files that WriteZip builds on the fly,
 * some patched byte by byte afterwards. Those tests go through SevenZipExtract, SevenZipRun, or
 * the raw exported entry point via RunSevenZip, and check both the result code and exactly what
 * lands on disk. The progressCalls, stopAtEntry and removeAtEntry/removeFolder globals are shared
 * between the archiver callbacks and the test bodies, so each test resets what it sets.
 */
#include "foundation/sevenzip.h"

#include <gtest/gtest.h>

#include "tests/utf8_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "foundation/handles.h"
#include "foundation/text.h"
#include "tests/folder_link.h"
#include "tests/test_folder.h"
#include "tests/test_zip.h"

namespace {

// Returns "<missing>" when the file cannot be opened, so an absent file never equals any expected
// content, including the empty string.
std::string ReadText(const std::string& path) {
  UniqueFile file(CreateFileW(AsWide(AnsiToUtf16(path)), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                              nullptr));
  if (!file) return "<missing>";
  // The buffer is sized from the file size, and ReadFile is skipped for an empty file, so a
  // zero-byte file yields "".
  std::string text(GetFileSize(file.get(), nullptr), '\0');
  DWORD read = 0;
  if (!text.empty()) ReadFile(file.get(), &text[0], static_cast<DWORD>(text.size()), &read, nullptr);
  return text;
}

// True for files and folders alike, since any attribute value other than INVALID_FILE_ATTRIBUTES
// counts.
bool Exists(const std::string& path) {
  return GetFileAttributesW(AsWide(AnsiToUtf16(path))) != INVALID_FILE_ATTRIBUTES;
}

// Results are compared against bare names such as "one.txt", and an empty folder entry did not add
// to the count in the nested-archive test.
TextArray FilesIn(const std::string& folder) {
  TextArray found;
  FindFiles(folder, "*", &found, false, true, true);
  return found;
}

// Replaces every occurrence of from (local header and central directory alike) in the archive.
std::string Patched(std::string archive, const std::string& from, const std::string& to) {
  // The next search starts after the inserted text, so a replacement that contains from is not
  // matched again. Every caller swaps texts of equal length ("a#b.txt" and "a\0b.txt" are both 7
  // bytes), so archive offsets stay valid.
  for (size_t at = archive.find(from); at != std::string::npos; at = archive.find(from, at + to.size())) {
    archive.replace(at, from.size(), to);
  }
  return archive;
}

// Writes value least significant byte first into bytes[at..at+3], the byte order ZIP header fields
// use.
void PutLittleEndian32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Declares a larger uncompressed size for the entry called name, in both of its headers.
std::string WithLargerDeclaredSize(std::string archive, const std::string& name, uint32_t size) {
  // The first occurrence of the name is taken as the one in the local header and the second as the
  // one in the central directory. Each name follows its fixed header part (30 and 46 bytes), where
  // the uncompressed size sits at offsets 22 and 24.
  size_t local = archive.find(name);
  size_t central = archive.find(name, local + 1);
  // An empty result tells the caller the name was not found twice, and callers assert on it.
  if (local == std::string::npos || central == std::string::npos) return {};
  PutLittleEndian32(archive, local - 30 + 22, size);
  PutLittleEndian32(archive, central - 46 + 24, size);
  return archive;
}

// Deterministic, so content built twice compares equal byte for byte with what was extracted.
std::string BigContent(size_t size) {
  std::string content(size, '\0');
  for (size_t i = 0; i < size; ++i) content[i] = static_cast<char>((i * 7919) >> 3);
  return content;
}

// One recorded call of the extraction progress routine, kept so tests can check owner, state order
// and percents afterwards.
struct ProgressCall {
  HWND owner;
  int state;
  int percent;
};
std::vector<ProgressCall> progressCalls;

// Appends every call it receives, so tests must clear progressCalls before a run they inspect.
void CALLBACK RecordProgress(HWND owner, int state, int percent) { progressCalls.push_back({owner, state, percent}); }

// Archiver routines for SevenZipRun: one that stops at once, one that stops at a named entry.
BOOL CALLBACK StopAtOnce(HWND, UINT, UINT, void*) { return FALSE; }
std::string stopAtEntry;
// With stopAtEntry empty, this routine never stops a run in practice, which is why most
// SevenZipRun tests use it as a plain pass-through routine.
BOOL CALLBACK StopAtNamedEntry(HWND, UINT, UINT state, void* record) {
  const auto* progress = static_cast<const ArchiverProgressRecord*>(record);
  // Answers FALSE only for a non-finished call naming stopAtEntry. The state test comes first, so
  // entryName is never read on the finished call, which may carry a null record.
  return !(state != kArchiverFinished && stopAtEntry == progress->entryName);
}

// An archiver routine that, as the named entry begins, removes a folder of the output (with its
// one file 1.txt): a folder the run made earlier is gone before a later entry needs it.
std::string removeAtEntry, removeFolder;
BOOL CALLBACK RemoveFolderAtNamedEntry(HWND, UINT, UINT state, void* record) {
  const auto* progress = static_cast<const ArchiverProgressRecord*>(record);
  // Only the begin call of the chosen entry triggers the removal, so it happens once per run.
  if (state == kArchiverEntryBegin && removeAtEntry == progress->entryName) {
    DeleteFileW(AsWide(AnsiToUtf16(removeFolder + "\\1.txt")));
    RemoveDirectoryW(AsWide(AnsiToUtf16(removeFolder)));
  }
  // Always continues the run, so the test sees how later entries cope with the vanished folder.
  return TRUE;
}

// Calls the exported "SevenZip" entry directly, bypassing the wrapper's command building and
// result mapping, to test the library's own parsing and messages.
std::string RunSevenZip(const std::string& commandLine, DWORD size = 32768) {
  auto run = reinterpret_cast<SevenZipProc>(
      reinterpret_cast<void (*)()>(FindMappedDllExport(SevenZipModule.get(), "SevenZip")));
  // Sixteen guard bytes of '#' follow the size bytes handed to the library, so any write beyond
  // the stated size shows up in the check below.
  std::vector<char> output(size + 16, '#');
  run(nullptr, commandLine.c_str(), output.data(), size);
  for (size_t i = size; i < output.size(); ++i) EXPECT_EQ('#', output[i]) << "written past the buffer";
  // The scan is bounded by size, so an output that fills the buffer without a terminator still
  // yields a string.
  return std::string(output.data(), strnlen(output.data(), size));
}

// Each test starts with the library mapped and no recorded progress, and ends with it unloaded.
// folder_ gives each test its own scratch folder.
class SevenZipMapped : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(1, LoadSevenZipFromMemory());
    progressCalls.clear();
  }
  void TearDown() override { UnloadSevenZip(); }

  TestFolder folder_;
};

}  // namespace

// Shows the builder's composition rules. withFolders picks "x" over "e". The first list entry is
// quoted bare and later ones get -i! or -ir! (the latter when recursive). No list gives "*.*",
// recursion adds -r, and -hide appears only with no dialog plus a progress routine. Overwrite
// modes 1 to 5 map to -y -n -a -s -q, and other values add nothing. A password follows as -p,
// quoted when it holds a blank.
TEST(SevenZipCommandLine, IsBuiltFromItsPiecesInOrder) {
  const SevenZipFileList two = {{"a.txt"}, {"b.txt"}};
  const SevenZipFileList one = {{"只有.txt"}};
  const struct {
    const char* what;
    const char* password;
    const SevenZipFileList* list;
    bool recursive, withFolders, showDialog, hasProgress;
    std::optional<int> overwrite;
    const char* expected;
  } cases[] = {
      {"update package", "", nullptr, true, true, false, true, 1,
       R"(x "C:\pkg\更新.zip" -o"C:\程序\tmp\" "*.*" -r -hide -y)"},
      {"two entries, recursive", "", &two, true, false, false, true, std::nullopt,
       R"(e "C:\pkg\更新.zip" -o"C:\程序\tmp\" "a.txt" -ir!"b.txt" -r -hide)"},
      {"two entries, flat", "", &two, false, true, false, true, std::nullopt,
       R"(x "C:\pkg\更新.zip" -o"C:\程序\tmp\" "a.txt" -i!"b.txt" -hide)"},
      {"no progress routine shows the dialog", "", &one, false, true, false, false, 2,
       R"(x "C:\pkg\更新.zip" -o"C:\程序\tmp\" "只有.txt" -n)"},
      {"dialog asked for", "", nullptr, false, true, true, true, 3, R"(x "C:\pkg\更新.zip" -o"C:\程序\tmp\" "*.*" -a)"},
      {"skip", "", nullptr, false, true, true, true, 4, R"(x "C:\pkg\更新.zip" -o"C:\程序\tmp\" "*.*" -s)"},
      {"quit", "", nullptr, false, true, true, true, 5, R"(x "C:\pkg\更新.zip" -o"C:\程序\tmp\" "*.*" -q)"},
      {"unknown mode", "", nullptr, false, true, true, true, 6, R"(x "C:\pkg\更新.zip" -o"C:\程序\tmp\" "*.*")"},
      {"mode zero", "", nullptr, false, true, true, true, 0, R"(x "C:\pkg\更新.zip" -o"C:\程序\tmp\" "*.*")"},
      {"password", "密码abc", nullptr, false, true, true, true, 1,
       R"(x "C:\pkg\更新.zip" -o"C:\程序\tmp\" "*.*" -y -p密码abc)"},
      {"password with a blank stays one word", "a b", nullptr, false, true, true, true, std::nullopt,
       R"(x "C:\pkg\更新.zip" -o"C:\程序\tmp\" "*.*" -p"a b")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, BuildSevenZipCommandLine("C:\\pkg\\更新.zip", c.password, c.list, c.recursive,
                                                   c.withFolders, "C:\\程序\\tmp\\", c.showDialog, c.hasProgress,
                                                   c.overwrite))
        << c.what;
  }
}

// Only kArchiverOk gives 0 and only kArchiverAborted gives 2; every other code, including unknown
// ones like -1 and 99, becomes 1.
TEST(SevenZipCommandLine, TheLibrarysReturnValueGivesTheResult) {
  const struct {
    int code;
    int result;
  } cases[] = {
      {kArchiverOk, 0}, {kArchiverFailed, 1}, {kArchiverBadCommand, 1}, {kArchiverAborted, 2}, {-1, 1}, {99, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, SevenZipResultOfCode(c.code)) << c.code;
}

// Percents truncate (1 of 3 is 33, 2 of 3 is 66). A zero-size entry counts as complete at 100, and
// sizes near 0xFFFFFFFF still give 99 and 100 rather than an overflowed value.
TEST(SevenZipCommandLine, PercentOfTheCurrentEntry) {
  const struct {
    DWORD size, written;
    int percent;
  } cases[] = {
      {1000, 999, 99}, {1000, 1000, 100}, {1000, 0, 0}, {3, 1, 33}, {3, 2, 66},
      {0, 0, 100}, {0xFFFFFFFF, 0xFFFFFFFE, 99}, {0xFFFFFFFF, 0xFFFFFFFF, 100},
  };
  for (const auto& c : cases) EXPECT_EQ(c.percent, ExtractPercent(c.size, c.written)) << c.size << "/" << c.written;
}

// The proc forwards owner, state and percent to SevenZipProgressRoutine and answers TRUE. For 999
// of 1000 bytes the percent is 99, and calls for finished or begin states, or with a null record,
// report percent 0.
TEST(SevenZipCommandLine, ArchiverProcPassesStateAndPercentOn) {
  progressCalls.clear();
  SevenZipProgressRoutine = RecordProgress;
  // An arbitrary handle value whose only role is to be found unchanged in the recorded calls.
  HWND owner = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x1234));
  ArchiverProgressRecord record{};
  record.entrySize = 1000;
  record.bytesWritten = 999;
  EXPECT_TRUE(SevenZipArchiverProc(owner, kArchiverProgressMessage, kArchiverEntryProgress, &record));
  EXPECT_TRUE(SevenZipArchiverProc(owner, 0, kArchiverFinished, &record));
  EXPECT_TRUE(SevenZipArchiverProc(owner, 0, kArchiverFinished, nullptr));
  EXPECT_TRUE(SevenZipArchiverProc(owner, 0, kArchiverEntryBegin, nullptr));
  ASSERT_EQ(4u, progressCalls.size());
  EXPECT_EQ(owner, progressCalls[0].owner);
  // The literals 1 and 2 pin kArchiverEntryProgress and kArchiverFinished to the state numbers
  // callers of ExtractProgressCallback receive.
  EXPECT_EQ(1, progressCalls[0].state);
  EXPECT_EQ(99, progressCalls[0].percent);
  EXPECT_EQ(2, progressCalls[1].state);
  EXPECT_EQ(0, progressCalls[1].percent);
  EXPECT_EQ(2, progressCalls[2].state);
  EXPECT_EQ(0, progressCalls[3].percent);
  SevenZipProgressRoutine = nullptr;
  // With no routine stored, the proc still answers TRUE instead of stopping the run.
  EXPECT_TRUE(SevenZipArchiverProc(owner, 0, kArchiverEntryProgress, &record));
}

// A plain TEST, so there is no fixture mapping; the explicit unload makes sure nothing is mapped
// before the extract is tried.
TEST(SevenZipCommandLine, ARunWithoutTheLibraryIsAnError) {
  UnloadSevenZip();
  TestFolder folder;
  EXPECT_EQ(1, SevenZipExtract(nullptr, folder / "a.zip", folder / "out\\", nullptr, std::nullopt, RecordProgress));
}

// Covers nested folders, Chinese names, a 300000-byte entry, an empty folder and an empty file
// through the full wrapper with a progress routine.
TEST_F(SevenZipMapped, ExtractsANestedArchiveWithChineseNames) {
  const std::string big = BigContent(300000);
  ASSERT_TRUE(WriteZip(folder_ / "更新包.zip",
                       {{"更新/程序.txt", "程序内容"},
                        {"更新/子目录/说明.txt", "说明", false, true},
                        {Utf8(u8"数据/文件.bin"), big, true},
                        {"空目录/", ""},
                        {"empty.txt", ""}}));
  HWND owner = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x4321));
  std::string out = folder_ / "程序\\tmp\\";
  EXPECT_EQ(0, SevenZipExtract(owner, folder_ / "更新包.zip", out, nullptr, std::nullopt, RecordProgress));
  EXPECT_EQ("程序内容", ReadText(out + "更新\\程序.txt"));
  EXPECT_EQ("说明", ReadText(out + "更新\\子目录\\说明.txt"));
  EXPECT_TRUE(big == ReadText(out + "数据\\文件.bin"));
  EXPECT_EQ(1, IsDirectory(out + "空目录"));
  EXPECT_EQ("", ReadText(out + "empty.txt"));
  // Four files are expected; the empty folder entry is checked separately as a directory and is
  // not among them.
  EXPECT_EQ(4u, FilesIn(out).size());
  // SevenZipExtract keeps the routine it was given in the global, as the header says.
  EXPECT_EQ(RecordProgress, SevenZipProgressRoutine);

  ASSERT_FALSE(progressCalls.empty());
  // The last forwarded call is the finished state with percent 0.
  EXPECT_EQ(2, progressCalls.back().state);
  EXPECT_EQ(0, progressCalls.back().percent);
  for (const ProgressCall& call : progressCalls) EXPECT_EQ(owner, call.owner);
  // Each entry begins with a call of its own; the 300000-byte one then comes in several steps.
  std::vector<std::vector<int>> entries;
  for (const ProgressCall& call : progressCalls) {
    // Every progress call must follow some begin call, or the assertion below fails; each begin
    // opens a new list for its entry's percents.
    if (call.state == kArchiverEntryBegin) entries.emplace_back();
    if (call.state == kArchiverEntryProgress) {
      ASSERT_FALSE(entries.empty());
      entries.back().push_back(call.percent);
    }
  }
  // Four of the five archive entries open with a begin call.
  EXPECT_EQ(4u, entries.size());
  // The entry with the most progress calls is taken as the 300000-byte one; it must report at
  // least three ascending steps from below 100 up to exactly 100.
  std::vector<int> bigEntry = *std::max_element(entries.begin(), entries.end(),
                                                [](const auto& a, const auto& b) { return a.size() < b.size(); });
  ASSERT_GE(bigEntry.size(), 3u);
  EXPECT_TRUE(std::is_sorted(bigEntry.begin(), bigEntry.end()));
  EXPECT_EQ(100, bigEntry.back());
  EXPECT_LT(bigEntry.front(), 100);
}

// For an existing file, modes 1 and 3 overwrite it, modes 2 and 4 keep it with result 0, and mode
// 5 or no mode keeps it with result 1.
TEST_F(SevenZipMapped, OverwriteModesDecideAboutExistingFiles) {
  ASSERT_TRUE(WriteZip(folder_ / "a.zip", {{"已有.txt", "new"}}));
  const struct {
    std::optional<int> mode;
    const char* content;
    int result;
  } cases[] = {
      {1, "new", 0}, {3, "new", 0}, {2, "old", 0}, {4, "old", 0}, {5, "old", 1}, {std::nullopt, "old", 1},
  };
  for (const auto& c : cases) {
    TestFolder out;
    out.Write("已有.txt", "old");
    EXPECT_EQ(c.result, SevenZipRun(nullptr, folder_ / "a.zip", "", nullptr, true, true, out.path(), false,
                                    StopAtNamedEntry, c.mode))
        << c.mode.value_or(-1);
    EXPECT_EQ(c.content, ReadText(out / "已有.txt")) << c.mode.value_or(-1);
    // Exactly one file after every mode means the run left no other file beside the original.
    EXPECT_EQ(1u, FilesIn(out.path()).size()) << "no file left over";
  }
}

// SevenZipExtract replaces an existing file inside a subfolder without any overwrite argument from
// the caller.
TEST_F(SevenZipMapped, ExtractOverwritesWithYes) {
  ASSERT_TRUE(WriteZip(folder_ / "a.zip", {{"sub/a.txt", "new"}}));
  folder_.Write("out\\sub\\a.txt", "old");
  EXPECT_EQ(0, SevenZipExtract(nullptr, folder_ / "a.zip", folder_ / "out\\", nullptr, std::nullopt, RecordProgress));
  EXPECT_EQ("new", ReadText(folder_ / "out\\sub\\a.txt"));
}

// Names that climb with "..", start at a root or drive, or hold a "." segment are each refused,
// making the run an error, while good.txt and sub/fine.txt are still written.
TEST_F(SevenZipMapped, EntriesReachingOutsideTheFolderAreRefused) {
  ASSERT_TRUE(WriteZip(folder_ / "bad.zip", {{"../evil1.txt", "x"},
                                              {"ok/../../evil2.txt", "x"},
                                              {"..\\evil3.txt", "x"},
                                              {"/evil4.txt", "x"},
                                              {"\\evil5.txt", "x"},
                                              {"C:evil6.txt", "x"},
                                              {"C:/evil7.txt", "x"},
                                              {"good.txt", "good"},
                                              {"sub/./evil8.txt", "x"},
                                              {"sub/fine.txt", "fine"}}));
  // The output sits two levels below folder_, so an entry escaping by one or two ".." would still
  // land inside folder_ and be caught by the scan of the whole folder below.
  std::string out = folder_.MakeFolder("deep\\out") + "\\";
  EXPECT_EQ(1, SevenZipExtract(nullptr, folder_ / "bad.zip", out, nullptr, std::nullopt, RecordProgress));
  EXPECT_EQ("good", ReadText(out + "good.txt"));
  EXPECT_EQ("fine", ReadText(out + "sub\\fine.txt"));
  TextArray everything = FilesIn(folder_.path());
  for (const std::string& path : everything) EXPECT_EQ(std::string::npos, path.find("evil")) << path;
  // The drive-root names are checked directly, since they fall outside folder_.
  EXPECT_FALSE(Exists("C:\\evil7.txt"));
  EXPECT_FALSE(Exists("C:\\evil4.txt"));
}

TEST_F(SevenZipMapped, MissingDamagedAndForeignArchivesAreErrors) {
  ASSERT_TRUE(WriteZip(folder_ / "good.zip", {{"first.txt", "first"}, {"data.bin", BigContent(100000)}}));
  std::string damaged = ReadText(folder_ / "good.zip");
  // The first match is the name in data.bin's local header, so bytes 100 to 400 past it land
  // inside that entry's data.
  size_t at = damaged.find("data.bin");
  ASSERT_NE(std::string::npos, at);
  for (size_t i = at + 100; i < at + 400; ++i) damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
  folder_.Write("damaged.zip", damaged);
  folder_.Write("text.zip", "this is no archive");
  const char* names[] = {"missing.zip", "damaged.zip", "text.zip"};
  // A missing file, a damaged archive and a plain text file each give result 1. At most first.txt
  // may appear, and never a partial data.bin.
  for (const char* name : names) {
    TestFolder out;
    EXPECT_EQ(1, SevenZipExtract(nullptr, folder_ / name, out.path(), nullptr, std::nullopt, RecordProgress)) << name;
    EXPECT_FALSE(Exists(out / "data.bin")) << name;
    for (const std::string& file : FilesIn(out.path())) EXPECT_EQ("first.txt", file) << name;
  }
}

TEST_F(SevenZipMapped, AProgressRoutineAnsweringZeroAborts) {
  ASSERT_TRUE(WriteZip(folder_ / "a.zip", {{"one.txt", "1"}, {"two.txt", BigContent(200000)}, {"three.txt", "3"}}));
  TestFolder out;
  // StopAtOnce answers FALSE to the first call, so the run ends with result 2 before any file is
  // written.
  EXPECT_EQ(2, SevenZipRun(nullptr, folder_ / "a.zip", "", nullptr, true, true, out.path(), false, StopAtOnce, 1));
  EXPECT_TRUE(FilesIn(out.path()).empty());
  stopAtEntry = "two.txt";
  TestFolder later;
  EXPECT_EQ(2, SevenZipRun(nullptr, folder_ / "a.zip", "", nullptr, true, true, later.path(), false,
                           StopAtNamedEntry, 1));
  // Stopping at two.txt keeps the already finished one.txt and leaves no partial two.txt.
  EXPECT_EQ(TextArray{"one.txt"}, FilesIn(later.path()));
  // Cleared because later tests rely on StopAtNamedEntry never stopping.
  stopAtEntry.clear();
}

TEST_F(SevenZipMapped, PatternsAndFlatExtraction) {
  ASSERT_TRUE(WriteZip(folder_ / "a.zip", {{"a.txt", "a"}, {"b.txt", "b"}, {"c.dat", "c"}, {"sub/d.txt", "d"},
                                           {"sub/e.dat", "e"}}));
  // The upper-case pattern checks that matching ignores case; the backslash in "sub\\e.dat" checks
  // that it still matches the entry stored as sub/e.dat.
  const SevenZipFileList txt = {{"*.TXT"}};
  const SevenZipFileList named = {{"a.txt"}, {"sub\\e.dat"}};
  const SevenZipFileList folderOnly = {{"sub"}};
  const struct {
    const char* what;
    const SevenZipFileList* list;
    bool recursive, withFolders;
    TextArray expected;
  } cases[] = {
      {"all", nullptr, true, true, {"a.txt", "b.txt", "c.dat", "d.txt", "e.dat"}},
      {"txt anywhere", &txt, true, true, {"a.txt", "b.txt", "d.txt"}},
      {"txt at the top", &txt, false, true, {"a.txt", "b.txt"}},
      {"named", &named, false, true, {"a.txt", "e.dat"}},
      {"a folder", &folderOnly, false, true, {"d.txt", "e.dat"}},
      {"flat", &txt, true, false, {"a.txt", "b.txt", "d.txt"}},
  };
  for (const auto& c : cases) {
    TestFolder out;
    EXPECT_EQ(0, SevenZipRun(nullptr, folder_ / "a.zip", "", c.list, c.recursive, c.withFolders, out.path(), false,
                             StopAtNamedEntry, 1))
        << c.what;
    TextArray files;
    // Files are collected with the first flag set, unlike FilesIn, and reduced to bare names, so
    // nested results like sub/d.txt compare as "d.txt".
    FindFiles(out.path(), "*", &files, true, true, true);
    TextArray names;
    for (const std::string& path : files) names.push_back(GetFileName(path, true));
    SortTextArray(names);
    EXPECT_EQ(c.expected, names) << c.what;
  }
  TestFolder flat;
  // With withFolders false, d.txt from sub/ lands directly in the output folder, which the read
  // below confirms.
  SevenZipRun(nullptr, folder_ / "a.zip", "", &txt, true, false, flat.path(), false, StopAtNamedEntry, 1);
  EXPECT_EQ("d", ReadText(flat / "d.txt"));
}

TEST_F(SevenZipMapped, EncryptedEntriesNeedTheirPassword) {
  const std::string big = BigContent(150000);
  // The two encrypted entries share a password containing a blank, and one of them is large enough
  // to span many data blocks.
  ASSERT_TRUE(WriteZip(folder_ / "secret.zip", {{"plain.txt", "plain"},
                                                {"deflated.bin", big, false, false, "密 码"},
                                                {"stored.txt", "stored secret", false, true, "密 码"}}));
  const struct {
    const char* password;
    int result;
    TextArray files;
  } cases[] = {
      {"密 码", 0, {"deflated.bin", "plain.txt", "stored.txt"}},
      {"密", 1, {"plain.txt"}},
      {"wrong", 1, {"plain.txt"}},
      {"", 1, {"plain.txt"}},
  };
  // Only the exact password extracts everything. A prefix, a wrong password or none gives result
  // 1, with plain.txt written and nothing at all for the encrypted entries.
  for (const auto& c : cases) {
    TestFolder out;
    EXPECT_EQ(c.result, SevenZipRun(nullptr, folder_ / "secret.zip", c.password, nullptr, true, true, out.path(),
                                    false, StopAtNamedEntry, 1))
        << c.password;
    EXPECT_EQ(c.files, FilesIn(out.path())) << c.password;
    EXPECT_EQ("plain", ReadText(out / "plain.txt")) << c.password;
    if (c.result == 0) {
      EXPECT_TRUE(big == ReadText(out / "deflated.bin"));
      EXPECT_EQ("stored secret", ReadText(out / "stored.txt"));
    }
  }
}

TEST_F(SevenZipMapped, DamagedEncryptedDataIsAnError) {
  ASSERT_TRUE(WriteZip(folder_ / "secret.zip", {{"deflated.bin", BigContent(100000), false, false, "pw"}}));
  std::string damaged = ReadText(folder_ / "secret.zip");
  // The flipped 64 bytes start 200 past the name in the local header, inside the encrypted data,
  // so decryption succeeds but the content check must fail.
  size_t at = damaged.find("deflated.bin") + 200;
  for (size_t i = at; i < at + 64; ++i) damaged[i] = static_cast<char>(damaged[i] ^ 0x33);
  folder_.Write("damaged.zip", damaged);
  TestFolder out;
  EXPECT_EQ(1, SevenZipRun(nullptr, folder_ / "damaged.zip", "pw", nullptr, true, true, out.path(), false,
                           StopAtNamedEntry, 1));
  EXPECT_TRUE(FilesIn(out.path()).empty());
}

// A double quote in a file list entry, a password or the output folder makes the run an error
// before anything is extracted. All three runs share one folder, so a single stray file would fail
// the final check.
TEST_F(SevenZipMapped, TextsWithDoubleQuotesAreNotRun) {
  ASSERT_TRUE(WriteZip(folder_ / "a.zip", {{"a.txt", "a"}}));
  const SevenZipFileList injected = {{"a.txt\" -oC:\\elsewhere \""}};
  TestFolder out;
  EXPECT_EQ(1, SevenZipRun(nullptr, folder_ / "a.zip", "", &injected, true, true, out.path(), false, StopAtNamedEntry, 1));
  EXPECT_EQ(1, SevenZipRun(nullptr, folder_ / "a.zip", "x\" -oC:\\", nullptr, true, true, out.path(), false,
                           StopAtNamedEntry, 1));
  EXPECT_EQ(1, SevenZipRun(nullptr, folder_ / "a.zip", "", nullptr, true, true, out.path() + "\"", false,
                           StopAtNamedEntry, 1));
  EXPECT_TRUE(FilesIn(out.path()).empty());
}

// Checks the library's own parser through the raw entry point, with "ERROR:" in the output marking
// a refusal. Empty or blank lines, the l and a commands, a missing archive, an unknown switch, and
// -o or -i without a value are refused. Command letters and switches are accepted in either case.
TEST_F(SevenZipMapped, TheLibraryAnswersCommandLines) {
  ASSERT_TRUE(WriteZip(folder_ / "a b.zip", {{"a.txt", "a"}}));
  const std::string archive = "\"" + folder_ / "a b.zip" + "\"";
  const std::string out = " -o\"" + folder_ / "out\\" + "\"";
  const struct {
    std::string line;
    bool error;
  } cases[] = {
      {"", true},
      {"   ", true},
      {"l " + archive, true},
      {"a " + archive, true},
      {"x", true},
      {"x -y", true},
      {"x " + archive + out + " -zz", true},
      {"x " + archive + out + " -o", true},
      {"x " + archive + out + " -i", true},
      {"x " + archive + out + " -y -r -hide", false},
      {"X " + archive + out + " *.* -Y", false},
      {"e " + archive + out + " -y \"*.*\"", false},
  };
  for (const auto& c : cases) {
    std::string output = RunSevenZip(c.line);
    EXPECT_EQ(c.error, output.find("ERROR:") != std::string::npos) << c.line << "\n" << output;
  }
}

TEST_F(SevenZipMapped, OutputStaysInsideTheBufferAndKeepsTheError) {
  const std::string line = "x \"" + folder_ / "missing.zip" + "\" -o\"" + folder_ / "out\\" + "\"";
  // The output must always end before size, leaving room for the terminator. From 7 bytes on it
  // must still hold "ERROR:", which is six characters plus the terminator.
  for (DWORD size : {1u, 4u, 7u, 12u, 40u, 32768u}) {
    std::string output = RunSevenZip(line, size);
    EXPECT_LT(output.size(), size);
    if (size >= 7) {
      EXPECT_NE(std::string::npos, output.find("ERROR:")) << size << ": " << output;
    }
  }
}

TEST_F(SevenZipMapped, ExportsAreFoundByExactNameAndUnloadReleasesTheImage) {
  // Exports are looked up by exact, case-sensitive name, so the lower-case "sevenzip" finds
  // nothing.
  EXPECT_NE(nullptr, FindMappedDllExport(SevenZipModule.get(), "SevenZip"));
  EXPECT_NE(nullptr, FindMappedDllExport(SevenZipModule.get(), "SevenZipSetOwnerWindowEx"));
  EXPECT_NE(nullptr, FindMappedDllExport(SevenZipModule.get(), "SevenZipClearOwnerWindow"));
  EXPECT_EQ(nullptr, FindMappedDllExport(SevenZipModule.get(), "sevenzip"));
  void* base = SevenZipModule.get()->imageBase.get();
  UnloadSevenZip();
  MEMORY_BASIC_INFORMATION info{};
  ASSERT_TRUE(VirtualQuery(base, &info, sizeof(info)));
  // After unloading, the mapped image's base address must be released memory again.
  EXPECT_EQ(static_cast<DWORD>(MEM_FREE), info.State);
  // Reloading proves the image can be mapped again, and gives the fixture's TearDown something to
  // unload.
  EXPECT_EQ(1, LoadSevenZipFromMemory());
}

// The result comes from the library's return code, not from scanning output text, so entry names
// containing words like "aborted" or "error" still give 0.
TEST_F(SevenZipMapped, EntryNamesThatReadLikeMessagesDoNotDecideTheResult) {
  ASSERT_TRUE(WriteZip(folder_ / "a.zip", {{"Operation aborted.txt", "1"}, {"error - see log.txt", "2"}}));
  TestFolder out;
  EXPECT_EQ(0, SevenZipExtract(nullptr, folder_ / "a.zip", out.path(), nullptr, std::nullopt, RecordProgress));
  EXPECT_EQ("1", ReadText(out / "Operation aborted.txt"));
  EXPECT_EQ("2", ReadText(out / "error - see log.txt"));
}

TEST_F(SevenZipMapped, ANulInANameHidesNoErrorAndWritesNothingForIt) {
  ASSERT_TRUE(WriteZip(folder_ / "made.zip", {{"a#b.txt", "nul"},
                                               {"../x.txt", "outside"},
                                               {"crc.txt", "CRC-CHECKED", false, true},
                                               {"secret.txt", "secret", false, true, "pw"},
                                               {"good.txt", "good"}}));
  // The first patch puts a NUL inside an entry name. The second alters the stored content so it no
  // longer matches its checksum; "CRC-CHECKED" and "CRC-CHANGED" are both 11 bytes.
  std::string archive = Patched(Patched(ReadText(folder_ / "made.zip"), "a#b.txt", std::string("a\0b.txt", 7)),
                                "CRC-CHECKED", "CRC-CHANGED");
  folder_.Write("hostile.zip", archive);
  std::string out = folder_.MakeFolder("out") + "\\";
  EXPECT_EQ(1, SevenZipExtract(nullptr, folder_ / "hostile.zip", out, nullptr, std::nullopt, RecordProgress));
  EXPECT_EQ(TextArray{"good.txt"}, FilesIn(out));
  // "../x.txt" would resolve to folder_ itself, one level above out.
  EXPECT_FALSE(Exists(folder_ / "x.txt"));

  // A second run through the raw entry point shows each refusal has its own message. The NUL name
  // is printed as "a?b.txt", and good.txt is still extracted after them.
  std::string output = RunSevenZip("x \"" + folder_ / "hostile.zip" + "\" -o\"" + folder_ / "again\\" + "\"");
  for (const char* line : {"ERROR: unsafe entry name refused: a?b.txt", "ERROR: unsafe entry name refused: ../x.txt",
                           "ERROR: data error (damaged archive) in crc.txt", "ERROR: a password is needed for secret.txt",
                           "Extracting  good.txt"}) {
    EXPECT_NE(std::string::npos, output.find(line)) << line << "\n" << output;
  }
}

// The declared size is raised from 20000 to 30000 in both headers, for a deflated and then a
// stored entry. The checksum mismatch must still fail the entry and leave only first.txt.
TEST_F(SevenZipMapped, TheCrcIsCheckedWhateverTheDeclaredSizeSays) {
  const std::string content = BigContent(20000);
  for (bool stored : {false, true}) {
    TestFolder made;
    ASSERT_TRUE(WriteZip(made / "a.zip", {{"first.txt", "first"}, {"data.bin", content, false, stored}}));
    std::string larger = WithLargerDeclaredSize(ReadText(made / "a.zip"), "data.bin", 30000);
    ASSERT_FALSE(larger.empty());
    made.Write("larger.zip", larger);
    TestFolder out;
    EXPECT_EQ(1, SevenZipExtract(nullptr, made / "larger.zip", out.path(), nullptr, std::nullopt, RecordProgress))
        << (stored ? "stored" : "deflated");
    EXPECT_EQ(TextArray{"first.txt"}, FilesIn(out.path())) << (stored ? "stored" : "deflated");
  }
}

TEST_F(SevenZipMapped, LongParentFoldersWorkAndOverlongOnesFailCleanly) {
  std::string deep;
  // Six folders of 50 letters plus a slash each add 306 characters, pushing the full path past 300
  // as asserted below.
  for (int i = 0; i < 6; ++i) deep += std::string(50, static_cast<char>('a' + i)) + "/";
  ASSERT_GT(folder_.path().size() + deep.size(), 300u);
  const std::string overlong = std::string(300, 'z') + "/x.txt";
  std::string longName;
  while (longName.size() < 40000) longName += "folder/";
  ASSERT_TRUE(WriteZip(folder_ / "a.zip", {{deep + "文件.txt", "deep"}, {deep + "sub/", ""}}));
  ASSERT_TRUE(WriteZip(folder_ / "b.zip", {{overlong, "x"}, {longName + "y.txt", "y"}, {"fine.txt", "fine"}}));
  std::string out = folder_.MakeFolder("out") + "\\";
  EXPECT_EQ(0, SevenZipExtract(nullptr, folder_ / "a.zip", out, nullptr, std::nullopt, RecordProgress));
  std::string deepFolder = out + deep;
  for (char& c : deepFolder) {
    if (c == '/') c = '\\';
  }
  // Reads use the "\\?\" prefix because the extracted path is longer than plain Win32 paths allow.
  EXPECT_EQ("deep", ReadText("\\\\?\\" + deepFolder + "文件.txt"));
  EXPECT_EQ(1, IsDirectory("\\\\?\\" + deepFolder + "sub"));

  // b.zip has a 300-character folder name and a 40000-character path; both must be refused while
  // fine.txt after them is still written.
  std::string output = RunSevenZip("x \"" + folder_ / "b.zip" + "\" -o\"" + out + "\"");
  EXPECT_NE(std::string::npos, output.find("ERROR:")) << output;
  EXPECT_EQ("fine", ReadText(out + "fine.txt")) << "the run goes on after the refused entries";
}

TEST_F(SevenZipMapped, FoldersInterleavedRemovedOrNamedAfterTheirFilesAreMadeWhereNeeded) {
  ASSERT_TRUE(WriteZip(folder_ / "a.zip", {{"a/1.txt", "a1"},
                                            {"b/1.txt", "b1"},
                                            {"a/2.txt", "a2"},
                                            {"a/", ""},
                                            {"c/d/1.txt", "cd1"},
                                            {"c/2.txt", "c2"},
                                            {"c/d/2.txt", "cd2"},
                                            {"b/2.txt", "b2"}}));
  std::string out = folder_.MakeFolder("out") + "\\";
  removeAtEntry = "b/1.txt";
  removeFolder = out + "a";
  // a/1.txt is extracted before b/1.txt begins, and the routine then deletes it and folder a.
  // a/2.txt must recreate a, and the "a/" folder entry, listed after its files, must not fail on
  // it.
  EXPECT_EQ(0, SevenZipRun(nullptr, folder_ / "a.zip", "", nullptr, true, true, out, false, RemoveFolderAtNamedEntry, 1));
  EXPECT_FALSE(Exists(out + "a\\1.txt")) << "removed under the run";
  for (const auto& [name, content] : std::vector<std::pair<std::string, std::string>>{
           {"a\\2.txt", "a2"}, {"b\\1.txt", "b1"}, {"b\\2.txt", "b2"}, {"c\\2.txt", "c2"}, {"c\\d\\1.txt", "cd1"},
           {"c\\d\\2.txt", "cd2"}}) {
    EXPECT_EQ(content, ReadText(out + name)) << name;
  }
  // TreeOf lists folders with a trailing backslash; the exact tree shows no pending or temporary
  // item stayed behind.
  EXPECT_EQ(TreeOf(out), (TextArray{"a\\", "a\\2.txt", "b\\", "b\\1.txt", "b\\2.txt", "c\\", "c\\2.txt", "c\\d\\",
                                  "c\\d\\1.txt", "c\\d\\2.txt"}))
      << "nothing pending left behind";
}

TEST_F(SevenZipMapped, ThousandsOfEntriesAllLandWithTheirContents) {
  constexpr int kEntries = 2000, kFolders = 8;
  std::vector<ZipEntry> entries;
  for (int i = 0; i < kEntries; ++i) {
    // i * 8 / 2000 spreads the entries over folders d0 to d7, 250 each; for example, i = 1999
    // gives 15992 / 2000 = 7.
    entries.push_back({"d" + std::to_string(i * kFolders / kEntries) + "/f" + std::to_string(i) + ".txt",
                       "entry " + std::to_string(i), false, true});
  }
  ASSERT_TRUE(WriteZip(folder_ / "many.zip", entries));
  std::string out = folder_ / "out\\";
  // A null progress routine is accepted, and the run still completes.
  EXPECT_EQ(0, SevenZipExtract(nullptr, folder_ / "many.zip", out, nullptr, std::nullopt, nullptr));
  for (int i = 0; i < kEntries; ++i) {
    std::string name = "d" + std::to_string(i * kFolders / kEntries) + "\\f" + std::to_string(i) + ".txt";
    ASSERT_EQ("entry " + std::to_string(i), ReadText(out + name)) << name;
  }
  // 2000 files plus 8 folders is every item in the tree, with nothing extra.
  EXPECT_EQ(static_cast<size_t>(kEntries + kFolders), TreeOf(out).size()) << "nothing pending left behind";
}

// An existing folder named like an archive file is an error under -y, -n and no mode alike. The
// folder's content survives, and the next entry is still extracted.
TEST_F(SevenZipMapped, AFolderInTheWayOfAFileIsAnErrorInEveryMode) {
  ASSERT_TRUE(WriteZip(folder_ / "a.zip", {{"name", "file"}, {"after.txt", "after"}}));
  for (const char* mode : {" -y", " -n", ""}) {
    TestFolder out;
    out.Write("name\\inside.txt", "kept");
    std::string output = RunSevenZip("x \"" + folder_ / "a.zip" + "\" -o\"" + out.path() + "\"" + mode);
    EXPECT_NE(std::string::npos, output.find("ERROR: a folder is in the way of name")) << mode << "\n" << output;
    EXPECT_EQ("kept", ReadText(out / "name\\inside.txt")) << mode;
    EXPECT_EQ("after", ReadText(out / "after.txt")) << mode;
    EXPECT_EQ((TextArray{"after.txt", "name\\", "name\\inside.txt"}), TreeOf(out.path())) << mode << ": nothing pending left";
  }
}

TEST_F(SevenZipMapped, NamesOfDotsAliasesAndDeviceNamesWriteNothing) {
  // The process id makes the names looked for at the drive root specific to this run.
  const std::string tag = "qh_climb_" + std::to_string(GetCurrentProcessId());
  std::string climbs;
  // Twenty ".../" segments, which the checks at the end look for outside the test folder.
  for (int i = 0; i < 20; ++i) climbs += ".../";
  ASSERT_TRUE(WriteZip(folder_ / "climb.zip", {{"a/.../x.txt", "1"}, {".../.../x.txt", "2"}, {"a/..../b/x.txt", "3"},
                                                {"...\\...\\x.txt", "4"}, {"a/ ./x.txt", "5"}}));
  ASSERT_TRUE(WriteZip(folder_ / "climb_abs.zip", {{climbs + tag + ".txt", "6"},
                                                    {climbs + "windows/" + tag + ".txt", "7"},
                                                    {climbs + "users/Public/" + tag + ".txt", "8"}}));
  // Names differing from ok.txt only by trailing dots or blanks, and a folder name with a trailing
  // dot, are refused, so only the plain ok.txt is written.
  ASSERT_TRUE(WriteZip(folder_ / "aliases.zip", {{"ok.txt", "ok"}, {"ok.txt.", "dot"}, {"ok.txt ", "space"},
                                                  {"ok.txt. . ", "both"}, {"sub./x.txt", "folder"}}));
  // Device names as UTF-8, as code page 936 and as code page 437 writes them (0xFD: superscript two).
  const std::string kCodePage437Two(1, static_cast<char>(0xFD));
  const std::vector<ZipEntry> devices = {{Utf8(u8"COM¹"), "com", true},
                                           {Utf8(u8"LPT³.txt"), "lpt", true},
                                           {Utf8(u8"sub/com².log"), "com", true},
                                           {"nul.txt", "nul"},
                                           {"Con .txt", "con"},
                                           {"LPT" + kCodePage437Two + ".txt", "437"},
                                           {"COM" + kCodePage437Two, "437"}};
  ASSERT_TRUE(WriteZip(folder_ / "devices.zip", devices));
  // Each archive holds at least one refused name, so each run gives 1. The output sits three
  // levels deep, so a name that climbed would still land under folder_ for the scan below.
  for (const char* archive : {"climb.zip", "climb_abs.zip", "aliases.zip", "devices.zip"}) {
    std::string out = folder_ / (std::string(archive) + ".out\\deep\\out\\");
    EXPECT_EQ(1, SevenZipExtract(nullptr, folder_ / archive, out, nullptr, std::nullopt, RecordProgress)) << archive;
    TextArray expected = std::string(archive) == "aliases.zip" ? TextArray{"ok.txt"} : TextArray{};
    EXPECT_EQ(expected, TreeOf(folder_ / (std::string(archive) + ".out\\deep\\out"))) << archive;
  }
  EXPECT_EQ("ok", ReadText(folder_ / "aliases.zip.out\\deep\\out\\ok.txt"));
  TextArray everything = TreeOf(folder_.path());
  for (const std::string& path : everything) EXPECT_EQ(std::string::npos, path.find("x.txt")) << path;
  for (const std::string& outside : {"C:\\" + tag + ".txt", "C:\\windows\\" + tag + ".txt",
                                     "C:\\users\\Public\\" + tag + ".txt", std::string("C:\\x.txt")}) {
    EXPECT_FALSE(Exists(outside)) << outside;
  }
}

TEST_F(SevenZipMapped, NothingIsWrittenThroughALinkInTheOutputFolder) {
  folder_.Write("victim\\keep.txt", "kept");
  std::string out = folder_.MakeFolder("out") + "\\";
  // out\linked is a link to the victim folder, so entries under "linked/" would write into victim
  // if followed.
  FolderLink link(out + "linked", folder_ / "victim");
  ASSERT_TRUE(link.made());
  ASSERT_TRUE(WriteZip(folder_ / "a.zip", {{"linked/x.txt", "x"}, {"linked/sub/y.txt", "y"}, {"linked/new/", ""},
                                            {"fine.txt", "fine"}}));
  EXPECT_EQ(1, SevenZipExtract(nullptr, folder_ / "a.zip", out, nullptr, std::nullopt, RecordProgress));
  // Victim keeps only its own file, and fine.txt outside the link is still written.
  EXPECT_EQ(TextArray{"keep.txt"}, TreeOf(folder_ / "victim"));
  EXPECT_EQ("fine", ReadText(out + "fine.txt"));
}

// crc.txt fails its checksum and secret.txt lacks its password. The folders made only for them
// ("made", "for", "other") must be gone, while the explicitly listed kept/ stays with good.txt.
TEST_F(SevenZipMapped, AFailedEntryLeavesNeitherItsFoldersNorAPendingFolder) {
  ASSERT_TRUE(WriteZip(folder_ / "made.zip", {{"kept/", ""},
                                               {"kept/made/for/crc.txt", "CRC-CHECKED", false, true},
                                               {"kept/good.txt", "good"},
                                               {"other/made/secret.txt", "secret", false, true, "pw"}}));
  folder_.Write("bad.zip", Patched(ReadText(folder_ / "made.zip"), "CRC-CHECKED", "CRC-CHANGED"));
  std::string out = folder_ / "out\\";
  EXPECT_EQ(1, SevenZipExtract(nullptr, folder_ / "bad.zip", out, nullptr, std::nullopt, RecordProgress));
  EXPECT_EQ((TextArray{"kept\\", "kept\\good.txt"}), TreeOf(out));
}

TEST_F(SevenZipMapped, ANameDeeperThanTheFileSystemHoldsIsRefusedBeforeAnyFolderIsMade) {
  std::string deepest;
  // 16000 "a/" segments make a 32000-character folder path before x.txt.
  for (int i = 0; i < 16000; ++i) deepest += "a/";
  ASSERT_TRUE(WriteZip(folder_ / "deep.zip", {{deepest + "x.txt", "x"}, {"fine.txt", "fine"}}));
  EXPECT_LT(ReadText(folder_ / "deep.zip").size(), 65536u);
  std::string out = folder_ / "deep\\";
  ULONGLONG started = GetTickCount64();
  std::string output = RunSevenZip("x \"" + folder_ / "deep.zip" + "\" -o\"" + out + "\"");
  double seconds = (GetTickCount64() - started) / 1000.0;
  // The refusal names the entry, so the check sees only the leading segments.
  EXPECT_NE(std::string::npos, output.find("ERROR: name too long: a/a/a/")) << output.substr(0, 200);
  EXPECT_EQ(TextArray{"fine.txt"}, TreeOf(out)) << "no folder made for the refused entry";
  // A bound far above what the refusal takes, far below what making 16,000 levels takes.
  EXPECT_LT(seconds, 20.0);
}

TEST_F(SevenZipMapped, AThousandFolderEntriesAndANestedChainAreEachMadeOnce) {
  std::vector<ZipEntry> entries;
  for (int i = 0; i < 1000; ++i) entries.push_back({"top/f" + std::to_string(i) + "/", ""});
  std::string nested = "top/";
  // nested += "d/" returns the grown chain, so each of the 100 entries is one level deeper than
  // the previous one, ending at "top/" plus 100 "d/".
  for (int i = 0; i < 100; ++i) entries.push_back({nested += "d/", ""});
  entries.push_back({nested + "x.txt", "x"});
  ASSERT_TRUE(WriteZip(folder_ / "folders.zip", entries));
  std::string out = folder_ / "out\\";
  ULONGLONG started = GetTickCount64();
  EXPECT_EQ(0, SevenZipExtract(nullptr, folder_ / "folders.zip", out, nullptr, std::nullopt, RecordProgress));
  double seconds = (GetTickCount64() - started) / 1000.0;
  // Samples every 111th folder, from f0 up to f999.
  for (int i = 0; i < 1000; i += 111) EXPECT_EQ(1, IsDirectory(out + "top\\f" + std::to_string(i))) << i;
  std::string deepFolder = out + nested;
  for (char& c : deepFolder) {
    if (c == '/') c = '\\';
  }
  EXPECT_EQ("x", ReadText("\\\\?\\" + deepFolder + "x.txt"));
  WIN32_FIND_DATAW entry;
  UniqueFind found(FindFirstFileW(AsWide(AnsiToUtf16("\\\\?\\" + deepFolder + "*")), &entry));
  ASSERT_TRUE(found);
  TextArray inDeepest;
  do {
    inDeepest.push_back(Utf16ToAnsi(WideTextToBytes(entry.cFileName)));
  } while (FindNextFileW(found.get(), &entry));
  std::sort(inDeepest.begin(), inDeepest.end());
  // The deepest folder must hold only x.txt besides "." and "..".
  EXPECT_EQ((TextArray{".", "..", "x.txt"}), inDeepest) << "nothing pending left behind";
  EXPECT_LT(seconds, 40.0) << "far above what the work takes";
}

TEST_F(SevenZipMapped, EntriesSharingOneLocalHeaderAreRefusedBeforeAnythingIsWritten) {
  ASSERT_TRUE(WriteZip(folder_ / "one.zip", {{"f0000.bin", std::string(64 * 1024, '\0')}}));
  // 1024 central entries pointing at one 64 KiB local header would expand to 64 MiB; the library
  // must refuse the whole archive before writing anything.
  std::string bomb = WithOneLocalHeaderForManyEntries(ReadText(folder_ / "one.zip"), 1024);
  ASSERT_FALSE(bomb.empty());
  folder_.Write("bomb.zip", bomb);
  std::string out = folder_ / "out\\";
  std::string output = RunSevenZip("x \"" + folder_ / "bomb.zip" + "\" -o\"" + out + "\"");
  EXPECT_NE(std::string::npos, output.find("ERROR: entries share their data")) << output;
  EXPECT_TRUE(TreeOf(out).empty());
  // The wrapper sees the same refusal as error result 1, again with an empty output tree.
  EXPECT_EQ(1, SevenZipExtract(nullptr, folder_ / "bomb.zip", out, nullptr, std::nullopt, RecordProgress));
  EXPECT_TRUE(TreeOf(out).empty());
}
