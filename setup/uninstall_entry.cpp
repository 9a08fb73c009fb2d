/*
 * Writes the product's entry in the installed-programs list under HKEY_LOCAL_MACHINE, choosing the
 * WOW6432Node branch on 64-bit Windows. WriteUninstallEntry always starts from an empty key, so a
 * second install leaves no values from the first.
 */
#include "setup/uninstall_entry.h"

#include "setup/registry.h"
#include "setup/system_info.h"

namespace {

constexpr int kLocalMachine = 3;


}  // namespace

// Example: "Demo" on 64-bit Windows gives
// SOFTWARE\WOW6432Node\Microsoft\Windows\CurrentVersion\Uninstall\QingHeDemo\; the prefix meets
// the name with no separator.
std::string UninstallKeyPath(const std::string& productName, bool is64BitWindows) {
  std::string base = is64BitWindows ? "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                                    : "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
  return base + "QingHe" + productName + "\\";
}

bool WriteUninstallEntry(const InstallChoices& choices) {
  std::string key = UninstallKeyPath(choices.softname, Is64BitWindows());
  // Deleting the whole tree first drops stale values; keys beside it are untouched.
  RegDeleteKeyTree(kLocalMachine, key);
  // Returns false only when the key neither exists nor could be made; the nine writes below are
  // not checked.
  if (RegKeyExists(kLocalMachine, key) == 0 && RegCreateKeyIfMissing(kLocalMachine, key) == 0) return false;
  // The two flags are stored as REG_BINARY, four little-endian bytes holding 1.
  const ByteArray one = {1, 0, 0, 0};
  const std::string& folder = choices.installFolder;
  // Quoted so that a folder with spaces cannot be read as another program plus arguments.
  std::string uninstall = "\"" + JoinPath(folder, "remover.exe") + "\"";
  // The icon is softname plus .exe in the install folder, not mainfile; JoinPath adds no second
  // backslash to a folder such as D:\.
  RegWriteValue(kLocalMachine, key, "DisplayIcon", REG_SZ, BytesOf(JoinPath(folder, choices.softname + ".exe")));
  RegWriteValue(kLocalMachine, key, "DisplayName", REG_SZ, BytesOf(choices.softname));
  RegWriteValue(kLocalMachine, key, "DisplayVersion", REG_SZ, BytesOf(choices.softversion));
  RegWriteValue(kLocalMachine, key, "InstallLocation", REG_SZ, BytesOf(folder));
  RegWriteValue(kLocalMachine, key, "NoModify", REG_BINARY, one);
  RegWriteValue(kLocalMachine, key, "NoRepair", REG_BINARY, one);
  RegWriteValue(kLocalMachine, key, "Publisher", REG_SZ, BytesOf(choices.companyname));
  RegWriteValue(kLocalMachine, key, "UninstallString", REG_SZ, BytesOf(uninstall));
  RegWriteValue(kLocalMachine, key, "URLInfoAbout", REG_SZ, BytesOf(choices.companyurl));
  return true;
}
