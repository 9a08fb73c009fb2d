#include "setup/zip_reader.h"

#include <vector>

#include "foundation/files.h"
#include "foundation/zip_file_io.h"
#include "foundation/zip_overlap.h"

namespace {

constexpr unsigned kEncryptedFlag = 1u;
constexpr unsigned kUtf8NameFlag = 1u << 11;
// The fixed part of a central directory record: no archive holds more entries than its size
// has room for such records.
constexpr ULONGLONG kCentralRecordSize = 46;
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

bool CurrentInfo(unzFile archive, unz_file_info64* info, std::string* name) {
  if (unzGetCurrentFileInfo64(archive, info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
  // The whole name: a name cut short would name another place.
  std::string buffer(info->size_filename + 1, '\0');
  if (unzGetCurrentFileInfo64(archive, info, buffer.data(), static_cast<uLong>(buffer.size()), nullptr, 0, nullptr,
                              0) != UNZ_OK) {
    return false;
  }
  buffer.resize(info->size_filename);
  if (buffer.find('\0') != std::string::npos) return false;
  *name = (info->flag & kUtf8NameFlag) ? Utf8ToAnsi(buffer) : buffer;
  return true;
}

// Attributes recorded by a DOS or Windows archiver sit in the low byte; other hosts store Unix
// modes there instead.
DWORD WindowsAttributesOf(const unz_file_info64& info) {
  unsigned host = (info.version >> 8) & 0xFF;
  if (host != 0 && host != 10 && host != 11) return 0;
  return static_cast<DWORD>(info.external_fa) & kKeptAttributes;
}

bool IsFolderName(const std::string& name) { return WithoutTrailingSeparators(name, true).size() != name.size(); }

}  // namespace

bool ZipReader::Open(HANDLE archiveFile) {
  Close();
  LARGE_INTEGER size;
  if (archiveFile == INVALID_HANDLE_VALUE || !GetFileSizeEx(archiveFile, &size)) return false;
  zlib_filefunc64_def functions;
  FillBufferedZipReadingOfHandle(&functions);
  return OpenWith(&archiveFile, functions, static_cast<ULONGLONG>(size.QuadPart));
}

bool ZipReader::OpenWith(const void* source, zlib_filefunc64_def& functions, ULONGLONG size) {
  archive_.reset(unzOpen2_64(source, &functions));
  unz_global_info64 info;
  if (!archive_ || unzGetGlobalInfo64(archive_.get(), &info) != UNZ_OK || info.number_entry > size / kCentralRecordSize ||
      HasOverlappingEntries(archive_.get())) {
    Close();
    return false;
  }
  count_ = static_cast<int>(info.number_entry);
  return true;
}

int ZipReader::EntryCount() { return count_; }

bool ZipReader::GoTo(int index) {
  if (!archive_ || index < 0 || index >= count_) return false;
  if (current_ < 0 || index < current_) {
    if (unzGoToFirstFile(archive_.get()) != UNZ_OK) return false;
    current_ = 0;
  }
  while (current_ < index) {
    if (unzGoToNextFile(archive_.get()) != UNZ_OK) return false;
    ++current_;
  }
  return true;
}

std::string ZipReader::EntryName(int index) {
  unz_file_info64 info;
  std::string name;
  if (!GoTo(index) || !CurrentInfo(archive_.get(), &info, &name)) return {};
  return name;
}

bool ZipReader::ExtractTo(int index, HANDLE file, DWORD* attributes) {
  unz_file_info64 info;
  std::string name;
  if (!GoTo(index) || !CurrentInfo(archive_.get(), &info, &name) || IsFolderName(name)) return false;
  if (info.flag & kEncryptedFlag) return false;
  if (!WriteCurrentEntry(info, file)) return false;
  *attributes = WindowsAttributesOf(info);
  return true;
}

bool ZipReader::WriteCurrentEntry(const unz_file_info64& info, HANDLE file) {
  if (unzOpenCurrentFile(archive_.get()) != UNZ_OK) return false;
  // minizip checks the CRC only when the data reaches the declared size, so both are checked
  // here on what was read.
  uLong crc = crc32(0, nullptr, 0);
  ZPOS64_T produced = 0;
  // One buffer for every entry: under Wine the heap hands a freed block of this size back to the
  // system and takes it again, which cost more than a tiny entry's whole data.
  buffer_.resize(65536);
  bool ok = true;
  while (ok) {
    int read = unzReadCurrentFile(archive_.get(), buffer_.data(), static_cast<unsigned>(buffer_.size()));
    if (read <= 0) {
      ok = read == 0 && crc == info.crc && produced == info.uncompressed_size;
      break;
    }
    crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer_.data()), static_cast<uInt>(read));
    produced += static_cast<unsigned>(read);
    ok = WriteAllTo(file, buffer_.data(), static_cast<size_t>(read));
  }
  if (unzCloseCurrentFile(archive_.get()) != UNZ_OK) ok = false;
  return ok;
}

void ZipReader::Close() {
  archive_.reset();
  count_ = 0;
  current_ = -1;
}
