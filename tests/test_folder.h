// A fresh folder under the temporary folder for one test, deleted with everything in it after.
#pragma once

#include <string>
#include <vector>

// The whole file as bytes; "" when it cannot be read.
std::string ReadWholeFile(const std::string& path);
// The names of a folder's files and folders, sorted.
std::vector<std::string> EntriesOf(const std::string& folder);
// Everything below a folder, files and folders (folders ending in "\\"), as paths relative to it,
// sorted; links are listed, not followed.
std::vector<std::string> TreeOf(const std::string& folder);

class TestFolder {
 public:
  TestFolder();
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::string& path() const { return path_; }   // ends with "\"
  std::string operator/(const std::string& name) const { return path_ + name; }
  // Writes a file (code-page-936 name relative to the folder), creating its folders.
  std::string Write(const std::string& name, const std::string& content = "x") const;
  std::string MakeFolder(const std::string& name) const;

 private:
  std::string path_;
};
