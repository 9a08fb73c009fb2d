// A library beside the program whose functions are bound by name on their first call. A library
// or function that cannot be found is a runtime error, which stops the program.
#pragma once

#include <windows.h>

#include <map>
#include <mutex>
#include <string>

#include "foundation/handles.h"

class OutsideLibrary {
 public:
  explicit OutsideLibrary(std::string fileName) : fileName_(std::move(fileName)) {}
  OutsideLibrary(const OutsideLibrary&) = delete;
  OutsideLibrary& operator=(const OutsideLibrary&) = delete;

  FARPROC Function(const std::string& name);
  template <typename Fn>
  Fn Get(const std::string& name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(Function(name)));
  }
  bool Loaded() const { return static_cast<bool>(module_); }

 private:
  std::string fileName_;
  UniqueModule module_;
  std::map<std::string, FARPROC> bound_;
  std::mutex lock_;
};
