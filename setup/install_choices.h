// What one installation was made with: the configuration's values and the user's choices on the
// installer's pages. The shortcut and uninstall-entry routines take it instead of reading windows.
#pragma once

#include <string>

struct InstallChoices {
  std::string installFolder;   // the text of 安装目录
  std::string softname;
  std::string softversion;
  std::string mainfile;
  std::string companyname;
  std::string companyurl;
  bool desktopShortcut = false;   // 快捷方式 checked
};

// folder + "\" + name, without doubling a "\" that the folder already ends with.
std::string JoinPath(const std::string& folder, const std::string& name);
