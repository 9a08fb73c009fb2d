// What a row leaves beside its results while it works (its work folder, a pending long image or
// image-only PDF) is named for the process that made it, so that a later row can tell what a
// converter ended from outside (Task Manager, a crash) left behind from what a live converter, a
// second one included, still uses. Names: "qhx", 8 hex digits, "-", the process id in 8 hex digits,
// "-", the process's start time (FILETIME) in 16 hex digits, ".tmp".
#pragma once

#include <windows.h>

#include <string>

struct RunOwner {
  DWORD processId = 0;
  ULONGLONG started = 0;
  bool operator==(const RunOwner& other) const { return processId == other.processId && started == other.started; }
};

RunOwner ThisRunOwner();
// A fresh name of this process below fullFolder (no trailing "\"), as NextPendingName gives one.
std::wstring OwnedPendingName(const std::wstring& fullFolder);
// The owner a file name (no folder part) carries; false for any other name.
bool ReadRunOwner(const std::string& fileName, RunOwner* owner);
// True when no process of that id and start time runs any more. A process this one may not look
// at counts as running.
bool RunOwnerGone(const RunOwner& owner);

// Mends what converters ended from outside left in outputFolder (ending with "\"): a page swap left
// half-done is settled (see page_swap.h), then their work folders and pending files are deleted.
// Only entries of our names whose process is gone are touched.
void MendLeftovers(const std::string& outputFolder);
