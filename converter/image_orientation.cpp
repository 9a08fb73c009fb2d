#include "converter/image_orientation.h"

bool OrientationSwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

// The shown image's unit square (p, q) from the stored one's (u, v), both with y upwards as PDF
// has it: p = a u + c v + e, q = b u + d v + f. Stored rows run from the top (v = 1) down.
PlacementMatrix OrientedPlacement(int orientation, double x, double y, double w, double h) {
  static const PlacementMatrix kUnit[9] = {
      {1, 0, 0, 1, 0, 0},     // (none given: as stored)
      {1, 0, 0, 1, 0, 0},     // 1 as stored
      {-1, 0, 0, 1, 1, 0},    // 2 mirrored left to right
      {-1, 0, 0, -1, 1, 1},   // 3 turned half round
      {1, 0, 0, -1, 0, 1},    // 4 mirrored top to bottom
      {0, -1, -1, 0, 1, 1},   // 5 mirrored across the top-left to bottom-right diagonal
      {0, -1, 1, 0, 0, 1},    // 6 turned a quarter clockwise
      {0, 1, 1, 0, 0, 0},     // 7 mirrored across the other diagonal
      {0, 1, -1, 0, 1, 0},    // 8 turned a quarter anticlockwise
  };
  const PlacementMatrix& m = kUnit[orientation >= 1 && orientation <= 8 ? orientation : 0];
  return {w * m.a, h * m.b, w * m.c, h * m.d, w * m.e + x, h * m.f + y};
}
