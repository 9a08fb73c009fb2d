// The images-to-PDF window worked from another process as a user works it: files dropped, the
// list's menu and moves, the page settings and runs in both modes, with every written PDF read
// back by the PDF structure library.
#include <gtest/gtest.h>

#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>

#include "controls/list_view.h"
#include "converter/converter_test_support.h"
#include "converter/jpeg_fixtures_test_support.h"
#include "converter/pdf_reader_test_support.h"
#include "tests/service_double.h"

namespace {

std::string BytesText(const ByteArray& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Every thread of a process but one, suspended while this object lives.
class HeldThreads {
 public:
  HeldThreads(DWORD processId, DWORD spared) {
    UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = snapshot && Thread32First(snapshot.get(), &entry); more;
         more = Thread32Next(snapshot.get(), &entry)) {
      if (entry.th32OwnerProcessID != processId || entry.th32ThreadID == spared) continue;
      UniqueHandle thread(OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID));
      if (thread && SuspendThread(thread.get()) != static_cast<DWORD>(-1)) held_.push_back(std::move(thread));
    }
  }
  ~HeldThreads() {
    for (const UniqueHandle& thread : held_) ResumeThread(thread.get());
  }
  HeldThreads(const HeldThreads&) = delete;
  HeldThreads& operator=(const HeldThreads&) = delete;

 private:
  std::vector<UniqueHandle> held_;
};

LONG Top(HWND window) {
  RECT place{};
  GetWindowRect(window, &place);
  return place.top;
}

class ImageToPdfWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    HWND main = converter_.WaitForForm("MainWindow");
    ASSERT_NE(main, nullptr);
    // The second navigation entry from the top is "图片转PDF".
    std::vector<HWND> entries;
    for (HWND background : FindControlWindows(main, "导航背景_模板")) {
      if (IsWindowVisible(background)) entries.push_back(background);
    }
    ASSERT_EQ(entries.size(), 3u);
    std::sort(entries.begin(), entries.end(), [](HWND a, HWND b) { return Top(a) < Top(b); });
    ASSERT_TRUE(ClickControl(FindControlWindow(entries[1], "导航图标_模板")));
    window_ = converter_.WaitForForm("ImageToPdfWindow");
    ASSERT_NE(window_, nullptr) << DescribeWindows(converter_.pid());
    list_ = Find("超级列表框1");
    ASSERT_TRUE(rows_.Attach(list_, 1));
  }

  HWND Find(const char* name) const { return FindControlWindow(window_, name); }
  const TestFolder& folder() const { return converter_.folder(); }

  std::string WriteFile(const std::string& name, const ByteArray& bytes) const {
    return folder().Write(name, BytesText(bytes));
  }

  std::vector<std::string> Column(int column) const {
    std::vector<std::string> cells;
    for (int row = 0; row < ListRowCountOf(list_); ++row) cells.push_back(ReadListCell(list_, row, column));
    return cells;
  }

  bool Drop(const std::vector<std::string>& paths, size_t rowsAfter) {
    return DropFiles(list_, paths) && WaitUntil([&] { return ListRowCountOf(list_) == static_cast<int>(rowsAfter); });
  }

  // Opens the list's menu on a row with the keyboard's menu key; the items it shows.
  std::string OpenMenuOn(int row) {
    rows_.SelectOnly(row);
    PostMessageA(list_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list_), -1);
    std::string items;
    WaitUntil([&] {
      auto atom = static_cast<ATOM>(reinterpret_cast<INT_PTR>(GetPropA(window_, "QingHeOpenMenu")));
      char text[256] = {};
      if (atom && GlobalGetAtomNameA(atom, text, sizeof text)) items = text;
      return !items.empty();
    });
    return items;
  }
  void Choose(const std::string& item) {
    ASSERT_TRUE(WaitUntil([&] { return ChooseMenuItem(converter_.pid(), window_, item); })) << item;
  }
  // Starts the run and answers its closing box; the box's text.
  std::string RunAndAnswer() {
    EXPECT_TRUE(ClickControl(Find("开始执行")));
    HWND box = nullptr;
    EXPECT_TRUE(WaitUntil([&] { return (box = FindMessageBox(converter_.pid())) != nullptr; }, 60000));
    if (!box) return {};
    std::string text = MessageBoxText(box);
    PressDialogButtonId(box, IDOK);
    WaitUntil([&] { return FindMessageBox(converter_.pid()) == nullptr; });
    return text;
  }

  ServiceDouble service_{ServiceAnswer::Flag("\"0\"")};
  ConverterUnderTest converter_{service_.BaseAddress()};
  HWND window_ = nullptr;
  HWND list_ = nullptr;
  ListViewWrapper rows_;
};

}  // namespace

