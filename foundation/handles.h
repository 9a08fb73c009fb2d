// Owners for Win32 handles and COM pointers. Each owner is move-only: copying would close a handle
// twice. get() lends, release() gives away, reset() closes, put() closes the old value and hands
// out its address for an out-parameter.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <wininet.h>

#include <cstdio>
#include <utility>

template <typename Traits>
class UniqueOwner {
 public:
  using Type = typename Traits::Type;

  UniqueOwner() noexcept = default;
  explicit UniqueOwner(Type value) noexcept : value_(value) {}
  UniqueOwner(UniqueOwner&& other) noexcept : value_(other.release()) {}
  UniqueOwner& operator=(UniqueOwner&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueOwner(const UniqueOwner&) = delete;
  UniqueOwner& operator=(const UniqueOwner&) = delete;
  ~UniqueOwner() { reset(); }

  Type get() const noexcept { return value_; }
  explicit operator bool() const noexcept { return value_ != Traits::Invalid(); }
  Type release() noexcept { return std::exchange(value_, Traits::Invalid()); }
  void reset(Type value = Traits::Invalid()) noexcept {
    Type old = std::exchange(value_, value);
    if (old != Traits::Invalid()) Traits::Close(old);
  }
  Type* put() noexcept {
    reset();
    return &value_;
  }

 private:
  Type value_ = Traits::Invalid();
};

template <typename T, T (*InvalidFn)(), auto CloseFn>
struct HandleTraits {
  using Type = T;
  static T Invalid() noexcept { return InvalidFn(); }
  static void Close(T value) noexcept { CloseFn(value); }
};

template <typename T>
constexpr T NullValue() noexcept { return nullptr; }
template <typename T>
constexpr T ZeroValue() noexcept { return 0; }
inline HANDLE InvalidHandleValue() noexcept { return INVALID_HANDLE_VALUE; }
inline void DeleteGdiObject(HGDIOBJ object) noexcept { DeleteObject(object); }
inline void ReleaseVirtualMemory(void* address) noexcept { VirtualFree(address, 0, MEM_RELEASE); }
inline void ReleaseCryptContext(HCRYPTPROV provider) noexcept { CryptReleaseContext(provider, 0); }
inline void FreeLocalMemory(void* block) noexcept { LocalFree(block); }

// A C runtime stream, for libraries that read through one.
using UniqueStdioFile = UniqueOwner<HandleTraits<FILE*, NullValue<FILE*>, fclose>>;
// A process, thread, event, pipe or mapping: null when empty.
using UniqueHandle = UniqueOwner<HandleTraits<HANDLE, NullValue<HANDLE>, CloseHandle>>;
// CreateFile results: INVALID_HANDLE_VALUE when empty.
using UniqueFile = UniqueOwner<HandleTraits<HANDLE, InvalidHandleValue, CloseHandle>>;
using UniqueFind = UniqueOwner<HandleTraits<HANDLE, InvalidHandleValue, FindClose>>;
using UniqueHkey = UniqueOwner<HandleTraits<HKEY, NullValue<HKEY>, RegCloseKey>>;
using UniqueInternet = UniqueOwner<HandleTraits<HINTERNET, NullValue<HINTERNET>, InternetCloseHandle>>;
using UniqueModule = UniqueOwner<HandleTraits<HMODULE, NullValue<HMODULE>, FreeLibrary>>;
using UniqueCryptProv = UniqueOwner<HandleTraits<HCRYPTPROV, ZeroValue<HCRYPTPROV>, ReleaseCryptContext>>;
using UniqueCryptHash = UniqueOwner<HandleTraits<HCRYPTHASH, ZeroValue<HCRYPTHASH>, CryptDestroyHash>>;
using UniqueCryptKey = UniqueOwner<HandleTraits<HCRYPTKEY, ZeroValue<HCRYPTKEY>, CryptDestroyKey>>;
using UniqueLocalMemory = UniqueOwner<HandleTraits<void*, NullValue<void*>, FreeLocalMemory>>;
using UniqueHglobal = UniqueOwner<HandleTraits<HGLOBAL, NullValue<HGLOBAL>, GlobalFree>>;
using UniqueDC = UniqueOwner<HandleTraits<HDC, NullValue<HDC>, DeleteDC>>;
inline void ReleaseScreenDC(HDC dc) noexcept { ReleaseDC(nullptr, dc); }
// GetDC(nullptr): the screen's DC, handed back with ReleaseDC.
using UniqueScreenDC = UniqueOwner<HandleTraits<HDC, NullValue<HDC>, ReleaseScreenDC>>;
using UniqueIcon = UniqueOwner<HandleTraits<HICON, NullValue<HICON>, DestroyIcon>>;
using UniqueMenu = UniqueOwner<HandleTraits<HMENU, NullValue<HMENU>, DestroyMenu>>;
// HeapCreate heaps, destroyed with every block still in them.
using UniqueHeap = UniqueOwner<HandleTraits<HANDLE, NullValue<HANDLE>, HeapDestroy>>;
// VirtualAlloc reservations, released whole.
using UniqueVirtualMemory = UniqueOwner<HandleTraits<void*, NullValue<void*>, ReleaseVirtualMemory>>;
using UniqueBstr = UniqueOwner<HandleTraits<BSTR, NullValue<BSTR>, SysFreeString>>;
using UniqueHook = UniqueOwner<HandleTraits<HHOOK, NullValue<HHOOK>, UnhookWindowsHookEx>>;
template <typename T>
using UniqueGdi = UniqueOwner<HandleTraits<T, NullValue<T>, DeleteGdiObject>>;
using UniqueBitmap = UniqueGdi<HBITMAP>;
using UniqueBrush = UniqueGdi<HBRUSH>;
using UniquePen = UniqueGdi<HPEN>;
using UniqueFont = UniqueGdi<HFONT>;
using UniqueRegion = UniqueGdi<HRGN>;

// GetDC/ReleaseDC for the life of a scope.
class WindowDC {
 public:
  explicit WindowDC(HWND window) noexcept : window_(window), dc_(GetDC(window)) {}
  WindowDC(HWND window, DWORD dcxFlags) noexcept : window_(window), dc_(GetDCEx(window, nullptr, dcxFlags)) {}
  ~WindowDC() { if (dc_) ReleaseDC(window_, dc_); }
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;
  HDC get() const noexcept { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// BeginPaint/EndPaint for the life of a scope.
class PaintScope {
 public:
  explicit PaintScope(HWND window) noexcept : window_(window) { dc_ = BeginPaint(window, &paint_); }
  ~PaintScope() { EndPaint(window_, &paint_); }
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;
  HDC get() const noexcept { return dc_; }
  const PAINTSTRUCT& paint() const noexcept { return paint_; }

 private:
  HWND window_;
  PAINTSTRUCT paint_{};
  HDC dc_;
};

// SelectObject that puts the previous object back at the end of the scope.
class SelectScope {
 public:
  SelectScope(HDC dc, HGDIOBJ object) noexcept : dc_(dc), old_(SelectObject(dc, object)) {}
  ~SelectScope() { if (old_ && old_ != HGDI_ERROR) SelectObject(dc_, old_); }
  SelectScope(const SelectScope&) = delete;
  SelectScope& operator=(const SelectScope&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// A counted COM reference. Copies AddRef; put() releases the old pointer for an out-parameter.
template <typename T>
class ComPtr {
 public:
  ComPtr() noexcept = default;
  explicit ComPtr(T* adopted) noexcept : ptr_(adopted) {}
  ComPtr(const ComPtr& other) noexcept : ptr_(other.ptr_) { if (ptr_) ptr_->AddRef(); }
  ComPtr(ComPtr&& other) noexcept : ptr_(other.release()) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(ptr_, other.ptr_);
    return *this;
  }
  ~ComPtr() { reset(); }

  T* get() const noexcept { return ptr_; }
  T* operator->() const noexcept { return ptr_; }
  explicit operator bool() const noexcept { return ptr_ != nullptr; }
  T* release() noexcept { return std::exchange(ptr_, nullptr); }
  void reset() noexcept {
    if (T* old = std::exchange(ptr_, nullptr)) old->Release();
  }
  T** put() noexcept {
    reset();
    return &ptr_;
  }
  void** put_void() noexcept { return reinterpret_cast<void**>(put()); }

  template <typename U>
  ComPtr<U> As() const noexcept {
    ComPtr<U> result;
    if (ptr_) ptr_->QueryInterface(__uuidof(U), result.put_void());
    return result;
  }

 private:
  T* ptr_ = nullptr;
};

// CoInitializeEx/CoUninitialize balanced for the life of a scope.
class ComScope {
 public:
  explicit ComScope(DWORD model = COINIT_APARTMENTTHREADED) noexcept
      : result_(CoInitializeEx(nullptr, model)) {}
  ~ComScope() { if (SUCCEEDED(result_)) CoUninitialize(); }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  HRESULT result() const noexcept { return result_; }

 private:
  HRESULT result_;
};

#ifdef _WIN64
// Unwind data registered with RtlAddFunctionTable for code the system loader does not know.
using UniqueFunctionTable = UniqueOwner<HandleTraits<PRUNTIME_FUNCTION, NullValue<PRUNTIME_FUNCTION>, RtlDeleteFunctionTable>>;
#endif
// A VARIANT cleared at the end of its life. Move-only; Copy() makes an independent VariantCopy.
class UniqueVariant {
 public:
  UniqueVariant() noexcept { VariantInit(&value_); }
  UniqueVariant(UniqueVariant&& other) noexcept : value_(other.value_) { VariantInit(&other.value_); }
  UniqueVariant& operator=(UniqueVariant&& other) noexcept {
    if (this != &other) {
      VariantClear(&value_);
      value_ = other.value_;
      VariantInit(&other.value_);
    }
    return *this;
  }
  UniqueVariant(const UniqueVariant&) = delete;
  UniqueVariant& operator=(const UniqueVariant&) = delete;
  ~UniqueVariant() { VariantClear(&value_); }

  const VARIANT& get() const noexcept { return value_; }
  VARIANT* put() noexcept {
    VariantClear(&value_);
    return &value_;
  }
  UniqueVariant Copy() const noexcept {
    UniqueVariant copy;
    // VariantCopy reads its source only; older headers leave the const out.
    VariantCopy(&copy.value_, const_cast<VARIANT*>(&value_));
    return copy;
  }

 private:
  VARIANT value_;
};
