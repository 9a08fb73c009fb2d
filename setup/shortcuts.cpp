#include "setup/shortcuts.h"

#include <shlobj.h>
#include <shlwapi.h>

#include "foundation/files.h"
#include "foundation/handles.h"
#include "foundation/held_tree.h"

namespace {

std::wstring Wide(const std::string& text) { return AsWide(AnsiToUtf16(text)); }

ComPtr<IShellLinkW> NewShellLink() {
  ComPtr<IShellLinkW> link;
  CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put_void());
  return link;
}

// The shortcut file's bytes, as the link object writes them into a file.
bool LinkBytes(const ComPtr<IShellLinkW>& link, ByteArray* bytes) {
  ComPtr<IPersistStream> persist = link.As<IPersistStream>();
  ComPtr<IStream> stream;
  STATSTG stat{};
  HGLOBAL memory = nullptr;
  if (!persist || FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.put())) || FAILED(persist->Save(stream.get(), TRUE)) ||
      FAILED(stream->Stat(&stat, STATFLAG_NONAME)) || FAILED(GetHGlobalFromStream(stream.get(), &memory))) {
    return false;
  }
  const auto* data = static_cast<const unsigned char*>(GlobalLock(memory));
  if (!data) return false;
  bytes->assign(data, data + static_cast<size_t>(stat.cbSize.QuadPart));
  GlobalUnlock(memory);
  return true;
}

// A shortcut's place: its folder, in the user's own profile (the Desktop, the Programs menu),
// which can be changed without elevation while the installer runs elevated. The folder is held as
// itself (a link or junction in its place is not taken), and the shortcut's file is deleted and
// made through the held folder's handle.
class LinkPlace {
 public:
  explicit LinkPlace(const std::string& linkPath) {
    size_t slash = FindLastBackslash(linkPath);
    if (slash == std::string::npos || slash + 1 == linkPath.size()) return;
    name_ = Wide(linkPath.substr(slash + 1));
    folder_.Hold(linkPath.substr(0, slash));
  }

  // The shell reads a file that appears on the desktop to show it; while it holds it, it cannot
  // be deleted. Wait a little for it rather than leave the old file in the new shortcut's place.
  bool DeleteOld() const {
    for (int attempt = 0; attempt < 25; ++attempt) {
      if (folder_.Delete(name_, EntryKind::kFile)) return true;
      DWORD error = GetLastError();
      if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) return false;
      Sleep(40);
    }
    return false;
  }

  // Writes the shortcut's bytes as a new file of its name, in place of an old one.
  bool Write(const ByteArray& bytes) const {
    if (!folder_.held()) return false;
    UniqueFile file = folder_.Create(name_, GENERIC_WRITE | DELETE, 0, EntryKind::kFile);
    if (!file && GetLastError() == ERROR_FILE_EXISTS && DeleteOld()) {
      file = folder_.Create(name_, GENERIC_WRITE | DELETE, 0, EntryKind::kFile);
    }
    if (!file) return false;
    if (WriteAllTo(file.get(), bytes.data(), bytes.size())) return true;
    DeleteThroughHandle(file.get());
    return false;
  }

 private:
  HeldTree folder_;
  std::wstring name_;
};

bool SaveLink(const ComPtr<IShellLinkW>& link, const std::string& linkPath) {
  ByteArray bytes;
  if (!LinkBytes(link, &bytes) || !LinkPlace(linkPath).Write(bytes)) return false;
  // The shell learns of the new shortcut as it would from the link object's own save.
  SHChangeNotify(SHCNE_CREATE, SHCNF_PATHW, Wide(linkPath).c_str(), nullptr);
  return true;
}

// "path,index": the index after the last comma; a text without one is a path with index 0.
void SetIconLocation(IShellLinkW* link, const std::string& location) {
  size_t comma = location.rfind(',');
  std::string path = comma == std::string::npos ? location : location.substr(0, comma);
  int index = comma == std::string::npos ? 0 : atoi(location.c_str() + comma + 1);
  link->SetIconLocation(Wide(path).c_str(), index);
}

