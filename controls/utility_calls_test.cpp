/*
 * Checks the utility call helpers one at a time: reading 32-bit values from byte buffers, calling
 * through function pointers and COM interface methods, releasing interfaces, and small word, array
 * and pointer helpers. Each test also states what the helper gives for a null or empty input.
 */
#include "controls/utility_calls.h"

#include <gtest/gtest.h>
#include <objbase.h>

namespace {

int CALLBACK AddThree(int a, int b, int c) { return a + b + c; }

int calls = 0;
void CALLBACK Count(const wchar_t*) { ++calls; }

}  // namespace

TEST(UtilityCalls, ReadIntAtReadsUnalignedLittleEndianValues) {
  // Values are read little-endian from any offset, aligned or not: offset 1 takes bytes 02 03 04
  // FF and gives 0xFF040302, and offset 5 takes FF FF FF 78 and gives 0x78FFFFFF.
  const unsigned char bytes[] = {0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0x78};
  struct Case {
    ptrdiff_t offset;
    int32_t value;
  } cases[] = {{0, 0x04030201}, {1, static_cast<int32_t>(0xFF040302)}, {4, -1}, {5, 0x78FFFFFF}};
  for (const auto& c : cases) EXPECT_EQ(ReadIntAt(bytes, c.offset), c.value) << c.offset;
  EXPECT_EQ(ReadIntAt(nullptr, 4), 0);
}

TEST(UtilityCalls, CallThroughPointerSkipsANullRoutine) {
  EXPECT_EQ(CallThroughPointer(AddThree, 1, 2, 3), 6);
  int (CALLBACK* none)(int, int, int) = nullptr;
  EXPECT_EQ(CallThroughPointer(none, 1, 2, 3), 0);
  calls = 0;
  CallThroughPointer(Count, L"C:\\a.pdf");
  void (CALLBACK* noCallback)(const wchar_t*) = nullptr;
  // A null routine is never called: the int form gives 0, and the void callback leaves the counter
  // at the single call made through Count.
  CallThroughPointer(noCallback, L"C:\\a.pdf");
  EXPECT_EQ(calls, 1);
}

TEST(UtilityCalls, InterfaceMethodsAndRelease) {
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  ULONG written = 0;
  EXPECT_EQ(CallInterfaceMethod(stream, &IStream::Write, "abcd", 4u, &written), S_OK);
  EXPECT_EQ(written, 4u);
  STATSTG stat{};
  EXPECT_EQ(CallInterfaceMethod(stream, &IStream::Stat, &stat, static_cast<DWORD>(STATFLAG_NONAME)), S_OK);
  EXPECT_EQ(stat.cbSize.QuadPart, 4u);
  IStream* none = nullptr;
  // A null interface pointer gives 0 instead of calling the method.
  EXPECT_EQ(CallInterfaceMethod(none, &IStream::Write, "abcd", 4u, &written), 0);

  stream->AddRef();
  IStream* second = stream;
  // After AddRef the count is 2; releasing one copy returns 1 and nulls that copy, releasing the
  // nulled copy again returns 0, and the last release of stream returns 0.
  EXPECT_EQ(ReleaseInterface(second), 1u);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(ReleaseInterface(second), 0u);
  EXPECT_EQ(ReleaseInterface(stream), 0u);
  EXPECT_EQ(stream, nullptr);
}

TEST(UtilityCalls, SmallHelpers) {
  struct Case {
    uint32_t value, low, high;
  } cases[] = {{0x12345678, 0x5678, 0x1234}, {0xFFFF0001, 0x0001, 0xFFFF}, {0, 0, 0}, {0x0000FFFF, 0xFFFF, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(Low16(c.value), c.low);
    EXPECT_EQ(High16(c.value), c.high);
  }
  std::vector<int> empty, three{7, 8, 9};
  // An empty vector has no first element, so the helper gives nullptr rather than an address.
  EXPECT_EQ(ArrayDataStart(empty), nullptr);
  EXPECT_EQ(ArrayDataStart(three), &three[0]);
  int variable = 5;
  EXPECT_EQ(AddressOf(variable), &variable);
  int* source = &variable;
  int* destination = nullptr;
  CopyPointerValue(source, destination);
  EXPECT_EQ(destination, &variable);
}
