// The update road as a user takes it: the converter's test build against the service double
// offering an update whose package the HTTPS test front serves, the update window worked from
// outside, and update.exe finishing the job in the program folder.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "build_settings.h"
#include "converter/converter_test_support.h"
#include "foundation/files.h"
#include "setup/process_stop.h"
#include "tests/service_double.h"
#include "tests/test_zip.h"
#include "tests/window_drag_check.h"

namespace {

// The notice the converter shows after any failed download.
// ExpectFailureNoticeAndWindowLeftWithStop compares the box's text with it exactly, so a change of
// wording in the program has to be made here as well.
const char kDownloadFailed[] = "下载失败,请重试！";

// A package name of this test process alone: tests run side by side on one temporary folder.
std::string PackageName(const std::string& tag) {
  // For example, process 4242 with tag "road" gives "qh-update-4242-road.zip". The tag keeps the
  // tests of one process apart, and the process id keeps them apart from other test processes.
  return "qh-update-" + std::to_string(GetCurrentProcessId()) + "-" + tag + ".zip";
}

// The name is appended to GetTempFolder() directly, so that folder is expected to end with a
// separator, as RunFoldersOf assumes too.
std::string PackageInTemp(const std::string& name) { return GetTempFolder() + name; }

// The folders the converter made for its runs in the temporary folder ("qh" + its process id in
// 8 hex digits + "-" ...), each ending with "\".
std::vector<std::string> RunFoldersOf(DWORD pid) {
  char prefix[16];
  // "qh", 8 hex digits, "-" and the terminator take 12 of the 16 chars. For example, pid 0x1a2b
  // gives "qh00001a2b-", with lowercase digits from %x.
  snprintf(prefix, sizeof(prefix), "qh%08x-", static_cast<unsigned>(pid));
  std::vector<std::string> folders;
  WIN32_FIND_DATAA entry;
  UniqueFind search(FindFirstFileA((GetTempFolder() + prefix + "*").c_str(), &entry));
  // The folder list stays empty when the search handle is not valid, that is, when nothing
  // matches.
  if (!search) return folders;
  do {
    // The wildcard matches files as well as folders, so only directories are kept. The added "\"
    // lets callers append a file name directly, as StopDuringTheDownloadLeavesNoPartialPackage
    // does with runFolders[0] + name.
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) folders.push_back(GetTempFolder() + entry.cFileName + "\\");
  } while (FindNextFileA(search.get(), &entry));
  return folders;
}

std::string Binary(size_t size) {
  std::string bytes(size, '\0');
  // The seed is fixed, so each call with the same size returns the same bytes, and the test can
  // compare an unpacked file with the data it packed.
  unsigned value = 2718281;
  for (auto& byte : bytes) {
    // This is a linear congruential step, and unsigned overflow wraps modulo 2^32. The byte is
    // taken from bits 16 to 23 because the low bits of such a generator repeat after a short
    // period.
    value = value * 1103515245u + 12345u;
    byte = static_cast<char>(value >> 16);
  }
  return bytes;
}

// This must match the address the converter opens when it gives up on an update: the service's
// base address, then the code name and "/".
std::string ProductPage(const ServiceDouble& service) { return service.BaseAddress() + "pagecast/"; }

HWND Find(HWND form, const char* control) { return FindControlWindow(form, control); }

// The status label is read as text. It stays empty until a download starts, as the offer test
// checks.
std::string Status(HWND update) { return ReadControlText(Find(update, "更新状态")); }

HWND WaitForMessageBox(DWORD pid, DWORD timeoutMs = 20000) {
  HWND box = nullptr;
  WaitUntil([&] { return (box = FindMessageBox(pid)) != nullptr; }, timeoutMs);
  return box;
}

