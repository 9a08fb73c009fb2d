// installer.exe and remover.exe end to end, as a user runs them: the shipped installer with the
// product package in its resources, the pages worked through the driver, and then the installed
// remover answered Yes.
#include <gtest/gtest.h>

#include <algorithm>

#include "build_settings.h"
#include "installer/installer_test_support.h"
#include "setup/setup_cipher.h"
#include "tests/window_drag_check.h"

namespace {

const std::string kProduct = QH_PRODUCT_NAME_TEXT;
const char kAgreementReminder[] = "请阅读并选中用户使用协议！";
const char kCloseQuestion[] = "安装尚未开始，点击确定后取消安装，点击取消后继续安装。";

std::string UninstallKey(const std::string& product) {
  BOOL wow64 = FALSE;
  bool is64 = sizeof(void*) == 8 || (IsWow64Process(GetCurrentProcess(), &wow64) && wow64);
  return std::string(is64 ? "SOFTWARE\\WOW6432Node\\" : "SOFTWARE\\") +
         "Microsoft\\Windows\\CurrentVersion\\Uninstall\\QingHe" + product;
}

std::string DesktopLink(const std::string& product) { return SpecialFolder(CSIDL_DESKTOPDIRECTORY) + "\\" + product + ".lnk"; }
std::string ProgramsLink(const std::string& product) { return SpecialFolder(CSIDL_PROGRAMS) + "\\" + product + ".lnk"; }

bool KeyExists(const std::string& key) {
  UniqueHkey opened;
  return RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(key).c_str(), 0, KEY_READ, opened.put()) == ERROR_SUCCESS;
}

std::optional<ByteArray> MachineBinary(const std::string& key, const std::string& name) {
  unsigned char value[16] = {};
  DWORD size = sizeof(value);
  if (RegGetValueW(HKEY_LOCAL_MACHINE, Wide(key).c_str(), Wide(name).c_str(), RRF_RT_REG_BINARY, nullptr, value,
                   &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return ByteArray(value, value + size);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start) + "<no line end>");
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The product's uninstall entry and shortcuts are the remover tests' too: CMake keeps these tests
// from running beside them, and each one leaves the machine as it found it.
class ProductTraces {
 public:
  explicit ProductTraces(const std::string& product) : product_(product) { Clear(); }
  ~ProductTraces() { Clear(); }
  void Clear() {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, Wide(UninstallKey(product_)).c_str());
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, Wide(UninstallKey(product_)).c_str());
    DeleteFileW(Wide(DesktopLink(product_)).c_str());
    DeleteFileW(Wide(ProgramsLink(product_)).c_str());
  }

 private:
  std::string product_;
};

}  // namespace

