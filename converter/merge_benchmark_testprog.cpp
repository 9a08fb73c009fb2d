// Times the long-image merge alone on page files that already exist:
//   merge_benchmark_testprog.exe FORMAT PAGEFOLDER RESULTBASE
// Prints the milliseconds the merge took and the process's peak working set in MB; exit code 0
// when the long image was written.
#include <windows.h>
#include <psapi.h>

#include <cstdio>

#include "converter/long_image.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  bool written = MergeLongImage(argv[1], argv[2], argv[3]);
  QueryPerformanceCounter(&end);
  PROCESS_MEMORY_COUNTERS memory{};
  GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
  printf("%.0f %.0f\n", (end.QuadPart - start.QuadPart) * 1000.0 / frequency.QuadPart,
         memory.PeakWorkingSetSize / 1048576.0);
  return written ? 0 : 1;
}
