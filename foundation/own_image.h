// The file this program was started from, held while the program hands it on (copies it, or has
// it deleted): a program's file can be renamed while it runs and another put in its place, so
// anything taken from its path later may be another program. The file is opened at start as
// itself, without write or delete sharing, so that while it is held nobody can change, rename or
// delete it, and it is confirmed to be the image the process runs.
#pragma once

#include <windows.h>

#include "foundation/handles.h"

// This program's file, opened for reading with access (DELETE and FILE_WRITE_ATTRIBUTES, say)
// and shared for reading only; none, with the last error set, when it cannot be opened or is not
// the image of the running program (ERROR_BAD_EXE_FORMAT).
UniqueFile HoldOwnProgramFile(ACCESS_MASK access);
// True when the file, read through its handle from its start, holds the image loaded at module:
// the same headers and the same content of every section that is not written at run time, once
// laid out and moved to the module's address as the system loads it.
bool IsImageOfModule(HANDLE file, HMODULE module);
