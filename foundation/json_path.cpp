/*
 * Turns a path text into name and index steps and walks a node tree along them. SplitPath feeds
 * both walkers. ResolvePath stops with nullptr at the first step that finds nothing.
 * ResolvePathCreating makes each node an object or an array as its step needs, adds missing
 * members, and pads arrays with new nodes up to the index.
 */
#include "foundation/json_path.h"

#include <shlwapi.h>

namespace {

bool IsPathSeparator(wchar_t c) { return c == L'.' || c == L'[' || c == L']' || c == L'\\'; }

// An empty segment adds no step, so "a..b" and a leading "." give only the names a and b.
void CloseName(std::vector<JsonPathStep>& steps, std::wstring& segment) {
  if (!segment.empty()) steps.push_back({false, segment, 0});
  segment.clear();
}

JsonNode* CreatingStep(JsonNode* node, const JsonPathStep& step, bool first) {
  if (!step.isIndex) {
    node->MakeObject();
    JsonNode* member = node->FindMember(step.name);
    if (member) return member;
    member = JsonNode::Create();
    return node->PutMember(step.name, member) ? member : nullptr;
  }
  if (first) node->MakeArray();
  // A negative index appends. It counts the node before it becomes an array, so an object met
  // here is measured by its members and then loses them.
  int index = step.index < 0 ? node->Count() : step.index;
  node->MakeArray();
  // Pads with new nodes until the index exists: [2] on an empty array appends three.
  while (node->Count() <= index) {
    if (!node->AppendItem(JsonNode::Create())) return nullptr;
  }
  return node->ChildAt(index);
}

}  // namespace

std::vector<JsonPathStep> SplitPath(const std::wstring& path) {
  std::vector<JsonPathStep> steps;
  std::wstring segment;
  size_t lastOpen = std::wstring::npos;   // the most recent "[" anywhere before
  for (size_t i = 0; i <= path.size(); ++i) {
    wchar_t c = i < path.size() ? path[i] : 0;
    // A backslash escapes only a separator; before any other character it is kept in the name as
    // is.
    if (c == L'\\' && i + 1 < path.size() && IsPathSeparator(path[i + 1])) {
      segment += path[++i];
    } else if (c == L'.' || c == 0) {
      CloseName(steps, segment);
    } else if (c == L'[') {
      CloseName(steps, segment);
      lastOpen = i;
    } else if (c == L']') {
      // The characters between the brackets were gathered into segment as name text. They are
      // dropped here because the index is read from the substring after the last "[".
      segment.clear();
      // A "]" with no "[" anywhere before it adds no step.
      if (lastOpen == std::wstring::npos) continue;
      std::wstring indexText = path.substr(lastOpen + 1, i - lastOpen - 1);
      // Empty brackets give -1, which appends when creating; otherwise StrToIntW reads the digits,
      // so "[2]" gives index 2.
      steps.push_back({true, L"", indexText.empty() ? -1 : StrToIntW(indexText.c_str())});
    } else {
      segment += c;
    }
  }
  return steps;
}

JsonNode* ResolvePath(JsonNode* root, const std::wstring& path) {
  JsonNode* node = root;
  for (const JsonPathStep& step : SplitPath(path)) {
    if (!node) break;
    if (!step.isIndex) {
      node = node->FindMember(step.name);
    } else {
      node = node->ChildAt(step.index);
    }
  }
  return node;
}

JsonNode* ResolvePathCreating(JsonNode* root, const std::wstring& path) {
  JsonNode* node = root;
  bool first = true;
  for (const JsonPathStep& step : SplitPath(path)) {
    if (!node) break;
    node = CreatingStep(node, step, first);
    first = false;
  }
  return node;
}
