// Owners for the renderer's objects: each one dropped exactly once, with the context it came from.
#pragma once

#include <mupdf/fitz.h>

#include <memory>
#include <utility>

struct ContextDrop {
  void operator()(fz_context* ctx) const noexcept { fz_drop_context(ctx); }
};
using ContextPtr = std::unique_ptr<fz_context, ContextDrop>;

// Drop is always called with the context the value came from, which the owner keeps alongside it.
template <typename T, void (*Drop)(fz_context*, T*)>
class MuOwner {
 public:
  MuOwner() noexcept = default;
  MuOwner(fz_context* ctx, T* value) noexcept : ctx_(ctx), value_(value) {}
  // The source keeps its context, but its value becomes null, so its destructor drops nothing.
  MuOwner(MuOwner&& other) noexcept : ctx_(other.ctx_), value_(std::exchange(other.value_, nullptr)) {}
  MuOwner& operator=(MuOwner&& other) noexcept {
    if (this != &other) {
      // The value already held is dropped with its own context before the other one's is taken.
      reset();
      ctx_ = other.ctx_;
      value_ = std::exchange(other.value_, nullptr);
    }
    return *this;
  }
  MuOwner(const MuOwner&) = delete;
  MuOwner& operator=(const MuOwner&) = delete;
  ~MuOwner() { reset(); }

  T* get() const noexcept { return value_; }
  explicit operator bool() const noexcept { return value_ != nullptr; }
  // Hands the value to the caller, who must drop it from then on.
  T* release() noexcept { return std::exchange(value_, nullptr); }
  void reset() noexcept {
    // value_ is cleared before Drop runs, so the owner never holds a value that has already been
    // dropped.
    if (T* old = std::exchange(value_, nullptr)) Drop(ctx_, old);
  }

 private:
  fz_context* ctx_ = nullptr;
  T* value_ = nullptr;
};

using DocumentPtr = MuOwner<fz_document, fz_drop_document>;
using DisplayListPtr = MuOwner<fz_display_list, fz_drop_display_list>;