TEST(InstallerRun, RoundTripInstallsStartsAndRemovesTheProduct) {
  ProductTraces traces(kProduct);
  InstallerUnderTest installer(InstallerUnderTest::Shipped());
  const TestFolder& folder = installer.folder();
  std::string place = folder.MakeFolder("安装位置");
  std::string install = place + "\\青禾 转换器";
  std::string sibling = folder.Write("安装位置\\旁边\\留下.txt", "not installed");
  std::string tempFile = GetTempFolder() + "qh-installer-" + std::to_string(GetCurrentProcessId()) + ".txt";
  ASSERT_TRUE(CopyFileW(Wide(sibling).c_str(), Wide(tempFile).c_str(), FALSE));

  ASSERT_TRUE(installer.Start());
  ASSERT_NE(installer.WaitForForm("InstallerMainWindow"), nullptr);
  EXPECT_EQ(ReadControlText(installer.ControlOf("标签_软件名称")), kProduct);
  EXPECT_EQ(installer.Page(), 0);

  // Without the agreement: the reminder, and the home page again.
  ASSERT_TRUE(installer.Click("立即安装"));
  EXPECT_EQ(installer.AnswerPrompt("确定"), kAgreementReminder);
  EXPECT_EQ(installer.Page(), 0);

  ASSERT_TRUE(installer.Click("许可协议"));
  ASSERT_TRUE(installer.Click("自定义安装"));
  ASSERT_TRUE(installer.WaitForPage(1, 10000));
  EXPECT_FALSE(IsWindowVisible(installer.ControlOf("图片框1")));
  ASSERT_TRUE(SetControlText(installer.ControlOf("安装目录"), install));
  ASSERT_TRUE(installer.Click("快捷方式"));
  WaitUntil([&] { return SendMessageW(installer.ControlOf("快捷方式"), BM_GETCHECK, 0, 0) == BST_CHECKED; }, 5000);
  ASSERT_TRUE(installer.Click("立即安装2"));
  ASSERT_TRUE(installer.WaitForPage(3, 120000)) << "no finish page";
  EXPECT_TRUE(IsWindowVisible(installer.ControlOf("图片框1")));

  // Every package entry in place; the pieces as built.
  ByteArray package = ResourceOf(installer.path(), L"103", L"SYSTEM");
  std::vector<std::string> expected;
  for (std::string name : ZipEntryNames(package)) {
    ASSERT_EQ(name.rfind("{app}/", 0), 0u) << name;
    name = install + "\\" + name.substr(6);
    std::replace(name.begin(), name.end(), '/', '\\');   // the names are ASCII
    expected.push_back(name);
    EXPECT_TRUE(PathExists(name)) << name;
  }
  ASSERT_FALSE(expected.empty());
  for (const char* piece : {"converter.exe", "pdf.exe", "PDFCore.dll", "update.exe"}) {
    EXPECT_EQ(ReadBytes(install + "\\" + piece), ReadBytes(BuildFolder("program") + piece)) << piece;
  }
  EXPECT_FALSE(PathExists(installer.folder() / "安装程序\\app.zip"));

  // The remover's list: exactly the unpacked paths, in archive order.
  ByteArray list = ResourceOf(install + "\\remover.exe", L"LIST", L"INSTALL");
  EXPECT_EQ(Lines(DecryptToText(list, SetupPassword())), expected);

  std::string target = install + "\\converter.exe";
  EXPECT_EQ(ShortcutTarget(DesktopLink(kProduct)), target);
  EXPECT_EQ(ShortcutTarget(ProgramsLink(kProduct)), target);

  std::string key = UninstallKey(kProduct);
  EXPECT_EQ(MachineText(key, "DisplayIcon"), install + "\\" + kProduct + ".exe");
  EXPECT_EQ(MachineText(key, "DisplayName"), kProduct);
  EXPECT_EQ(MachineText(key, "DisplayVersion"), "2.5");
  EXPECT_EQ(MachineText(key, "InstallLocation"), install);
  EXPECT_EQ(MachineBinary(key, "NoModify"), (ByteArray{1, 0, 0, 0}));
  EXPECT_EQ(MachineBinary(key, "NoRepair"), (ByteArray{1, 0, 0, 0}));
  EXPECT_EQ(MachineText(key, "Publisher"), "青禾");
  EXPECT_EQ(MachineText(key, "UninstallString"), "\"" + install + "\\remover.exe\"");
  EXPECT_EQ(MachineText(key, "URLInfoAbout"), std::string(QH_SITE_BASE_URL));

  // 安装完成 has the desktop shell start the installed converter, as the user and not with the
  // installer's rights, and ends the installer.
  std::string desktopBrowserLog = BuildFolder("tests") + "desktop-browser.log";
  size_t desktopLogStart = ReadWholeFile(desktopBrowserLog).size();
  ASSERT_TRUE(installer.Click("安装完成"));
  EXPECT_TRUE(installer.WaitForExit());
  std::vector<DWORD> converters;
  EXPECT_TRUE(WaitUntil([&] { return !(converters = ProcessesRunning(target)).empty(); }, 30000));
  if (!converters.empty()) {
    EXPECT_EQ(CompareStringOrdinal(Wide(StarterName(converters[0])).c_str(), -1, L"explorer.exe", -1, TRUE),
              CSTR_EQUAL)
        << StarterName(converters[0]);
    EXPECT_NE(WaitForFormWindow(converters[0], "MainWindow", 60000), nullptr);
  }
  // Without its service the shipped converter opens its product page at start; started by the
  // desktop shell, it has the shell's environment, so the page goes to the recorder's own log. It is
  // ended only once the page was opened: under Wine, a program whose starter is killed while
  // starting it can hang half started, and hold the test runner's output with it.
  EXPECT_TRUE(WaitUntil(
      [&] { return ReadWholeFile(desktopBrowserLog).find(QH_SITE_BASE_URL, desktopLogStart) != std::string::npos; },
      30000));
  for (DWORD pid : converters) EndProcess(pid);

  // The remover, answered Yes.
  DWORD removerPid = 0;
  UniqueHandle remover = StartProgram(install + "\\remover.exe", &removerPid);
  ASSERT_TRUE(remover);
  HWND question = WaitForBox(removerPid, "卸载提示");
  ASSERT_NE(question, nullptr);
  PressDialogButtonId(question, IDYES);
  EXPECT_EQ(WaitForSingleObject(remover.get(), 30000), WAIT_OBJECT_0);
  // The remover hands the removal to its copy and ends; the copy deletes the remover's file first
  // and then the installation, a folder just after its last file.
  EXPECT_TRUE(WaitUntil([&] {
    return !PathExists(install + "\\remover.exe") && !KeyExists(key) && !PathExists(install + "\\licenses") &&
           std::none_of(expected.begin(), expected.end(), [](const std::string& path) { return PathExists(path); });
  }, 30000));
  for (const std::string& path : expected) EXPECT_FALSE(PathExists(path)) << path;
  EXPECT_FALSE(PathExists(install + "\\licenses"));
  EXPECT_FALSE(PathExists(DesktopLink(kProduct)));
  EXPECT_FALSE(PathExists(ProgramsLink(kProduct)));
  EXPECT_FALSE(KeyExists(key));
  EXPECT_TRUE(PathExists(sibling));
  EXPECT_TRUE(PathExists(tempFile));
  DeleteFileW(Wide(tempFile).c_str());
}

