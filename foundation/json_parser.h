// The JSON reader: fills an existing root node from UTF-16 text. It is lenient in the ways the
// system's peers rely on (unquoted or apostrophe-quoted names, empty array elements, a missing
// comma after a closed container, text around the outermost container when containersOnly is set).
#pragma once

#include <cstdint>
#include <string>

#include "foundation/json_node.h"

// Error codes of ParseJsonText (the position is a 0-based index in UTF-16 code units).
enum JsonParseError : int {
  kJsonOk = 0,
  kJsonNoText = -2,            // no root, or the text is empty
  kJsonNoMemory = -3,
  kJsonObjectError = -4,       // names, ":" and containers out of place in an object
  kJsonUnclosed = -5,          // containers still open at the end; position = length + 1
  kJsonValueError = -6,        // a token that is not a value, a name without a value
  kJsonOpenQuote = -7,         // a quote never closed
};

// text is zero-terminated and never read past its terminator. Returns the error code; the root is
// emptied (kind kept) after a failure.
int ParseJsonText(JsonNode* root, const wchar_t* text, bool decodeEscapes, bool containersOnly,
                  int* position);

void UnescapeJsonString(std::wstring& text, bool decodeEscapes);
int ClassifyToken(const std::wstring& token);   // 0 null, 3 boolean, 1 floating, 2 integral, -1 none
bool IsNumberToken(const std::wstring& token, bool* floating);
double ReadDecimal(const std::wstring& text);   // the text in code page 936, read as a decimal number
int64_t ReadInteger(const std::wstring& text);   // leading digits; out of range gives INT64_MIN/MAX

// The exit routines of the programs call this; the reader's constant texts need no freeing.
void FreeJsonConstantCache();
