// The transport frame shared by the wrapper's sources: a structure (and a text it points to) is
// passed by address in local mode, or copied into the list's process and read back in remote mode.
#pragma once

#include <cstring>
#include <optional>
#include <string>

#include "controls/list_view.h"
#include "foundation/text.h"

// A text that travels with a structure: bytes sent to the list (terminating zero included), or a
// zeroed buffer of a capacity that the list fills.
struct ListViewWrapper::Text {
  std::string buffer;
  bool answer = false;
  int limit = 0;   // the cchTextMax given to the list
  std::string result;

  static Text Sending(const std::string& text) {
    Text t;
    t.buffer.assign(text.c_str(), text.size() + 1);
    return t;
  }
  static Text Answer(int capacity, int limit) {
    Text t;
    t.buffer.assign(capacity > 0 ? static_cast<size_t>(capacity) : 0, '\0');
    t.answer = true;
    t.limit = limit;
    return t;
  }
  static Text Answer(int capacity) { return Answer(capacity, capacity); }
  void TakeAnswer(const char* bytes, size_t size);
};

// A buffer of RemoteProcessMemory, freed when the operation ends whatever the message returned.
class ListViewWrapper::RemoteBlock {
 public:
  RemoteBlock(RemoteProcessMemory& memory, HANDLE process, size_t size)
      : memory_(memory), process_(process), address_(memory.Alloc(process, size)) {}
  ~RemoteBlock() { memory_.Free(process_, address_); }
  RemoteBlock(const RemoteBlock&) = delete;
  RemoteBlock& operator=(const RemoteBlock&) = delete;
  RemoteAddress get() const { return address_; }

 private:
  RemoteProcessMemory& memory_;
  HANDLE process_;
  RemoteAddress address_;
};

inline std::string CutAtZero(const char* bytes, size_t size) {
  const void* zero = std::memchr(bytes, 0, size);
  return std::string(bytes, zero ? static_cast<const char*>(zero) - bytes : size);
}

// Wine's ANSI list fills the whole limit without a terminating zero when a text is longer, where
// Windows stops one byte short; the answer is held to the Windows length, never ending in half a
// double-byte character.
inline void ListViewWrapper::Text::TakeAnswer(const char* bytes, size_t size) {
  result = CutAtZero(bytes, size);
  if (limit <= 0 || result.size() < static_cast<size_t>(limit)) return;
  result.resize(static_cast<size_t>(limit) - 1);
  size_t i = 0;
  while (i < result.size()) i += IsLeadByte936(static_cast<unsigned char>(result[i])) ? 2 : 1;
  if (i > result.size()) result.pop_back();
}

template <typename S>
LRESULT ListViewWrapper::SendStruct(UINT message, WPARAM wParam, S& data, LPSTR* textField, Text* text,
                                    LRESULT failure, RemoteBlock* sharedBlock) {
  if (!remote_) {
    if (text) *textField = &text->buffer[0];
    LRESULT result = Send(message, wParam, reinterpret_cast<LPARAM>(&data));
    if (text && text->answer && *textField) {
      // The list may answer with a pointer to its own copy instead of filling the buffer.
      const char* answer = *textField;
      text->TakeAnswer(answer, answer == &text->buffer[0] ? text->buffer.size() : std::strlen(answer));
    }
    return result;
  }
  HANDLE process = process_.get();
  std::optional<RemoteBlock> ownBlock;
  RemoteBlock* block = sharedBlock;
  if (!block) block = &ownBlock.emplace(memory_, process, sizeof(S));
  std::optional<RemoteBlock> remoteText;
  if (text) {
    remoteText.emplace(memory_, process, text->buffer.size());
    *textField = static_cast<LPSTR>(remoteText->get());
  }
  // Without the list's process there is nowhere to put the request: report failure unsent.
  if (!block->get() || (text && !remoteText->get())) return failure;
  RemoteProcessMemory::Write(process, block->get(), &data, sizeof(S));
  if (text && !text->answer) RemoteProcessMemory::Write(process, remoteText->get(), text->buffer.data(), text->buffer.size());
  LRESULT result = Send(message, wParam, reinterpret_cast<LPARAM>(block->get()));
  ByteArray back = RemoteProcessMemory::Read(process, block->get(), sizeof(S));
  std::memcpy(&data, back.data(), sizeof(S));
  if (text && text->answer) {
    ByteArray bytes = RemoteProcessMemory::Read(process, remoteText->get(), text->buffer.size());
    text->TakeAnswer(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  return result;
}
