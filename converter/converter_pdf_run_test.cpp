// The PDF run on the real converter, worked from another process: files dropped on the list,
// choices made in the boxes, 开始执行 clicked; the status cells read back and every page file
// decoded, every written PDF read back with the PDF structure library.
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <set>
#include <vector>

#include "converter/cell_pixels_test_support.h"
#include "converter/converter_test_support.h"
#include "converter/pdf_reader_test_support.h"
#include "standins/pdftest/decoded_image.h"
#include "standins/pdftest/pdf_fixtures.h"

namespace {

class PdfRunTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(converter_.WaitForForm("MainWindow"), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return (pdf_ = FindFormWindow(converter_.pid(), "PdfToImageWindow")) != nullptr; }));
    list_ = Find("超级列表框1");
    ASSERT_NE(list_, nullptr);
  }
  HWND Find(const char* name) const { return FindControlWindow(pdf_, name); }
  std::string MakePdf(const std::string& name, const PdfFixture& fixture) const {
    std::string path = folder_ / name;
    EXPECT_TRUE(MakeTestPdf(path, fixture)) << name;
    return path;
  }
  // The third navigation entry, "转成图片版PDF".
  void ChooseImageOnlyPdf() const {
    HWND main = converter_.WaitForForm("MainWindow");
    ASSERT_NE(main, nullptr);
    HWND entry = nullptr;
    for (HWND label : FindControlWindows(main, "导航标签_模板")) {
      if (IsWindowVisible(label) && ReadControlText(label) == "转成图片版PDF") entry = label;
    }
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(ClickControl(entry));
    ASSERT_TRUE(WaitUntil([&] { return ComboItems(Find("转换格式")) == std::vector<std::string>{"PDF"}; }));
  }
  // The run's buttons as a run holds them: the list's buttons and 开始执行 disabled, 停止执行 enabled.
  bool RunButtonsHeld() const {
    for (const char* name : {"清空列表", "添加文件夹", "添加文件", "开始执行"}) {
      if (IsWindowEnabled(Find(name))) return false;
    }
    return IsWindowEnabled(Find("停止执行")) != FALSE;
  }
  std::string Status(int row) const { return ReadListCell(list_, row, 7); }
  bool WaitForStatus(int row, const std::string& status) const {
    return WaitUntil([&] { return Status(row) == status; }, 60000);
  }
  // The status cell shows the colours of its text, read from the screen: a light background of
  // the status with its text drawn in the status's colour.
  bool StatusColoured(int row, COLORREF text, COLORREF back) const {
    CellPixels cell(list_, row, 7);
    return cell.Total() > 0 && cell.Near(back, 4) > cell.Total() / 2 && cell.Near(text, 40) > 0;
  }

  ConverterUnderTest converter_{""};
  TestFolder folder_;
  HWND pdf_ = nullptr;
  HWND list_ = nullptr;
};

// The rasterisers the converter started that are still running: a child keeps its parent's id
// after the parent ended.
std::set<DWORD> RasterisersOf(DWORD converter) {
  std::set<DWORD> running;
  UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32First(snapshot.get(), &entry); more; more = Process32Next(snapshot.get(), &entry)) {
    if (entry.th32ParentProcessID == converter && lstrcmpiA(entry.szExeFile, "pdf.exe") == 0) {
      running.insert(entry.th32ProcessID);
    }
  }
  return running;
}

// A click sent, not posted: while pdf.exe works the run takes only input and sent messages, and
// a posted click is no input (a user's real click is).
void SendClick(HWND control) {
  RECT client;
  GetClientRect(control, &client);
  LPARAM centre = MAKELPARAM(client.right / 2, client.bottom / 2);
  SendNotifyMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, centre);
  SendNotifyMessageA(control, WM_LBUTTONUP, 0, centre);
}

// The files in the run's work folders below folder (ending with "\\"): the pages pdf.exe has
// rendered so far.
size_t PagesInWorkFolders(const std::string& folder) {
  size_t pages = 0;
  WIN32_FIND_DATAA entry;
  UniqueFind search(FindFirstFileA((folder + "qhx*.tmp").c_str(), &entry));
  if (!search) return 0;
  do {
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) pages += EntriesOf(folder + entry.cFileName + "\\").size();
  } while (FindNextFileA(search.get(), &entry));
  return pages;
}

// A control as the screen shows it, with the two figures that tell a greyed look from a live one:
// how coloured it is (the mean spread of a pixel's channels) and how much its brightness varies
// (the standard deviation).
struct ScreenLook {
  std::vector<uint32_t> pixels;
  double colour = 0;
  double contrast = 0;
};

ScreenLook LookOf(HWND control) {
  RECT place{};
  GetWindowRect(control, &place);
  WindowDC screen(nullptr);
  ScreenLook look;
  look.pixels = CopiedPixels(screen.get(), place);
  if (look.pixels.empty()) return look;
  double sum = 0, squares = 0;
  for (uint32_t p : look.pixels) {
    int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    look.colour += std::max({r, g, b}) - std::min({r, g, b});
    double brightness = 0.299 * r + 0.587 * g + 0.114 * b;
    sum += brightness;
    squares += brightness * brightness;
  }
  double n = static_cast<double>(look.pixels.size());
  look.colour /= n;
  look.contrast = std::sqrt(std::max(0.0, squares / n - (sum / n) * (sum / n)));
  return look;
}

}  // namespace

// Every page of a page folder named in page order; every decodeEvery-th page from the first (and
// the last) decoded by an independent decoder, of the size the dpi gives for the fixtures'
// 200-point pages (a part pixel counts whole).
void ExpectPages(const std::string& folder, const std::string& name, int pages, int side, int decodeEvery = 1) {
  TextArray files = EntriesOf(folder);
  ASSERT_EQ(files.size(), static_cast<size_t>(pages)) << folder;
  for (int page = 1; page <= pages; ++page) {
    char file[64];
    snprintf(file, sizeof(file), "%s_%04d.png", name.c_str(), page);
    ASSERT_EQ(files[page - 1], file);
    if ((page - 1) % decodeEvery != 0 && page != pages) continue;
    DecodedImage image = DecodeImage(AsWide(AnsiToUtf16(folder + file)));
    ASSERT_TRUE(image.ok) << file;
    EXPECT_EQ(image.width, side) << file;
    EXPECT_EQ(image.height, side) << file;
  }
}

