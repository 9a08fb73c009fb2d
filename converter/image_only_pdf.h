// Image-only PDFs: the page images of one PDF packed into a new PDF, one image per page, each page
// as large as the source page it shows (its pixels at the resolution it was rendered at), so the
// new document holds no text.
#pragma once

#include <atomic>
#include <string>

#include "converter/pdf_writer.h"

// Fills the document's current page with the prepared image (prepared: its preparation's status)
// and sizes the page to the image at dpi: pixels x 72 / dpi points. False, with the document's
// error set, when there is no current page, the preparation failed, or a side falls outside
// 3..14400 points.
bool AddFullPageImage(PdfDocument& document, HPDF_STATUS prepared, PdfImageStream image, int dpi);

// Packs the ".jpg" and ".png" files of pageFolder, rendered at dpi, in the text order of their
// paths, into resultBase + ".pdf", or into the first free "resultBase - 2.pdf",
// "resultBase - 3.pdf", ... when that name is taken (by a file or a folder), so that nothing (the
// source PDF above all) is overwritten. The files are read and made ready on worker threads; the
// document is written to a pending file beside the result and takes its name only once whole.
// False, with no file written, when the folder holds no page image, any page could not be added or
// saved, or stop is set before the document is in place. Touches no window.
bool ImagesFolderToPdf(const std::string& pageFolder, const std::string& resultBase, int dpi,
                       const std::atomic<bool>* stop = nullptr);
