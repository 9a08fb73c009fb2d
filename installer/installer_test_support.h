// End-to-end tests of the installer: InstallerUnderTest copies the shipped installer.exe (or its
// test build, which fetches the .NET Framework installer from QH_TEST_DOTNET_URL) into a test
// folder, optionally with another configuration or package written into its resources the way a
// maker would, starts it in the test bed, and ends it again after the test.
//
//   InstallerUnderTest installer(InstallerUnderTest::Shipped());
//   HWND main = installer.WaitForForm("InstallerMainWindow");   // driver/automation.h works it
//   installer.Page();                                            // the page 选择夹1 shows
//
// The resources and files the tests read back are read here with the system's own calls and a
// ZIP directory reader of this file, never with the installer's code.
#pragma once

#include <windows.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "driver/automation.h"
#include "foundation/files.h"
#include "foundation/handles.h"
#include "foundation/json_document.h"
#include "foundation/run_folder.h"
#include "foundation/text.h"
#include "runtime/runtime.h"
#include "setup/setup_cipher.h"
#include "tests/test_folder.h"
#include "tests/wait_until.h"

inline std::wstring Wide(const std::string& text) { return AsWide(AnsiToUtf16(text)); }
inline std::string Ansi(const std::wstring& text) { return Utf16ToAnsi(WideTextToBytes(text.c_str())); }

// A run folder of an installer's attempt (in the system's temporary folder): "qh", the process id
// in 8 hexadecimal digits, "-" and 16 more.
inline bool IsRunFolderName(const std::string& name) {
  if (name.size() != 27 || name.compare(0, 2, "qh") != 0 || name[10] != '-') return false;
  return name.find_first_not_of("0123456789abcdef", 2) == 10 &&
         name.find_first_not_of("0123456789abcdef", 11) == std::string::npos;
}

inline bool PathExists(const std::string& path) {
  return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline ByteArray ReadBytes(const std::string& path) {
  UniqueFile file(CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ByteArray bytes;
  unsigned char buffer[65536];
  DWORD read = 0;
  while (file && ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr) && read > 0) {
    bytes.insert(bytes.end(), buffer, buffer + read);
  }
  return bytes;
}

// build/<triplet>/NAME/, found from the test program's folder (build/<triplet>/installer/).
inline std::string BuildFolder(const std::string& name) {
  std::string relative = ProgramFolder() + "..\\" + name + "\\";
  wchar_t full[MAX_PATH * 2] = {};
  DWORD length = GetFullPathNameW(Wide(relative).c_str(), ARRAYSIZE(full), full, nullptr);
  return length && length < ARRAYSIZE(full) ? Ansi(full) : relative;
}

// A resource of another program file, read as data.
inline ByteArray ResourceOf(const std::string& program, const wchar_t* name, const wchar_t* type) {
  UniqueModule module(LoadLibraryExW(Wide(program).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  if (!module) return {};
  HRSRC found = FindResourceW(module.get(), name, type);
  if (!found) return {};
  HGLOBAL loaded = LoadResource(module.get(), found);
  auto* data = static_cast<const unsigned char*>(loaded ? LockResource(loaded) : nullptr);
  DWORD size = SizeofResource(module.get(), found);
  return data ? ByteArray(data, data + size) : ByteArray();
}

// The entry names of a ZIP archive, from its central directory, in archive order.
inline std::vector<std::string> ZipEntryNames(const ByteArray& zip) {
  std::vector<std::string> names;
  auto u16 = [&](size_t at) { return static_cast<size_t>(zip[at] | (zip[at + 1] << 8)); };
  auto u32 = [&](size_t at) { return static_cast<size_t>(u16(at) | (u16(at + 2) << 16)); };
  if (zip.size() < 22) return names;
  size_t end = zip.size() - 22;
  while (end > 0 && u32(end) != 0x06054b50) --end;
  if (u32(end) != 0x06054b50) return names;
  size_t count = u16(end + 10);
  size_t at = u32(end + 16);
  for (size_t i = 0; i < count && at + 46 <= zip.size() && u32(at) == 0x02014b50; ++i) {
    size_t nameLength = u16(at + 28);
    names.emplace_back(reinterpret_cast<const char*>(zip.data() + at + 46), nameLength);
    at += 46 + nameLength + u16(at + 30) + u16(at + 32);
  }
  return names;
}

// Where a shortcut points, as the shell reads it.
inline std::string ShortcutTarget(const std::string& link) {
  ComScope com;
  ComPtr<IShellLinkW> shellLink;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, shellLink.put_void()))) {
    return {};
  }
  ComPtr<IPersistFile> file = shellLink.As<IPersistFile>();
  if (!file || FAILED(file->Load(Wide(link).c_str(), STGM_READ))) return {};
  wchar_t target[MAX_PATH * 2] = {};
  if (FAILED(shellLink->GetPath(target, ARRAYSIZE(target), nullptr, SLGP_RAWPATH))) return {};
  return Ansi(target);
}

inline std::string SpecialFolder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  return SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)) ? Ansi(path) : std::string();
}