TEST_F(PdfRunTest, AnEmptyListAsksForFiles) {
  ASSERT_TRUE(ClickControl(Find("开始执行")));
  HWND box = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (box = FindMessageBox(converter_.pid())) != nullptr; }));
  EXPECT_EQ(ReadControlText(box), "信息提示");
  PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
}

// Beside the source, with a folder of the user's named like the PDF: the pages go to a folder of
// their own, the user's files stay; a PDF whose password was never given fails.
TEST_F(PdfRunTest, PagesBesideTheSourceLeaveTheUsersFolderAlone) {
  PdfFixture plain;
  plain.pages = 2;
  std::string pdf = MakePdf("a.pdf", plain);
  PdfFixture locked;
  locked.userPassword = "user";
  locked.ownerPassword = "owner";
  std::string lockedPdf = MakePdf("locked.pdf", locked);
  folder_.Write("a\\notes.txt", "mine");
  ASSERT_TRUE(DropFiles(list_, {pdf, lockedPdf}));
  ASSERT_TRUE(WaitUntil([&] { return ListRowCountOf(list_) == 2; }, 30000));
  ASSERT_TRUE(SelectComboItem(Find("输出目录"), 1));
  ASSERT_TRUE(SelectComboItem(Find("转换格式"), 1));   // PNG
  ASSERT_TRUE(SelectComboItem(Find("图片品质"), 0));   // 72 dpi
  ASSERT_TRUE(ClickControl(Find("开始执行")));
  ASSERT_TRUE(WaitForStatus(0, "转换成功")) << Status(0);
  ASSERT_TRUE(WaitForStatus(1, "转换失败")) << Status(1);
  EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(Find("开始执行")) != FALSE; }));
  EXPECT_EQ(EntriesOf(folder_ / "a\\"), TextArray{"notes.txt"});
  TextArray pages = EntriesOf(folder_ / "a - 2\\");
  ASSERT_EQ(pages, (TextArray{"a_0001.png", "a_0002.png"}));
  for (const std::string& page : pages) {
    DecodedImage image = DecodeImage(AsWide(AnsiToUtf16(folder_ / "a - 2\\" + page)));
    ASSERT_TRUE(image.ok) << page;
    EXPECT_EQ(image.width, 200);
    EXPECT_EQ(image.height, 200);
  }
  EXPECT_TRUE(EntriesOf(folder_ / "locked\\").empty());
}

// The third navigation entry: an image-only PDF beside the source, which keeps its name and bytes,
// so the result takes " - 2"; no page folder is left.
TEST_F(PdfRunTest, ImageOnlyPdfBesideTheSource) {
  PdfFixture plain;
  plain.pages = 2;
  std::string pdf = MakePdf("文 档.pdf", plain);
  const std::string sourceBytes = ReadWholeFile(pdf);
  ASSERT_NO_FATAL_FAILURE(ChooseImageOnlyPdf());
  ASSERT_TRUE(DropFiles(list_, {pdf}));
  ASSERT_TRUE(WaitUntil([&] { return ListRowCountOf(list_) == 1; }, 30000));
  ASSERT_TRUE(SelectComboItem(Find("输出目录"), 1));
  ASSERT_TRUE(SelectComboItem(Find("图片品质"), 1));   // 96 dpi
  ASSERT_TRUE(ClickControl(Find("开始执行")));
  ASSERT_TRUE(WaitForStatus(0, "转换成功")) << Status(0);
  EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(Find("开始执行")) != FALSE; }));
  EXPECT_EQ(EntriesOf(folder_.path()), (TextArray{"文 档 - 2.pdf", "文 档.pdf"}));
  EXPECT_EQ(IsDirectory(folder_ / "文 档"), 0);
  EXPECT_EQ(ReadWholeFile(pdf), sourceBytes);
  auto written = ReadWrittenPdf(folder_ / "文 档 - 2.pdf");
  ASSERT_TRUE(written);
  ASSERT_EQ(written->size(), 2u);
  for (const WrittenPage& page : *written) {
    EXPECT_NEAR(page.width, 200, 1.0);   // the source's 200 points, rendered at 96 dpi
    EXPECT_NEAR(page.height, 200, 1.0);
    ASSERT_EQ(page.images.size(), 1u);
    EXPECT_EQ(page.images[0].width, 267);
  }
}

// Closing the main window while pdf.exe renders a long PDF: the program ends with 0 at once, takes
// the rasteriser with it and leaves nothing of the unfinished row.
TEST_F(PdfRunTest, ClosingTheWindowMidRunEndsTheRasteriserToo) {
  // Long enough that a quiet machine is still rendering when the close comes.
  PdfFixture many;
  many.pages = 3000;
  ASSERT_TRUE(DropFiles(list_, {MakePdf("long.pdf", many)}));
  ASSERT_TRUE(WaitUntil([&] { return ListRowCountOf(list_) == 1; }, 30000));
  ASSERT_TRUE(SelectComboItem(Find("输出目录"), 1));
  ASSERT_TRUE(SelectComboItem(Find("图片品质"), 6));   // 1000 dpi
  ASSERT_TRUE(ClickControl(Find("开始执行")));
  ASSERT_TRUE(WaitUntil([&] { return !RasterisersOf(converter_.pid()).empty(); }, 30000));
  HWND main = converter_.WaitForForm("MainWindow");
  ASSERT_NE(main, nullptr);
  SendClick(FindControlWindow(main, "关闭"));
  HWND box = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (box = FindMessageBox(converter_.pid())) != nullptr; }));
  EXPECT_EQ(MessageBoxText(box), "您真的要关闭吗？");
  ASSERT_TRUE(PressDialogButtonId(box, IDYES));
  EXPECT_EQ(converter_.WaitForExit(), std::optional<DWORD>(0));
  EXPECT_TRUE(WaitUntil([&] { return RasterisersOf(converter_.pid()).empty(); }, 5000));
  // The pages rendered so far went with the run's work folder: nothing is left of the row.
  EXPECT_EQ(TreeOf(folder_.path()), TextArray{"long.pdf"});
}

