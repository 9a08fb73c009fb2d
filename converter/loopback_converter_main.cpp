// The converter as the end-to-end tests run it: the same program, asking the service double whose
// base address the test puts in QH_TEST_SERVICE_ADDRESS (a loopback port where nothing listens
// when none is given), and writing to its standard output, after a normal end, how often each
// global was released. A test that ends it from outside in the middle of a page swap puts in
// QH_TEST_HALT_PAGE_SWAP_AFTER the number of pages moved after which the swap waits for that end.
#include <windows.h>

#include <cstdlib>

#include "converter/globals.h"
#include "converter/page_swap.h"
#include "converter/startup.h"

namespace {

long pagesMovedBeforeHalt = 0;

void HaltAfterPageMoves() {
  static long moved = 0;
  if (++moved == pagesMovedBeforeHalt) Sleep(INFINITE);
}

void HaltPageSwapsWhenAsked() {
  char count[16] = {};
  DWORD length = GetEnvironmentVariableA("QH_TEST_HALT_PAGE_SWAP_AFTER", count, sizeof(count));
  if (length == 0 || length >= sizeof(count)) return;
  pagesMovedBeforeHalt = atol(count);
  if (pagesMovedBeforeHalt > 0) SetPageMoveObserver(HaltAfterPageMoves);
}

}  // namespace

std::string ServiceBaseAddress() {
  char address[512] = {};
  DWORD length = GetEnvironmentVariableA("QH_TEST_SERVICE_ADDRESS", address, sizeof(address));
  return length > 0 && length < sizeof(address) ? std::string(address, length) : "https://127.0.0.1:1/";
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  HaltPageSwapsWhenAsked();
  int code = ProgramEntry();
  std::string report = GlobalReleaseReport();
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), report.data(), static_cast<DWORD>(report.size()), &written, nullptr);
  return code;
}
