// A folder link for tests of code that must not follow one: a junction where the system can make
// one. Wine 8 cannot (FSCTL_SET_REPARSE_POINT answers "not supported", CreateSymbolicLink does
// nothing); there it is a symbolic link of the host's file system, which Wine shows as a folder
// with FILE_ATTRIBUTE_REPARSE_POINT and resolves in GetFinalPathNameByHandle.
#pragma once

#include <string>

class FolderLink {
 public:
  FolderLink(const std::string& link, const std::string& target);
  ~FolderLink();
  FolderLink(const FolderLink&) = delete;
  FolderLink& operator=(const FolderLink&) = delete;

  bool made() const { return made_; }
  // Wine's RemoveDirectory cannot take a host link away (it works on the target instead): only a
  // junction goes through the system's own calls.
  bool junction() const { return made_ && !hostLink_; }

 private:
  std::string link_;
  bool hostLink_ = false;
  bool made_ = false;
};