// rfind(prefix, 0) == 0 is a prefix test. For example, a target of "/files/qh-update-…" matches
// "/files/". All requests received so far are scanned, the startup query included.
bool Requested(const ServiceDouble& service, const std::string& prefix) {
  for (const ReceivedRequest& request : service.Requests()) {
    if (RequestTarget(request).rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// The status line's figures; false when the line is not of the timer's form.
struct StatusFigures {
  // The zero defaults are what a caller sees for any figure the parse does not reach.
  double doneMb = 0, totalMb = 0;
  int percent = 0, speed = 0;
};
// The line has the shape "<done>MB / <total>…MB   已完成：<percent>%   速度：<speed>K / 秒". Both anchors
// are checked before any number is read, but the figures can already be filled when the final
// suffix check returns false.
bool ReadStatusLine(const std::string& line, StatusFigures& figures) {
  size_t done = line.find("MB   已完成：");
  size_t speed = line.find("%   速度：");
  if (done == std::string::npos || speed == std::string::npos) return false;
  if (sscanf(line.c_str(), "%lfMB / %lf", &figures.doneMb, &figures.totalMb) != 2) return false;
  // atoi starts just past each anchor and stops at the first non-digit, so "85%" gives 85.
  figures.percent = atoi(line.c_str() + done + strlen("MB   已完成："));
  figures.speed = atoi(line.c_str() + speed + strlen("%   速度："));
  // The size check comes first: it keeps the unsigned subtraction from wrapping and keeps compare
  // from being given a start position past the end of the line.
  return line.size() > strlen("K / 秒") && line.compare(line.size() - strlen("K / 秒"), std::string::npos, "K / 秒") == 0;
}

// Every converter.exe still running from the folder: the one update.exe started.
std::vector<DWORD> ConvertersOf(const std::string& folder) {
  return FindProcessesByName(AnsiToUtf16("converter.exe", true), AnsiToUtf16(folder + "converter.exe", true), true);
}

void EndConvertersOf(const std::string& folder) {
  // Ending the processes is followed by waiting until none are listed any more, so no converter
  // from the folder outlives the test.
  TerminateProcessesOfFile("converter.exe", folder + "converter.exe", true);
  WaitUntil([&] { return ConvertersOf(folder).empty(); });
}

// After a failed download: the notice, then the window as the worker left it.
void ExpectFailureNoticeAndWindowLeftWithStop(const ConverterUnderTest& converter, HWND update) {
  // The wait is longer than the default because the download itself has to run until it fails.
  HWND box = WaitForMessageBox(converter.pid(), 30000);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(MessageBoxText(box), kDownloadFailed);
  // On a message box, ReadControlText gives the box's title.
  EXPECT_EQ(ReadControlText(box), "信息：");
  ASSERT_TRUE(PressDialogButtonId(box, IDOK));
  // The checks below wait until the box is gone, so they see the window as the worker left it, not
  // behind the notice.
  ASSERT_TRUE(WaitUntil([&] { return FindMessageBox(converter.pid()) == nullptr; }));
  // A failed download does not end the program: only 停止更新 stays visible, and the start button, the
  // close button and 图片框1 stay hidden.
  EXPECT_TRUE(converter.Running());
  EXPECT_TRUE(IsWindowVisible(Find(update, "停止更新")));
  EXPECT_FALSE(IsWindowVisible(Find(update, "立即更新")));
  EXPECT_FALSE(IsWindowVisible(Find(update, "关闭")));
  EXPECT_FALSE(IsWindowVisible(Find(update, "图片框1")));
}

void StopAndExpectProductPageAndEnd(const ConverterUnderTest& converter, const ServiceDouble& service, HWND update) {
  // Stopping ends the program with code 0 and opens exactly one page, the product page.
  ASSERT_TRUE(ClickControl(Find(update, "停止更新")));
  EXPECT_EQ(converter.WaitForExit(), std::optional<DWORD>(0));
  ASSERT_TRUE(converter.WaitForOpenedAddresses(1));
  EXPECT_EQ(converter.OpenedAddresses(), std::vector<std::string>{ProductPage(service)});
}

}  // namespace

TEST(UpdateWindowOffer, LabelsNameTheProductAndBothVersionsAndTheStatusStaysEmpty) {
  struct Case {
    const char* what;
    ServiceAnswer answer;
    std::string offered;
  } cases[] = {
      {"with a version", ServiceAnswer::UpdateOffer("2.6", "https://localhost:1/u.zip", "0"), "更新版本：2.6"},
      {"without a version", ServiceAnswer::Json(std::string("{\"") + QH_UPDATE_FLAG_MEMBER + "\":\"1\"}"), "更新版本："},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ServiceDouble service(c.answer);
    ConverterUnderTest converter(service.BaseAddress());
    HWND update = converter.WaitForForm("UpdateWindow");
    ASSERT_NE(update, nullptr);
    // The current version comes from the test build, 2.5, the same as kVersion in the start tests.
    EXPECT_EQ(ReadControlText(Find(update, "标签_软件名称")), std::string("软件名称：") + QH_PRODUCT_NAME_TEXT);
    EXPECT_EQ(ReadControlText(Find(update, "标签_当前版本")), "当前版本：2.5");
    EXPECT_EQ(ReadControlText(Find(update, "标签_更新版本")), c.offered);
    // The timer has ticked at least once.
    Sleep(1500);
    EXPECT_EQ(Status(update), "");
    // PBM_GETPOS returns the progress bar's position, which must still be 0 while no download
    // runs.
    EXPECT_EQ(SendMessageW(Find(update, "进度条"), PBM_GETPOS, 0, 0), 0);
    EXPECT_TRUE(IsWindowVisible(Find(update, "立即更新")));
    EXPECT_TRUE(IsWindowVisible(Find(update, "关闭")));
    ASSERT_TRUE(ClickControl(Find(update, "关闭")));
    EXPECT_EQ(converter.WaitForExit(), std::optional<DWORD>(0));
    EXPECT_TRUE(converter.OpenedAddresses().empty());
  }
}

// The title bar drags the window, one move per press: the move ends when the button comes up.
TEST(UpdateWindowOffer, TheTitleBarDragsTheWindowOncePerPress) {
  ServiceDouble service(ServiceAnswer::UpdateOffer("2.6", "https://localhost:1/u.zip", "0"));
  ConverterUnderTest converter(service.BaseAddress());
  HWND update = converter.WaitForForm("UpdateWindow");
  ASSERT_NE(update, nullptr);
  // Right of the title, left of 关闭.
  ExpectOneMovePerPress(update, Find(update, "图片框_标题栏"), POINT{300, 20});
}

TEST(UpdateRoad, PackageIsUnpackedAndUpdaterPutsItInPlaceAndStartsTheNewConverter) {
  // This answer only lets the service start so that HttpsUrl has a server. SetAnswer replaces it
  // once the package address is known.
  ServiceDouble service(ServiceAnswer::Flag("\"0\""));
  std::string name = PackageName("road");
  std::string url = HttpsUrl(service.server(), "/files/" + name);
  // HttpsUrl returns an empty address when the HTTPS front does not run.
  ASSERT_FALSE(url.empty()) << "the HTTPS test front does not run";
  service.SetAnswer(ServiceAnswer::UpdateOffer("2.6", url, "0"));
  TestFolder work;
  // The data is 1536 KiB, 1572864 bytes.
  std::string data = Binary(1536 * 1024);
  ASSERT_TRUE(WriteZip(work / "package.zip", {{"说明.txt", "version 2.6"}, {"数据/新.bin", data, false, true}}));
  std::string package = ReadWholeFile(work / "package.zip");
  // In pieces, so that the download spans several ticks of the window's timer.
  ScriptedResponse response = Reply(200, package);
  // The package is somewhat over 1.5 MiB, so at 64 KiB a piece it takes about 25 pieces. At 150 ms
  // each, that is roughly 3.75 s in all.
  response.pieceSize = 65536;
  response.pauseMs = 150;
  service.AddResponse("files/" + name, response);

  // A file of the user's under the package's name in the temporary folder, and what an earlier
  // update left in "tmp": neither is the package this run downloads.
  ASSERT_TRUE(WriteWholeFile(PackageInTemp(name), ByteArray{'m', 'i', 'n', 'e'}));
  // With ownProgramFolder the converter runs from a copy, because update.exe rewrites the program
  // folder. The copy lies under the test folder's "program", so the writes below reach it.
  ConverterUnderTest converter(service.BaseAddress(), true);
  std::string folder = converter.programFolder();
  converter.folder().Write("program\\说明.txt", "version 2.5");
  converter.folder().Write("program\\tmp\\旧.txt", "left over");
  HWND update = converter.WaitForForm("UpdateWindow");
  ASSERT_NE(update, nullptr);
  ASSERT_TRUE(ClickControl(Find(update, "立即更新")));

  // The status line moves while the package comes in.
  std::vector<StatusFigures> seen;
  // Only readings whose done size grows are kept. Polling stops after two of them, or earlier if
  // the converter has already ended.
  WaitUntil([&] {
    StatusFigures figures;
    if (ReadStatusLine(Status(update), figures) && figures.doneMb > 0 &&
        (seen.empty() || figures.doneMb > seen.back().doneMb)) {
      seen.push_back(figures);
    }
    return seen.size() >= 2 || !converter.Running();
  }, 30000);
  ASSERT_GE(seen.size(), 2u);
  // The expected total is rounded to hundredths the way the status line shows it. For example,
  // 1600000 bytes is 1.5259 MB, which shows as 1.53. EXPECT_EQ then relies on sscanf reading back
  // that same rounded value.
  double totalMb = std::round(package.size() / 1048576.0 * 100) / 100;
  for (const StatusFigures& figures : seen) {
    EXPECT_EQ(figures.totalMb, totalMb);
    EXPECT_LE(figures.doneMb, totalMb);
    // The percent comes from the bytes, the shown size is rounded.
    EXPECT_NEAR(figures.percent, figures.doneMb * 100 / totalMb, 1.5);
    EXPECT_GT(figures.speed, 0);
  }

  // The converter ends by itself once the download is through, leaving the rest to update.exe.
  EXPECT_EQ(converter.WaitForExit(30000), std::optional<DWORD>(0));
  // The user's file under the package's name must still hold "mine"; it is then deleted so that it
  // does not stay in the temporary folder.
  EXPECT_EQ(ReadWholeFile(PackageInTemp(name)), "mine");
  DeleteFileW(AsWide(AnsiToUtf16(PackageInTemp(name))));
  EXPECT_TRUE(RunFoldersOf(converter.pid()).empty());
  // update.exe works after the converter has ended, so the new content has to be waited for.
  ASSERT_TRUE(WaitUntil([&] { return ReadWholeFile(folder + "说明.txt") == "version 2.6"; }, 30000));
  EXPECT_EQ(ReadWholeFile(folder + "数据\\新.bin"), data);
  // A file left in "tmp" must not be moved into the program folder, and "tmp" itself must go.
  EXPECT_FALSE(FileExists(folder + "旧.txt"));
  EXPECT_TRUE(WaitUntil([&] { return !IsDirectory(folder + "tmp"); }));

  // The converter update.exe started is this folder's, and offers the update again.
  std::vector<DWORD> restarted;
  // The service still offers 2.6, so the converter that was started again shows its update window
  // once more.
  ASSERT_TRUE(WaitUntil([&] { return !(restarted = ConvertersOf(folder)).empty(); }, 20000));
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(FindFormWindow(restarted[0], "UpdateWindow")); }, 30000));
  EndConvertersOf(folder);
}

