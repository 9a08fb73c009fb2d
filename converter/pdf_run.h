// One PDF of the PDF job converted: its pages rendered by pdf.exe into a page folder, then left as
// page files, stacked into a long image, or packed into an image-only PDF. The settings are read
// from the window before the row starts, so this part touches no control.
#pragma once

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
};

// True when every result of the row was written. Page files stay in the PDF's page folder only
// when they are the result; folders made for a long image or an image-only PDF are removed again.
bool ConvertPdfFile(const PdfRowJob& job);
