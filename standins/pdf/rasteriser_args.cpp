#include "standins/pdf/rasteriser_args.h"

#include <windows.h>
#include <shellapi.h>

#include <memory>

namespace {

struct LocalFreeDeleter {
  void operator()(LPWSTR* block) const noexcept { LocalFree(block); }
};

bool IsKnownFormat(const std::wstring& format) {
  return format == L"jpg" || format == L"png" || format == L"bmp" || format == L"tif";
}

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  return text;
}

}  // namespace

std::vector<std::wstring> SplitCommandLine(const wchar_t* commandLine) {
  std::vector<std::wstring> argv;
  // An empty line would make CommandLineToArgvW report the running program instead.
  if (!commandLine || !*commandLine) return argv;
  int count = 0;
  std::unique_ptr<LPWSTR, LocalFreeDeleter> block(CommandLineToArgvW(commandLine, &count));
  if (!block) return argv;
  for (int i = 0; i < count; ++i) argv.emplace_back(block.get()[i]);
  return argv;
}

// Decimal digits only, no sign, below one billion: nothing a page number or resolution needs more.
bool ParsePositiveInt(const std::wstring& text, int* value) {
  if (text.empty() || text.size() > 9) return false;
  int result = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return false;
    result = result * 10 + (c - L'0');
  }
  if (result < 1) return false;
  *value = result;
  return true;
}

bool ParseRasteriserArgs(const std::vector<std::wstring>& argv, const std::string& accessCode,
                         RasteriserArgs* args, std::string* reason) {
  if (argv.size() != 8) {
    *reason = "usage: pdf.exe code[,password] pdf outputbase jpg|png|bmp|tif dpi first last";
    return false;
  }
  const std::wstring code(accessCode.begin(), accessCode.end());
  const std::wstring& first = argv[1];
  bool codeMatches = first.compare(0, code.size(), code) == 0 &&
                     (first.size() == code.size() || first[code.size()] == L',');
  if (code.empty() || !codeMatches) {
    *reason = "access denied";
    return false;
  }
  args->password = first.size() > code.size() ? first.substr(code.size() + 1) : std::wstring();
  args->pdfPath = argv[2];
  args->outputBase = argv[3];
  args->format = Lower(argv[4]);
  if (args->pdfPath.empty() || args->outputBase.empty()) {
    *reason = "missing path";
    return false;
  }
  if (!IsKnownFormat(args->format)) {
    *reason = "unknown format";
    return false;
  }
  if (!ParsePositiveInt(argv[5], &args->dpi)) {
    *reason = "bad resolution";
    return false;
  }
  if (!ParsePositiveInt(argv[6], &args->first) || !ParsePositiveInt(argv[7], &args->last) ||
      args->first > args->last) {
    *reason = "bad page range";
    return false;
  }
  return true;
}