// While a run holds them, 添加文件, 添加文件夹 and 清空列表 look disabled on the screen: greyed, with
// less colour and less contrast than before; given back, they look as they did.
TEST_F(PdfRunTest, TheListButtonsLookDisabledWhileARunHoldsThem) {
  PdfFixture many;
  many.pages = 3000;
  ASSERT_TRUE(DropFiles(list_, {MakePdf("long.pdf", many)}));
  ASSERT_TRUE(WaitUntil([&] { return ListRowCountOf(list_) == 1; }, 30000));
  ASSERT_TRUE(SelectComboItem(Find("输出目录"), 1));
  ASSERT_TRUE(SelectComboItem(Find("图片品质"), 6));   // 1000 dpi: the run lasts
  HWND main = converter_.WaitForForm("MainWindow");
  ASSERT_NE(main, nullptr);
  SetForegroundWindow(main);
  ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == main; }));
  // Away from the buttons, which would otherwise show their hover look.
  ASSERT_TRUE(SetCursorPos(0, 0));
  const char* names[] = {"添加文件", "添加文件夹", "清空列表"};
  std::vector<ScreenLook> before;
  for (const char* name : names) {
    before.push_back(LookOf(Find(name)));
    ASSERT_FALSE(before.back().pixels.empty()) << name;
    EXPECT_GT(before.back().colour, 60) << name << " is drawn in colour";
  }

  ASSERT_TRUE(ClickControl(Find("开始执行")));
  ASSERT_TRUE(WaitUntil([&] { return RunButtonsHeld() && !RasterisersOf(converter_.pid()).empty(); }, 30000));
  for (size_t i = 0; i < std::size(names); ++i) {
    ScreenLook held;
    EXPECT_TRUE(WaitUntil([&] { return (held = LookOf(Find(names[i]))).pixels != before[i].pixels; }, 5000))
        << names[i] << " looks as when enabled";
    EXPECT_LT(held.colour, before[i].colour / 4) << names[i];
    EXPECT_LT(held.contrast, before[i].contrast * 0.75) << names[i];
  }

  SendClick(Find("停止执行"));
  ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(Find("添加文件")) != FALSE; }, 60000));
  for (size_t i = 0; i < std::size(names); ++i) {
    EXPECT_TRUE(WaitUntil([&] { return LookOf(Find(names[i])).pixels == before[i].pixels; }, 5000))
        << names[i] << " given back";
  }
}

// 停止执行 during the first row of two: its pdf.exe is ended, the run takes no further row and gives
// the buttons back once it has ended; both rows wait again and nothing of the run is left. A click
// on 开始执行 while the run holds it starts nothing; a later run converts both rows, one pdf.exe at
// a time.
TEST_F(PdfRunTest, StopDuringTheFirstOfTwoRowsEndsTheRun) {
  PdfFixture pages;
  pages.pages = 60;
  ASSERT_TRUE(DropFiles(list_, {MakePdf("a.pdf", pages), MakePdf("b.pdf", pages)}));
  ASSERT_TRUE(WaitUntil([&] { return ListRowCountOf(list_) == 2; }, 30000));
  ASSERT_TRUE(SelectComboItem(Find("输出目录"), 1));
  ASSERT_TRUE(SelectComboItem(Find("转换格式"), 1));   // PNG
  ASSERT_TRUE(SelectComboItem(Find("图片品质"), 4));   // 300 dpi
  ASSERT_TRUE(ClickControl(Find("开始执行")));
  ASSERT_TRUE(WaitUntil([&] { return RunButtonsHeld() && PagesInWorkFolders(folder_.path()) >= 2; }, 60000));
  ASSERT_EQ(Status(0), "等待处理") << "the first row ended before the stop";
  SendClick(Find("开始执行"));
  SendClick(Find("停止执行"));
  ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(Find("开始执行")) != FALSE; }));
  EXPECT_FALSE(IsWindowEnabled(Find("停止执行")));
  EXPECT_TRUE(RasterisersOf(converter_.pid()).empty());
  EXPECT_EQ(Status(0), "等待处理");
  EXPECT_EQ(Status(1), "等待处理");
  EXPECT_EQ(TreeOf(folder_.path()), (TextArray{"a.pdf", "b.pdf"}));

  ASSERT_TRUE(ClickControl(Find("开始执行")));
  std::set<DWORD> seen;
  size_t most = 0;
  ASSERT_TRUE(WaitUntil([&] {
    std::set<DWORD> running = RasterisersOf(converter_.pid());
    most = std::max(most, running.size());
    seen.insert(running.begin(), running.end());
    return Status(0) == "转换成功" && Status(1) == "转换成功" && running.empty();
  }, 180000)) << Status(0) << " " << Status(1);
  EXPECT_EQ(most, 1u);
  EXPECT_LE(seen.size(), 2u);
  for (const char* name : {"a", "b"}) {
    TextArray files = EntriesOf(folder_ / (std::string(name) + "\\"));
    ASSERT_EQ(files.size(), 60u) << name;
    EXPECT_EQ(files.front(), std::string(name) + "_0001.png");
  }
}

// 停止执行 during a long row whose PDF was converted before: pdf.exe is ended at once, the row
// waits again, the earlier pages stay byte for byte and no work folder is left.
TEST_F(PdfRunTest, StopDuringALongRowKeepsTheEarlierResult) {
  PdfFixture two;
  two.pages = 2;
  std::string pdf = MakePdf("a.pdf", two);
  ASSERT_TRUE(SelectComboItem(Find("输出目录"), 1));
  ASSERT_TRUE(SelectComboItem(Find("转换格式"), 1));   // PNG
  ASSERT_TRUE(SelectComboItem(Find("图片品质"), 0));   // 72 dpi
  ASSERT_TRUE(DropFiles(list_, {pdf}));
  ASSERT_TRUE(WaitUntil([&] { return ListRowCountOf(list_) == 1; }, 30000));
  ASSERT_TRUE(ClickControl(Find("开始执行")));
  ASSERT_TRUE(WaitForStatus(0, "转换成功")) << Status(0);
  ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(Find("开始执行")) != FALSE; }));
  ASSERT_TRUE(ClickControl(Find("清空列表")));
  ASSERT_TRUE(WaitUntil([&] { return ListRowCountOf(list_) == 0; }));
  const TextArray earlier = TreeOf(folder_.path());
  ASSERT_EQ(earlier, (TextArray{"a.pdf", "a\\", "a\\a_0001.png", "a\\a_0002.png"}));
  const std::string page1 = ReadWholeFile(folder_ / "a\\a_0001.png");
  const std::string page2 = ReadWholeFile(folder_ / "a\\a_0002.png");

  PdfFixture many;
  many.pages = 3000;
  MakePdf("a.pdf", many);
  ASSERT_TRUE(DropFiles(list_, {pdf}));
  ASSERT_TRUE(WaitUntil([&] { return ListRowCountOf(list_) == 1; }, 30000));
  ASSERT_TRUE(SelectComboItem(Find("图片品质"), 4));   // 300 dpi
  ASSERT_TRUE(ClickControl(Find("开始执行")));
  ASSERT_TRUE(WaitUntil([&] { return RunButtonsHeld() && PagesInWorkFolders(folder_.path()) >= 2; }, 60000));
  SendClick(Find("停止执行"));
  ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(Find("开始执行")) != FALSE; }));
  EXPECT_TRUE(RasterisersOf(converter_.pid()).empty());
  EXPECT_EQ(Status(0), "等待处理");
  EXPECT_EQ(TreeOf(folder_.path()), earlier);
  EXPECT_EQ(ReadWholeFile(folder_ / "a\\a_0001.png"), page1);
  EXPECT_EQ(ReadWholeFile(folder_ / "a\\a_0002.png"), page2);
}

