#include "setup/zip_reader.h"

#include <minizip/iowin32.h>

#include "foundation/files.h"

namespace {

constexpr unsigned kUtf8NameFlag = 1u << 11;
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

bool IsFolderName(const std::string& name) { return !name.empty() && (name.back() == '/' || name.back() == '\\'); }

}  // namespace

bool ZipReader::Open(const std::string& archivePath) {
  Close();
  zlib_filefunc64_def functions;
  fill_win32_filefunc64W(&functions);
  std::wstring wide = AsWide(AnsiToUtf16(archivePath));
  archive_.reset(unzOpen2_64(wide.c_str(), &functions));
  return static_cast<bool>(archive_);
}

int ZipReader::EntryCount() {
  unz_global_info64 info;
  if (!archive_ || unzGetGlobalInfo64(archive_.get(), &info) != UNZ_OK) return 0;
  return static_cast<int>(info.number_entry);
}

bool ZipReader::GoTo(int index) {
  if (!archive_ || index < 0) return false;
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

bool ZipReader::Extract(int index, const std::string& target) {
  unz_file_info64 info;
  std::string name;
  if (!GoTo(index) || !CurrentInfo(archive_.get(), &info, &name)) return false;
  if (IsFolderName(name)) return CreateFolderPath(target) == 1;
  std::string parent = target.substr(0, FindLastBackslash(target) + 1);
  if (!parent.empty()) CreateFolderPath(parent);
  std::wstring wide = AsWide(AnsiToUtf16(target));
  // A read-only file left by an earlier install would refuse to be replaced.
  SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!WriteCurrentEntry(wide)) return false;
  DWORD attributes = WindowsAttributesOf(info);
  if (attributes != 0) SetFileAttributesW(wide.c_str(), attributes);
  return true;
}

bool ZipReader::WriteCurrentEntry(const std::wstring& target) {
  if (unzOpenCurrentFile(archive_.get()) != UNZ_OK) return false;
  UniqueFile file(CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  bool ok = static_cast<bool>(file);
  char buffer[65536];
  while (ok) {
    int read = unzReadCurrentFile(archive_.get(), buffer, sizeof(buffer));
    if (read <= 0) {
      ok = read == 0;
      break;
    }
    DWORD written = 0;
    ok = WriteFile(file.get(), buffer, static_cast<DWORD>(read), &written, nullptr) && written == static_cast<DWORD>(read);
  }
  // Closing checks the CRC of a fully read entry.
  if (unzCloseCurrentFile(archive_.get()) != UNZ_OK) ok = false;
  return ok;
}

void ZipReader::Close() {
  archive_.reset();
  current_ = -1;
}
