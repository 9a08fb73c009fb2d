// The product's entry in the Windows list of installed programs: HKEY_LOCAL_MACHINE
// ...\Uninstall\QingHe<product name>\ with nine values.
#pragma once

#include <string>

#include "setup/install_choices.h"

std::string UninstallKeyPath(const std::string& productName, bool is64BitWindows);
bool WriteUninstallEntry(const InstallChoices& choices);
