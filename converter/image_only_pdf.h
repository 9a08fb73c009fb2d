// Image-only PDFs: the page images of one PDF packed into a new PDF, one image per page, each page
// as large as the source page it shows (its pixels at the resolution it was rendered at), so the
// new document holds no text.
#pragma once

#include <string>

#include "converter/pdf_writer.h"

// Fills the document's current page with the prepared image (prepared: its preparation's status)
// and sizes the page to the image at dpi: pixels x 72 / dpi points. False, with the document's
// error set, when there is no current page, the preparation failed, or a side falls outside
// 3..14400 points.
bool AddFullPageImage(PdfDocument& document, HPDF_STATUS prepared, PdfImageStream image, int dpi);

// Packs the ".jpg" and ".png" files of pageFolder, rendered at dpi, in the text order of their
// paths, into resultBase + ".pdf", or into the first free "resultBase - 2.pdf",
// "resultBase - 3.pdf", ... when that name exists, so that no file (the source PDF above all) is
// overwritten. The files are read and made ready on worker threads. False, with no file written,
// when the folder holds no page image or any page could not be added or saved.
bool ImagesFolderToPdf(const std::string& pageFolder, const std::string& resultBase, int dpi);
