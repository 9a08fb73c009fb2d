// The converter started as a user starts it, against the service double: which first window the
// service's reply leads to, which pages open in the browser, and a clean end.
#include <gtest/gtest.h>

#include <functional>

#include "build_settings.h"
#include "converter/converter_test_support.h"
#include "foundation/machine_id.h"
#include "tests/service_double.h"

namespace {

const char kCodeName[] = "pagecast";
const char kVersion[] = "2.5";

HWND WaitForMessageBox(DWORD pid, DWORD timeoutMs = 10000) {
  HWND box = nullptr;
  WaitUntil([&] { return (box = FindMessageBox(pid)) != nullptr; }, timeoutMs);
  return box;
}

// Closes the main window through its close question, answered Yes.
void CloseMainWindow(const ConverterUnderTest& converter, HWND main) {
  ASSERT_TRUE(PostMessageA(main, WM_CLOSE, 0, 0));
  HWND box = WaitForMessageBox(converter.pid());
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(PressDialogButtonId(box, IDYES));
}

void ExpectEveryGlobalReleasedOnce(const std::string& report) {
  EXPECT_NE(report.find("ProductName=1\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("StartupReply=1\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("ImageListDropTarget=1\r\n"), std::string::npos) << report;
  for (size_t at = report.find('='); at != std::string::npos; at = report.find('=', at + 1)) {
    EXPECT_EQ(report.substr(at, 3), "=1\r") << report;
  }
}

// A page opened by ShellOpen shows up in the log a moment after the converter asked for it; an
// absent page can only be waited for.
const DWORD kBrowserGraceMs = 1500;

std::string ProductPage(const std::string& base) { return base + kCodeName + "/"; }

}  // namespace

TEST(ConverterStart, WithoutServiceShowsTheMainWindowAndTheProductPageOnce) {
  ConverterUnderTest converter("");
  ASSERT_TRUE(converter.started());
  HWND main = converter.WaitForForm("MainWindow");
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(IsWindowVisible(main));
  ASSERT_TRUE(converter.WaitForOpenedAddresses(1));
  Sleep(kBrowserGraceMs);
  EXPECT_EQ(converter.OpenedAddresses(), (std::vector<std::string>{ProductPage("https://127.0.0.1:1/")}));
  EXPECT_EQ(FindFormWindow(converter.pid(), "UpdateWindow"), nullptr);

  CloseMainWindow(converter, main);
  EXPECT_EQ(converter.WaitForExit(), std::optional<DWORD>(0));
  ExpectEveryGlobalReleasedOnce(converter.ExitReport());
}

// Each reply leads to the main window alone; the query carries code name, version and machine
// identifier in order, once.
TEST(ConverterStart, RepliesWithoutTheUpdateFlagOneShowTheMainWindow) {
  const std::string flag = QH_UPDATE_FLAG_MEMBER;
  struct Case {
    const char* what;
    ServiceAnswer answer;
    bool productPage;
  } cases[] = {
      {"flag 0", ServiceAnswer::Flag("\"0\""), false},
      {"flag 2", ServiceAnswer::Flag("2"), false},
      {"no flag", ServiceAnswer::Json("{\"ver\":\"2.6\"}"), true},
      {"null flag", ServiceAnswer::Flag("null"), true},
      {"object flag", ServiceAnswer::Flag("{\"a\":\"1\"}"), true},
      {"array flag", ServiceAnswer::Flag("[\"1\"]"), true},
      {"not JSON", ServiceAnswer::Json(flag + "=1"), true},
      {"cut-off JSON", ServiceAnswer::Json("{\"" + flag + "\":\"1\","), true},
      {"HTTP 500", ServiceAnswer::Raw(500, "<html>error</html>"), true},
      {"empty body", ServiceAnswer::Raw(200, ""), true},
  };
  std::string machine = GetMachineId();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ServiceDouble service(c.answer);
    ConverterUnderTest converter(service.BaseAddress());
    HWND main = converter.WaitForForm("MainWindow");
    ASSERT_NE(main, nullptr);
    std::vector<ReceivedRequest> queries = service.StartupQueries();
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(CheckStartupQuery(queries[0], kCodeName, kVersion, machine), "");
    EXPECT_EQ(FindFormWindow(converter.pid(), "UpdateWindow"), nullptr);
    if (c.productPage) {
      EXPECT_TRUE(converter.WaitForOpenedAddresses(1));
    }
    Sleep(kBrowserGraceMs);
    std::vector<std::string> expected;
    if (c.productPage) expected.push_back(ProductPage(service.BaseAddress()));
    EXPECT_EQ(converter.OpenedAddresses(), expected);
    CloseMainWindow(converter, main);
    EXPECT_EQ(converter.WaitForExit(), std::optional<DWORD>(0));
  }
}

