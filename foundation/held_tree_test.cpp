/*
 * Tests HeldTree against a folder tree built to trap it: Hold must take only a plain folder whose
 * path is written as it really is, and the held folder must resist rename and delete until
 * Release. RelativePathOf must map only paths strictly inside. Delete, DeleteIfEmpty, Open,
 * Create, MakeFolders and MoveInto must act below the root and never through the link "via" or a
 * ".." part. Because "via" points at a folder holding files named like those below P, any call
 * that followed the link would change that folder, and each test checks that it did not.
 */
#include "foundation/held_tree.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/folder_link.h"
#include "tests/test_folder.h"

namespace {

// Converts the tests' narrow code-page-936 paths to wide ones for the W file calls.
std::wstring Wide(const std::string& text) { return AsWide(AnsiToUtf16(text)); }
// True for a file or a folder alike: any readable attributes count as present.
bool Exists(const std::string& path) { return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

// Paths built with this character check that names are split into characters, not bytes, since a
// byte-wise split at "\" would cut it in two.
const std::string k5C = "\x81\x5C";   // a code-page-936 character whose second byte is "\"

// A held folder P with a file, a tree, and a link "via" to a victim folder holding files named
// like those below P.
struct Fixture {
  // Declared first because the members below are built from it, and members are initialised in
  // declaration order.
  TestFolder folder;
  std::string root = folder.MakeFolder("P");
  std::string victim = folder.MakeFolder("victim");
  FolderLink via{folder / "P\\via", folder / "victim"};
  HeldTree tree;

  Fixture() {
    // Write makes the folders on the way, so "P\empty\x.txt" followed by the delete below leaves
    // "empty" as a folder with nothing in it.
    for (const char* name : {"P\\a.txt", "P\\data\\sub\\b.txt", "P\\data\\c.txt", "P\\empty\\x.txt",
                             "victim\\keep.txt", "victim\\a.txt", "victim\\sub\\b.txt", "outside.txt"}) {
      folder.Write(name);
    }
    DeleteFileW(Wide(folder / "P\\empty\\x.txt").c_str());
  }
  std::string In(const std::string& name) const { return folder / ("P\\" + name); }
  // All three victim files still present means no call reached them through "via".
  bool VictimWhole() const {
    return Exists(folder / "victim\\keep.txt") && Exists(folder / "victim\\a.txt") &&
           Exists(folder / "victim\\sub\\b.txt");
  }
};

// Reads up to 64 bytes through the handle, which is enough for the short content the tests write;
// an empty text on failure.
std::string ReadThrough(HANDLE file) {
  char buffer[64];
  DWORD read = 0;
  return ReadFile(file, buffer, sizeof(buffer), &read, nullptr) ? std::string(buffer, read) : std::string();
}

}  // namespace

TEST(HeldTree, HoldsOnlyAPlainFolderAtThePlaceItsPathNames) {
  TestFolder folder;
  folder.Write("plain\\inner\\f.txt");
  folder.Write("file.txt");
  folder.Write("target\\inner\\f.txt");
  FolderLink link(folder / "link", folder / "target");
  ASSERT_TRUE(link.made());
  struct Case {
    std::string path;
    bool held;
  } cases[] = {
      {folder / "plain", true},
      {folder / "plain\\", true},
      {folder / "plain\\inner", true},
      {folder / ("plain\\" + k5C), false},   // missing
      {folder / "file.txt", false},
      {folder / "link", false},
      {folder / "link\\inner", false},   // below a link
      {folder / "plain\\..\\plain", false},
      {folder / "plain\\\\inner", false},
      {"plain", false},
      {"C:\\", false},
      {"", false},
  };
  // A fresh tree for each case, so a failed Hold is shown to leave nothing held.
  for (const Case& c : cases) {
    HeldTree tree;
    EXPECT_EQ(tree.Hold(c.path), c.held) << c.path;
    EXPECT_EQ(tree.held(), c.held) << c.path;
  }
  // Two nested folders each named with the character, so the path holds two "\" bytes that are not
  // separators.
  folder.MakeFolder(k5C + "\\" + k5C);
  HeldTree tree;
  EXPECT_TRUE(tree.Hold(folder / (k5C + "\\" + k5C)));
}

// Hold keeps the folder without delete sharing, so both the rename and the remove fail until
// Release lets the rename through.
TEST(HeldTree, TheHeldFolderCanBeNeitherRenamedNorDeleted) {
  TestFolder folder;
  folder.MakeFolder("P");
  HeldTree tree;
  ASSERT_TRUE(tree.Hold(folder / "P"));
  EXPECT_FALSE(MoveFileW(Wide(folder / "P").c_str(), Wide(folder / "moved").c_str()));
  EXPECT_FALSE(RemoveDirectoryW(Wide(folder / "P").c_str()));
  EXPECT_TRUE(Exists(folder / "P"));
  tree.Release();
  EXPECT_TRUE(MoveFileW(Wide(folder / "P").c_str(), Wide(folder / "moved").c_str()));
}

TEST(HeldTree, RelativePathOfTakesOnlyPathsStrictlyInside) {
  TestFolder folder;
  folder.MakeFolder("P");
  HeldTree tree;
  // Held with a closing "\", to show that RelativePathOf matches as if it were absent.
  ASSERT_TRUE(tree.Hold(folder / "P\\"));
  struct Case {
    std::string path;
    std::wstring relative;
  } cases[] = {
      {folder / "P\\a.txt", L"a.txt"},
      {folder / "P\\data\\", L"data\\"},
      {folder / "p\\Data\\b.txt", L"Data\\b.txt"},
      {folder / ("P\\" + k5C + "\\b"), Wide(k5C + "\\b")},
      {folder / "P", L""},
      {folder / "P\\", L""},
      {folder / "P2\\a.txt", L""},
      {folder / "a.txt", L""},
  };
  // The match ignores case but keeps the case written in fullPath ("p\Data\b.txt" gives
  // "Data\b.txt"); "P2\a.txt" fails because the held path must be followed by a "\".
  for (const Case& c : cases) EXPECT_EQ(tree.RelativePathOf(c.path), c.relative) << c.path;
}

// Cases run in order: "data\sub" goes first, then "data" with everything left in it. "empty" asked
// for as a file fails. Each "via" case fails, leaving the victim whole, and "" fails because the
// root itself is never deleted.
TEST(HeldTree, DeleteRemovesWhatIsInsideAndNeverGoesThroughALink) {
  Fixture f;
  ASSERT_TRUE(f.via.made());
  ASSERT_TRUE(f.tree.Hold(f.root));
  struct Case {
    std::wstring relative;
    EntryKind kind;
    bool deleted;
    std::string gone;
  } cases[] = {
      {L"a.txt", EntryKind::kFile, true, "a.txt"},
      {L"data\\sub\\", EntryKind::kFolder, true, "data\\sub"},
      {L"data\\", EntryKind::kFolder, true, "data"},
      {L"empty\\", EntryKind::kFile, false, ""},   // a folder where a file is asked for
      {L"via\\a.txt", EntryKind::kFile, false, ""},
      {L"via\\sub\\", EntryKind::kFolder, false, ""},
      {L"via\\sub\\b.txt", EntryKind::kFile, false, ""},
      {L"missing.txt", EntryKind::kFile, false, ""},
      {L"..\\outside.txt", EntryKind::kFile, false, ""},
      {L"data\\..\\..\\outside.txt", EntryKind::kFile, false, ""},
      {L"", EntryKind::kFolder, false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(f.tree.Delete(c.relative, c.kind), c.deleted) << c.relative;
    if (!c.gone.empty()) {
      EXPECT_FALSE(Exists(f.In(c.gone))) << c.gone;
    }
  }
  EXPECT_TRUE(Exists(f.In("empty")));
  EXPECT_TRUE(Exists(f.folder / "outside.txt"));
  EXPECT_TRUE(f.VictimWhole());
  // The link itself goes where the system opens it as itself (a junction); a host link of Wine,
  // which opens as its target, stays.
  EXPECT_EQ(f.tree.Delete(L"via", EntryKind::kAny), f.via.junction());
  EXPECT_TRUE(f.VictimWhole());
  EXPECT_TRUE(Exists(f.root));
}

TEST(HeldTree, DeleteIfEmptyTakesOnlyAnEmptyPlainFolderBelowTheRoot) {
  Fixture f;
  ASSERT_TRUE(f.via.made());
  ASSERT_TRUE(f.tree.Hold(f.root));
  // An empty folder behind the link, so "via\hollow" would be deletable if the link were followed.
  f.folder.MakeFolder("victim\\hollow");
  struct Case {
    std::wstring relative;
    bool deleted;
  } cases[] = {
      {L"empty", true}, {L"data\\sub\\", false}, {L"data", false}, {L"a.txt", false},
      {L"via\\hollow", false}, {L"", false},
  };
  for (const Case& c : cases) {
    // Only "empty" qualifies: "data\sub" and "data" still hold files, "a.txt" is a file,
    // "via\hollow" lies behind the link, and "" is the root.
    EXPECT_EQ(f.tree.DeleteIfEmpty(c.relative), c.deleted) << c.relative;
  }
  EXPECT_FALSE(Exists(f.In("empty")));
  EXPECT_TRUE(Exists(f.In("data\\sub\\b.txt")));
  EXPECT_TRUE(Exists(f.folder / "victim\\hollow"));
}

TEST(HeldTree, OpenCreateAndMakeFoldersStayBelowTheRoot) {
  Fixture f;
  ASSERT_TRUE(f.via.made());
  ASSERT_TRUE(f.tree.Hold(f.root));

  UniqueFile made = f.tree.Create(L"new\\deep\\f.txt", GENERIC_WRITE, 0, EntryKind::kFile);
  ASSERT_TRUE(made);
  ASSERT_TRUE(WriteAllTo(made.get(), "written", 7));
  made.reset();
  EXPECT_EQ(ReadWholeFile(f.In("new\\deep\\f.txt")), "written");
  // A second Create of the same name fails with ERROR_FILE_EXISTS rather than opening or
  // truncating the file.
  EXPECT_FALSE(f.tree.Create(L"new\\deep\\f.txt", GENERIC_WRITE, 0, EntryKind::kFile));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));

