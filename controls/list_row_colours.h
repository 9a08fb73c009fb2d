// ListViewAppearance keeps cell colours by row index. These move them with their rows when rows
// of its current list are removed or swap places, so that no colour lands on another file's row.
#pragma once

#include "controls/list_appearance.h"

// After row was deleted from a list that had rowCount rows: the colours of the rows below move up
// one, the deleted row's go.
void RemoveRowColours(ListViewAppearance& colours, HWND list, int row, int rowCount);
void SwapRowColours(ListViewAppearance& colours, HWND list, int first, int second);
