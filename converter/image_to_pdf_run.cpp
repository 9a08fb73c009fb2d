#include "converter/image_to_pdf_run.h"

#include <atomic>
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
void DrawShownImage(HPDF_Page page, HPDF_Image image, int orientation, const ImagePageLayout& layout) {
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

enum RowOutcome { kWaiting = 0, kDone = 1, kFailed = 2 };

// A run as its worker and the window share it: the listed paths and the settings, read from the
// window before the worker starts, and what the worker has done so far, which the window shows.
struct ImageRun {
  explicit ImageRun(std::vector<std::string> rowPaths) : paths(std::move(rowPaths)), outcomes(paths.size()) {}
  const std::vector<std::string> paths;
  ImageToPdfSettings settings;
  std::vector<std::atomic<int>> outcomes;   // RowOutcome of each row
  std::atomic<int> reached{-1};             // the row being worked on
  std::atomic<bool> stop{false};            // 停止执行: no image after the one in hand
};

// The run in progress, while one works.
ImageRun* activeRun = nullptr;

// One document per image; each row shows its own result.
void ConvertEachImage(ImageRun& run) {
  ImageReadAhead files(run.paths);
  for (size_t row = 0; row < run.paths.size() && !run.stop; ++row) {
    run.reached = static_cast<int>(row);
    PdfDocument document;
    bool done = AddImagePage(document, files.Take(row), run.settings) &&
                document.Save(OutputName(run.paths[row], run.settings));
    run.outcomes[row] = done ? kDone : kFailed;
  }
}

// One document for the list, named after row 0. A row whose image fails adds no page and the
// others still make theirs; the rows show their result once the document is written. A stopped run
// writes no document.
void ConvertIntoOneDocument(ImageRun& run) {
  std::string name = OutputName(run.paths[0], run.settings);
  PdfDocument document;
  std::vector<bool> added;
  ImageReadAhead files(run.paths);
  for (size_t row = 0; row < run.paths.size(); ++row) {
    if (run.stop) return;
    run.reached = static_cast<int>(row);
    bool done = AddImagePage(document, files.Take(row), run.settings);
    if (!done) document.ClearError();
    added.push_back(done);
  }
  bool anyPage = false;
  for (bool done : added) anyPage = anyPage || done;
  bool saved = anyPage && document.Save(name);
  for (size_t row = 0; row < added.size(); ++row) run.outcomes[row] = added[row] && saved ? kDone : kFailed;
}

// Shows on the list what the worker has done since the last look: the row it works on scrolled into
// view, and the status of every row it finished.
class RunProgressView {
 public:
  RunProgressView(Ctl list, const ImageRun& run) : list_(list), run_(run), shown_(run.outcomes.size(), kWaiting) {}
  void Show() {
    int reached = run_.reached;
    if (reached != scrolled_) ListEnsureVisible(list_, scrolled_ = reached);
    for (size_t row = 0; row < shown_.size(); ++row) {
      int outcome = run_.outcomes[row];
      if (outcome == shown_[row]) continue;
      ShowStatus(list_, static_cast<int>(row), outcome == kDone);
      shown_[row] = outcome;
    }
  }

 private:
  Ctl list_;
  const ImageRun& run_;
  std::vector<int> shown_;
  int scrolled_ = -1;
};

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
  ImagePageLayout layout = LayOutImagePage(width, height, settings.pageSize, settings.orientation, settings.margins);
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
  if (activeRun) return;
  Ctl list = WindowControl("超级列表框1");
  if (ListRowCount(list) == 0) {
    MsgBox("请添加需要处理的文件。", "信息提示", MB_OK);
    return;
  }
  if (ListCellText(list, 0, ImageColPath).empty()) return;
  SetImageRunButtons("禁止");
  ImageRun run(RowPaths(list));
  run.settings = ReadSettings();
  // The images are converted off the UI thread, so the window paints and answers meanwhile; the
  // list is disabled with the buttons, so the rows stay as they were read until the run ends.
  SetEnabled(list, false);
  activeRun = &run;
  RunProgressView view(list, run);
  bool goesOn = RunWhileAnswering(
      [&run] { run.settings.oneDocument ? ConvertIntoOneDocument(run) : ConvertEachImage(run); },
      [&view] { view.Show(); }, [&run] { run.stop = true; });
  activeRun = nullptr;
  if (!goesOn) return;   // the program is ending: its windows are gone
  MessageBoxTimed("执行已完成！", 0, std::string("信息提示"), FormWindow(ImageToPdfWindowRef));
  SetEnabled(list, true);
  SetImageRunButtons("正常");
}

bool StopImageToPdfRun() {
  if (!activeRun) return false;
  activeRun->stop = true;
  return true;
}
