// Image files made ready for a PDF document on worker threads, one file per thread at a time, and
// handed to the document's thread in list order: reading, checking and compressing go on in
// parallel while the document takes the pages in turn.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "converter/pdf_writer.h"
#include "foundation/files.h"

class PdfImageQueue {
 public:
  // Reads a file and makes its image ready; runs on the worker threads, so it touches no window
  // and no document.
  using Prepare = std::function<HPDF_STATUS(const std::string& path, PdfImageStream* image)>;

  // Starts preparing the files; at most a few per worker are made ready ahead of the one taken.
  PdfImageQueue(TextArray paths, Prepare prepare);
  // Stops the workers once their current file is done.
  ~PdfImageQueue();
  PdfImageQueue(const PdfImageQueue&) = delete;
  PdfImageQueue& operator=(const PdfImageQueue&) = delete;

  // The next file's image, in list order, waiting for it if need be; its preparation's status.
  HPDF_STATUS Take(PdfImageStream* image);

 private:
  struct Slot {
    bool ready = false;
    HPDF_STATUS status = HPDF_OK;
    PdfImageStream image;
  };
  void Work();
  HPDF_STATUS PrepareSafely(size_t index, PdfImageStream* image);

  TextArray paths_;
  Prepare prepare_;
  std::vector<Slot> slots_;
  size_t next_ = 0;    // the next file a worker takes
  size_t taken_ = 0;   // the next file Take hands out
  size_t ahead_ = 0;
  bool stopping_ = false;
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::thread> workers_;
};
