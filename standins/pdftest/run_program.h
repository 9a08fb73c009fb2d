// Runs a program hidden, as the converter does, and collects everything it writes.
#pragma once

#include <string>

struct ProgramResult {
  bool started = false;
  std::string output;   // standard output and standard error together
  unsigned long exitCode = 0;
  // The program's peak working set in bytes, as last read while it ran (read every 20 ms; under
  // Wine the peak resident set of its process).
  unsigned long long peakWorkingSet = 0;
};

ProgramResult RunProgram(const std::wstring& commandLine);
std::wstring ProgramBesideTests(const wchar_t* fileName);
