// Times one unpacking of a ZIP archive, as tools/bench-unpack.sh compares them:
//   unpack_benchmark_testprog.exe archiver ARCHIVE OUTFOLDER   through "7-zip32.dll", as updates are
//   unpack_benchmark_testprog.exe installer ARCHIVE INSTALLFOLDER   through the installer's reader,
//                                                    from the archive held open as the installer does
//   unpack_benchmark_testprog.exe floor ARCHIVE OUTFOLDER   only makes each folder once and writes each
//                                                    file with CreateFileW, WriteFile and CloseHandle
// Paths are code-page-936 text. Prints the milliseconds of the unpacking alone (the floor reads
// the archive into memory first, untimed); exit code 0 when it succeeded.
#include <windows.h>

#include <minizip/unzip.h>
// iowin32.h relies on declarations of unzip.h.
#include <minizip/iowin32.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "foundation/files.h"
#include "foundation/handles.h"
#include "foundation/sevenzip.h"
#include "foundation/text.h"
#include "setup/package.h"

namespace {

struct File {
  std::wstring name;   // relative, "\" separators
  std::string content;
};

bool ReadArchive(const std::string& path, std::vector<File>* files, std::set<std::wstring>* folders) {
  zlib_filefunc64_def functions;
  fill_win32_filefunc64W(&functions);
  unzFile zip = unzOpen2_64(std::wstring(AsWide(AnsiToUtf16(path))).c_str(), &functions);
  if (!zip) return false;
  for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
    char name[1024];
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK) break;
    std::wstring wide = AsWide(AnsiToUtf16(name));
    for (wchar_t& unit : wide) {
      if (unit == L'/') unit = L'\\';
    }
    for (size_t slash = wide.find(L'\\'); slash != std::wstring::npos; slash = wide.find(L'\\', slash + 1)) {
      folders->insert(wide.substr(0, slash));
    }
    if (wide.back() == L'\\') continue;
    std::string content(static_cast<size_t>(info.uncompressed_size), '\0');
    if (unzOpenCurrentFile(zip) != UNZ_OK) break;
    int read = content.empty() ? 0 : unzReadCurrentFile(zip, content.data(), static_cast<unsigned>(content.size()));
    unzCloseCurrentFile(zip);
    if (read != static_cast<int>(content.size())) break;
    files->push_back({wide, content});
  }
  unzClose(zip);
  return !files->empty();
}

bool WriteFloor(const std::string& out, const std::vector<File>& files, const std::set<std::wstring>& folders) {
  std::wstring base = std::wstring(AsWide(AnsiToUtf16(WithoutTrailingSeparators(out, true)))) + L"\\";
  CreateDirectoryW(base.c_str(), nullptr);
  for (const std::wstring& folder : folders) {   // a set: parents come before their children
    if (!CreateDirectoryW((base + folder).c_str(), nullptr)) return false;
  }
  for (const File& file : files) {
    UniqueFile made(CreateFileW((base + file.name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    DWORD written = 0;
    if (!made || !WriteFile(made.get(), file.content.data(), static_cast<DWORD>(file.content.size()), &written,
                            nullptr)) {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  std::string mode = argv[1];
  std::vector<File> files;
  std::set<std::wstring> folders;
  if (mode == "floor" && !ReadArchive(argv[2], &files, &folders)) return 1;
  if (mode == "archiver" && LoadSevenZipFromMemory() != 1) return 1;
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  bool ok = false;
  if (mode == "archiver") {
    std::string out = WithoutTrailingSeparators(argv[3], true) + "\\";
    ok = SevenZipExtract(nullptr, argv[2], out, nullptr, std::nullopt, nullptr) == 0;
  } else if (mode == "installer") {
    // As the installer reads its package: from the file it holds open.
    UniqueFile package(CreateFileW(AsWide(AnsiToUtf16(argv[2])), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
    ok = package && !ExtractPackage(package.get(), argv[3], [](int) {}).empty();
  } else if (mode == "floor") {
    ok = WriteFloor(argv[3], files, folders);
  }
  QueryPerformanceCounter(&end);
  printf("%.0f\n", (end.QuadPart - start.QuadPart) * 1000.0 / frequency.QuadPart);
  return ok ? 0 : 1;
}
