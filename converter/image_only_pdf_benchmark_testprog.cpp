// The image-only PDF's packing without the PDF run, for tools/bench-image-only-pdf.sh:
//   image_only_pdf_benchmark_testprog.exe pack <page folder> <result base> <dpi>
// packs the folder's page images through the run's own routine, and
//   image_only_pdf_benchmark_testprog.exe copy <page folder> <output file>
// only reads the same page files and writes their bytes into one file: the floor of reading and
// writing those bytes under Wine. Exit code 0 when the file was written.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "converter/image_only_pdf.h"
#include "foundation/files.h"
#include "foundation/handles.h"

namespace {

bool CopyInto(const std::string& folder, const std::string& output) {
  TextArray files;
  FindFiles(folder, "*.jpg|*.png", &files, true);
  SortTextArray(files);
  UniqueFile out(CreateFileW(AsWide(AnsiToUtf16(output)), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out) return false;
  for (const std::string& file : files) {
    ByteArray bytes;
    if (!ReadFileBytes(file, &bytes)) return false;
    for (size_t at = 0; at < bytes.size();) {
      DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size() - at, 64 * 1024)), written = 0;
      if (!WriteFile(out.get(), bytes.data() + at, piece, &written, nullptr) || written != piece) return false;
      at += piece;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "pack" && argc == 5) return ImagesFolderToPdf(argv[2], argv[3], std::atoi(argv[4])) ? 0 : 1;
  if (mode == "copy" && argc == 4) return CopyInto(argv[2], argv[3]) ? 0 : 1;
  fprintf(stderr, "usage: image_only_pdf_benchmark_testprog pack <folder> <result base> <dpi> | copy <folder> <file>\n");
  return 2;
}
