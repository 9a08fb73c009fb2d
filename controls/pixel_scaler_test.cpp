/*
 * Tests PixelScaler's resize rules against tables of cases, its 1-based pixel access with the
 * runtime errors it raises, and the round trip between pixel arrays and a DibBitmap. Arrays are
 * compared as hexadecimal text, so a failure prints every colour. A sentinel placed in the target
 * array checks that a failed call leaves the array unchanged. RecordedErrors swaps in a handler
 * that counts the runtime errors raised during one test.
 */
#include "controls/pixel_scaler.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "controls/runtime_error.h"

namespace {

// Preloaded into every target, so a failed call can be told from one that wrote something.
constexpr COLORREF kSentinel = 0x00ABCDEF;

COLORREF Red(int value) { return RGB(value, 0, 0); }

std::string Show(const PixelArray& pixels) {
  std::string text;
  char buffer[16];
  for (COLORREF c : pixels) {
    // Prints six hex digits per colour with blue leading, as COLORREF holds it; a set top byte
    // makes the entry longer.
    snprintf(buffer, sizeof buffer, "%06lX ", static_cast<unsigned long>(c));
    text += buffer;
  }
  return text;
}

// kBoth marks a case that runs under each rule in turn.
enum class Rule { kNearest, kAverage, kBoth };

struct ResizeCase {
  const char* name;
  Rule rule;
  int sourceWidth, sourceHeight;
  PixelArray source;
  int targetWidth, targetHeight;
  int result;
  PixelArray expected;   // for a result of 0: the target must still hold its sentinel
};

// Anything other than kNearest runs the average rule; the loop below passes only the two single
// rules.
int Resize(Rule rule, const ResizeCase& c, PixelArray& target) {
  PixelScaler scaler;
  if (rule == Rule::kNearest) {
    return scaler.ResizeNearest(c.source, c.sourceWidth, c.sourceHeight, c.targetWidth,
                                c.targetHeight, target);
  }
  return scaler.ResizeAverage(c.source, c.sourceWidth, c.sourceHeight, c.targetWidth,
                              c.targetHeight, target);
}

// RecordError is a plain function, so its messages are kept in this file-level vector, which each
// RecordedErrors clears.
std::vector<const char*> recordedErrors;

void RecordError(const char* message) { recordedErrors.push_back(message); }

// Installs the recording reporter for one test and puts the previous one back.
class RecordedErrors {
 public:
  // The handler is installed before the list is cleared, and the destructor restores whichever
  // handler was set before.
  RecordedErrors() : previous_(SetRuntimeErrorHandler(RecordError)) { recordedErrors.clear(); }
  ~RecordedErrors() { SetRuntimeErrorHandler(previous_); }
  size_t count() const { return recordedErrors.size(); }

 private:
  RuntimeErrorHandler previous_;
};

}  // namespace