// A PDF cut short after it was listed (to a half, a tenth, 1,000 bytes): the row fails before
// pdf.exe could make pages of what is left, and the pages of the earlier run stay byte for byte.
TEST_F(PdfRunTest, APdfCutShortSinceItWasListedFails) {
  PdfFixture fixture;
  fixture.pages = 30;
  std::string pdf = MakePdf("a.pdf", fixture);
  const std::string good = ReadWholeFile(pdf);
  ASSERT_TRUE(SelectComboItem(Find("输出目录"), 1));
  ASSERT_TRUE(SelectComboItem(Find("转换格式"), 1));   // PNG
  ASSERT_TRUE(SelectComboItem(Find("图片品质"), 0));   // 72 dpi
  auto convert = [&](size_t cut, const char* status) {
    folder_.Write("a.pdf", good);
    ASSERT_TRUE(DropFiles(list_, {pdf}));
    ASSERT_TRUE(WaitUntil([&] { return ListRowCountOf(list_) == 1; }, 30000));
    if (cut > 0) folder_.Write("a.pdf", good.substr(0, cut));
    ASSERT_TRUE(ClickControl(Find("开始执行")));
    ASSERT_TRUE(WaitForStatus(0, status)) << Status(0);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(Find("开始执行")) != FALSE; }));
    ASSERT_TRUE(ClickControl(Find("清空列表")));
    ASSERT_TRUE(WaitUntil([&] { return ListRowCountOf(list_) == 0; }));
  };
  ASSERT_NO_FATAL_FAILURE(convert(0, "转换成功"));
  const TextArray earlier = TreeOf(folder_.path());
  ASSERT_EQ(earlier.size(), 32u);
  std::vector<std::string> pages;
  for (const std::string& entry : earlier) pages.push_back(ReadWholeFile(folder_ / entry));
  for (size_t cut : {good.size() / 2, good.size() / 10, size_t{1000}}) {
    SCOPED_TRACE(cut);
    ASSERT_NO_FATAL_FAILURE(convert(cut, "转换失败"));
    ASSERT_EQ(TreeOf(folder_.path()), earlier);
    for (size_t i = 0; i < earlier.size(); ++i) {
      if (earlier[i] == "a.pdf") continue;
      EXPECT_EQ(ReadWholeFile(folder_ / earlier[i]), pages[i]) << earlier[i];
    }
  }
}

// A PDF whose drawing came with an incremental update, converted once, then cut short: what is left
// still opens with the earlier revision's 30 pages, whose drawing is gone. In each output (page
// files, a long image, an image-only PDF) the row fails and the earlier result stays byte for byte:
// no blank pages replace it and none are added.
TEST_F(PdfRunTest, AnUpdatedPdfCutShortFailsAndKeepsTheEarlierResult) {
  struct Output {
    const char* folder;
    bool longImage;
    bool imageOnlyPdf;
    std::vector<double> cuts;   // parts of the file kept
  };
  const Output outputs[] = {{"pages", false, false, {0.3, 0.5, 0.9}},
                            {"long", true, false, {0.5}},
                            {"pdf", false, true, {0.5}}};
  ASSERT_TRUE(SelectComboItem(Find("输出目录"), 1));
  for (const Output& output : outputs) {
    SCOPED_TRACE(output.folder);
    const std::string name = std::string(output.folder) + "\\a.pdf";
    folder_.MakeFolder(output.folder);
    ASSERT_TRUE(MakeIncrementallyDrawnPdf(folder_ / name, 30));
    const std::string whole = ReadWholeFile(folder_ / name);
    if (output.imageOnlyPdf) {
      ASSERT_NO_FATAL_FAILURE(ChooseImageOnlyPdf());
    } else {
      ASSERT_TRUE(SelectComboItem(Find("转换格式"), 1));   // PNG
      ASSERT_TRUE(SelectComboItem(Find("输出模式"), output.longImage ? 1 : 0));
    }
    ASSERT_TRUE(SelectComboItem(Find("图片品质"), 0));   // 72 dpi
    // Listed whole (the list counts its pages), run with the bytes given, then whole again.
    auto convert = [&](const std::string& bytesAtRun, const char* status) {
      folder_.Write(name, whole);
      ASSERT_TRUE(DropFiles(list_, {folder_ / name}));
      ASSERT_TRUE(WaitUntil([&] { return ListRowCountOf(list_) == 1; }, 30000));
      folder_.Write(name, bytesAtRun);
      ASSERT_TRUE(ClickControl(Find("开始执行")));
      ASSERT_TRUE(WaitForStatus(0, status)) << Status(0);
      ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(Find("开始执行")) != FALSE; }));
      ASSERT_TRUE(ClickControl(Find("清空列表")));
      ASSERT_TRUE(WaitUntil([&] { return ListRowCountOf(list_) == 0; }));
      folder_.Write(name, whole);
    };
    ASSERT_NO_FATAL_FAILURE(convert(whole, "转换成功"));
    const TextArray earlier = TreeOf(folder_.path());
    std::vector<std::string> bytes;
    for (const std::string& entry : earlier) bytes.push_back(ReadWholeFile(folder_ / entry));
    for (double cut : output.cuts) {
      SCOPED_TRACE(cut);
      ASSERT_NO_FATAL_FAILURE(convert(whole.substr(0, static_cast<size_t>(whole.size() * cut)), "转换失败"));
      ASSERT_EQ(TreeOf(folder_.path()), earlier);
      for (size_t i = 0; i < earlier.size(); ++i) {
        EXPECT_EQ(ReadWholeFile(folder_ / earlier[i]), bytes[i]) << earlier[i];
      }
    }
  }
}

