#include "standins/pdf/page_render.h"

#include <windows.h>

#include <atomic>
#include <climits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "standins/pdf/image_writers.h"
#include "standins/pdf/page_files.h"
#include "standins/pdf/pixel_pool.h"
#include "standins/pdfkit/mupdf_calls.h"
#include "standins/pdfkit/pdf_document.h"
#include "standins/pdfkit/slim_lock.h"

namespace {

// Shared by the page workers: the next page to take, and how the run goes.
class RenderState {
 public:
  explicit RenderState(int first) : next_(first) {}

  // The next page nobody has taken yet, or 0 once the run has failed.
  int Take() {
    if (failed_.load(std::memory_order_relaxed)) return 0;
    return next_.fetch_add(1, std::memory_order_relaxed);
  }
  void Fail(const std::string& reason) {
    std::lock_guard<SlimLock> lock(mutex_);
    if (!failed_.load(std::memory_order_relaxed)) reason_ = reason;
    failed_.store(true, std::memory_order_relaxed);
  }
  void Written(const std::wstring& path) {
    std::lock_guard<SlimLock> lock(mutex_);
    written_.push_back(path);
  }
  // After every worker has ended.
  bool Failed() const { return failed_.load(std::memory_order_relaxed); }
  const std::string& Reason() const { return reason_; }
  std::vector<std::wstring>& WrittenFiles() { return written_; }

