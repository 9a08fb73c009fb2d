#include "converter/image_only_pdf.h"

#include "foundation/files.h"

bool AddFullPageImage(PdfDocument& document, const std::string& path) {
  if (!document.ok()) return false;
  HPDF_Page page = HPDF_GetCurrentPage(document.get());
  if (!page) {
    PdfWriterErrorHandler(HPDF_INVALID_PAGE, 0, &document);
    return false;
  }
  std::string extension = GetFileExtension(path);
  HPDF_Image image = nullptr;
  ByteArray bytes;
  if ((extension == ".jpg" || extension == ".jpeg" || extension == ".png") && ReadFileBytes(path, &bytes)) {
    image = extension == ".png" ? AddPngImage(document, bytes) : AddJpegImage(document, bytes);
  }
  // Without an image the page gets a side of 0, which libharu refuses: the document records
  // the error and will not be saved.
  HPDF_UINT width = image ? HPDF_Image_GetWidth(image) : 0;
  HPDF_UINT height = image ? HPDF_Image_GetHeight(image) : 0;
  HPDF_Page_SetWidth(page, static_cast<HPDF_REAL>(width));
  HPDF_Page_SetHeight(page, static_cast<HPDF_REAL>(height));
  if (!document.ok()) return false;
  HPDF_Page_DrawImage(page, image, 0, 0, static_cast<HPDF_REAL>(width), static_cast<HPDF_REAL>(height));
  return document.ok();
}

bool ImagesFolderToPdf(const std::string& pageFolder, const std::string& resultBase) {
  TextArray files;
  FindFiles(pageFolder, "*.jpg|*.png", &files, true);
  SortTextArray(files);
  if (files.empty()) return false;   // a PDF without pages is no result
  PdfDocument document;
  for (const std::string& file : files) {
    if (document.ok()) HPDF_AddPage(document.get());
    if (!AddFullPageImage(document, file)) return false;
  }
  std::string result = resultBase + ".pdf";
  if (FileExists(result) == 1) result = MakeUniquePdfName(result);
  return document.Save(result);
}
