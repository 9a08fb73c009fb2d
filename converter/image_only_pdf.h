// Image-only PDFs: the page images of one PDF packed into a new PDF, one image per page, each page
// exactly as large as its image (one point per pixel), so the new document holds no text.
#pragma once

#include <string>

#include "converter/pdf_writer.h"

// Fills the document's current page with the image file (".jpg", ".jpeg" or ".png", in lower case)
// and sizes the page to it. False, with the document's error set, when the file cannot be read or
// decoded, has another extension, or gives a side outside 3..14400 points.
bool AddFullPageImage(PdfDocument& document, const std::string& path);

// Packs the ".jpg" and ".png" files of pageFolder, in the text order of their paths, into
// resultBase + ".pdf", or into the first free "resultBase - 2.pdf", "resultBase - 3.pdf", ... when
// that name exists, so that no file (the source PDF above all) is overwritten. False, with no file
// written, when the folder holds no page image or any page could not be added or saved.
bool ImagesFolderToPdf(const std::string& pageFolder, const std::string& resultBase);
