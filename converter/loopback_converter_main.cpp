// The converter as the end-to-end tests run it: the same program, asking the service double whose
// base address the test puts in QH_TEST_SERVICE_ADDRESS (a loopback port where nothing listens
// when none is given), and writing to its standard output, after a normal end, how often each
// global was released.
#include <windows.h>

#include "converter/globals.h"
#include "converter/startup.h"

std::string ServiceBaseAddress() {
  char address[512] = {};
  DWORD length = GetEnvironmentVariableA("QH_TEST_SERVICE_ADDRESS", address, sizeof(address));
  return length > 0 && length < sizeof(address) ? std::string(address, length) : "https://127.0.0.1:1/";
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  int code = ProgramEntry();
  std::string report = GlobalReleaseReport();
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), report.data(), static_cast<DWORD>(report.size()), &written, nullptr);
  return code;
}
