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

// UTF-8 text that the renderer turns back into exactly these bytes before hashing: older
// encryption takes passwords as PDFDocEncoding, converted from the UTF-8 the renderer is given.
static std::string BytesThroughDocEncoding(const std::string& bytes) {
  std::wstring text;
  for (unsigned char byte : bytes) text += static_cast<wchar_t>(fz_unicode_from_pdf_doc_encoding[byte]);
  return WideToUtf8(text);
}

// Documents made on Chinese systems carry passwords as code-page-936 bytes or as UTF-8, depending
// on the program that encrypted them. The forms are tried in the order PDFCore.dll tries them (the
// empty password first, inside the renderer's own check; then the typed bytes; then UTF-8), so
// every password the converter's list accepts opens here too. Each form goes both ways the
// renderer may take it: older encryption converts what it is given to PDFDocEncoding before
// hashing, AES-256 hashes the bytes given.
std::vector<std::string> PasswordCandidates(const std::wstring& password) {
  std::vector<std::string> candidates;
  auto add = [&candidates](const std::string& candidate) {
    for (const std::string& known : candidates) {
      if (known == candidate) return;
    }
    candidates.push_back(candidate);
  };
  for (const std::string& form : {WideToCodePage(password, 936), WideToUtf8(password)}) {
    add(BytesThroughDocEncoding(form));
    add(form);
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
        if (QhAuthenticate(ctx, opened.get(), candidate.c_str())) {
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
