#include "converter/pdf_run.h"

#include <cstdlib>

#include "build_settings.h"
#include "converter/image_only_pdf.h"
#include "converter/long_image.h"
#include "converter/pdf_run_plan.h"
#include "converter/run_leftovers.h"
#include "foundation/files.h"
#include "foundation/process.h"

namespace {

// A long image or an image-only PDF is named after the PDF, in the output folder.
std::string ResultBase(const PdfRowJob& job) { return job.outputFolder + GetFileName(job.pdfPath, false); }

// The rasteriser's whole output is "success" exactly when every page file was written; anything
// else, a line end included, is a failure.
bool Rasterise(const PdfRowJob& job, const std::string& format, const std::string& workFolder,
               const std::string& name, HANDLE rasteriserJob) {
  RasteriserRequest request{QH_RASTERISER_ACCESS_CODE, job.password, job.pdfPath, workFolder + "\\" + name,
                            format, job.dpi, job.first, job.last};
  // The rasteriser ends with its capture: a capture cut short by the program's end, or the program's
  // own end, leaves no pdf.exe running on.
  UniqueHandle ownJob;
  if (!rasteriserJob) {
    ownJob = CreateKillOnCloseJob();
    rasteriserJob = ownJob.get();
  }
  return RunAndCapture(job.programFolder + "pdf.exe", RasteriserArguments(request), nullptr, 0, rasteriserJob) ==
         "success";
}

bool Stopped(const std::atomic<bool>* stop) { return stop && *stop; }

// A long image is as tall as its first page times the pages: one the format cannot hold is known
// before a page is rendered.
bool LongImageMayBeMade(const PdfRowJob& job) {
  int pages = atoi(job.last.c_str()) - atoi(job.first.c_str()) + 1;
  return pages < 1 || LongImageMayFit(job.format, job.firstPageWidth, job.firstPageHeight, job.dpi, pages);
}

}  // namespace

bool ConvertPdfFile(const PdfRowJob& job, HANDLE rasteriserJob, const std::atomic<bool>* stop) {
  if (job.longImage && !job.imageOnlyPdf && !LongImageMayBeMade(job)) return false;
  if (Stopped(stop)) return false;
  MendLeftovers(job.outputFolder);
  std::string name = GetFileName(job.pdfPath, false);
  WorkFolder work(job.outputFolder);
  if (work.path().empty()) return false;
  std::string format = job.imageOnlyPdf ? "png" : job.format;
  // A stop ends pdf.exe through its job, which makes its output something other than "success";
  // one that came just after it ended is seen here.
  if (!Rasterise(job, format, work.path(), name, rasteriserJob) || Stopped(stop)) return false;
  if (job.imageOnlyPdf) return ImagesFolderToPdf(work.path(), ResultBase(job), job.dpi, stop);
  if (job.longImage) return MergeLongImage(job.format, work.path(), ResultBase(job), stop);
  return !PlacePageFiles(work.path(), job.outputFolder, name).empty();
}
