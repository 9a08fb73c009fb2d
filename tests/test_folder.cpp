/*
 * Gives each TestFolder a path made of the temporary folder, the process id and a process-wide
 * atomic counter, so folders made in one process, even on several threads, get distinct paths; the
 * other helpers read whole files and list folders in sorted order.
 */
#include "tests/test_folder.h"

#include <windows.h>

#include <atomic>
#include <string>

#include "foundation/files.h"
#include "foundation/handles.h"

namespace {
std::atomic<int> counter{0};
}

std::string ReadWholeFile(const std::string& path) {
  // Sharing read and write lets a file still open elsewhere be read; a missing file leaves the
  // handle empty and the result "".
  UniqueFile file(CreateFileW(AsWide(AnsiToUtf16(path)), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  std::string content;
  char buffer[65536];
  DWORD read = 0;
  while (file && ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr) && read > 0) content.append(buffer, read);
  return content;
}

std::vector<std::string> EntriesOf(const std::string& folder) {
  TextArray names;
  FindFiles(folder, "*", &names);
  SortTextArray(names);
  return names;
}

namespace {

void AddTree(const std::string& base, const std::string& relative, std::vector<std::string>* names) {
  WIN32_FIND_DATAA entry;
  UniqueFind search(FindFirstFileA((base + relative + "*").c_str(), &entry));
  if (!search) return;
  do {
    std::string name = entry.cFileName;
    if (name == "." || name == "..") continue;
    bool folder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    names->push_back(relative + name + (folder ? "\\" : ""));
    // Reparse points are listed but never entered, so a link is not followed.
    if (folder && !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) AddTree(base, relative + name + "\\", names);
  } while (FindNextFileA(search.get(), &entry));
}

}  // namespace

std::vector<std::string> TreeOf(const std::string& folder) {
  std::vector<std::string> names;
  // Trailing separators are stripped and exactly one added, so "C:\t" and "C:\t\" list alike.
  AddTree(WithoutTrailingSeparators(folder, false) + "\\", "", &names);
  SortTextArray(names);
  return names;
}

TestFolder::TestFolder() {
  path_ = GetTempFolder() + "qh-test-" + std::to_string(GetCurrentProcessId()) + "-" +
          std::to_string(counter++) + "\\";
  // A test ended by force leaves its folder behind, and Wine hands process ids out again.
  DeleteFolderTree(path_);
  CreateFolderPath(path_);
}

TestFolder::~TestFolder() { DeleteFolderTree(path_); }

std::string TestFolder::MakeFolder(const std::string& name) const {
  CreateFolderPath(path_ + name);
  return path_ + name;
}

std::string TestFolder::Write(const std::string& name, const std::string& content) const {
  std::string full = path_ + name;
  std::string folder = GetDirectoryPart(full);
  // Parent folders are made first, so names with subfolders work.
  CreateFolderPath(folder);
  UniqueFile file(CreateFileW(AsWide(AnsiToUtf16(full)), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  // A failed open or write is not reported; the full path is returned anyway.
  if (file) WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  return full;
}
