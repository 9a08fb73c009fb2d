/*
 * Defines the converter's program-wide values and releases most of them through one ordered table
 * of named steps. CreateGlobalObjects makes the heap objects, empties the lists and marks every
 * step held. DestroyGlobalObjects runs each held step in table order, unmarks it and counts the
 * run, so a repeated call releases nothing. GlobalReleaseReport prints those counts. The form
 * references, the navigation index, the row heights, the thread handle and the download figures
 * have no step.
 */
#include "converter/globals.h"

#include <functional>

std::string ProductName;
std::string CodeName;
std::string ProgramVersion;
std::string SiteBaseUrl;
std::string ProductPageUrl;
std::unique_ptr<JsonDocument> StartupReply;

FormRef MainWindowRef;
FormRef UpdateWindowRef;
FormRef PdfToImageWindowRef;
FormRef ImageToPdfWindowRef;

int CurrentNavIndex = 0;
std::vector<NavEntry> NavEntries;
std::string PdfWindowMode;
struct WindowExtensionConfig WindowExtensionConfig {};

std::string EnteredPdfPassword;
std::unique_ptr<ListViewAppearance> PdfListColours;
std::unique_ptr<ListCellEditor> PdfCellEditor;
TextArray AddedPdfPaths;
std::unique_ptr<FileDropTarget> PdfPlaceholderDropTarget;
std::unique_ptr<FileDropTarget> PdfListDropTarget;

std::unique_ptr<ListViewAppearance> ImageListColours;
TextArray AddedImagePaths;
std::unique_ptr<FileDropTarget> ImagePlaceholderDropTarget;
std::unique_ptr<FileDropTarget> ImageListDropTarget;

std::array<int, 2> ListRowHeight{35, 35};

std::unique_ptr<PngPictureBox> TitleLogoBox;
UniqueHandle UpdateThreadHandle;
std::string UpdatePackageUrl;
std::atomic<int32_t> DownloadPercent{0};
std::atomic<int32_t> DownloadSpeedKbps{0};
std::atomic<int32_t> DownloadedBytes{0};
std::atomic<int32_t> DownloadTotalBytes{0};

namespace {

// The release order; each step runs only while its global is held, so it runs once per life.
struct ReleaseStep {
  // The label GlobalReleaseReport prints before the count.
  const char* name;
  std::function<void()> release;
  // CreateGlobalObjects sets this for every step, and it is cleared once the step has run.
  bool held = false;
  // Grows by one on each run; after one create and release cycle it reads 1.
  int releases = 0;
};

// Destroy runs first, while the object still exists, so it can undo what it set up; a null pointer
// is only reset.
template <typename T>
void DestroyObject(std::unique_ptr<T>& object) {
  if (object) object->Destroy();
  object.reset();
}

// Swapping with a fresh string also gives back the buffer, which clear would keep.
void ForgetText(std::string& text) { std::string().swap(text); }

void ForgetTexts(TextArray& texts) { TextArray().swap(texts); }

std::vector<ReleaseStep>& ReleaseSteps() {
  // Built once, on the first call, and shared by creation, release and the report; each entry
  // starts not held, with no releases.
  static std::vector<ReleaseStep> steps = {
      {"ProductName", [] { ForgetText(ProductName); }},
      {"CodeName", [] { ForgetText(CodeName); }},
      {"ProgramVersion", [] { ForgetText(ProgramVersion); }},
      {"SiteBaseUrl", [] { ForgetText(SiteBaseUrl); }},
      {"ProductPageUrl", [] { ForgetText(ProductPageUrl); }},
      {"StartupReply", [] { DestroyObject(StartupReply); }},
      {"NavEntries", [] { std::vector<NavEntry>().swap(NavEntries); }},
      {"PdfWindowMode", [] { ForgetText(PdfWindowMode); }},
      {"EnteredPdfPassword", [] { ForgetText(EnteredPdfPassword); }},
      // Its Destroy puts back the window procedures it replaced.
      {"PdfListColours", [] { DestroyObject(PdfListColours); }},
      {"PdfCellEditor", [] { DestroyObject(PdfCellEditor); }},
      {"AddedImagePaths", [] { ForgetTexts(AddedImagePaths); }},
      {"WindowExtensionConfig", [] { WindowExtensionConfig = {}; }},
      // The picture window, when one was made, belongs to the window it sits on.
      {"TitleLogoBox", [] { TitleLogoBox.reset(); }},
      {"ImageListColours", [] { DestroyObject(ImageListColours); }},
      {"AddedPdfPaths", [] { ForgetTexts(AddedPdfPaths); }},
      {"UpdatePackageUrl", [] { ForgetText(UpdatePackageUrl); }},
      // Each Destroy unregisters a target that was registered; one never registered has nothing to undo.
      {"PdfPlaceholderDropTarget", [] { DestroyObject(PdfPlaceholderDropTarget); }},
      {"PdfListDropTarget", [] { DestroyObject(PdfListDropTarget); }},
      {"ImagePlaceholderDropTarget", [] { DestroyObject(ImagePlaceholderDropTarget); }},
      {"ImageListDropTarget", [] { DestroyObject(ImageListDropTarget); }},
  };
  return steps;
}

}  // namespace

// Only the heap objects and the lists are set here; the texts keep whatever they hold.
void CreateGlobalObjects() {
  StartupReply = std::make_unique<JsonDocument>();
  NavEntries.clear();
  PdfListColours = std::make_unique<ListViewAppearance>();
  PdfCellEditor = std::make_unique<ListCellEditor>();
  AddedImagePaths.clear();
  WindowExtensionConfig = {};
  TitleLogoBox = std::make_unique<PngPictureBox>();
  ImageListColours = std::make_unique<ListViewAppearance>();
  AddedPdfPaths.clear();
  PdfPlaceholderDropTarget = std::make_unique<FileDropTarget>();
  PdfListDropTarget = std::make_unique<FileDropTarget>();
  ImagePlaceholderDropTarget = std::make_unique<FileDropTarget>();
  ImageListDropTarget = std::make_unique<FileDropTarget>();
  // Every step is marked last and all at once, the texts included, so DestroyGlobalObjects empties
  // those too.
  for (ReleaseStep& step : ReleaseSteps()) step.held = true;
}

void DestroyGlobalObjects() {
  for (ReleaseStep& step : ReleaseSteps()) {
    // A step that is not held is skipped and not counted, whether it was released earlier or never
    // created.
    if (!step.held) continue;
    step.release();
    step.held = false;
    ++step.releases;
  }
}

// Gives one "name=count\r\n" line per step in table order; after one create and release, that is
// 21 lines from "ProductName=1" to "ImageListDropTarget=1".
std::string GlobalReleaseReport() {
  std::string report;
  for (const ReleaseStep& step : ReleaseSteps()) {
    report += std::string(step.name) + "=" + std::to_string(step.releases) + "\r\n";
  }
  return report;
}