  UniqueFile opened = f.tree.Open(L"new\\deep\\f.txt", GENERIC_READ, FILE_SHARE_READ, EntryKind::kFile);
  ASSERT_TRUE(opened);
  EXPECT_EQ(ReadThrough(opened.get()), "written");

  // MakeFolders returns the deepest folder's handle, which CreateInFolder then uses directly to
  // make "g.txt" inside it.
  UniqueFile folders = f.tree.MakeFolders(L"made\\" + Wide(k5C) + L"\\");
  ASSERT_TRUE(folders);
  EXPECT_TRUE(Exists(f.In("made\\" + k5C)));
  UniqueFile inside = CreateInFolder(folders.get(), L"g.txt", GENERIC_WRITE, 0, EntryKind::kFile);
  EXPECT_TRUE(inside);
  inside.reset();
  EXPECT_TRUE(Exists(f.In("made\\" + k5C + "\\g.txt")));

  // Nothing goes through the link, whether the entry is there or not.
  EXPECT_FALSE(f.tree.Open(L"via\\a.txt", GENERIC_READ, FILE_SHARE_READ, EntryKind::kFile));
  // A link on the way is reported as ERROR_CANT_ACCESS_FILE, not as a missing file.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANT_ACCESS_FILE));
  EXPECT_FALSE(f.tree.Create(L"via\\new.txt", GENERIC_WRITE, 0, EntryKind::kFile));
  EXPECT_FALSE(f.tree.Create(L"via\\sub\\new.txt", GENERIC_WRITE, 0, EntryKind::kFile));
  EXPECT_FALSE(f.tree.MakeFolders(L"via\\newfolder"));
  EXPECT_FALSE(f.tree.MakeFolders(L"via"));
  EXPECT_FALSE(f.tree.Open(L"..\\outside.txt", GENERIC_READ, FILE_SHARE_READ, EntryKind::kFile));
  // A part ending in "." is refused.
  EXPECT_FALSE(f.tree.Create(L"bad.\\x.txt", GENERIC_WRITE, 0, EntryKind::kFile));
  EXPECT_FALSE(Exists(f.folder / "victim\\new.txt"));
  EXPECT_FALSE(Exists(f.folder / "victim\\sub\\new.txt"));
  EXPECT_FALSE(Exists(f.folder / "victim\\newfolder"));
}

