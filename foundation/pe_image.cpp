/*
 * Parses a PE32 or PE32+ file image into a PeImage, checking each header, directory and section
 * against the file size and the image size before it is used; then lays the image out into a
 * buffer of sizeOfImage bytes, applies base relocations there, and finds exports by name.
 * ParsePeImage must succeed before LayOutPeImage, which copies without checks of its own and
 * relies on the bounds the parser confirmed. LayOutPeImage must run before ApplyBaseRelocations,
 * which reads and writes the laid-out copy through an ImageView, not the file.
 */
#include "foundation/pe_image.h"

namespace {

constexpr DWORD kPeSignature = 0x00004550;
constexpr size_t kFileHeaderSize = sizeof(IMAGE_FILE_HEADER);
constexpr size_t kSectionHeaderSize = sizeof(IMAGE_SECTION_HEADER);

bool FitsIn(ULONGLONG offset, ULONGLONG length, ULONGLONG size) {
  // Subtracting only after offset <= size keeps offset + length from wrapping; e.g. size 0x600,
  // offset 0x500, length 0x200 fails because 0x200 > 0x100.
  return offset <= size && length <= size - offset;
}

template <typename T>
bool ReadAt(const unsigned char* data, size_t size, ULONGLONG offset, T* value) {
  if (!FitsIn(offset, sizeof(T), size)) return false;
  // memcpy reads the field whatever the alignment of offset.
  memcpy(value, data + offset, sizeof(T));
  return true;
}

// The parts of the optional header the loader needs, for either format.
template <typename OptionalHeader>
bool ReadOptionalHeader(const unsigned char* data, size_t size, ULONGLONG offset, WORD optionalSize,
                        PeImage* image) {
  // kFixedPart is the byte count before the data directory array; an optional header shorter than
  // that lacks the fields read below.
  constexpr size_t kFixedPart = offsetof(OptionalHeader, DataDirectory);
  if (optionalSize < kFixedPart) return false;
  OptionalHeader header{};
  if (!FitsIn(offset, optionalSize, size)) return false;
  // At most sizeof(header) bytes are copied: a shorter header leaves the remaining fields zero
  // from the {} initialiser, and the extra bytes of a longer one are ignored.
  memcpy(&header, data + offset, optionalSize < sizeof(header) ? optionalSize : sizeof(header));
  image->imageBase = header.ImageBase;
  image->sizeOfImage = header.SizeOfImage;
  image->sizeOfHeaders = header.SizeOfHeaders;
  image->entryPoint = header.AddressOfEntryPoint;
  // The number of directory entries the declared size holds; e.g. a full PE32+ header of 240 bytes
  // with a fixed part of 112 gives 128 / 8 = 16.
  ULONGLONG room = (optionalSize - kFixedPart) / sizeof(IMAGE_DATA_DIRECTORY);
  ULONGLONG count = header.NumberOfRvaAndSizes;
  if (count > room) return false;
  // Entries past the 16 the structure holds are skipped; count was already refused if it claims
  // more than the header's size holds.
  for (ULONGLONG i = 0; i < count && i < IMAGE_NUMBEROF_DIRECTORY_ENTRIES; ++i) {
    image->directories[i] = header.DataDirectory[i];
  }
  return true;
}

bool ReadSections(const unsigned char* data, size_t size, ULONGLONG offset, WORD count, PeImage* image) {
  for (WORD i = 0; i < count; ++i) {
    IMAGE_SECTION_HEADER header;
    // The offset is computed in ULONGLONG, so up to 65535 entries of 40 bytes cannot wrap.
    if (!ReadAt(data, size, offset + i * kSectionHeaderSize, &header)) return false;
    PeSection section{header.VirtualAddress, header.Misc.VirtualSize, header.PointerToRawData,
                      header.SizeOfRawData, header.Characteristics};
    // A section without raw bytes has nothing in the file; one that has them must lie wholly
    // inside the file.
    if (section.rawSize && !FitsIn(section.rawOffset, section.rawSize, size)) return false;
    // A mapped section starting inside the headers would overlap them in the laid-out copy.
    if (section.MappedSize() && section.virtualAddress < image->sizeOfHeaders) return false;
    if (!FitsIn(section.virtualAddress, section.MappedSize(), image->sizeOfImage)) return false;
    // CopySize is what LayOutPeImage copies at virtualAddress; e.g. virtual size 0x100 and raw
    // size 0x200 copy 0x100 bytes.
    if (!FitsIn(section.virtualAddress, section.CopySize(), image->sizeOfImage)) return false;
    image->sections.push_back(section);
  }
  return true;
}

bool DirectoriesInside(const PeImage& image) {
  for (const IMAGE_DATA_DIRECTORY& directory : image.directories) {
    // A zero-size directory counts as absent, whatever address it holds.
    if (directory.Size && !FitsIn(directory.VirtualAddress, directory.Size, image.sizeOfImage)) {
      return false;
    }
  }
  return true;
}

// Security (4) holds a file offset, not an address; debug data may lie outside the image.
bool LoaderDirectoriesInside(PeImage image) {
  // The image is taken by value, so clearing these entries leaves the caller's copy untouched.
  image.directories[IMAGE_DIRECTORY_ENTRY_SECURITY] = {};
  image.directories[IMAGE_DIRECTORY_ENTRY_DEBUG] = {};
  return DirectoriesInside(image);
}

bool ApplyRelocationBlock(const ImageView& view, DWORD pageRva, ULONGLONG entriesRva, DWORD count,
                          ULONGLONG delta) {
  for (DWORD i = 0; i < count; ++i) {
    WORD entry;
    if (!view.Read(entriesRva + 2ull * i, &entry)) return false;
    // The low 12 bits are the offset within the block's page and the top 4 the type; e.g. entry
    // 0xA010 on page 0x1000 is a DIR64 at 0x1010.
    ULONGLONG target = static_cast<ULONGLONG>(pageRva) + (entry & 0xFFF);
    switch (entry >> 12) {
      case IMAGE_REL_BASED_ABSOLUTE:
        // Entries of this type change nothing; the test image pads its block with two of them.
        break;
      case IMAGE_REL_BASED_HIGHLOW: {
        DWORD value;
        // Addition wraps modulo 2^32, so a move downward works too: 0x10001010 moved from base
        // 0x10000000 to 0x00400000 becomes 0x00401010.
        if (!view.Read(target, &value) || !view.Write(target, static_cast<DWORD>(value + delta))) return false;
        break;
      }
      case IMAGE_REL_BASED_DIR64: {
        ULONGLONG value;
        if (!view.Read(target, &value) || !view.Write(target, value + delta)) return false;
        break;
      }
      default:
        // Leaving an address unrelocated would run the image with a wrong pointer.
        return false;
    }
  }
  return true;
}

}  // namespace

