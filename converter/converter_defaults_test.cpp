// The converter as a new user meets it: every drop-down list shows a choice at start, and a run
// started in each view without touching any list converts, into the default output folder on the
// desktop. Pages are decoded back and PDFs read back with the PDF structure library.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <cmath>

#include "build_settings.h"
#include "converter/converter_test_support.h"
#include "converter/pdf_reader_test_support.h"
#include "standins/pdftest/decoded_image.h"
#include "standins/pdftest/pdf_fixtures.h"
#include "tests/service_double.h"

namespace {

std::string DesktopOutputFolder() {
  wchar_t desktop[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop))) return {};
  return Utf16ToAnsi(WideTextToBytes(desktop)) + "\\" + QH_PRODUCT_NAME_TEXT + "\\";
}

// A name no other test or earlier run uses in the shared desktop folder.
std::string UniqueName(const std::string& what) {
  return what + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount());
}

class ConverterDefaults : public testing::Test {
 protected:
  void SetUp() override {
    main_ = converter_.WaitForForm("MainWindow");
    ASSERT_NE(main_, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return (pdf_ = FindFormWindow(converter_.pid(), "PdfToImageWindow")) != nullptr; }));
  }
  void TearDown() override {
    for (const std::string& path : written_) {
      if (IsDirectory(path)) DeleteFolderTree(path);
      else DeleteFileW(AsWide(AnsiToUtf16(path)));
    }
  }

  // The navigation entry whose label shows the title, chosen as a user does; its job window.
  HWND Choose(const std::string& title, const char* form) {
    HWND entry = nullptr;
    for (HWND label : FindControlWindows(main_, "导航标签_模板")) {
      if (IsWindowVisible(label) && ReadControlText(label) == title) entry = label;
    }
    EXPECT_NE(entry, nullptr) << title << "\n" << DescribeWindows(converter_.pid());
    if (!entry || !ClickControl(entry)) return nullptr;
    return converter_.WaitForForm(form);
  }
  // The text a drop-down list shows.
  static std::string Shown(HWND window, const char* list) { return ReadControlText(FindControlWindow(window, list)); }
  std::string Written(const std::string& path) {
    written_.push_back(path);
    return path;
  }
  static bool WaitForStatus(HWND list, int column, const std::string& status) {
    return WaitUntil([&] { return ReadListCell(list, 0, column) == status; }, 60000);
  }

  ServiceDouble service_{ServiceAnswer::Flag("\"0\"")};
  ConverterUnderTest converter_{service_.BaseAddress()};
  TestFolder folder_;
  HWND main_ = nullptr;
  HWND pdf_ = nullptr;
  std::vector<std::string> written_;
};

}  // namespace

// What each list shows at start and after switching views: the first item, except the page
// size (A4) and the output folder (the desktop's product folder); the PDF view's format list
// follows its mode and the quality choice stays.
TEST_F(ConverterDefaults, EveryListShowsAChoiceAtStart) {
  const std::string output = DesktopOutputFolder();
  ASSERT_FALSE(output.empty());
  EXPECT_EQ(Shown(pdf_, "转换格式"), "JPG");
  EXPECT_EQ(Shown(pdf_, "图片品质"), "压缩品质（72dpi）");
  EXPECT_EQ(Shown(pdf_, "输出模式"), "逐页输出");
  EXPECT_EQ(Shown(pdf_, "输出目录"), output);

  HWND images = Choose("图片转PDF", "ImageToPdfWindow");
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(Shown(images, "页面大小"), "A4");
  EXPECT_EQ(Shown(images, "页面方向"), "页面大小自动");
  EXPECT_EQ(Shown(images, "页边距"), "无页边距");
  EXPECT_EQ(Shown(images, "输出目录"), output);
  EXPECT_TRUE(IsWindowVisible(FindControlWindow(images, "页面方向")));
  EXPECT_TRUE(IsWindowVisible(FindControlWindow(images, "页边距")));

  ASSERT_TRUE(SelectComboItem(FindControlWindow(pdf_, "图片品质"), 3));
  ASSERT_NE(Choose("转成图片版PDF", "PdfToImageWindow"), nullptr);
  EXPECT_TRUE(WaitUntil([&] { return Shown(pdf_, "转换格式") == "PDF"; })) << Shown(pdf_, "转换格式");
  EXPECT_EQ(Shown(pdf_, "图片品质"), "标清品质（200dpi）");
  EXPECT_EQ(Shown(pdf_, "输出目录"), output);
  EXPECT_FALSE(IsWindowVisible(FindControlWindow(pdf_, "输出模式")));

  ASSERT_NE(Choose("PDF转图片", "PdfToImageWindow"), nullptr);
  EXPECT_TRUE(WaitUntil([&] { return Shown(pdf_, "转换格式") == "JPG"; })) << Shown(pdf_, "转换格式");
  EXPECT_EQ(Shown(pdf_, "输出模式"), "逐页输出");
  EXPECT_TRUE(IsWindowVisible(FindControlWindow(pdf_, "输出模式")));
}

