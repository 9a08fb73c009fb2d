/*
 * Writes real uninstall entries for test product names, reads each value back with its type, and
 * deletes the keys afterwards.
 */
#include "setup/uninstall_entry.h"

#include <gtest/gtest.h>

#include "setup/registry.h"
#include "setup/system_info.h"

namespace {

constexpr int kLocalMachine = 3;

// Expects the value's type and a stored terminator, reporting failures but still returning the
// text up to the first NUL.
std::string TextValue(const std::string& key, const char* name, int expectedType = REG_SZ) {
  int type = 0;
  ByteArray bytes = RegReadValueBytes(kLocalMachine, key, name, &type);
  EXPECT_EQ(type, expectedType) << name;
  EXPECT_TRUE(!bytes.empty() && bytes.back() == 0) << name << " is stored with its terminator";
  std::string text = TextOf(bytes);
  return text.substr(0, text.find('\0'));
}

TEST(UninstallEntry, KeyPaths) {
  EXPECT_EQ(UninstallKeyPath("Demo", true), "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QingHeDemo\\");
  EXPECT_EQ(UninstallKeyPath("青禾", false), "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QingHe青禾\\");
}

// A stale value and a sibling key are added between two installs: the rewrite must drop the value,
// store the new version 2.6, and leave the sibling alone.
TEST(UninstallEntry, WritesNineValuesAndRewritesOnASecondInstall) {
  RegistryModuleInit();
  InstallChoices choices;
  choices.installFolder = "C:\\Program Files\\青禾Demo";
  choices.softname = "UninstallTestDemo";
  choices.softversion = "2.5";
  choices.mainfile = "main.exe";
  choices.companyname = "青禾";
  choices.companyurl = "https://example.com/";
  std::string key = UninstallKeyPath(choices.softname, Is64BitWindows());
  ASSERT_TRUE(WriteUninstallEntry(choices));
  RegWriteValue(kLocalMachine, key, "Stale", REG_SZ, BytesOf("x"));
  // The key without its trailing backslash plus Beside, such as ...\QingHeUninstallTestDemoBeside,
  // shares the key's prefix, so a delete that matched by prefix would remove it too.
  std::string beside = key.substr(0, key.size() - 1) + "Beside";
  RegCreateKeyIfMissing(kLocalMachine, beside);

  choices.softversion = "2.6";
  ASSERT_TRUE(WriteUninstallEntry(choices));
  EXPECT_EQ(TextValue(key, "DisplayIcon"), "C:\\Program Files\\青禾Demo\\UninstallTestDemo.exe");
  EXPECT_EQ(TextValue(key, "DisplayName"), "UninstallTestDemo");
  EXPECT_EQ(TextValue(key, "DisplayVersion"), "2.6");
  EXPECT_EQ(TextValue(key, "InstallLocation"), "C:\\Program Files\\青禾Demo");
  EXPECT_EQ(TextValue(key, "Publisher"), "青禾");
  EXPECT_EQ(TextValue(key, "UninstallString"), "\"C:\\Program Files\\青禾Demo\\remover.exe\"");
  EXPECT_EQ(TextValue(key, "URLInfoAbout"), "https://example.com/");
  for (const char* flag : {"NoModify", "NoRepair"}) {
    int type = 0;
    EXPECT_EQ(RegReadValueBytes(kLocalMachine, key, flag, &type), (ByteArray{1, 0, 0, 0})) << flag;
    EXPECT_EQ(type, REG_BINARY);
  }
  int type = 0;
  EXPECT_TRUE(RegReadValueBytes(kLocalMachine, key, "Stale", &type).empty()) << "the old key was deleted first";
  EXPECT_EQ(RegKeyExists(kLocalMachine, beside), 1) << "a key beside it is not touched";
  RegDeleteKeyTree(kLocalMachine, beside);

  // The delete's result is checked, so it also shows the key was there.
  EXPECT_TRUE(RegDeleteKeyTree(kLocalMachine, key));
}

TEST(UninstallEntry, FolderEndingInBackslashIsNotDoubled) {
  RegistryModuleInit();
  InstallChoices choices;
  choices.installFolder = "D:\\";
  choices.softname = "UninstallTestRoot";
  std::string key = UninstallKeyPath(choices.softname, Is64BitWindows());
  ASSERT_TRUE(WriteUninstallEntry(choices));
  EXPECT_EQ(TextValue(key, "UninstallString"), "\"D:\\remover.exe\"");
  EXPECT_EQ(TextValue(key, "DisplayIcon"), "D:\\UninstallTestRoot.exe");
  RegDeleteKeyTree(kLocalMachine, key);
}

}  // namespace