bool ParsePeImage(const unsigned char* data, size_t size, PeImage* image) {
  *image = PeImage{};
  IMAGE_DOS_HEADER dos;
  if (!data || !ReadAt(data, size, 0, &dos) || dos.e_magic != IMAGE_DOS_SIGNATURE) return false;
  // Refused while still signed, as converting a negative e_lfanew would give an offset near 2^64.
  if (dos.e_lfanew < 0) return false;
  ULONGLONG nt = static_cast<ULONGLONG>(dos.e_lfanew);
  DWORD signature;
  IMAGE_FILE_HEADER file;
  // The 4-byte PE signature is followed directly by the file header, and that by the optional
  // header.
  if (!ReadAt(data, size, nt, &signature) || signature != kPeSignature) return false;
  if (!ReadAt(data, size, nt + 4, &file)) return false;
  ULONGLONG optional = nt + 4 + kFileHeaderSize;
  WORD magic;
  // The optional header's first WORD picks its layout; any other value refuses the image.
  if (!ReadAt(data, size, optional, &magic)) return false;
  image->ntHeadersOffset = static_cast<DWORD>(nt);
  image->machine = file.Machine;
  image->fileCharacteristics = file.Characteristics;
  if (magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
    image->is64 = true;
    if (!ReadOptionalHeader<IMAGE_OPTIONAL_HEADER64>(data, size, optional, file.SizeOfOptionalHeader, image)) {
      return false;
    }
  } else if (magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
    if (!ReadOptionalHeader<IMAGE_OPTIONAL_HEADER32>(data, size, optional, file.SizeOfOptionalHeader, image)) {
      return false;
    }
  } else {
    return false;
  }
  ULONGLONG sectionTable = optional + file.SizeOfOptionalHeader;
  // The section table must end within sizeOfHeaders, so the headers copied at layout include all
  // of it; e.g. PE32+ with NT headers at 0x40: 0x58 + 0xF0 + 2 * 40 = 0x198, within 0x200.
  ULONGLONG headersEnd = sectionTable + static_cast<ULONGLONG>(file.NumberOfSections) * kSectionHeaderSize;
  if (image->sizeOfImage == 0 || headersEnd > image->sizeOfHeaders) return false;
  // sizeOfHeaders bytes are copied from the file into the image buffer, so they must fit in both.
  if (image->sizeOfHeaders > size || image->sizeOfHeaders > image->sizeOfImage) return false;
  // Only the entry point's range is checked; 0 passes.
  if (image->entryPoint >= image->sizeOfImage) return false;
  if (!LoaderDirectoriesInside(*image)) return false;
  // Sections come last because their checks use the sizeOfHeaders and sizeOfImage read above.
  return ReadSections(data, size, sectionTable, file.NumberOfSections, image);
}

