#include "standins/sevenzip/zip_extract.h"

#include <minizip/unzip.h>

#include <optional>
#include <vector>

#include "foundation/final_path.h"
#include "foundation/handles.h"
#include "foundation/held_folder.h"
#include "foundation/pending_file.h"
#include "foundation/zip_file_io.h"
#include "foundation/zip_overlap.h"
#include "standins/sevenzip/encrypted_entry.h"
#include "standins/sevenzip/entry_paths.h"
#include "standins/sevenzip/folder_chain.h"

namespace {

using UniqueZip = UniqueOwner<HandleTraits<unzFile, NullValue<unzFile>, unzClose>>;

constexpr unsigned kChunkSize = 64 * 1024;
constexpr unsigned long kEncryptedFlag = 0x1;
constexpr unsigned long kUtf8NameFlag = 0x800;

class Extractor {
 public:
  Extractor(const ArchiverCommand& command, HWND owner, ArchiverProc progress)
      : command_(command), owner_(owner), progress_(progress) {}

  ExtractOutcome Run();

 private:
  void Fail(const std::string& text) {
    outcome_.text += "ERROR: " + text + "\r\n";
    outcome_.failed = true;
  }
  bool FailEntry(const std::string& text) {
    Fail(text);
    return false;
  }
  bool Report(UINT state) {
    if (!progress_) return true;
    if (progress_(owner_, kArchiverProgressMessage, state, &record_)) return true;
    outcome_.aborted = true;
    return false;
  }
  bool ReadEntryName(std::wstring* name, unz_file_info64* info);
  void ExtractCurrent();
  bool MayWrite(const std::wstring& target, const std::string& shown);
  bool MakeParent(const std::wstring& parent, std::vector<std::wstring> parts);
  void WriteEntry(const std::wstring& name, const std::wstring& written, const std::wstring& target,
                  const unz_file_info64& info);
  bool WriteInto(const std::wstring& name, const std::wstring& target, const unz_file_info64& info);
  template <typename Read>
  bool CopyEntryData(PendingFile& file, const std::wstring& name, Read read);

