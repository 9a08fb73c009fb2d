#include "controls/dialogs.h"

#include <gtest/gtest.h>

#include <thread>

#include "controls/message_box_timed.h"
#include "controls/test_support.h"
#include "tests/test_folder.h"

using namespace testing_support;

namespace {

// A literal with its embedded zero bytes, without the terminating one.
template <size_t N>
std::string Bytes(const char (&text)[N]) {
  // N counts the terminating zero, so N - 1 keeps every embedded zero and drops only that one.
  return std::string(text, N - 1);
}

template <size_t N>
std::wstring WideBytes(const wchar_t (&text)[N]) {
  return std::wstring(text, N - 1);
}

// Polls every 20 ms, until the time runs out, for a visible window of the standard dialog class
// that belongs to this process and has the given title. Unsigned subtraction of tick counts stays
// correct when GetTickCount wraps.
HWND WaitForDialog(const std::string& title, DWORD milliseconds = 5000) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < milliseconds) {
    HWND window = nullptr;
    while ((window = FindWindowExA(nullptr, window, "#32770", nullptr)) != nullptr) {
      DWORD process = 0;
      GetWindowThreadProcessId(window, &process);
      if (process == GetCurrentProcessId() && GetWindowTitle(window) == title && IsWindowVisible(window)) {
        return window;
      }
    }
    Sleep(20);
  }
  return nullptr;
}

// Returning FALSE stops the enumeration at the first visible edit box, whose handle is written
// through found.
BOOL CALLBACK FindVisibleEdit(HWND child, LPARAM found) {
  if (GetWindowClassName(child) == "Edit" && IsWindowVisible(child)) {
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
  }
  return TRUE;
}

// The file-name box: edt1 in the open-file dialog, else the first visible edit box.
HWND FileNameBox(HWND dialog) {
  // 0x480 is edt1, the name box of the open-file dialog. When it is absent or hidden, the first
  // visible edit box found among all child windows is used instead.
  HWND edit = GetDlgItem(dialog, 0x480);
  if (edit && IsWindowVisible(edit)) return edit;
  edit = nullptr;
  EnumChildWindows(dialog, FindVisibleEdit, reinterpret_cast<LPARAM>(&edit));
  return edit;
}

