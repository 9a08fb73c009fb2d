/*
 * Tests the shortcut functions against real .lnk files written into the user's shell folders.
 * ReadLink reads each link back through the shell's link object, except the show command, which
 * StoredShowCommand takes from the file header. ShortcutTest registers each link path through
 * Remember before the link is made and deletes them all in TearDown, so a failed assertion still
 * leaves no shortcut behind. DesktopMovedTo repoints the user's Desktop setting for the one test
 * that needs the Desktop to be a folder link.
 */
#include "setup/shortcuts.h"

#include <shlobj.h>

#include <gtest/gtest.h>

#include "foundation/files.h"
#include "foundation/handles.h"
#include "tests/folder_link.h"
#include "tests/test_folder.h"

namespace {

// Fields of a saved link as ReadLink finds them; iconIndex and showCmd start at -1 so an unfilled
// field differs from a real 0.
struct LinkFields {
  std::string target, folder, arguments, description, icon;
  int iconIndex = -1, showCmd = -1;
  WORD hotkey = 0;
};

std::string Ansi(const wchar_t* text) { return Utf16ToAnsi(WideTextToBytes(text)); }

// Wine's shell link object reads every show command back as 1, so the file header is read
// instead: the show command is the 32-bit field at offset 0x3C.
int StoredShowCommand(const std::string& path) {
  UniqueFile file(CreateFileW(std::wstring(AsWide(AnsiToUtf16(path))).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr));
  unsigned char header[0x40] = {};
  DWORD read = 0;
  // Gives -1 when the file cannot be opened or is shorter than the 64-byte header, so a truncated
  // file never passes for a stored show command.
  if (!file || !ReadFile(file.get(), header, sizeof(header), &read, nullptr) || read != sizeof(header)) return -1;
  // The four bytes are read little-endian: bytes 03 00 00 00 give 3.
  return header[0x3C] | (header[0x3D] << 8) | (header[0x3E] << 16) | (header[0x3F] << 24);
}

bool ReadLink(const std::string& path, LinkFields* fields) {
  // ComScope keeps COM initialized for this read, which CoCreateInstance needs.
  ComScope com;
  ComPtr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put_void()))) {
    return false;
  }
  ComPtr<IPersistFile> file = link.As<IPersistFile>();
  if (!file || FAILED(file->Load(std::wstring(AsWide(AnsiToUtf16(path))).c_str(), STGM_READ))) return false;
  // One buffer serves every field; each getter overwrites it before it is converted.
  wchar_t text[MAX_PATH] = {};
  // SLGP_RAWPATH returns the target as stored, without expanding environment variables, so it
  // compares directly with the path the test wrote.
  link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
  fields->target = Ansi(text);
  link->GetWorkingDirectory(text, MAX_PATH);
  fields->folder = Ansi(text);
  link->GetArguments(text, MAX_PATH);
  fields->arguments = Ansi(text);
  link->GetDescription(text, MAX_PATH);
  fields->description = Ansi(text);
  link->GetIconLocation(text, MAX_PATH, &fields->iconIndex);
  fields->icon = Ansi(text);
  link->GetHotkey(&fields->hotkey);
  // Only creating the object or loading the file can make ReadLink return false; the getters'
  // results are not checked.
  fields->showCmd = StoredShowCommand(path);
  return true;
}

class ShortcutTest : public testing::Test {
 protected:
  // Failures are ignored, so a path remembered twice or never created does no harm.
  void TearDown() override {
    for (const std::string& path : made_) DeleteFileW(std::wstring(AsWide(AnsiToUtf16(path))).c_str());
  }
  // Called before the link is made, so TearDown removes it even when an ASSERT ends the test
  // early.
  std::string Remember(const std::string& path) {
    made_.push_back(path);
    return path;
  }
  TestFolder folder_;
  TextArray made_;
};

