// A folder that code without elevation can change (an install folder in the user's profile, the
// user's Desktop, Programs or temporary folder), as elevated code must act inside it. A path into
// such a folder may lead elsewhere by the time it is used: any folder on the way can be renamed
// and a link or junction put in its place. So the folder is opened once, as itself, checked to
// be a plain folder whose final path is the path asked for, and held without delete sharing, so
// that it can be neither renamed nor replaced while it is held. Everything below it is reached
// from that handle one name at a time: each folder on the way is opened inside its held parent,
// never through a link, checked to be a plain folder at its place and held until the call ends;
// the entry itself is opened as itself, and deleted, written, made or moved into place through
// the handle so opened. A link met inside is removed as itself (where the system opens it as
// itself) or left; it is never followed.
//
// Relative paths name entries below the held folder: names joined by "\", no "." or ".." part,
// no empty part, a closing "\" allowed. Every call sets the last error on failure;
// ERROR_CANT_ACCESS_FILE when an entry on the way is a link or not at its place.
#pragma once

#include <windows.h>

#include <string>

#include "foundation/files.h"
#include "foundation/handles.h"

class HeldTree {
 public:
  HeldTree() = default;
  HeldTree(const HeldTree&) = delete;
  HeldTree& operator=(const HeldTree&) = delete;

  // Holds fullFolder ("X:\..." or "\\server\share\...", below the root, with or without a closing
  // "\"), in place of anything held before; false, holding nothing, when it is missing, not a
  // plain folder, or not where its path says (a link or junction on the way).
  bool Hold(const std::wstring& fullFolder);
  bool Hold(const std::string& fullFolder);   // code-page-936 path
  void Release();
  bool held() const { return static_cast<bool>(root_); }
  HANDLE handle() const { return root_.get(); }         // lent; INVALID_HANDLE_VALUE when none
  const std::wstring& path() const { return path_; }   // as asked, no closing "\"

  // The part of fullPath below the held folder ("sub\file.txt", a closing "\" kept); empty when
  // fullPath does not lie strictly inside it (the held folder itself included) as written.
  std::wstring RelativePathOf(const std::wstring& fullPath) const;
  std::wstring RelativePathOf(const std::string& fullPath) const;   // code-page-936 path

  // An existing entry, opened as OpenInFolder opens it inside its folder. A link there is not
  // opened.
  UniqueFile Open(const std::wstring& relative, ACCESS_MASK access, DWORD share, EntryKind kind) const;
  // A new entry (none of that name may exist), the folders on the way made where missing.
  UniqueFile Create(const std::wstring& relative, ACCESS_MASK access, DWORD share, EntryKind kind,
                    PSECURITY_DESCRIPTOR security = nullptr) const;
  // Makes every missing folder of relative and opens the deepest (listing and adding allowed),
  // held without delete sharing.
  UniqueFile MakeFolders(const std::wstring& relative) const;
  // Renames an open file (opened with DELETE access, on the same volume) to relative, through its
  // new folder's handle, the folders on the way made where missing. With replace, an entry of
  // that name is replaced: a file, or a link as itself; never a folder.
  bool MoveInto(HANDLE opened, const std::wstring& relative, bool replace) const;
  // Deletes the entry of that kind: a file, or a folder with everything in it (links inside
  // removed as themselves). A link in the entry's place is removed as itself where the system
  // opens it as such, and left otherwise.
  bool Delete(const std::wstring& relative, EntryKind kind) const;
  // Deletes the folder when nothing is in it; false when it has entries or is not a plain folder.
  bool DeleteIfEmpty(const std::wstring& relative) const;

 private:
  struct Walk;
  bool WalkTo(const std::wstring& relative, bool makeMissing, Walk* walk) const;

  UniqueFile root_;
  std::wstring path_;       // as asked
  std::wstring longPath_;   // the same with long names
  std::wstring final_;      // its final path ("\\?\" form)
};