inline std::string EnvironmentText(const char* name) {
  wchar_t value[MAX_PATH * 2] = {};
  DWORD length = GetEnvironmentVariableW(Wide(name).c_str(), value, ARRAYSIZE(value));
  return length && length < ARRAYSIZE(value) ? Ansi(value) : std::string();
}

// A registry text value under HKEY_LOCAL_MACHINE (nothing when missing).
inline std::optional<std::string> MachineText(const std::string& key, const std::string& name) {
  wchar_t value[1024] = {};
  DWORD size = sizeof(value) - sizeof(wchar_t);
  if (RegGetValueW(HKEY_LOCAL_MACHINE, Wide(key).c_str(), Wide(name).c_str(), RRF_RT_REG_SZ, nullptr, value, &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  return Ansi(value);
}

// The processes running a program file, by full image path.
inline std::vector<DWORD> ProcessesRunning(const std::string& program) {
  std::vector<DWORD> found;
  std::wstring wanted = Wide(program);
  UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
    UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
    wchar_t image[MAX_PATH * 2] = {};
    DWORD size = ARRAYSIZE(image);
    if (process && QueryFullProcessImageNameW(process.get(), 0, image, &size) &&
        CompareStringOrdinal(image, -1, wanted.c_str(), -1, TRUE) == CSTR_EQUAL) {
      found.push_back(entry.th32ProcessID);
    }
  }
  return found;
}

// The file name of the process that started pid; empty when unknown.
inline std::string StarterName(DWORD pid) {
  UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  DWORD parent = 0;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ProcessID == pid) parent = entry.th32ParentProcessID;
  }
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
    if (parent != 0 && entry.th32ProcessID == parent) return Ansi(entry.szExeFile);
  }
  return {};
}

inline void EndProcess(DWORD pid) {
  UniqueHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid));
  if (!process) return;
  TerminateProcess(process.get(), 0);
  WaitForSingleObject(process.get(), 5000);
}

// The program's standard handles go to NUL: under Wine a child otherwise holds the test's output
// pipe, and so do the programs it starts (the installed converter, the command interpreter the
// remover leaves), which keeps the test runner waiting after the test has ended.
inline UniqueHandle StartProgram(const std::string& program, DWORD* pid = nullptr) {
  std::wstring command = L"\"" + Wide(program) + L"\"";
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  UniqueFile nul(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr));
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nul.get();
  startup.hStdOutput = nul.get();
  startup.hStdError = nul.get();
  PROCESS_INFORMATION info{};
  std::wstring folder = Wide(GetDirectoryPart(program));
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(), &startup, &info)) {
    return {};
  }
  CloseHandle(info.hThread);
  if (pid) *pid = info.dwProcessId;
  return UniqueHandle(info.hProcess);
}

// A message box of the process with that title.
inline HWND WaitForBox(DWORD pid, const std::string& title, DWORD timeoutMs = 20000) {
  HWND box = nullptr;
  WaitUntil(
      [&] {
        box = FindMessageBox(pid);
        if (!box) return false;
        wchar_t caption[128] = {};
        GetWindowTextW(box, caption, ARRAYSIZE(caption));
        return Ansi(caption) == title;
      },
      timeoutMs);
  return box;
}

inline void DiscardResourceUpdate(HANDLE update) noexcept { EndUpdateResourceW(update, TRUE); }
using UniqueResourceUpdate = UniqueOwner<HandleTraits<HANDLE, NullValue<HANDLE>, DiscardResourceUpdate>>;

class InstallerUnderTest {
 public:
  static std::string Shipped() { return BuildFolder("dist") + "installer.exe"; }
  static std::string TestBuild() { return BuildFolder("test-installer") + "installer.exe"; }

  // program: the installer to copy; fileName: the copy's name (the Wine version setting goes by
  // it); config and package: resources "102" (already enciphered) and "103" put in instead.
  explicit InstallerUnderTest(const std::string& program, const std::string& fileName = "installer.exe",
                              const std::optional<ByteArray>& config = std::nullopt,
                              const std::optional<ByteArray>& package = std::nullopt)
      : path_(folder_.MakeFolder("安装程序") + "\\" + fileName) {
    copied_ = CopyFileW(Wide(program).c_str(), Wide(path_).c_str(), FALSE) != FALSE;
    if (config) copied_ = copied_ && Replace(L"102", *config);
    if (package) copied_ = copied_ && Replace(L"103", *package);
    SetEnvironmentVariableW(L"QH_BROWSER_LOG", Wide(folder_ / "browser.log").c_str());
  }
  ~InstallerUnderTest() {
    if (process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
      TerminateProcess(process_.get(), 99);
      WaitForSingleObject(process_.get(), 5000);
    }
  }
  InstallerUnderTest(const InstallerUnderTest&) = delete;
  InstallerUnderTest& operator=(const InstallerUnderTest&) = delete;

