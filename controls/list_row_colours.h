// ListViewAppearance keeps cell colours by row index. These move them with their rows when rows
// of its current list swap places, so that no colour lands on another file's row.
#pragma once

#include "controls/list_appearance.h"

// Colours of rows that swap places go with them (a deleted row's colours go through
// ListViewAppearance::DeleteRowColours).
void SwapRowColours(ListViewAppearance& colours, HWND list, int first, int second);
