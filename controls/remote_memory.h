// Short-lived buffers in the process that owns a window, so that messages whose argument is an
// address can be sent to a window of another process. The owner keeps the process handle.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "foundation/handles.h"
#include "foundation/text.h"

// A buffer address in the target process (or a view address on the old-system path).
using RemoteAddress = void*;

class RemoteProcessMemory {
 public:
  RemoteProcessMemory() = default;
  RemoteProcessMemory(RemoteProcessMemory&&) = default;
  RemoteProcessMemory& operator=(RemoteProcessMemory&&) = default;
  RemoteProcessMemory(const RemoteProcessMemory&) = delete;
  RemoteProcessMemory& operator=(const RemoteProcessMemory&) = delete;

  void Destroy();
  RemoteProcessMemory Copy() const;
  void Close(UniqueHandle& process);
  static UniqueHandle Open(UINT_PTR windowOrProcessId);
  static bool Write(HANDLE process, RemoteAddress target, const void* source, size_t count);
  RemoteAddress Alloc(HANDLE process, size_t count);
  void Free(HANDLE process, RemoteAddress address);
  static ByteArray Read(HANDLE process, RemoteAddress source, size_t count);

  size_t MappingCount() const { return mappings_.size(); }

  // The rights Open asks for: memory operations, reads, writes, and the query that tells the
  // process's architecture (the limited form exists from Windows Vista on).
  static DWORD AccessRights();

 private:
  struct Mapping;
  // Records are shared by copies; the view is unmapped and the mapping closed with the last owner.
  std::vector<std::shared_ptr<Mapping>> mappings_;
};
