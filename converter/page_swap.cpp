/*
 * Carries out a page swap between a page folder, a work folder and the work folder's "earlier"
 * folder, and recovers a swap that was left halfway. The record is turned into CRLF-ended lines
 * and checked strictly when read back. Planning compares the record with a fresh listing of the
 * three folders, through SwapState, and yields an ordered list of moves that RunMoves performs one
 * MoveFileW at a time. SwapPages writes the record and then calls Settle, which tries to finish
 * and otherwise undoes, and deletes the record once either has run through. SettlePageSwap reads a
 * record left behind and runs the same Settle.
 */
#include "converter/page_swap.h"

#include <windows.h>

#include "converter/pdf_run_plan.h"
#include "foundation/files.h"
#include "foundation/handles.h"
#include "foundation/text.h"

namespace {

constexpr char kRecordName[] = "swap";
constexpr char kRecordHeader[] = "page swap";
constexpr char kRecordEnd[] = "end";

PageMoveObserver moveObserver = nullptr;

// Paths are held as ANSI text and widened for the W functions.
std::wstring WidePath(const std::string& path) { return AsWide(AnsiToUtf16(path)); }

// A name that stays inside the folder it is joined to.
bool IsPlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char separator : {'\\', '/', ':'}) {
    // FindLastChar936 is used instead of a plain byte search, so the trailing byte of a
    // double-byte character that happens to equal a separator is not taken as one.
    if (FindLastChar936(name, separator) != std::string::npos) return false;
  }
  return true;
}

bool IsNumberedFolderOf(const std::string& folder, const std::string& pdfName) {
  if (folder == pdfName) return true;
  std::string prefix = pdfName + " - ";
  // The "<=" test requires at least one character after " - ". For pdfName "a", "a - 12" passes,
  // while "a - " and "a - 2x" fail.
  if (folder.size() <= prefix.size() || folder.compare(0, prefix.size(), prefix) != 0) return false;
  for (size_t i = prefix.size(); i < folder.size(); ++i) {
    if (folder[i] < '0' || folder[i] > '9') return false;
  }
  return true;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find("\r\n", start);
    // Text not ending in CRLF gives no lines at all, which the reader then refuses because it
    // needs six lines.
    if (end == std::string::npos) return {};   // a record ends with a line end
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The count line at lines[*at] and the names after it.
bool ReadNames(const std::vector<std::string>& lines, size_t* at, std::vector<std::string>* names) {
  // At most nine digits keeps the count below 10^9, so the sum cannot overflow.
  if (*at >= lines.size() || lines[*at].empty() || lines[*at].size() > 9) return false;
  size_t count = 0;
  for (char c : lines[*at]) {
    if (c < '0' || c > '9') return false;
    count = count * 10 + static_cast<size_t>(c - '0');
  }
  ++*at;
  // A count larger than the lines that remain fails here instead of reading past the end. A count
  // one too large takes in the "end" line and is caught by the caller's final check.
  if (count > lines.size() - *at) return false;
  names->assign(lines.begin() + static_cast<std::ptrdiff_t>(*at),
                lines.begin() + static_cast<std::ptrdiff_t>(*at + count));
  *at += count;
  return true;
}

enum class At { kNowhere, kPageFolder, kWorkFolder, kAside, kUnclear };

// Where each side's copy of a page name is: the earlier pages leave the page folder before any new
// page enters it, so a name held there is the earlier page's while the new page of that name is
// still in the work folder, and the new page's once the earlier one is aside.
class SwapState {
 public:
  SwapState(const PageSwapRecord& record, const SwapListing& now)
      : now_(now), earlier_(record.earlier.begin(), record.earlier.end()),
        pages_(record.pages.begin(), record.pages.end()) {}

  // For record earlier {1,2,3} and new {1,2,4}, with the page folder holding {1,2,3} and the work
  // folder holding {2,4}: name 1 in the page folder is kUnclear, because new page 1 has left the
  // work folder and earlier page 1 has not gone aside.
  At EarlierAt(const std::string& name) const {
    if (now_.aside.count(name)) return At::kAside;
    if (!now_.pageFolder.count(name)) return At::kNowhere;
    if (pages_.count(name) && !now_.workFolder.count(name)) return At::kUnclear;
    return At::kPageFolder;
  }
  At NewAt(const std::string& name) const {
    if (now_.workFolder.count(name)) return At::kWorkFolder;
    if (!now_.pageFolder.count(name)) return At::kNowhere;
    // This mirrors EarlierAt: a shared name is the new page's only once the earlier copy is aside.
    if (earlier_.count(name) && !now_.aside.count(name)) return At::kUnclear;
    return At::kPageFolder;
  }
  // The page folder's file of that name is neither side's copy: something else put it there.
  bool PageFolderHoldsOther(const std::string& name) const {
    if (!now_.pageFolder.count(name)) return false;
    // A name on both sides counts as expected when either side's copy is located in the page
    // folder.
    bool earlierThere = earlier_.count(name) && EarlierAt(name) == At::kPageFolder;
    bool newThere = pages_.count(name) && NewAt(name) == At::kPageFolder;
    return !earlierThere && !newThere;
  }

 private:
  const SwapListing& now_;
  std::set<std::string> earlier_, pages_;
};

std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  WIN32_FIND_DATAW entry;
  UniqueFind search(FindFirstFileW(WidePath(folder + "\\*").c_str(), &entry));
  if (!search) return names;
  do {
    // Only files are collected. Names are converted back to ANSI so they compare with the record's
    // names. A folder that is missing gives an empty set.
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.insert(Utf16ToAnsi(WideTextToBytes(entry.cFileName)));
  } while (FindNextFileW(search.get(), &entry));
  return names;
}

