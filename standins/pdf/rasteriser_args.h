// The rasteriser's command line: ACCESSCODE[,PASSWORD] "PDF" "OUTPUTBASE" FORMAT DPI FIRST LAST,
// split by the standard Windows argument rules.
#pragma once

#include <string>
#include <vector>

struct RasteriserArgs {
  std::wstring password;
  std::wstring pdfPath;
  std::wstring outputBase;
  std::wstring format;   // "jpg", "png", "bmp" or "tif"
  int dpi = 0;
  int first = 0;
  int last = 0;
};

std::vector<std::wstring> SplitCommandLine(const wchar_t* commandLine);
bool ParsePositiveInt(const std::wstring& text, int* value);
bool ParseRasteriserArgs(const std::vector<std::wstring>& argv, const std::string& accessCode,
                         RasteriserArgs* args, std::string* reason);