// A JPEG long image that cannot be made (3,000 pages of 2,778 rows at 1000 dpi) fails at once: no
// pdf.exe is started, no file made.
TEST_F(PdfRunTest, ATooTallJpegLongImageFailsBeforeRendering) {
  PdfFixture many;
  many.pages = 3000;
  ASSERT_TRUE(DropFiles(list_, {MakePdf("long.pdf", many)}));
  ASSERT_TRUE(WaitUntil([&] { return ListRowCountOf(list_) == 1; }, 30000));
  ASSERT_TRUE(SelectComboItem(Find("输出目录"), 1));
  ASSERT_TRUE(SelectComboItem(Find("转换格式"), 0));   // JPG
  ASSERT_TRUE(SelectComboItem(Find("图片品质"), 6));   // 1000 dpi
  ASSERT_TRUE(SelectComboItem(Find("输出模式"), 1));   // 合并长图
  ASSERT_TRUE(ClickControl(Find("开始执行")));
  bool rendered = false;
  ASSERT_TRUE(WaitUntil([&] {
    rendered = rendered || !RasterisersOf(converter_.pid()).empty();
    return Status(0) == "转换失败" && IsWindowEnabled(Find("开始执行")) != FALSE;
  }, 30000)) << Status(0);
  EXPECT_FALSE(rendered);
  EXPECT_EQ(TreeOf(folder_.path()), TextArray{"long.pdf"});
}

// 移除文件 chosen from the menus of two rows while the row between them converts (the user's
// clicks are real input, which the run lets through while pdf.exe works): the finished row above
// keeps its pages, the waiting row below is never converted, and every row left gets its own
// status and colours, whatever moved up beneath it.
TEST_F(PdfRunTest, RowsRemovedDuringTheRunAreNotConvertedAndTakeNoStatus) {
  constexpr COLORREF kSuccessText = RGB(0, 128, 0), kSuccessBack = RGB(240, 255, 230);
  constexpr COLORREF kFailureText = RGB(255, 120, 0), kFailureBack = RGB(255, 236, 219);
  PdfFixture shorter;
  shorter.pages = 2;
  // Long enough that it is still converting when both removals have come through.
  PdfFixture longer;
  longer.pages = 720;
  PdfFixture locked;
  locked.userPassword = "user";
  locked.ownerPassword = "owner";
  ASSERT_TRUE(DropFiles(list_, {MakePdf("a.pdf", shorter), MakePdf("b.pdf", longer), MakePdf("c.pdf", shorter),
                                MakePdf("d.pdf", shorter), MakePdf("e.pdf", locked)}));
  ASSERT_TRUE(WaitUntil([&] { return ListRowCountOf(list_) == 5; }, 30000));
  ASSERT_TRUE(SelectComboItem(Find("输出目录"), 1));
  ASSERT_TRUE(SelectComboItem(Find("转换格式"), 1));   // PNG
  ASSERT_TRUE(SelectComboItem(Find("图片品质"), 4));   // 300 dpi
  ASSERT_TRUE(ClickControl(Find("开始执行")));
  // a.pdf done and the rasteriser at work on b.pdf: its first pages are there.
  ASSERT_TRUE(WaitUntil([&] { return Status(0) == "转换成功" && PagesInWorkFolders(folder_.path()) >= 2; }, 60000));

  auto removeRow = [&](int row) {
    int rows = ListRowCountOf(list_);
    // Under Wine a real click now and then goes astray while the next pdf.exe starts (seen once in
    // a loaded full run); a user clicks again, and so does the test, a few times at most.
    bool chosen = false;
    for (int attempt = 0; attempt < 3 && !chosen; ++attempt) {
      chosen = InputClickListCell(list_, row, 1, MouseButton::kRight) &&
               WaitUntil([&] { return ChooseMenuItem(converter_.pid(), pdf_, "移除文件"); }, 4000);
      if (!chosen) Sleep(500);
    }
    ASSERT_TRUE(chosen);
    ASSERT_TRUE(WaitUntil([&] { return ListRowCountOf(list_) == rows - 1; }));
  };
  removeRow(0);   // a.pdf, above the converting row
  removeRow(1);   // c.pdf, below it
  ASSERT_EQ(Status(0), "等待处理") << "the removals came only after b.pdf was done";
  auto names = [&] {
    std::vector<std::string> shown;
    for (int row = 0; row < ListRowCountOf(list_); ++row) shown.push_back(ReadListCell(list_, row, 1));
    return shown;
  };
  ASSERT_EQ(names(), (std::vector<std::string>{"b.pdf", "d.pdf", "e.pdf"}));

  ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(Find("开始执行")) != FALSE; }, 180000));
  EXPECT_EQ(names(), (std::vector<std::string>{"b.pdf", "d.pdf", "e.pdf"}));
  EXPECT_EQ(Status(0), "转换成功");
  EXPECT_EQ(Status(1), "转换成功");
  EXPECT_EQ(Status(2), "转换失败");
  EXPECT_EQ(IsDirectory(folder_ / "c"), 0) << "the removed PDF was converted";
  EXPECT_TRUE(EntriesOf(folder_ / "e\\").empty());
  EXPECT_EQ(EntriesOf(folder_.path()), (TextArray{"a.pdf", "b.pdf", "c.pdf", "d.pdf", "e.pdf"}));
  ExpectPages(folder_ / "a\\", "a", 2, 834);
  ExpectPages(folder_ / "b\\", "b", longer.pages, 834, 48);
  ExpectPages(folder_ / "d\\", "d", 2, 834);

  // The colours, each read with the highlight on another row.
  ASSERT_TRUE(ClickListCell(list_, 1, 1));
  ASSERT_TRUE(WaitUntil([&] { return SendMessageA(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED) == 1; }));
  EXPECT_TRUE(StatusColoured(0, kSuccessText, kSuccessBack));
  EXPECT_TRUE(StatusColoured(2, kFailureText, kFailureBack));
  ASSERT_TRUE(ClickListCell(list_, 0, 1));
  ASSERT_TRUE(WaitUntil([&] { return SendMessageA(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED) == 0; }));
  EXPECT_TRUE(StatusColoured(1, kSuccessText, kSuccessBack));
}