std::string DefaultIconLocation(const std::string& target) {
  if (GetFileExtension(target).empty()) return "SHELL32.dll,4";
  return target + ",0";
}

std::string DesktopLinkPath(std::string name) {
  if (FindLastBackslash(name) != std::string::npos) name = GetFileName(name, false);
  std::string folder = GetSpecialFolderPath(3);
  if (UpperAscii936(name).find(".LNK") == std::string::npos) return folder + name + ".lnk";
  return folder + name;
}

int ModifierOf(const std::string& word) {
  if (word == "ALT") return HOTKEYF_ALT;
  if (word == "CTRL") return HOTKEYF_CONTROL;
  if (word == "SHIFT") return HOTKEYF_SHIFT;
  if (word == "EXT") return HOTKEYF_EXT;
  return 0;
}

int VirtualKeyOf(const std::string& word) {
  if (word.size() == 1 && ((word[0] >= 'A' && word[0] <= 'Z') || (word[0] >= '0' && word[0] <= '9'))) {
    return word[0];
  }
  if (word.size() >= 2 && word[0] == 'F') {
    int number = atoi(word.c_str() + 1);
    if (number >= 1 && number <= 24 && std::to_string(number) == word.substr(1)) return VK_F1 + number - 1;
  }
  return 0;
}

}  // namespace

std::string ProgramsShortcutPath(const std::string& productName) {
  return JoinPath(GetSpecialFolderPath(6), productName + ".lnk");
}

std::string DesktopShortcutPath(const std::string& productName) {
  return JoinPath(GetSpecialFolderPath(3), productName + ".lnk");
}

WORD ParseHotkey(const std::string& hotkey) {
  std::string text = UpperAscii936(hotkey);
  int modifiers = 0;
  size_t start = 0;
  for (size_t plus; (plus = text.find('+', start)) != std::string::npos; start = plus + 1) {
    int modifier = ModifierOf(text.substr(start, plus - start));
    if (modifier == 0) return 0;
    modifiers |= modifier;
  }
  int key = VirtualKeyOf(text.substr(start));
  return key == 0 ? 0 : static_cast<WORD>((modifiers << 8) | key);
}

int CreateDesktopShortcut(const std::string& name, const std::string& target, const std::string& arguments,
                          const std::string* iconLocation, int windowStyle, const std::string& description,
                          const std::string& hotkey) {
  std::string linkPath = DesktopLinkPath(name);
  LinkPlace(linkPath).DeleteOld();
  size_t slash = FindLastBackslash(target);
  if (slash == std::string::npos) return 0;
  std::string workingFolder = target.substr(0, slash + 1);

  ComScope com;
  ComPtr<IShellLinkW> link = NewShellLink();
  if (!link || FAILED(link->SetPath(Wide(target).c_str()))) return 0;
  link->SetWorkingDirectory(Wide(workingFolder).c_str());
  SetIconLocation(link.get(), iconLocation ? *iconLocation : DefaultIconLocation(target));
  link->SetShowCmd(windowStyle);
  link->SetDescription(Wide(description).c_str());
  link->SetArguments(Wide(arguments).c_str());
  link->SetHotkey(ParseHotkey(hotkey));
  return SaveLink(link, linkPath) ? 1 : 0;
}

int CreateProgramsShortcut(const std::string& linkPath, const std::string& target) {
  ComScope com;
  ComPtr<IShellLinkW> link = NewShellLink();
  if (!link || FAILED(link->SetPath(Wide(target).c_str()))) return 0;
  link->SetShowCmd(SW_SHOW);
  return SaveLink(link, linkPath) ? 1 : 0;
}

void CreateShortcuts(const InstallChoices& choices) {
  std::string target = JoinPath(choices.installFolder, choices.mainfile);
  if (choices.desktopShortcut) CreateDesktopShortcut(choices.softname, target, "", nullptr, 0, "", "");
  CreateProgramsShortcut(ProgramsShortcutPath(choices.softname), target);
}
