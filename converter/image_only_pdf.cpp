#include "converter/image_only_pdf.h"

#include "converter/pdf_image_queue.h"
#include "foundation/files.h"

namespace {

// Page files by their extension, exactly in lower case as the rasteriser writes them; any other
// file gives no image.
HPDF_STATUS PreparePageFile(const std::string& path, PdfImageStream* image) {
  std::string extension = GetFileExtension(path);
  ByteArray bytes;
  if ((extension != ".jpg" && extension != ".jpeg" && extension != ".png") || !ReadFileBytes(path, &bytes)) {
    return HPDF_INVALID_IMAGE;
  }
  return PreparePdfImage(std::move(bytes), extension == ".png", image);
}

}  // namespace

bool AddFullPageImage(PdfDocument& document, HPDF_STATUS prepared, PdfImageStream image, int dpi) {
  if (!document.ok()) return false;
  HPDF_Page page = HPDF_GetCurrentPage(document.get());
  if (!page) {
    document.Fail(HPDF_INVALID_PAGE);
    return false;
  }
  if (prepared != HPDF_OK || dpi <= 0) {
    document.Fail(prepared != HPDF_OK ? prepared : HPDF_INVALID_PARAMETER);
    return false;
  }
  // The page is the source page's size: its pixels at the resolution they were rendered at.
  double width = image.width * 72.0 / dpi, height = image.height * 72.0 / dpi;
  if (width < HPDF_MIN_PAGE_SIZE || width > HPDF_MAX_PAGE_SIZE || height < HPDF_MIN_PAGE_SIZE ||
      height > HPDF_MAX_PAGE_SIZE) {
    document.Fail(HPDF_PAGE_INVALID_SIZE);
    return false;
  }
  HPDF_Image picture = document.AddImage(std::move(image));
  if (!picture) return false;
  HPDF_Page_SetWidth(page, static_cast<HPDF_REAL>(width));
  HPDF_Page_SetHeight(page, static_cast<HPDF_REAL>(height));
  HPDF_Page_DrawImage(page, picture, 0, 0, static_cast<HPDF_REAL>(width), static_cast<HPDF_REAL>(height));
  return document.ok();
}

bool ImagesFolderToPdf(const std::string& pageFolder, const std::string& resultBase, int dpi,
                       const std::atomic<bool>* stop) {
  TextArray files;
  FindFiles(pageFolder, "*.jpg|*.png", &files, true);
  SortTextArray(files);
  if (files.empty()) return false;   // a PDF without pages is no result
  PdfDocument document;
  PdfImageQueue queue(files, PreparePageFile);
  for (size_t i = 0; i < files.size(); ++i) {
    if (stop && *stop) return false;
    PdfImageStream image;
    HPDF_STATUS prepared = queue.Take(&image);
    if (document.ok()) HPDF_AddPage(document.get());
    if (!AddFullPageImage(document, prepared, std::move(image), dpi)) return false;
  }
  return document.SaveUnderFreeName(resultBase, stop);
}
