// A converter ended from outside (as Task Manager ends it) in the middle of a row, then a new
// converter converting another row into the same folder: what the ended one left half done is
// mended and what it left behind goes, while what a running process uses stays.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "converter/converter_test_support.h"
#include "converter/run_leftovers.h"
#include "standins/pdftest/decoded_image.h"
#include "standins/pdftest/pdf_fixtures.h"

namespace {

// The converter's PDF job window, worked as a user works it.
class PdfJob {
 public:
  explicit PdfJob(const ConverterUnderTest& converter) {
    EXPECT_NE(converter.WaitForForm("MainWindow"), nullptr);
    EXPECT_TRUE(WaitUntil([&] { return (window_ = FindFormWindow(converter.pid(), "PdfToImageWindow")) != nullptr; }));
    list_ = Find("超级列表框1");
  }
  HWND Find(const char* name) const { return FindControlWindow(window_, name); }
  // The PDFs listed and the run started: beside the source, PNG, quality and mode as given.
  void Start(const std::vector<std::string>& pdfs, int quality, bool longImage = false) const {
    ASSERT_NE(list_, nullptr);
    ASSERT_TRUE(DropFiles(list_, pdfs));
    ASSERT_TRUE(WaitUntil([&] { return ListRowCountOf(list_) == static_cast<int>(pdfs.size()); }, 30000));
    ASSERT_TRUE(SelectComboItem(Find("输出目录"), 1));
    ASSERT_TRUE(SelectComboItem(Find("转换格式"), 1));   // PNG
    ASSERT_TRUE(SelectComboItem(Find("图片品质"), quality));
    ASSERT_TRUE(SelectComboItem(Find("输出模式"), longImage ? 1 : 0));
    ASSERT_TRUE(ClickControl(Find("开始执行")));
  }
  void Convert(const std::vector<std::string>& pdfs, int quality) const {
    ASSERT_NO_FATAL_FAILURE(Start(pdfs, quality));
    for (int row = 0; row < static_cast<int>(pdfs.size()); ++row) {
      ASSERT_TRUE(WaitUntil([&] { return ReadListCell(list_, row, 7) == "转换成功"; }, 120000))
          << ReadListCell(list_, row, 7);
    }
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(Find("开始执行")) != FALSE; }));
  }

 private:
  HWND window_ = nullptr;
  HWND list_ = nullptr;
};

// The rasterisers a converter started that still run: a child keeps its parent's id after the
// parent ended.
bool RasterisersRun(DWORD converter) {
  UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32First(snapshot.get(), &entry); more; more = Process32Next(snapshot.get(), &entry)) {
    if (entry.th32ParentProcessID == converter && lstrcmpiA(entry.szExeFile, "pdf.exe") == 0) return true;
  }
  return false;
}

// Ended as Task Manager ends a program, and waited for with the pdf.exe it ran.
void EndFromOutside(const ConverterUnderTest& converter) {
  ASSERT_TRUE(TerminateProcess(converter.process(), 1));
  ASSERT_TRUE(converter.WaitForExit().has_value());
  ASSERT_TRUE(WaitUntil([&] { return !RasterisersRun(converter.pid()); }, 10000));
}

// What folder (ending with "\\") holds directly, sorted; folders end with "\\".
TextArray TopOf(const std::string& folder) {
  TextArray entries;
  for (const std::string& entry : TreeOf(folder)) {
    size_t separator = entry.find('\\');
    if (separator == std::string::npos || separator == entry.size() - 1) entries.push_back(entry);
  }
  return entries;
}

// The work folders and pending files ("qhx….tmp") directly in folder.
TextArray RunEntriesIn(const std::string& folder) {
  TextArray entries;
  for (const std::string& entry : TopOf(folder)) {
    if (entry.compare(0, 3, "qhx") == 0) entries.push_back(entry);
  }
  return entries;
}

