// Who may change a file or folder. Elevated code that deletes or starts something later (a helper
// process, or the system at the next restart) may do it by path only where no folder on the way
// can be renamed, replaced or written by code without elevation: these read the access lists that
// decide it, and give the one that keeps a folder to administrators.
#pragma once

#include <windows.h>

#include <string>

#include "foundation/handles.h"

// The security of a folder that only the system and administrators may change: owned by the
// administrators, who with the system have full access; the users of the machine may read and run
// what is in it; nothing is inherited from the folder above, and what is made inside inherits the
// same. Empty on failure.
UniqueLocalMemory AdministratorsOnlyFolderSecurity();

// Rights that change a folder below a drive root: its entries added, removed or renamed, the folder
// itself deleted or renamed, its access list or owner changed.
constexpr ACCESS_MASK kFolderChangingRights = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD | DELETE |
                                              WRITE_DAC | WRITE_OWNER;
// At a drive root every user may add folders; what matters there is that none removes or renames
// what is in it.
constexpr ACCESS_MASK kRootChangingRights = FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER;

// True when the descriptor's owner is the system, the administrators or the installer service and
// its access list grants none else any of the rights in changing (generic rights counted as what
// they mean for files). Entries that only pass on to what is made inside are not counted; a
// missing access list grants everything.
bool SecurityLetsOnlyAdministratorsChange(PSECURITY_DESCRIPTOR security, ACCESS_MASK changing);
// True when the open file or folder's descriptor passes SecurityLetsOnlyAdministratorsChange.
bool OnlyAdministratorsMayChange(HANDLE opened, ACCESS_MASK changing);

// True when no folder above path (a full drive path, "X:\..."), up to its drive root, can be
// changed without elevation: each one exists, is a plain folder (no link or junction) and its
// descriptor passes the check above. What the system deletes by path at the next restart, with
// its own rights, must lie in such a place.
bool IsOutOfReachWithoutElevation(const std::string& path);