struct SwapFolders {
  std::string page, work, aside;
  const std::string& Of(SwapPlace place) const {
    return place == SwapPlace::kPageFolder ? page : place == SwapPlace::kWorkFolder ? work : aside;
  }
};

SwapFolders FoldersOf(const std::string& outputFolder, const std::string& workFolder, const PageSwapRecord& record) {
  // The page folder is outputFolder joined to folderName with no separator added, so outputFolder
  // must already end with a backslash.
  return {outputFolder + record.folderName, workFolder, workFolder + "\\earlier"};
}

SwapListing ListingOf(const SwapFolders& folders) {
  return {NamesIn(folders.page), NamesIn(folders.work), NamesIn(folders.aside)};
}

bool MakeFolder(const std::string& folder) {
  return CreateDirectoryW(WidePath(folder).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool RunMoves(const std::vector<PageMove>& moves, const SwapFolders& folders) {
  // A folder pages move to is made at its first move: the page folder when the swap is its first
  // use (or it went meanwhile), the earlier pages' folder when there are any.
  bool made[3] = {};
  for (const PageMove& move : moves) {
    bool& there = made[static_cast<int>(move.to)];
    if (!there && !(there = MakeFolder(folders.Of(move.to)))) return false;
    std::string from = folders.Of(move.from) + "\\" + move.name, to = folders.Of(move.to) + "\\" + move.name;
    // The run stops at the first failed move and leaves the moves already made in place. Settle
    // then plans again from a new listing.
    if (!MoveFileW(WidePath(from).c_str(), WidePath(to).c_str())) return false;
    if (moveObserver) moveObserver();
  }
  return true;
}

std::string RecordPath(const std::string& workFolder) { return workFolder + "\\" + kRecordName; }

// Finished, or else undone; the record goes once either holds. True when finished.
bool Settle(const SwapFolders& folders, const PageSwapRecord& record, bool madeFolder, bool* settled) {
  std::vector<PageMove> moves;
  // A failed finish may already have moved some pages, so the undo is planned from a second, fresh
  // listing.
  bool finished = PlanSwapFinish(record, ListingOf(folders), &moves) && RunMoves(moves, folders);
  *settled = finished || (PlanSwapUndo(record, ListingOf(folders), &moves) && RunMoves(moves, folders));
  if (!*settled) return false;
  if (!finished) {
    // RemoveDirectoryW removes only an empty folder, so after an undo this clears away the aside
    // folder and, when the swap made it, the page folder.
    RemoveDirectoryW(WidePath(folders.aside).c_str());
    if (madeFolder) RemoveDirectoryW(WidePath(folders.page).c_str());   // only when empty
  }
  *settled = DeleteFileW(WidePath(RecordPath(folders.work)).c_str()) != 0;
  return finished;
}

}  // namespace

std::string PageSwapRecordText(const PageSwapRecord& record) {
  // Layout: header, pdfName, folderName, the earlier count and names, the new count and names,
  // then "end", each line ending in CRLF.
  std::string text = std::string(kRecordHeader) + "\r\n" + record.pdfName + "\r\n" + record.folderName + "\r\n";
  for (const auto* names : {&record.earlier, &record.pages}) {
    text += std::to_string(names->size()) + "\r\n";
    for (const std::string& name : *names) text += name + "\r\n";
  }
  return text + kRecordEnd + "\r\n";
}

bool ReadPageSwapRecord(const std::string& text, PageSwapRecord* record) {
  std::vector<std::string> lines = Lines(text);
  // Six lines is the smallest whole record: header, two names, two counts of 0 and "end".
  if (lines.size() < 6 || lines[0] != kRecordHeader || lines.back() != kRecordEnd) return false;
  PageSwapRecord read;
  read.pdfName = lines[1];
  read.folderName = lines[2];
  size_t at = 3;
  // Exactly one line, "end", may follow the second list of names.
  if (!ReadNames(lines, &at, &read.earlier) || !ReadNames(lines, &at, &read.pages) || at + 1 != lines.size()) {
    return false;
  }
  if (!IsPlainName(read.pdfName) || !IsNumberedFolderOf(read.folderName, read.pdfName)) return false;
  for (const auto* names : {&read.earlier, &read.pages}) {
    for (const std::string& name : *names) {
      // Every page name must be a page file of pdfName, which also keeps it inside its folder.
      if (!IsPageFileOf(name, read.pdfName)) return false;
    }
  }
  *record = std::move(read);
  return true;
}

// Earlier pages still in the page folder go aside first, then new pages in the work folder move
// in. An earlier page found nowhere does not stop finishing, but a new page found nowhere does.
bool PlanSwapFinish(const PageSwapRecord& record, const SwapListing& now, std::vector<PageMove>* moves) {
  moves->clear();
  SwapState state(record, now);
  for (const std::string& name : record.earlier) {
    At at = state.EarlierAt(name);
    if (at == At::kUnclear) return false;
    if (at == At::kPageFolder) moves->push_back({name, SwapPlace::kPageFolder, SwapPlace::kAside});
  }
  for (const std::string& name : record.pages) {
    At at = state.NewAt(name);
    // A new page already in the page folder needs no move.
    if (at == At::kNowhere || at == At::kUnclear || state.PageFolderHoldsOther(name)) return false;
    if (at == At::kWorkFolder) moves->push_back({name, SwapPlace::kWorkFolder, SwapPlace::kPageFolder});
  }
  return true;
}

bool PlanSwapUndo(const PageSwapRecord& record, const SwapListing& now, std::vector<PageMove>* moves) {
  moves->clear();
  SwapState state(record, now);
  // This is the reverse of finishing: new pages leave the page folder first, and then every
  // earlier page must be found, aside or already back.
  for (const std::string& name : record.pages) {
    At at = state.NewAt(name);
    if (at == At::kUnclear) return false;
    if (at == At::kPageFolder) moves->push_back({name, SwapPlace::kPageFolder, SwapPlace::kWorkFolder});
  }
  for (const std::string& name : record.earlier) {
    At at = state.EarlierAt(name);
    if (at == At::kNowhere || at == At::kUnclear || state.PageFolderHoldsOther(name)) return false;
    if (at == At::kAside) moves->push_back({name, SwapPlace::kAside, SwapPlace::kPageFolder});
  }
  return true;
}

bool SwapPages(const std::string& outputFolder, const std::string& workFolder, const PageSwapRecord& record) {
  SwapFolders folders = FoldersOf(outputFolder, workFolder, record);
  // Checked before anything is moved, so an undo can remove a page folder that only this swap
  // created.
  bool madeFolder = GetFileAttributesW(WidePath(folders.page).c_str()) == INVALID_FILE_ATTRIBUTES;
  // Written whole under another name first: a record is either whole or not there at all.
  std::string text = PageSwapRecordText(record), pending = RecordPath(workFolder) + ".new";
  // When writing or renaming fails, the pending file is removed and no page has moved, so false
  // means nothing changed.
  if (!WriteWholeFile(WidePath(pending).c_str(), text.data(), text.size()) ||
      !MoveFileW(WidePath(pending).c_str(), WidePath(RecordPath(workFolder)).c_str())) {
    DeleteFileW(WidePath(pending).c_str());
    return false;
  }
  bool settled = false;
  // The result is whether the swap finished; when the record could not be deleted it stays, and a
  // later SettlePageSwap will find it.
  return Settle(folders, record, madeFolder, &settled);
}

bool HoldsPageSwap(const std::string& workFolder) {
  return GetFileAttributesW(WidePath(RecordPath(workFolder)).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool SettlePageSwap(const std::string& outputFolder, const std::string& workFolder) {
  if (!HoldsPageSwap(workFolder)) return true;
  ByteArray bytes;
  PageSwapRecord record;
  // A record that cannot be read or has an unknown shape is left in place, and the result is
  // false.
  if (!ReadFileBytes(RecordPath(workFolder), &bytes) || !ReadPageSwapRecord(TextOf(bytes), &record)) return false;
  bool settled = false;
  // Whether the swap made the page folder is not known any more: an empty one stays.
  Settle(FoldersOf(outputFolder, workFolder, record), record, false, &settled);
  return settled;
}

// Only one observer is kept, and nullptr turns it off.
void SetPageMoveObserver(PageMoveObserver observer) { moveObserver = observer; }
