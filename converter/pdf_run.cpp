#include "converter/pdf_run.h"

#include "build_settings.h"
#include "converter/image_only_pdf.h"
#include "converter/long_image.h"
#include "converter/pdf_run_plan.h"
#include "foundation/files.h"
#include "foundation/process.h"

namespace {

// The rasteriser's whole output is "success" exactly when every page file was written; anything
// else, a line end included, is a failure.
bool Rasterise(const PdfRowJob& job, const std::string& format, const std::string& pageFolder,
               const std::string& name) {
  RasteriserRequest request{QH_RASTERISER_ACCESS_CODE, job.password, job.pdfPath, pageFolder + "\\" + name,
                            format, job.dpi, job.first, job.last};
  // The rasteriser ends with its capture: a capture cut short by the program's end, or the program's
  // own end, leaves no pdf.exe running on.
  UniqueHandle rasteriserJob = CreateKillOnCloseJob();
  return RunAndCapture(job.programFolder + "pdf.exe", RasteriserArguments(request), nullptr, 0,
                       rasteriserJob.get()) == "success";
}

}  // namespace

bool ConvertPdfFile(const PdfRowJob& job) {
  std::string name = GetFileName(job.pdfPath, false);
  if (!job.longImage && !job.imageOnlyPdf) {
    std::string pageFolder = OpenPageFolder(job.outputFolder, name);
    if (pageFolder.empty()) return false;
    return Rasterise(job, job.format, pageFolder, name);
  }
  std::string workFolder = NewWorkFolder(job.outputFolder, name);
  if (workFolder.empty()) return false;
  // The result is named after the PDF, whatever name the work folder had to take.
  std::string resultBase = PathWithoutExtension(job.outputFolder + GetFileName(job.pdfPath, true));
  bool done = job.imageOnlyPdf
                  ? Rasterise(job, "png", workFolder, name) && ImagesFolderToPdf(workFolder, resultBase, job.dpi)
                  : Rasterise(job, job.format, workFolder, name) && MergeLongImage(job.format, workFolder, resultBase);
  DeleteFolderTree(workFolder);
  return done;
}
