/*
 * Checks IsImageOfModule against files written into a test folder: an exact copy of this test
 * program matches, while copies with one code byte or one header byte flipped, another program,
 * the first half, a short text and an empty file do not. A second test holds the program's own
 * file through HoldOwnProgramFile and confirms that it then can be neither renamed nor opened for
 * writing, while the held handle still matches the running module. Files are opened here with
 * every sharing flag, so that reading them never conflicts with the held handle.
 */
#include "foundation/own_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/files.h"
#include "foundation/pe_image.h"
#include "tests/test_folder.h"

namespace {

std::wstring Wide(const std::string& text) { return AsWide(AnsiToUtf16(text)); }

std::string OwnFile() { return OwnProgramPath(); }

// Read with every sharing allowed: the other test of this program holds the same file at the
// same time.
std::string Bytes(const std::string& path) {
  UniqueFile file(CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr));
  std::string bytes;
  char buffer[65536];
  DWORD read = 0;
  while (file && ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr) && read > 0) bytes.append(buffer, read);
  return bytes;
}

// The offset of a byte in the middle of the image's first executable section.
size_t CodeByteOffset(const std::string& image) {
  PeImage parsed;
  if (!ParsePeImage(reinterpret_cast<const unsigned char*>(image.data()), image.size(), &parsed)) return 0;
  for (const PeSection& section : parsed.sections) {
    // Takes the midpoint of the raw bytes of the first executable section that has any; 0 means no
    // such section or an unparsable image, and the test treats 0 as failure.
    if ((section.characteristics & IMAGE_SCN_MEM_EXECUTE) && section.rawSize) return section.rawOffset + section.rawSize / 2;
  }
  return 0;
}

bool Matches(const std::string& path) {
  UniqueFile file(CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr));
  // Compares against the module of the running executable; a file that cannot be opened counts as
  // no match.
  return file && IsImageOfModule(file.get(), GetModuleHandleW(nullptr));
}

}  // namespace

TEST(OwnImage, OnlyTheRunningProgramsOwnImageMatches) {
  TestFolder folder;
  std::string own = Bytes(OwnFile());
  ASSERT_FALSE(own.empty());
  size_t code = CodeByteOffset(own);
  ASSERT_NE(code, 0u);
  std::string changedCode = own;
  changedCode[code] = static_cast<char>(changedCode[code] ^ 0x5A);
  std::string changedHeader = own;
  changedHeader[0x4E] = static_cast<char>(changedHeader[0x4E] ^ 0x01);   // the DOS stub's text
  std::string other = Bytes(GetDirectoryPart(OwnFile()) + "process_testprog.exe");
  ASSERT_FALSE(other.empty());
  struct Case {
    const char* what;
    std::string content;
    bool matches;
  } cases[] = {
      {"an exact copy", own, true},
      {"one byte of code changed", changedCode, false},
      {"one byte of the headers changed", changedHeader, false},
      {"another program", other, false},
      {"the first half", own.substr(0, own.size() / 2), false},
      {"text", "MZ not a program", false},
      {"nothing", "", false},
  };
  for (const Case& c : cases) {
    // Each case is written to its own file named after its description, so the failure message
    // names the file that failed.
    std::string path = folder.Write(std::string(c.what) + ".exe", c.content);
    EXPECT_EQ(Matches(path), c.matches) << c.what;
  }
  // The program's own path must match as well, not just a copy of it.
  EXPECT_TRUE(Matches(OwnFile()));
}

TEST(OwnImage, TheHeldFileCanBeNeitherChangedNorRenamed) {
  UniqueFile held = HoldOwnProgramFile(DELETE | FILE_WRITE_ATTRIBUTES);
  ASSERT_TRUE(held) << GetLastError();
  std::wstring own = Wide(OwnFile());
  std::wstring moved = own + L".moved";
  bool renamed = MoveFileW(own.c_str(), moved.c_str()) != FALSE;
  // A rename that did succeed is undone at once, so that the later steps and the other test still
  // find the program at its path.
  if (renamed) MoveFileW(moved.c_str(), own.c_str());
  EXPECT_FALSE(renamed);
  UniqueFile writer(CreateFileW(own.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr));
  // Opening for writing must fail, since the held handle was opened without write sharing.
  EXPECT_FALSE(writer);
  EXPECT_TRUE(IsImageOfModule(held.get(), GetModuleHandleW(nullptr)));
}
