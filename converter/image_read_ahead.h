// The images of an images-to-PDF run, read and checked on worker threads ahead of the page being
// written: each file read whole, its kind taken from its first bytes, and a JPEG's data decoded
// (at a reduced scale) and its EXIF orientation read, so that the page only embeds.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/handles.h"
#include "foundation/text.h"

struct ReadImage {
  std::string kind;           // DetectImageType's name: "JPEG", "PNG", ... or "" when unknown
  ByteArray bytes;            // the whole file; empty when it could not be read
  bool jpegDecodes = false;   // a JPEG whose data decodes (QhJpegDataDecodes)
  int orientation = 1;        // a JPEG's EXIF orientation, 1 to 8
};

// One file, on the calling thread.
ReadImage ReadImageFile(const std::string& path);

// Reads the files in list order on up to eight threads, a few files ahead of the one taken, and
// never much more than kAheadBytes of files not yet taken. Workers touch no window.
class ImageReadAhead {
 public:
  explicit ImageReadAhead(std::vector<std::string> paths);
  ~ImageReadAhead();   // stops the workers and waits for them
  ImageReadAhead(const ImageReadAhead&) = delete;
  ImageReadAhead& operator=(const ImageReadAhead&) = delete;

  // The image at index, waiting until it is read; each index is taken once, in order.
  ReadImage Take(size_t index);

 private:
  void Work();

  static constexpr size_t kAheadBytes = 256u << 20;
  const std::vector<std::string> paths_;
  size_t window_ = 1;   // files read ahead of the next one taken
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<ReadImage>> done_;
  size_t nextToRead_ = 0;
  size_t nextToTake_ = 0;
  size_t heldBytes_ = 0;   // bytes read and not yet taken
  bool stopping_ = false;
  std::vector<UniqueHandle> workers_;
};
