/*
 * Tests for the path, file, folder, sort and message helpers of files.h, run against real files in
 * a fresh TestFolder, or a TestShare where one can be made. Many names are code-page-936 texts,
 * including characters whose trail byte is a backslash, to check that paths are split by character
 * and not by byte. The DeleteFolderTree tests cover the refusal rules for roots and relative
 * paths, links made with FolderLink, and a hook that swaps a folder for a link between the listing
 * and the opening. FindFiles and SortTextArray tests pin the order of results, and PumpMessages is
 * checked with a message-only window.
 */
#include "foundation/files.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <memory>
#include <vector>

#include "tests/folder_link.h"
#include "tests/test_folder.h"
#include "tests/test_share.h"

namespace {

// Used in names below: a splitter that scanned bytes would take its second byte as a separator.
const std::string k5C = "\x81\x5C";   // a code-page-936 character whose second byte is "\"

}  // namespace

// A path ending in "\" gives "" whether or not the extension is kept; a name with no dot comes
// back whole, because the extension pointer then sits at its end.
TEST(PathParts, GetFileName) {
  struct Case {
    std::string path;
    bool keep;
    std::string expected;
  } cases[] = {
      {"C:\\a\\b.x.pdf", true, "b.x.pdf"},
      {"C:\\a\\b.x.pdf", false, "b.x"},
      {"C:\\a\\", true, ""},
      {"C:\\a\\", false, ""},
      {"b.pdf", false, "b"},
      {"C:\\a\\noext", false, "noext"},
      {"C:\\a\\" + k5C + k5C + ".pdf", true, k5C + k5C + ".pdf"},
      {"C:\\a\\" + k5C, false, k5C},
  };
  for (const auto& c : cases) EXPECT_EQ(GetFileName(c.path, c.keep), c.expected) << c.path;
}

