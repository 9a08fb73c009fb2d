// End-to-end tests of the converter: ConverterUnderTest starts the converter's test build (the
// real program, built from the same sources, whose only difference is the service address) in the
// test bed and ends it again after the test.
//
//   ServiceDouble service(ServiceAnswer::Flag("\"0\""));        // tests/service_double.h
//   ConverterUnderTest converter(service.BaseAddress());        // "" = no service answers
//   HWND main = converter.WaitForForm("MainWindow");            // driver/automation.h works it
//   converter.WaitForOpenedAddresses(1);                        // pages opened "in the browser"
//   converter.OpenedAddresses();                                // {"https://localhost:.../~.../pagecast/"}
//   converter.WaitForExit();                                    // the exit code, after a normal end
//   converter.ExitReport();                                     // "ProductName=1\r\n..." per global
//   WaitUntil([&] { return ...; });                             // wait for conditions, not fixed sleeps
//
// Web addresses: the test prefix opens http and https addresses with tests/browser_recorder.exe,
// which writes each one to a log of this object (QH_BROWSER_LOG); no real browser ever starts.
// The test build runs from build/<triplet>/test-program/ beside pdf.exe and PDFCore.dll, with
// that folder as its working folder; with ownProgramFolder it runs from a private copy of the
// folder instead, for runs that write into the program folder. The exit report comes from the
// test build only.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "driver/automation.h"
#include "foundation/files.h"
#include "foundation/handles.h"
#include "foundation/text.h"
#include "runtime/runtime.h"
#include "tests/test_folder.h"
#include "tests/wait_until.h"

class ConverterUnderTest {
 public:
  // shippedBuild: the program folder users get, whose converter.exe asks the build's own service
  // address (serviceAddress is then ignored).
  explicit ConverterUnderTest(const std::string& serviceAddress, bool ownProgramFolder = false,
                              bool shippedBuild = false) {
    programFolder_ = shippedBuild ? ShippedProgramFolder() : TestProgramFolder();
    if (ownProgramFolder) programFolder_ = CopyFolder(programFolder_, folder_.MakeFolder("program") + "\\");
    browserLog_ = folder_ / "browser.log";
    exitReport_ = folder_ / "exit-report.txt";
    SetEnvironmentVariableA("QH_TEST_SERVICE_ADDRESS", serviceAddress.empty() ? nullptr : serviceAddress.c_str());
    SetEnvironmentVariableW(L"QH_BROWSER_LOG", AsWide(AnsiToUtf16(browserLog_)));
    Start();
  }
  ~ConverterUnderTest() {
    if (process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
      TerminateProcess(process_.get(), 99);
      WaitForSingleObject(process_.get(), 5000);
    }
  }
  ConverterUnderTest(const ConverterUnderTest&) = delete;
  ConverterUnderTest& operator=(const ConverterUnderTest&) = delete;

  // build/<triplet>/test-program/ and build/<triplet>/program/, found from the test program's own
  // folder.
  static std::string TestProgramFolder() { return BuildFolder("test-program"); }
  static std::string ShippedProgramFolder() { return BuildFolder("program"); }

  bool started() const { return static_cast<bool>(process_); }
  DWORD pid() const { return pid_; }
  HANDLE process() const { return process_.get(); }
  const std::string& programFolder() const { return programFolder_; }   // ends with "\"
  const TestFolder& folder() const { return folder_; }                  // this test's own files

  // The form's window once it is shown (a form carries its name a moment before it shows); null
  // when the converter ends or is idle for quietMs first (tests/wait_until.h).
  HWND WaitForForm(const std::string& form, DWORD quietMs = 30000) const {
    HWND window = nullptr;
    WaitWhileItWorks(process_.get(), [&] { return (window = FindFormWindow(pid_, form)) && IsWindowVisible(window); },
                     quietMs);
    return window && IsWindowVisible(window) ? window : nullptr;
  }
  bool Running() const { return process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }
  // The exit code once the program has ended; nothing when it still runs after the time.
  std::optional<DWORD> WaitForExit(DWORD timeoutMs = 15000) const {
    if (!process_ || WaitForSingleObject(process_.get(), timeoutMs) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_.get(), &code);
    return code;
  }
  // What the test build wrote at a normal end: one "global=times released" line per global.
  std::string ExitReport() const { return ReadWholeFile(exitReport_); }

  // The addresses opened in the browser so far, in order (UTF-8, as given).
  std::vector<std::string> OpenedAddresses() const {
    std::vector<std::string> lines;
    std::string log = ReadWholeFile(browserLog_);
    for (size_t start = 0; start < log.size();) {
      size_t end = log.find("\r\n", start);
      if (end == std::string::npos) break;
      lines.push_back(log.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }
  bool WaitForOpenedAddresses(size_t count, DWORD timeoutMs = 15000) const {
    return WaitUntil([&] { return OpenedAddresses().size() >= count; }, timeoutMs);
  }

 private:
  void Start() {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    UniqueFile report(CreateFileW(AsWide(AnsiToUtf16(exitReport_)), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    std::wstring command = L"\"" + std::wstring(AsWide(AnsiToUtf16(programFolder_ + "converter.exe"))) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = report.get();
    startup.hStdError = report.get();
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        AsWide(AnsiToUtf16(programFolder_)), &startup, &info)) {
      return;
    }
    process_.reset(info.hProcess);
    CloseHandle(info.hThread);
    pid_ = info.dwProcessId;
  }

  static std::string BuildFolder(const std::string& name) {
    std::string relative = ProgramFolder() + "..\\" + name + "\\";
    wchar_t full[MAX_PATH * 2] = {};
    DWORD length = GetFullPathNameW(AsWide(AnsiToUtf16(relative)), ARRAYSIZE(full), full, nullptr);
    return length && length < ARRAYSIZE(full) ? Utf16ToAnsi(WideTextToBytes(full)) : relative;
  }

  static std::string CopyFolder(const std::string& from, const std::string& to) {
    TextArray names;
    FindFiles(from, "*.*", &names);
    for (const std::string& name : names) {
      CopyFileW(AsWide(AnsiToUtf16(from + name)), AsWide(AnsiToUtf16(to + name)), FALSE);
    }
    return to;
  }

  TestFolder folder_;
  std::string programFolder_;
  std::string browserLog_;
  std::string exitReport_;
  UniqueHandle process_;
  DWORD pid_ = 0;
};
