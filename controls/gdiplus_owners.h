// Owners for GDI+ flat-interface objects, in the manner of foundation/handles.h.
#pragma once

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include "foundation/handles.h"

// Release routines for the two owners below, calling the GDI+ flat API; HandleTraits pairs each
// with nullptr as the value of an empty owner.
inline void DisposeGdipImage(Gdiplus::GpImage* image) noexcept { Gdiplus::DllExports::GdipDisposeImage(image); }
inline void DeleteGdipGraphics(Gdiplus::GpGraphics* graphics) noexcept {
  Gdiplus::DllExports::GdipDeleteGraphics(graphics);
}

using UniqueGdipImage =
    UniqueOwner<HandleTraits<Gdiplus::GpImage*, NullValue<Gdiplus::GpImage*>, DisposeGdipImage>>;
using UniqueGdipGraphics =
    UniqueOwner<HandleTraits<Gdiplus::GpGraphics*, NullValue<Gdiplus::GpGraphics*>, DeleteGdipGraphics>>;
