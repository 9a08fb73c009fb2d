// Paths into a JSON tree: member names separated by ".", indexes in "[ ]"; "\" before ".", "[",
// "]" or "\" takes that character as part of a name. a.b[2].c, list[0], [3], a\.b and x[] (an
// index of -1, which appends when creating).
#pragma once

#include <string>
#include <vector>

#include "foundation/json_node.h"

struct JsonPathStep {
  bool isIndex;
  std::wstring name;
  int index;
};

std::vector<JsonPathStep> SplitPath(const std::wstring& path);
JsonNode* ResolvePath(JsonNode* root, const std::wstring& path);           // nullptr when missing
JsonNode* ResolvePathCreating(JsonNode* root, const std::wstring& path);   // converts and extends
