// The installer's network paths end to end: the product package over HTTPS ("net"), the failures
// that end on the network-error page, and the .NET Framework check that downloads and starts the
// offline installer (a double here) only when the installed Framework is too old.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "driver/pointer_input.h"
#include "installer/installer_test_support.h"
#include "tests/test_http_server.h"

namespace {

const char kNetworkFailure[] = "检测到网络异常，必要组件无法加载，请检查网络后重试。";
const wchar_t kDotNet4Key[] = L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full";
const wchar_t kDotNet35Key[] = L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v3.5";

ByteArray ShippedPackage() { return ResourceOf(InstallerUnderTest::Shipped(), L"103", L"SYSTEM"); }

// The .NET Framework keys of the test prefix, set for one case and put back afterwards.
class DotNetKeys {
 public:
  DotNetKeys() {
    had4_ = Exists(kDotNet4Key);
    DWORD size = sizeof(release_);
    hadRelease_ = RegGetValueW(HKEY_LOCAL_MACHINE, kDotNet4Key, L"Release", RRF_RT_REG_DWORD, nullptr, &release_,
                               &size) == ERROR_SUCCESS;
    had35_ = Exists(kDotNet35Key);
  }
  ~DotNetKeys() {
    Set(had4_, hadRelease_ ? std::optional<DWORD>(release_) : std::nullopt, had35_);
  }
  // v4: the v4 key exists, with release as its Release value when given.
  static void Set(bool v4, std::optional<DWORD> release, bool v35) {
    Delete(kDotNet4Key);
    Delete(kDotNet35Key);
    if (v4) {
      UniqueHkey key;
      RegCreateKeyExW(HKEY_LOCAL_MACHINE, kDotNet4Key, 0, nullptr, 0, KEY_WRITE, nullptr, key.put(), nullptr);
      if (release) RegSetValueExW(key.get(), L"Release", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*release), 4);
    }
    if (v35) {
      UniqueHkey key;
      RegCreateKeyExW(HKEY_LOCAL_MACHINE, kDotNet35Key, 0, nullptr, 0, KEY_WRITE, nullptr, key.put(), nullptr);
    }
  }

 private:
  static bool Exists(const wchar_t* path) {
    UniqueHkey key;
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, key.put()) == ERROR_SUCCESS;
  }
  static void Delete(const wchar_t* path) {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, path);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, path);
  }
  bool had4_, hadRelease_, had35_;
  DWORD release_ = 0;
};

}  // namespace

TEST(InstallerNet, PackageOverHttpsIsInstalled) {
  ByteArray package = ShippedPackage();
  ASSERT_FALSE(package.empty());
  TestHttpServer server([&](const ReceivedRequest&) { return Reply(200, TextOf(package)); });
  std::string url = HttpsUrl(server, "/app.zip");
  ASSERT_FALSE(url.empty()) << "no HTTPS front";
  TestProduct product;
  InstallerUnderTest installer(InstallerUnderTest::TestBuild(), "installer.exe", Config(product.name(), "net", url, ""));
  std::string install = installer.folder().MakeFolder("网络安装");
  ASSERT_NO_FATAL_FAILURE(StartInstall(installer, install));
  ASSERT_TRUE(installer.WaitForPage(3, 120000)) << "no finish page";
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(ReadBytes(install + "\\converter.exe"), ReadBytes(BuildFolder("program") + "converter.exe"));
  EXPECT_FALSE(PathExists(installer.folder() / "安装程序\\app.zip"));
}

