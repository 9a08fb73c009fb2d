// A network share for tests, as Wine serves one: the folder <name> of the prefix's
// dosdevices\unc\localhost, reached as \\localhost\<name>. Made for one test and removed with
// everything in it after. Outside Wine there is none (ok() is false).
#pragma once

#include <string>

class TestShare {
 public:
  TestShare();
  ~TestShare();
  TestShare(const TestShare&) = delete;
  TestShare& operator=(const TestShare&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }       // "\\localhost\<name>\"
  const std::string& served() const { return served_; }   // the same folder by its drive path, ending with "\"

 private:
  std::string path_;
  std::string served_;
};
