/*
 * Reads a list of image files on worker threads ahead of a consumer that takes them by index, so
 * each file is loaded and checked before its page needs it. ReadImageFile does the work for one
 * file. The constructor starts the workers. Work claims the next unread index under lock_, reads
 * that file with the lock released and parks the result in done_. Take waits for that slot and
 * hands the result over. nextToTake_, window_ and heldBytes_ limit how far reading runs ahead, and
 * every change to them wakes all waiters on changed_.
 */
#include "converter/image_read_ahead.h"

#include <windows.h>

#include <algorithm>
#include <new>

#include "controls/image_codec.h"
#include "converter/image_orientation.h"
#include "converter/jpeg_check.h"
#include "foundation/files.h"
#include "runtime/runtime.h"

ReadImage ReadImageFile(const std::string& path) {
  ReadImage image;
  image.kind = DetectImageType(path);
  // Any other kind, or a file that fails to read, is returned without the JPEG checks, and
  // AddImagePage rejects it.
  if ((image.kind != "JPEG" && image.kind != "PNG") || !ReadFileBytes(path, &image.bytes)) return image;
  if (image.kind == "JPEG") {
    image.jpegDecodes = QhJpegDataDecodes(image.bytes.data(), image.bytes.size()) != 0;
    image.orientation = JpegExifOrientation(image.bytes);
  }
  return image;
}

ImageReadAhead::ImageReadAhead(std::vector<std::string> paths)
    : paths_(std::move(paths)), done_(paths_.size()) {
  size_t threads = std::min<size_t>(std::min<size_t>(ProcessorCount(), 8), paths_.size());
  // Two files in flight per thread: 12 processors and 20 paths give 8 threads and a window of 16,
  // while an empty list gives 0 threads and a window of 1.
  window_ = std::max<size_t>(2 * threads, 1);
  for (size_t i = 0; i < threads; ++i) {
    UniqueHandle worker = StartWorker([this] { Work(); });
    // A worker that fails to start is dropped; with none at all, Take reads the file on the
    // caller's thread.
    if (worker) workers_.push_back(std::move(worker));
  }
}

ImageReadAhead::~ImageReadAhead() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (const UniqueHandle& worker : workers_) WaitForSingleObject(worker.get(), INFINITE);
}

void ImageReadAhead::Work() {
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    // The file next in line is always read, whatever is held, so that the run never waits on
    // the budget.
    changed_.wait(guard, [this] {
      return stopping_ || nextToRead_ >= paths_.size() ||
             (nextToRead_ < nextToTake_ + window_ && (heldBytes_ < kAheadBytes || nextToRead_ == nextToTake_));
    });
    if (stopping_ || nextToRead_ >= paths_.size()) return;
    size_t index = nextToRead_++;
    guard.unlock();
    auto image = std::make_unique<ReadImage>();
    try {
      *image = ReadImageFile(paths_[index]);
    } catch (const std::bad_alloc&) {
      *image = ReadImage();   // no room for the file: its row fails
    }
    guard.lock();
    heldBytes_ += image->bytes.size();
    done_[index] = std::move(image);
    changed_.notify_all();
  }
}

ReadImage ImageReadAhead::Take(size_t index) {
  std::unique_ptr<ReadImage> image;
  {
    std::unique_lock<std::mutex> guard(lock_);
    if (index >= paths_.size()) return {};
    // Recording the wanted index first wakes workers that the window held back, before waiting on
    // this slot.
    nextToTake_ = std::max(nextToTake_, index);
    changed_.notify_all();
    if (workers_.empty()) {
      guard.unlock();
      return ReadImageFile(paths_[index]);   // no thread could start: read here
    }
    changed_.wait(guard, [&] { return done_[index] != nullptr; });
    image = std::move(done_[index]);
    heldBytes_ -= image->bytes.size();
    nextToTake_ = index + 1;
  }
  changed_.notify_all();
  return std::move(*image);
}
