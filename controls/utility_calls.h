// General helpers that other modules call by these names. Each is a typed call: routines and COM
// methods are reached through their own types, never through raw addresses and slot numbers.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

// The 32-bit integer stored at address + offset; 0 for a null address.
inline int32_t ReadIntAt(const void* address, ptrdiff_t offset) {
  if (!address) return 0;
  int32_t value = 0;
  memcpy(&value, static_cast<const unsigned char*>(address) + offset, sizeof(value));
  return value;
}

// Calls a routine given by pointer; a null routine is not called and gives a zero result.
template <typename Routine, typename... Args>
auto CallThroughPointer(Routine routine, Args&&... args) -> decltype(routine(std::forward<Args>(args)...)) {
  using Result = decltype(routine(std::forward<Args>(args)...));
  if (!routine) {
    if constexpr (std::is_void_v<Result>) {
      return;
    } else {
      return Result{};
    }
  }
  return routine(std::forward<Args>(args)...);
}

// Calls a method of a COM interface; a null interface gives 0 without a call.
template <typename Interface, typename Method, typename... Args>
auto CallInterfaceMethod(Interface* object, Method method, Args&&... args)
    -> decltype((object->*method)(std::forward<Args>(args)...)) {
  if (!object) return {};
  return (object->*method)(std::forward<Args>(args)...);
}

// Releases the interface a variable holds and clears the variable; Release's result, or 0.
template <typename Interface>
ULONG ReleaseInterface(Interface*& variable) {
  if (!variable) return 0;
  return std::exchange(variable, nullptr)->Release();
}

// The first element of an array, null for an empty one.
template <typename T>
T* ArrayDataStart(std::vector<T>& array) {
  return array.empty() ? nullptr : array.data();
}

inline uint32_t Low16(uint32_t value) { return value & 0xFFFF; }
inline uint32_t High16(uint32_t value) { return (value >> 16) & 0xFFFF; }

template <typename T>
T* AddressOf(T& variable) {
  return &variable;
}

template <typename T>
void CopyPointerValue(T* const& source, T*& destination) {
  destination = source;
}