TEST(InstallerRun, CloseQuestionClosesOnlyOnOk) {
  struct Case {
    const char* button;   // "" closes the dialog without either button
    bool closes;
  };
  for (const Case& c : {Case{"确定", true}, Case{"取消", false}, Case{"", false}}) {
    InstallerUnderTest installer(InstallerUnderTest::Shipped());
    ASSERT_TRUE(installer.Start());
    ASSERT_NE(installer.WaitForForm("InstallerMainWindow"), nullptr);
    // An earlier "ok" on another prompt must not answer the close question for the user.
    ASSERT_TRUE(installer.Click("立即安装"));
    EXPECT_EQ(installer.AnswerPrompt("确定"), kAgreementReminder);
    ASSERT_TRUE(installer.Click("关闭"));
    EXPECT_EQ(installer.AnswerPrompt(c.button), kCloseQuestion) << c.button;
    EXPECT_EQ(installer.WaitForExit(c.closes ? 15000 : 2000), c.closes) << c.button;
    if (!c.closes) {
      EXPECT_TRUE(IsWindowVisible(installer.Main())) << c.button;
    }
  }
}

// The window drags by its page area as the user meets it, on the home page: one move per press,
// which ends when the button comes up.
TEST(InstallerRun, ThePageAreaDragsTheWindowOncePerPress) {
  InstallerUnderTest installer(InstallerUnderTest::Shipped());
  ASSERT_TRUE(installer.Start());
  HWND main = installer.WaitForForm("InstallerMainWindow");
  ASSERT_NE(main, nullptr);
  // Below the header, left of 立即安装 and above the agreement.
  ExpectOneMovePerPress(main, main, POINT{60, 330});
}

TEST(InstallerRun, DefaultFolderByWindowsVersion) {
  struct Case {
    const char* version;   // the Wine setting for the program
    const char* base;      // the environment variable of the expected base folder
  };
  for (const Case& c : {Case{"win7", "ProgramFiles"}, Case{"win8", "APPDATA"}, Case{"win10", "APPDATA"}}) {
    std::string name = std::string("qh-") + c.version + "-" + std::to_string(GetCurrentProcessId()) + ".exe";
    std::wstring settings = L"Software\\Wine\\AppDefaults\\" + Wide(name);
    UniqueHkey key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, settings.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.put(),
                              nullptr),
              ERROR_SUCCESS);
    std::wstring version = Wide(c.version);
    RegSetValueExW(key.get(), L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version.c_str()),
                   static_cast<DWORD>((version.size() + 1) * sizeof(wchar_t)));
    key.reset();
    {
      InstallerUnderTest installer(InstallerUnderTest::Shipped(), name);
      ASSERT_TRUE(installer.Start());
      ASSERT_NE(installer.WaitForForm("InstallerMainWindow"), nullptr);
      EXPECT_EQ(ReadControlText(installer.ControlOf("安装目录")), EnvironmentText(c.base) + "\\" + kProduct)
          << c.version;
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, settings.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, settings.c_str());
  }
}
