// Graphics start-up: GDI+ for the life of the process, the GDI+ time frame dimension, and the
// window class of the borderless loading dialog.
#pragma once

#include <windows.h>

extern GUID FrameDimensionTime;   // {6AEDBD6D-3FB5-418A-83A6-7F45229DC872} once initialised
extern const char kLoadingDialogClass[];   // "NubraLoadDialog"

void InitLoadingDialogModule();
LRESULT CALLBACK LoadingDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void ReleaseLoadingDialogResources(HWND window);
void StartDragOnClientPress(HWND window);
