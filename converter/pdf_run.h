// One PDF of the PDF job converted: its pages rendered by pdf.exe into a work folder of its own, then
// moved into place as page files, stacked into a long image, or packed into an image-only PDF. The
// settings are read from the window before the row starts, so this part touches no control.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

struct PdfRowJob {
  std::string programFolder;   // the folder of pdf.exe, ending with "\"
  std::string pdfPath;
  std::string password;        // the row's accepted password, "" when none
  std::string outputFolder;    // where results go, ending with "\"
  std::string format;          // "jpg", "png", "bmp" or "tif" (the format box, lower case); an
                               // image-only PDF's pages are always png
  bool longImage = false;      // the output mode shows "合并长图"
  bool imageOnlyPdf = false;   // mode "pdf2pdf": the pages (png) packed into a new PDF
  int dpi = 0;
  std::string first, last;     // the row's page range cells
  // The first page's size in points as the rasteriser renders it, measured just before the row
  // by PDFCore.dll; 0 when unknown. A long image sure to be too large then fails before rendering.
  double firstPageWidth = 0, firstPageHeight = 0;
};

// True when every result of the row was written. Everything is made in a work folder of its own
// beside the results and moves into place only when the row succeeds: page files replace this PDF's
// earlier page files, a long image or an image-only PDF takes a free name. A failed row leaves the
// earlier result as it was and nothing of its own. Runs on any thread; it reads no control.
// pdf.exe runs inside rasteriserJob when one is given, so that the caller can end it (the row then
// fails); otherwise in a job of the row's own. Once stop is set the row gives up at its next step
// (pdf.exe is ended through the caller's job), the merge and the PDF writing included, and fails
// with nothing of its own left; a result already in place stays. First it mends what converters
// ended from outside left in the output folder (run_leftovers.h).
bool ConvertPdfFile(const PdfRowJob& job, HANDLE rasteriserJob = nullptr, const std::atomic<bool>* stop = nullptr);