TEST(ConverterStart, FlagOneShowsOnlyTheUpdateWindowWhoseCloseEndsTheProgram) {
  ServiceDouble service(ServiceAnswer::UpdateOffer("2.6", "https://127.0.0.1:1/update.zip", "0"));
  ConverterUnderTest converter(service.BaseAddress());
  HWND update = converter.WaitForForm("UpdateWindow");
  ASSERT_NE(update, nullptr);
  EXPECT_EQ(CheckStartupQuery(service.StartupQueries().at(0), kCodeName, kVersion, GetMachineId()), "");
  Sleep(kBrowserGraceMs);
  EXPECT_EQ(FindFormWindow(converter.pid(), "MainWindow"), nullptr);
  EXPECT_EQ(FindFormWindow(converter.pid(), "PdfToImageWindow"), nullptr);
  EXPECT_TRUE(converter.OpenedAddresses().empty());

  ASSERT_TRUE(ClickControl(FindControlWindow(update, "关闭")));
  EXPECT_EQ(converter.WaitForExit(), std::optional<DWORD>(0));
  ExpectEveryGlobalReleasedOnce(converter.ExitReport());
}

// The reply decides what the program downloads and runs: an update offer that comes over plain
// HTTP, from a server whose certificate nobody trusts, or through a redirect from the service down
// to plain HTTP, is not taken; the program starts as without an answer.
TEST(ConverterStart, AnOfferOverPlainHttpOrAnUntrustedCertificateIsNotTaken) {
  const ServiceAnswer offer = ServiceAnswer::UpdateOffer("2.6", "https://127.0.0.1:1/update.zip", "1");
  ServiceDouble plain(offer);
  const std::string plainQuery = plain.PlainBaseAddress() + QH_STARTUP_QUERY_PATH + "?" + QH_QUERY_KEY_CODE_NAME + "=x";
  struct Case {
    const char* what;
    std::function<std::string(const ServiceDouble&)> base;
    ServiceAnswer answer;
    size_t queries;   // the queries the service itself received
  } cases[] = {
      {"plain HTTP", [](const ServiceDouble& s) { return s.PlainBaseAddress(); }, offer, 0},
      {"untrusted certificate", [](const ServiceDouble& s) { return HttpsUrl(s.server(), "/", false); }, offer, 0},
      {"redirect to plain HTTP", [](const ServiceDouble& s) { return s.BaseAddress(); },
       ServiceAnswer::Redirect(plainQuery), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ServiceDouble service(c.answer);
    std::string base = c.base(service);
    ASSERT_NE(base.find("://"), std::string::npos) << "the HTTPS test front does not run";
    ConverterUnderTest converter(base);
    HWND main = converter.WaitForForm("MainWindow");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(FindFormWindow(converter.pid(), "UpdateWindow"), nullptr);
    ASSERT_TRUE(converter.WaitForOpenedAddresses(1));
    Sleep(kBrowserGraceMs);
    EXPECT_EQ(converter.OpenedAddresses(), (std::vector<std::string>{ProductPage(base)}));
    EXPECT_EQ(service.StartupQueries().size(), c.queries);
    CloseMainWindow(converter, main);
    EXPECT_EQ(converter.WaitForExit(), std::optional<DWORD>(0));
  }
}

// The program as shipped: its service name never resolves, so it must come up promptly with the
// main window and the product page under the build's own address.
TEST(ConverterStart, ShippedProgramWithoutItsServiceStartsPromptly) {
  DWORD start = GetTickCount();
  ConverterUnderTest converter("", false, true);
  HWND main = converter.WaitForForm("MainWindow");
  ASSERT_NE(main, nullptr);
  EXPECT_LT(GetTickCount() - start, 20000u) << "no user-visible wait for an unreachable service";
  ASSERT_TRUE(converter.WaitForOpenedAddresses(1));
  EXPECT_EQ(converter.OpenedAddresses(), (std::vector<std::string>{std::string(QH_SITE_BASE_URL) + kCodeName + "/"}));
  CloseMainWindow(converter, main);
  EXPECT_EQ(converter.WaitForExit(), std::optional<DWORD>(0));
}

// Nothing in the shipped program reads the test build's service address.
TEST(ConverterStart, ShippedProgramHasNoWayToRedirectItsService) {
  std::string path = ConverterUnderTest::ShippedProgramFolder() + "converter.exe";
  UniqueFile file(CreateFileW(AsWide(AnsiToUtf16(path)), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(file) << path;
  std::string bytes;
  char buffer[65536];
  DWORD read = 0;
  while (ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr) && read > 0) bytes.append(buffer, read);
  EXPECT_NE(bytes.find(QH_SITE_BASE_URL), std::string::npos);
  EXPECT_EQ(bytes.find("QH_TEST_SERVICE_ADDRESS"), std::string::npos);
  EXPECT_EQ(bytes.find("127.0.0.1"), std::string::npos);
}
