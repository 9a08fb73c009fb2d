#include "standins/pdf/rasteriser_args.h"

#include <windows.h>

namespace {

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

// The standard Windows rules, done here because the system's own splitter lives in shell32,
// whose loading costs a rasteriser start more than the rest of its start-up together (and the
// converter starts one per document). The program name ends at the first blank, or at the closing
// quote when it starts with one, and knows no escapes. In the arguments that follow, blanks
// outside quotes separate; backslashes are plain unless they stand before a quote, where each pair
// gives one backslash and an odd one left over makes the quote a plain character. Other quotes
// come in runs: counting the opening quote of a quoted part that is open, every third quote of a
// run is a plain one, and the run leaves a quoted part open when one quote is left over.
std::vector<std::wstring> SplitCommandLine(const wchar_t* commandLine) {
  std::vector<std::wstring> argv;
  if (!commandLine || !*commandLine) return argv;
  const wchar_t* s = commandLine;
  auto isBlank = [](wchar_t c) { return c == L' ' || c == L'\t'; };
  std::wstring program;
  if (*s == L'"') {
    for (++s; *s && *s != L'"'; ++s) program += *s;
    if (*s) ++s;
  } else {
    for (; *s && !isBlank(*s); ++s) program += *s;
  }
  argv.push_back(program);
  for (;;) {
    while (isBlank(*s)) ++s;
    if (!*s) break;
    std::wstring arg;
    bool quoted = false;
    while (*s && (quoted || !isBlank(*s))) {
      size_t backslashes = 0;
      while (*s == L'\\') ++backslashes, ++s;
      if (*s != L'"') {
        arg.append(backslashes, L'\\');
        if (backslashes == 0) arg += *s++;
        continue;
      }
      arg.append(backslashes / 2, L'\\');
      if (backslashes % 2 == 1) {
        arg += L'"';
        ++s;
        continue;
      }
      size_t quotes = quoted ? 1 : 0;
      while (*s == L'"') ++quotes, ++s;
      arg.append(quotes / 3, L'"');
      quoted = quotes % 3 == 1;
    }
    argv.push_back(arg);
  }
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
