/*
 * Tests parsing, layout, relocation, protection and export lookup on a two-section image that
 * TestImage assembles in memory, in PE32 and PE32+ form, plus one test that loads it through
 * LoadDllFromMemory. The constructor builds the whole file; the mutators then patch the relocation
 * block, the directory or the address of .reloc, and Relocate parses, lays out and relocates a
 * fresh copy, so each case starts from the same image and changes only what it tests.
 */
#include "foundation/pe_image.h"

#include <gtest/gtest.h>

#include "foundation/memory_dll.h"

#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

template <typename T>
void Put(Bytes& bytes, size_t offset, T value) {
  // No bounds check: callers keep their offsets within the 0x600-byte file.
  memcpy(bytes.data() + offset, &value, sizeof(value));
}

template <typename T>
T Get(const Bytes& bytes, size_t offset) {
  T value;
  memcpy(&value, bytes.data() + offset, sizeof(value));
  return value;
}

// A small image file of either format, built here so that the relocation code is checked on a
// PE32 image on every build without running anything: headers in the first 0x200 bytes, .data
// at 0x1000 (file 0x200) holding absolute addresses, .reloc at 0x2000 (file 0x400).
struct TestImage {
  bool is64;
  ULONGLONG base;
  Bytes file;
  size_t optional;   // file offset of the optional header
  // The file offset of .reloc's raw bytes, where SetRelocations writes.
  size_t relocOffset = 0x400;

  static constexpr DWORD kDataRva = 0x1000, kRelocRva = 0x2000;

  // The 0x600 zero bytes hold headers, .data raw bytes and .reloc raw bytes, 0x200 each.
  explicit TestImage(bool pe32plus) : is64(pe32plus), base(pe32plus ? 0x180000000ull : 0x10000000ull), file(0x600) {
    const size_t nt = 0x40;
    Put<WORD>(file, 0, IMAGE_DOS_SIGNATURE);
    // The NT headers follow the 0x40-byte DOS header directly.
    Put<LONG>(file, offsetof(IMAGE_DOS_HEADER, e_lfanew), nt);
    Put<DWORD>(file, nt, 0x00004550);
    IMAGE_FILE_HEADER header{};
    header.Machine = is64 ? IMAGE_FILE_MACHINE_AMD64 : IMAGE_FILE_MACHINE_I386;
    header.NumberOfSections = 2;
    // Full-size optional headers, so all 16 directory entries fit.
    header.SizeOfOptionalHeader = is64 ? sizeof(IMAGE_OPTIONAL_HEADER64) : sizeof(IMAGE_OPTIONAL_HEADER32);
    header.Characteristics = IMAGE_FILE_DLL | IMAGE_FILE_EXECUTABLE_IMAGE;
    Put(file, nt + 4, header);
    optional = nt + 4 + sizeof(header);
    if (is64) {
      IMAGE_OPTIONAL_HEADER64 o{};
      o.Magic = IMAGE_NT_OPTIONAL_HDR64_MAGIC;
      o.ImageBase = base;
      FillOptional(o);
      Put(file, optional, o);
    } else {
      IMAGE_OPTIONAL_HEADER32 o{};
      o.Magic = IMAGE_NT_OPTIONAL_HDR32_MAGIC;
      o.ImageBase = static_cast<DWORD>(base);
      FillOptional(o);
      Put(file, optional, o);
    }
    size_t sections = optional + header.SizeOfOptionalHeader;
    Put(file, sections, Section(".data", kDataRva, 0x200, IMAGE_SCN_MEM_READ | IMAGE_SCN_MEM_WRITE));
    Put(file, sections + sizeof(IMAGE_SECTION_HEADER),
        Section(".reloc", kRelocRva, 0x400, IMAGE_SCN_MEM_READ | IMAGE_SCN_MEM_DISCARDABLE));
    // Data: two absolute addresses into the image and one plain number between them.
    PutAddress(0x200, base + 0x1010);
    Put<DWORD>(file, 0x200 + 8, 0x12345678);
    PutAddress(0x200 + 16, base + 0x1000);
    // One block for the page at 0x1000: two entries and a padding entry.
    WORD type = is64 ? IMAGE_REL_BASED_DIR64 : IMAGE_REL_BASED_HIGHLOW;
    // Block size 16 is the 8-byte header plus four 2-byte entries; only offsets 0x000 and 0x010
    // are listed, so the number at 0x1008 must come through unchanged.
    SetRelocations({kDataRva, 16}, {static_cast<WORD>(type << 12 | 0x000), static_cast<WORD>(type << 12 | 0x010), 0, 0});
  }