// A page folder holding pages 1..count of the PDF called name, every one of side x side pixels.
void ExpectWholePages(const std::string& folder, const std::string& name, int count, int side) {
  TextArray files = EntriesOf(folder);
  ASSERT_EQ(files.size(), static_cast<size_t>(count)) << folder;
  for (int page = 1; page <= count; ++page) {
    char file[64];
    snprintf(file, sizeof(file), "%s_%04d.png", name.c_str(), page);
    ASSERT_EQ(files[page - 1], file);
    DecodedImage image = DecodeImage(AsWide(AnsiToUtf16(folder + file)));
    ASSERT_TRUE(image.ok) << file;
    EXPECT_EQ(image.width, side) << file;
    EXPECT_EQ(image.height, side) << file;
  }
}

// A converter started with the test's hold on its page swaps, if any.
std::unique_ptr<ConverterUnderTest> StartConverter(int haltAfterPageMoves = 0) {
  std::string halt = std::to_string(haltAfterPageMoves);
  SetEnvironmentVariableA("QH_TEST_HALT_PAGE_SWAP_AFTER", haltAfterPageMoves > 0 ? halt.c_str() : nullptr);
  auto converter = std::make_unique<ConverterUnderTest>("");
  SetEnvironmentVariableA("QH_TEST_HALT_PAGE_SWAP_AFTER", nullptr);
  return converter;
}

constexpr int kPages = 40;
constexpr int k72Dpi = 0, k96Dpi = 1, k600Dpi = 5;
constexpr int kSideAt72 = 200, kSideAt96 = 267;   // the fixtures' 200-point pages

}  // namespace

