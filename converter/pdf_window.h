// The PDF job window (both PDF modes): its file list and the ways files enter it, the probe of
// each PDF through PDFCore.dll, page-range editing, password entry, removal, the context menu and
// the output-folder choice. The run over the rows lives in its own module.
#pragma once

#include <string>
#include <vector>

#include "foundation/files.h"

void RegisterPdfWindowHandlers();

// Ways files enter the list. Paths are code-page-936; pieces of the text are joined by CR LF.
void AddPdfFilesFromText(const std::string& paths);
// Appends a row for a PDF not listed yet; other paths are skipped.
void AddPdfFileToList(const std::string& path);
void PdfFilesDropped(const void* path);   // a FileDropTarget's zero-terminated ANSI path
void AddDroppedPdfs(const std::string& path);

// Small routines of the list.
std::string CopyCString(const char* address);   // "" for null
// 1 when an element equals the text byte for byte, else 0. Lets pending window messages run.
int ArrayContainsText(const TextArray& array, const std::string& text);
int CountTextInArray(const TextArray& array, const std::string& text);
// The file's size in bytes, or formatted by the system ("0" for an empty file, "B" for "字节").
std::string GetFileSizeText(const std::string& path, bool formatted);
int PathExists(const std::string& path);
// The column whose span holds x strictly inside, from the column widths in order; 0 when none.
int PdfListColumnAt(const std::vector<int>& widths, int x);
// A typed page number brought into range: the start page within 1..end page, the end page within
// start page..page count.
int ClampStartPage(int typed, int endPage);
int ClampEndPage(int typed, int startPage, int pageCount);
// One "*" per character of the password.
std::string MaskPassword(const std::string& password);