TEST_F(ImageToPdfWindowTest, DropsDuplicatesMenuMovesAndRemovals) {
  std::string a = WriteFile("甲.jpg", EncodeTestJpeg(16, 16));
  std::string b = WriteFile("乙.PNG", EncodeTestPng(8, 8, 3));
  std::string text = folder().Write("说明.txt", "not an image");
  std::string c = WriteFile("丙.jpeg", EncodeTestJpeg(8, 8));
  EXPECT_TRUE(IsWindowVisible(Find("超级列表框1_图片框")));

  // Three images and a text file: three rows in drop order, upper-case extension included.
  ASSERT_TRUE(Drop({a, b, text, c}, 3));
  EXPECT_EQ(Column(0), (std::vector<std::string>{a, b, c}));
  EXPECT_EQ(Column(1), (std::vector<std::string>{a, b, c}));
  EXPECT_EQ(Column(3), (std::vector<std::string>{"等待处理", "等待处理", "等待处理"}));
  EXPECT_FALSE(Column(2)[0].empty());
  EXPECT_EQ(rows_.GetItemData(2), 2);
  EXPECT_FALSE(IsWindowVisible(Find("超级列表框1_图片框")));

  // The same path once; a path differing in letter case is another entry.
  std::string upper = folder() / "甲.JPG";
  ASSERT_TRUE(Drop({a, upper}, 4));
  EXPECT_EQ(Column(0), (std::vector<std::string>{a, b, c, upper}));

  // Menu items by row position.
  EXPECT_EQ(OpenMenuOn(0), "移除文件|打开文件目录|向下移动");
  Choose("向下移动");
  ASSERT_TRUE(WaitUntil([&] { return Column(0) == std::vector<std::string>{b, a, c, upper}; }));
  EXPECT_EQ(OpenMenuOn(3), "移除文件|打开文件目录|向上移动");
  Choose("向上移动");
  ASSERT_TRUE(WaitUntil([&] { return Column(0) == std::vector<std::string>{b, a, upper, c}; }));
  EXPECT_EQ(Column(1), (std::vector<std::string>{b, a, upper, c}));
  EXPECT_EQ(OpenMenuOn(1), "移除文件|打开文件目录|向上移动|向下移动");

  // Removing a middle row: the removed file can be added again, a listed one cannot.
  Choose("移除文件");
  ASSERT_TRUE(WaitUntil([&] { return Column(0) == std::vector<std::string>{b, upper, c}; }));
  ASSERT_TRUE(DropFiles(list_, {b, a}));
  ASSERT_TRUE(WaitUntil([&] { return ListRowCountOf(list_) == 4; }));
  Sleep(300);
  EXPECT_EQ(Column(0), (std::vector<std::string>{b, upper, c, a}));

  // Down to one row: neither move; removing it shows the placeholder and forgets the paths.
  ASSERT_TRUE(ClickControl(Find("清空列表")));
  ASSERT_TRUE(WaitUntil([&] { return ListRowCountOf(list_) == 0; }));
  EXPECT_TRUE(IsWindowVisible(Find("超级列表框1_图片框")));
  ASSERT_TRUE(Drop({c}, 1));
  EXPECT_EQ(OpenMenuOn(0), "移除文件|打开文件目录");
  Choose("移除文件");
  ASSERT_TRUE(WaitUntil([&] { return ListRowCountOf(list_) == 0; }));
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(Find("超级列表框1_图片框")); }));
  ASSERT_TRUE(Drop({c}, 1));
}

