// Writes a node tree as JSON text. Numbers are written as their literal text, members in member
// order; objects can be indented with tabs; no \u escapes are ever written.
#pragma once

#include <string>

#include "foundation/json_node.h"

std::wstring WriteJsonText(const JsonNode* node, bool pretty, bool escape, int initialSize);
void EscapeStringValue(std::wstring& out, const std::wstring& text);
void EscapeKeyText(std::wstring& out, const std::wstring& text);
