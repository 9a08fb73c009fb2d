// The library's three exports. One command runs at a time: the owner window and the progress
// routine registered before a run are plain globals, as callers of this library expect.
#include <windows.h>

#include <string>
#include <type_traits>

#include "foundation/archiver_api.h"
#include "standins/sevenzip/command_line.h"
#include "standins/sevenzip/zip_extract.h"

namespace {

HWND registeredOwner = nullptr;
ArchiverProc registeredRoutine = nullptr;

bool IsLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

// The longest prefix of at most limit bytes that does not split a double-byte character.
size_t CharacterBoundary(const std::string& text, size_t limit) {
  size_t i = 0;
  while (i < text.size()) {
    size_t step = (IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ? 2 : 1;
    if (i + step > limit) break;
    i += step;
  }
  return i;
}

// Writes the output zero-terminated within size bytes. When it does not fit, a failed run ends
// with an "ERROR:" line all the same, since callers read nothing but this text.
void CopyOutput(const std::string& text, bool failed, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return;
  size_t room = size - 1;
  std::string shown = text;
  if (shown.size() > room) {
    const std::string tail = failed ? "\r\nERROR: output truncated\r\n" : "";
    if (tail.size() >= room) {
      shown = tail.substr(tail.find('E'), room);
    } else {
      shown = text.substr(0, CharacterBoundary(text, room - tail.size())) + tail;
    }
  }
  memcpy(buffer, shown.data(), shown.size());
  buffer[shown.size()] = '\0';
}

}  // namespace

extern "C" {

int WINAPI SevenZip(HWND owner, LPCSTR commandLine, LPSTR output, DWORD outputSize) {
  ArchiverCommand command;
  std::string error;
  if (!ParseArchiverCommand(commandLine, &command, &error)) {
    CopyOutput("ERROR: " + error + "\r\n", true, output, outputSize);
    return kArchiverBadCommand;
  }
  (void)owner;   // progress goes to the window registered with the routine
  ExtractOutcome outcome = ExtractArchive(command, registeredOwner, registeredRoutine);
  CopyOutput(outcome.text, outcome.failed, output, outputSize);
  if (outcome.aborted) return kArchiverAborted;
  return outcome.failed ? kArchiverFailed : kArchiverOk;
}

BOOL WINAPI SevenZipSetOwnerWindowEx(HWND owner, ArchiverProc routine) {
  registeredOwner = owner;
  registeredRoutine = routine;
  return TRUE;
}

BOOL WINAPI SevenZipClearOwnerWindow() {
  registeredOwner = nullptr;
  registeredRoutine = nullptr;
  return TRUE;
}

}  // extern "C"

static_assert(std::is_same_v<decltype(&SevenZip), SevenZipProc>);
static_assert(std::is_same_v<decltype(&SevenZipSetOwnerWindowEx), SevenZipSetOwnerWindowExProc>);
static_assert(std::is_same_v<decltype(&SevenZipClearOwnerWindow), SevenZipClearOwnerWindowProc>);
