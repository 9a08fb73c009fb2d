// Pixel memory for the pages being drawn, kept within a budget and handed from page to page: a
// worker that finishes a page gives its block back and the next page of the same size takes it
// again, so the system does not have to map and fault in fresh memory for every page.
#pragma once

#include <cstddef>
#include <vector>

#include "foundation/handles.h"
#include "standins/pdfkit/slim_lock.h"

class PixelPool;

// One block lent by the pool, given back when the lease ends.
class PixelLease {
 public:
  PixelLease(PixelLease&& other) noexcept;
  PixelLease& operator=(PixelLease&&) = delete;
  PixelLease(const PixelLease&) = delete;
  PixelLease& operator=(const PixelLease&) = delete;
  ~PixelLease();

  unsigned char* data() const noexcept { return static_cast<unsigned char*>(memory_.get()); }
  std::size_t size() const noexcept { return size_; }

 private:
  friend class PixelPool;
  PixelLease(PixelPool* pool, UniqueVirtualMemory memory, std::size_t size) noexcept;
  PixelPool* pool_;
  UniqueVirtualMemory memory_;
  std::size_t size_;
};

class PixelPool {
 public:
  explicit PixelPool(unsigned long long budget) : budget_(budget) {}
  PixelPool(const PixelPool&) = delete;
  PixelPool& operator=(const PixelPool&) = delete;

  // A block of at least bytes. Waits while the blocks lent out leave no room for it; a block
  // larger than the whole budget is lent only when nothing else is. Throws std::bad_alloc when the
  // system has no memory for it.
  PixelLease Acquire(std::size_t bytes);

 private:
  friend class PixelLease;
  struct Block {
    UniqueVirtualMemory memory;
    std::size_t size;
  };
  void Return(UniqueVirtualMemory memory, std::size_t size);

  const unsigned long long budget_;
  SlimLock mutex_;
  SlimCondition returned_;
  std::vector<Block> idle_;
  unsigned long long held_ = 0;   // lent and idle blocks together
};