  template <typename Optional>
  void FillOptional(Optional& o) {
    o.SectionAlignment = 0x1000;
    o.FileAlignment = 0x200;
    // 0x3000 spans the header page, .data at 0x1000 and .reloc at 0x2000.
    o.SizeOfImage = 0x3000;
    o.SizeOfHeaders = 0x200;
    o.NumberOfRvaAndSizes = IMAGE_NUMBEROF_DIRECTORY_ENTRIES;
    o.DataDirectory[IMAGE_DIRECTORY_ENTRY_BASERELOC] = {kRelocRva, 16};
  }

  static IMAGE_SECTION_HEADER Section(const char* name, DWORD rva, DWORD rawOffset, DWORD characteristics) {
    IMAGE_SECTION_HEADER section{};
    // Copied without a terminator; the {} initialiser zero-pads the 8-byte Name.
    memcpy(section.Name, name, strlen(name));
    section.VirtualAddress = rva;
    // A virtual size below the raw size, so layout copies only 0x100 bytes of each section.
    section.Misc.VirtualSize = 0x100;
    section.PointerToRawData = rawOffset;
    section.SizeOfRawData = 0x200;
    section.Characteristics = characteristics;
    return section;
  }

  void PutAddress(size_t offset, ULONGLONG address) {
    if (is64) {
      Put<ULONGLONG>(file, offset, address);
    } else {
      Put<DWORD>(file, offset, static_cast<DWORD>(address));
    }
  }

  void SetRelocations(IMAGE_BASE_RELOCATION block, std::vector<WORD> entries) {
    Put(file, relocOffset, block);
    // Entries follow the 8-byte block header.
    for (size_t i = 0; i < entries.size(); ++i) Put<WORD>(file, relocOffset + 8 + 2 * i, entries[i]);
  }

  // Moves .reloc into the page of .data, as images with a small section alignment have it.
  void ShareThePageOfData() {
    size_t sections = optional + (is64 ? sizeof(IMAGE_OPTIONAL_HEADER64) : sizeof(IMAGE_OPTIONAL_HEADER32));
    // Patches the second section header, so .reloc starts at 0x1100 right after .data's 0x100
    // bytes, in the same page.
    Put<DWORD>(file, sections + sizeof(IMAGE_SECTION_HEADER) + offsetof(IMAGE_SECTION_HEADER, VirtualAddress),
               kDataRva + 0x100);
    SetRelocationDirectory({kDataRva + 0x100, 16});
  }

  void SetRelocationDirectory(IMAGE_DATA_DIRECTORY directory) {
    size_t at = optional + (is64 ? offsetof(IMAGE_OPTIONAL_HEADER64, DataDirectory)
                                 : offsetof(IMAGE_OPTIONAL_HEADER32, DataDirectory));
    Put(file, at + IMAGE_DIRECTORY_ENTRY_BASERELOC * sizeof(IMAGE_DATA_DIRECTORY), directory);
  }

  // Parses, lays out and relocates to actualBase; the laid-out image on success.
  bool Relocate(ULONGLONG actualBase, Bytes* mapped) const {
    PeImage image;
    if (!ParsePeImage(file.data(), file.size(), &image)) return false;
    // Zeroed to sizeOfImage, as LayOutPeImage requires.
    mapped->assign(image.sizeOfImage, 0);
    LayOutPeImage(file.data(), image, mapped->data(), actualBase);
    return ApplyBaseRelocations(mapped->data(), image, actualBase);
  }

  ULONGLONG AddressAt(const Bytes& mapped, DWORD rva) const {
    // PE32 addresses are 4 bytes, widened to compare with the expected values.
    return is64 ? Get<ULONGLONG>(mapped, rva) : Get<DWORD>(mapped, rva);
  }
};

}  // namespace