TEST_F(ImageToPdfWindowTest, OneDocumentPerImageWithFreeNamesAndFailedRows) {
  const ByteArray photo = EncodeTestJpeg(1600, 1200);
  std::string jpeg = WriteFile("照片.jpg", photo);
  std::string png = WriteFile("wide.png", EncodeTestPng(300, 200, 4));
  std::string notImage = folder().Write("text.jpg", std::string(64, 'x'));
  std::string cut = WriteFile("cut.jpg", ByteArray{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
  ByteArray damagedPng = EncodeTestPng(30, 20, 3);
  damagedPng[damagedPng.size() - 16] ^= 0x55;   // the image data's CRC
  std::string broken = WriteFile("broken.png", damagedPng);
  // A frame header that reads well over image data cut short: it would make a page no reader draws.
  std::string half = WriteFile("half.jpg", ByteArray(photo.begin(), photo.begin() + photo.size() / 2));
  folder().Write("照片.pdf", "the user's own");
  folder().Write("照片 - 2.pdf", "another");
  folder().Write("wide.pdf", "the user's own");
  ASSERT_TRUE(Drop({jpeg, notImage, png, cut, broken, half}, 6));

  // A4 (the default), automatic orientation, wide margins, each beside its image.
  ASSERT_TRUE(SelectComboItem(Find("页面方向"), 0));
  ASSERT_TRUE(SelectComboItem(Find("页边距"), 1));
  ASSERT_TRUE(SelectComboItem(Find("输出目录"), 1));
  ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(Find("打开目录")); }));
  EXPECT_EQ(RunAndAnswer(), "执行已完成！");
  EXPECT_EQ(Column(3), (std::vector<std::string>{"已转换", "转换失败", "已转换", "转换失败", "转换失败", "转换失败"}));
  EXPECT_TRUE(IsWindowEnabled(Find("开始执行")));
  EXPECT_FALSE(IsWindowEnabled(Find("停止执行")));

  auto photoPdf = ReadWrittenPdf(folder() / "照片 - 3.pdf");
  ASSERT_TRUE(photoPdf);
  ASSERT_EQ(photoPdf->size(), 1u);
  const WrittenPage& page = (*photoPdf)[0];
  // A true A4 page in points, the photo (1200 x 900 pt at 0.75 pt a pixel) fitted to the 511 pt
  // between the margins and centred.
  EXPECT_EQ(page.width, 842);
  EXPECT_EQ(page.height, 595);
  EXPECT_DOUBLE_EQ(page.x, 80.375);
  EXPECT_DOUBLE_EQ(page.y, 42);
  EXPECT_DOUBLE_EQ(page.w, 681.25);
  EXPECT_DOUBLE_EQ(page.h, 511);
  ASSERT_EQ(page.images.size(), 1u);
  EXPECT_EQ(page.images[0].filter, "/DCTDecode");
  EXPECT_TRUE(page.images[0].raw == photo) << "the JPEG stream differs from the file";

  auto widePdf = ReadWrittenPdf(folder() / "wide - 2.pdf");
  ASSERT_TRUE(widePdf);
  ASSERT_EQ(widePdf->size(), 1u);
  EXPECT_EQ((*widePdf)[0].width, 842);
  EXPECT_DOUBLE_EQ((*widePdf)[0].x, 308.5);
  EXPECT_DOUBLE_EQ((*widePdf)[0].y, 222.5);
  EXPECT_DOUBLE_EQ((*widePdf)[0].w, 225);
  ASSERT_EQ((*widePdf)[0].images.size(), 1u);
  EXPECT_EQ((*widePdf)[0].images[0].mask.size(), 300u * 200u);

  for (const char* name : {"text.pdf", "cut.pdf", "broken.pdf", "half.pdf"}) {
    EXPECT_FALSE(FileExists(folder() / name)) << name;
  }
  ByteArray untouched;
  ASSERT_TRUE(ReadFileBytes(folder() / "照片.pdf", &untouched));
  EXPECT_EQ(BytesText(untouched), "the user's own");
}

