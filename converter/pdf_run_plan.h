// What one row of the PDF run needs before the rasteriser starts: the resolution, its command
// line, and the folder its page files go to. The run must never delete what it did not make: page
// folders are found or made here so that a user's folder or files of the same name stay untouched.
#pragma once

#include <string>

// 72, 96, 100, 200, 300, 600 or 1000 dots per inch for the quality box's index 0..6; 0 otherwise.
int GetImageDpi(int qualityIndex);

struct RasteriserRequest {
  std::string accessCode;   // the 8 digits pdf.exe requires
  std::string password;     // the row's accepted password, "" when none
  std::string pdfPath;
  std::string outputBase;   // page folder + "\" + the PDF's name
  std::string format;       // "jpg", "png", "bmp" or "tif"
  int dpi = 0;
  std::string first, last;  // the row's page range cells
};

// Everything after the program on pdf.exe's command line.
std::string RasteriserArguments(const RasteriserRequest& request);

// True for a file name the rasteriser gives a page of the PDF called name: name, "_", at least
// four digits, "." and one of its four formats.
bool IsPageFileOf(const std::string& fileName, const std::string& name);

// The folder the pages of the PDF called name are kept in, under outputFolder (ending with "\"):
// outputFolder + name, or the first free "name - 2", "name - 3", ... when a folder or file of that
// name holds anything but this PDF's pages. The page files of an earlier run are removed from it.
// "" when no folder could be made or cleared.
std::string OpenPageFolder(const std::string& outputFolder, const std::string& name);
// A folder that did not exist before, for pages that are merged and then thrown away with it:
// outputFolder + name, or the first of "name - 2", "name - 3", ... that nothing uses. "" on failure.
std::string NewWorkFolder(const std::string& outputFolder, const std::string& name);
