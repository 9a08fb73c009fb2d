#include "converter/image_to_pdf_run.h"

#include <utility>
#include <vector>

#include "controls/image_codec.h"
#include "controls/message_box_timed.h"
#include "converter/globals.h"
#include "converter/image_orientation.h"
#include "converter/image_page_layout.h"
#include "converter/image_to_pdf_window.h"
#include "foundation/files.h"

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

// The image drawn into the layout's rectangle turned and mirrored as it is shown; libharu's own
// draw call knows no turns, so the placement goes in as a matrix of its own.
void DrawShownImage(HPDF_Page page, HPDF_Image image, int orientation, const ImagePagePoints& layout) {
  PlacementMatrix m = OrientedPlacement(orientation, layout.x, layout.y, layout.width, layout.height);
  HPDF_Page_GSave(page);
  HPDF_Page_Concat(page, static_cast<HPDF_REAL>(m.a), static_cast<HPDF_REAL>(m.b), static_cast<HPDF_REAL>(m.c),
                   static_cast<HPDF_REAL>(m.d), static_cast<HPDF_REAL>(m.e), static_cast<HPDF_REAL>(m.f));
  HPDF_Page_ExecuteXObject(page, image);
  HPDF_Page_GRestore(page);
}

// The paths of the list's rows, read before the workers that read the files start.
std::vector<std::string> RowPaths(Ctl list) {
  std::vector<std::string> paths;
  for (int row = 0; row < ListRowCount(list); ++row) paths.push_back(ListCellText(list, row, ImageColPath));
  return paths;
}

// One document per image; each row shows its own result.
void ConvertEachImage(Ctl list, const ImageToPdfSettings& settings) {
  std::vector<std::string> paths = RowPaths(list);
  ImageReadAhead files(paths);
  for (size_t row = 0; row < paths.size(); ++row) {
    const std::string& path = paths[row];
    PdfDocument document;
    bool done = AddImagePage(document, files.Take(row), settings);
    ListEnsureVisible(list, static_cast<int>(row));
    done = done && document.Save(OutputName(path, settings));
    ShowStatus(list, static_cast<int>(row), done);
  }
}

// One document for the list, named after row 0. A row whose image fails adds no page and the
// others still make theirs; the rows show their result once the document is written.
void ConvertIntoOneDocument(Ctl list, const ImageToPdfSettings& settings) {
  std::string name = OutputName(ListCellText(list, 0, ImageColPath), settings);
  PdfDocument document;
  std::vector<bool> added;
  ImageReadAhead files(RowPaths(list));
  for (int row = 0; row < ListRowCount(list); ++row) {
    bool done = AddImagePage(document, files.Take(row), settings);
    if (!done) document.ClearError();
    added.push_back(done);
    ListEnsureVisible(list, row);
  }
  bool anyPage = false;
  for (bool done : added) anyPage = anyPage || done;
  bool saved = anyPage && document.Save(name);
  for (size_t row = 0; row < added.size(); ++row) ShowStatus(list, static_cast<int>(row), added[row] && saved);
}

}  // namespace

bool AddImagePage(PdfDocument& document, const std::string& path, const ImageToPdfSettings& settings) {
  return AddImagePage(document, ReadImageFile(path), settings);
}

bool AddImagePage(PdfDocument& document, ReadImage file, const ImageToPdfSettings& settings) {
  if (!document.ok()) return false;
  if (file.kind == "JPEG" && !file.jpegDecodes) {
    document.Fail(HPDF_INVALID_JPEG_DATA);
    return false;
  }
  if ((file.kind != "JPEG" && file.kind != "PNG") || file.bytes.empty()) {
    document.Fail(HPDF_INVALID_IMAGE);
    return false;
  }
  PdfImageStream image;
  HPDF_STATUS prepared = PreparePdfImage(std::move(file.bytes), file.kind == "PNG", &image);
  if (prepared != HPDF_OK) {
    document.Fail(prepared);
    return false;
  }
  int width = image.width, height = image.height;
  // The page is laid out for the image as it is shown, a photo taken upright standing upright.
  if (OrientationSwapsSides(file.orientation)) std::swap(width, height);
  ImagePagePoints layout = ImagePageInPoints(
      LayOutImagePage(width, height, settings.pageSize, settings.orientation, settings.margins), settings.pageSize);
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
  DrawShownImage(page, picture, file.orientation, layout);
  return document.ok();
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
  if (settings.oneDocument) {
    ConvertIntoOneDocument(list, settings);
  } else {
    ConvertEachImage(list, settings);
  }
  MessageBoxTimed("执行已完成！", 0, std::string("信息提示"), FormWindow(ImageToPdfWindowRef));
  SetImageRunButtons("正常");
}