TEST_F(ImageToPdfWindowTest, OneDocumentKeepsTheGoodPagesUnderAFreeName) {
  const ByteArray first = EncodeTestJpeg(640, 480);
  std::string p1 = WriteFile("p1.jpg", first);
  std::string bad = folder().Write("bad.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, 'z'));
  std::string p2 = WriteFile("p2.png", EncodeTestPng(50, 40, 3));
  folder().Write("p1.pdf", "the user's own");
  ASSERT_TRUE(Drop({p1, bad, p2}, 3));

  // Own size hides orientation and margins; one document beside the first image.
  ASSERT_TRUE(SelectComboItem(Find("页面大小"), 0));
  ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(Find("页面方向")) && !IsWindowVisible(Find("页边距")); }));
  ASSERT_TRUE(ClickControl(Find("合并一个文件")));
  ASSERT_TRUE(WaitUntil([&] { return SendMessageA(Find("合并一个文件"), BM_GETCHECK, 0, 0) == BST_CHECKED; }));
  ASSERT_TRUE(SelectComboItem(Find("输出目录"), 1));
  EXPECT_EQ(RunAndAnswer(), "执行已完成！");
  EXPECT_EQ(Column(3), (std::vector<std::string>{"已转换", "转换失败", "已转换"}));

  auto pages = ReadWrittenPdf(folder() / "p1 - 2.pdf");
  ASSERT_TRUE(pages);
  ASSERT_EQ(pages->size(), 2u);
  EXPECT_EQ((*pages)[0].width, 640);
  EXPECT_EQ((*pages)[0].height, 480);
  EXPECT_EQ((*pages)[0].w, 640);
  EXPECT_EQ((*pages)[0].x, 0);
  ASSERT_EQ((*pages)[0].images.size(), 1u);
  EXPECT_TRUE((*pages)[0].images[0].raw == first);
  EXPECT_EQ((*pages)[1].width, 50);
  EXPECT_EQ((*pages)[1].height, 40);
  EXPECT_EQ((*pages)[1].images.at(0).decoded, TestPixels(50, 40, 3));
  ByteArray untouched;
  ASSERT_TRUE(ReadFileBytes(folder() / "p1.pdf", &untouched));
  EXPECT_EQ(BytesText(untouched), "the user's own");

  // Selecting a size again shows the boxes.
  ASSERT_TRUE(SelectComboItem(Find("页面大小"), 2));
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(Find("页面方向")) && IsWindowVisible(Find("页边距")); }));
}

TEST_F(ImageToPdfWindowTest, AnEmptyListAsksForFiles) {
  ASSERT_TRUE(ClickControl(Find("开始执行")));
  HWND box = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (box = FindMessageBox(converter_.pid())) != nullptr; }));
  EXPECT_EQ(MessageBoxText(box), "请添加需要处理的文件。");
  EXPECT_EQ(ReadControlText(box), "信息提示");
  PressDialogButtonId(box, IDOK);
  EXPECT_TRUE(IsWindowEnabled(Find("开始执行")));
  EXPECT_TRUE(IsWindowEnabled(Find("添加文件")));
}