  const ArchiverCommand& command_;
  HWND owner_;
  ArchiverProc progress_;
  unzFile zip_ = nullptr;
  std::wstring outputFolder_;
  size_t hostRoom_ = 0;   // HostPathRoom of the output folder
  FolderChain folders_;   // the output folder and the levels below it the last entry went through
  HeldFolder parent_;   // the folder the last file went into
  std::vector<char> chunk_ = std::vector<char>(kChunkSize);   // one for the run, as for secret below
  ArchiverProgressRecord record_{};
  ExtractOutcome outcome_;
};

bool Extractor::ReadEntryName(std::wstring* name, unz_file_info64* info) {
  if (unzGetCurrentFileInfo64(zip_, info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
  std::string raw(info->size_filename, '\0');
  if (!raw.empty() &&
      unzGetCurrentFileInfo64(zip_, info, &raw[0], static_cast<uLong>(raw.size()), nullptr, 0, nullptr, 0) !=
          UNZ_OK) {
    return false;
  }
  *name = DecodeEntryName(raw, (info->flag & kUtf8NameFlag) != 0);
  return !name->empty();
}

// A name as the output shows it: a control character (a NUL would end the caller's text) as "?".
std::string ShownName(const std::wstring& name) {
  std::string shown = WideToAnsi(name);
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  }
  return shown;
}

void Extractor::ExtractCurrent() {
  unz_file_info64 info{};
  std::wstring name;
  if (!ReadEntryName(&name, &info)) return Fail("an entry name cannot be read");
  std::string shown = ShownName(name);
  std::wstring relative;
  // A NUL would end the name at the system calls below, which would then write another file.
  if (name.find(L'\0') != std::wstring::npos || !MakeSafeRelativePath(name, &relative)) {
    return Fail("unsafe entry name refused: " + shown);
  }
  if (!IsSelected(command_.patterns, relative)) return;
  bool folder = IsFolderEntryName(name);
  if (folder && !command_.withFolders) return;
  std::wstring written = command_.withFolders ? relative : LastPathComponent(relative);
  std::wstring target = FullPath(outputFolder_ + L"\\" + written);
  if (!IsInsideFolder(outputFolder_, target)) return Fail("unsafe entry name refused: " + shown);
  // Refused before any folder is made for it.
  if (!FitsFileSystem(target, written, hostRoom_)) return Fail("name too long: " + shown);
  if (folder) {
    if (!folders_.Reach(PathComponents(written))) Fail("cannot create folder " + ShownName(target));
    return;
  }
  WriteEntry(name, written, target, info);
}

bool IsFolder(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Extractor::MayWrite(const std::wstring& target, const std::string& shown) {
  // Overwriting needs no look first (under Wine a look for a name that is not there searches the
  // whole folder): a folder in the way makes the move into place fail, and is named then.
  if (command_.overwrite == OverwriteMode::Overwrite) return true;
  DWORD attributes = GetFileAttributesW(SystemPath(target).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    Fail("a folder is in the way of " + shown);
    return false;
  }
  if (command_.overwrite == OverwriteMode::Keep) {
    outcome_.text += "Skipped existing " + shown + "\r\n";
    return false;
  }
  if (command_.overwrite == OverwriteMode::Refuse) {
    Fail("file already exists: " + ShownName(target));
    return false;
  }
  return true;
}

// Reaches the folder the file goes into level by level and holds it, with its pending folder.
bool Extractor::MakeParent(const std::wstring& parent, std::vector<std::wstring> parts) {
  parent_.Release();
  parts.pop_back();
  return folders_.Reach(parts) && parent_.Hold(parent);
}

void Extractor::WriteEntry(const std::wstring& name, const std::wstring& written, const std::wstring& target,
                           const unz_file_info64& info) {
  std::string shown = ShownName(name);
  if (!MayWrite(target, shown)) return;
  std::wstring parent = target.substr(0, target.find_last_of(L'\\'));
  // Files mostly follow each other into one folder, which is reached and checked only once.
  bool held = parent_.Holds(parent);
  bool reached = held || MakeParent(parent, PathComponents(written));
  if (reached && WriteInto(name, target, info)) return;
  // Nothing of a failed entry stays: neither its pending folder nor the folders made for it.
  if (!held && folders_.MadeAny()) {
    parent_.Release();
    folders_.Undo();
  }
  if (!reached) Fail("cannot create folder " + ShownName(parent));
}

// True when the entry's file landed at target.
bool Extractor::WriteInto(const std::wstring& name, const std::wstring& target, const unz_file_info64& info) {
  std::string shown = ShownName(name);
  bool encrypted = (info.flag & kEncryptedFlag) != 0;
  if (encrypted && command_.password.empty()) return FailEntry("a password is needed for " + shown);
  // Made only when needed: it carries a 64 KB buffer, and under Wine the heap hands such blocks
  // back to the system and takes them again for every entry.
  std::optional<EncryptedEntry> secret;
  if (encrypted) secret.emplace(zip_, info, command_.password);
  if (encrypted ? !secret->Open() : unzOpenCurrentFile(zip_) != UNZ_OK) {
    unzCloseCurrentFile(zip_);
    return FailEntry((encrypted ? "wrong password or unsupported method for " : "cannot read entry ") + shown);
  }
  PendingFile file(parent_.PendingFolder());
  if (!file.ok()) {
    unzCloseCurrentFile(zip_);
    return FailEntry("cannot create " + ShownName(target));
  }
  // The folder the file lands in, as the file system resolves it, checked once the pending file
  // is made there: the folder is held, so what is checked stays true until the file is in place.
  if (!IsFinalPathWithin(FinalPathOf(parent_.handle()), folders_.realRoot())) {
    unzCloseCurrentFile(zip_);
    return FailEntry("unsafe entry name refused: " + shown);
  }
  record_ = {};
  record_.entrySize = info.uncompressed_size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(info.uncompressed_size);
  lstrcpynA(record_.entryName, shown.c_str(), sizeof(record_.entryName));
  // minizip checks a plain entry's CRC only when the data reaches the declared size, so the check
  // is made here on what was read; an encrypted entry checks itself the same way.
  uLong crc = crc32(0, nullptr, 0);
  ZPOS64_T produced = 0;
  auto read = [&](char* buffer, unsigned size) {
    if (encrypted) return secret->Read(buffer, size);
    int n = unzReadCurrentFile(zip_, buffer, size);
    if (n > 0) {
      crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(n));
      produced += static_cast<unsigned>(n);
    }
    if (n == 0 && (crc != info.crc || produced != info.uncompressed_size)) return UNZ_CRCERROR;
    return n;
  };
  bool copied = Report(kArchiverEntryBegin) && CopyEntryData(file, name, read);
  int closed = unzCloseCurrentFile(zip_);
  if (!copied) return false;
  if (closed != UNZ_OK) return FailEntry("data error (damaged archive) in " + shown);
  if (!file.CommitAs(target)) {
    return FailEntry(IsFolder(target) ? "a folder is in the way of " + shown : "cannot write " + ShownName(target));
  }
  outcome_.text += "Extracting  " + shown + "\r\n";
  return true;
}



template <typename Read>
bool Extractor::CopyEntryData(PendingFile& file, const std::wstring& name, Read read) {
  DWORD64 total = 0;
  for (;;) {
    int n = read(chunk_.data(), kChunkSize);
    if (n == 0) break;
    if (n < 0) {
      Fail("data error (damaged archive) in " + ShownName(name));
      return false;
    }
    if (!file.Write(chunk_.data(), static_cast<DWORD>(n))) {
      Fail("cannot write " + ShownName(name));
      return false;
    }
    total += static_cast<DWORD>(n);
    record_.bytesWritten = total > MAXDWORD ? MAXDWORD : static_cast<DWORD>(total);
    if (!Report(kArchiverEntryProgress)) return false;
  }
  return true;
}

ExtractOutcome Extractor::Run() {
  std::string archiveText = WideToAnsi(command_.archive);
  if (GetFileAttributesW(command_.archive.c_str()) == INVALID_FILE_ATTRIBUTES) {
    Fail("cannot find archive " + archiveText);
    return outcome_;
  }
  zlib_filefunc64_def io;
  FillBufferedZipReading(&io);
  UniqueZip zip(unzOpen2_64(command_.archive.c_str(), &io));
  if (!zip) {
    Fail("cannot open " + archiveText + " as a ZIP archive");
    return outcome_;
  }
  zip_ = zip.get();
  if (HasOverlappingEntries(zip_)) {
    Fail("entries share their data (hostile or damaged archive): " + archiveText);
    return outcome_;
  }
  outputFolder_ = FullFolderPath(command_.outputFolder);
  if (outputFolder_.empty() || !CreateFolderTree(outputFolder_) || !folders_.Start(outputFolder_)) {
    Fail("cannot create output folder " + WideToAnsi(command_.outputFolder));
    return outcome_;
  }
  hostRoom_ = HostPathRoom(outputFolder_);
  int rc = unzGoToFirstFile(zip_);
  while (rc == UNZ_OK && !outcome_.aborted) {
    ExtractCurrent();
    if (!outcome_.aborted) rc = unzGoToNextFile(zip_);
  }
  if (outcome_.aborted) {
    outcome_.text += "ERROR: Operation aborted\r\n";
    outcome_.failed = true;
    return outcome_;
  }
  if (rc != UNZ_END_OF_LIST_OF_FILE) Fail("the archive is damaged: " + archiveText);
  // The run is over: the answer to the finished call cannot abort anything any more.
  if (progress_) progress_(owner_, kArchiverProgressMessage, kArchiverFinished, &record_);
  return outcome_;
}

}  // namespace

ExtractOutcome ExtractArchive(const ArchiverCommand& command, HWND owner, ArchiverProc progress) {
  return Extractor(command, owner, progress).Run();
}