TEST(PixelScaler, ResizeRules) {
  const COLORREF A = RGB(1, 2, 3), B = RGB(4, 5, 6), C = RGB(7, 8, 9), D = RGB(10, 11, 12);
  PixelArray pattern3x2 = {A, B, C, D, Red(99), RGB(0, 0, 255)};
  PixelArray oneRed4x4(16, 0);
  oneRed4x4[0] = Red(90);
  PixelArray corners3x3(9, 0);
  corners3x3[0] = RGB(0, 160, 0);
  corners3x3[8] = Red(160);
  // In the 3x3 to 1x1 case the factor is 3000, so each axis samples 1, 2, 3, 3, which makes 16
  // samples: green 160 counted once gives 10, and red 160 counted four times gives 40.
  ResizeCase cases[] = {
      {"same size", Rule::kBoth, 3, 2, pattern3x2, 3, 2, 1, pattern3x2},
      // Pixel (1, 1) is sampled once among columns 1, 2, 2 by rows 1, 2, 2: 90 / 9.
      {"4x4 to 2x2, one red pixel", Rule::kAverage, 4, 4, oneRed4x4, 2, 2, 1, {Red(10), 0, 0, 0}},
      // Columns and rows 1, 2, 3, 3: the bottom-right pixel counts four times, the top-left once.
      {"3x3 to 1x1", Rule::kAverage, 3, 3, corners3x3, 1, 1, 1, {RGB(40, 10, 0)}},
      {"2x2 to 4x4", Rule::kBoth, 2, 2, {A, B, C, D}, 4, 4, 1,
       {A, A, A, B, A, A, A, B, A, A, A, B, C, C, C, D}},
      {"5x1 to 2x1 nearest", Rule::kNearest, 5, 1,
       {Red(10), Red(20), Red(30), Red(40), Red(50)}, 2, 1, 1, {Red(20), Red(50)}},
      // Columns 1, 2, 2 and 3, 4, 5; each sample counted twice through the repeated end row.
      {"5x1 to 2x1 average", Rule::kAverage, 5, 1,
       {Red(10), Red(20), Red(30), Red(40), Red(50)}, 2, 1, 1, {Red(16), Red(40)}},
      {"halving picks the far pixel", Rule::kNearest, 6, 1,
       {Red(1), Red(2), Red(3), Red(4), Red(5), Red(6)}, 3, 1, 1, {Red(2), Red(4), Red(6)}},
      {"doubling repeats the first column three times", Rule::kNearest, 3, 1,
       {Red(1), Red(2), Red(3)}, 6, 1, 1, {Red(1), Red(1), Red(1), Red(2), Red(2), Red(3)}},
      // Samples 1, 2, 2 by 1, 1 of black and (100, 201, 255): each channel truncated on its own.
      {"channels averaged apart", Rule::kAverage, 2, 1, {0, RGB(100, 201, 255)}, 1, 1, 1,
       {RGB(66, 134, 170)}},
      {"the unused byte is dropped", Rule::kAverage, 1, 1, {0xFF000000 | A}, 1, 1, 1, {A}},
      {"rows shrink too", Rule::kNearest, 1, 4, {Red(1), Red(2), Red(3), Red(4)}, 1, 2, 1,
       {Red(2), Red(4)}},
      {"target 0 wide", Rule::kBoth, 2, 2, {A, B, C, D}, 0, 10, 0, {}},
      {"target 0 high", Rule::kBoth, 2, 2, {A, B, C, D}, 10, 0, 0, {}},
      {"target sides both negative", Rule::kBoth, 2, 2, {A, B, C, D}, -2, -3, 0, {}},
      {"source sides both negative", Rule::kBoth, -2, -2, {A, B, C, D}, 2, 2, 0, {}},
      {"source 0 wide", Rule::kBoth, 0, 2, {A, B, C, D}, 2, 2, 0, {}},
      {"source one colour short", Rule::kBoth, 2, 2, {A, B, C}, 2, 2, 0, {}},
      {"target too large for memory", Rule::kBoth, 2, 2, {A, B, C, D}, INT_MAX, INT_MAX, 0, {}},
  };
  // Each case runs under the rules its rule field names, each time with a fresh target holding
  // only the sentinel.
  for (const ResizeCase& c : cases) {
    for (Rule rule : {Rule::kNearest, Rule::kAverage}) {
      if (c.rule != Rule::kBoth && c.rule != rule) continue;
      SCOPED_TRACE(testing::Message() << c.name << (rule == Rule::kNearest ? " (nearest)" : " (average)"));
      PixelArray target = {kSentinel};
      EXPECT_EQ(Resize(rule, c, target), c.result);
      // A failed resize must leave the sentinel alone.
      PixelArray expected = c.result ? c.expected : PixelArray{kSentinel};
      EXPECT_EQ(Show(target), Show(expected));
    }
  }
}

// Source and target are one array; the scaler reads it whole before swapping in the result.
TEST(PixelScaler, ResizeIntoTheSourceArray) {
  PixelArray pixels = {Red(1), Red(2), Red(3), Red(4), Red(5), Red(6)};
  PixelScaler scaler;
  ASSERT_EQ(scaler.ResizeNearest(pixels, 6, 1, 3, 1, pixels), 1);
  EXPECT_EQ(Show(pixels), Show({Red(2), Red(4), Red(6)}));
  // Three into one gives factor 3000 and samples 1, 2, 3, 3, so the last red value is counted
  // twice.
  ASSERT_EQ(scaler.ResizeAverage(pixels, 3, 1, 1, 1, pixels), 1);
  EXPECT_EQ(Show(pixels), Show({Red((2 + 4 + 6 + 6) / 4)}));
}

