#include "foundation/own_image.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/files.h"
#include "foundation/pe_image.h"
#include "foundation/pending_file.h"

namespace {

constexpr LONGLONG kLargestImage = LONGLONG{1} << 30;

bool ReadWhole(HANDLE file, std::vector<unsigned char>* bytes) {
  LARGE_INTEGER size, start{};
  if (!GetFileSizeEx(file, &size) || size.QuadPart <= 0 || size.QuadPart >= kLargestImage ||
      !SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
    return false;
  }
  bytes->resize(static_cast<size_t>(size.QuadPart));
  for (size_t done = 0; done < bytes->size();) {
    DWORD read = 0;
    DWORD want = static_cast<DWORD>(std::min<size_t>(bytes->size() - done, 1u << 24));
    if (!ReadFile(file, bytes->data() + done, want, &read, nullptr) || read == 0) return false;
    done += read;
  }
  return SetFilePointerEx(file, start, nullptr, FILE_BEGIN) != FALSE;
}

// The size of the loaded image, as its own headers give it.
DWORD LoadedImageSize(HMODULE module) {
  const auto* base = reinterpret_cast<const unsigned char*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return 0;
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  return nt->Signature == IMAGE_NT_SIGNATURE ? nt->OptionalHeader.SizeOfImage : 0;
}

// Where the optional header's image base lies and how wide it is: the loader may or may not
// record there the address it loaded the image at.
size_t ImageBaseOffset(const PeImage& image) {
  size_t optional = image.ntHeadersOffset + sizeof(DWORD) + sizeof(IMAGE_FILE_HEADER);
  return optional + (image.is64 ? offsetof(IMAGE_OPTIONAL_HEADER64, ImageBase) : offsetof(IMAGE_OPTIONAL_HEADER32, ImageBase));
}

}  // namespace

bool IsImageOfModule(HANDLE file, HMODULE module) {
  std::vector<unsigned char> data;
  PeImage image;
  if (!module || !ReadWhole(file, &data) || !ParsePeImage(data.data(), data.size(), &image) || !IsNativeImage(image)) {
    return false;
  }
  if (image.sizeOfImage != LoadedImageSize(module)) return false;
  const auto* loaded = reinterpret_cast<const unsigned char*>(module);
  auto actualBase = static_cast<ULONGLONG>(reinterpret_cast<uintptr_t>(module));
  std::vector<unsigned char> laid(image.sizeOfImage);
  LayOutPeImage(data.data(), image, laid.data(), actualBase);
  if (!ApplyBaseRelocations(laid.data(), image, actualBase)) return false;
  size_t baseField = ImageBaseOffset(image);
  size_t baseSize = image.is64 ? sizeof(ULONGLONG) : sizeof(DWORD);
  memcpy(laid.data() + baseField, loaded + baseField, baseSize);
  // The import address table is filled in by the loader, wherever it lies.
  const IMAGE_DATA_DIRECTORY& imports = image.directories[IMAGE_DIRECTORY_ENTRY_IAT];
  if (imports.Size && imports.VirtualAddress <= image.sizeOfImage &&
      imports.Size <= image.sizeOfImage - imports.VirtualAddress) {
    memcpy(laid.data() + imports.VirtualAddress, loaded + imports.VirtualAddress, imports.Size);
  }
  if (memcmp(laid.data(), loaded, image.sizeOfHeaders) != 0) return false;
  for (const PeSection& section : image.sections) {
    if (section.characteristics & IMAGE_SCN_MEM_WRITE) continue;
    DWORD size = section.MappedSize();
    if (memcmp(laid.data() + section.virtualAddress, loaded + section.virtualAddress, size) != 0) return false;
  }
  return true;
}

UniqueFile HoldOwnProgramFile(ACCESS_MASK access) {
  std::wstring path = OwnProgramWidePath();
  if (path.empty()) return {};
  UniqueFile file(CreateFileW(SystemPath(path).c_str(), GENERIC_READ | access, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) return {};
  if (!IsImageOfModule(file.get(), GetModuleHandleW(nullptr))) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return {};
  }
  return file;
}
