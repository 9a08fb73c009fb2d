// Small system queries shared by the installer and the remover.
#pragma once

#include <string>

#include "foundation/text.h"

bool Is64BitWindows();
ByteArray LoadResourceBytes(const std::string& name, const std::string& type);
int GetOsVersionCode();
int OsVersionCodeOf(int major, int minor);
std::string GetSystemFolder(int index);
std::string SystemFolderName(int index);   // the table's name; an index outside 1 to 43 gives index 1's
