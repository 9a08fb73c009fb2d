// Extraction of a ZIP archive (stored and deflated entries) as an ArchiverCommand asks.
#pragma once

#include <string>

#include "foundation/archiver_api.h"
#include "standins/sevenzip/command_line.h"

struct ExtractOutcome {
  std::string text;   // lines for the caller's output buffer; every failure has an "ERROR:" line
  bool failed = false;
  bool aborted = false;
};

ExtractOutcome ExtractArchive(const ArchiverCommand& command, HWND owner, ArchiverProc progress);