TEST(PeImage, ReadsTheHeadersOfBothFormats) {
  for (bool is64 : {false, true}) {
    TestImage test(is64);
    PeImage image;
    ASSERT_TRUE(ParsePeImage(test.file.data(), test.file.size(), &image)) << is64;
    EXPECT_EQ(is64, image.is64);
    EXPECT_EQ(test.base, image.imageBase);
    EXPECT_EQ(0x3000u, image.sizeOfImage);
    ASSERT_EQ(2u, image.sections.size());
    EXPECT_EQ(0x2000u, image.sections[1].virtualAddress);
#ifdef _WIN64
    // Only the format of the build's own process is native.
    EXPECT_EQ(is64, IsNativeImage(image));
#else
    EXPECT_EQ(!is64, IsNativeImage(image));
#endif
  }
}

TEST(PeImage, RelocatesEveryListedAddressByTheDifference) {
  const struct {
    bool is64;
    ULONGLONG actualBase;
  } cases[] = {
      {false, 0x20000000ull}, {false, 0x00400000ull}, {false, 0x10000000ull},
      {true, 0x7FF600000000ull}, {true, 0x10000ull}, {true, 0x180000000ull},
  };
  for (const auto& c : cases) {
    TestImage test(c.is64);
    Bytes mapped;
    ASSERT_TRUE(test.Relocate(c.actualBase, &mapped)) << c.is64 << " " << c.actualBase;
    // E.g. PE32 at 0x20000000: 0x10001010 + 0x10000000 = 0x20001010.
    EXPECT_EQ(c.actualBase + 0x1010, test.AddressAt(mapped, 0x1000));
    EXPECT_EQ(0x12345678u, Get<DWORD>(mapped, 0x1008));
    EXPECT_EQ(c.actualBase + 0x1000, test.AddressAt(mapped, 0x1010));
    // The laid-out headers record where the image now lies.
    ULONGLONG recorded = c.is64 ? Get<ULONGLONG>(mapped, test.optional + offsetof(IMAGE_OPTIONAL_HEADER64, ImageBase))
                                : Get<DWORD>(mapped, test.optional + offsetof(IMAGE_OPTIONAL_HEADER32, ImageBase));
    EXPECT_EQ(c.actualBase, recorded);
  }
}

TEST(PeImage, RelocationFaultsRefuseTheImage) {
  const WORD highlow = IMAGE_REL_BASED_HIGHLOW << 12;
  const struct {
    const char* what;
    bool is64;
    IMAGE_BASE_RELOCATION block;
    std::vector<WORD> entries;
    DWORD directorySize;
    bool relocated;
  } cases[] = {
      {"padding only", false, {0x1000, 12}, {0, 0}, 12, true},
      {"block size zero would never end", false, {0x1000, 0}, {highlow}, 16, false},
      {"block size below its header", false, {0x1000, 6}, {highlow}, 16, false},
      {"block larger than the directory", false, {0x1000, 0x40}, {highlow}, 16, false},
      {"address past the image end", false, {0x2000, 12}, {static_cast<WORD>(highlow | 0xFFE), 0}, 12, false},
      {"64-bit address past the image end", true, {0x2000, 12},
       {static_cast<WORD>(IMAGE_REL_BASED_DIR64 << 12 | 0xFFA), 0}, 12, false},
      {"unknown type", false, {0x1000, 12}, {static_cast<WORD>(IMAGE_REL_BASED_HIGH << 12), 0}, 12, false},
  };
  for (const auto& c : cases) {
    TestImage test(c.is64);
    test.SetRelocations(c.block, c.entries);
    // Each case sets the directory size its block is checked against; e.g. a block of 0x40 exceeds
    // a directory of 16.
    test.SetRelocationDirectory({TestImage::kRelocRva, c.directorySize});
    Bytes mapped;
    // A base other than the preferred one, so the directory is actually walked; e.g. page 0x2000 +
    // 0xFFE needs bytes up to 0x3002, past the image's 0x3000.
    EXPECT_EQ(c.relocated, test.Relocate(c.is64 ? 0x7FF600000000ull : 0x20000000ull, &mapped)) << c.what;
  }
}

