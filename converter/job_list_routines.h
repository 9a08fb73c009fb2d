// Small routines the job windows' file lists share: texts of dropped paths, the duplicate check
// over the listed paths, the size column's text and the folder test.
#pragma once

#include <string>

#include "foundation/files.h"

// A new text from a zero-terminated string; empty for null.
std::string CopyCString(const void* address);
// Exact, case-sensitive comparisons; pending window messages are processed after each one.
int CountTextInArray(const TextArray& array, const std::string& text);
int ArrayContainsText(const TextArray& array, const std::string& text);   // 1 or 0
// The file's size in decimal, or formatted as the system writes sizes ("12.5 KB"), with "字节"
// written "B" and a size of 0 as "0". A file that cannot be read counts as 0 bytes.
std::string GetFileSizeText(const std::string& path, bool formatted);
int PathExists(const std::string& path);   // 1 for an existing folder