bool IsNativeImage(const PeImage& image) {
#ifdef _WIN64
  // Only the format and machine of the build's own process count as native; any other machine is
  // refused.
  return image.is64 && image.machine == IMAGE_FILE_MACHINE_AMD64;
#else
  return !image.is64 && image.machine == IMAGE_FILE_MACHINE_I386;
#endif
}

void LayOutPeImage(const unsigned char* data, const PeImage& image, unsigned char* target,
                   ULONGLONG actualBase) {
  // Target must be sizeOfImage zeroed bytes: sections without raw bytes and the part of MappedSize
  // past CopySize stay zero.
  memcpy(target, data, image.sizeOfHeaders);
  for (const PeSection& section : image.sections) {
    if (section.rawSize) memcpy(target + section.virtualAddress, data + section.rawOffset, section.CopySize());
  }
  ImageView view(target, image.sizeOfImage);
  // Headers are copied unchanged, so the optional header lies at the same offset as in the file.
  ULONGLONG field = image.ntHeadersOffset + 4 + kFileHeaderSize;
  if (image.is64) {
    // The laid-out headers record the base the image was placed at.
    view.Write(field + offsetof(IMAGE_OPTIONAL_HEADER64, ImageBase), actualBase);
  } else {
    view.Write(field + offsetof(IMAGE_OPTIONAL_HEADER32, ImageBase), static_cast<DWORD>(actualBase));
  }
}

bool ApplyBaseRelocations(unsigned char* mapped, const PeImage& image, ULONGLONG actualBase) {
  // Unsigned subtraction: a base below the preferred one gives a wrapped delta that adding wraps
  // back.
  ULONGLONG delta = actualBase - image.imageBase;
  // At its preferred base an image needs nothing, even one without relocations.
  if (delta == 0) return true;
  const IMAGE_DATA_DIRECTORY& directory = image.directories[IMAGE_DIRECTORY_ENTRY_BASERELOC];
  // Moving an image without a relocation directory, or flagged as stripped of relocations, is
  // refused.
  if (directory.Size == 0 || (image.fileCharacteristics & IMAGE_FILE_RELOCS_STRIPPED)) return false;
  ImageView view(mapped, image.sizeOfImage);
  // Blocks are walked while a whole block header still fits in the directory.
  for (ULONGLONG offset = 0; offset + sizeof(IMAGE_BASE_RELOCATION) <= directory.Size;) {
    IMAGE_BASE_RELOCATION block;
    if (!view.Read(directory.VirtualAddress + offset, &block)) return false;
    // A block with page address 0 ends the walk as a terminator.
    if (block.VirtualAddress == 0) break;
    // A size of at least the 8-byte header guarantees progress, since a size of 0 would loop
    // forever, and the block may not run past the directory.
    if (block.SizeOfBlock < sizeof(block) || block.SizeOfBlock > directory.Size - offset) return false;
    // E.g. SizeOfBlock 16: (16 - 8) / 2 = 4 entries.
    DWORD count = (block.SizeOfBlock - sizeof(block)) / sizeof(WORD);
    if (!ApplyRelocationBlock(view, block.VirtualAddress, directory.VirtualAddress + offset + sizeof(block), count,
                              delta)) {
      return false;
    }
    offset += block.SizeOfBlock;
  }
  return true;
}

