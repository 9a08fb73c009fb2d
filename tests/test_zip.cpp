/*
 * Writes ZIP archives entry by entry through minizip with Win32 file functions on wide paths, and
 * rewrites such an archive so that many central records point at one local header. Two
 * little-endian helpers read and patch fields of the end record.
 */
#include "tests/test_zip.h"

#include <minizip/zip.h>
// iowin32.h relies on declarations of zip.h.
#include <minizip/iowin32.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>

#include "foundation/handles.h"
#include "foundation/text.h"

namespace {

// Bytes are read from the last down, so the first byte ends lowest: 01 02 with size 2 gives
// 0x0201.
uint32_t LittleEndianAt(const std::string& bytes, size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

void PutLittleEndianAt(std::string& bytes, size_t at, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

void CloseZipWriter(zipFile zip) { zipClose(zip, nullptr); }
using UniqueZipWriter = UniqueOwner<HandleTraits<zipFile, NullValue<zipFile>, CloseZipWriter>>;

}  // namespace

bool WriteZip(const std::string& path, const std::vector<ZipEntry>& entries) {
  zlib_filefunc64_def io;
  fill_win32_filefunc64W(&io);
  ByteArray widePath = AnsiToUtf16(path);
  UniqueZipWriter zip(zipOpen2_64(AsWide(widePath), APPEND_STATUS_CREATE, nullptr, &io));
  if (!zip) return false;
  for (const ZipEntry& entry : entries) {
    zip_fileinfo info{};
    // The CRC goes to minizip as the value it uses when a password encrypts the entry.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(entry.content.data()), static_cast<uInt>(entry.content.size()));
    // Method and level 0 store the data; otherwise raw deflate (negative window bits). Flag 0x800
    // is the ZIP bit that marks the name as UTF-8.
    if (zipOpenNewFileInZip4_64(zip.get(), entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                entry.stored ? 0 : Z_DEFLATED, entry.stored ? 0 : Z_DEFAULT_COMPRESSION, 0,
                                -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, entry.password, crc, 0,
                                entry.utf8 ? 0x800 : 0, 0) != ZIP_OK) {
      return false;
    }
    // Empty content skips the write, but the entry is still opened and closed.
    if (!entry.content.empty() &&
        zipWriteInFileInZip(zip.get(), entry.content.data(), static_cast<unsigned>(entry.content.size())) != ZIP_OK) {
      return false;
    }
    if (zipCloseFileInZip(zip.get()) != ZIP_OK) return false;
  }
  return true;
}

std::string WithOneLocalHeaderForManyEntries(const std::string& archive, int records) {
  constexpr size_t kEndRecordSize = 22, kCentralFixedSize = 46;
  const std::string name = "f0000.bin";
  // Any input too short for an end record, or whose first central record is not named f0000.bin,
  // gives an empty string.
  if (archive.size() < kEndRecordSize) return {};
  std::string end = archive.substr(archive.size() - kEndRecordSize);
  // Offsets 12 and 16 of the end record hold the central directory's size and start.
  size_t centralSize = LittleEndianAt(end, 12, 4), centralOffset = LittleEndianAt(end, 16, 4);
  std::string central = archive.substr(centralOffset, centralSize);
  if (central.compare(kCentralFixedSize, name.size(), name) != 0) return {};
  std::string result = archive.substr(0, centralOffset);
  for (int i = 0; i < records; ++i) {
    char copyName[16];
    snprintf(copyName, sizeof(copyName), "f%04d.bin", i);
    // Each copy's name has as many characters as f0000.bin, so every copy of the record keeps the
    // same size.
    central.replace(kCentralFixedSize, name.size(), copyName);
    result += central;
  }
  // Entry counts at offsets 8 and 10 and the directory size at 12 are updated; the directory still
  // starts where it did. Three copies of a 55-byte record give size 165.
  PutLittleEndianAt(end, 8, static_cast<uint32_t>(records), 2);
  PutLittleEndianAt(end, 10, static_cast<uint32_t>(records), 2);
  PutLittleEndianAt(end, 12, static_cast<uint32_t>(central.size() * records), 4);
  return result + end;
}
