/*
 * Runs one rasteriser call: checks the arguments and access code, opens the document with the
 * given password, checks the page range against its page count, then renders the pages. The result
 * is "success" or a short reason, and a failed render deletes the files it had already written.
 */
#include "standins/pdf/rasteriser.h"

#include <windows.h>

#include "build_settings.h"
#include "standins/pdf/page_render.h"
#include "standins/pdf/rasteriser_args.h"
#include "standins/pdfkit/mupdf_calls.h"
#include "standins/pdfkit/pdf_document.h"

std::string RunRasteriser(const std::vector<std::wstring>& argv) {
  RasteriserArgs args;
  std::string reason;
  if (!ParseRasteriserArgs(argv, QH_RASTERISER_ACCESS_CODE, &args, &reason)) return reason;

  ContextPtr ctx = NewRendererContext();
  if (!ctx) return "out of memory";
  DocumentPtr doc;
  // A password failure returns the reason OpenPdf wrote; any other unreadable document gets a
  // fixed reason.
  switch (OpenPdf(ctx.get(), args.pdfPath, args.password, &doc, &reason)) {
    case PdfOpenResult::Opened:
      break;
    case PdfOpenResult::PasswordNeeded:
      return reason;
    case PdfOpenResult::Unreadable:
      return "cannot open the document";
  }
  int pages = QhCountPages(ctx.get(), doc.get(), nullptr, 0);
  if (pages < 1) return "damaged document";
  if (args.last > pages) return "page range outside the document";

  PageRenderJob job;
  job.ctx = ctx.get();
  job.doc = doc.get();
  job.pdfPath = args.pdfPath;
  job.password = args.password;
  job.first = args.first;
  job.last = args.last;
  job.dpi = args.dpi;
  job.format = args.format;
  job.outputBase = args.outputBase;
  std::vector<std::wstring> written;
  bool ok = RenderPages(job, &written, &reason);
  if (ok) return "success";
  // Deleting the pages written so far keeps a failed run from leaving a partial set behind.
  for (const std::wstring& path : written) DeleteFileW(path.c_str());
  return reason;
}