TEST(InstallerNet, FailedPackageDownloadsEndOnTheNetworkErrorPageAndRetryRunsAgain) {
  TestHttpServer server([](const ReceivedRequest& request) {
    if (request.requestLine.find("/missing.zip") != std::string::npos) return Reply(404, std::string(2000, 'x'));
    return Reply(200, std::string(1023, 'z'));
  });
  struct Case {
    std::string url;
    size_t requestsPerAttempt;
  };
  const Case cases[] = {
      {HttpsUrl(server, "/missing.zip"), 1},
      {HttpsUrl(server, "/short.zip"), 1},
      {server.Url("/plain.zip"), 0},   // never fetched over plain HTTP
      {HttpsUrl(server, "/untrusted.zip", false), 0},   // a certificate nobody trusts: no body is taken
  };
  size_t before = 0;
  for (const Case& c : cases) {
    ASSERT_FALSE(c.url.empty()) << "no HTTPS front";
    TestProduct product;
    InstallerUnderTest installer(InstallerUnderTest::TestBuild(), "installer.exe",
                                 Config(product.name(), "net", c.url, ""));
    std::string install = installer.folder().MakeFolder("网络安装");
    ASSERT_NO_FATAL_FAILURE(StartInstall(installer, install));
    for (int attempt = 1; attempt <= 2; ++attempt) {
      HWND box = WaitForBox(installer.pid(), "信息", 60000);
      ASSERT_NE(box, nullptr) << c.url << " attempt " << attempt;
      EXPECT_EQ(MessageBoxText(box), kNetworkFailure);
      PressDialogButtonId(box, IDOK);
      EXPECT_TRUE(installer.WaitForPage(4, 20000)) << c.url;
      EXPECT_EQ(server.Requests().size(), before + c.requestsPerAttempt * attempt) << c.url;
      if (attempt == 1) {
        ASSERT_TRUE(installer.Click("重新安装"));
      }
    }
    before = server.Requests().size();
    EXPECT_FALSE(PathExists(install + "\\converter.exe"));
  }
}

TEST(InstallerNet, DotNetInstallerIsFetchedAndStartedOnlyWhenTheFrameworkIsTooOld) {
  TestHttpServer server([](const ReceivedRequest&) {
    return Reply(200, TextOf(ReadBytes(ProgramFolder() + "dotnet_double_testprog.exe")));
  });
  struct Case {
    const char* what;
    bool v4;
    std::optional<DWORD> release;
    bool v35;
    const char* framework;
    bool downloads;
  };
  const Case cases[] = {
      {"4.8 installed, 4.8 asked", true, 528040, false, "4.8", false},
      {"4.7.2 installed, 4.8 asked", true, 461808, false, "4.8", true},
      {"3.5 only, 3.5 asked", false, std::nullopt, true, "3.5", false},
      {"none, 4.8 asked", false, std::nullopt, false, "4.8", true},
      {"none, nothing asked", false, std::nullopt, false, "", false},
  };
  DotNetKeys saved;
  for (const Case& c : cases) {
    DotNetKeys::Set(c.v4, c.release, c.v35);
    TestProduct product;
    std::string file = UniqueName("ndp48") + ".exe";
    std::string url = HttpsUrl(server, "/" + file);
    ASSERT_FALSE(url.empty()) << "no HTTPS front";
    InstallerUnderTest installer(InstallerUnderTest::TestBuild(), "installer.exe",
                                 Config(product.name(), "disk", "", c.framework));
    std::string log = installer.folder() / "dotnet.log";
    SetEnvironmentVariableW(L"QH_DOTNET_DOUBLE_LOG", Wide(log).c_str());
    SetEnvironmentVariableA("QH_TEST_DOTNET_URL", url.c_str());
    // A file of that name planted in the temporary folder and held open, so that it can be neither
    // replaced nor deleted: it is never started, and stays as it is.
    std::string planted = GetTempFolder() + file;
    ASSERT_TRUE(WriteWholeFile(planted, ReadBytes(ProgramFolder() + "dotnet_double_testprog.exe")));
    UniqueFile holder(CreateFileW(Wide(planted).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                  nullptr));
    ASSERT_TRUE(holder);
    size_t before = server.Requests().size();
    ASSERT_NO_FATAL_FAILURE(StartInstall(installer, installer.folder().MakeFolder("安装")));
    ASSERT_TRUE(installer.WaitForPage(3, 120000)) << c.what;
    EXPECT_EQ(server.Requests().size() - before, c.downloads ? 1u : 0u) << c.what;
    if (c.downloads) {
      EXPECT_TRUE(WaitUntil([&] { return PathExists(log); })) << c.what;
      ByteArray ran = ReadBytes(log);
      std::string started = Ansi(std::wstring(reinterpret_cast<const wchar_t*>(ran.data()), ran.size() / sizeof(wchar_t)));
      // <system temporary folder>\<run folder>\<file>: a folder made for the attempt, that only
      // administrators may change.
      std::string folder = GetDirectoryPart(started);
      std::string temp = SystemTempFolder() + "\\";
      std::string name = folder.substr(std::min(folder.size(), temp.size()));
      EXPECT_EQ(CompareStringOrdinal(Wide(folder.substr(0, temp.size())).c_str(), -1, Wide(temp).c_str(), -1, TRUE),
                CSTR_EQUAL)
          << started;
      EXPECT_TRUE(!name.empty() && IsRunFolderName(name.substr(0, name.size() - 1))) << started;
      EXPECT_EQ(started.substr(folder.size()), file + "\n") << c.what;
      EXPECT_TRUE(WaitUntil([&] { return !PathExists(folder); }, 10000)) << "the attempt's folder stays";
    } else {
      Sleep(500);
      EXPECT_FALSE(PathExists(log)) << c.what;
    }
    holder.reset();
    EXPECT_EQ(ReadBytes(planted), ReadBytes(ProgramFolder() + "dotnet_double_testprog.exe")) << c.what;
    DeleteFileW(Wide(planted).c_str());
  }
  SetEnvironmentVariableA("QH_TEST_DOTNET_URL", nullptr);
  SetEnvironmentVariableW(L"QH_DOTNET_DOUBLE_LOG", nullptr);
}

