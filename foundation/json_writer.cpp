#include "foundation/json_writer.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace {

// Indentation stops growing at this depth: one tab per level would make the output of a deeply
// nested document grow with the square of its depth (30,000 levels from the network would write
// gigabytes); capped, it stays within a fixed multiple of the compact text.
constexpr int kDeepestIndent = 32;

struct Frame {
  const JsonNode* node;
  int next;    // the child to write next
  int depth;   // the container's own depth
};

void Escape(std::wstring& out, const std::wstring& text, bool slash) {
  out.reserve(out.size() + text.size() * 2);
  for (wchar_t c : text) {
    switch (c) {
      case 8: out += L"\\b"; break;
      case 9: out += L"\\t"; break;
      case 10: out += L"\\n"; break;
      case 12: out += L"\\f"; break;
      case 13: out += L"\\r"; break;
      case L'"': out += L"\\\""; break;
      case L'\\': out += L"\\\\"; break;
      case L'/':
        out += slash ? L"\\/" : L"/";
        break;
      default: out += c; break;
    }
  }
}

class JsonWriter {
 public:
  JsonWriter(bool pretty, bool escape, int initialSize) : pretty_(pretty), escape_(escape) {
    out_.reserve(static_cast<size_t>(initialSize > 0 ? initialSize : 1024) / 2);
  }

  // Containers are written from an explicit stack, so the depth of a tree costs no call depth.
  std::wstring Write(const JsonNode* root) {
    Open(root, 0);
    while (!stack_.empty()) {
      Frame& frame = stack_.back();
      const JsonNode* container = frame.node;
      int depth = frame.depth;
      if (frame.next >= container->Count()) {
        Close(container, depth);
        stack_.pop_back();
        continue;
      }
      int index = frame.next++;
      const JsonNode* child = container->ChildAt(index);
      if (container->Kind() == JsonNodeKind::Array) {
        if (index > 0) out_ += L',';
      } else {
        WriteMemberName(child, index, depth + 1);
      }
      Open(child, depth + 1);
    }
    return std::move(out_);
  }

 private:
  void Tabs(int depth) { out_.append(static_cast<size_t>(std::min(depth, kDeepestIndent)), L'\t'); }
  void LineBreak() {
    if (pretty_) out_ += L"\r\n";
  }

  void WriteMemberName(const JsonNode* member, int index, int depth) {
    if (index > 0) {
      out_ += L',';
      LineBreak();
    }
    if (pretty_) Tabs(depth);
    out_ += L'"';
    if (escape_) {
      EscapeKeyText(out_, member->Key());
    } else {
      out_ += member->Key();
    }
    out_ += L"\":";
  }

  void Open(const JsonNode* node, int depth) {
    switch (node->Kind()) {
      case JsonNodeKind::Null:
        out_ += L"null";
        return;
      case JsonNodeKind::Boolean:
        out_ += node->IntegerValue() != 0 ? L"true" : L"false";
        return;
      case JsonNodeKind::String:
        out_ += L'"';
        if (escape_) {
          EscapeStringValue(out_, node->Text());
        } else {
          out_ += node->Text();
        }
        out_ += L'"';
        return;
      case JsonNodeKind::Array:
        out_ += L'[';
        stack_.push_back({node, 0, depth});
        return;
      case JsonNodeKind::Object:
        out_ += L'{';
        LineBreak();
        stack_.push_back({node, 0, depth});
        return;
      default:
        out_ += node->Literal();
        return;
    }
  }

  void Close(const JsonNode* container, int depth) {
    if (container->Kind() == JsonNodeKind::Array) {
      out_ += L']';
      return;
    }
    if (container->Count() > 0) LineBreak();
    if (pretty_ && depth > 0) Tabs(depth);
    out_ += L'}';
  }

  bool pretty_;
  bool escape_;
  std::wstring out_;
  std::vector<Frame> stack_;
};

}  // namespace

std::wstring WriteJsonText(const JsonNode* node, bool pretty, bool escape, int initialSize) {
  if (!node) return {};
  try {
    return JsonWriter(pretty, escape, initialSize).Write(node);
  } catch (const std::exception&) {
    return {};   // out of memory: no text, as for a missing node, rather than an exception for the caller
  }
}

void EscapeStringValue(std::wstring& out, const std::wstring& text) { Escape(out, text, false); }

// Member names escape "/" as well; string values keep it.
void EscapeKeyText(std::wstring& out, const std::wstring& text) { Escape(out, text, true); }