// The product name plus .lnk is appended straight to the folder path, which already ends in a
// backslash.
TEST(ShortcutPaths, ProductNameInTheProgramsAndDesktopFolders) {
  EXPECT_EQ(ProgramsShortcutPath("青禾Demo"), GetSpecialFolderPath(6) + "青禾Demo.lnk");
  EXPECT_EQ(DesktopShortcutPath("青禾Demo"), GetSpecialFolderPath(3) + "青禾Demo.lnk");
}

// Modifier flags go in the high byte and the key in the low byte: CTRL+ALT+F is ((HOTKEYF_CONTROL
// | HOTKEYF_ALT) << 8) | 'F', that is 0x0646. Case is ignored and a lone key is allowed; a
// trailing "+", an unknown modifier or F25 gives 0.
TEST(ShortcutHotkey, TextsToHotkeyWords) {
  struct Case {
    const char* text;
    WORD word;
  } cases[] = {{"", 0},
               {"CTRL+ALT+F", static_cast<WORD>(((HOTKEYF_CONTROL | HOTKEYF_ALT) << 8) | 'F')},
               {"shift+f5", static_cast<WORD>((HOTKEYF_SHIFT << 8) | VK_F5)},
               {"Q", 'Q'},
               {"CTRL+", 0},
               {"HYPER+A", 0},
               {"F25", 0}};
  for (const Case& c : cases) EXPECT_EQ(ParseHotkey(c.text), c.word) << c.text;
}

// The name given is a full path ending in .exe, yet the link lands on the desktop as
// 青禾DesktopTest.lnk, so only its last component is used, with .lnk in place of .exe. With no icon
// given, an .exe target is its own icon at index 0; the working folder is the target's folder with
// a trailing backslash.
TEST_F(ShortcutTest, DesktopShortcutFields) {
  std::string target = folder_.Write("青禾 app\\app.exe");
  std::string link = Remember(GetSpecialFolderPath(3) + "青禾DesktopTest.lnk");
  ASSERT_EQ(CreateDesktopShortcut("C:\\some\\where\\青禾DesktopTest.exe", target, "-x", nullptr, 3, "说明", "CTRL+Q"), 1);
  LinkFields fields;
  ASSERT_TRUE(ReadLink(link, &fields));
  EXPECT_EQ(fields.target, target);
  EXPECT_EQ(fields.folder, folder_ / "青禾 app\\");
  EXPECT_EQ(fields.arguments, "-x");
  EXPECT_EQ(fields.description, "说明");
  EXPECT_EQ(fields.icon, target);
  EXPECT_EQ(fields.iconIndex, 0);
  EXPECT_EQ(fields.showCmd, 3);
  EXPECT_EQ(fields.hotkey, static_cast<WORD>((HOTKEYF_CONTROL << 8) | 'Q'));
}

// Without an icon, a target not ending in .exe gets SHELL32.dll index 4; a given "path,7" is split
// at the comma into file and index. Both cases write one link name, the second replacing the
// first.
TEST_F(ShortcutTest, DesktopShortcutIconChoices) {
  struct Case {
    std::string targetName;
    const std::string* icon;
    std::string expectedIcon;
    int expectedIndex;
  };
  const std::string given = "C:\\icons\\a.ico,7";
  Case cases[] = {{"tool", nullptr, "SHELL32.dll", 4}, {"app.exe", &given, "C:\\icons\\a.ico", 7}};
  for (const Case& c : cases) {
    std::string target = folder_.Write(c.targetName);
    std::string link = Remember(GetSpecialFolderPath(3) + "青禾IconTest.lnk");
    ASSERT_EQ(CreateDesktopShortcut("青禾IconTest", target, "", c.icon, 0, "", ""), 1);
    LinkFields fields;
    ASSERT_TRUE(ReadLink(link, &fields)) << c.targetName;
    EXPECT_EQ(fields.icon, c.expectedIcon) << c.targetName;
    EXPECT_EQ(fields.iconIndex, c.expectedIndex) << c.targetName;
  }
}

