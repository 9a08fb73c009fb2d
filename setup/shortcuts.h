// The product's shortcuts on the desktop and in the Programs menu.
#pragma once

#include <string>

#include <windows.h>

#include "setup/install_choices.h"

std::string ProgramsShortcutPath(const std::string& productName);
std::string DesktopShortcutPath(const std::string& productName);

void CreateShortcuts(const InstallChoices& choices);
int CreateDesktopShortcut(const std::string& name, const std::string& target, const std::string& arguments,
                          const std::string* iconLocation, int windowStyle, const std::string& description,
                          const std::string& hotkey);
int CreateProgramsShortcut(const std::string& linkPath, const std::string& target);
// "CTRL+ALT+F" and the like as a shell-link hotkey word; 0 for an empty or unknown text.
WORD ParseHotkey(const std::string& hotkey);