TEST(PeImage, AnImageWithoutRelocationsCannotMove) {
  for (bool is64 : {false, true}) {
    TestImage test(is64);
    // An empty entry removes the relocation directory.
    test.SetRelocationDirectory({0, 0});
    Bytes mapped;
    EXPECT_TRUE(test.Relocate(test.base, &mapped)) << "at home";
    EXPECT_EQ(test.base + 0x1010, test.AddressAt(mapped, 0x1000));
    // Any move without relocations is refused.
    EXPECT_FALSE(test.Relocate(test.base + 0x10000, &mapped)) << "moved";
  }
}

TEST(PeImage, SectionProtectionFollowsTheRights) {
  const DWORD x = IMAGE_SCN_MEM_EXECUTE, r = IMAGE_SCN_MEM_READ, w = IMAGE_SCN_MEM_WRITE;
  const struct {
    DWORD characteristics;
    DWORD protection;
  } cases[] = {
      {0, PAGE_NOACCESS},
      {w, PAGE_WRITECOPY},
      {r, PAGE_READONLY},
      {r | w, PAGE_READWRITE},
      {x, PAGE_EXECUTE},
      {x | w, PAGE_EXECUTE_WRITECOPY},
      {x | r, PAGE_EXECUTE_READ},
      {x | r | w, PAGE_EXECUTE_READWRITE},
      {r | IMAGE_SCN_MEM_NOT_CACHED, PAGE_READONLY | PAGE_NOCACHE},
      {r | IMAGE_SCN_CNT_INITIALIZED_DATA | IMAGE_SCN_MEM_DISCARDABLE, PAGE_READONLY},
  };
  // Discardable and content flags leave the protection unchanged.
  for (const auto& c : cases) EXPECT_EQ(c.protection, SectionProtection(c.characteristics)) << std::hex << c.characteristics;
}

TEST(PeImage, ExportNamesAndTextsStayInsideTheImage) {
  Bytes image(0x100, 0);
  ImageView view(image.data(), image.size());
  // Sixteen bytes fill 0xF0 to the image end with no zero byte.
  memcpy(image.data() + 0xF0, "Unterminated....", 16);
  EXPECT_EQ(nullptr, view.TextAt(0xF0));
  EXPECT_EQ(nullptr, view.TextAt(0x100));
  // Offset 0x10 holds a zero byte: an empty text, not null.
  EXPECT_STREQ("", view.TextAt(0x10));
  // An export directory that claims more names than fit yields nothing, without reading beyond.
  IMAGE_EXPORT_DIRECTORY directory{};
  // The first name lookup fails, so the search ends at once instead of running 0x10000000 times.
  directory.NumberOfNames = 0x10000000;
  directory.NumberOfFunctions = 1;
  directory.AddressOfNames = 0xF8;
  memcpy(image.data() + 0x20, &directory, sizeof(directory));
  EXPECT_EQ(0u, FindExportRva(view, {0x20, sizeof(directory)}, "Anything"));
  // A 40-byte directory at 0xF0 would end past 0x100, so it cannot be read.
  EXPECT_EQ(0u, FindExportRva(view, {0xF0, sizeof(directory)}, "Anything"));
}

TEST(PeImage, ADiscardableSectionKeepsAPageItSharesWithData) {
  // The format of the build, so the loader accepts it.
  TestImage test(sizeof(void*) == 8);
  test.ShareThePageOfData();
  UniqueMappedDll dll(LoadDllFromMemory(test.file.data(), test.file.size()));
  ASSERT_TRUE(dll);
  auto* base = static_cast<unsigned char*>(dll.get()->imageBase.get());
  MEMORY_BASIC_INFORMATION info{};
  ASSERT_TRUE(VirtualQuery(base + TestImage::kDataRva, &info, sizeof(info)));
  EXPECT_EQ(static_cast<DWORD>(MEM_COMMIT), info.State);
  // The page .data shares with the discardable .reloc stays committed and read-write.
  EXPECT_EQ(static_cast<DWORD>(PAGE_READWRITE), info.Protect);
  ULONG_PTR first;
  memcpy(&first, base + TestImage::kDataRva, sizeof(first));
  // The loaded copy has its first address relocated to the actual base.
  EXPECT_EQ(reinterpret_cast<ULONG_PTR>(base) + 0x1010, first);
}