// A converter ended while its page folder is half swapped (the earlier pages half stepped aside;
// the new pages half moved in): the next converter's row into that folder finishes the swap, so
// the page folder holds the whole new result and no work folder is left.
TEST(EndedRunTest, APageSwapEndedHalfwayIsFinishedByTheNextRun) {
  const struct {
    const char* when;
    int movesDone;
  } cases[] = {{"earlier pages stepping aside", 10}, {"new pages moving in", kPages + 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    TestFolder folder;
    PdfFixture many, one;
    many.pages = kPages;
    std::string a = folder / "a.pdf", b = folder / "b.pdf";
    ASSERT_TRUE(MakeTestPdf(a, many));
    ASSERT_TRUE(MakeTestPdf(b, one));
    {
      auto first = StartConverter();
      ASSERT_NO_FATAL_FAILURE(PdfJob(*first).Convert({a}, k72Dpi));
    }
    ASSERT_NO_FATAL_FAILURE(ExpectWholePages(folder / "a\\", "a", kPages, kSideAt72));

    auto halted = StartConverter(c.movesDone);
    ASSERT_NO_FATAL_FAILURE(PdfJob(*halted).Start({a}, k96Dpi));
    // Held at that move: the earlier pages aside so far, the new ones in so far.
    int aside = std::min(c.movesDone, kPages), movedIn = c.movesDone - aside;
    std::string seen;
    ASSERT_TRUE(WaitUntil([&] {
      TextArray runs = RunEntriesIn(folder.path());
      size_t pages = EntriesOf(folder / "a\\").size(), stepped = 0;
      if (runs.size() == 1) stepped = EntriesOf(folder / runs[0] + "earlier\\").size();
      seen = std::to_string(runs.size()) + " work folders, " + std::to_string(stepped) + " pages aside, " +
             std::to_string(pages) + " in the page folder";
      return runs.size() == 1 && stepped == static_cast<size_t>(aside) &&
             pages == static_cast<size_t>(kPages - aside + movedIn);
    }, 120000)) << seen;
    ASSERT_NO_FATAL_FAILURE(EndFromOutside(*halted));
    ASSERT_EQ(EntriesOf(folder / "a\\").size(), static_cast<size_t>(kPages - aside + movedIn));

    auto next = StartConverter();
    ASSERT_NO_FATAL_FAILURE(PdfJob(*next).Convert({b}, k72Dpi));
    EXPECT_EQ(RunEntriesIn(folder.path()), TextArray{});
    TextArray expected{"a\\", "a.pdf", "b\\", "b.pdf"};
    SortTextArray(expected);
    EXPECT_EQ(TopOf(folder.path()), expected);
    ASSERT_NO_FATAL_FAILURE(ExpectWholePages(folder / "a\\", "a", kPages, kSideAt96));
    ASSERT_NO_FATAL_FAILURE(ExpectWholePages(folder / "b\\", "b", 1, kSideAt72));
  }
}

// A converter ended while it renders and while it writes a long image: the next converter's row
// into that folder removes its work folder and its unfinished long image, and leaves alone the
// work folder and pending file of a converter still running (here this test's own process) and
// the earlier long image.
TEST(EndedRunTest, WhatARunEndedWhileRenderingOrWritingLeftIsRemovedByTheNextRun) {
  const struct {
    const char* when;
    bool longImage;
    int quality;
  } cases[] = {{"rendering", false, k600Dpi}, {"writing a long image", true, k600Dpi}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    TestFolder folder;
    PdfFixture many, one;
    many.pages = c.longImage ? 24 : 3000;
    many.slants = true;   // no two rows alike: the merge takes its time
    std::string a = folder / "a.pdf", b = folder / "b.pdf";
    ASSERT_TRUE(MakeTestPdf(a, many));
    ASSERT_TRUE(MakeTestPdf(b, one));
    folder.Write("a.png", "the user's picture");
    // A running converter's: named for this test's process.
    std::wstring base = AsWide(AnsiToUtf16(folder.path().substr(0, folder.path().size() - 1)));
    auto ownName = [&] {
      std::wstring path = OwnedPendingName(base);
      return std::string(path.begin() + static_cast<std::ptrdiff_t>(base.size()) + 1, path.end());
    };
    std::string runningFolder = ownName(), runningFile = ownName();
    folder.Write(runningFolder + "\\a_0001.png", "a running converter's page");
    folder.Write(runningFile, "a running converter's long image");
    const TextArray running = RunEntriesIn(folder.path());
    ASSERT_EQ(running.size(), 2u);

    auto ended = StartConverter();
    ASSERT_NO_FATAL_FAILURE(PdfJob(*ended).Start({a}, c.quality, c.longImage));
    // Rendering: pages in a work folder. Writing: the unfinished long image is there (it is made
    // when the merge begins).
    ASSERT_TRUE(WaitUntil([&] {
      for (const std::string& entry : RunEntriesIn(folder.path())) {
        if (std::find(running.begin(), running.end(), entry) != running.end()) continue;
        bool isFolder = entry.back() == '\\';
        if (!c.longImage && isFolder && EntriesOf(folder / entry).size() >= 2) return true;
        if (c.longImage && !isFolder) return true;
      }
      return false;
    }, 120000));
    ASSERT_NO_FATAL_FAILURE(EndFromOutside(*ended));
    // Left behind: the work folder, and the unfinished long image when it was being written.
    TextArray left = RunEntriesIn(folder.path());
    ASSERT_EQ(left.size(), running.size() + (c.longImage ? 2 : 1)) << testing::PrintToString(left);

    auto next = StartConverter();
    ASSERT_NO_FATAL_FAILURE(PdfJob(*next).Convert({b}, k72Dpi));
    EXPECT_EQ(RunEntriesIn(folder.path()), running);
    EXPECT_EQ(ReadWholeFile(folder / runningFolder + "\\a_0001.png"), "a running converter's page");
    EXPECT_EQ(ReadWholeFile(folder / runningFile), "a running converter's long image");
    EXPECT_EQ(ReadWholeFile(folder / "a.png"), "the user's picture");
    TextArray expected{"a.pdf", "a.png", "b\\", "b.pdf", runningFolder + "\\", runningFile};
    SortTextArray(expected);
    EXPECT_EQ(TopOf(folder.path()), expected);
    ASSERT_NO_FATAL_FAILURE(ExpectWholePages(folder / "b\\", "b", 1, kSideAt72));
  }
}