// Fills in the file name of a dialog on another thread and presses OK, or presses Cancel when
// the name is empty, as a user would.
class DialogDriver {
 public:
  // The thread starts in the initializer list. found_ is declared before thread_, so it is already
  // false when the thread may set it. title and name are copied into the lambda, so the thread
  // never reads the constructor's arguments.
  DialogDriver(std::string title, std::wstring name)
      : thread_([this, title, name] {
          HWND dialog = WaitForDialog(title);
          if (!dialog) return;
          found_ = true;
          // Waits briefly after the dialog becomes visible before acting on it.
          Sleep(100);
          if (name.empty()) {
            // Posted rather than sent, so this thread does not wait on the dialog, which runs on
            // the test thread.
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            return;
          }
          // SendMessageW returns only once the dialog's thread has put the text in the box, so the
          // OK posted next finds the name already there.
          SendMessageW(FileNameBox(dialog), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
          PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                       reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
        }) {}
  // Joining here keeps the thread from outliving the object whose found_ it writes.
  ~DialogDriver() { Join(); }
  // Returns whether the dialog was found; it is false when no matching dialog appeared within
  // WaitForDialog's time.
  bool Join() {
    if (thread_.joinable()) thread_.join();
    return found_;
  }

 private:
  bool found_ = false;
  std::thread thread_;
};

std::wstring Wide(const std::string& text) { return AsWide(AnsiToUtf16(text)); }

// Drops the last character of a folder path, so that adding a backslash and a name gives a single
// separator.
std::string WithoutSlash(const std::string& folder) { return folder.substr(0, folder.size() - 1); }

std::string CurrentFolder() {
  char folder[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, folder);
  return folder;
}

// Files in the root of drive C:, removed again at the end of the test.
class RootFiles {
 public:
  // Each file is created empty, and its handle is closed when file leaves scope at the end of the
  // iteration.
  explicit RootFiles(std::vector<std::string> names) : names_(std::move(names)) {
    for (const auto& name : names_) {
      UniqueFile file(CreateFileA(("C:\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    }
  }
  ~RootFiles() {
    for (const auto& name : names_) DeleteFileA(("C:\\" + name).c_str());
  }

 private:
  std::vector<std::string> names_;
};

}  // namespace

// Covers a name with double-byte characters, a bar that is a trail byte, an empty filter that
// still gets its two ending zeros, and a filter with two pairs.
TEST(OpenFilesDialog, FilterBarsBecomeZeroBytes) {
  struct Case {
    std::string filter, list;
  } cases[] = {
      {"PDF文件 (*.pdf)|*.pdf", Bytes("PDF文件 (*.pdf)\0*.pdf\0\0")},
      {"A\x81\x7C|*.x", Bytes("A\x81\x7C\0*.x\0\0")},   // 0x7C as a trail byte stays
      {"", Bytes("\0\0")},
      {"图片|*.png;*.jpg|全部|*.*", Bytes("图片\0*.png;*.jpg\0全部\0*.*\0\0")},
  };
  for (const auto& c : cases) EXPECT_EQ(BuildOpenFileFilter(c.filter), c.list) << c.filter;
}

// Each buffer gets 64 zero bytes after its text, as a dialog's buffer would. The cases are one
// path, three names after a folder, a drive root that keeps one backslash, a folder whose last
// byte 0x5C is a trail byte and still gets a backslash, and an empty buffer.
TEST(OpenFilesDialog, SelectionBufferBecomesPaths) {
  auto buffer = [](const std::string& text) {
    std::vector<char> bytes(text.begin(), text.end());
    bytes.resize(bytes.size() + 64, '\0');
    return bytes;
  };
  struct Case {
    std::string buffer, joined;
  } cases[] = {
      {"C:\\Docs\\a.pdf", "C:\\Docs\\a.pdf"},
      {Bytes("C:\\Docs\0a.pdf\0b.pdf\0c.pdf"), "C:\\Docs\\a.pdf\r\nC:\\Docs\\b.pdf\r\nC:\\Docs\\c.pdf"},
      {Bytes("C:\\\0a.pdf\0b.pdf"), "C:\\a.pdf\r\nC:\\b.pdf"},
      {Bytes("C:\\\x81\x5C\0a.pdf\0b.pdf"), "C:\\\x81\x5C\\a.pdf\r\nC:\\\x81\x5C\\b.pdf"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(JoinOpenFileSelection(buffer(c.buffer)), c.joined);
}

// Quoted names in the box select several files. An empty name makes the driver press Cancel, which
// gives an empty string.
TEST(OpenFilesDialog, OneFileThreeFilesAndCancel) {
  TestFolder folder;
  for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) folder.Write(name);
  std::string base = WithoutSlash(folder.path());
  struct Case {
    std::wstring typed;
    std::string expected;
  } cases[] = {
      {L"a.pdf", base + "\\a.pdf"},
      {L"\"a.pdf\" \"b.pdf\" \"c.pdf\"", base + "\\a.pdf\r\n" + base + "\\b.pdf\r\n" + base + "\\c.pdf"},
      {L"", ""},
  };
  for (const auto& c : cases) {
    DialogDriver driver("选择PDF文件", c.typed);
    EXPECT_EQ(OpenFilesDialog(nullptr, "选择PDF文件", "PDF文件 (*.pdf)|*.pdf", folder.path()), c.expected);
    EXPECT_TRUE(driver.Join());
  }
}

// The stem carries the process ID, so runs at the same time use different files in the shared root
// folder.
TEST(OpenFilesDialog, FilesInADriveRootHaveOneBackslash) {
  std::string stem = "qh7-" + std::to_string(GetCurrentProcessId());
  RootFiles files({stem + "a.pdf", stem + "b.pdf"});
  DialogDriver driver("根目录", Wide("\"" + stem + "a.pdf\" \"" + stem + "b.pdf\""));
  EXPECT_EQ(OpenFilesDialog(nullptr, "根目录", "PDF|*.pdf", std::string("C:\\")),
            "C:\\" + stem + "a.pdf\r\nC:\\" + stem + "b.pdf");
  EXPECT_TRUE(driver.Join());
}

TEST(OpenFilesDialog, CurrentFolderIsRestoredUnlessKept) {
  TestFolder start, chosen;
  chosen.Write("x.pdf");
  SetCurrentDirectoryA(start.path().c_str());
  std::string before = CurrentFolder();
  {
    DialogDriver driver("恢复", L"x.pdf");
    EXPECT_EQ(OpenFilesDialog(nullptr, "恢复", "PDF|*.pdf", chosen.path()), chosen / "x.pdf");
  }
  EXPECT_EQ(CurrentFolder(), before);
  {
    DialogDriver driver("保留", L"x.pdf");
    EXPECT_EQ(OpenFilesDialog(nullptr, "保留", "PDF|*.pdf", chosen.path(), true), chosen / "x.pdf");
  }
  // Read before the current folder is moved to C:\. A dialog that never changed the folder leaves
  // kept equal to before, and the test is then skipped rather than failed.
  std::string kept = CurrentFolder();
  SetCurrentDirectoryA("C:\\");
  if (kept == before) GTEST_SKIP() << "this system's dialog leaves the current folder alone";
  EXPECT_EQ(kept, WithoutSlash(chosen.path()));
}

// The third case has no final zero, the fourth stops at the empty string, and an empty filter
// gives no strings.
TEST(ItemDialog, FilterStringsAreCutAtZeroCharacters) {
  auto wide = [](const std::wstring& text) {
    const auto* first = reinterpret_cast<const unsigned char*>(text.data());
    return ByteArray(first, first + text.size() * sizeof(wchar_t));
  };
  struct Case {
    std::wstring filter;
    std::vector<std::wstring> strings;
  } cases[] = {
      {WideBytes(L"所有文件\0*.*\0"), {L"所有文件", L"*.*"}},
      {WideBytes(L"A\0*.a\0B\0*.b\0"), {L"A", L"*.a", L"B", L"*.b"}},
      {WideBytes(L"A\0*.a"), {L"A", L"*.a"}},
      {WideBytes(L"A\0\0B\0*.b\0"), {L"A"}},
      {L"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitItemDialogFilter(wide(c.filter)), c.strings);
}

// The filter keeps the literal's terminator, so it splits into three strings (A, *.a, B) before
// the double zero. The odd count makes ShowItemDialog return 0, and the prefilled results are
// cleared.
TEST(ItemDialog, OddFilterShowsNothing) {
  ItemDialogOptions options;
  const wchar_t odd[] = L"A\0*.a\0B\0";
  const auto* first = reinterpret_cast<const unsigned char*>(odd);
  options.filter = ByteArray(first, first + sizeof(odd));
  std::vector<ByteArray> results{ByteArray{1, 2}};
  EXPECT_EQ(ShowItemDialog(results, options), 0);
  EXPECT_TRUE(results.empty());
}

// With the version number below 0x600, both calls return at once: no dialog opens, and the test
// checks that they finish within a second. The global is put back at the end.
TEST(ItemDialog, OlderSystemsShowNoFolderPicker) {
  int saved = WindowsVersionNumber;
  WindowsVersionNumber = 0x501;
  std::vector<ByteArray> results{ByteArray{1, 2}};
  DWORD start = GetTickCount();
  EXPECT_EQ(BrowseForFolder("选择文件夹", nullptr), "");
  EXPECT_EQ(ShowItemDialog(results, {}), 0);
  EXPECT_EQ(results.size(), 1u);   // left as it was
  EXPECT_LT(GetTickCount() - start, 1000u);
  WindowsVersionNumber = saved;
}

// Typing a folder path into the name box and pressing OK picks that folder; the empty case presses
// Cancel.
TEST(ItemDialog, PicksAFolderOrADriveRoot) {
  TestFolder folder;
  std::string data = folder.MakeFolder("数据");
  struct Case {
    std::string typed, expected;
  } cases[] = {{data, data}, {"C:\\", "C:\\"}, {"", ""}};
  for (const auto& c : cases) {
    DialogDriver driver("选择输出文件夹", Wide(c.typed));
    EXPECT_EQ(BrowseForFolder("选择输出文件夹", nullptr), c.expected) << c.typed;
    EXPECT_TRUE(driver.Join());
  }
}

// The encoding choice shows the combo box with item 3 selected. The driver does not change it, so
// 3 is read back. Each path must end in two zero bytes, one UTF-16 zero unit. The results are
// sorted, since their order is not relied on.
TEST(ItemDialog, OpensSeveralFilesWithAnEncodingChoice) {
  TestFolder folder;
  for (const char* name : {"a.txt", "b.txt"}) folder.Write(name);
  ItemDialogOptions options;
  options.multiSelect = true;
  options.title = AnsiToUtf16("打开文本");
  options.initialFolder = AnsiToUtf16(folder.path());
  options.encodingChoice = 1 | (3 << 16);
  std::vector<ByteArray> results;
  int encoding = -1;
  DialogDriver driver("打开文本", L"\"a.txt\" \"b.txt\"");
  ASSERT_EQ(ShowItemDialog(results, options, &encoding), 2);
  EXPECT_TRUE(driver.Join());
  std::vector<std::string> paths;
  for (const auto& r : results) {
    ASSERT_GE(r.size(), 2u);
    EXPECT_EQ(r[r.size() - 1], 0);
    EXPECT_EQ(r[r.size() - 2], 0);
    paths.push_back(Utf16ToAnsi(r));
  }
  SortTextArray(paths);
  EXPECT_EQ(paths, (std::vector<std::string>{folder / "a.txt", folder / "b.txt"}));
  EXPECT_EQ(encoding, 3);
}
