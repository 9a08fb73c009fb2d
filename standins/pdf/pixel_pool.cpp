#include "standins/pdf/pixel_pool.h"

#include <new>

namespace {

// Pages of one document differ by a few rows or a row's padding: a little slack lets them share.
constexpr std::size_t kGranule = 64 * 1024;

}  // namespace

PixelLease::PixelLease(PixelPool* pool, UniqueVirtualMemory memory, std::size_t size) noexcept
    : pool_(pool), memory_(std::move(memory)), size_(size) {}

PixelLease::PixelLease(PixelLease&& other) noexcept
    : pool_(other.pool_), memory_(std::move(other.memory_)), size_(other.size_) {}

PixelLease::~PixelLease() {
  if (memory_) pool_->Return(std::move(memory_), size_);
}

PixelLease PixelPool::Acquire(std::size_t bytes) {
  const std::size_t size = (bytes + kGranule - 1) / kGranule * kGranule;
  std::unique_lock<SlimLock> lock(mutex_);
  for (;;) {
    // The smallest idle block that is large enough.
    auto fit = idle_.end();
    for (auto it = idle_.begin(); it != idle_.end(); ++it) {
      if (it->size >= bytes && (fit == idle_.end() || it->size < fit->size)) fit = it;
    }
    if (fit != idle_.end()) {
      Block block = std::move(*fit);
      idle_.erase(fit);
      return PixelLease(this, std::move(block.memory), block.size);
    }
    // Idle blocks too small for this page make room for a new one.
    while (!idle_.empty() && held_ + size > budget_) {
      held_ -= idle_.back().size;
      idle_.pop_back();
    }
    if (held_ == 0 || held_ + size <= budget_) break;
    returned_.wait(lock);
  }
  UniqueVirtualMemory memory(VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (!memory) throw std::bad_alloc();
  held_ += size;
  return PixelLease(this, std::move(memory), size);
}

void PixelPool::Return(UniqueVirtualMemory memory, std::size_t size) {
  std::lock_guard<SlimLock> lock(mutex_);
  idle_.push_back(Block{std::move(memory), size});
  returned_.notify_all();
}
