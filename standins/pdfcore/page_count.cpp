#include "standins/pdfcore/page_count.h"

#include <share.h>
#include <windows.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QUtil.hh>

#include <algorithm>
#include <climits>
#include <cmath>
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

// The page's own entry, or its nearest ancestor's (through /Parent, as far as renderers look).
QPDFObjectHandle Inherited(QPDFObjectHandle node, const char* key) {
  constexpr int kDeepest = 100;
  for (int depth = 0; depth <= kDeepest && node.isDictionary(); ++depth) {
    QPDFObjectHandle value = node.getKey(key);
    if (!value.isNull()) return value;
    node = node.getKey("/Parent");
  }
  return QPDFObjectHandle::newNull();
}

float NumberOf(QPDFObjectHandle value) {
  return value.isNumber() ? static_cast<float>(value.getNumericValue()) : 0.0f;
}

struct Box {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

// A rectangle entry, its corners put in order; empty when the entry is no array.
Box BoxOf(QPDFObjectHandle entry) {
  if (!entry.isArray()) return {};
  auto at = [&](int i) { return i < entry.getArrayNItems() ? NumberOf(entry.getArrayItem(i)) : 0.0f; };
  float a = at(0), b = at(1), c = at(2), d = at(3);
  return {std::min(a, c), std::min(b, d), std::max(a, c), std::max(b, d)};
}

// The size the rasteriser gives the page: a missing or empty media box is a Letter page, the crop
// box cuts it, a box under a point is a one-point page, the rotation is snapped to a quarter turn.
RenderedPageSize RenderedSizeOf(QPDFObjectHandle page) {
  QPDFObjectHandle unitEntry = page.getKey("/UserUnit");
  float unit = unitEntry.isNumber() ? NumberOf(unitEntry) : 1.0f;
  Box box = BoxOf(Inherited(page, "/MediaBox"));
  if (box.Empty()) box = {0, 0, 612, 792};
  Box crop = BoxOf(Inherited(page, "/CropBox"));
  if (!crop.Empty()) box = {std::max(box.x0, crop.x0), std::max(box.y0, crop.y0), std::min(box.x1, crop.x1),
                            std::min(box.y1, crop.y1)};
  float width = std::fabs(box.x1 - box.x0), height = std::fabs(box.y1 - box.y0);
  if (width < 1 || height < 1) width = height = 1;
  QPDFObjectHandle rotateEntry = Inherited(page, "/Rotate");
  long long rotate = rotateEntry.isInteger()  ? rotateEntry.getIntValue()
                     : rotateEntry.isNumber() ? static_cast<long long>(NumberOf(rotateEntry) + 0.5f)
                                              : 0;
  rotate %= 360;
  if (rotate < 0) rotate += 360;
  rotate = 90 * ((rotate + 45) / 90) % 360;
  if (rotate == 90 || rotate == 270) std::swap(width, height);
  return {std::fabs(width * unit), std::fabs(height * unit)};
}

// Walks the page tree in page order with a list rather than recursion, so that a hostile document
// nested thousands of levels deep cannot run the caller's thread out of stack. A node reached twice
// (a loop or a shared branch) is walked once.
int CountPageLeaves(QPDF& pdf, std::vector<RenderedPageSize>* sizes) {
  QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
  if (!root.isDictionary()) return kPdfUnreadable;
  struct Level {
    std::vector<QPDFObjectHandle> kids;
    size_t next = 0;
  };
  std::vector<Level> levels;
  std::set<QPDFObjGen> walked;
  auto enter = [&](QPDFObjectHandle node) {
    if (node.isIndirect() && !walked.insert(node.getObjGen()).second) return;
    QPDFObjectHandle kids = node.getKey("/Kids");
    if (kids.isArray()) levels.push_back(Level{kids.getArrayAsVector(), 0});
  };
  enter(root);
  long long pages = 0;
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.kids.size()) {
      levels.pop_back();
      continue;
    }
    QPDFObjectHandle kid = level.kids[level.next++];
    if (!kid.isDictionary()) continue;
    if (IsPageTreeNode(kid)) {
      enter(kid);
    } else {
      ++pages;
      if (!sizes) continue;
      // A page whose boxes cannot be read has no known size; it still counts.
      try {
        sizes->push_back(RenderedSizeOf(kid));
      } catch (...) {
        sizes->push_back({});
      }
    }
  }
  return static_cast<int>(std::min<long long>(pages, INT_MAX));
}

// One attempt with one password form. The stream is declared first so that it outlives the
// document that reads through it.
int CountWith(const std::wstring& path, const std::string& password, std::vector<RenderedPageSize>* sizes) {
  try {
    UniqueStdioFile file(_wfsopen(path.c_str(), L"rb", _SH_DENYNO));
    if (!file) return kPdfUnreadable;
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile("document", file.get(), false, password.c_str());
    if (sizes) sizes->clear();
    return CountPageLeaves(pdf, sizes);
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
int CountPdfPages(const char* path, const char* password, std::vector<RenderedPageSize>* sizes) {
  if (!path || !*path) return kPdfUnreadable;
  std::wstring widePath = ToWide(path, 936);
  std::vector<std::string> forms{std::string()};
  if (password && *password) {
    for (std::string& form : PasswordForms(password)) forms.push_back(std::move(form));
  }
  for (const std::string& form : forms) {
    int result = CountWith(widePath, form, sizes);
    if (result != kPdfPasswordNeeded) return result;
  }
  return kPdfPasswordNeeded;
}
