// Stands in for the .NET Framework offline installer in the installer's tests: served by the
// test's HTTPS server, downloaded and started by the installer, it only appends its own path to
// the file named by QH_DOTNET_DOUBLE_LOG, so the test sees that, and what, the installer started.
// With QH_DOTNET_DOUBLE_STAY_MS it then keeps running that many milliseconds, as a real one does
// while the attempt that started it ends.
#include <windows.h>

#include <cstdlib>

int main() {
  wchar_t log[MAX_PATH * 2] = {};
  DWORD length = GetEnvironmentVariableW(L"QH_DOTNET_DOUBLE_LOG", log, MAX_PATH * 2);
  if (length == 0 || length >= MAX_PATH * 2) return 1;
  wchar_t own[MAX_PATH * 2] = {};
  DWORD ownLength = GetModuleFileNameW(nullptr, own, MAX_PATH * 2);
  HANDLE file = CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(file, own, ownLength * sizeof(wchar_t), &written, nullptr);
  WriteFile(file, L"\n", sizeof(wchar_t), &written, nullptr);
  CloseHandle(file);
  wchar_t stay[16] = {};
  DWORD stayLength = GetEnvironmentVariableW(L"QH_DOTNET_DOUBLE_STAY_MS", stay, 16);
  if (stayLength > 0 && stayLength < 16) Sleep(static_cast<DWORD>(_wtoi(stay)));
  return 0;
}
