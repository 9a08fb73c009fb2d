// pdf.exe: renders pages of a PDF into image files for the converter, which reads its output.
#include <windows.h>

#include "standins/pdf/rasteriser.h"
#include "standins/pdf/rasteriser_args.h"

int main() {
  // The converter runs this program hidden and waits for it: a fault must end it, never leave an
  // invisible error box waiting for a click.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  std::string output;
  try {
    output = RunRasteriser(SplitCommandLine(GetCommandLineW()));
  } catch (const std::exception&) {
    output = "out of memory";
  }
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), output.data(), static_cast<DWORD>(output.size()), &written, nullptr);
  return output == "success" ? 0 : 1;
}
