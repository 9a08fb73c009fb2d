// The converter's program-wide values and objects. They live from ProgramEntry to ExitCallback:
// CreateGlobalObjects makes the objects, DestroyGlobalObjects releases every one of them once.
// Texts are code-page-936 byte strings. Everything here belongs to the UI thread except the
// four download figures and UpdatePackageUrl, which the update worker uses.
#pragma once

#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/file_drop.h"
#include "controls/list_appearance.h"
#include "controls/list_cell_editor.h"
#include "controls/png_picture_box.h"
#include "controls/window_extension.h"
#include "foundation/files.h"
#include "foundation/handles.h"
#include "foundation/json_document.h"
#include "foundation/text.h"
#include "runtime/runtime.h"

// One navigation entry of the main window.
struct NavEntry {
  std::string title;         // the label's text
  ByteArray icon;            // PNG of the 20x20 icon
  std::string mode;          // "pdf2image", "image2pdf" or "pdf2pdf"
  std::string description;   // tooltip of the entry
};

// Product constants and addresses, set by RunStartup.
extern std::string ProductName;
extern std::string CodeName;
extern std::string ProgramVersion;
extern std::string SiteBaseUrl;      // ends with "/"
extern std::string ProductPageUrl;   // SiteBaseUrl + CodeName + "/"

// The decoded start-up reply; no root when the service gave nothing usable. Nothing writes it
// after RunStartup.
extern std::unique_ptr<JsonDocument> StartupReply;

// The forms as loaded (empty until then). The job windows load on first use and stay.
// ("Ref": the bare names are the system's own functions, such as UpdateWindow.)
extern FormRef MainWindowRef;
extern FormRef UpdateWindowRef;
extern FormRef PdfToImageWindowRef;
extern FormRef ImageToPdfWindowRef;

// Main window and navigation.
extern int CurrentNavIndex;   // 1..3; 0 before the first selection
extern std::vector<NavEntry> NavEntries;
extern std::string PdfWindowMode;   // "pdf2image" or "pdf2pdf"
// All zero: borderless and of fixed size. It shares its type's name, as the POSIX "struct stat"
// does; write "struct WindowExtensionConfig" where the type is meant after including this header.
extern struct WindowExtensionConfig WindowExtensionConfig;

// The PDF job list.
extern std::string EnteredPdfPassword;
extern std::unique_ptr<ListViewAppearance> PdfListColours;
extern std::unique_ptr<ListCellEditor> PdfCellEditor;
extern TextArray AddedPdfPaths;
extern std::unique_ptr<FileDropTarget> PdfPlaceholderDropTarget;
extern std::unique_ptr<FileDropTarget> PdfListDropTarget;

// The images job list.
extern std::unique_ptr<ListViewAppearance> ImageListColours;
extern TextArray AddedImagePaths;
extern std::unique_ptr<FileDropTarget> ImagePlaceholderDropTarget;
extern std::unique_ptr<FileDropTarget> ImageListDropTarget;

// Row heights of the two job lists, set when each job window is created.
enum JobList { kPdfJobList = 0, kImageJobList = 1 };
extern std::array<int, 2> ListRowHeight;

// The update window and its worker.
extern std::unique_ptr<PngPictureBox> TitleLogoBox;
extern UniqueHandle UpdateThreadHandle;   // empty until the worker starts
extern std::string UpdatePackageUrl;      // written before the worker starts, then only read by it
extern std::atomic<int32_t> DownloadPercent;
extern std::atomic<int32_t> DownloadSpeedKbps;
extern std::atomic<int32_t> DownloadedBytes;
extern std::atomic<int32_t> DownloadTotalBytes;

void CreateGlobalObjects();
// Releases every global once, in a fixed order; a second call releases nothing.
void DestroyGlobalObjects();

// How often each global was released, one "name=count" line each in release order: what tests
// check after the program has ended.
std::string GlobalReleaseReport();
