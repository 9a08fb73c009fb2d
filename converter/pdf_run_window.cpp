#include "converter/pdf_run_window.h"

#include <windows.h>

#include <atomic>
#include <vector>

#include "converter/globals.h"
#include "converter/pdf_library.h"
#include "converter/pdf_rows.h"
#include "converter/pdf_run.h"
#include "converter/pdf_run_plan.h"
#include "foundation/process.h"
#include "runtime/runtime.h"

namespace {

// A run in progress: a second run would work on the rows the first one is converting.
bool runInProgress = false;
// Set by 停止执行 until the run has ended: the row at work gives up (its pdf.exe ended, its work
// folder removed, the earlier result kept) and no further row starts. The row's worker reads it.
std::atomic<bool> stopRequested{false};
// The job that holds the pdf.exe of the row at work, so that 停止执行 can end it; null between rows.
HANDLE rowRasteriser = nullptr;

Ctl Find(const char* name) { return Control(PdfToImageWindowRef, name); }

std::string ComboCurrentText(Ctl combo) { return ComboItemText(combo, ComboGetIndex(combo)); }

PdfRowJob ReadRowJob(int row, const std::string& mode) {
  PdfRowJob job;
  job.programFolder = ProgramFolder();
  job.pdfPath = PdfRowPath(row);
  job.password = PdfRowPassword(row);
  Ctl output = Find("输出目录");
  job.outputFolder = ComboGetIndex(output) == 0 ? ComboItemText(output, 0) : GetDirectoryPart(job.pdfPath);
  job.format = ComboCurrentText(Find("转换格式"));
  if (!job.format.empty()) CharLowerBuffA(&job.format[0], static_cast<DWORD>(job.format.size()));
  job.imageOnlyPdf = mode == "pdf2pdf";
  job.longImage = mode == "pdf2image" && ComboCurrentText(Find("输出模式")) == "合并长图";
  job.dpi = GetImageDpi();
  job.first = PdfRowCell(row, PdfColStartPage);
  job.last = PdfRowCell(row, PdfColEndPage);
  return job;
}

void PdfToImageWindow_StartClicked(Event& event) {
  if (runInProgress) return;
  int n = PdfRowCount();
  if (n < 1) {
    MessageBoxA(FormWindow(event.form), "请添加需要处理的文件。", "信息提示", MB_OK);
    return;
  }
  if (PdfRowPath(0).empty()) return;
  runInProgress = true;
  stopRequested = false;
  SetPdfRunButtons("禁止");
  std::vector<PdfRowId> rows;
  for (int i = 0; i < n; ++i) rows.push_back(PdfRowIdOf(i));
  for (PdfRowId id : rows) {
    // The window went while the last row ran: the program is ending.
    if (stopRequested || !FormAlive(PdfToImageWindowRef)) break;
    int row = FindPdfRow(id);
    if (row < 0) continue;
    if (PdfRowCell(row, PdfColStatus) != "转换成功") ConvertPdfRow(row, PdfWindowMode);
    row = FindPdfRow(id);
    if (row >= 0) ListEnsureVisible(PdfFileList(), row + 1);
  }
  runInProgress = false;
  stopRequested = false;
  InvalidateRect(ControlWindow(Find("添加文件")), nullptr, TRUE);
  SetPdfRunButtons("正常");
}

// The buttons come back once the run has ended, which the row at work reaches within moments.
void PdfToImageWindow_StopClicked(Event&) {
  if (!runInProgress) return;
  stopRequested = true;
  if (rowRasteriser) TerminateJobObject(rowRasteriser, 1);
}

}  // namespace

void SetPdfRunButtons(const std::string& state) {
  if (state != "禁止" && state != "正常") return;
  bool normal = state == "正常";
  // What goes off goes first: 开始执行 and 停止执行 share one place and are never both enabled.
  if (normal) SetEnabled(Find("停止执行"), false);
  for (const char* name : {"清空列表", "添加文件夹", "添加文件", "开始执行"}) SetEnabled(Find(name), normal);
  if (!normal) SetEnabled(Find("停止执行"), true);
}

int GetImageDpi() { return GetImageDpi(ComboGetIndex(Find("图片品质"))); }

void ConvertPdfRow(int row, const std::string& mode) {
  PdfRowId id = PdfRowIdOf(row);
  bool converted = false;
  if (mode == "pdf2image" || mode == "pdf2pdf") {
    PdfRowJob job = ReadRowJob(row, mode);
    // The PDF may have changed since it was listed: one that no longer opens, or no longer has the
    // row's pages, fails here rather than give pages the rasteriser made up from what is left.
    PdfProbe probe = ProbePdf(job.pdfPath, job.password, PdfRowNumber(row, PdfColStartPage));
    if (PagesCoverRange(probe.pages, job.first, job.last)) {
      job.firstPageWidth = probe.pageWidth;
      job.firstPageHeight = probe.pageHeight;
      // The row is converted off the UI thread, so the window paints and answers through the long
      // steps too (the merge, the PDF writing). A stop, or the program's end, ends pdf.exe and the
      // row gives up, leaving nothing behind.
      UniqueHandle rasteriser = CreateKillOnCloseJob();
      auto endRasteriser = [&] {
        if (rasteriser) TerminateJobObject(rasteriser.get(), 1);
      };
      rowRasteriser = rasteriser.get();
      RunWhileAnswering([&] { converted = ConvertPdfFile(job, rasteriser.get(), &stopRequested); },
                        [&] {
                          // A pdf.exe that joined its job just after the click is ended too.
                          if (stopRequested) endRasteriser();
                        },
                        [&] {
                          stopRequested = true;
                          endRasteriser();
                        });
      rowRasteriser = nullptr;
    }
  }
  row = FindPdfRow(id);
  if (row < 0) return;   // removed while it was converted
  if (!converted && stopRequested) {
    // Stopped before its result was in place: the row waits for the next run, as it did before.
    SetPdfRowCell(row, PdfColStatus, "等待处理");
    RemovePdfCellColours(row, PdfColStatus);
    return;
  }
  SetPdfRowCell(row, PdfColStatus, converted ? "转换成功" : "转换失败");
  SetPdfCellColours(row, PdfColStatus, converted ? RGB(0, 128, 0) : RGB(255, 120, 0),
                    converted ? RGB(240, 255, 230) : RGB(255, 236, 219));
}

void RegisterPdfRunHandlers() {
  RegisterHandler("PdfToImageWindow_StartClicked", PdfToImageWindow_StartClicked);
  RegisterHandler("PdfToImageWindow_StopClicked", PdfToImageWindow_StopClicked);
}
