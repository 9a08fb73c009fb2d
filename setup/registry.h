// Registry access by root index (1 HKEY_CLASSES_ROOT ... 5 HKEY_CURRENT_CONFIG). Every routine fails
// for an index outside 1 to 5 or before RegistryModuleInit has built the table.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

#include "foundation/files.h"
#include "foundation/text.h"

struct RegistryRoot {
  HKEY key;
  std::string name;
};

extern std::vector<RegistryRoot> RegistryRootTable;

void RegistryModuleInit();
void ReleaseRegistryRootTable();

ByteArray RegReadValueBytes(int root, const std::string& key, const std::string& name, int* type);
int RegReadDword(int root, const std::string& key, const std::string& name);
int RegKeyExists(int root, const std::string& key);
int RegCreateKeyIfMissing(int root, const std::string& key);
int RegWriteValue(int root, const std::string& key, const std::string& name, DWORD type, const ByteArray& data);
int RegEnumSubkeys(int root, const std::string& key, TextArray* names);
bool RegDeleteKeyTree(int root, const std::string& key);