// 合并长图 of long documents at 200 dpi (pages of 556 x 556 pixels): a 148-page document becomes one
// long image in PNG, BMP and TIF, every page in its place; as a JPEG (at most 65,500 rows) it fails
// with no file left, while 117 pages fit. The user's scan.jpg beside the PDF is kept and the long
// image takes "scan - 2.jpg". The converter's memory grows by far less than one of the images.
TEST_F(PdfRunTest, LongImagesOfLongDocuments) {
  constexpr int kSide = 556;   // 200 points at 200 dpi
  const int barRow = static_cast<int>((kBarTop + kBarHeight / 2) * 200 / 72);
  // The page number the page at row top shows: its bar's length in steps.
  auto pageShownAt = [&](const DecodedImage& image, int top) {
    return static_cast<int>(image.DarkRun(top + barRow) / (kBarStep * 200 / 72.0) + 0.5);
  };
  PdfFixture fixture;
  fixture.pages = 117;
  std::string scan = MakePdf("scan.pdf", fixture);
  fixture.pages = 148;
  std::string lengths[] = {MakePdf("long.pdf", fixture), MakePdf("long bmp.pdf", fixture),
                           MakePdf("long tif.pdf", fixture)};
  folder_.Write("scan.jpg", "the user's picture");
  UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, converter_.pid()));
  ASSERT_TRUE(process);
  PROCESS_MEMORY_COUNTERS before{};
  ASSERT_TRUE(GetProcessMemoryInfo(process.get(), &before, sizeof before));

  ASSERT_TRUE(DropFiles(list_, {scan, lengths[0]}));
  ASSERT_TRUE(WaitUntil([&] { return ListRowCountOf(list_) == 2; }, 30000));
  ASSERT_TRUE(SelectComboItem(Find("输出目录"), 1));
  ASSERT_TRUE(SelectComboItem(Find("转换格式"), 0));   // JPG
  ASSERT_TRUE(SelectComboItem(Find("图片品质"), 3));   // 200 dpi
  ASSERT_TRUE(SelectComboItem(Find("输出模式"), 1));   // 合并长图
  ASSERT_TRUE(ClickControl(Find("开始执行")));
  ASSERT_TRUE(WaitForStatus(0, "转换成功")) << Status(0);
  ASSERT_TRUE(WaitForStatus(1, "转换失败")) << Status(1);
  ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(Find("开始执行")) != FALSE; }));
  EXPECT_EQ(EntriesOf(folder_.path()), (TextArray{"long bmp.pdf", "long tif.pdf", "long.pdf", "scan - 2.jpg",
                                                  "scan.jpg", "scan.pdf"}));
  EXPECT_EQ(ReadWholeFile(folder_ / "scan.jpg"), "the user's picture");
  DecodedImage jpeg = DecodeImage(AsWide(AnsiToUtf16(folder_ / "scan - 2.jpg")));
  ASSERT_TRUE(jpeg.ok);
  EXPECT_EQ(jpeg.width, kSide);
  EXPECT_EQ(jpeg.height, kSide * 117);
  for (int page : {1, 2, 10, 20}) EXPECT_EQ(pageShownAt(jpeg, kSide * (page - 1)), page) << page;

  // The failed row runs again in each format; the next documents are added one by one.
  const struct {
    int format;
    const char* extension;
  } formats[] = {{1, ".png"}, {2, ".bmp"}, {3, ".tiff"}};
  for (int f = 0; f < 3; ++f) {
    SCOPED_TRACE(formats[f].extension);
    if (f > 0) {
      ASSERT_TRUE(DropFiles(list_, {lengths[f]}));
      ASSERT_TRUE(WaitUntil([&] { return ListRowCountOf(list_) == 2 + f; }, 30000));
    }
    ASSERT_TRUE(SelectComboItem(Find("转换格式"), formats[f].format));
    ASSERT_TRUE(ClickControl(Find("开始执行")));
    ASSERT_TRUE(WaitForStatus(1 + f, "转换成功")) << Status(1 + f);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(Find("开始执行")) != FALSE; }));
    std::string name = GetFileName(lengths[f], false) + formats[f].extension;
    DecodedImage image = DecodeImage(AsWide(AnsiToUtf16(folder_ / name)));
    ASSERT_TRUE(image.ok) << name;
    EXPECT_EQ(image.width, kSide);
    ASSERT_EQ(image.height, kSide * 148);
    for (int page : {1, 2, 10, 20}) EXPECT_EQ(pageShownAt(image, kSide * (page - 1)), page) << page;
    // Later pages' bars run to the page's right edge; every page's bottom row is white.
    for (int page : {75, 148}) {
      EXPECT_TRUE(image.Dark(kSide - 2, kSide * (page - 1) + barRow)) << page;
      EXPECT_FALSE(image.Dark(kSide / 2, kSide * page - 1)) << page;
    }
  }
  EXPECT_EQ(EntriesOf(folder_.path()),
            (TextArray{"long bmp.bmp", "long bmp.pdf", "long tif.pdf", "long tif.tiff", "long.pdf", "long.png",
                       "scan - 2.jpg", "scan.jpg", "scan.pdf"}));
  PROCESS_MEMORY_COUNTERS after{};
  ASSERT_TRUE(GetProcessMemoryInfo(process.get(), &after, sizeof after));
  // One of these images held whole would take 183 MB.
  EXPECT_LT(after.PeakWorkingSetSize, before.WorkingSetSize + (100u << 20))
      << before.WorkingSetSize << " " << after.PeakWorkingSetSize;
}