// The width is 3 and the array holds 6 colours, so positions run from 1 to 6: (4, 1) lands on 4,
// while (1, 3) and (4, 2) both reach 7 and read 0; none of these raises an error.
TEST(PixelScaler, PixelAtAndSetPixelAt) {
  RecordedErrors errors;
  PixelScaler scaler;
  PixelArray pixels = {Red(1), Red(2), Red(3), Red(4), Red(5), Red(6)};   // 3 x 2
  struct Case {
    int x, y;
    COLORREF read;
  } cases[] = {{1, 1, Red(1)}, {3, 1, Red(3)}, {1, 2, Red(4)}, {3, 2, Red(6)},
               {4, 1, Red(4)},   // past the row: the formula runs on into the next row
               {1, 3, 0}, {4, 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(scaler.PixelAt(pixels, 3, c.x, c.y), c.read);
    PixelArray copy = pixels;
    EXPECT_EQ(scaler.SetPixelAt(copy, 3, c.x, c.y, Red(77)), c.read ? Red(77) : 0);
    // SetPixelAt changes the copy exactly when a colour was read at that position.
    EXPECT_EQ(copy == pixels, c.read == 0);
    if (c.read) {
      EXPECT_EQ(scaler.PixelAt(copy, 3, c.x, c.y), Red(77));
    }
  }
  // An empty array reads and writes nothing, and neither call raises an error.
  EXPECT_EQ(scaler.PixelAt({}, 3, 1, 1), 0u);
  PixelArray empty;
  EXPECT_EQ(scaler.SetPixelAt(empty, 3, 1, 1, Red(5)), 0u);
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(errors.count(), 0u);
}

// Each call raises one runtime error and returns 0: x or y is below 1, or a negative width pushes
// the position below 1, as with width -3 at (1, 2) giving -2.
TEST(PixelScaler, PositionsBelowOneAreRuntimeErrors) {
  RecordedErrors errors;
  PixelScaler scaler;
  PixelArray pixels = {Red(1), Red(2), Red(3), Red(4)};
  struct Case {
    int width, x, y;
  } cases[] = {{2, 0, 1}, {2, 1, 0}, {2, -1, 2}, {2, 2, -5}, {-3, 1, 2}, {2, INT_MIN, 1}};
  size_t expected = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << ": " << c.x << "," << c.y);
    EXPECT_EQ(scaler.PixelAt(pixels, c.width, c.x, c.y), 0u);
    EXPECT_EQ(errors.count(), ++expected);
    PixelArray copy = pixels;
    EXPECT_EQ(scaler.SetPixelAt(copy, c.width, c.x, c.y, Red(9)), 0u);
    EXPECT_EQ(errors.count(), ++expected);
    EXPECT_EQ(copy, pixels);
  }
}

TEST(PixelScaler, PixelsOfABitmapAndBack) {
  PixelScaler scaler;
  PixelArray pixels;
  for (int i = 0; i < 12; ++i) pixels.push_back(RGB(i * 20, 255 - i, i));
  DibBitmap bitmap;
  // The bitmap starts as a 1x1 8-bit image, which FromPixels replaces.
  ASSERT_EQ(bitmap.Create(1, 1, 8), 1);
  ASSERT_EQ(scaler.FromPixels(bitmap, pixels, 4, 3), 1);
  EXPECT_EQ(bitmap.Width(), 4);
  EXPECT_EQ(bitmap.Height(), 3);
  EXPECT_EQ(bitmap.BitCount(), 24);
  // Top row first in the array, bottom row first in the file's rows.
  ByteArray file = bitmap.ToBmpFileBytes();
  // Rows begin after the 54 bytes of file and info headers and take 12 bytes each (4 pixels of 3
  // bytes, no padding), blue first; the array's top row is the file's third row, and its last
  // pixel, x 3 of the bottom row, sits in the file's first row.
  EXPECT_EQ(RGB(file[54 + 2 * 12 + 2], file[54 + 2 * 12 + 1], file[54 + 2 * 12]), pixels[0]);
  EXPECT_EQ(RGB(file[54 + 3 * 3 + 2], file[54 + 3 * 3 + 1], file[54 + 3 * 3]), pixels[11]);
  // The sentinel checks that ToPixels replaces the array instead of appending to it.
  PixelArray read = {kSentinel};
  ASSERT_EQ(scaler.ToPixels(bitmap, read), 1);
  EXPECT_EQ(Show(read), Show(pixels));
}

// Neither conversion touches its output when it fails.
TEST(PixelScaler, PixelConversionFailures) {
  PixelScaler scaler;
  DibBitmap empty;
  PixelArray read = {kSentinel};
  EXPECT_EQ(scaler.ToPixels(empty, read), 0);
  EXPECT_EQ(Show(read), Show({kSentinel}));

  // Too few colours, a zero or negative side, and sizes too large all fail the size check, and the
  // 5x5 32-bit bitmap must survive each case.
  struct Case {
    int width, height;
    size_t count;
  } cases[] = {{2, 2, 3}, {0, 2, 4}, {2, 0, 4}, {-2, -2, 4}, {INT_MAX, INT_MAX, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " from " << c.count);
    DibBitmap bitmap;
    ASSERT_EQ(bitmap.Create(5, 5, 32), 1);
    EXPECT_EQ(scaler.FromPixels(bitmap, PixelArray(c.count, Red(1)), c.width, c.height), 0);
    EXPECT_EQ(bitmap.Width(), 5);
    EXPECT_EQ(bitmap.BitCount(), 32);
  }
}
