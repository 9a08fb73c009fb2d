#include "installer/main_window.h"

#include <gtest/gtest.h>

TEST(InstallerWindow, DefaultFolderByWindowsVersion) {
  struct Case {
    int code;
    const char* folder;
  };
  // Codes: 9 Windows 7, 10 Windows 8, 11 Windows 8.1, 12 Windows 10 and later, 0 an unknown 6.x.
  const Case cases[] = {
      {6, "P\\青禾"}, {8, "P\\青禾"}, {9, "P\\青禾"}, {0, "P\\青禾"}, {10, "A\\青禾"}, {11, "A\\青禾"}, {12, "A\\青禾"},
  };
  for (const Case& c : cases) EXPECT_EQ(DefaultInstallFolder(c.code, "P", "A", "青禾"), c.folder) << c.code;
  EXPECT_EQ(DefaultInstallFolder(12, "P", "A", ""), "A\\");
}

TEST(InstallerWindow, FolderFromThePicker) {
  struct Case {
    const char* chosen;
    const char* result;
  };
  const Case cases[] = {
      {"D:\\Apps", "D:\\Apps\\"},
      {"D:\\Apps\\", "D:\\Apps\\"},
      {"D:\\", "D:\\"},
      {"", "C:\\current\\青禾"},
      // The trail byte of 表 is 0x5C: the folder does not end with a backslash.
      {"D:\\表", "D:\\表\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(FolderFromPicker(c.chosen, "C:\\current\\青禾"), c.result) << c.chosen;
}

TEST(InstallerWindow, ProgressText) {
  EXPECT_EQ(ProgressText(0), "正在安装中 0%，请稍侯...");
  EXPECT_EQ(ProgressText(57), "正在安装中 57%，请稍侯...");
  EXPECT_EQ(ProgressText(100), "正在安装中 100%，请稍侯...");
}
