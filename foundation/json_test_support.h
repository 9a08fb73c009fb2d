// Helpers shared by the JSON tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "foundation/json_node.h"
#include "foundation/text.h"

// Fails the test when the nodes alive at the end of a scope differ from those at its start (debug
// builds count nodes; release builds check nothing).
class LiveNodeCheck {
 public:
#ifndef NDEBUG
  explicit LiveNodeCheck(std::string what = "") : what_(std::move(what)), before_(JsonLiveNodeCount()) {}
  ~LiveNodeCheck() { EXPECT_EQ(JsonLiveNodeCount(), before_) << "nodes leaked or freed twice: " << what_; }
#else
  explicit LiveNodeCheck(std::string = "") {}
#endif
  LiveNodeCheck(const LiveNodeCheck&) = delete;
  LiveNodeCheck& operator=(const LiveNodeCheck&) = delete;

 private:
#ifndef NDEBUG
  std::string what_;
  long before_;
#endif
};

inline ByteArray W(const std::wstring& text) {
  ByteArray bytes;
  for (wchar_t unit : text) {
    bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
    bytes.push_back(static_cast<unsigned char>(unit >> 8));
  }
  bytes.insert(bytes.end(), 2, 0);
  return bytes;
}

inline std::wstring Str(const ByteArray& utf16) { return WideTextOf(utf16); }

// For messages: the UTF-16 text in code page 936.
inline std::string Show(const std::wstring& text) { return Utf16ToAnsi(W(text)); }

// Names of sixteen blocks, each one of two 16-character texts of U+4E1F and U+4F40 (the Thue-Morse
// pair): a multiply-by-31 hash gives all 65,536 of them one value.
inline std::wstring CollidingName(int choice) {
  std::wstring first = L"\x4E1F", second = L"\x4F40";
  for (int step = 0; step < 4; ++step) {
    std::wstring joined = first + second;
    second += first;
    first = joined;
  }
  std::wstring name;
  for (int block = 0; block < 16; ++block) name += (choice >> block) & 1 ? second : first;
  return name;
}
