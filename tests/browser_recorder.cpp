// The test bed's web browser: the test prefix opens every http and https address with this
// program, which only appends the address, one line each, to the file named by the environment
// variable QH_BROWSER_LOG, so tests read which pages a program opened. A program the desktop shell
// started has the shell's environment, without that variable: its pages go to
// desktop-browser.log beside this program.
//   browser_recorder ADDRESS       record an address
//   browser_recorder --register    make this program the prefix's handler of http and https
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "foundation/handles.h"

namespace {

bool SetDefaultValue(const std::wstring& key, const std::wstring& value) {
  HKEY opened = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened, nullptr) !=
      ERROR_SUCCESS) {
    return false;
  }
  LONG result = RegSetValueExW(opened, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                               static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(opened);
  return result == ERROR_SUCCESS;
}

int Register() {
  wchar_t self[MAX_PATH * 2] = {};
  DWORD length = GetModuleFileNameW(nullptr, self, ARRAYSIZE(self));
  if (length == 0 || length >= ARRAYSIZE(self)) return 1;
  std::wstring command = L"\"" + std::wstring(self) + L"\" \"%1\"";
  for (const wchar_t* scheme : {L"http", L"https"}) {
    std::wstring classes = std::wstring(L"Software\\Classes\\") + scheme;
    // A DDE conversation would go to the system's browser before the command ever runs.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, (classes + L"\\shell\\open\\ddeexec").c_str());
    if (!SetDefaultValue(classes, std::wstring(L"URL:") + scheme) ||
        !SetDefaultValue(classes + L"\\shell\\open\\command", command)) {
      return 1;
    }
  }
  return 0;
}

std::wstring LogFile() {
  wchar_t log[MAX_PATH * 2] = {};
  DWORD length = GetEnvironmentVariableW(L"QH_BROWSER_LOG", log, ARRAYSIZE(log));
  if (length > 0 && length < ARRAYSIZE(log)) return log;
  length = GetModuleFileNameW(nullptr, log, ARRAYSIZE(log));
  if (length == 0 || length >= ARRAYSIZE(log)) return {};
  std::wstring self(log, length);
  return self.substr(0, self.rfind(L'\\') + 1) + L"desktop-browser.log";
}

int Record(const wchar_t* address) {
  std::wstring log = LogFile();
  if (log.empty()) return 1;
  UniqueFile file(CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return 1;
  // UTF-8, so that any address comes back as it was given.
  std::wstring line = std::wstring(address) + L"\r\n";
  int size = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), bytes.data(), size, nullptr, nullptr);
  DWORD written = 0;
  return WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ? 0 : 1;
}

}  // namespace

// A window program, so that no console opens when a program under test opens a page.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv) return 2;
  int result = 2;
  if (argc == 2 && std::wstring(argv[1]) == L"--register") {
    result = Register();
  } else if (argc == 2) {
    result = Record(argv[1]);
  }
  LocalFree(argv);
  return result;
}
