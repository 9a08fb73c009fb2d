// A page folder's earlier pages exchanged for a row's new ones, which wait in the row's work folder:
// the earlier pages step aside into the work folder's "earlier" folder, then the new pages move in.
// Before the first move the swap is recorded in the work folder ("swap": the page folder, the
// earlier pages, the new pages), and the record goes only once the page folder holds one whole
// result again. A converter ended from outside halfway leaves the record, from which a later run
// finishes the swap (or, when it cannot, undoes it); a work folder holding a record is never
// deleted before that.
#pragma once

#include <set>
#include <string>
#include <vector>

struct PageSwapRecord {
  std::string pdfName;      // the PDF's name without extension, which every page file begins with
  std::string folderName;   // the page folder's name in the output folder: pdfName or "pdfName - n"
  std::vector<std::string> earlier;   // the page files in the page folder before the swap
  std::vector<std::string> pages;     // the new page files in the work folder
};

// The record as its file holds it, and read back: false for anything but a whole record of plain
// names (no folder part), each page one of pdfName's page files.
std::string PageSwapRecordText(const PageSwapRecord& record);
bool ReadPageSwapRecord(const std::string& text, PageSwapRecord* record);

// The three folders a swap moves files between, and the names each holds now.
enum class SwapPlace { kPageFolder, kWorkFolder, kAside };
struct SwapListing {
  std::set<std::string> pageFolder, workFolder, aside;
};
struct PageMove {
  std::string name;
  SwapPlace from, to;
  bool operator==(const PageMove& other) const {
    return name == other.name && from == other.from && to == other.to;
  }
};

// The moves, in order, that give the page folder all the new pages (finish) or all the earlier
// ones back (undo), from where each is now. False when that cannot be: a page is nowhere, the
// page folder holds a file of that name of unknown origin, or one name there could be either.
bool PlanSwapFinish(const PageSwapRecord& record, const SwapListing& now, std::vector<PageMove>* moves);
bool PlanSwapUndo(const PageSwapRecord& record, const SwapListing& now, std::vector<PageMove>* moves);

// Swaps the page folder outputFolder (ending with "\") + record.folderName, which is made when it
// does not exist, to the record's new pages from workFolder. True when they are in place; false
// when the swap could not be made, the earlier pages then back in place.
bool SwapPages(const std::string& outputFolder, const std::string& workFolder, const PageSwapRecord& record);
// True when workFolder holds the record of a swap not yet settled.
bool HoldsPageSwap(const std::string& workFolder);
// Settles the swap recorded in workFolder, a work folder under outputFolder whose run has ended:
// finished, or undone when it cannot be finished. True when settled (the record is gone) or when
// there was none.
bool SettlePageSwap(const std::string& outputFolder, const std::string& workFolder);

// Called after every page a swap moved; for tests that end the program at a known step.
using PageMoveObserver = void (*)();
void SetPageMoveObserver(PageMoveObserver observer);
