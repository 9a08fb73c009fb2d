#include "runtime/outside_library.h"

#include "runtime/runtime.h"

FARPROC OutsideLibrary::Function(const std::string& name) {
  std::lock_guard<std::mutex> guard(lock_);
  auto found = bound_.find(name);
  if (found != bound_.end()) return found->second;
  if (!module_) {
    // Always from the program's own folder by full path, never through the search path.
    ByteArray path = AnsiToUtf16(ProgramFolder() + fileName_);
    module_.reset(LoadLibraryExW(AsWide(path), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!module_) RuntimeError("文件未找到: " + fileName_);
  }
  FARPROC function = GetProcAddress(module_.get(), name.c_str());
  if (!function) RuntimeError("找不到 DLL 入口点 " + name + " (" + fileName_ + ")");
  bound_[name] = function;
  return function;
}
