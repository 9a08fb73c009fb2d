// Renderer contexts and opening a PDF with a password, for the rasteriser.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "foundation/handles.h"
#include "standins/pdfkit/mupdf_owners.h"

enum class PdfOpenResult { Opened, PasswordNeeded, Unreadable };

// Renderer contexts take no locks: each one serves one thread, and threads share no renderer
// objects. Sharing caches between threads would make them take a common lock for every
// allocation, glyph and reference count, which threads drawing text hit thousands of times a page.
ContextPtr NewRendererContext();

// A context with a heap of its own besides, so that its thread does not even wait for others to
// allocate. Nothing made with it may reach another context or thread.
class ThreadRenderer {
 public:
  explicit ThreadRenderer(std::size_t storeBytes);
  ThreadRenderer(const ThreadRenderer&) = delete;
  ThreadRenderer& operator=(const ThreadRenderer&) = delete;
  fz_context* get() const noexcept { return ctx_.get(); }   // null when there was no memory

 private:
  UniqueHeap heap_;   // unserialised: only this context's thread allocates from it
  fz_alloc_context alloc_;
  ContextPtr ctx_;    // dropped first, while its heap is still there
};

// Counts the errors the renderer meets on a context while it lives, those it recovers from
// included (see QhCountErrors).
class RendererErrorTally {
 public:
  explicit RendererErrorTally(fz_context* ctx);
  ~RendererErrorTally();
  RendererErrorTally(const RendererErrorTally&) = delete;
  RendererErrorTally& operator=(const RendererErrorTally&) = delete;
  unsigned long Count() const noexcept { return count_; }

 private:
  fz_context* ctx_;
  unsigned long count_ = 0;
};

std::string WideToUtf8(const std::wstring& text);
std::vector<std::string> PasswordCandidates(const std::wstring& password);
PdfOpenResult OpenPdf(fz_context* ctx, const std::wstring& path, const std::wstring& password,
                      DocumentPtr* doc, std::string* reason);
