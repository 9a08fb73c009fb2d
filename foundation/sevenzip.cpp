/*
 * Extracts archives through an archiver library loaded from an in-memory image into
 * SevenZipModule, whose exports are looked up by name for each run. SevenZipExtract stores the
 * caller's progress routine in the global SevenZipProgressRoutine and hands SevenZipArchiverProc
 * to SevenZipRun. SevenZipRun rejects texts that cannot be quoted, builds one command line, sets
 * the owner window and callback, runs the command, then clears them. Each callback reads that
 * global and turns the library's progress record into a percentage, and the library's return code
 * maps to success, error or aborted.
 */
#include "foundation/sevenzip.h"

#include <cstring>

UniqueMappedDll SevenZipModule;
ExtractProgressCallback SevenZipProgressRoutine = nullptr;

namespace {

constexpr DWORD kOutputSize = 32768;
constexpr int kSuccess = 0;
constexpr int kError = 1;
constexpr int kAborted = 2;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A missing mode, or any value outside 1 to 5, adds no switch; mode 1 adds " -y".
const char* OverwriteSwitch(std::optional<int> mode) {
  switch (mode.value_or(0)) {
    case 1: return " -y";
    case 2: return " -n";
    case 3: return " -a";
    case 4: return " -s";
    case 5: return " -q";
    default: return "";
  }
}

// The library's command line has no escape for a double quote: a text holding one could end its
// word early and add switches of its own.
bool CanQuote(const std::string& archive, const std::string& password, const SevenZipFileList* fileList,
              const std::string& outputFolder) {
  // Only the double quote is refused; blanks and other characters pass, since every word is
  // quoted.
  auto clean = [](const std::string& text) { return text.find('"') == std::string::npos; };
  if (!clean(archive) || !clean(password) || !clean(outputFolder)) return false;
  if (fileList) {
    for (const SevenZipFileEntry& entry : *fileList) {
      if (!clean(entry.name)) return false;
    }
  }
  return true;
}

template <typename Proc>
Proc ExportOf(const char* name) {
  FARPROC routine = FindMappedDllExport(SevenZipModule.get(), name);
  // Goes through a plain function pointer type so the cast from FARPROC to Proc is a
  // function-to-function conversion.
  return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(routine));
}

}  // namespace

int LoadSevenZipFromMemory() {
  SevenZipModule.reset(LoadDllFromMemory(SevenZipImage, SevenZipImageSize));
  return SevenZipModule ? 1 : 0;
}

void UnloadSevenZip() { SevenZipModule.reset(); }

std::string BuildSevenZipCommandLine(const std::string& archive, const std::string& password,
                                     const SevenZipFileList* fileList, bool recursive, bool withFolders,
                                     const std::string& outputFolder, bool showDialog, bool hasProgress,
                                     std::optional<int> overwriteMode) {
  // "x" keeps the archive's folders below the output folder; "e" puts every entry directly in it.
  std::string line = withFolders ? "x" : "e";
  line += " " + Quoted(archive) + " -o" + Quoted(outputFolder);
  bool empty = !fileList || fileList->empty();
  // The first name is the main pattern and each later one becomes an include switch; {a.txt,
  // b.txt} with recursive gives x "arc" -o"out" "a.txt" -ir!"b.txt" -r.
  line += " " + Quoted(empty ? std::string("*.*") : fileList->front().name);
  for (size_t i = 1; !empty && i < fileList->size(); ++i) {
    line += std::string(" -i") + (recursive ? "r" : "") + "!" + Quoted((*fileList)[i].name);
  }
  if (recursive) line += " -r";
  // The library's own progress window is hidden only when a routine reports progress and no dialog
  // was asked for.
  if (!showDialog && hasProgress) line += " -hide";
  line += OverwriteSwitch(overwriteMode);
  if (!password.empty()) {
    // A blank would split the password into a second word the library takes as a file pattern.
    bool blank = password.find_first_of(" \t") != std::string::npos;
    line += " -p" + (blank ? Quoted(password) : password);
  }
  return line;
}

int SevenZipResultOfCode(int code) {
  if (code == kArchiverOk) return kSuccess;
  return code == kArchiverAborted ? kAborted : kError;
}

int ExtractPercent(DWORD entrySize, DWORD bytesWritten) {
  // An empty entry is complete as soon as it exists.
  if (entrySize == 0) return 100;
  // Truncates toward zero: 50 bytes of 200 give 25, and 199 of 200 give 99.
  return static_cast<int>(static_cast<double>(bytesWritten) / entrySize * 100.0);
}

int SevenZipRun(HWND owner, const std::string& archive, const std::string& password,
                const SevenZipFileList* fileList, bool recursive, bool withFolders,
                const std::string& outputFolder, std::optional<bool> showDialog, ArchiverProc progress,
                std::optional<int> overwriteMode) {
  auto setOwner = ExportOf<SevenZipSetOwnerWindowExProc>("SevenZipSetOwnerWindowEx");
  auto run = ExportOf<SevenZipProc>("SevenZip");
  auto clearOwner = ExportOf<SevenZipClearOwnerWindowProc>("SevenZipClearOwnerWindow");
  // Without all three exports nothing is run, so the owner is never set without being cleared.
  if (!setOwner || !run || !clearOwner) return kError;
  if (!CanQuote(archive, password, fileList, outputFolder)) return kError;
  std::string line = BuildSevenZipCommandLine(archive, password, fileList, recursive, withFolders, outputFolder,
                                              showDialog.value_or(false), progress != nullptr, overwriteMode);
  // The output text names entries, which may read like a message or hold a NUL: the library's
  // return value is the result.
  std::vector<char> output(kOutputSize, '\0');
  setOwner(owner, progress);
  int code = run(owner, line.c_str(), output.data(), kOutputSize);
  // The owner and callback are cleared right after the run, whatever code it returned.
  clearOwner();
  return SevenZipResultOfCode(code);
}

int SevenZipExtract(HWND owner, const std::string& archive, const std::string& outputFolder,
                    const TextArray* fileList, const std::optional<std::string>& password,
                    ExtractProgressCallback progress) {
  // Overwrites any routine an earlier call left here, since each callback reads it afresh.
  SevenZipProgressRoutine = progress;
  SevenZipFileList entries;
  if (fileList) {
    for (const std::string& name : *fileList) entries.push_back({name});
  }
  // The entries list is always passed, so a null fileList becomes an empty list and extracts
  // "*.*".
  return SevenZipRun(owner, archive, password.value_or(""), &entries, true, true, outputFolder, false,
                     SevenZipArchiverProc, 1);
}

BOOL CALLBACK SevenZipArchiverProc(HWND owner, UINT, UINT state, void* record) {
  ExtractProgressCallback routine = SevenZipProgressRoutine;
  if (!routine) return TRUE;
  // The finished state reports 0 without reading the record.
  if (state == kArchiverFinished) {
    routine(owner, static_cast<int>(kArchiverFinished), 0);
    return TRUE;
  }
  ArchiverProgressRecord copy{};
  // The record's fields are read from a zeroed local copy; a null record reports 0 percent, and
  // every call returns TRUE.
  if (record) memcpy(&copy, record, sizeof(copy));
  routine(owner, static_cast<int>(state), record ? ExtractPercent(copy.entrySize, copy.bytesWritten) : 0);
  return TRUE;
}
