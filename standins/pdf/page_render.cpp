#include "standins/pdf/page_render.h"

#include <windows.h>

#include <atomic>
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
  BufferPtr png;
};

bool WritePng(PageWorker& worker, const PageImage& image, const std::wstring& path, std::string* reason) {
  if (!worker.png) worker.png = BufferPtr(worker.ctx, QhNewBuffer(worker.ctx));
  char message[256] = "out of memory";
  if (!worker.png || !QhEncodePng(worker.ctx, image.samples, image.width, image.height, image.stride, image.dpi,
                                  worker.png.get(), message, sizeof message)) {
    *reason = message;
    return false;
  }
  unsigned char* data = nullptr;
  std::size_t size = fz_buffer_storage(worker.ctx, worker.png.get(), &data);
  if (WriteWholeFile(path, data, size)) return true;
  *reason = "cannot write the page file";
  return false;
}

bool WritePage(PageWorker& worker, const PageRenderJob& job, const PageImage& image, const std::wstring& path,
               std::string* reason) {
  if (job.format == L"png") return WritePng(worker, image, path, reason);
  bool ok = false;
  if (job.format == L"jpg") {
    ok = WriteJpeg(path, image, worker.scratch);
  } else if (job.format == L"bmp") {
    ok = WriteBmp(path, image, worker.scratch);
  } else {
    ok = WriteTiff(path, image, worker.scratch);
  }
  if (!ok) *reason = "cannot write the page file";
  return ok;
}

void DrawPage(PageWorker& worker, const PageRenderJob& job, int number, PixelPool& pool, RenderState& state) {
  char message[256] = "";
  DisplayListPtr list(worker.ctx, QhLoadPageList(worker.ctx, worker.doc, number - 1, message, sizeof message));
  if (!list) {
    state.Fail(PageReason(number, message));
    return;
  }
  const fz_irect box = QhPixelBox(worker.ctx, list.get(), job.dpi / 72.0f);
  const int width = box.x1 - box.x0;
  const int height = box.y1 - box.y0;
  const unsigned long long bytes = PagePixelBytes(width, height);
  if (bytes == 0 || bytes > kPixelBudget) {
    state.Fail(PageReason(number, "too large at this resolution"));
    return;
  }
  const std::size_t stride = static_cast<std::size_t>(width) * 3;
  PixelLease pixels = pool.Acquire(stride * height);
  std::string reason;
  // The bitmap writer stores blue-green-red: drawn in that order, its pixels need no swapping.
  const bool bgr = job.format == L"bmp";
  bool ok = QhRenderListInto(worker.ctx, list.get(), job.dpi / 72.0f, bgr, pixels.data(),
                             static_cast<std::ptrdiff_t>(stride), message, sizeof message) != 0;
  if (!ok) {
    reason = message;
  } else {
    list.reset();
    PageImage image{pixels.data(), width, height, static_cast<std::ptrdiff_t>(stride), job.dpi};
    std::wstring path = PageFileName(job.outputBase, number, job.last, job.format);
    ok = WritePage(worker, job, image, path, &reason);
    if (ok) state.Written(path);
  }
  if (!ok) state.Fail(PageReason(number, reason));
}

// Takes pages until none are left or the run has failed.
void TakePages(fz_context* ctx, fz_document* doc, const PageRenderJob& job, PixelPool& pool, RenderState& state) {
  PageWorker worker{ctx, doc, {}, {}};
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
  PixelPool pool(kPixelBudget);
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
