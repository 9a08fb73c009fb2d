// Stands for a program someone put in the remover's place: it only appends its command line to
// the file named by the environment variable QH_PLANTED_LOG, so a test sees whether it was started.
#include <windows.h>

#include <string>

int main() {
  wchar_t log[MAX_PATH * 2] = {};
  if (GetEnvironmentVariableW(L"QH_PLANTED_LOG", log, MAX_PATH * 2) == 0) return 1;
  HANDLE file = CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  std::wstring line = std::wstring(GetCommandLineW()) + L"\r\n";
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size() * sizeof(wchar_t)), &written, nullptr);
  CloseHandle(file);
  return 0;
}
