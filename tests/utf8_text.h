// UTF-8 literals as byte strings: in C++20 u8"..." has its own character type.
#pragma once

#include <string>

inline std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }
inline const char* Utf8Bytes(const char8_t* text) { return reinterpret_cast<const char*>(text); }
