// The images-to-PDF run's work without its window, for tools/bench-img2pdf.sh: the listed images
// (one code-page-936 path a line) into one PDF, or into one PDF each, pages of the images' own
// size, through the same page routine and document owner the window's run uses.
//   image_to_pdf_benchmark_testprog.exe one|each <list file> <output folder\>
// Exit code 0 when every image made its page and every document was written.
#include <cstdio>
#include <string>

#include "converter/image_to_pdf_run.h"
#include "foundation/files.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: image_to_pdf_benchmark_testprog one|each <list file> <output folder\\>\n");
    return 2;
  }
  std::string mode = argv[1], folder = argv[3];
  ByteArray listBytes;
  if (!ReadFileBytes(argv[2], &listBytes)) return 2;
  std::string list(listBytes.begin(), listBytes.end());
  TextArray paths;
  for (size_t start = 0; start < list.size();) {
    size_t end = list.find('\n', start);
    std::string line = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) paths.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  ImageToPdfSettings settings;   // own size
  int failures = 0;
  // The files are read and checked ahead on worker threads, as the run reads them.
  ImageReadAhead files(paths);
  if (mode == "one") {
    PdfDocument document;
    for (size_t i = 0; i < paths.size(); ++i) failures += AddImagePage(document, files.Take(i), settings) ? 0 : 1;
    failures += document.Save(folder + "all.pdf") ? 0 : 1;
  } else {
    for (size_t i = 0; i < paths.size(); ++i) {
      PdfDocument document;
      bool done = AddImagePage(document, files.Take(i), settings) &&
                  document.Save(folder + GetFileName(paths[i], false) + ".pdf");
      failures += done ? 0 : 1;
    }
  }
  return failures == 0 ? 0 : 1;
}
