/*
 * Finds processes by image name, and can confirm each one by its full image path, then either
 * lists or terminates them. A toolhelp snapshot supplies candidates and ShouldStop filters each
 * one. For a path check it calls GetProcessImagePath, which opens the process while the privilege
 * is briefly enabled. It asks first for the drive-letter image name, then for the device-form name
 * that NtPathToDosPath maps back to a drive letter. Names and paths travel as UTF-16 bytes and
 * become wide strings through WideOf.
 */
#include "setup/process_stop.h"

#include <tlhelp32.h>
#include <winternl.h>

#include <cstddef>
#include <cwchar>
#include <vector>

#include "foundation/handles.h"

#ifndef _WIN64
// Layout checks made only in 32-bit builds, since the structures below are read in place.
static_assert(sizeof(PROCESSENTRY32W) == 556, "process entry as the system lays it out");
static_assert(offsetof(UNICODE_STRING, Buffer) == 4, "counted string as the system lays it out");
#endif

namespace {

constexpr ULONG kDebugPrivilege = 20;
constexpr PROCESSINFOCLASS kProcessImageFileName = static_cast<PROCESSINFOCLASS>(27);
// Status that the size probe in QueryNtImagePath expects when it passes no buffer.
constexpr NTSTATUS kInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004);

using RtlAdjustPrivilegeFn = NTSTATUS(NTAPI*)(ULONG, BOOLEAN, BOOLEAN, PBOOLEAN);
using NtQueryInformationProcessFn = NTSTATUS(NTAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
using QueryFullProcessImageNameWFn = BOOL(WINAPI*)(HANDLE, DWORD, LPWSTR, PDWORD);

// Resolves an export at run time, so the program still starts where a function is absent; every
// caller checks for null.
template <typename Fn>
Fn SystemFunction(const wchar_t* module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(module), name)));
}

// Debug privilege for the life of a scope, so that processes of other users can be opened.
class DebugPrivilegeScope {
 public:
  // Enables the privilege and records in wasEnabled_ whether it was already on; if the export is
  // missing, nothing changes.
  DebugPrivilegeScope() : adjust_(SystemFunction<RtlAdjustPrivilegeFn>(L"ntdll.dll", "RtlAdjustPrivilege")) {
    if (adjust_) adjust_(kDebugPrivilege, TRUE, FALSE, &wasEnabled_);
  }
  // Restores the earlier state, so a privilege that was on before the scope stays on.
  ~DebugPrivilegeScope() {
    if (adjust_) adjust_(kDebugPrivilege, wasEnabled_, FALSE, &wasEnabled_);
  }
  DebugPrivilegeScope(const DebugPrivilegeScope&) = delete;
  DebugPrivilegeScope& operator=(const DebugPrivilegeScope&) = delete;

 private:
  RtlAdjustPrivilegeFn adjust_;
  BOOLEAN wasEnabled_ = FALSE;
};

// units counts wchar_t, not bytes: 3 units give 6 bytes.
ByteArray WideBytes(const wchar_t* text, size_t units) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  return ByteArray(bytes, bytes + units * sizeof(wchar_t));
}

// Cuts at the first null, so a zero-padded buffer compares equal to the plain text; an odd
// trailing byte is dropped.
std::wstring WideOf(const ByteArray& utf16) {
  std::wstring text(reinterpret_cast<const wchar_t*>(utf16.data()), utf16.size() / sizeof(wchar_t));
  size_t zero = text.find(L'\0');
  if (zero != std::wstring::npos) text.resize(zero);
  return text;
}

// The documented call answers in drive-letter form; Windows XP lacks it.
ByteArray QueryFullImagePath(HANDLE process) {
  auto query = SystemFunction<QueryFullProcessImageNameWFn>(L"kernel32.dll", "QueryFullProcessImageNameW");
  if (!query) return {};
  wchar_t path[MAX_PATH * 4];
  // units goes in as the capacity and comes back as the length written without the terminator,
  // which is what WideBytes copies.
  DWORD units = ARRAYSIZE(path);
  if (!query(process, 0, path, &units)) return {};
  return WideBytes(path, units);
}

ByteArray QueryNtImagePath(HANDLE process) {
  auto query = SystemFunction<NtQueryInformationProcessFn>(L"ntdll.dll", "NtQueryInformationProcess");
  if (!query) return {};
  ULONG needed = 0;
  // The first call, made without a buffer, only learns the size. Any other status, or a zero size,
  // gives an empty result.
  if (query(process, kProcessImageFileName, nullptr, 0, &needed) != kInfoLengthMismatch || needed == 0) return {};
  std::vector<unsigned char> block(needed, 0);
  if (query(process, kProcessImageFileName, block.data(), needed, &needed) < 0) return {};
  const auto* name = reinterpret_cast<const UNICODE_STRING*>(block.data());
  // The block starts with a counted string whose Length is in bytes, hence the division before
  // copying.
  if (!name->Buffer) return {};
  return NtPathToDosPath(WideBytes(name->Buffer, name->Length / sizeof(wchar_t)));
}