// "b." gives "." because PathFindExtensionA keeps a final dot; a dot in a folder name ("a.d") is
// no extension of the file.
TEST(PathParts, GetFileExtension) {
  struct Case {
    std::string path, expected;
  } cases[] = {
      {"C:\\a\\b.x.pdf", ".pdf"}, {"C:\\a.d\\b", ""}, {"C:\\a\\b.", "."}, {"中文.PNG", ".PNG"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GetFileExtension(c.path), c.expected) << c.path;
}

// An existing folder is returned unchanged because IsDirectory is asked first; any other path is
// cut after its last backslash, or gives "" when there is none.
TEST(PathParts, GetDirectoryPart) {
  TestFolder folder;
  std::string existing = folder.MakeFolder("sub");
  struct Case {
    std::string path, expected;
  } cases[] = {
      {"C:\\a\\b.pdf", "C:\\a\\"},
      {existing, existing},                                   // an existing folder: no "\" added
      {"b.pdf", ""},
      {"C:\\x\\" + k5C + k5C + ".pdf", "C:\\x\\"},            // trail byte 0x5C is not a separator
      {"C:\\x\\" + k5C + "\\y.pdf", "C:\\x\\" + k5C + "\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(GetDirectoryPart(c.path), c.expected) << c.path;
}

// FileExists searches with FindFirstFileW and answers 0 for a folder, while IsDirectory reads
// attributes; an empty path returns 0 before any search is made.
TEST(Existence, FilesAndFoldersWithChineseNames) {
  TestFolder folder;
  std::string file = folder.Write("中文" + k5C + ".pdf");
  std::string sub = folder.MakeFolder("文件夹" + k5C);
  EXPECT_EQ(FileExists(file), 1);
  EXPECT_EQ(IsDirectory(file), 0);
  EXPECT_EQ(FileExists(sub), 0);
  EXPECT_EQ(IsDirectory(sub), 1);
  EXPECT_EQ(DirectoryExists(AnsiToUtf16(sub)), 1);
  EXPECT_EQ(DirectoryExists(AnsiToUtf16(file)), 0);
  EXPECT_EQ(FileExists(folder / "missing.pdf"), 0);
  EXPECT_EQ(IsDirectory(folder / "missing"), 0);
  EXPECT_EQ(FileExists(""), 0);
  EXPECT_EQ(DirectoryExists({}), 0);
}

// Numbering always starts at 2, so even a name that does not exist yet ("中文.pdf") is never offered
// as it stands.
TEST(MakeUniquePdfName, SkipsNamesThatExist) {
  TestFolder folder;
  folder.Write("y.pdf");
  EXPECT_EQ(MakeUniquePdfName(folder / "y.pdf"), folder / "y - 2.pdf");
  folder.Write("y - 2.pdf");
  EXPECT_EQ(MakeUniquePdfName(folder / "y.pdf"), folder / "y - 3.pdf");
  EXPECT_EQ(MakeUniquePdfName(folder / "中文.pdf"), folder / "中文 - 2.pdf");
}

// More than 64 KB of bytes that change from one to the next, so a misplaced or repeated piece
// would show. The array starts filled: success must replace it and failure must empty it. A folder
// cannot be opened by this CreateFileW call, so it fails too.
TEST(ReadFileBytes, WholeFilesEmptyFilesAndMissingOnes) {
  TestFolder folder;
  std::string content(70000, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 256);
  ByteArray bytes{1, 2, 3};
  ASSERT_TRUE(ReadFileBytes(folder.Write("图片" + k5C + ".png", content), &bytes));
  EXPECT_EQ(bytes, ByteArray(content.begin(), content.end()));
  ASSERT_TRUE(ReadFileBytes(folder.Write("empty.jpg", ""), &bytes));
  EXPECT_TRUE(bytes.empty());
  bytes = {1};
  EXPECT_FALSE(ReadFileBytes(folder / "missing.png", &bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(ReadFileBytes(folder.MakeFolder("sub"), &bytes));
}

// Type 3 has no case in CsidlOfType, so it, 0 and 14 all fall to the desktop folder.
TEST(SpecialFolders, TypesMapToSystemFolders) {
  std::string desktop = GetSpecialFolderPath(3);
  ASSERT_FALSE(desktop.empty());
  EXPECT_EQ(desktop.back(), '\\');
  EXPECT_EQ(GetSpecialFolderPath(0), desktop);
  EXPECT_EQ(GetSpecialFolderPath(14), desktop);
  // An explicit csidl overrides the type.
  EXPECT_EQ(GetSpecialFolderPath(0, CSIDL_DESKTOPDIRECTORY), desktop);

  // Type 11 takes GetTempPathW's text as it is, with no "\" added, unlike the shell folders.
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  EXPECT_EQ(GetSpecialFolderPath(11), Utf16ToAnsi(WideTextToBytes(temp)));
  EXPECT_EQ(GetTempFolder(), GetSpecialFolderPath(11));

  wchar_t windows[MAX_PATH];
  GetWindowsDirectoryW(windows, MAX_PATH);
  EXPECT_EQ(GetSpecialFolderPath(9), Utf16ToAnsi(WideTextToBytes(windows)) + "\\");
  // A type whose folder cannot be found here gives "", so only non-empty results are checked.
  for (int type = 1; type <= 13; ++type) {
    std::string path = GetSpecialFolderPath(type);
    if (!path.empty()) {
      EXPECT_EQ(path.back(), '\\') << type;
    }
  }
}

// Both a read-only file and a read-only folder: each entry's read-only attribute is cleared
// through its handle before the delete.
TEST(DeleteFolderTree, RemovesNestedReadOnlyTree) {
  TestFolder folder;
  std::string root = folder.MakeFolder("树");
  std::string deep = folder.Write("树\\a\\b\\c\\只读.txt");
  folder.Write("树\\a\\x.txt");
  SetFileAttributesW(AsWide(AnsiToUtf16(deep)), FILE_ATTRIBUTE_READONLY);
  SetFileAttributesW(AsWide(AnsiToUtf16(folder / "树\\a\\b")), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_NE(DeleteFolderTree(root), 0);
  EXPECT_EQ(IsDirectory(root), 0);
}

// Trailing backslashes are stripped before the top folder is opened; a missing folder fails at
// that open and gives 0.
TEST(DeleteFolderTree, WorksWithAndWithoutTrailingBackslash) {
  TestFolder folder;
  folder.Write("one\\f.txt");
  folder.Write("two\\f.txt");
  EXPECT_NE(DeleteFolderTree(folder / "one"), 0);
  EXPECT_NE(DeleteFolderTree(folder / "two\\"), 0);
  EXPECT_EQ(DeleteFolderTree(folder / "missing"), 0);
}

// The current folder is moved into the test folder so that relative forms such as "keep" would
// name a real folder if they were ever accepted. Every path here must fail IsDeletableTree, before
// anything is opened; the chain of ".." is resolved by GetFullPathNameW before the root check.
TEST(DeleteFolderTree, RefusesPathsThatAreNotAFolderBelowARoot) {
  TestFolder folder;
  std::string kept = folder.Write("keep\\f.txt");
  wchar_t current[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, current);
  SetCurrentDirectoryW(AsWide(AnsiToUtf16(folder.path())));
  const std::string refused[] = {
      "", "\\", "keep", ".\\keep", "C:", "C:\\", "C:/", "\\\\server", "\\\\server\\share",
      "\\\\server\\share\\", "\\\\server\\share\\x\\..", "\\\\?\\" + folder.path() + "keep",
      "\\\\.\\" + folder.path() + "keep", "\\\\?\\UNC\\server\\share\\keep",
      folder / "keep\\..\\..\\..\\..\\..\\..\\..\\..",
  };
  for (const auto& path : refused) EXPECT_EQ(DeleteFolderTree(path), 0) << path;
  SetCurrentDirectoryW(current);
  EXPECT_EQ(FileExists(kept), 1);
}

// The link inside tree is removed as itself and never walked, so the target's file stays either
// way; the top-level link goes through DeleteFolderTree's link checks, never through
// DeleteEntries.
TEST(DeleteFolderTree, RemovesALinkWithoutEmptyingItsTarget) {
  TestFolder folder;
  std::string target = folder.Write("target\\keep.txt");
  folder.Write("tree\\f.txt");
  FolderLink link(folder / "tree\\link", folder / "target");
  ASSERT_TRUE(link.made());
  // Where the link cannot be taken away (a host link under Wine) the failure is reported.
  EXPECT_EQ(DeleteFolderTree(folder / "tree") != 0, link.junction());
  EXPECT_EQ(IsDirectory(folder / "tree"), link.junction() ? 0 : 1);
  EXPECT_EQ(FileExists(folder / "tree\\f.txt"), 0);
  EXPECT_EQ(FileExists(target), 1);

  FolderLink topLink(folder / "toplink", folder / "target");
  ASSERT_TRUE(topLink.made());
  EXPECT_EQ(DeleteFolderTree(folder / "toplink") != 0, topLink.junction());
  EXPECT_EQ(FileExists(target), 1);
}

// The hook runs after tree was listed and before each sub-folder is opened. The link then found
// under "a" is opened as itself and carries another file index than the one listed, so DeleteEntry
// leaves it; the walk goes on to b, and tree stays because the link is still inside it.
TEST(DeleteFolderTree, AFolderSwappedForALinkAfterTheListingIsNotEntered) {
  TestFolder folder;
  std::string victim = folder.Write("victim\\keep.txt");
  folder.Write("victim\\inner\\keep.txt");
  folder.Write("tree\\a\\f.txt");
  folder.Write("tree\\b\\f.txt");
  std::unique_ptr<FolderLink> link;
  std::vector<std::string> seen;
  // Between the listing of tree and the opening of its sub-folder a, a is moved away and a link to
  // the victim folder takes its name.
  int result = DeleteFolderTree(folder / "tree", [&](const std::string& subFolder) {
    seen.push_back(subFolder);
    if (subFolder != folder / "tree\\a") return;
    // ASSERT_TRUE inside the lambda returns only from the hook; the checks after DeleteFolderTree
    // still run.
    ASSERT_TRUE(MoveFileW(AsWide(AnsiToUtf16(subFolder)), AsWide(AnsiToUtf16(folder / "moved"))));
    link = std::make_unique<FolderLink>(subFolder, folder / "victim");
    ASSERT_TRUE(link->made());
  });
  EXPECT_EQ(seen, (std::vector<std::string>{folder / "tree\\a", folder / "tree\\b"}));
  EXPECT_EQ(FileExists(victim), 1);
  EXPECT_EQ(FileExists(folder / "victim\\inner\\keep.txt"), 1);
  EXPECT_EQ(FileExists(folder / "moved\\f.txt"), 1) << "moved out of the tree before it was reached";
  EXPECT_EQ(IsDirectory(folder / "tree\\b"), 0) << "the rest of the tree goes";
  EXPECT_EQ(result, 0) << "the link stands where a was listed";
  EXPECT_EQ(IsDirectory(folder / "tree"), 1);
}

// Work folders on a network share are made and removed by their runs like those on a drive; the
// share itself is never deleted.
TEST(DeleteFolderTree, RemovesAFolderBelowANetworkShareButNeverTheShare) {
  // Everything after this needs a share; without one the test is skipped, not failed.
  TestShare share;
  if (!share.ok()) GTEST_SKIP() << "no share to test with";
  std::string work = share.path() + "输出\\qh-work";
  ASSERT_EQ(CreateFolderPath(work), 1);
  for (const char* name : {"\\page-1.png", "\\page-2.png", "\\sub\\page-3.png"}) {
    CreateFolderPath(GetDirectoryPart(work + name));
    ASSERT_TRUE(WriteWholeFile(work + name, ByteArray{1, 2, 3}));
  }
  EXPECT_EQ(FileExists(share.served() + "输出\\qh-work\\page-1.png"), 1) << "the share leads to the served folder";

  // Both spellings of the share root are refused: with nothing after the share, RootLength takes
  // the whole text, leaving no folder below the root.
  std::string root = WithoutTrailingSeparators(share.path(), false);
  EXPECT_EQ(DeleteFolderTree(root), 0);
  EXPECT_EQ(DeleteFolderTree(share.path()), 0);
  EXPECT_EQ(FileExists(work + "\\page-1.png"), 1);
  EXPECT_NE(DeleteFolderTree(work), 0);
  EXPECT_EQ(IsDirectory(work), 0);
  EXPECT_EQ(IsDirectory(share.path() + "输出"), 1) << "only the work folder goes";
}

// Forward slashes become backslashes, and a level is made at each separator after the first, so
// the drive part is never passed to CreateDirectoryW. A level that already exists makes
// CreateDirectoryW fail harmlessly; the result comes from DirectoryExists. "C:" and "" are refused
// as fewer than 8 bytes of UTF-16.
TEST(CreateFolderPath, CreatesEveryLevel) {
  TestFolder folder;
  std::string forward = folder.path();
  for (char& c : forward) {
    if (c == '\\') c = '/';
  }
  EXPECT_EQ(CreateFolderPath(forward + "a/b"), 1);
  EXPECT_EQ(IsDirectory(folder / "a"), 1);
  EXPECT_EQ(IsDirectory(folder / "a\\b"), 1);
  EXPECT_EQ(CreateFolderPath(folder / "中文\\" + k5C + "\\c\\"), 1);
  EXPECT_EQ(IsDirectory(folder / "中文\\" + k5C + "\\c"), 1);
  EXPECT_EQ(CreateFolderPath(folder / "a"), 1);   // already there
  EXPECT_EQ(CreateFolderPath("C:"), 0);
  EXPECT_EQ(CreateFolderPath(""), 0);
}

// A file that could not be written whole is not left behind to pass for a result.
TEST(WriteWholeFile, ReplacesOrLeavesNothing) {
  // Longer content is replaced by shorter and then by none, because CREATE_ALWAYS truncates. A
  // missing folder or a folder in the file's place fails at the open, so DeleteFileW is never
  // reached and the folder stays.
  TestFolder folder;
  std::string path = folder.Write("旧" + k5C + ".png", "an older and longer content");
  ByteArray bytes{0, 1, 2, 0x5C, 0xFF};
  ASSERT_TRUE(WriteWholeFile(path, bytes));
  ByteArray back;
  ASSERT_TRUE(ReadFileBytes(path, &back));
  EXPECT_EQ(back, bytes);
  ASSERT_TRUE(WriteWholeFile(path, {}));
  ASSERT_TRUE(ReadFileBytes(path, &back));
  EXPECT_TRUE(back.empty());
  EXPECT_FALSE(WriteWholeFile(folder / "no such folder\\a.png", bytes));
  EXPECT_FALSE(WriteWholeFile(folder.MakeFolder("a folder"), bytes));
  EXPECT_EQ(IsDirectory(folder / "a folder"), 1);
}

TEST(FindFiles, PatternsInOrderFilesOnly) {
  // The list starts with "stale" because without recursion it is cleared first. The folder x.png
  // matches *.png but is skipped as a directory, and within one pattern the search's own order is
  // kept, hence the either-or checks.
  TestFolder folder;
  folder.Write("b.png");
  folder.Write("a.png");
  folder.Write("c.jpg");
  folder.Write("中文.jpg");
  folder.Write("d.txt");
  folder.MakeFolder("x.png");
  TextArray list{"stale"};
  EXPECT_EQ(FindFiles(folder.path(), "*.jpg|*.png", &list), 4);
  ASSERT_EQ(list.size(), 4u);
  // Each pattern's matches come as a block, in pattern order.
  EXPECT_TRUE(list[0] == "c.jpg" || list[0] == "中文.jpg");
  EXPECT_TRUE(list[2] == "a.png" || list[2] == "b.png");
  for (const auto& name : list) EXPECT_NE(name, "x.png");

  // A folder given without its trailing "\" gets one from AppendBackslash; with sorting on, full
  // paths are ordered across the patterns.
  EXPECT_EQ(FindFiles(folder.path().substr(0, folder.path().size() - 1), "*.jpg|*.png", &list, true, true), 4);
  EXPECT_EQ(list, (TextArray{folder / "a.png", folder / "b.png", folder / "c.jpg", folder / "中文.jpg"}));
  // With no list given, matches are counted into a local array.
  EXPECT_EQ(FindFiles(folder.path(), "*.jpg"), 2);
  EXPECT_EQ(FindFiles(folder / "missing", "*.jpg", &list), 0);
  EXPECT_TRUE(list.empty());
}

// With recursion the list is not cleared, so "held" stays first; each folder's own matches come
// before those of its sub-folders.
TEST(FindFiles, RecursionAppendsToWhatTheListHolds) {
  TestFolder folder;
  folder.Write("1.pdf");
  folder.Write("sub\\2.pdf");
  folder.Write("sub\\deeper\\3.pdf");
  folder.Write("sub\\deeper\\skip.txt");
  TextArray list{"held"};
  EXPECT_EQ(FindFiles(folder.path(), "*.pdf", &list, true, false, true), 4);
  EXPECT_EQ(list, (TextArray{"held", folder / "1.pdf", folder / "sub\\2.pdf", folder / "sub\\deeper\\3.pdf"}));
}

// The link points back at the test folder; it is skipped as a reparse point, so 1.pdf is found
// once.
TEST(FindFiles, RecursionDoesNotFollowALinkBackUp) {
  TestFolder folder;
  folder.Write("1.pdf");
  FolderLink loop(folder / "loop", folder.path());
  ASSERT_TRUE(loop.made());
  TextArray list;
  EXPECT_EQ(FindFiles(folder.path(), "*.pdf", &list, true, false, true), 1);
}

// Byte order puts "p10" before "p2" and capitals before small letters. The duplicates and the
// ten-element shuffle send elements through the binary search, not only through the append and
// front-insert shortcuts.
TEST(SortTextArray, Table) {
  struct Case {
    TextArray input;
    bool descending, caseSensitive;
    TextArray expected;
  } cases[] = {
      {{"p10", "p2", "p1"}, false, true, {"p1", "p10", "p2"}},
      {{"p10", "p2", "p1"}, true, true, {"p2", "p10", "p1"}},
      {{"b", "B", "a", "A"}, false, true, {"A", "B", "a", "b"}},
      {{}, false, true, {}},
      {{"x"}, true, true, {"x"}},
      {{"c", "a", "b", "a", "c", "b"}, false, true, {"a", "a", "b", "b", "c", "c"}},
      {{"5", "3", "9", "1", "7", "2", "8", "4", "6", "0"}, false, true,
       {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
      // Double-byte characters sort after ASCII and by their code, lead byte first.
      {{"中", "z", "\x81\x40", "文"}, false, true, {"z", "\x81\x40", "\xCE\xC4", "\xD6\xD0"}},
      // A trail byte in a-z is not a letter to fold: 0x81 0x61 must stay below 0x81 0x62 either way.
      {{"\x81\x62", "\x81\x61", "B"}, false, false, {"B", "\x81\x61", "\x81\x62"}},
  };
  for (auto& c : cases) {
    TextArray array = c.input;
    SortTextArray(array, c.descending, c.caseSensitive);
    EXPECT_EQ(array, c.expected);
  }
}

// Folded texts compare equal, so "A" and "a" may come in either order; only the grouping is
// checked.
TEST(SortTextArray, CaseInsensitiveKeepsEqualTextsTogether) {
  TextArray array{"b", "A", "a", "B", "c"};
  SortTextArray(array, false, false);
  ASSERT_EQ(array.size(), 5u);
  EXPECT_TRUE(array[0] == "A" || array[0] == "a");
  EXPECT_TRUE(array[1] == "A" || array[1] == "a");
  EXPECT_TRUE(array[2] == "b" || array[2] == "B");
  EXPECT_EQ(array[4], "c");
}

// An odd count swaps its middle element with itself; an empty array makes no swap.
TEST(ReverseArray, OddAndEvenCounts) {
  std::vector<int> odd{1, 2, 3}, even{1, 2, 3, 4}, none;
  ReverseArray(odd);
  ReverseArray(even);
  ReverseArray(none);
  EXPECT_EQ(odd, (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(even, (std::vector<int>{4, 3, 2, 1}));
}

namespace {
// WM_APP messages seen by the window procedure, read by the test below.
int appMessagesSeen = 0;
LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP) ++appMessagesSeen;
  return DefWindowProcA(window, message, wParam, lParam);
}
}  // namespace

// WM_APP is posted before the quit. PumpMessages dispatches it, then, on WM_QUIT, posts the quit
// again with its code and returns, so code 7 must still be waiting in the queue afterwards.
TEST(PumpMessages, DispatchesAndLeavesQuitForTheLoop) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = CountingProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "PumpTest";
  RegisterClassA(&wc);
  HWND window = CreateWindowA("PumpTest", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  PostMessageA(window, WM_APP, 0, 0);
  PostQuitMessage(7);
  PumpMessages();
  EXPECT_EQ(appMessagesSeen, 1);
  MSG message;
  ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 7u);
  DestroyWindow(window);
}