namespace {

// The paths of the restart list (HKLM's session manager, PendingFileRenameOperations) in their
// "\??\" form as the system keeps them; the empty ones (no new name) left out.
std::vector<std::wstring> RestartList() {
  std::vector<std::wstring> paths;
  UniqueHkey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0, KEY_READ,
                    key.put()) != ERROR_SUCCESS) {
    return paths;
  }
  std::vector<wchar_t> buffer(1 << 18, 0);
  DWORD size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
  if (RegQueryValueExW(key.get(), L"PendingFileRenameOperations", nullptr, nullptr,
                       reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS) {
    return paths;
  }
  for (size_t at = 0; at < size / sizeof(wchar_t);) {
    std::wstring path(buffer.data() + at);
    if (!path.empty()) paths.push_back(path);
    at += path.size() + 1;
  }
  return paths;
}

std::wstring Joined(const std::vector<std::wstring>& paths) {
  std::wstring joined;
  for (const std::wstring& path : paths) joined += L"\n  " + path;
  return joined;
}

}  // namespace

// The .NET installer still runs when the attempt ends: its file and folder cannot go now and are
// marked for deletion at the next restart. Every path the attempt adds to the restart list lies in
// its run folder in the system's temporary folder, which none without elevation can rename or
// replace with a link; nothing in the user's temporary folder.
TEST(InstallerNet, ARunningDotNetInstallerLeavesRestartMarksOnlyInsideItsProtectedFolder) {
  TestHttpServer server([](const ReceivedRequest&) {
    return Reply(200, TextOf(ReadBytes(ProgramFolder() + "dotnet_double_testprog.exe")));
  });
  DotNetKeys saved;
  DotNetKeys::Set(false, std::nullopt, false);
  TestProduct product;
  std::string file = UniqueName("ndp48-running") + ".exe";
  std::string url = HttpsUrl(server, "/" + file);
  ASSERT_FALSE(url.empty()) << "no HTTPS front";
  InstallerUnderTest installer(InstallerUnderTest::TestBuild(), "installer.exe", Config(product.name(), "disk", "", "4.8"));
  std::string log = installer.folder() / "dotnet.log";
  SetEnvironmentVariableW(L"QH_DOTNET_DOUBLE_LOG", Wide(log).c_str());
  SetEnvironmentVariableW(L"QH_DOTNET_DOUBLE_STAY_MS", L"8000");
  SetEnvironmentVariableA("QH_TEST_DOTNET_URL", url.c_str());
  std::vector<std::wstring> before = RestartList();
  ASSERT_NO_FATAL_FAILURE(StartInstall(installer, installer.folder().MakeFolder("安装")));
  ASSERT_TRUE(installer.WaitForPage(3, 120000));
  SetEnvironmentVariableA("QH_TEST_DOTNET_URL", nullptr);
  SetEnvironmentVariableW(L"QH_DOTNET_DOUBLE_STAY_MS", nullptr);
  SetEnvironmentVariableW(L"QH_DOTNET_DOUBLE_LOG", nullptr);
  ASSERT_TRUE(WaitUntil([&] { return PathExists(log); }));
  ByteArray ran = ReadBytes(log);
  std::string started = Ansi(std::wstring(reinterpret_cast<const wchar_t*>(ran.data()), ran.size() / sizeof(wchar_t)));
  started.erase(started.find_last_not_of("\r\n") + 1);   // the double writes its path as a line
  std::string folder = GetDirectoryPart(started);
  std::string systemTemp = SystemTempFolder() + "\\";
  ASSERT_GT(folder.size(), systemTemp.size()) << started;
  ASSERT_EQ(CompareStringOrdinal(Wide(folder.substr(0, systemTemp.size())).c_str(), -1, Wide(systemTemp).c_str(), -1,
                                 TRUE),
            CSTR_EQUAL)
      << started << " is not in the system's temporary folder";
  // Other tests of the bed run beside this one, and their attempts mark their own run folders: every
  // new mark lies in a run folder of the system's temporary folder, and this attempt's folder and
  // its installer are among them.
  const std::wstring ownFolder = L"\\??\\" + Wide(folder.substr(0, folder.size() - 1));
  const std::wstring ownFile = L"\\??\\" + Wide(started);
  const std::wstring runFolders = L"\\??\\" + Wide(systemTemp) + L"qh";
  auto marked = [](const std::vector<std::wstring>& list, const std::wstring& path) {
    return std::any_of(list.begin(), list.end(), [&](const std::wstring& mark) {
      return CompareStringOrdinal(mark.c_str(), -1, path.c_str(), -1, TRUE) == CSTR_EQUAL;
    });
  };
  std::vector<std::wstring> after;
  ASSERT_TRUE(WaitUntil([&] {
    after = RestartList();
    return marked(after, ownFolder) && marked(after, ownFile);
  }, 10000)) << "the running installer's file and folder are marked: " << Ansi(ownFile) << " in " << Ansi(ownFolder)
              << " among " << Ansi(Joined(after));
  for (const std::wstring& path : after) {
    if (std::find(before.begin(), before.end(), path) != before.end()) continue;
    EXPECT_EQ(CompareStringOrdinal(path.c_str(), static_cast<int>(std::min(path.size(), runFolders.size())),
                                   runFolders.c_str(), static_cast<int>(runFolders.size()), TRUE),
              CSTR_EQUAL)
        << Ansi(path) << " is outside the run folders of " << systemTemp;
  }
  // Once the double has ended its folder is cleared here; the marks are left for the next start.
  EXPECT_TRUE(WaitUntil([&] { return DeleteFolderTree(folder) == 1; }, 30000));
}

