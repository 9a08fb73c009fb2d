#include "standins/pdf/page_render.h"

#include <windows.h>

#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "standins/pdf/image_writers.h"
#include "standins/pdf/page_files.h"
#include "standins/pdf/pixel_pool.h"
#include "standins/pdfkit/mupdf_calls.h"

namespace {

struct PreparedPage {
  int number;
  fz_display_list* list;   // dropped by whichever thread takes the page
  int width;
  int height;
};

// Shared between the preparing thread and the workers.
class RenderState {
 public:
  explicit RenderState(std::size_t queueLimit) : queueLimit_(queueLimit) {}

  bool Push(const PreparedPage& page) {
    std::unique_lock<SlimLock> lock(mutex_);
    roomFree_.wait(lock, [&] { return failed_ || queue_.size() < queueLimit_; });
    if (failed_) return false;
    queue_.push_back(page);
    pageReady_.notify_one();
    return true;
  }
  bool Pop(PreparedPage* page) {
    std::unique_lock<SlimLock> lock(mutex_);
    pageReady_.wait(lock, [&] { return failed_ || closed_ || !queue_.empty(); });
    if (failed_ || queue_.empty()) return false;
    *page = queue_.front();
    queue_.pop_front();
    roomFree_.notify_one();
    return true;
  }
  void Close() {
    std::lock_guard<SlimLock> lock(mutex_);
    closed_ = true;
    pageReady_.notify_all();
  }
  void Fail(const std::string& reason) {
    std::lock_guard<SlimLock> lock(mutex_);
    if (!failed_) reason_ = reason;
    failed_ = true;
    pageReady_.notify_all();
    roomFree_.notify_all();
  }
  void Written(const std::wstring& path) {
    std::lock_guard<SlimLock> lock(mutex_);
    written_.push_back(path);
  }
  // After every worker has ended.
  std::deque<PreparedPage>& Leftovers() { return queue_; }
  bool Failed() const { return failed_; }
  const std::string& Reason() const { return reason_; }
  std::vector<std::wstring>& WrittenFiles() { return written_; }

 private:
  SlimLock mutex_;
  SlimCondition pageReady_;   // workers wait for a page
  SlimCondition roomFree_;    // the preparing thread waits for room in the queue
  std::deque<PreparedPage> queue_;
  std::size_t queueLimit_;
  bool closed_ = false;
  bool failed_ = false;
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

void DrawPage(PageWorker& worker, const PageRenderJob& job, const PreparedPage& page, PixelPool& pool,
              RenderState& state) {
  DisplayListPtr list(worker.ctx, page.list);
  const std::size_t stride = static_cast<std::size_t>(page.width) * 3;
  PixelLease pixels = pool.Acquire(stride * page.height);
  std::string reason;
  char message[256] = "";
  // The bitmap writer stores blue-green-red: drawn in that order, its pixels need no swapping.
  const bool bgr = job.format == L"bmp";
  bool ok = QhRenderListInto(worker.ctx, list.get(), job.dpi / 72.0f, bgr, pixels.data(),
                             static_cast<std::ptrdiff_t>(stride), message, sizeof message) != 0;
  if (!ok) {
    reason = message;
  } else {
    list.reset();
    PageImage image{pixels.data(), page.width, page.height, static_cast<std::ptrdiff_t>(stride), job.dpi};
    std::wstring path = PageFileName(job.outputBase, page.number, job.last, job.format);
    ok = WritePage(worker, job, image, path, &reason);
    if (ok) state.Written(path);
  }
  if (!ok) state.Fail(PageReason(page.number, reason));
}

void Worker(fz_context* ctx, const PageRenderJob& job, PixelPool& pool, RenderState& state) {
  PageWorker worker{ctx, {}, {}};
  PreparedPage page{};
  while (state.Pop(&page)) {
    try {
      DrawPage(worker, job, page, pool, state);
    } catch (const std::exception&) {
      state.Fail(PageReason(page.number, "out of memory"));
    }
  }
}

void PreparePages(const PageRenderJob& job, RenderState& state) {
  const float zoom = job.dpi / 72.0f;
  for (int number = job.first; number <= job.last; ++number) {
    char message[256] = "";
    DisplayListPtr list(job.ctx, QhLoadPageList(job.ctx, job.doc, number - 1, message, sizeof message));
    if (!list) {
      state.Fail(PageReason(number, message));
      return;
    }
    fz_irect box = QhPixelBox(job.ctx, list.get(), zoom);
    unsigned long long bytes = PagePixelBytes(box.x1 - box.x0, box.y1 - box.y0);
    if (bytes == 0 || bytes > kPixelBudget) {
      state.Fail(PageReason(number, "too large at this resolution"));
      return;
    }
    PreparedPage page{number, list.get(), box.x1 - box.x0, box.y1 - box.y0};
    if (!state.Push(page)) return;
    list.release();
  }
}

int ThreadCount(const PageRenderJob& job) {
  int threads = job.threads > 0 ? job.threads : static_cast<int>(std::thread::hardware_concurrency());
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
  RenderState state(static_cast<std::size_t>(threads) * 2);
  PixelPool pool(kPixelBudget);
  std::vector<ContextPtr> contexts;
  for (int i = 0; i < threads; ++i) {
    ContextPtr clone(QhCloneContext(job.ctx));
    if (!clone) break;
    contexts.push_back(std::move(clone));
  }
  if (contexts.empty()) {
    *reason = "out of memory";
    return false;
  }
  std::vector<std::thread> workers;
  for (ContextPtr& ctx : contexts) {
    try {
      workers.emplace_back(Worker, ctx.get(), std::cref(job), std::ref(pool), std::ref(state));
    } catch (const std::system_error&) {
      break;
    }
  }
  if (workers.empty()) {
    *reason = "cannot start a thread";
    return false;
  }
  PreparePages(job, state);
  state.Close();
  for (std::thread& worker : workers) worker.join();
  for (const PreparedPage& page : state.Leftovers()) fz_drop_display_list(job.ctx, page.list);
  *written = std::move(state.WrittenFiles());
  if (state.Failed()) *reason = state.Reason();
  return !state.Failed();
}