 private:
  std::atomic<int> next_;
  std::atomic<bool> failed_{false};
  SlimLock mutex_;
  std::string reason_;
  std::vector<std::wstring> written_;
};

// The renderer's own messages can be long; the converter's status cell needs only a hint.
std::string PageReason(int page, const std::string& what) {
  return "page " + std::to_string(page) + ": " + what.substr(0, 100);
}

// What one worker thread keeps from page to page.
struct PageWorker {
  fz_context* ctx;
  fz_document* doc;
  WriterScratch scratch;
  const RendererErrorTally& errors;
  int page = 0;                         // the page being drawn
  unsigned long errorsBeforePage = 0;   // the renderer's errors before it
};

// The renderer draws past objects it cannot find, as if they were empty. In a document it had to
// rebuild from a scan, errors while drawing and content streams that are not there mean that what
// the page needs was lost (a file cut short keeps an earlier revision's pages, whose later drawing
// is gone): a blank or partial page must not pass for the page.
bool DrawnWhole(const PageWorker& worker) {
  if (!QhWasRepaired(worker.ctx, worker.doc)) return true;
  return worker.errors.Count() == worker.errorsBeforePage &&
         !QhPageContentsMissing(worker.ctx, worker.doc, worker.page - 1);
}

DisplayListPtr LoadPage(PageWorker& worker, int number, char* message, std::size_t size) {
  const bool rebuiltBefore = QhWasRepaired(worker.ctx, worker.doc);
  worker.page = number;
  worker.errorsBeforePage = worker.errors.Count();
  DisplayListPtr list(worker.ctx, QhLoadPageList(worker.ctx, worker.doc, number - 1, message, size));
  if (!list || rebuiltBefore || !QhWasRepaired(worker.ctx, worker.doc)) return list;
  // The document was rebuilt while this page was read: the errors that made the renderer rebuild
  // it were the old cross-reference's. The page is read again from the rebuilt one, and only the
  // errors met then count.
  list.reset();
  worker.errorsBeforePage = worker.errors.Count();
  return DisplayListPtr(worker.ctx, QhLoadPageList(worker.ctx, worker.doc, number - 1, message, size));
}

// Rows of a band of a page width pixels wide: as many as kBandBytes (the job's) holds, at least one.
int RowsPerBand(std::size_t stride, unsigned long long bandBytes) {
  unsigned long long rows = bandBytes / stride;
  return rows < 1 ? 1 : rows > INT_MAX ? INT_MAX : static_cast<int>(rows);
}

// Draws the page in bands of bandRows rows (the whole page in one when it fits) and hands each to
// the writer, in the order the format stores its rows.
bool DrawAndWrite(PageWorker& worker, const PageRenderJob& job, DisplayListPtr& list, const PageFileSpec& spec,
                  int bandRows, PixelLease& pixels, std::ptrdiff_t stride, PageFileWriter& writer,
                  std::string* reason) {
  char message[256] = "";
  const int bands = (spec.height - 1) / bandRows + 1;
  const bool bottomUp = BandsBottomUp(spec.format);
  // The bitmap writer stores blue-green-red: drawn in that order, its pixels need no swapping.
  const bool bgr = spec.format == L"bmp";
  for (int i = 0; i < bands; ++i) {
    const int band = bottomUp ? bands - 1 - i : i;
    const int top = band * bandRows;
    const int rows = bandRows < spec.height - top ? bandRows : spec.height - top;
    if (!QhRenderListInto(worker.ctx, list.get(), job.dpi / 72.0f, top, rows, bgr, pixels.data(), stride, message,
                          sizeof message)) {
      *reason = message;
      return false;
    }
    // The page's objects are not needed while its last band is written.
    if (i == bands - 1) list.reset();
    if (!writer.WriteBand(pixels.data(), rows, stride)) {
      *reason = "cannot write the page file";
      return false;
    }
  }
  if (!DrawnWhole(worker)) {
    *reason = "damaged document, the page cannot be drawn whole";
    return false;
  }
  if (writer.Finish()) return true;
  *reason = "cannot write the page file";
  return false;
}

void DrawPage(PageWorker& worker, const PageRenderJob& job, int number, PixelPool& pool, RenderState& state) {
  char message[256] = "";
  DisplayListPtr list = LoadPage(worker, number, message, sizeof message);
  if (!list) {
    state.Fail(PageReason(number, message));
    return;
  }
  const fz_irect box = QhPixelBox(worker.ctx, list.get(), job.dpi / 72.0f);
  const PageFileSpec spec{job.format, box.x1 - box.x0, box.y1 - box.y0, job.dpi};
  const unsigned long long bytes = PagePixelBytes(spec.width, spec.height);
  if (bytes == 0) {
    state.Fail(PageReason(number, "too large at this resolution"));
    return;
  }
  // Known before a pixel is drawn: no time goes into a page its file cannot hold.
  if (!PageFormatHolds(spec)) {
    state.Fail(PageReason(number, "too large for a file of this format"));
    return;
  }
  const std::size_t stride = static_cast<std::size_t>(spec.width) * 3;
  const int bandRows = bytes <= job.bandBytes ? spec.height : RowsPerBand(stride, job.bandBytes);
  PixelLease pixels = pool.Acquire(stride * static_cast<std::size_t>(bandRows));
  const std::wstring path = PageFileName(job.outputBase, number, job.last, job.format);
  std::unique_ptr<PageFileWriter> writer = StartPageFile(worker.ctx, path, spec, worker.scratch);
  std::string reason = "cannot write the page file";
  if (writer && DrawAndWrite(worker, job, list, spec, bandRows, pixels, static_cast<std::ptrdiff_t>(stride),
                             *writer, &reason)) {
    state.Written(path);
    return;
  }
  state.Fail(PageReason(number, reason));
}

// Takes pages until none are left or the run has failed.
void TakePages(fz_context* ctx, fz_document* doc, const PageRenderJob& job, PixelPool& pool, RenderState& state) {
  RendererErrorTally errors(ctx);
  PageWorker worker{ctx, doc, {}, errors};
  for (int number = state.Take(); number != 0 && number <= job.last; number = state.Take()) {
    try {
      DrawPage(worker, job, number, pool, state);
    } catch (const std::exception&) {
      state.Fail(PageReason(number, "out of memory"));
    }
  }
}

// A worker thread reads the document through a copy and a renderer context of its own: the
// renderer lets one thread at a time into a document, and reading a page's content is a good part
// of its work. A copy that cannot be opened leaves its pages to the others: the caller's thread
// always works.
void Worker(const PageRenderJob& job, std::size_t storeBytes, PixelPool& pool, RenderState& state) {
  ThreadRenderer renderer(storeBytes);
  if (!renderer.get()) return;
  DocumentPtr doc;
  if (OpenPdf(renderer.get(), job.pdfPath, job.password, &doc, nullptr) != PdfOpenResult::Opened) return;
  TakePages(renderer.get(), doc.get(), job, pool, state);
}

int ThreadCount(const PageRenderJob& job) {
  int threads = static_cast<int>(std::thread::hardware_concurrency());
  int pages = job.last - job.first + 1;
  if (threads > pages) threads = pages;
  return threads < 1 ? 1 : threads;
}

}  // namespace

// Zero for an empty page or one whose size overflows the renderer's coordinates.
unsigned long long PagePixelBytes(int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  return static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) * 3;
}

bool RenderPages(const PageRenderJob& job, std::vector<std::wstring>* written, std::string* reason) {
  const int threads = ThreadCount(job);
  RenderState state(job.first);
  PixelPool pool(job.pixelBudget);
  // The workers' caches together hold no more than the caller's context's.
  const std::size_t storeBytes = FZ_STORE_DEFAULT / threads;
  QhMakeSharedTables();
  std::vector<std::thread> workers;
  for (int i = 1; i < threads; ++i) {
    try {
      workers.emplace_back(Worker, std::cref(job), storeBytes, std::ref(pool), std::ref(state));
    } catch (const std::system_error&) {
      break;
    }
  }
  // The calling thread takes pages too, with the document it opened.
  TakePages(job.ctx, job.doc, job, pool, state);
  for (std::thread& worker : workers) worker.join();
  *written = std::move(state.WrittenFiles());
  if (state.Failed()) *reason = state.Reason();
  return !state.Failed();
}
