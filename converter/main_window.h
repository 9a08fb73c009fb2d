// The converter's main window: a borderless window with a blue title bar (logo, title, version,
// menu, minimise, close), a column of three navigation entries and a content area that shows the
// job window of the chosen entry embedded in it. Each job window loads on first use and stays.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

void RegisterMainWindowHandlers();

// Selects the entry a tag denotes (i, i + 100 or i + 200 for entry i, 1..3) and shows its job
// window; choosing the selected entry again changes nothing.
void SwitchView(const std::string& tag);
// The entry number of a navigation control's tag.
int NavIndexOfTag(const std::string& tag);

// Makes child a child window of parent placed at (x, y), the size defaulting to its current outer
// size; with no parent it undoes an earlier embedding. The result of the final move.
BOOL EmbedWindow(HWND parent, HWND child, int x, int y, std::optional<int> width = std::nullopt,
                 std::optional<int> height = std::nullopt);

// Sets PdfWindowMode and prepares the PDF job window's format list and output-mode controls.
void SetPdfWindowMode(const std::string& mode);

// SiteBaseUrl + path + "?softname=" + CodeName + "&diskcode=" + the machine identifier, unescaped.
std::string BuildFeedbackUrl(const std::string& pagePath);
