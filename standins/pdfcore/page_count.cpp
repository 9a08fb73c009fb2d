#include "standins/pdfcore/page_count.h"

#include <share.h>
#include <windows.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QUtil.hh>

#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <vector>

#include "foundation/handles.h"
#include "standins/pdfcore/pdf_core.h"

namespace {

std::wstring ToWide(const std::string& text, UINT codePage) {
  if (text.empty()) return std::wstring();
  int size = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(size > 0 ? size : 0, L'\0');
  if (size > 0) MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &result[0], size);
  return result;
}

std::string ToUtf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                 nullptr, nullptr);
  std::string result(size > 0 ? size : 0, '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &result[0], size,
                        nullptr, nullptr);
  }
  return result;
}

bool IsPageTreeNode(QPDFObjectHandle node) {
  return node.hasKey("/Kids") || node.isDictionaryOfType("/Pages");
}

// Walks the page tree with a list rather than recursion, so that a hostile document nested
// thousands of levels deep cannot run the caller's thread out of stack. A node reached twice (a
// loop or a shared branch) is walked once.
int CountPageLeaves(QPDF& pdf) {
  QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
  if (!root.isDictionary()) return kPdfUnreadable;
  std::vector<QPDFObjectHandle> pending{root};
  std::set<QPDFObjGen> walked;
  long long pages = 0;
  while (!pending.empty()) {
    QPDFObjectHandle node = pending.back();
    pending.pop_back();
    if (node.isIndirect() && !walked.insert(node.getObjGen()).second) continue;
    QPDFObjectHandle kids = node.getKey("/Kids");
    if (!kids.isArray()) continue;
    for (QPDFObjectHandle kid : kids.aitems()) {
      if (!kid.isDictionary()) continue;
      if (IsPageTreeNode(kid)) {
        pending.push_back(kid);
      } else {
        ++pages;
      }
    }
  }
  return static_cast<int>(std::min<long long>(pages, INT_MAX));
}

// One attempt with one password form. The stream is declared first so that it outlives the
// document that reads through it.
int CountWith(const std::wstring& path, const std::string& password) {
  try {
    UniqueStdioFile file(_wfsopen(path.c_str(), L"rb", _SH_DENYNO));
    if (!file) return kPdfUnreadable;
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile("document", file.get(), false, password.c_str());
    return CountPageLeaves(pdf);
  } catch (const QPDFExc& error) {
    return error.getErrorCode() == qpdf_e_password ? kPdfPasswordNeeded : kPdfUnreadable;
  } catch (...) {
    return kPdfUnreadable;
  }
}

// Older encryption hashes the password's bytes as the writing program stored them: on Chinese
// systems often code-page-936, elsewhere the PDF's own Latin text encoding (café, €100); AES-256
// documents hash UTF-8. A form that the text has no way to write (a character without a code in
// the PDF's encoding) is not tried.
std::vector<std::string> PasswordForms(const std::string& password) {
  std::string utf8 = ToUtf8(ToWide(password, 936));
  std::string pdfDoc;
  if (!QUtil::utf8_to_pdf_doc(utf8, pdfDoc)) pdfDoc.clear();
  std::vector<std::string> forms;
  for (const std::string& form : {password, utf8, pdfDoc}) {
    if (!form.empty() && std::find(forms.begin(), forms.end(), form) == forms.end()) forms.push_back(form);
  }
  return forms;
}

}  // namespace

// The empty password is tried first: a document that opens without one (no encryption, or only an
// owner password) opens whatever the caller typed.
int CountPdfPages(const char* path, const char* password) {
  if (!path || !*path) return kPdfUnreadable;
  std::wstring widePath = ToWide(path, 936);
  std::vector<std::string> forms{std::string()};
  if (password && *password) {
    for (std::string& form : PasswordForms(password)) forms.push_back(std::move(form));
  }
  for (const std::string& form : forms) {
    int result = CountWith(widePath, form);
    if (result != kPdfPasswordNeeded) return result;
  }
  return kPdfPasswordNeeded;
}