namespace {

bool Near(COLORREF a, COLORREF b) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= 8 && std::abs(GetGValue(a) - GetGValue(b)) <= 8 &&
         std::abs(GetBValue(a) - GetBValue(b)) <= 8;
}

COLORREF ScreenPixel(POINT at) {
  WindowDC screen(nullptr);
  return GetPixel(screen.get(), at.x, at.y);
}

bool BringToFront(HWND window) {
  SetForegroundWindow(window);
  return WaitUntil([&] { return GetForegroundWindow() == window; }, 5000);
}

void ExpectCentredIn(HWND window, const RECT& around, const std::string& what) {
  RECT outer{};
  GetWindowRect(window, &outer);
  EXPECT_LE(std::abs((outer.left - around.left) - (around.right - outer.right)), 1) << what;
  EXPECT_LE(std::abs((outer.top - around.top) - (around.bottom - outer.bottom)), 1) << what;
}

// Where a tab strip would lie: along the top of the window, right of the custom page's "<< 返回".
std::vector<POINT> StripPoints() {
  std::vector<POINT> points;
  for (int y = 1; y <= 13; y += 3) {
    for (int x = 100; x <= 400; x += 5) points.push_back(POINT{x, y});
  }
  return points;
}

// The page shows no tab: the strip's place shows only the page's white or the header's blue; and
// a click on each place a tab would take leaves the page as it is.
void ExpectNoTabs(const InstallerUnderTest& installer, int page) {
  HWND main = installer.Main();
  ASSERT_TRUE(BringToFront(main)) << page;
  std::vector<POINT> points = StripPoints();
  POINT wrong{-1, -1};
  COLORREF seen = 0;
  WaitUntil([&] {
    for (POINT at : points) {
      POINT screen = at;
      ClientToScreen(main, &screen);
      seen = ScreenPixel(screen);
      if (!Near(seen, RGB(255, 255, 255)) && !Near(seen, RGB(64, 133, 247))) {
        wrong = at;
        return false;
      }
    }
    wrong = POINT{-1, -1};
    return true;
  }, 3000);
  EXPECT_EQ(wrong.x, -1) << "page " << page << ": colour " << std::hex << seen << std::dec << " at " << wrong.x
                         << "," << wrong.y;
  for (int x = 20; x <= 380; x += 60) {
    POINT screen{x, 8};
    ClientToScreen(main, &screen);
    ASSERT_EQ(GetAncestor(WindowFromPoint(screen), GA_ROOT), main) << page << " at " << x;
    ASSERT_TRUE(InputMovePointer(screen) && SendPointerButton(true, true) && SendPointerButton(true, false))
        << page << " at " << x;
    Sleep(600);
    EXPECT_EQ(installer.Page(), page) << "clicked at " << x;
  }
}

