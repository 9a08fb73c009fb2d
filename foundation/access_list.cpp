/*
 * Reads owners and access lists to decide whether only administrative accounts can change a
 * folder, and builds the descriptor for a folder kept to administrators.
 * IsOutOfReachWithoutElevation walks from the deepest folder above a path up to the drive root.
 * For each folder, PlainFolderPasses opens the folder itself without following links and passes
 * the handle to OnlyAdministratorsMayChange. That call reads the descriptor and tests it with
 * SecurityLetsOnlyAdministratorsChange.
 */
#include "foundation/access_list.h"

#include <aclapi.h>
#include <sddl.h>

#include "foundation/pending_file.h"
#include "foundation/text.h"

namespace {

// Owned by the Administrators; SYSTEM and Administrators: everything; Users: read and run
// (FILE_GENERIC_READ | FILE_GENERIC_EXECUTE). "P": nothing inherited from above. Only elevated code
// may name the Administrators as owner.
constexpr wchar_t kAdministratorsOnlySddl[] = L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";
// The installer service that owns the system's own folders.
constexpr wchar_t kTrustedInstallerSid[] = L"S-1-5-80-956008885-3425701886-2063228212-2624311427-1649082744";

bool IsWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) { return IsWellKnownSid(sid, type) != FALSE; }

// Null or invalid SIDs fail first. The installer service SID is converted on each call and held by
// installer until return; a failed conversion counts as not administrative.
bool IsAdministrative(PSID sid) {
  if (!sid || !IsValidSid(sid)) return false;
  if (IsWellKnown(sid, WinLocalSystemSid) || IsWellKnown(sid, WinBuiltinAdministratorsSid)) return true;
  UniqueLocalMemory installer;
  PSID installerSid = nullptr;
  if (!ConvertStringSidToSidW(kTrustedInstallerSid, &installerSid)) return false;
  installer.reset(installerSid);
  return EqualSid(sid, installerSid) != FALSE;
}

// For example, an entry granting GENERIC_ALL becomes FILE_ALL_ACCESS, which holds DELETE and
// WRITE_DAC and so fails both checks. GENERIC_WRITE brings FILE_WRITE_DATA, the same bit as
// FILE_ADD_FILE, so it fails a folder below the root.
ACCESS_MASK FileRights(ACCESS_MASK mask) {
  GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
  MapGenericMask(&mask, &mapping);
  return mask;
}

bool IsOwnAttributesPlainFolder(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The folder (no closing "\", except a drive root's) opened as itself, to read its descriptor;
// false when it is not a plain folder.
bool PlainFolderPasses(const std::wstring& folder, ACCESS_MASK changing) {
  if (!IsOwnAttributesPlainFolder(folder)) return false;
  // FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder at all, and FILE_FLAG_OPEN_REPARSE_POINT
  // opens a link rather than its target. The attributes are read again from this handle because
  // what was opened may differ from what was tested by name.
  UniqueFile opened(CreateFileW(SystemPath(folder).c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!opened || !GetFileInformationByHandle(opened.get(), &info) ||
      !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return false;
  }
  return OnlyAdministratorsMayChange(opened.get(), changing);
}

}  // namespace

UniqueLocalMemory AdministratorsOnlyFolderSecurity() {
  PSECURITY_DESCRIPTOR security = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kAdministratorsOnlySddl, SDDL_REVISION_1, &security,
                                                            nullptr)) {
    return {};
  }
  return UniqueLocalMemory(security);
}

bool SecurityLetsOnlyAdministratorsChange(PSECURITY_DESCRIPTOR security, ACCESS_MASK changing) {
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (!security || !GetSecurityDescriptorOwner(security, &owner, &defaulted) || !IsAdministrative(owner)) return false;
  BOOL present = FALSE;
  PACL acl = nullptr;
  if (!GetSecurityDescriptorDacl(security, &present, &acl, &defaulted) || !present || !acl) return false;
  for (DWORD index = 0; index < acl->AceCount; ++index) {
    void* entry = nullptr;
    if (!GetAce(acl, index, &entry)) return false;
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    // Deny entries only take rights away, so skipping them can only make the answer stricter;
    // inherit-only entries do not apply to this object.
    if (header->AceType == ACCESS_DENIED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE)) continue;
    // Any other kind of entry (object or conditional ones) is not read here: it may grant.
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) return false;
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
    PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    if (!IsAdministrative(sid) && (FileRights(allowed->Mask) & changing)) return false;
  }
  return true;
}

bool OnlyAdministratorsMayChange(HANDLE opened, ACCESS_MASK changing) {
  PSECURITY_DESCRIPTOR security = nullptr;
  if (GetSecurityInfo(opened, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                      nullptr, nullptr, nullptr, &security) != ERROR_SUCCESS) {
    return false;
  }
  // GetSecurityInfo returns one block that the owner and access list pointers point into, so owned
  // keeps it until after the check.
  UniqueLocalMemory owned(security);
  return SecurityLetsOnlyAdministratorsChange(security, changing);
}

bool IsOutOfReachWithoutElevation(const std::string& path) {
  std::wstring wide = AsWide(AnsiToUtf16(path));
  wchar_t full[MAX_PATH * 4];
  DWORD length = GetFullPathNameW(wide.c_str(), ARRAYSIZE(full), full, nullptr);
  // Rejects anything that is not a drive path longer than "X:\", such as a UNC path, and a result
  // that did not fit, where the returned length is the size needed.
  if (length < 4 || length >= ARRAYSIZE(full) || full[1] != L':' || full[2] != L'\\') return false;
  std::wstring folder(full, length);
  while (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
  // Every folder above the path, the deepest first; the drive root last.
  for (;;) {
    size_t slash = folder.rfind(L'\\');
    if (slash == std::wstring::npos || folder.size() <= 3) return false;
    // For "C:\A\B\f.txt" the loop checks "C:\A\B" and then "C:\A" with the folder rights. It then
    // cuts at the slash after the drive to "C:\" and checks that with the root rights. The path
    // itself is never checked.
    folder.resize(slash < 3 ? 3 : slash);
    bool root = folder.size() == 3;
    if (!PlainFolderPasses(folder, root ? kRootChangingRights : kFolderChangingRights)) return false;
    if (root) return true;
  }
}
