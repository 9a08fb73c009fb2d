// The run of the images-to-PDF window: each listed PNG or JPEG image becomes a page, in one PDF
// per image or one for the whole list. The images are converted on a worker thread while the window
// goes on answering, its buttons and list disabled.
#pragma once

#include <string>

#include "converter/image_read_ahead.h"
#include "converter/pdf_writer.h"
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

// Adds the image at path as a new page of the document, laid out by the settings for the image as
// it is shown (a JPEG turned by its EXIF orientation). A file that is neither JPEG nor PNG by its
// bytes, that cannot be read or loaded, a JPEG whose data does not decode, or an image whose page
// libharu refuses adds no page: false, with the document's error set.
bool AddImagePage(PdfDocument& document, const std::string& path, const ImageToPdfSettings& settings);
// The same for a file already read and checked; its bytes go into the document without a copy.
bool AddImagePage(PdfDocument& document, ReadImage file, const ImageToPdfSettings& settings);

// The handler of 开始执行.
void ImageToPdfWindow_StartClicked(Event& event);
// 停止执行 during a run: the run ends after the image in hand (in one document for the list, no
// document is written) and then gives the buttons back. False when no run works.
bool StopImageToPdfRun();
