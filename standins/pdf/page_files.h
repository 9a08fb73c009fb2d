// Names of the page image files: the output base, "_", the page number padded to one width, the
// format as extension, so that sorting the names as text gives page order.
#pragma once

#include <string>

std::wstring PageFileName(const std::wstring& outputBase, int page, int lastPage, const std::wstring& format);
