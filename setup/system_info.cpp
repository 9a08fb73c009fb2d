/*
 * Answers small questions about the running system: whether Windows is 64-bit, the bytes of one of
 * the program's own resources, a version code, and the path behind one of 43 numbered folder
 * names. GetSystemFolder tries sources in order: index 43 gives this program's folder, then comes
 * an environment variable of the same name, then, for System32, ComSpec's folder, and last the
 * user's or all users' Shell Folders registry value.
 */
#include "setup/system_info.h"

#include <windows.h>

#include "foundation/handles.h"
#include "setup/registry.h"

namespace {

const char* const kSystemFolderNames[] = {
    "AppData", "Cache", "CD Burning", "Cookies", "Desktop", "Favorites", "Fonts", "History",
    "Local AppData", "Local Settings", "My Music", "My Pictures", "My Video", "NetHood", "Personal",
    "PrintHood", "Programs", "Recent", "SendTo", "Start Menu", "Startup", "Templates",
    "Common Administrative Tools", "Common AppData", "Common Desktop", "Common Documents",
    "Common Favorites", "Common Programs", "Common Start Menu", "Common Startup", "Common Templates",
    "CommonMusic", "CommonPictures", "CommonVideo", "Temp", "WinDir", "System32", "USERPROFILE",
    "ALLUSERSPROFILE", "ProgramFiles", "CommonProgramFiles", "SystemDrive", "软件安装目录",
};
constexpr int kSystemFolderCount = sizeof(kSystemFolderNames) / sizeof(kSystemFolderNames[0]);
// Index i maps to kSystemFolderNames[i - 1], so the table must keep exactly 43 entries in this
// order.
static_assert(kSystemFolderCount == 43, "one name per folder index");

constexpr char kShellFoldersKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

std::string EnvironmentText(const std::string& name) {
  std::wstring wideName = AsWide(AnsiToUtf16(name));
  DWORD units = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  // A missing variable gives 0; one set to empty text also ends up empty, so both fall through to
  // the next source.
  if (units == 0) return {};
  std::wstring value(units, L'\0');
  units = GetEnvironmentVariableW(wideName.c_str(), value.data(), units);
  // The second call returns the length without the terminator, which resize cuts off.
  value.resize(units);
  return Utf16ToAnsi(WideTextToBytes(value.c_str()));
}

std::string OwnFolder() {
  std::string path = OwnProgramPath();
  size_t slash = FindLastBackslash(path);
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string ExpandEnvironment(const std::string& text) {
  std::wstring wide = AsWide(AnsiToUtf16(text));
  DWORD units = ExpandEnvironmentStringsW(wide.c_str(), nullptr, 0);
  // On failure the text is returned unexpanded.
  if (units == 0) return text;
  std::wstring expanded(units, L'\0');
  ExpandEnvironmentStringsW(wide.c_str(), expanded.data(), units);
  return Utf16ToAnsi(WideTextToBytes(expanded.c_str()));
}

std::string ShellFolderValue(const std::string& name) {
  // The name arrives lowercased, so "common desktop" and "commonmusic" both match and are read
  // under root 3, all others under root 2.
  int root = name.compare(0, 6, "common") == 0 ? 3 : 2;
  int type = -1;
  ByteArray bytes = RegReadValueBytes(root, kShellFoldersKey, name, &type);
  // type stays -1 when the read fails, and non-text types are rejected; both give empty text.
  if (type != REG_SZ && type != REG_EXPAND_SZ) return {};
  std::string text = TextOf(bytes);
  // Stored text includes its terminator; strnlen cuts at the first NUL.
  text.resize(strnlen(text.c_str(), text.size()));
  return type == REG_EXPAND_SZ ? ExpandEnvironment(text) : text;
}

}  // namespace

bool Is64BitWindows() {
  using Wow64DirectoryFn = UINT(WINAPI*)(LPSTR, UINT);
  // Looked up at run time; a kernel32 without the function counts as 32-bit.
  auto query = reinterpret_cast<Wow64DirectoryFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetSystemWow64DirectoryA")));
  if (!query) return false;
  char buffer[255];
  // 32-bit Windows has no WOW64 folder, so the call returns 0 there.
  return query(buffer, sizeof(buffer)) > 0;
}

ByteArray LoadResourceBytes(const std::string& name, const std::string& type) {
  // A null module means the running program's own resources.
  HRSRC found = FindResourceA(nullptr, name.c_str(), type.c_str());
  if (!found) return {};
  HGLOBAL loaded = LoadResource(nullptr, found);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  DWORD size = SizeofResource(nullptr, found);
  if (!data || size == 0) return {};
  const auto* bytes = static_cast<const unsigned char*>(data);
  return ByteArray(bytes, bytes + size);
}

// Example: 5.1 gives 6, 6.3 gives 11, 5.3 gives 12, 6.5 gives 0, and 10.0 or any major above 6
// gives 12.
int OsVersionCodeOf(int major, int minor) {
  if (major <= 4) return 4;
  if (major == 5) {
    const int codes[] = {5, 6, 7};
    return minor >= 0 && minor <= 2 ? codes[minor] : 12;
  }
  if (major == 6) {
    const int codes[] = {8, 9, 10, 11, 12};
    return minor >= 0 && minor <= 4 ? codes[minor] : 0;
  }
  return 12;
}

// Every build of these programs runs on the NT family only, so the consumer-Windows branch
// (codes 1 to 3) never applies.
int GetOsVersionCode() { return OsVersionCodeOf(WindowsVersionNumber >> 8, WindowsVersionNumber & 0xFF); }

std::string SystemFolderName(int index) {
  // Out-of-range indexes, 0 or 44 and up, fall back to index 1.
  if (index < 1 || index > kSystemFolderCount) index = 1;
  return kSystemFolderNames[index - 1];
}

std::string GetSystemFolder(int index) {
  std::string name = LowerAscii936(SystemFolderName(index));
  if (name == "软件安装目录") return OwnFolder();
  // Windows environment names ignore case, so "windir" finds WinDir, and index 99, clamped to 1,
  // reads APPDATA.
  std::string fromEnvironment = EnvironmentText(name);
  if (!fromEnvironment.empty()) return fromEnvironment;
  // Without a System32 variable the folder comes from ComSpec, the command interpreter's full
  // path, cut at its last backslash.
  if (name == "system32") {
    std::string comSpec = EnvironmentText("ComSpec");
    size_t slash = FindLastBackslash(comSpec);
    return slash == std::string::npos ? std::string() : comSpec.substr(0, slash);
  }
  return ShellFolderValue(name);
}
