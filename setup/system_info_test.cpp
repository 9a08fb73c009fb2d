/*
 * Checks the system queries against the machine they run on: version codes from a table of cases,
 * folder names by index with clamping, the source of each folder path, and the WOW64 and resource
 * lookups.
 */
#include "setup/system_info.h"

#include <gtest/gtest.h>

#include "foundation/files.h"
#include "setup/registry.h"

namespace {

std::string Environment(const char* name) {
  char value[1024] = {};
  DWORD length = GetEnvironmentVariableA(name, value, sizeof(value));
  // A value too long for the buffer returns its needed size, so it and a missing variable both
  // give empty text.
  return std::string(value, length < sizeof(value) ? length : 0);
}

// Covers both edges of each major-version branch; the running system must map to a nonzero code.
TEST(SystemInfo, VersionCodes) {
  struct Case {
    int major, minor, code;
  } cases[] = {{3, 51, 4}, {4, 0, 4},  {4, 90, 4}, {5, 0, 5},  {5, 1, 6},  {5, 2, 7},  {5, 3, 12},
               {6, 0, 8},  {6, 1, 9},  {6, 2, 10}, {6, 3, 11}, {6, 4, 12}, {6, 5, 0},  {10, 0, 12}};
  for (const Case& c : cases) EXPECT_EQ(OsVersionCodeOf(c.major, c.minor), c.code) << c.major << "." << c.minor;
  EXPECT_EQ(GetOsVersionCode(), OsVersionCodeOf(WindowsVersionNumber >> 8, WindowsVersionNumber & 0xFF));
  EXPECT_NE(GetOsVersionCode(), 0);
}

TEST(SystemInfo, FolderNamesByIndex) {
  struct Case {
    int index;
    const char* name;
  } cases[] = {{1, "AppData"},   {9, "Local AppData"},       {17, "Programs"},    {23, "Common Administrative Tools"},
               {34, "CommonVideo"}, {37, "System32"},        {42, "SystemDrive"}, {43, "软件安装目录"},
               {0, "AppData"},   {44, "AppData"},            {99, "AppData"}};
  for (const Case& c : cases) EXPECT_EQ(SystemFolderName(c.index), c.name) << c.index;
}

TEST(SystemInfo, SystemFolderSources) {
  RegistryModuleInit();
  // Index 99 clamps to AppData, so it must equal APPDATA; index 36 comes from windir.
  EXPECT_EQ(GetSystemFolder(99), Environment("APPDATA"));
  EXPECT_FALSE(GetSystemFolder(1).empty());
  EXPECT_EQ(GetSystemFolder(36), Environment("windir"));

  // Without a System32 variable, index 37 must come from ComSpec's folder.
  ASSERT_TRUE(Environment("System32").empty());
  std::string comSpec = Environment("ComSpec");
  EXPECT_EQ(GetSystemFolder(37), comSpec.substr(0, comSpec.rfind('\\')));

  char own[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, own, sizeof(own));
  std::string ownPath = own;
  EXPECT_EQ(GetSystemFolder(43), ownPath.substr(0, ownPath.rfind('\\')));

  // No environment variable "Programs": the user's shell folder value.
  EXPECT_EQ(GetSystemFolder(17) + "\\", GetSpecialFolderPath(6));
}

TEST(SystemInfo, EnvironmentVariableWinsOverTheRegistry) {
  RegistryModuleInit();
  // Set only in this process, and removed afterwards so later tests see the registry value again.
  SetEnvironmentVariableA("Programs", "D:\\Elsewhere");
  EXPECT_EQ(GetSystemFolder(17), "D:\\Elsewhere");
  SetEnvironmentVariableA("Programs", nullptr);
}

TEST(SystemInfo, Is64BitWindowsOnThisMachine) {
#ifdef _WIN64
  EXPECT_TRUE(Is64BitWindows());
#else
  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
  EXPECT_EQ(Is64BitWindows(), wow64 != FALSE);
#endif
}

// The test program carries a resource named sample of type qhtest; lookups ignore the case of
// both, and a wrong name or type gives empty bytes.
TEST(SystemInfo, LoadResourceBytesFromTheRunningProgram) {
  EXPECT_EQ(TextOf(LoadResourceBytes("sample", "qhtest")), "resource bytes\r\n");
  EXPECT_EQ(TextOf(LoadResourceBytes("SAMPLE", "QHTEST")), "resource bytes\r\n");
  EXPECT_TRUE(LoadResourceBytes("missing", "qhtest").empty());
  EXPECT_TRUE(LoadResourceBytes("sample", "other").empty());
}

}  // namespace