// The same PDF converted again into the same folder: a run that fails (the PDF is now locked and
// its password was not given) leaves the first run's pages byte for byte and nothing of its own; a
// run that succeeds replaces exactly that PDF's pages, and the user's files beside them stay.
TEST_F(PdfRunTest, ASecondRunReplacesTheFirstPagesOnlyWhenItSucceeds) {
  PdfFixture two;
  two.pages = 2;
  std::string pdf = MakePdf("a.pdf", two);
  folder_.Write("a_0003.png", "the user's, beside the page folder");
  ASSERT_TRUE(SelectComboItem(Find("输出目录"), 1));
  ASSERT_TRUE(SelectComboItem(Find("转换格式"), 1));   // PNG
  ASSERT_TRUE(SelectComboItem(Find("图片品质"), 0));   // 72 dpi
  auto convert = [&](const char* status) {
    ASSERT_TRUE(DropFiles(list_, {pdf}));
    ASSERT_TRUE(WaitUntil([&] { return ListRowCountOf(list_) == 1; }, 30000));
    ASSERT_TRUE(ClickControl(Find("开始执行")));
    ASSERT_TRUE(WaitForStatus(0, status)) << Status(0);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(Find("开始执行")) != FALSE; }));
    ASSERT_TRUE(ClickControl(Find("清空列表")));
    ASSERT_TRUE(WaitUntil([&] { return ListRowCountOf(list_) == 0; }));
  };
  ASSERT_NO_FATAL_FAILURE(convert("转换成功"));
  const TextArray first = TreeOf(folder_.path());
  ASSERT_EQ(first, (TextArray{"a.pdf", "a\\", "a\\a_0001.png", "a\\a_0002.png", "a_0003.png"}));
  const std::string page1 = ReadWholeFile(folder_ / "a\\a_0001.png");
  const std::string page2 = ReadWholeFile(folder_ / "a\\a_0002.png");

  PdfFixture locked;
  locked.pages = 3;
  locked.userPassword = "user";
  locked.ownerPassword = "owner";
  MakePdf("a.pdf", locked);
  ASSERT_NO_FATAL_FAILURE(convert("转换失败"));
  EXPECT_EQ(TreeOf(folder_.path()), first);
  EXPECT_EQ(ReadWholeFile(folder_ / "a\\a_0001.png"), page1);
  EXPECT_EQ(ReadWholeFile(folder_ / "a\\a_0002.png"), page2);

  PdfFixture three;
  three.pages = 3;
  MakePdf("a.pdf", three);
  ASSERT_TRUE(SelectComboItem(Find("图片品质"), 1));   // 96 dpi
  ASSERT_NO_FATAL_FAILURE(convert("转换成功"));
  EXPECT_EQ(TreeOf(folder_.path()),
            (TextArray{"a.pdf", "a\\", "a\\a_0001.png", "a\\a_0002.png", "a\\a_0003.png", "a_0003.png"}));
  ExpectPages(folder_ / "a\\", "a", 3, 267);
  EXPECT_EQ(ReadWholeFile(folder_ / "a_0003.png"), "the user's, beside the page folder");
}

// An image-only PDF of many pages at 600 dpi: all through the run, rendering and writing alike, the
// window answers the driver within a second and holds the run's buttons; the PDF is as ever.
TEST_F(PdfRunTest, TheWindowAnswersWhileALongImageOnlyPdfIsMade) {
  PdfFixture fixture;
  fixture.pages = 32;
  std::string pdf = MakePdf("long.pdf", fixture);
  ASSERT_NO_FATAL_FAILURE(ChooseImageOnlyPdf());
  ASSERT_TRUE(DropFiles(list_, {pdf}));
  ASSERT_TRUE(WaitUntil([&] { return ListRowCountOf(list_) == 1; }, 30000));
  ASSERT_TRUE(SelectComboItem(Find("输出目录"), 1));
  ASSERT_TRUE(SelectComboItem(Find("图片品质"), 5));   // 600 dpi
  ULONGLONG started = GetTickCount64();
  ASSERT_TRUE(ClickControl(Find("开始执行")));
  ASSERT_TRUE(WaitUntil([&] { return RunButtonsHeld(); }));
  ULONGLONG slowest = 0;
  int looks = 0, released = 0;
  ASSERT_TRUE(WaitUntil([&] {
    ULONGLONG asked = GetTickCount64();
    std::string status = Status(0);
    slowest = std::max(slowest, GetTickCount64() - asked);
    if (status != "等待处理") return true;
    ++looks;
    // Buttons given back while the row still works (its status read again after them) are a fault.
    if (!RunButtonsHeld() && Status(0) == "等待处理") ++released;
    return false;
  }, 120000));
  EXPECT_EQ(Status(0), "转换成功");
  EXPECT_LT(slowest, 1000u) << "the run took " << GetTickCount64() - started << " ms";
  EXPECT_GT(looks, 5);
  EXPECT_EQ(released, 0);
  EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(Find("开始执行")) != FALSE; }));
  EXPECT_EQ(TreeOf(folder_.path()), (TextArray{"long - 2.pdf", "long.pdf"}));
  auto written = ReadWrittenPdf(folder_ / "long - 2.pdf");
  ASSERT_TRUE(written);
  ASSERT_EQ(written->size(), 32u);
  for (const WrittenPage& page : *written) {
    ASSERT_EQ(page.images.size(), 1u);
    EXPECT_EQ(page.images[0].width, 1667);   // 200 points at 600 dpi
    EXPECT_EQ(page.images[0].height, 1667);
  }
}

// A3 pages at 1000 dpi, 11,695 x 16,542 pixels (580 MB at 24 bits, more than pdf.exe draws
// whole). The slanted lines of the fixture pages make every row unlike its neighbours.
namespace {

constexpr int kA3Width = 11695, kA3Height = 16542, kA3Dpi = 1000;

PdfFixture A3Pages(int pages) {
  PdfFixture a3;
  a3.pages = pages;
  a3.pageSizes = {{842, 1191}};
  a3.slants = true;
  return a3;
}

// The page a row of bar pixels shows: its bar's length in steps.
int PageOfBar(int darkRun) { return static_cast<int>(darkRun / (kBarStep * kA3Dpi / 72.0) + 0.5); }
const int kA3BarRow = static_cast<int>((kBarTop + kBarHeight / 2) * kA3Dpi / 72);

}  // namespace

