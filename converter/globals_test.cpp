/*
 * Checks that a creation followed by two releases counts each table step exactly once and leaves
 * the objects null and the lists empty. Also checks that releasing a registered drop target
 * restores the window procedure and the file-drop style it changed.
 */
#include "converter/globals.h"

#include <gtest/gtest.h>

#include "controls/test_support.h"

namespace {

// Splits on "\r\n" and drops any text after the last separator, so "a=1\r\nb=1\r\n" gives two
// lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

}  // namespace

// Also the objects whose windows never existed (a drop target never registered, a picture box
// without a window) go once, and a second release finds nothing left to release.
TEST(Globals, EveryGlobalIsReleasedOnce) {
  CreateGlobalObjects();
  ProductName = "青禾";
  AddedPdfPaths = {"C:\\甲.pdf"};
  AddedImagePaths = {"C:\\乙.png"};
  NavEntries.push_back({"PDF转图片", {}, "pdf2image", ""});
  // Gives the reply a parsed root, so its release has content to drop.
  EXPECT_TRUE(StartupReply->ParseA("{\"ver\":\"2.6\"}"));
  DestroyGlobalObjects();
  // Must find nothing held; a second run of any step would raise its count to 2.
  DestroyGlobalObjects();

  std::vector<std::string> lines = Lines(GlobalReleaseReport());
  EXPECT_EQ(lines.size(), 21u);
  // From the '=' on, each line must read "=1".
  for (const std::string& line : lines) EXPECT_EQ(line.substr(line.find('=')), "=1") << line;
  EXPECT_EQ(lines.front(), "ProductName=1");
  EXPECT_EQ(lines.back(), "ImageListDropTarget=1");
  EXPECT_TRUE(ProductName.empty());
  EXPECT_TRUE(AddedPdfPaths.empty() && AddedImagePaths.empty() && NavEntries.empty());
  EXPECT_FALSE(StartupReply || PdfListColours || PdfCellEditor || TitleLogoBox || ImageListColours);
  EXPECT_FALSE(PdfPlaceholderDropTarget || PdfListDropTarget || ImagePlaceholderDropTarget || ImageListDropTarget);
}

TEST(Globals, ReleasingARegisteredDropTargetGivesItsWindowBack) {
  testing_support::TestWindow window(testing_support::MakeCanvas(0, 0, 100, 100, RGB(255, 255, 255)));
  // Taken before registration, so the procedure after release can be compared against it.
  LONG_PTR before = GetWindowLongPtrA(window.get(), GWLP_WNDPROC);
  CreateGlobalObjects();
  PdfListDropTarget->Register(window.get(), [](const void*) {});
  EXPECT_NE(GetWindowLongPtrA(window.get(), GWLP_WNDPROC), before);
  EXPECT_TRUE(GetWindowLongPtrA(window.get(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  DestroyGlobalObjects();
  EXPECT_EQ(GetWindowLongPtrA(window.get(), GWLP_WNDPROC), before);
  EXPECT_FALSE(GetWindowLongPtrA(window.get(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
}
