#include "converter/image_to_pdf_run.h"

#include <vector>

#include "controls/image_codec.h"
#include "controls/message_box_timed.h"
#include "converter/globals.h"
#include "converter/image_page_layout.h"
#include "converter/image_to_pdf_window.h"
#include "converter/pdf_image_queue.h"

namespace {

constexpr COLORREF kDoneText = RGB(0, 128, 0);
constexpr COLORREF kDoneBack = RGB(255, 255, 255);
constexpr COLORREF kFailedText = RGB(255, 120, 0);
constexpr COLORREF kFailedBack = RGB(255, 236, 219);

Ctl WindowControl(const char* name) { return Control(ImageToPdfWindowRef, name); }

ImageToPdfSettings ReadSettings() {
  ImageToPdfSettings settings;
  settings.pageSize = ComboGetIndex(WindowControl("页面大小"));
  settings.orientation = ComboGetIndex(WindowControl("页面方向"));
  settings.margins = ComboGetIndex(WindowControl("页边距"));
  settings.oneDocument = IsChecked(WindowControl("合并一个文件"));
  Ctl output = WindowControl("输出目录");
  settings.outputChoice = ComboGetIndex(output);
  settings.outputFolder = GetText(output);
  return settings;
}

// The PDF of an image: named after it, in the chosen folder or beside the image, under a name not
// taken yet.
std::string OutputName(const std::string& imagePath, const ImageToPdfSettings& settings) {
  std::string folder = settings.outputChoice == 0 ? settings.outputFolder : GetDirectoryPart(imagePath);
  std::string name = folder + GetFileName(imagePath, false) + ".pdf";
  return FileExists(name) ? MakeUniquePdfName(name) : name;
}

void ShowStatus(Ctl list, int row, bool done) {
  ListSetCellText(list, row, ImageColStatus, done ? "已转换" : "转换失败");
  if (done) {
    ImageListColours->SetCellColours(row, ImageColStatus, kDoneText, kDoneBack);
  } else {
    ImageListColours->SetCellColours(row, ImageColStatus, kFailedText, kFailedBack);
  }
}

}  // namespace

HPDF_STATUS PrepareImageFile(const std::string& path, PdfImageStream* image) {
  std::string kind = DetectImageType(path);
  ByteArray bytes;
  if ((kind != "JPEG" && kind != "PNG") || !ReadFileBytes(path, &bytes)) return HPDF_INVALID_IMAGE;
  return PreparePdfImage(std::move(bytes), kind == "PNG", image);
}

bool AddImagePage(PdfDocument& document, HPDF_STATUS prepared, PdfImageStream image,
                  const ImageToPdfSettings& settings) {
  if (!document.ok()) return false;
  if (prepared != HPDF_OK) {
    document.Fail(prepared);
    return false;
  }
  ImagePagePoints layout = ImagePageInPoints(
      LayOutImagePage(image.width, image.height, settings.pageSize, settings.orientation, settings.margins),
      settings.pageSize);
  // A page libharu would refuse is not added at all, so that no empty page stays behind.
  for (double side : {layout.pageWidth, layout.pageHeight}) {
    if (side < HPDF_MIN_PAGE_SIZE || side > HPDF_MAX_PAGE_SIZE) {
      document.Fail(HPDF_PAGE_INVALID_SIZE);
      return false;
    }
  }
  HPDF_Image picture = document.AddImage(std::move(image));
  if (!picture) return false;
  HPDF_Page page = HPDF_AddPage(document.get());
  HPDF_Page_SetWidth(page, static_cast<HPDF_REAL>(layout.pageWidth));
  HPDF_Page_SetHeight(page, static_cast<HPDF_REAL>(layout.pageHeight));
  HPDF_Page_DrawImage(page, picture, static_cast<HPDF_REAL>(layout.x), static_cast<HPDF_REAL>(layout.y),
                      static_cast<HPDF_REAL>(layout.width), static_cast<HPDF_REAL>(layout.height));
  return document.ok();
}

void ConvertEachImage(const TextArray& paths, const ImageToPdfSettings& settings, const ImageRunReport& report) {
  PdfImageQueue queue(paths, PrepareImageFile);
  for (size_t row = 0; row < paths.size(); ++row) {
    PdfImageStream image;
    HPDF_STATUS prepared = queue.Take(&image);
    PdfDocument document;
    report.working(static_cast<int>(row));
    bool done = AddImagePage(document, prepared, std::move(image), settings) &&
                document.Save(OutputName(paths[row], settings));
    report.result(static_cast<int>(row), done);
  }
}

void ConvertIntoOneDocument(const TextArray& paths, const ImageToPdfSettings& settings,
                            const ImageRunReport& report) {
  if (paths.empty()) return;
  std::string name = OutputName(paths[0], settings);
  PdfDocument document;
  PdfImageQueue queue(paths, PrepareImageFile);
  std::vector<bool> added;
  for (size_t row = 0; row < paths.size(); ++row) {
    PdfImageStream image;
    HPDF_STATUS prepared = queue.Take(&image);
    report.working(static_cast<int>(row));
    bool done = AddImagePage(document, prepared, std::move(image), settings);
    if (!done) document.ClearError();
    added.push_back(done);
  }
  bool anyPage = false;
  for (bool done : added) anyPage = anyPage || done;
  bool saved = anyPage && document.Save(name);
  for (size_t row = 0; row < added.size(); ++row) report.result(static_cast<int>(row), added[row] && saved);
}

void ImageToPdfWindow_StartClicked(Event&) {
  Ctl list = WindowControl("超级列表框1");
  if (ListRowCount(list) == 0) {
    MsgBox("请添加需要处理的文件。", "信息提示", MB_OK);
    return;
  }
  if (ListCellText(list, 0, ImageColPath).empty()) return;
  SetImageRunButtons("禁止");
  ImageToPdfSettings settings = ReadSettings();
  TextArray paths;
  for (int row = 0; row < ListRowCount(list); ++row) paths.push_back(ListCellText(list, row, ImageColPath));
  ImageRunReport report{[&](int row) { ListEnsureVisible(list, row); },
                        [&](int row, bool done) { ShowStatus(list, row, done); }};
  if (settings.oneDocument) {
    ConvertIntoOneDocument(paths, settings, report);
  } else {
    ConvertEachImage(paths, settings, report);
  }
  MessageBoxTimed("执行已完成！", 0, std::string("信息提示"), FormWindow(ImageToPdfWindowRef));
  SetImageRunButtons("正常");
}
