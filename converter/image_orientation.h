// How a photo is shown: the placement that draws its stored pixels, unchanged, turned and
// mirrored the way photo viewers show them by its EXIF orientation (JpegExifOrientation,
// controls/image_codec.h).
#pragma once

// True for the orientations that turn the image a quarter (5 to 8): its shown width is its stored
// height.
bool OrientationSwapsSides(int orientation);

// The transformation (PDF's a b c d e f) that maps the image's unit square onto the rectangle at
// x, y (from the bottom left of the page) of w by h, with the image turned and mirrored as the
// orientation says. Orientation 1 gives the plain w 0 0 h x y.
struct PlacementMatrix {
  double a, b, c, d, e, f;
  bool operator==(const PlacementMatrix&) const = default;
};
PlacementMatrix OrientedPlacement(int orientation, double x, double y, double w, double h);
