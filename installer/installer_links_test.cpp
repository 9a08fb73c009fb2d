// The installer runs elevated: the pages of its two links (用户使用协议 on the home page, 下载离线安装包
// on the network-error page) must open as the signed-in user, through the desktop shell, never in
// a browser the installer starts with its own rights. The test bed's browser writes a page opened
// from the installer's process tree into the installer's log (QH_BROWSER_LOG), and one the desktop
// shell opened into the log beside itself, since the shell's environment has no such variable.
#include <gtest/gtest.h>

#include "installer/installer_test_support.h"

namespace {

struct LinkCase {
  const char* link;
  const char* address;   // as the configuration gives it
  bool onNetworkErrorPage;
};

// A test product whose package address is refused at once (plain HTTP is never fetched), so that
// the attempt ends on the network-error page.
ByteArray LinkConfig(const std::string& product) {
  return Config(product, "net", "http://127.0.0.1:9/app.zip", "");
}

}  // namespace

TEST(InstallerLinks, BothLinksOpenTheirPagesThroughTheDesktopShell) {
  const LinkCase cases[] = {
      {"超级链接框1", kTestAgreementAddress, false},
      {"离线网址", kTestOfflineAddress, true},
  };
  std::string desktopLog = BuildFolder("tests") + "desktop-browser.log";
  for (const LinkCase& c : cases) {
    TestProduct product;
    InstallerUnderTest installer(InstallerUnderTest::TestBuild(), "installer.exe", LinkConfig(product.name()));
    std::string ownLog = installer.folder() / "browser.log";
    if (c.onNetworkErrorPage) {
      ASSERT_NO_FATAL_FAILURE(StartInstall(installer, installer.folder().MakeFolder("安装")));
      HWND box = WaitForBox(installer.pid(), "信息", 60000);
      ASSERT_NE(box, nullptr) << c.link;
      PressDialogButtonId(box, IDOK);
      ASSERT_TRUE(installer.WaitForPage(4, 20000)) << c.link;
    } else {
      ASSERT_TRUE(installer.Start());
      ASSERT_NE(installer.WaitForForm("InstallerMainWindow"), nullptr);
    }
    size_t desktopStart = ReadWholeFile(desktopLog).size();
    ASSERT_TRUE(installer.Click(c.link)) << c.link;
    EXPECT_TRUE(WaitUntil([&] { return ReadWholeFile(desktopLog).find(c.address, desktopStart) != std::string::npos; },
                          30000))
        << c.link << ": not opened by the desktop shell";
    EXPECT_EQ(ReadWholeFile(ownLog).find(c.address), std::string::npos) << c.link << ": opened by the installer";
    EXPECT_TRUE(installer.Running()) << c.link;
  }
}