// Maps section rights to page protection: writable without readable gives the write-copy kinds,
// not-cached adds PAGE_NOCACHE, and the other flags are ignored.
DWORD SectionProtection(DWORD characteristics) {
  // Indexed by executable, readable, writable.
  static const DWORD kProtection[2][2][2] = {
      {{PAGE_NOACCESS, PAGE_WRITECOPY}, {PAGE_READONLY, PAGE_READWRITE}},
      {{PAGE_EXECUTE, PAGE_EXECUTE_WRITECOPY}, {PAGE_EXECUTE_READ, PAGE_EXECUTE_READWRITE}},
  };
  // E.g. executable and readable, not writable: index [1][1][0], PAGE_EXECUTE_READ.
  DWORD protection = kProtection[(characteristics & IMAGE_SCN_MEM_EXECUTE) != 0]
                                [(characteristics & IMAGE_SCN_MEM_READ) != 0]
                                [(characteristics & IMAGE_SCN_MEM_WRITE) != 0];
  if (characteristics & IMAGE_SCN_MEM_NOT_CACHED) protection |= PAGE_NOCACHE;
  return protection;
}

const char* ImageView::TextAt(ULONGLONG rva) const {
  if (rva >= size_) return nullptr;
  // The terminator is searched for only up to the end of the image, so a text that runs off the
  // end is refused.
  const void* end = memchr(base_ + rva, 0, size_ - rva);
  return end ? reinterpret_cast<const char*>(base_ + rva) : nullptr;
}

DWORD FindExportRva(const ImageView& image, const IMAGE_DATA_DIRECTORY& exports, const char* name) {
  IMAGE_EXPORT_DIRECTORY directory;
  if (!name || exports.Size == 0 || !image.Read(exports.VirtualAddress, &directory)) return 0;
  if (directory.NumberOfNames == 0 || directory.NumberOfFunctions == 0) return 0;
  // A name entry that cannot be read ends the search with 0 instead of being skipped, which also
  // stops a huge NumberOfNames at the first unreadable entry.
  for (DWORD i = 0; i < directory.NumberOfNames; ++i) {
    DWORD nameRva;
    if (!image.Read(directory.AddressOfNames + 4ull * i, &nameRva)) return 0;
    const char* text = image.TextAt(nameRva);
    if (!text) return 0;
    if (strcmp(text, name) != 0) continue;
    WORD index;
    DWORD function;
    // The ordinal at the name's index selects the entry of the function table.
    if (!image.Read(directory.AddressOfNameOrdinals + 2ull * i, &index)) return 0;
    if (index >= directory.NumberOfFunctions) return 0;
    if (!image.Read(directory.AddressOfFunctions + 4ull * index, &function)) return 0;
    // A zero address or one outside the view is refused.
    if (function == 0 || function >= image.size()) return 0;
    // A forwarder points at the text "library.name" inside the export directory: not code.
    if (function >= exports.VirtualAddress && function - exports.VirtualAddress < exports.Size) return 0;
    // A relative address: the caller adds the base where the image lies.
    return function;
  }
  return 0;
}
