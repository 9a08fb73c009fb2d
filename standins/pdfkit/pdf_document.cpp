#include "standins/pdfkit/pdf_document.h"

#include <windows.h>

#include "standins/pdfkit/mupdf_calls.h"

ContextPtr NewRendererContext() { return ContextPtr(QhNewContext(nullptr, FZ_STORE_DEFAULT)); }

static void* HeapMalloc(void* heap, size_t size) { return HeapAlloc(heap, 0, size); }

static void* HeapRealloc(void* heap, void* old, size_t size) {
  return old ? HeapReAlloc(heap, 0, old, size) : HeapAlloc(heap, 0, size);
}

static void HeapRelease(void* heap, void* block) {
  if (block) HeapFree(heap, 0, block);
}

ThreadRenderer::ThreadRenderer(std::size_t storeBytes)
    : heap_(HeapCreate(HEAP_NO_SERIALIZE, 0, 0)), alloc_{heap_.get(), HeapMalloc, HeapRealloc, HeapRelease} {
  if (heap_) ctx_.reset(QhNewContext(&alloc_, storeBytes));
}

RendererErrorTally::RendererErrorTally(fz_context* ctx) : ctx_(ctx) { QhCountErrors(ctx_, &count_); }

RendererErrorTally::~RendererErrorTally() { QhCountErrors(ctx_, nullptr); }

static std::string WideToCodePage(const std::wstring& text, UINT codePage) {
  if (text.empty()) return std::string();
  int size = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                 nullptr, nullptr);
  std::string result(size > 0 ? size : 0, '\0');
  if (size > 0) {
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), &result[0], size,
                        nullptr, nullptr);
  }
  return result;
}

std::string WideToUtf8(const std::wstring& text) { return WideToCodePage(text, CP_UTF8); }

// The password in the PDF's own Latin text encoding, where other programs store passwords of the
// older ciphers; empty when a character has no code there.
static std::string PdfDocEncodingOf(const std::wstring& text) {
  std::string bytes;
  for (wchar_t unit : text) {
    int code = 1;
    while (code < 256 && fz_unicode_from_pdf_doc_encoding[code] != static_cast<unsigned short>(unit)) ++code;
    if (code == 256) return std::string();
    bytes += static_cast<char>(code);
  }
  return bytes;
}

// Documents made on Chinese systems carry passwords as code-page-936 bytes or as UTF-8, depending
// on the program that encrypted them; others store Latin passwords in the PDF's own encoding. The
// forms are tried in the order PDFCore.dll tries them (the empty password first, inside the
// renderer's own check; then the typed bytes, UTF-8 and the PDF's encoding), each hashed as the
// bytes it is: the renderer's own conversion drops bytes its table has no character for (0x7F,
// 0x9F, 0xAD, found in the UTF-8 of 中 and many other characters), so every password the
// converter's list accepts opens here too.
std::vector<std::string> PasswordCandidates(const std::wstring& password) {
  std::vector<std::string> candidates;
  for (const std::string& form :
       {WideToCodePage(password, 936), WideToUtf8(password), PdfDocEncodingOf(password)}) {
    bool known = form.empty();
    for (const std::string& earlier : candidates) known = known || earlier == form;
    if (!known) candidates.push_back(form);
  }
  return candidates;
}

PdfOpenResult OpenPdf(fz_context* ctx, const std::wstring& path, const std::wstring& password,
                      DocumentPtr* doc, std::string* reason) {
  char message[256] = "";
  DocumentPtr opened(ctx, QhOpenDocument(ctx, WideToUtf8(path).c_str(), message, sizeof message));
  if (!opened) {
    if (reason) *reason = message;
    return PdfOpenResult::Unreadable;
  }
  if (QhNeedsPassword(ctx, opened.get())) {
    bool accepted = false;
    if (!password.empty()) {
      for (const std::string& candidate : PasswordCandidates(password)) {
        if (QhAuthenticateBytes(ctx, opened.get(), candidate.data(), candidate.size())) {
          accepted = true;
          break;
        }
      }
    }
    if (!accepted) {
      if (reason) *reason = password.empty() ? "password needed" : "wrong password";
      return PdfOpenResult::PasswordNeeded;
    }
  }
  *doc = std::move(opened);
  return PdfOpenResult::Opened;
}
