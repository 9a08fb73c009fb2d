/*
 * Makes a folder link for a test, first as a junction through FSCTL_SET_REPARSE_POINT and, when
 * that fails and Wine can name both paths on the host, as a host symbolic link made by running the
 * host's ln. made_ records whether either worked and hostLink_ which kind exists, and the
 * destructor uses both to undo it the same way.
 */
#include "tests/folder_link.h"

#include <windows.h>
#include <winioctl.h>

#include <cstring>

#include "foundation/handles.h"
#include "foundation/text.h"

namespace {

std::wstring Wide(const std::string& text) { return AsWide(AnsiToUtf16(text)); }

// The mount-point form of the system's reparse data buffer (not in the compiler's headers).
struct MountPointData {
  DWORD tag;
  WORD dataLength;
  WORD reserved;
  // Left at zero: the substitute name starts the name buffer, with its terminator and the empty
  // print name after it.
  WORD substituteOffset;
  WORD substituteLength;
  WORD printOffset;
  WORD printLength;
  wchar_t names[2048];
};

bool MakeJunction(const std::wstring& link, const std::wstring& target) {
  if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
  UniqueFile folder(CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  std::wstring substitute = L"\\??\\" + target;
  MountPointData data{};
  // The check leaves room for two terminating wide characters, which the zeroed buffer already
  // holds.
  if (!folder || substitute.size() + 2 > ARRAYSIZE(data.names)) return false;
  data.tag = IO_REPARSE_TAG_MOUNT_POINT;
  memcpy(data.names, substitute.c_str(), substitute.size() * sizeof(wchar_t));
  data.substituteLength = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
  data.printOffset = static_cast<WORD>(data.substituteLength + sizeof(wchar_t));
  // Four offset and length fields, the substitute name and two terminators.
  data.dataLength = static_cast<WORD>(4 * sizeof(WORD) + data.substituteLength + 2 * sizeof(wchar_t));
  DWORD returned = 0;
  // The 8 added bytes are the tag, dataLength and reserved fields, which dataLength does not
  // count; for a 4-character target the substitute is 8 characters or 16 bytes, printOffset 18,
  // dataLength 28, and 36 bytes are sent.
  bool made = DeviceIoControl(folder.get(), FSCTL_SET_REPARSE_POINT, &data, data.dataLength + 8, nullptr, 0,
                              &returned, nullptr);
  folder.reset();
  // Removing the empty folder on failure leaves the path free for the host link the constructor
  // tries next.
  if (!made) RemoveDirectoryW(link.c_str());
  return made;
}

using UnixNameProc = char*(CDECL*)(const wchar_t*);

std::string UnixName(const std::wstring& path) {
  auto proc = reinterpret_cast<UnixNameProc>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  // Outside Wine the export is absent and the result is an empty string, which tells the
  // constructor to give up.
  char* name = proc ? proc(path.c_str()) : nullptr;
  if (!name) return {};
  std::string text = name;
  HeapFree(GetProcessHeap(), 0, name);
  return text;
}

// Runs a program of the host system (Wine starts those too) and waits until done() holds.
template <typename Done>
bool RunHostCommand(const std::wstring& program, const std::wstring& arguments, Done done) {
  std::wstring line = L"\"" + program + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    return false;
  }
  if (info.hThread) CloseHandle(info.hThread);
  if (info.hProcess) CloseHandle(info.hProcess);
  // The handles are closed at once because completion is judged only by done(), polled every 20 ms
  // for about five seconds.
  for (int i = 0; i < 250 && !done(); ++i) Sleep(20);
  return done();
}

std::wstring Utf8ToWide(const std::string& text) { return AsWide(TextToUtf16(text, CP_UTF8)); }

}  // namespace

FolderLink::FolderLink(const std::string& link, const std::string& target) : link_(link) {
  std::wstring wideLink = Wide(link), wideTarget = Wide(target);
  made_ = MakeJunction(wideLink, wideTarget);
  if (made_) return;
  std::string unixLink = UnixName(wideLink), unixTarget = UnixName(wideTarget);
  if (unixLink.empty() || unixTarget.empty()) return;
  hostLink_ = true;
  made_ = RunHostCommand(L"Z:\\bin\\ln", L"-s \"" + Utf8ToWide(unixTarget) + L"\" \"" + Utf8ToWide(unixLink) + L"\"",
                         [&] { return GetFileAttributesW(wideLink.c_str()) != INVALID_FILE_ATTRIBUTES; });
}

FolderLink::~FolderLink() {
  std::wstring wideLink = Wide(link_);
  if (!made_) return;
  if (!hostLink_) {
    RemoveDirectoryW(wideLink.c_str());
    return;
  }
  // Wine's RemoveDirectory on such a link removes its target instead.
  RunHostCommand(L"Z:\\bin\\rm", L"\"" + Utf8ToWide(UnixName(wideLink)) + L"\"",
                 [&] { return GetFileAttributesW(wideLink.c_str()) == INVALID_FILE_ATTRIBUTES; });
}
