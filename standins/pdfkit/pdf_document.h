// Opening a PDF with a password, for the rasteriser.
#pragma once

#include <string>
#include <vector>

#include "standins/pdfkit/mupdf_owners.h"

enum class PdfOpenResult { Opened, PasswordNeeded, Unreadable };

ContextPtr NewRendererContext(const fz_locks_context* locks = nullptr);
std::string WideToUtf8(const std::wstring& text);
std::vector<std::string> PasswordCandidates(const std::wstring& password);
PdfOpenResult OpenPdf(fz_context* ctx, const std::wstring& path, const std::wstring& password,
                      DocumentPtr* doc, std::string* reason);
