#include "foundation/memory_stream.h"

#include <cstring>
#include <utility>

MemoryStream& MemoryStream::operator=(MemoryStream&& other) noexcept {
  if (this != &other) {
    Free();
    stream_ = std::move(other.stream_);
    block_ = std::move(other.block_);
  }
  return *this;
}

IStream* MemoryStream::SetBytes(const ByteArray* bytes) {
  Free();
  if (!bytes) {
    UniqueHglobal growing(GlobalAlloc(GMEM_MOVEABLE, 0));
    // The stream takes the block over (delete-on-release): only the stream reference is kept.
    if (growing && SUCCEEDED(CreateStreamOnHGlobal(growing.get(), TRUE, stream_.put()))) growing.release();
    return stream_.get();
  }
  UniqueHglobal block(GlobalAlloc(GMEM_FIXED, bytes->size()));
  if (!block) return nullptr;
  if (void* data = GlobalLock(block.get())) {
    if (!bytes->empty()) memcpy(data, bytes->data(), bytes->size());
    GlobalUnlock(block.get());
  }
  if (FAILED(CreateStreamOnHGlobal(block.get(), FALSE, stream_.put()))) return nullptr;
  block_ = std::move(block);
  return stream_.get();
}

// The stream goes before its block, so no reference of ours is left on freed memory.
void MemoryStream::Free() noexcept {
  stream_.reset();
  block_.reset();
}