  bool Start() {
    if (copied_) process_ = StartProgram(path_, &pid_);
    return static_cast<bool>(process_);
  }
  DWORD pid() const { return pid_; }
  const std::string& path() const { return path_; }
  const TestFolder& folder() const { return folder_; }
  bool Running() const { return process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }
  bool WaitForExit(DWORD timeoutMs = 15000) const {
    return process_ && WaitForSingleObject(process_.get(), timeoutMs) == WAIT_OBJECT_0;
  }

  HWND WaitForForm(const std::string& form, DWORD quietMs = 30000) const {
    HWND window = nullptr;
    WaitWhileItWorks(process_.get(), [&] { return (window = FindFormWindow(pid_, form)) && IsWindowVisible(window); },
                     quietMs);
    return window && IsWindowVisible(window) ? window : nullptr;
  }
  HWND Main() const { return FindFormWindow(pid_, "InstallerMainWindow"); }
  HWND ControlOf(const std::string& name) const { return FindControlWindow(Main(), name); }
  int Page() const { return static_cast<int>(SendMessageW(ControlOf("选择夹1"), TCM_GETCURSEL, 0, 0)); }
  bool WaitForPage(int page, DWORD timeoutMs = 60000) const {
    return WaitUntil([&] { return Page() == page; }, timeoutMs);
  }
  bool Click(const std::string& control) const {
    HWND window = ControlOf(control);
    return window && ClickControl(window);
  }
  // The prompt dialog's message, answered with the button of that caption ("" closes it without
  // either button); empty when no dialog came.
  std::string AnswerPrompt(const std::string& button) const {
    HWND dialog = WaitForForm("PromptDialog", 20000);
    if (!dialog) return {};
    std::string message = ReadControlText(FindControlWindow(dialog, "信息标签"));
    if (button.empty()) {
      PostMessageW(dialog, WM_CLOSE, 0, 0);
    } else {
      ClickControl(FindControlWindow(dialog, button));
    }
    WaitUntil([&] { return !IsWindow(dialog); });
    return message;
  }

 private:
  bool Replace(const wchar_t* name, const ByteArray& data) {
    UniqueResourceUpdate update(BeginUpdateResourceW(Wide(path_).c_str(), FALSE));
    if (!update) return false;
    if (!UpdateResourceW(update.get(), L"SYSTEM", name, 0, const_cast<unsigned char*>(data.data()),
                         static_cast<DWORD>(data.size()))) {
      return false;
    }
    return EndUpdateResourceW(update.release(), FALSE) != FALSE;
  }

  TestFolder folder_;
  std::string path_;
  bool copied_ = false;
  UniqueHandle process_;
  DWORD pid_ = 0;
};

inline std::string UniqueName(const std::string& what) { return what + "-" + std::to_string(GetCurrentProcessId()); }

// The pages of the two links in Config's configurations.
constexpr char kTestOfflineAddress[] = "https://offline.example/";
constexpr char kTestAgreementAddress[] = "https://agreement.example/";

// A configuration of a product of its own, so that these runs never touch the real product's
// entry; every key given.
inline ByteArray Config(const std::string& product, const std::string& installtype, const std::string& urlremote,
                        const std::string& framework) {
  JsonDocument document = JsonDocument::NewObject();
  const std::pair<const char*, std::string> members[] = {
      {"softname", product},    {"softversion", "1.0"},       {"urlremote", urlremote},
      {"urlfull", kTestOfflineAddress}, {"framework", framework}, {"mainfile", "converter.exe"},
      {"installtype", installtype}, {"companyname", "测试"},  {"companyurl", "https://company.example/"},
      {"protocol", kTestAgreementAddress},
  };
  for (const auto& [name, value] : members) document.SetTextA(name, value);
  return EncryptText(document.ToTextA(), SetupPassword());
}

// Removes what an installation of a test product leaves outside its folder.
class TestProduct {
 public:
  TestProduct() : name_(UniqueName("青禾测试")) {}
  ~TestProduct() {
    for (const char* prefix : {"SOFTWARE\\WOW6432Node\\", "SOFTWARE\\"}) {
      std::wstring key = Wide(std::string(prefix) + "Microsoft\\Windows\\CurrentVersion\\Uninstall\\QingHe" + name_);
      RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
      RegDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str());
    }
    DeleteFileW(Wide(SpecialFolder(CSIDL_PROGRAMS) + "\\" + name_ + ".lnk").c_str());
    DeleteFileW(Wide(SpecialFolder(CSIDL_DESKTOPDIRECTORY) + "\\" + name_ + ".lnk").c_str());
  }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

// Starts the test build with the configuration, agrees, and sets the install folder from the
// custom page, then starts the install.
inline void StartInstall(InstallerUnderTest& installer, const std::string& folder) {
  ASSERT_TRUE(installer.Start());
  ASSERT_NE(installer.WaitForForm("InstallerMainWindow"), nullptr);
  ASSERT_TRUE(installer.Click("许可协议"));
  ASSERT_TRUE(installer.Click("自定义安装"));
  ASSERT_TRUE(installer.WaitForPage(1, 10000));
  ASSERT_TRUE(SetControlText(installer.ControlOf("安装目录"), folder));
  ASSERT_TRUE(installer.Click("立即安装2"));
}
