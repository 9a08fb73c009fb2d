// The images-to-PDF run's work without its window, for tools/bench-img2pdf.sh: the listed images
// (one code-page-936 path a line) into one PDF, or into one PDF each, pages of the images' own
// size, through the same routines the window's run uses.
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
  ImageToPdfSettings settings;   // own size, into the folder given
  settings.outputFolder = folder;
  int failures = 0;
  ImageRunReport report{[](int) {}, [&](int, bool done) { failures += done ? 0 : 1; }};
  if (mode == "one") {
    ConvertIntoOneDocument(paths, settings, report);
  } else {
    ConvertEachImage(paths, settings, report);
  }
  return failures == 0 ? 0 : 1;
}
