// What one row of the PDF run needs around the rasteriser: the resolution, its command line, the
// folder it renders into and the folder its page files end up in. The run must never delete what it
// did not make: page folders are found or made here so that a user's folder or files of the same
// name stay untouched, and an earlier result is replaced only by a complete one.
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

// True when the row's page range (its first and last cells) lies within a document of pages pages.
bool PagesCoverRange(int pages, const std::string& first, const std::string& last);

// The fewest pixels the rasteriser can give a side of points at dpi: it rounds a part pixel up,
// and this stays below that by the error of its single-precision sums.
long long LeastRenderedPixels(double points, int dpi);
// False when a long image of pages pages in the format ("jpg", "png", "bmp" or "tif"), each page
// the size of the first, width x height points rendered at dpi, is sure to be beyond what the
// format holds (JPEG: 65,500 rows), so that no page need be rendered. Judged on the fewest pixels
// the rasteriser can give: only what the merge would refuse anyway is refused here.
bool LongImageMayFit(const std::string& format, double width, double height, int dpi, int pages);

// Everything after the program on pdf.exe's command line.
std::string RasteriserArguments(const RasteriserRequest& request);

// True for a file name the rasteriser gives a page of the PDF called name: name, "_", at least
// four digits, "." and one of its four formats.
bool IsPageFileOf(const std::string& fileName, const std::string& name);

// A folder made for one run, beside the results under outputFolder (made when missing), so that
// what the run writes there moves into place by renames; named for this process as
// run_leftovers.h tells. Removed with everything in it when the object goes, unless it holds a page
// swap that could not be settled. Empty path when no folder could be made.
class WorkFolder {
 public:
  explicit WorkFolder(const std::string& outputFolder);
  ~WorkFolder();
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  const std::string& path() const { return path_; }   // no trailing "\"

 private:
  std::string path_;
};

// Moves the page files of the PDF called name from workFolder into its page folder under
// outputFolder (ending with "\"): outputFolder + name, or the first free "name - 2", "name - 3",
// ... when a folder or file of that name holds anything but this PDF's page files. The earlier
// pages there go only together with the new ones coming in: when any page cannot move, every file
// is put back where it was and the earlier result stays as it was (page_swap.h). The page folder,
// "" on failure.
std::string PlacePageFiles(const std::string& workFolder, const std::string& outputFolder, const std::string& name);