TEST(HeldTree, MoveIntoPlacesAFileThroughItsFolderOnly) {
  Fixture f;
  ASSERT_TRUE(f.via.made());
  ASSERT_TRUE(f.tree.Hold(f.root));
  // Writes the file outside P and opens it with DELETE access, which MoveInto needs for the
  // rename.
  auto madeElsewhere = [&](const std::string& name, const std::string& content) {
    std::string path = f.folder.Write("elsewhere\\" + name, content);
    return UniqueFile(CreateFileW(Wide(path).c_str(), DELETE | GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  0, nullptr));
  };
  struct Case {
    std::string name;
    std::wstring relative;
    bool replace, moved;
    std::string landed;   // the file that then holds the content
  } cases[] = {
      {"m1.txt", L"placed\\m1.txt", false, true, "placed\\m1.txt"},
      {"m2.txt", L"a.txt", true, true, "a.txt"},
      {"m3.txt", L"data\\c.txt", false, false, ""},   // there already
      {"m4.txt", L"data", true, false, ""},           // a folder is never replaced
      {"m5.txt", L"via\\a.txt", true, false, ""},
      {"m6.txt", L"via\\m6.txt", false, false, ""},
      {"m7.txt", L"..\\m7.txt", false, false, ""},
  };
  for (const Case& c : cases) {
    UniqueFile file = madeElsewhere(c.name, "moved " + c.name);
    ASSERT_TRUE(file) << c.name;
    EXPECT_EQ(f.tree.MoveInto(file.get(), c.relative, c.replace), c.moved) << c.name;
    file.reset();
    if (c.moved) {
      EXPECT_EQ(ReadWholeFile(f.In(c.landed)), "moved " + c.name);
      EXPECT_FALSE(Exists(f.folder / ("elsewhere\\" + c.name)));
    } else {
      EXPECT_TRUE(Exists(f.folder / ("elsewhere\\" + c.name))) << c.name;
    }
  }
  // Files that no case should have replaced keep the "x" content Write gave them.
  EXPECT_EQ(ReadWholeFile(f.In("data\\c.txt")), "x");
  EXPECT_TRUE(Exists(f.In("data\\sub\\b.txt")));
  EXPECT_EQ(ReadWholeFile(f.folder / "victim\\a.txt"), "x");
  EXPECT_FALSE(Exists(f.folder / "victim\\m6.txt"));
  // "..\m7.txt" landed neither in P nor beside it.
  EXPECT_FALSE(Exists(f.folder / "m7.txt"));
}
