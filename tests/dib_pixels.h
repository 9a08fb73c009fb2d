// What tests read back from GDI: a 32-bit top-down surface, its pixels as 0x00RRGGBB row after row.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

// The surface of the given size after paint drew on it; empty when no surface could be made.
std::vector<uint32_t> PaintedPixels(int width, int height, const std::function<void(HDC)>& paint);
// A rectangle of a device context (the screen's holds another process's windows as shown).
std::vector<uint32_t> CopiedPixels(HDC source, const RECT& area);
