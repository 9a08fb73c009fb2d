// Headers, sections, relocations and exports of a Windows DLL file image (PE32 and PE32+), read
// with every offset, size and address checked, so that a malformed image is refused and never
// read or written outside its bounds.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstring>
#include <vector>

struct PeSection {
  DWORD virtualAddress;
  DWORD virtualSize;
  DWORD rawOffset;
  DWORD rawSize;
  DWORD characteristics;
  DWORD MappedSize() const { return virtualSize ? virtualSize : rawSize; }
  DWORD CopySize() const { return (virtualSize && virtualSize < rawSize) ? virtualSize : rawSize; }
};

struct PeImage {
  bool is64 = false;
  WORD machine = 0;
  WORD fileCharacteristics = 0;
  DWORD ntHeadersOffset = 0;
  ULONGLONG imageBase = 0;
  DWORD sizeOfImage = 0;
  DWORD sizeOfHeaders = 0;
  DWORD entryPoint = 0;
  IMAGE_DATA_DIRECTORY directories[IMAGE_NUMBEROF_DIRECTORY_ENTRIES] = {};
  std::vector<PeSection> sections;
};

bool ParsePeImage(const unsigned char* data, size_t size, PeImage* image);
// The format and machine of the running process (PE32 on i686, PE32+ on x86_64).
bool IsNativeImage(const PeImage& image);
// Copies headers and sections into target (image.sizeOfImage zeroed bytes) and records
// actualBase as the image base in the copied headers.
void LayOutPeImage(const unsigned char* data, const PeImage& image, unsigned char* target,
                   ULONGLONG actualBase);
// Adds actualBase - image.imageBase to every address the relocation directory lists. False for an
// image that would have to move without relocations, or with relocations it cannot apply.
bool ApplyBaseRelocations(unsigned char* mapped, const PeImage& image, ULONGLONG actualBase);
DWORD SectionProtection(DWORD characteristics);

// Bounds-checked access to a laid-out image by relative address.
class ImageView {
 public:
  ImageView(unsigned char* base, size_t size) : base_(base), size_(size) {}
  bool Contains(ULONGLONG rva, ULONGLONG length) const { return rva <= size_ && length <= size_ - rva; }
  template <typename T>
  bool Read(ULONGLONG rva, T* value) const {
    if (!Contains(rva, sizeof(T))) return false;
    memcpy(value, base_ + rva, sizeof(T));
    return true;
  }
  template <typename T>
  bool Write(ULONGLONG rva, const T& value) const {
    if (!Contains(rva, sizeof(T))) return false;
    memcpy(base_ + rva, &value, sizeof(T));
    return true;
  }
  const char* TextAt(ULONGLONG rva) const;   // null unless zero-terminated inside the image
  unsigned char* base() const { return base_; }
  size_t size() const { return size_; }

 private:
  unsigned char* base_;
  size_t size_;
};

// Relative address of an export found by its exact (case-sensitive) name; 0 when it is missing,
// forwarded to another library, or the export tables are malformed.
DWORD FindExportRva(const ImageView& image, const IMAGE_DATA_DIRECTORY& exports, const char* name);
