// Bytes in a global memory block, handed out as a COM stream (for GDI+ picture loading). The
// object owns one stream reference and, when it was made from bytes, the block under the stream:
// keep it alive for as long as anything reads the stream. Not copyable: one owner per block.
#pragma once

#include <windows.h>
#include <objidl.h>

#include "foundation/handles.h"
#include "foundation/text.h"

class MemoryStream {
 public:
  MemoryStream() noexcept = default;
  MemoryStream(MemoryStream&&) noexcept = default;
  MemoryStream& operator=(MemoryStream&& other) noexcept;
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;
  ~MemoryStream() { Free(); }

  void Destroy() noexcept { Free(); }
  // Without bytes: an empty stream that grows as it is written and owns its own block.
  IStream* SetBytes(const ByteArray* bytes = nullptr);
  void Free() noexcept;
  IStream* GetStream() const noexcept { return stream_.get(); }   // no reference added
  HGLOBAL GetBlock() const noexcept { return block_.get(); }      // 0 when the stream owns it

 private:
  ComPtr<IStream> stream_;
  UniqueHglobal block_;
};
