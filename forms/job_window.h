// What the two job windows share: the frame of the form, the buttons above the list, the folder
// row and the run buttons below it, and the list's first two menu items. Handlers are named after
// the window ("<window>_AddFilesClicked" and so on).
#pragma once

#include "forms/forms.h"

FormDef JobWindowForm(const std::string& window);
std::vector<ControlDef> JobWindowTopControls(const std::string& window);   // ids 1 to 4
ControlDef JobWindowPlaceholder(const std::string& window, const std::string& picture);   // id 6
std::vector<ControlDef> JobWindowBottomControls(const std::string& window);   // ids 14 to 18
std::vector<MenuItemDef> JobWindowMenuItems(const std::string& window, int firstId);
ControlDef JobWindowLabel(int id, const std::string& name, int x, int y, const std::string& text);