// A press on the page area, moved by (dx, dy) and released, as a user drags the window. The
// pointer is first brought to the point until it stays there: the display can put it back where it
// was a moment after a move, and the press would land elsewhere.
bool DragBy(HWND window, POINT client, int dx, int dy) {
  if (!BringToFront(window)) return false;
  POINT from = client;
  ClientToScreen(window, &from);
  if (!InputMovePointer(from) || !SendPointerButton(true, true)) return false;
  Sleep(300);
  for (int step = 1; step <= 4; ++step) {
    SendPointerMove(POINT{from.x + dx * step / 4, from.y + dy * step / 4});
    Sleep(100);
  }
  return SendPointerButton(true, false);
}

}  // namespace

// Every page as the install goes through it (home, custom folder, progress, network error, and
// the finish page after a retry that works): no tab shows and no click where one would be moves
// to another page; the window opens centred on the work area and drags by its page area; the
// prompt centres on the window.
TEST(InstallerPages, NoPageShowsATabAndTheWindowDragsByItsPageArea) {
  ByteArray package = ShippedPackage();
  ASSERT_FALSE(package.empty());
  std::atomic<int> requests{0};
  TestHttpServer server([&](const ReceivedRequest&) {
    return ++requests == 1 ? Reply(404, std::string(100, 'x')) : Reply(200, TextOf(package));
  });
  std::string url = HttpsUrl(server, "/app.zip");
  ASSERT_FALSE(url.empty()) << "no HTTPS front";
  TestProduct product;
  InstallerUnderTest installer(InstallerUnderTest::TestBuild(), "installer.exe", Config(product.name(), "net", url, ""));
  std::string install = installer.folder().MakeFolder("网络安装");
  ASSERT_TRUE(installer.Start());
  HWND main = installer.WaitForForm("InstallerMainWindow");
  ASSERT_NE(main, nullptr);
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  ExpectCentredIn(main, work, "main window");

  ASSERT_NO_FATAL_FAILURE(ExpectNoTabs(installer, 0));
  ASSERT_TRUE(installer.Click("关闭"));
  HWND prompt = installer.WaitForForm("PromptDialog", 20000);
  ASSERT_NE(prompt, nullptr);
  RECT place{};
  GetWindowRect(main, &place);
  ExpectCentredIn(prompt, place, "prompt");
  EXPECT_EQ(installer.AnswerPrompt("取消"), "安装尚未开始，点击确定后取消安装，点击取消后继续安装。");

  ASSERT_TRUE(installer.Click("许可协议"));
  ASSERT_TRUE(installer.Click("自定义安装"));
  ASSERT_TRUE(installer.WaitForPage(1, 10000));
  ASSERT_NO_FATAL_FAILURE(ExpectNoTabs(installer, 1));
  ASSERT_TRUE(SetControlText(installer.ControlOf("安装目录"), install));
  ASSERT_TRUE(installer.Click("立即安装2"));
  HWND box = WaitForBox(installer.pid(), "信息", 60000);
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(installer.Page(), 2);
  ASSERT_NO_FATAL_FAILURE(ExpectNoTabs(installer, 2));
  PressDialogButtonId(box, IDOK);
  ASSERT_TRUE(installer.WaitForPage(4, 20000));
  ASSERT_NO_FATAL_FAILURE(ExpectNoTabs(installer, 4));
  ASSERT_TRUE(installer.Click("重新安装"));
  ASSERT_TRUE(installer.WaitForPage(3, 120000)) << "no finish page";
  ASSERT_NO_FATAL_FAILURE(ExpectNoTabs(installer, 3));
  EXPECT_TRUE(PathExists(install + "\\converter.exe"));

  // The page area drags the window by the pointer's travel (that one press moves it once is
  // InstallerRun.ThePageAreaDragsTheWindowOncePerPress).
  RECT before{}, after{};
  GetWindowRect(main, &before);
  ASSERT_TRUE(DragBy(main, POINT{60, 330}, 40, 30));
  EXPECT_TRUE(WaitUntil([&] {
    GetWindowRect(main, &after);
    return after.left == before.left + 40 && after.top == before.top + 30;
  }, 5000)) << after.left - before.left << "," << after.top - before.top;
  EXPECT_EQ(installer.Page(), 3);
}
