/*
 * Wraps the ANSI registry calls so that each one names its root by a 1-based index into
 * RegistryRootTable. RegistryModuleInit fills the table and ReleaseRegistryRootTable empties it.
 * Each routine resolves its root through RootKey and removes closing backslashes from the key. It
 * reports failure as 0, false or an empty result instead of an error code.
 */
#include "setup/registry.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "foundation/handles.h"

// Index i+1 in the API maps to element i; the table is empty until RegistryModuleInit runs.
std::vector<RegistryRoot> RegistryRootTable;

namespace {

// Values larger than this buffer fail to read and come back empty.
constexpr DWORD kValueBufferSize = 1048576;

HKEY RootKey(int root) {
  // Example: root 2 reads element 1. Root 0, root 6 or any root while the table is empty gives
  // null.
  if (root < 1 || root > static_cast<int>(RegistryRootTable.size())) return nullptr;
  return RegistryRootTable[static_cast<size_t>(root - 1)].key;
}

// Keys are written with a closing "\" ("...\Uninstall\QingHeDemo\"); joining a subkey name to
// such a key must not give "\\", which names no key. "/" is an ordinary character in key names.
std::string TrimTrailingBackslashes(const std::string& key) { return WithoutTrailingSeparators(key, false); }

UniqueHkey OpenKey(int root, const std::string& key) {
  HKEY rootKey = RootKey(root);
  UniqueHkey opened;
  if (!rootKey || RegOpenKeyA(rootKey, TrimTrailingBackslashes(key).c_str(), opened.put()) != ERROR_SUCCESS) {
    return {};
  }
  return opened;
}

bool IsTextType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

}  // namespace

void RegistryModuleInit() {
  // The order fixes the indices, from 1 for HKEY_CLASSES_ROOT to 5 for HKEY_CURRENT_CONFIG.
  RegistryRootTable = {
      {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},   {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
      {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"}, {HKEY_USERS, "HKEY_USERS"},
      {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG"},
  };
}

void ReleaseRegistryRootTable() { RegistryRootTable.clear(); }

ByteArray RegReadValueBytes(int root, const std::string& key, const std::string& name, int* type) {
  *type = -1;
  UniqueHkey opened = OpenKey(root, key);
  if (!opened) return {};
  ByteArray buffer(kValueBufferSize, 0);
  DWORD size = kValueBufferSize;
  DWORD valueType = 0;
  if (RegQueryValueExA(opened.get(), name.c_str(), nullptr, &valueType, buffer.data(), &size) != ERROR_SUCCESS) {
    return {};
  }
  // Shrinks the buffer to the bytes the value actually holds.
  buffer.resize(size);
  *type = static_cast<int>(valueType);
  return buffer;
}

int RegReadDword(int root, const std::string& key, const std::string& name) {
  int type = 0;
  ByteArray bytes = RegReadValueBytes(root, key, name, &type);
  int32_t value = 0;
  // Copies at most four bytes, so a missing value reads as 0 and a shorter one fills only the low
  // bytes; {1,0,0,0} gives 1.
  memcpy(&value, bytes.data(), std::min<size_t>(bytes.size(), sizeof(value)));
  return value;
}

int RegKeyExists(int root, const std::string& key) { return OpenKey(root, key) ? 1 : 0; }

int RegCreateKeyIfMissing(int root, const std::string& key) {
  HKEY rootKey = RootKey(root);
  // Returns 1 only when this call creates the key; an existing key gives 0.
  if (!rootKey || RegKeyExists(root, key)) return 0;
  UniqueHkey created;
  return RegCreateKeyA(rootKey, TrimTrailingBackslashes(key).c_str(), created.put()) == ERROR_SUCCESS ? 1 : 0;
}

int RegWriteValue(int root, const std::string& key, const std::string& name, DWORD type, const ByteArray& data) {
  UniqueHkey opened = OpenKey(root, key);
  // The key is never created here, so writing under a missing key fails.
  if (!opened) return 0;
  // A text value without its terminator is read back by some readers with whatever follows it.
  ByteArray stored = data;
  // Example: "x" as REG_SZ is stored as the two bytes 'x' and 0.
  if (IsTextType(type) && (stored.empty() || stored.back() != 0)) stored.push_back(0);
  LONG result = RegSetValueExA(opened.get(), name.c_str(), 0, type, ByteArrayDataOrNull(stored),
                               static_cast<DWORD>(stored.size()));
  return result == ERROR_SUCCESS ? 1 : 0;
}

int RegEnumSubkeys(int root, const std::string& key, TextArray* names) {
  // Cleared first so stale entries never remain, even when the key cannot be opened.
  names->clear();
  UniqueHkey opened = OpenKey(root, key);
  if (!opened) return 0;
  char name[255];
  // Stops at the first index the system refuses, normally just after the last subkey.
  for (DWORD index = 0; RegEnumKeyA(opened.get(), index, name, sizeof(name)) == ERROR_SUCCESS; ++index) {
    names->push_back(name);
  }
  return static_cast<int>(names->size());
}

bool RegDeleteKeyTree(int root, const std::string& key) {
  std::string trimmed = TrimTrailingBackslashes(key);
  // A key that is empty after trimming, such as "" or only backslashes, would name the root
  // itself, so it is refused.
  if (trimmed.empty() || !RootKey(root)) return false;
  TextArray subkeys;
  RegEnumSubkeys(root, trimmed, &subkeys);
  // Children go first because the system deletes a key only once it has no subkeys. Failures below
  // show up only as the parent's deletion failing.
  for (const std::string& name : subkeys) RegDeleteKeyTree(root, trimmed + "\\" + name);
  return RegDeleteKeyA(RootKey(root), trimmed.c_str()) == ERROR_SUCCESS;
}
