// The run of the images-to-PDF window: each listed PNG or JPEG image becomes a page, in one PDF
// per image or one for the whole list. The files are read and made ready on worker threads; the
// documents take them in list order.
#pragma once

#include <functional>
#include <string>

#include "converter/pdf_writer.h"
#include "foundation/files.h"
#include "runtime/runtime.h"

// The window's choices, read when a run starts.
struct ImageToPdfSettings {
  int pageSize = 0;      // 页面大小: 0 own size, 1 A4, 2 A3
  int orientation = 0;   // 页面方向: 0 automatic, 1 portrait, 2 landscape
  int margins = 0;       // 页边距: 0 none, 1 wide, 2 narrow
  bool oneDocument = false;
  int outputChoice = 0;       // 输出目录: 0 the folder below, anything else each image's own folder
  std::string outputFolder;   // ends with "\"
};

// Reads the image file at path and makes it ready for a page when its bytes are a JPEG or a PNG
// (HPDF_INVALID_IMAGE for any other kind or a file that cannot be read). Any thread may call it.
HPDF_STATUS PrepareImageFile(const std::string& path, PdfImageStream* image);

// Adds the prepared image (prepared: PrepareImageFile's status) as a new page of the document,
// laid out by the settings. A failed preparation, an image the document refuses or a page libharu
// would refuse adds no page: false, with the document's error set.
bool AddImagePage(PdfDocument& document, HPDF_STATUS prepared, PdfImageStream image,
                  const ImageToPdfSettings& settings);

// What a run tells as it goes, on the calling thread, rows counted from 0 in list order.
struct ImageRunReport {
  std::function<void(int row)> working;                  // the row whose page is being added
  std::function<void(int row, bool converted)> result;   // the row's outcome, once known
};

// One PDF per image, each reported once it is written.
void ConvertEachImage(const TextArray& paths, const ImageToPdfSettings& settings, const ImageRunReport& report);
// One PDF for the list, named after the first image. A row whose image fails adds no page and the
// others still make theirs; the rows are reported once the document is written.
void ConvertIntoOneDocument(const TextArray& paths, const ImageToPdfSettings& settings,
                            const ImageRunReport& report);

// The handler of 开始执行.
void ImageToPdfWindow_StartClicked(Event& event);
