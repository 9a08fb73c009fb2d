/*
 * Table-driven checks of the path guard: which texts CanonicalPath accepts as plain drive-letter
 * full paths, when IsStrictlyInside puts a path below a folder, and how IsSameFolder and
 * IsFolderBelowRoot treat case, closing backslashes, drive roots and relative text.
 */
#include "setup/path_guard.h"

#include <gtest/gtest.h>

namespace {

// Only drive-letter paths with a root pass, with either slash, non-ASCII names or spaces. Dot
// segments, relative or driveless paths, UNC shares, drive-relative forms, an extra colon, a
// trailing dot or space, empty text and a digit drive are all refused.
TEST(PathGuard, CanonicalPathAcceptsOnlyPlainFullPaths) {
  struct Case {
    const char* path;
    bool accepted;
  } cases[] = {
      {"C:\\P\\app.exe", true},    {"C:/P/data/", true},        {"c:\\青禾\\a b.txt", true},
      {"C:\\P\\..\\x", false},     {"C:\\P\\.\\x", false},      {"C:\\P\\..", false},
      {"P\\app.exe", false},       {"\\P\\app.exe", false},     {"\\\\server\\share\\x", false},
      {"C:P\\x", false},           {"C:\\P\\x:stream", false},  {"C:\\P\\x.", false},
      {"C:\\P\\x ", false},        {"", false},                 {"1:\\x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(!CanonicalPath(c.path).empty(), c.accepted) << c.path;
}

// A folder never contains itself, and a shared name prefix such as C:\Px against C:\P is not
// containment. A path that climbs out with .. is refused.
TEST(PathGuard, StrictlyInsideIgnoresCaseAndClosingBackslashes) {
  struct Case {
    const char* path;
    const char* folder;
    bool inside;
  } cases[] = {
      {"C:\\P\\app.exe", "C:\\P", true},        {"c:\\p\\DATA\\", "C:\\P\\", true},
      {"C:\\P\\", "C:\\P", false},              {"C:\\P", "C:\\P\\", false},
      {"C:\\Px\\a", "C:\\P", false},            {"C:\\P\\..\\Q\\a", "C:\\P", false},
      {"D:\\P\\a", "C:\\P", false},             {"C:\\a", "C:\\", true},
      {"C:\\P\\a", "P", false},                 {"C:\\青禾\\a", "C:\\青禾", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsStrictlyInside(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}

TEST(PathGuard, SameFolderAndRoots) {
  EXPECT_TRUE(IsSameFolder("C:\\P\\", "c:\\p"));
  EXPECT_FALSE(IsSameFolder("C:\\P\\a", "C:\\P"));
  EXPECT_FALSE(IsSameFolder("P", "P"));
  // Drive roots, a bare drive, empty text and relative text are all refused as folders below a
  // root.
  for (const char* folder : {"C:\\", "C:", "C:\\\\", "", "relative\\x"}) EXPECT_FALSE(IsFolderBelowRoot(folder)) << folder;
  EXPECT_TRUE(IsFolderBelowRoot("C:\\P\\"));
}

}  // namespace