// A name that already ends in .LNK, even in upper case, is used as it is rather than gaining a
// second .lnk.
TEST_F(ShortcutTest, DesktopShortcutNameWithLnkIsKept) {
  std::string target = folder_.Write("app.exe");
  std::string link = Remember(GetSpecialFolderPath(3) + "青禾Upper.LNK");
  ASSERT_EQ(CreateDesktopShortcut("青禾Upper.LNK", target, "", nullptr, 0, "", ""), 1);
  EXPECT_EQ(FileExists(link), 1);
  EXPECT_EQ(FileExists(GetSpecialFolderPath(3) + "青禾Upper.LNK.lnk"), 0);
}

namespace {

// The test bed's desktop (Wine's explorer) opens a file that appears on the desktop to read it as
// a launcher; until it lets go, the file cannot be deleted by anyone.
void WaitUntilNobodyHolds(const std::string& path) {
  // Share mode 0 lets the open succeed only while no other handle is on the file; the handle
  // closes at the end of each pass. After 100 tries 20 ms apart, about two seconds, it returns
  // anyway and the test goes on.
  for (int i = 0; i < 100; ++i) {
    UniqueFile alone(CreateFileW(AsWide(AnsiToUtf16(path)), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (alone) return;
    Sleep(20);
  }
}

}  // namespace

// The old file must go even when the call then fails: a bare "app.exe" has no folder, so 0 is
// returned, yet the link path is already empty. A real target afterwards gives a proper link.
TEST_F(ShortcutTest, DesktopShortcutReplacesAnOldOneAndNeedsAFolderInTheTarget) {
  std::string link = Remember(GetSpecialFolderPath(3) + "青禾Replace.lnk");
  std::string stale = folder_.Write("stale.txt", "not a link");
  ASSERT_TRUE(CopyFileA(stale.c_str(), link.c_str(), FALSE));
  WaitUntilNobodyHolds(link);
  EXPECT_EQ(CreateDesktopShortcut("青禾Replace", "app.exe", "", nullptr, 0, "", ""), 0);
  EXPECT_EQ(FileExists(link), 0) << "the old file is deleted before the target is looked at";

  std::string target = folder_.Write("app.exe");
  ASSERT_EQ(CreateDesktopShortcut("青禾Replace", target, "", nullptr, 0, "", ""), 1);
  LinkFields fields;
  ASSERT_TRUE(ReadLink(link, &fields));
  EXPECT_EQ(fields.target, target);
}

// A shortcut that could not be saved is reported as not made.
TEST_F(ShortcutTest, DesktopShortcutThatCannotBeSavedFails) {
  std::string target = folder_.Write("app.exe");
  std::string blocker = GetSpecialFolderPath(3) + "青禾SaveFails.lnk";
  // A directory with the link's name makes the save fail; it is not Remembered, since TearDown's
  // DeleteFileW cannot remove a directory, and is removed by hand at the end.
  ASSERT_TRUE(CreateDirectoryW(AsWide(AnsiToUtf16(blocker)), nullptr));
  EXPECT_EQ(CreateDesktopShortcut("青禾SaveFails", target, "", nullptr, 0, "", ""), 0);
  // The failed call must leave the blocking directory in place.
  EXPECT_EQ(IsDirectory(blocker), 1);
  RemoveDirectoryW(AsWide(AnsiToUtf16(blocker)));
}

// The Programs link is made with show command SW_SHOW whether or not desktopShortcut is set; the
// desktop link appears only once it is set, with show command 0 and the install folder as working
// folder.
TEST_F(ShortcutTest, CreateShortcutsMakesProgramsAndOptionalDesktopLinks) {
  InstallChoices choices;
  choices.installFolder = folder_ / "安装";
  choices.softname = "青禾ShortcutsTest";
  choices.mainfile = "main.exe";
  folder_.Write("安装\\main.exe");
  std::string programs = Remember(ProgramsShortcutPath(choices.softname));
  std::string desktop = Remember(DesktopShortcutPath(choices.softname));

  CreateShortcuts(choices);
  // Reused for both reads; a successful ReadLink overwrites every field.
  LinkFields fields;
  ASSERT_TRUE(ReadLink(programs, &fields));
  EXPECT_EQ(fields.target, folder_ / "安装\\main.exe");
  EXPECT_EQ(fields.showCmd, SW_SHOW);
  EXPECT_EQ(FileExists(desktop), 0);

  choices.desktopShortcut = true;
  CreateShortcuts(choices);
  ASSERT_TRUE(ReadLink(desktop, &fields));
  EXPECT_EQ(fields.target, folder_ / "安装\\main.exe");
  EXPECT_EQ(fields.showCmd, 0);
  EXPECT_EQ(fields.folder, folder_ / "安装\\");
}

// The user's Desktop folder moved, for one test, to another path: the shell folders' setting the
// system reads it from is pointed there, and put back afterwards. For a test that runs alone.
class DesktopMovedTo {
 public:
  // Saves the current Desktop value and its type, if any, then writes the new folder as REG_SZ
  // with its terminator counted in the size.
  explicit DesktopMovedTo(const std::string& folder) {
    RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, key_.put());
    DWORD size = 0;
    // The first query learns only the size and type; the second fills old_.
    had_ = RegQueryValueExW(key_.get(), L"Desktop", nullptr, &type_, nullptr, &size) == ERROR_SUCCESS;
    if (had_) {
      old_.resize(size);
      RegQueryValueExW(key_.get(), L"Desktop", nullptr, &type_, old_.data(), &size);
    }
    std::wstring wide = AsWide(AnsiToUtf16(folder));
    RegSetValueExW(key_.get(), L"Desktop", 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                   static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
  }
  // Puts back the saved bytes with their saved type, or deletes the value if there was none
  // before.
  ~DesktopMovedTo() {
    if (had_) {
      RegSetValueExW(key_.get(), L"Desktop", 0, type_, old_.data(), static_cast<DWORD>(old_.size()));
    } else {
      RegDeleteValueW(key_.get(), L"Desktop");
    }
  }
  // Not copyable, so the restore runs once.
  DesktopMovedTo(const DesktopMovedTo&) = delete;
  DesktopMovedTo& operator=(const DesktopMovedTo&) = delete;

 private:
  static constexpr wchar_t kKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  UniqueHkey key_;
  bool had_ = false;
  DWORD type_ = REG_EXPAND_SZ;
  ByteArray old_;
};

// The elevated installer must not be led by a link in place of the user's Desktop: the folder it
// leads to keeps its own file of the shortcut's name, and gets no shortcut. The Programs menu's
// shortcut is made all the same.
TEST_F(ShortcutTest, ALinkInPlaceOfTheDesktopGetsNoShortcutAndWhatItLeadsToIsLeftAlone) {
  InstallChoices choices;
  choices.installFolder = folder_ / "安装";
  choices.softname = "青禾LinkedDesktop";
  choices.mainfile = "main.exe";
  choices.desktopShortcut = true;
  folder_.Write("安装\\main.exe");
  std::string victim = folder_.MakeFolder("victim");
  folder_.Write("victim\\青禾LinkedDesktop.lnk", "the victim's");
  FolderLink link(folder_ / "Desktop", victim);
  ASSERT_TRUE(link.made());
  std::string programs = Remember(ProgramsShortcutPath(choices.softname));
  {
    // The inner scope restores the Desktop setting before the checks below run.
    DesktopMovedTo moved(folder_ / "Desktop");
    // Confirms the moved setting is what the folder lookup now reports, so the calls below really
    // aim at the link.
    ASSERT_EQ(GetSpecialFolderPath(3), folder_ / "Desktop\\");
    CreateShortcuts(choices);
    EXPECT_EQ(CreateDesktopShortcut(choices.softname, choices.installFolder + "\\main.exe", "", nullptr, 0, "", ""), 0);
  }
  EXPECT_EQ(TreeOf(victim), TextArray{"青禾LinkedDesktop.lnk"});
  EXPECT_EQ(ReadWholeFile(victim + "\\青禾LinkedDesktop.lnk"), "the victim's");
  LinkFields fields;
  ASSERT_TRUE(ReadLink(programs, &fields));
  EXPECT_EQ(fields.target, folder_ / "安装\\main.exe");
}

}  // namespace
