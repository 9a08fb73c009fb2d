#include "tests/test_zip.h"

#include <minizip/zip.h>
// iowin32.h relies on declarations of zip.h.
#include <minizip/iowin32.h>
#include <zlib.h>

#include "foundation/handles.h"
#include "foundation/text.h"

namespace {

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
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(entry.content.data()), static_cast<uInt>(entry.content.size()));
    if (zipOpenNewFileInZip4_64(zip.get(), entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                entry.stored ? 0 : Z_DEFLATED, entry.stored ? 0 : Z_DEFAULT_COMPRESSION, 0,
                                -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, entry.password, crc, 0,
                                entry.utf8 ? 0x800 : 0, 0) != ZIP_OK) {
      return false;
    }
    if (!entry.content.empty() &&
        zipWriteInFileInZip(zip.get(), entry.content.data(), static_cast<unsigned>(entry.content.size())) != ZIP_OK) {
      return false;
    }
    if (zipCloseFileInZip(zip.get()) != ZIP_OK) return false;
  }
  return true;
}
