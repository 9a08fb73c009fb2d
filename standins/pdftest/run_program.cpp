/*
 * Starts a command line hidden, with its standard output and error joined into one pipe, reads
 * that pipe to its end while a second thread samples the process's peak working set every 20 ms
 * until it exits, then records the exit code. If the pipe or process cannot be made, started stays
 * false.
 */
#include "standins/pdftest/run_program.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "foundation/handles.h"

ProgramResult RunProgram(const std::wstring& commandLine) {
  ProgramResult result;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  UniqueHandle readEnd, writeEnd;
  if (!CreatePipe(readEnd.put(), writeEnd.put(), &inherit, 0)) return result;
  // Only the write end is inherited, so the child does not hold the read end open.
  SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  startup.hStdOutput = writeEnd.get();
  startup.hStdError = writeEnd.get();
  startup.hStdInput = nullptr;
  PROCESS_INFORMATION info{};
  std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
  line.push_back(L'\0');
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                      &info)) {
    return result;
  }
  UniqueHandle process(info.hProcess), thread(info.hThread);
  // The parent closes its write end so ReadFile reports the end of the pipe once the child and
  // anything it started have closed theirs.
  writeEnd.reset();
  result.started = true;
  // Both threads write to result, but to different fields; join below orders the watcher's writes
  // before the return.
  std::thread watcher([&] {
    do {
      PROCESS_MEMORY_COUNTERS memory{};
      if (GetProcessMemoryInfo(process.get(), &memory, sizeof memory)) {
        result.peakWorkingSet = std::max<unsigned long long>(result.peakWorkingSet, memory.PeakWorkingSetSize);
      }
    } while (WaitForSingleObject(process.get(), 20) == WAIT_TIMEOUT);
  });
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(readEnd.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) result.output.append(buffer, got);
  watcher.join();
  GetExitCodeProcess(process.get(), &result.exitCode);
  return result;
}

std::wstring ProgramBesideTests(const wchar_t* fileName) {
  wchar_t self[MAX_PATH * 2];
  DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH * 2);
  std::wstring path(self, length);
  // Keeps everything up to and including the last backslash of this executable's path.
  return path.substr(0, path.find_last_of(L'\\') + 1) + fileName;
}
