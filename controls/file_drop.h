// Lets files be dropped onto one window and reports each dropped path to a routine of the program.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

// Receives the address of a zero-terminated path (UTF-16 in wide mode, code page 936 otherwise),
// valid only during the call.
using DropCallback = std::function<void(const void* path)>;

class FileDropTarget {
 public:
  FileDropTarget() = default;
  ~FileDropTarget() { Destroy(); }
  FileDropTarget(const FileDropTarget&) = delete;
  FileDropTarget& operator=(const FileDropTarget&) = delete;

  void Destroy() { Unregister(); }
  std::unique_ptr<FileDropTarget> Copy() const;
  void Register(HWND window, DropCallback callback, bool widePaths = false);
  void Unregister();
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND window() const { return window_; }
  bool registered() const { return hooked_; }

 private:
  void ReportPaths(HDROP drop);

  HWND window_ = nullptr;
  bool hooked_ = false;
  DropCallback callback_;
  bool widePaths_ = false;
};

// Lets the drop messages from processes of lower integrity reach this one window (Windows Vista
// and later); false when the system cannot do it.
bool AllowDropMessages(HWND window);