// Many large photos and a few large scans, one PDF each: all through the run the window answers the
// driver within a second, with its buttons and list disabled until the closing box is answered;
// every photo goes into its PDF unchanged, every scan with its pixels.
TEST_F(ImageToPdfWindowTest, TheWindowAnswersDuringALongRun) {
  constexpr int kPhotos = 80;
  const ByteArray photo = EncodeTestJpeg(3000, 2000);
  std::vector<std::string> paths;
  for (int i = 0; i < kPhotos; ++i) paths.push_back(WriteFile("photo " + std::to_string(100 + i) + ".jpg", photo));
  // Large PNG scans at the end, which are decoded and compressed again, make the run long.
  constexpr int kScans = 12;
  const ByteArray scan = EncodeTestPng(2500, 2500, 3);
  for (int i = 0; i < kScans; ++i) paths.push_back(WriteFile("scan " + std::to_string(i) + ".png", scan));
  ASSERT_TRUE(DropFiles(list_, paths));
  ASSERT_TRUE(WaitUntil([&] { return ListRowCountOf(list_) == kPhotos + kScans; }, 60000));
  ASSERT_TRUE(SelectComboItem(Find("输出目录"), 1));
  auto held = [&] {
    for (const char* name : {"清空列表", "添加文件夹", "添加文件", "开始执行"}) {
      if (IsWindowEnabled(Find(name))) return false;
    }
    return !IsWindowEnabled(list_) && IsWindowEnabled(Find("停止执行"));
  };
  ULONGLONG started = GetTickCount64();
  ASSERT_TRUE(ClickControl(Find("开始执行")));
  ASSERT_TRUE(WaitUntil(held));
  ULONGLONG slowest = 0;
  int looks = 0, released = 0;
  HWND box = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    ULONGLONG asked = GetTickCount64();
    ReadListCell(list_, kPhotos + kScans - 1, 3);
    slowest = std::max(slowest, GetTickCount64() - asked);
    if ((box = FindMessageBox(converter_.pid())) != nullptr) return true;
    ++looks;
    if (!held()) ++released;
    return false;
  }, 120000));
  EXPECT_LT(slowest, 1000u) << "the run took " << GetTickCount64() - started << " ms";
  EXPECT_GT(looks, 5);
  EXPECT_EQ(released, 0);
  EXPECT_TRUE(held()) << "while the closing box is up";
  EXPECT_EQ(MessageBoxText(box), "执行已完成！");
  PressDialogButtonId(box, IDOK);
  EXPECT_TRUE(WaitUntil([&] {
    return IsWindowEnabled(list_) && IsWindowEnabled(Find("开始执行")) && !IsWindowEnabled(Find("停止执行"));
  }));
  EXPECT_EQ(Column(3), std::vector<std::string>(kPhotos + kScans, "已转换"));
  for (int i = 0; i < kPhotos; i += 13) {
    auto pdf = ReadWrittenPdf(folder() / ("photo " + std::to_string(100 + i) + ".pdf"));
    ASSERT_TRUE(pdf) << i;
    ASSERT_EQ(pdf->size(), 1u);
    ASSERT_EQ((*pdf)[0].images.size(), 1u);
    EXPECT_TRUE((*pdf)[0].images[0].raw == photo) << i;
  }
  for (int i = 0; i < kPhotos; ++i) {
    std::string name = "photo " + std::to_string(100 + i);
    EXPECT_TRUE(FileExists(folder() / (name + ".pdf"))) << name;
    EXPECT_FALSE(FileExists(folder() / (name + " - 2.pdf"))) << name;
  }
  auto scanPdf = ReadWrittenPdf(folder() / "scan 11.pdf");
  ASSERT_TRUE(scanPdf);
  ASSERT_EQ(scanPdf->size(), 1u);
  EXPECT_EQ(scanPdf->at(0).images.at(0).decoded, TestPixels(2500, 2500, 3));
}

