// A "Static" child window that shows a PNG with its transparency over what its parent painted
// beneath it. All state lives in window properties, so the window outlives the object.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "controls/gdiplus_owners.h"
#include "foundation/text.h"

class PngPictureBox {
 public:
  void SetBackImage(const ByteArray& png);
  HWND Create(HWND parent, const ByteArray& png, int x, int y, int width, int height);
  void SetBackType(int mode);
  void SetToolTip(const std::string& text, std::optional<int> style = std::nullopt);
  void Move(std::optional<int> x = std::nullopt, std::optional<int> y = std::nullopt,
            std::optional<int> width = std::nullopt, std::optional<int> height = std::nullopt);
  HWND GetHandle() const { return window_; }
  int IsCreated() const;
  void Redraw();
  LRESULT SendToWindow(UINT message, WPARAM wParam, LPARAM lParam);
  int Attach(HWND window);
  HWND WindowHandle() const { return window_; }
  int SetWindowProperty(const std::string& name, HANDLE value);
  HANDLE GetWindowProperty(const std::string& name) const;

 private:
  HWND window_ = nullptr;
};

struct FittedSize {
  int width, height;
};

// GDI+ reads the picture from its stream whenever it draws, so the two live and die together.
struct LoadedImage {
  ComPtr<IStream> stream;
  UniqueGdipImage image;
};

LoadedImage LoadImageFromBytes(const ByteArray& png);
void InvalidateInParent(HWND window);
void SubclassOnce(HWND window, WNDPROC procedure);
LRESULT CALLBACK PngBoxWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK PngParentWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void DrawPngBox(HWND window, HDC dc);
FittedSize FitImageSize(int imageWidth, int imageHeight, int width, int height);
void UpdateParentCache(HWND parent, HDC dc);
void CopyFromParentCache(HWND control, HDC dc);
void ModifyWindowStyle(HWND window, LONG remove, LONG add);
void ModifyWindowExStyle(HWND window, LONG remove, LONG add);
HWND PictureBoxToolTipWindow();   // 0 until the first SetToolTip
