/*
 * Image files are prepared on worker threads and handed out in list order. The constructor starts
 * the workers. Each worker claims the next index under lock_, prepares the file with the lock
 * released, and stores the result in that index's slot. Take gives the slots out one by one,
 * waiting on changed_ until the next slot is ready. Workers stay at most ahead_ indexes past
 * taken_. The destructor sets stopping_ and joins the workers.
 */
#include "converter/pdf_image_queue.h"

#include <windows.h>

#include <algorithm>
#include <new>
#include <system_error>

#include "runtime/runtime.h"

PdfImageQueue::PdfImageQueue(TextArray paths, Prepare prepare)
    : paths_(std::move(paths)), prepare_(std::move(prepare)), slots_(paths_.size()) {
  // No more workers than files. An empty list starts none.
  size_t threads = std::min<size_t>(ProcessorCount(), paths_.size());
  // Enough ready pages that no worker waits on the document's thread, few enough to bound memory.
  ahead_ = 2 * threads;
  for (size_t i = 0; i < threads; ++i) {
    try {
      workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      break;   // the threads started do the work; without any, Take prepares each file itself
    }
  }
}

PdfImageQueue::~PdfImageQueue() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
  }
  changed_.notify_all();
  // Each worker finishes the file it is preparing before it sees stopping_ and returns.
  for (std::thread& worker : workers_) worker.join();
}

HPDF_STATUS PdfImageQueue::PrepareSafely(size_t index, PdfImageStream* image) {
  try {
    return prepare_(paths_[index], image);
  } catch (const std::bad_alloc&) {
    *image = PdfImageStream();
    return HPDF_FAILD_TO_ALLOC_MEM;
  }
}

void PdfImageQueue::Work() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    // Sleeps while the worker is ahead_ files in front of the taker. With 4 threads, ahead_ is 8;
    // when taken_ is 3, workers may claim indexes up to 10.
    changed_.wait(hold, [this] { return stopping_ || next_ >= slots_.size() || next_ < taken_ + ahead_; });
    if (stopping_ || next_ >= slots_.size()) return;
    size_t index = next_++;
    // The slow part runs unlocked so that other workers and Take can proceed.
    hold.unlock();
    PdfImageStream image;
    HPDF_STATUS status = PrepareSafely(index, &image);
    hold.lock();
    slots_[index].image = std::move(image);
    slots_[index].status = status;
    slots_[index].ready = true;
    // Wakes Take waiting on this slot, and any worker blocked on the limit.
    changed_.notify_all();
  }
}

HPDF_STATUS PdfImageQueue::Take(PdfImageStream* image) {
  if (taken_ >= slots_.size()) {
    *image = PdfImageStream();
    return HPDF_INVALID_PARAMETER;
  }
  // With no workers, each file is prepared here on the calling thread, in order.
  if (workers_.empty()) return PrepareSafely(taken_++, image);
  std::unique_lock<std::mutex> hold(lock_);
  Slot& slot = slots_[taken_];
  changed_.wait(hold, [&] { return slot.ready; });
  *image = std::move(slot.image);
  // Empties the slot so the handed-over image is no longer held by the queue.
  slot.image = PdfImageStream();
  HPDF_STATUS status = slot.status;
  ++taken_;
  hold.unlock();
  // Moving taken_ on lets waiting workers claim further files.
  changed_.notify_all();
  return status;
}