// 停止执行 during a run: the image in hand is finished and no other is begun; the closing box comes,
// then the buttons and the list come back.
TEST_F(ImageToPdfWindowTest, StopEndsTheRunAfterTheImageInHand) {
  constexpr int kScans = 16;
  const ByteArray scan = EncodeTestPng(2500, 2500, 3);
  std::vector<std::string> paths;
  for (int i = 0; i < kScans; ++i) paths.push_back(WriteFile("scan " + std::to_string(i) + ".png", scan));
  ASSERT_TRUE(Drop(paths, kScans));
  ASSERT_TRUE(SelectComboItem(Find("输出目录"), 1));
  ASSERT_TRUE(ClickControl(Find("开始执行")));
  // The first document appears as its image is written. The stop is given then, with the run's
  // workers held until the window has taken it: on a loaded bed the workers, which need nothing of
  // the wine server, would otherwise get through the list before a message from here arrives.
  ASSERT_TRUE(WaitUntil([&] { return FileExists(folder() / "scan 0.pdf"); }, 60000));
  {
    HeldThreads workers(converter_.pid(), GetWindowThreadProcessId(window_, nullptr));
    // A press and release at the button's centre, sent: each returns once the window has taken it.
    HWND stop = Find("停止执行");
    RECT client{};
    GetClientRect(stop, &client);
    LPARAM centre = MAKELPARAM(client.right / 2, client.bottom / 2);
    DWORD_PTR ignored = 0;
    ASSERT_TRUE(SendMessageTimeoutA(stop, WM_LBUTTONDOWN, MK_LBUTTON, centre, SMTO_NORMAL, 60000, &ignored) &&
                SendMessageTimeoutA(stop, WM_LBUTTONUP, 0, centre, SMTO_NORMAL, 60000, &ignored))
        << "the window did not take the stop while the workers were held";
  }
  HWND box = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (box = FindMessageBox(converter_.pid())) != nullptr; }, 60000));
  EXPECT_EQ(MessageBoxText(box), "执行已完成！");
  PressDialogButtonId(box, IDOK);
  EXPECT_TRUE(WaitUntil([&] {
    return IsWindowEnabled(list_) && IsWindowEnabled(Find("开始执行")) && !IsWindowEnabled(Find("停止执行"));
  }));
  std::vector<std::string> statuses = Column(3);
  size_t done = std::count(statuses.begin(), statuses.end(), "已转换");
  ASSERT_GE(done, 1u);
  ASSERT_LT(done, static_cast<size_t>(kScans)) << "the stop came after the last image";
  for (int i = 0; i < kScans; ++i) {
    bool converted = static_cast<size_t>(i) < done;
    EXPECT_EQ(statuses[i], converted ? "已转换" : "等待处理") << i;
    EXPECT_EQ(FileExists(folder() / ("scan " + std::to_string(i) + ".pdf")), converted ? 1 : 0) << i;
  }
}

// Pictures larger than A4 and A3 pages without margins, one document each, read back with the PDF
// structure library: every picture is drawn inside the media box, exactly centred, and a side of
// it runs from one edge of the page to the other; the pages have their true sizes. Among them
// pictures of 794 x 1123 and 1123 x 1589 pixels, once drawn 595.5 and 842.25 pt long on pages of
// 595 and 842.
TEST_F(ImageToPdfWindowTest, PicturesThatFillASideEndAtThePageEdges) {
  const struct {
    int pageSize;   // 页面大小
    double shortSide, longSide;
    std::vector<std::pair<int, int>> pictures;
  } sizes[] = {
      {1, 595, 842, {{794, 1123}, {1123, 794}, {1600, 1200}, {1200, 1600}, {1000, 1000}}},
      {2, 842, 1191, {{1123, 1589}, {1589, 1123}, {2400, 1800}, {1800, 2400}, {1500, 1500}}},
  };
  ASSERT_TRUE(SelectComboItem(Find("页面方向"), 0));
  ASSERT_TRUE(SelectComboItem(Find("页边距"), 0));
  ASSERT_TRUE(SelectComboItem(Find("输出目录"), 1));
  ASSERT_TRUE(ClickControl(Find("合并一个文件")));
  ASSERT_TRUE(WaitUntil([&] { return SendMessageA(Find("合并一个文件"), BM_GETCHECK, 0, 0) == BST_CHECKED; }));
  for (const auto& size : sizes) {
    SCOPED_TRACE(size.pageSize);
    ASSERT_TRUE(ClickControl(Find("清空列表")));
    ASSERT_TRUE(WaitUntil([&] { return ListRowCountOf(list_) == 0; }));
    std::vector<std::string> paths;
    for (auto [width, height] : size.pictures) {
      std::string name = "size " + std::to_string(size.pageSize) + " " + std::to_string(width) + "x" +
                         std::to_string(height) + ".jpg";
      paths.push_back(WriteFile(name, EncodeTestJpeg(width, height)));
    }
    ASSERT_TRUE(Drop(paths, paths.size()));
    ASSERT_TRUE(SelectComboItem(Find("页面大小"), size.pageSize));
    EXPECT_EQ(RunAndAnswer(), "执行已完成！");
    auto pages = ReadWrittenPdf(paths[0].substr(0, paths[0].size() - 4) + ".pdf");
    ASSERT_TRUE(pages);
    ASSERT_EQ(pages->size(), size.pictures.size());
    for (size_t i = 0; i < pages->size(); ++i) {
      const WrittenPage& page = (*pages)[i];
      auto [width, height] = size.pictures[i];
      SCOPED_TRACE(testing::Message() << width << "x" << height);
      const bool landscape = height < width;
      EXPECT_EQ(page.width, landscape ? size.longSide : size.shortSide);
      EXPECT_EQ(page.height, landscape ? size.shortSide : size.longSide);
      ASSERT_EQ(page.matrix.size(), 6u);
      EXPECT_EQ(page.matrix[1], 0);
      EXPECT_EQ(page.matrix[2], 0);
      EXPECT_GE(page.x, 0);
      EXPECT_GE(page.y, 0);
      EXPECT_LE(page.x + page.w, page.width);
      EXPECT_LE(page.y + page.h, page.height);
      EXPECT_EQ(page.x * 2 + page.w, page.width);
      EXPECT_EQ(page.y * 2 + page.h, page.height);
      EXPECT_TRUE((page.x == 0 && page.w == page.width) || (page.y == 0 && page.h == page.height));
      EXPECT_NEAR(page.w / page.h, double(width) / height, 0.002);
    }
  }
}