// The drive-letter answer is preferred; the device-form query is tried only when it is empty.
ByteArray ImagePathOf(HANDLE process) {
  ByteArray path = QueryFullImagePath(process);
  return path.empty() ? QueryNtImagePath(process) : path;
}

// Makes the path absolute and lowercases it. If expansion fails or overflows the buffer, the text
// is only lowercased.
std::wstring NormalLower(const std::wstring& path) {
  wchar_t full[MAX_PATH * 4];
  DWORD length = GetFullPathNameW(path.c_str(), ARRAYSIZE(full), full, nullptr);
  std::wstring normal = length == 0 || length >= ARRAYSIZE(full) ? path : std::wstring(full, length);
  if (!normal.empty()) CharLowerBuffW(normal.data(), static_cast<DWORD>(normal.size()));
  return normal;
}

bool ShouldStop(const PROCESSENTRY32W& entry, const std::wstring& name, const ByteArray& path, bool checkPath) {
  if (wcsncmp(entry.szExeFile, name.c_str(), name.size()) != 0) return false;
  // The remover may be listed itself; stopping it would end the removal half done.
  if (entry.th32ProcessID == GetCurrentProcessId()) return false;
  Sleep(1);
  // Without a path check, or with an empty path, the name match alone decides.
  if (!checkPath || WideOf(path).empty()) return true;
  return IsSameFilePath(GetProcessImagePath(entry.th32ProcessID), path);
}

// False when the name is empty or the process list cannot be read.
bool CollectMatchingProcesses(const ByteArray& name, const ByteArray& path, bool checkPath, std::vector<DWORD>& found) {
  std::wstring wideName = WideOf(name);
  if (wideName.empty()) return false;
  UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return false;
  PROCESSENTRY32W entry{};
  // dwSize must be set before Process32FirstW reads the entry.
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
    if (ShouldStop(entry, wideName, path, checkPath)) found.push_back(entry.th32ProcessID);
  }
  return true;
}

}  // namespace

bool TerminateProcessesOfFile(const std::string& baseName, const std::string& fullPath, bool checkPath) {
  return TerminateProcessesByName(AnsiToUtf16(baseName, true), AnsiToUtf16(fullPath, true), checkPath);
}

bool TerminateProcessesByName(const ByteArray& name, const ByteArray& path, bool checkPath) {
  std::vector<DWORD> found;
  // The whole list is collected first, so the snapshot is closed before anything is terminated. A
  // process that cannot be opened is skipped and the result is still true.
  if (!CollectMatchingProcesses(name, path, checkPath, found)) return false;
  for (DWORD processId : found) {
    UniqueHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, processId));
    if (process) TerminateProcess(process.get(), 0);
  }
  return true;
}

// A failure gives an empty list, which looks the same as no match.
std::vector<DWORD> FindProcessesByName(const ByteArray& name, const ByteArray& path, bool checkPath) {
  std::vector<DWORD> found;
  CollectMatchingProcesses(name, path, checkPath, found);
  return found;
}

ByteArray GetProcessImagePath(DWORD processId) {
  if (processId == 0) return ImagePathOf(GetCurrentProcess());
  UniqueHandle process;
  {
    // The privilege is held only across OpenProcess and restored before the path is read.
    DebugPrivilegeScope privilege;
    process.reset(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId));
  }
  if (!process) return {};
  return ImagePathOf(process.get());
}

ByteArray NtPathToDosPath(const ByteArray& devicePath) {
  std::wstring path = WideOf(devicePath);
  for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
    const wchar_t drive[] = {letter, L':', L'\0'};
    wchar_t target[260] = {};
    if (QueryDosDeviceW(drive, target, ARRAYSIZE(target)) < 1) continue;
    std::wstring prefix = std::wstring(target) + L"\\";
    // The prefix ends in a backslash so that a drive whose target ends in Volume1 does not claim a
    // path on Volume10.
    if (path.compare(0, prefix.size(), prefix) == 0) {
      std::wstring dos = std::wstring(drive) + L"\\" + path.substr(prefix.size());
      return WideBytes(dos.c_str(), dos.size());
    }
  }
  // No drive maps to the path, so it is returned unchanged, still in device form.
  return devicePath;
}

bool IsSameFilePath(const ByteArray& a, const ByteArray& b) {
  std::wstring first = WideOf(a), second = WideOf(b);
  // An empty first path never matches, so two unreadable paths are not taken as equal.
  return !first.empty() && NormalLower(first) == NormalLower(second);
}