// The page file (BMP, its rows read straight from the file) and the image-only PDF (read with
// qpdf): the page shows its number and its lines reach its last rows, and the PDF's picture is the
// page file pixel for pixel. (Every format's page files are checked beside pdf.exe.)
TEST_F(PdfRunTest, AnA3PageAt1000DpiAsPageFileAndImageOnlyPdf) {
  std::string one = MakePdf("one.pdf", A3Pages(1));
  auto convert = [&]() {
    ASSERT_TRUE(DropFiles(list_, {one}));
    ASSERT_TRUE(WaitUntil([&] { return ListRowCountOf(list_) == 1; }, 30000));
    ASSERT_TRUE(ClickControl(Find("开始执行")));
    ASSERT_TRUE(WaitUntil([&] { return Status(0) == "转换成功" || Status(0) == "转换失败"; }, 200000));
    ASSERT_EQ(Status(0), "转换成功");
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(Find("开始执行")) != FALSE; }));
  };
  ASSERT_TRUE(SelectComboItem(Find("输出目录"), 1));   // beside the source
  ASSERT_TRUE(SelectComboItem(Find("图片品质"), 6));   // 1000 dpi
  ASSERT_TRUE(SelectComboItem(Find("转换格式"), 2));   // BMP
  ASSERT_NO_FATAL_FAILURE(convert());
  const size_t rowBytes = (static_cast<size_t>(kA3Width) * 3 + 3) & ~size_t{3};
  ByteArray bmp;
  ASSERT_TRUE(ReadFileBytes(folder_ / "one\\one_0001.bmp", &bmp));
  ASSERT_EQ(bmp.size(), 54 + rowBytes * kA3Height);
  // Row y from the top, blue first.
  auto row = [&](int y) { return &bmp[54 + rowBytes * static_cast<size_t>(kA3Height - 1 - y)]; };
  auto darkIn = [&](int y, int* run, int* count) {
    const unsigned char* p = row(y);
    bool started = false, ended = false;
    *run = *count = 0;
    for (int x = 0; x < kA3Width; ++x, p += 3) {
      bool dark = p[0] + p[1] + p[2] < 3 * 128;
      *count += dark;
      if (dark && !ended) started = true, ++*run;
      if (!dark && started) ended = true;
    }
  };
  int run = 0, count = 0;
  darkIn(kA3BarRow, &run, &count);
  EXPECT_EQ(PageOfBar(run), 1);
  // Lines 0.7 points wide at 45 degrees, 23 points apart: about 4 % of a row is dark.
  darkIn(kA3Height - 40, &run, &count);
  EXPECT_GT(count, kA3Width / 50);
  EXPECT_LT(count, kA3Width / 12);

  ASSERT_NO_FATAL_FAILURE(ChooseImageOnlyPdf());
  ASSERT_TRUE(SelectComboItem(Find("输出目录"), 1));
  ASSERT_TRUE(SelectComboItem(Find("图片品质"), 6));
  ASSERT_TRUE(ClickControl(Find("清空列表")));
  ASSERT_TRUE(WaitUntil([&] { return ListRowCountOf(list_) == 0; }));
  ASSERT_NO_FATAL_FAILURE(convert());
  auto written = ReadWrittenPdf(folder_ / "one - 2.pdf");
  ASSERT_TRUE(written);
  ASSERT_EQ(written->size(), 1u);
  const WrittenPage& page = written->front();
  EXPECT_NEAR(page.width, 842, 0.1);
  EXPECT_NEAR(page.height, 1191, 0.1);
  ASSERT_EQ(page.images.size(), 1u);
  const WrittenImage& picture = page.images[0];
  ASSERT_EQ(picture.width, kA3Width);
  ASSERT_EQ(picture.height, kA3Height);
  ASSERT_EQ(picture.decoded.size(), static_cast<size_t>(kA3Width) * kA3Height * 3);
  size_t differing = 0;
  for (int y = 0; y < kA3Height; ++y) {
    const unsigned char* p = row(y);
    const unsigned char* q = &picture.decoded[static_cast<size_t>(y) * kA3Width * 3];
    for (int x = 0; x < kA3Width; ++x, p += 3, q += 3) differing += p[0] != q[2] || p[1] != q[1] || p[2] != q[0];
  }
  EXPECT_EQ(differing, 0u);
}

// A BMP long image of two A3 pages at 1000 dpi (1.16 GB): the pages are drawn and merged in bands,
// bottom band of the last page first. Its rows are read straight from the file: each page's bar
// tells the page, and its lines run to its last rows. (Every format's long image of such pages is
// checked beside the merge.)
TEST_F(PdfRunTest, A3PagesAt1000DpiMakeALongImage) {
  std::string two = MakePdf("two.pdf", A3Pages(2));
  ASSERT_TRUE(SelectComboItem(Find("输出目录"), 1));
  ASSERT_TRUE(SelectComboItem(Find("图片品质"), 6));
  ASSERT_TRUE(SelectComboItem(Find("转换格式"), 2));   // BMP
  ASSERT_TRUE(SelectComboItem(Find("输出模式"), 1));   // 合并长图
  ASSERT_TRUE(DropFiles(list_, {two}));
  ASSERT_TRUE(WaitUntil([&] { return ListRowCountOf(list_) == 1; }, 30000));
  ASSERT_TRUE(ClickControl(Find("开始执行")));
  ASSERT_TRUE(WaitUntil([&] { return Status(0) == "转换成功" || Status(0) == "转换失败"; }, 250000));
  ASSERT_EQ(Status(0), "转换成功");
  ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(Find("开始执行")) != FALSE; }));
  const int height = 2 * kA3Height;
  const size_t rowBytes = (static_cast<size_t>(kA3Width) * 3 + 3) & ~size_t{3};
  UniqueFile file(CreateFileW(std::wstring(AsWide(AnsiToUtf16(folder_ / "two.bmp"))).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(file);
  LARGE_INTEGER size{};
  ASSERT_TRUE(GetFileSizeEx(file.get(), &size));
  ASSERT_EQ(static_cast<unsigned long long>(size.QuadPart), 54 + rowBytes * height);
  // Row y of the image: dark pixels (the first run's length and the count).
  auto row = [&](int y, int* run, int* count) {
    std::vector<unsigned char> bytes(rowBytes);
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(54 + rowBytes * (height - 1 - y));
    DWORD got = 0;
    ASSERT_TRUE(SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN));
    ASSERT_TRUE(ReadFile(file.get(), bytes.data(), static_cast<DWORD>(rowBytes), &got, nullptr) && got == rowBytes);
    *run = 0;
    *count = 0;
    bool started = false, ended = false;
    for (int x = 0; x < kA3Width; ++x) {
      bool dark = bytes[x * 3] + bytes[x * 3 + 1] + bytes[x * 3 + 2] < 3 * 128;
      *count += dark;
      if (dark && !ended) started = true, ++*run;
      if (!dark && started) ended = true;
    }
  };
  for (int page : {1, 2}) {
    SCOPED_TRACE(page);
    const int top = (page - 1) * kA3Height;
    int run = 0, count = 0;
    ASSERT_NO_FATAL_FAILURE(row(top + kA3BarRow, &run, &count));
    EXPECT_EQ(PageOfBar(run), page);
    for (int y : {top + 3000, top + kA3Height - 40}) {
      ASSERT_NO_FATAL_FAILURE(row(y, &run, &count));
      EXPECT_GT(count, kA3Width / 50) << y;
      EXPECT_LT(count, kA3Width / 12) << y;
    }
  }
}