// JPEG files whose data runs out (cut short, with or without an end marker after the cut; a run of
// zero bytes in the scan; a 3 KB file claiming 65,500 x 65,500 pixels) fail their rows, in one PDF
// per image and in one for the list; sound files with stray bytes between segments or fill bytes
// before markers become pages with their bytes unchanged.
TEST_F(ImageToPdfWindowTest, JpegDataThatRunsOutIsRefusedInEveryMode) {
  const std::vector<JpegFixture> fixtures = DataRunsOutFixtures();
  std::vector<std::string> paths, statuses;
  std::vector<const JpegFixture*> sound;
  for (const JpegFixture& f : fixtures) {
    paths.push_back(WriteFile(f.name + ".jpg", f.bytes));
    statuses.push_back(f.decodes ? "已转换" : "转换失败");
    if (f.decodes) sound.push_back(&f);
  }
  ASSERT_TRUE(Drop(paths, paths.size()));
  ASSERT_TRUE(SelectComboItem(Find("输出目录"), 1));
  auto checkPage = [](const WrittenPage& page, const JpegFixture& f) {
    ASSERT_EQ(page.images.size(), 1u);
    EXPECT_EQ(page.images[0].filter, "/DCTDecode");
    EXPECT_EQ(page.images[0].width, f.width);
    EXPECT_EQ(page.images[0].height, f.height);
    EXPECT_TRUE(page.images[0].raw == f.bytes) << "the embedded bytes are not the file's";
  };

  // One PDF per image.
  EXPECT_EQ(RunAndAnswer(), "执行已完成！");
  EXPECT_EQ(Column(3), statuses);
  for (const JpegFixture& f : fixtures) {
    SCOPED_TRACE(f.name);
    std::string pdf = folder() / (f.name + ".pdf");
    if (!f.decodes) {
      EXPECT_FALSE(FileExists(pdf));
      continue;
    }
    auto pages = ReadWrittenPdf(pdf);
    ASSERT_TRUE(pages);
    ASSERT_EQ(pages->size(), 1u);
    checkPage((*pages)[0], f);
  }

  // One PDF for the list, named after the first row under a free name: the sound files' pages in
  // list order.
  ASSERT_TRUE(ClickControl(Find("合并一个文件")));
  ASSERT_TRUE(WaitUntil([&] { return SendMessageA(Find("合并一个文件"), BM_GETCHECK, 0, 0) == BST_CHECKED; }));
  EXPECT_EQ(RunAndAnswer(), "执行已完成！");
  EXPECT_EQ(Column(3), statuses);
  auto pages = ReadWrittenPdf(folder() / (fixtures[0].name + " - 2.pdf"));
  ASSERT_TRUE(pages);
  ASSERT_EQ(pages->size(), sound.size());
  for (size_t i = 0; i < sound.size(); ++i) {
    SCOPED_TRACE(sound[i]->name);
    checkPage((*pages)[i], *sound[i]);
  }
}
