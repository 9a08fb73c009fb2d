// The folder picker (common item dialog) and the multi-selection open-file dialog.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "foundation/text.h"

struct ItemDialogOptions {
  bool multiSelect = false;      // open dialog only
  bool saveDialog = false;
  bool pickFolders = false;
  std::optional<ByteArray> filter;   // UTF-16 name and pattern pairs, each ending with a zero character
  int filterIndex = 0;           // 0-based
  ByteArray title;               // UTF-16; applied only when not empty
  HWND owner = nullptr;
  ByteArray initialFolder;       // UTF-16; applied only when not empty
  int encodingChoice = 0;        // low 16 bits 1: encoding combo box; high 16 bits: its first item
};

int ShowItemDialog(std::vector<ByteArray>& results, const ItemDialogOptions& options = {},
                   int* selectedEncoding = nullptr);
ByteArray BrowseForFolderW(const ByteArray& title, HWND owner);
std::string BrowseForFolder(const std::string& title, HWND owner);
std::string OpenFilesDialog(HWND owner, const std::string& title, const std::string& filter,
                            std::optional<std::string> initialFolder = std::nullopt, bool keepCurrentFolder = false);

// Pieces of the dialogs that tests call directly.
std::vector<std::wstring> SplitItemDialogFilter(const ByteArray& filter);
std::string BuildOpenFileFilter(const std::string& filter);
std::string JoinOpenFileSelection(const std::vector<char>& buffer);