TEST(UpdateRoad, FailedDownloadsLeaveTheWindowWithStopWhichOpensTheProductPageAndEnds) {
  const std::string name = PackageName("fail");
  const std::string files = "/files/";
  struct Case {
    const char* what;
    std::function<std::string(ServiceDouble&)> offer;   // serves what it needs; the package address
    bool serverAsked;                                   // the download reached the server
  } cases[] = {
      {"not found", [&](ServiceDouble& s) { return HttpsUrl(s.server(), files + name); }, true},
      {"cut off",
       [&](ServiceDouble& s) {
         std::string body = Binary(200000);
         ScriptedResponse response = Reply(200, body);
         // dropAfter counts from the start of response.bytes. Subtracting half the body cuts the
         // connection with the last 100000 of its 200000 bytes unsent.
         response.dropAfter = response.bytes.size() - body.size() / 2;
         s.AddResponse("files/" + name, response);
         return HttpsUrl(s.server(), files + name);
       },
       true},
      {"http address",
       [&](ServiceDouble& s) {
         s.AddFile("files/" + name, Binary(1000));
         // A plain http package address must be refused before any request goes out, so
         // serverAsked is false.
         return s.server().Url(files + name);
       },
       false},
      {"query in the name",
       [&](ServiceDouble& s) {
         s.AddFile("files/" + name, Binary(1000));
         return HttpsUrl(s.server(), files + name + "?x=1");
       },
       false},
      {"path in the name", [&](ServiceDouble& s) { return HttpsUrl(s.server(), files + "..\\x"); }, false},
      {"untrusted certificate",
       [&](ServiceDouble& s) {
         s.AddFile("files/" + name, Binary(1000));
         // The false argument gives an address whose certificate the converter does not trust.
         return HttpsUrl(s.server(), files + name, false);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ServiceDouble service(ServiceAnswer::Flag("\"0\""));
    std::string url = c.offer(service);
    // An address without "://" means HttpsUrl found no HTTPS front.
    ASSERT_NE(url.find("://"), std::string::npos) << "the HTTPS test front does not run";
    service.SetAnswer(ServiceAnswer::UpdateOffer("2.6", url, "0"));
    ConverterUnderTest converter(service.BaseAddress());
    HWND update = converter.WaitForForm("UpdateWindow");
    ASSERT_NE(update, nullptr);
    ASSERT_TRUE(ClickControl(Find(update, "立即更新")));
    ExpectFailureNoticeAndWindowLeftWithStop(converter, update);
    EXPECT_EQ(Requested(service, files), c.serverAsked);
    // No case may leave a package in the temporary folder, nor a run folder.
    EXPECT_FALSE(FileExists(PackageInTemp(name)));
    EXPECT_TRUE(RunFoldersOf(converter.pid()).empty());
    EXPECT_TRUE(converter.OpenedAddresses().empty());
    StopAndExpectProductPageAndEnd(converter, service, update);
  }
}

TEST(UpdateRoad, DamagedPackageLeavesTheProgramFolderUnchanged) {
  ServiceDouble service(ServiceAnswer::Flag("\"0\""));
  std::string name = PackageName("damaged");
  TestFolder work;
  ASSERT_TRUE(WriteZip(work / "package.zip", {{"说明.txt", "version 2.6"}, {"数据/新.bin", Binary(300000)}}));
  std::string package = ReadWholeFile(work / "package.zip");
  // The entries' data overwritten in the middle: the headers still read, the content does not.
  for (size_t i = 200; i < 2000 && i < package.size(); ++i) package[i] = static_cast<char>(i * 7);
  service.AddFile("files/" + name, package);
  service.SetAnswer(ServiceAnswer::UpdateOffer("2.6", HttpsUrl(service.server(), "/files/" + name), "0"));

  ConverterUnderTest converter(service.BaseAddress(), true);
  std::string folder = converter.programFolder();
  converter.folder().Write("program\\说明.txt", "version 2.5");
  HWND update = converter.WaitForForm("UpdateWindow");
  ASSERT_NE(update, nullptr);
  ASSERT_TRUE(ClickControl(Find(update, "立即更新")));
  ExpectFailureNoticeAndWindowLeftWithStop(converter, update);
  EXPECT_TRUE(Requested(service, "/files/"));
  // Neither a "tmp" folder nor the package's "数据" folder may appear, and the old 说明.txt must keep
  // its text.
  EXPECT_FALSE(IsDirectory(folder + "tmp"));
  EXPECT_TRUE(RunFoldersOf(converter.pid()).empty());
  EXPECT_EQ(ReadWholeFile(folder + "说明.txt"), "version 2.5");
  EXPECT_FALSE(IsDirectory(folder + "数据"));
  StopAndExpectProductPageAndEnd(converter, service, update);
  // The extra second gives an updater time to act if one had been started; the checks then show
  // that none ran.
  Sleep(1000);
  EXPECT_TRUE(ConvertersOf(folder).empty());
  EXPECT_EQ(ReadWholeFile(folder + "说明.txt"), "version 2.5");
}

TEST(UpdateRoad, StopDuringTheDownloadLeavesNoPartialPackage) {
  ServiceDouble service(ServiceAnswer::Flag("\"0\""));
  std::string name = PackageName("stop");
  // 4 MiB in pieces of 32 KiB with 200 ms between them makes 128 pieces, about 25.6 s, so the stop
  // lands in the middle of the download.
  ScriptedResponse response = Reply(200, Binary(4 * 1024 * 1024));
  response.pieceSize = 32768;
  response.pauseMs = 200;
  service.AddResponse("files/" + name, response);
  service.SetAnswer(ServiceAnswer::UpdateOffer("2.6", HttpsUrl(service.server(), "/files/" + name), "0"));

  ConverterUnderTest converter(service.BaseAddress());
  HWND update = converter.WaitForForm("UpdateWindow");
  ASSERT_NE(update, nullptr);
  ASSERT_TRUE(ClickControl(Find(update, "立即更新")));
  ASSERT_TRUE(WaitUntil([&] {
    StatusFigures figures;
    return ReadStatusLine(Status(update), figures) && figures.doneMb > 0;
  }, 30000));
  // The package comes into a folder of this run, held: nobody else can write, delete or rename it,
  // nor rename its folder.
  std::vector<std::string> runFolders = RunFoldersOf(converter.pid());
  // Exactly one run folder is expected for this process.
  ASSERT_EQ(runFolders.size(), 1u);
  std::string package = runFolders[0] + name;
  ASSERT_TRUE(FileExists(package));
  EXPECT_FALSE(FileExists(PackageInTemp(name)));
  std::wstring widePackage = AsWide(AnsiToUtf16(package));
  // Opening for writing must fail even while every share mode is offered; only the converter's own
  // hold can refuse it.
  UniqueFile writer(CreateFileW(widePackage.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  EXPECT_FALSE(writer);
  EXPECT_FALSE(DeleteFileW(widePackage.c_str()));
  EXPECT_FALSE(MoveFileW(widePackage.c_str(), (widePackage + L".moved").c_str()));
  // The trailing "\" is dropped so that MoveFileW is given the folder's own name.
  std::wstring wideFolder = AsWide(AnsiToUtf16(runFolders[0].substr(0, runFolders[0].size() - 1)));
  EXPECT_FALSE(MoveFileW(wideFolder.c_str(), (wideFolder + L"x").c_str()));
  StopAndExpectProductPageAndEnd(converter, service, update);
  // The package goes with its holder when the program ends.
  EXPECT_TRUE(WaitUntil([&] { return !FileExists(package); }, 5000));
  // This removes the run folder if it was left behind empty; RemoveDirectoryW leaves a folder that
  // is not empty in place.
  RemoveDirectoryW(wideFolder.c_str());
}

TEST(UpdateRoad, CloseRequestsEndTheProgramOnlyForAForcedUpdate) {
  struct Case {
    const char* what;
    const char* forceUpdate;
    bool closeButton;   // 关闭 rather than a close request of the system (Alt+F4)
    bool notice;        // the notice, the product page and the end
  } cases[] = {
      {"forced, Alt+F4", "1", false, true},
      {"not forced, Alt+F4", "0", false, false},
      {"forced, close button", "1", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ServiceDouble service(ServiceAnswer::UpdateOffer("2.6", "https://localhost:1/u.zip", c.forceUpdate));
    ConverterUnderTest converter(service.BaseAddress());
    HWND update = converter.WaitForForm("UpdateWindow");
    ASSERT_NE(update, nullptr);
    if (c.closeButton) {
      ASSERT_TRUE(ClickControl(Find(update, "关闭")));
    } else {
      // Posting SC_CLOSE is the same close request Alt+F4 sends.
      ASSERT_TRUE(PostMessageW(update, WM_SYSCOMMAND, SC_CLOSE, 0));
    }
    if (c.notice) {
      HWND box = WaitForMessageBox(converter.pid());
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(MessageBoxText(box), "需要升级后才能继续使用，关闭将退出程序。");
      EXPECT_EQ(ReadControlText(box), "提示");
      ASSERT_TRUE(PressDialogButtonId(box, IDOK));
      EXPECT_EQ(converter.WaitForExit(), std::optional<DWORD>(0));
      ASSERT_TRUE(converter.WaitForOpenedAddresses(1));
      EXPECT_EQ(converter.OpenedAddresses(), std::vector<std::string>{ProductPage(service)});
    } else if (c.closeButton) {
      EXPECT_EQ(converter.WaitForExit(), std::optional<DWORD>(0));
      Sleep(1500);
      EXPECT_TRUE(converter.OpenedAddresses().empty());
    } else {
      // A close request for an update that is not forced changes nothing: there is no box, the
      // window stays, and the program keeps running.
      Sleep(1500);
      EXPECT_TRUE(converter.Running());
      EXPECT_EQ(FindMessageBox(converter.pid()), nullptr);
      EXPECT_TRUE(IsWindowVisible(update));
      EXPECT_TRUE(converter.OpenedAddresses().empty());
      ASSERT_TRUE(ClickControl(Find(update, "关闭")));
      EXPECT_EQ(converter.WaitForExit(), std::optional<DWORD>(0));
    }
  }
}