// PDF to images with every default: JPEG pages at 72 dpi in a folder named like the PDF inside
// the desktop's product folder.
TEST_F(ConverterDefaults, PdfToImagesConvertsWithoutTouchingAList) {
  PdfFixture fixture;
  fixture.pages = 2;
  const std::string name = UniqueName("默认图片");
  std::string pdf = folder_ / (name + ".pdf");
  ASSERT_TRUE(MakeTestPdf(pdf, fixture));
  std::string pages = Written(DesktopOutputFolder() + name + "\\");
  HWND list = FindControlWindow(pdf_, "超级列表框1");
  ASSERT_TRUE(DropFiles(list, {pdf}));
  ASSERT_TRUE(WaitUntil([&] { return ListRowCountOf(list) == 1; }, 30000));
  ASSERT_TRUE(ClickControl(FindControlWindow(pdf_, "开始执行")));
  ASSERT_TRUE(WaitForStatus(list, 7, "转换成功")) << ReadListCell(list, 0, 7);
  ASSERT_EQ(EntriesOf(pages), (TextArray{name + "_0001.jpg", name + "_0002.jpg"}));
  for (const std::string& page : EntriesOf(pages)) {
    DecodedImage image = DecodeImage(AsWide(AnsiToUtf16(pages + page)));
    ASSERT_TRUE(image.ok) << page;
    EXPECT_EQ(image.width, 200) << page;   // 200 points at 72 dpi
    EXPECT_EQ(image.height, 200) << page;
  }
}

// The image-only PDF view with every default: one PDF of 72-dpi page images beside the others.
TEST_F(ConverterDefaults, ImageOnlyPdfConvertsWithoutTouchingAList) {
  ASSERT_NE(Choose("转成图片版PDF", "PdfToImageWindow"), nullptr);
  PdfFixture fixture;
  fixture.pages = 2;
  const std::string name = UniqueName("默认图片版");
  std::string pdf = folder_ / (name + ".pdf");
  ASSERT_TRUE(MakeTestPdf(pdf, fixture));
  std::string result = Written(DesktopOutputFolder() + name + ".pdf");
  HWND list = FindControlWindow(pdf_, "超级列表框1");
  ASSERT_TRUE(DropFiles(list, {pdf}));
  ASSERT_TRUE(WaitUntil([&] { return ListRowCountOf(list) == 1; }, 30000));
  ASSERT_TRUE(ClickControl(FindControlWindow(pdf_, "开始执行")));
  ASSERT_TRUE(WaitForStatus(list, 7, "转换成功")) << ReadListCell(list, 0, 7);
  auto written = ReadWrittenPdf(result);
  ASSERT_TRUE(written) << result;
  ASSERT_EQ(written->size(), 2u);
  for (const WrittenPage& page : *written) {
    EXPECT_EQ(page.width, 200);
    EXPECT_EQ(page.height, 200);
    ASSERT_EQ(page.images.size(), 1u);
    EXPECT_EQ(page.images[0].width, 200);
  }
}

// Images to PDF with every default: one PDF per image, on an A4 page turned the image's way (the
// automatic orientation), the JPEG stream as it was.
TEST_F(ConverterDefaults, ImagesToPdfConvertsWithoutTouchingAList) {
  HWND images = Choose("图片转PDF", "ImageToPdfWindow");
  ASSERT_NE(images, nullptr);
  const std::string name = UniqueName("默认照片");
  const ByteArray photo = EncodeTestJpeg(400, 300);
  std::string jpeg = folder_.Write(name + ".jpg", std::string(photo.begin(), photo.end()));
  std::string result = Written(DesktopOutputFolder() + name + ".pdf");
  HWND list = FindControlWindow(images, "超级列表框1");
  ASSERT_TRUE(DropFiles(list, {jpeg}));
  ASSERT_TRUE(WaitUntil([&] { return ListRowCountOf(list) == 1; }, 30000));
  ASSERT_TRUE(ClickControl(FindControlWindow(images, "开始执行")));
  HWND box = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (box = FindMessageBox(converter_.pid())) != nullptr; }, 60000));
  EXPECT_EQ(MessageBoxText(box), "执行已完成！");
  PressDialogButtonId(box, IDOK);
  EXPECT_EQ(ReadListCell(list, 0, 3), "已转换");
  auto written = ReadWrittenPdf(result);
  ASSERT_TRUE(written) << result;
  ASSERT_EQ(written->size(), 1u);
  const WrittenPage& page = (*written)[0];
  ASSERT_GT(page.height, 0);
  EXPECT_NEAR(page.width / page.height, 297.0 / 210.0, 0.01) << page.width << " x " << page.height;
  ASSERT_EQ(page.images.size(), 1u);
  EXPECT_TRUE(page.images[0].raw == photo) << "the JPEG stream differs from the file";
}

// The main window opens centred on the screen's work area; the password dialog centres on the
// main window that owns it, also after the main window was moved.
TEST_F(ConverterDefaults, WindowsOpenCentred) {
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  auto expectCentred = [](HWND window, const RECT& around, const char* what) {
    RECT outer{};
    GetWindowRect(window, &outer);
    EXPECT_LE(std::abs((outer.left - around.left) - (around.right - outer.right)), 1) << what;
    EXPECT_LE(std::abs((outer.top - around.top) - (around.bottom - outer.bottom)), 1) << what;
  };
  expectCentred(main_, work, "main window");

  ASSERT_TRUE(SetWindowPos(main_, nullptr, work.left + 20, work.top + 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
  PdfFixture fixture;
  fixture.userPassword = "user";
  fixture.ownerPassword = "owner";
  std::string locked = folder_ / "加密.pdf";
  ASSERT_TRUE(MakeTestPdf(locked, fixture));
  HWND list = FindControlWindow(pdf_, "超级列表框1");
  ASSERT_TRUE(DropFiles(list, {locked}));
  ASSERT_TRUE(WaitUntil([&] { return ReadListCell(list, 0, 6) == "双击设置密码"; }, 30000));
  ASSERT_TRUE(DoubleClickListCell(list, 0, 6));
  HWND dialog = converter_.WaitForForm("PdfPasswordDialog");
  ASSERT_NE(dialog, nullptr);
  RECT owner{};
  GetWindowRect(main_, &owner);
  EXPECT_EQ(owner.left, work.left + 20);
  expectCentred(dialog, owner, "password dialog");
  PostMessageA(dialog, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
}
