#include "tests/test_share.h"

#include <windows.h>

#include <algorithm>
#include <atomic>

#include "foundation/files.h"

namespace {
std::atomic<int> counter{0};
}

TestShare::TestShare() {
  wchar_t prefix[MAX_PATH] = {};
  DWORD length = GetEnvironmentVariableW(L"WINEPREFIX", prefix, MAX_PATH);
  if (length == 0 || length >= MAX_PATH || prefix[0] != L'/') return;
  std::wstring folder = L"Z:" + std::wstring(prefix, length);
  std::replace(folder.begin(), folder.end(), L'/', L'\\');
  std::string name = "qh-share-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++);
  std::string served = Utf16ToAnsi(WideTextToBytes(folder.c_str())) + "\\dosdevices\\unc\\localhost\\" + name;
  // A test ended by force leaves its share behind, and Wine hands process ids out again.
  DeleteFolderTree(served);
  // On failure both paths stay empty, so ok() is false.
  if (CreateFolderPath(served) != 1) return;
  served_ = served + "\\";
  path_ = "\\\\localhost\\" + name + "\\";
}

TestShare::~TestShare() {
  if (!served_.empty()) DeleteFolderTree(served_);
}
