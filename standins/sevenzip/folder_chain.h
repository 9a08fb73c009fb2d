// The folders from the output folder down to the one an entry needs, each made or opened relative
// to the open folder above it. Every level is made and checked once however deep the path goes
// (a path handed to the system again for each level is walked again from its drive each time),
// and the levels the last entry went through stay open for the next, which mostly shares them.
// An open level can be neither deleted nor renamed, and none is a link: what a level was checked
// to be stays true while it is held.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "foundation/final_path.h"
#include "foundation/handles.h"

class FolderChain {
 public:
  // Holds the output folder itself (a link to it is followed, as the caller named it).
  bool Start(const std::wstring& fullRoot);
  // Where the output folder really is, as FinalPathOf gives it.
  const std::wstring& realRoot() const { return realRoot_; }

  // Holds root\parts[0]\...\parts[n-1], making the levels that are missing; what earlier calls
  // made stays. False when a level cannot be made or opened, is not a plain folder, or the
  // deepest one does not really lie inside the output folder (the file system may follow a link
  // it does not report); the levels this call made are then removed again.
  bool Reach(const std::vector<std::wstring>& parts);
  bool MadeAny() const { return made_ > 0; }
  // Removes the levels the last Reach made, deepest first, as far as they are still empty: for an
  // entry that failed after its folder was reached. Nothing else may hold them then.
  void Undo();
  void Release();

 private:
  struct Level {
    std::wstring name;
    UniqueFile handle;
  };
  HANDLE Parent(size_t level) const { return level == 0 ? root_.get() : levels_[level - 1].handle.get(); }

  UniqueFile root_;
  std::wstring realRoot_;
  std::vector<Level> levels_;
  size_t made_ = 0;   // how many of the deepest levels the current entry made
};
