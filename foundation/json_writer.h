// Writes a node tree as JSON text. Numbers are written as their literal text, members in member
// order; objects can be indented with tabs (at most 32); no \u escapes are ever written. A text too
// large for memory comes back empty.
#pragma once

#include <string>

#include "foundation/json_node.h"

std::wstring WriteJsonText(const JsonNode* node, bool pretty, bool escape, int initialSize);
void EscapeStringValue(std::wstring& out, const std::wstring& text);
void EscapeKeyText(std::wstring& out, const std::wstring& text);
