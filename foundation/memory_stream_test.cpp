#include "foundation/memory_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace {

static_assert(!std::is_copy_constructible_v<MemoryStream>);
static_assert(!std::is_copy_assignable_v<MemoryStream>);

std::string ReadAll(IStream* stream) {
  LARGE_INTEGER start{};
  if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr))) return "seek failed";
  std::string content;
  char buffer[256];
  ULONG read = 0;
  while (SUCCEEDED(stream->Read(buffer, sizeof(buffer), &read)) && read > 0) content.append(buffer, read);
  return content;
}

ByteArray BytesOfText(const std::string& text) { return ByteArray(text.begin(), text.end()); }

}  // namespace

TEST(MemoryStream, StreamReadsTheBytesFromTheObjectsBlock) {
  MemoryStream memory;
  ByteArray bytes = BytesOfText("PNG bytes\0with zero");
  IStream* stream = memory.SetBytes(&bytes);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(memory.GetStream(), stream);
  ASSERT_NE(memory.GetBlock(), nullptr);
  EXPECT_EQ(GlobalSize(memory.GetBlock()), bytes.size());
  EXPECT_EQ(ReadAll(stream), std::string(bytes.begin(), bytes.end()));
  HGLOBAL underStream = nullptr;
  ASSERT_EQ(GetHGlobalFromStream(stream, &underStream), S_OK);
  EXPECT_EQ(underStream, memory.GetBlock());
}

TEST(MemoryStream, SecondSetBytesReplacesStreamAndBlock) {
  MemoryStream memory;
  ByteArray first = BytesOfText("first");
  ByteArray second = BytesOfText("second content");
  memory.SetBytes(&first);
  IStream* stream = memory.SetBytes(&second);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(ReadAll(stream), "second content");
  EXPECT_EQ(GlobalSize(memory.GetBlock()), second.size());
  // Wine 8 gives a zero-byte fixed block a size of its own, so only the stream itself is checked.
  ByteArray empty;
  EXPECT_NE(memory.SetBytes(&empty), nullptr);
}

TEST(MemoryStream, WithoutBytesTheStreamGrowsAndOwnsItsBlock) {
  MemoryStream memory;
  IStream* stream = memory.SetBytes();
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(memory.GetBlock(), nullptr);   // the stream frees it, never the object
  ULONG written = 0;
  ASSERT_EQ(stream->Write("grown", 5, &written), S_OK);
  EXPECT_EQ(written, 5u);
  EXPECT_EQ(ReadAll(stream), "grown");
  memory.Free();
  memory.Free();
  EXPECT_EQ(memory.GetStream(), nullptr);
}

TEST(MemoryStream, FreeTwiceAndDestroyAreHarmless) {
  MemoryStream memory;
  ByteArray bytes = BytesOfText("abc");
  memory.SetBytes(&bytes);
  memory.Free();
  EXPECT_EQ(memory.GetBlock(), nullptr);
  EXPECT_EQ(memory.GetStream(), nullptr);
  memory.Free();
  memory.Destroy();
  EXPECT_NE(memory.SetBytes(&bytes), nullptr);   // usable again after Free
  EXPECT_EQ(ReadAll(memory.GetStream()), "abc");
}

TEST(MemoryStream, MovingHandsOverTheOneOwnership) {
  MemoryStream memory;
  ByteArray bytes = BytesOfText("moved");
  IStream* stream = memory.SetBytes(&bytes);
  MemoryStream other(std::move(memory));
  EXPECT_EQ(memory.GetStream(), nullptr);
  EXPECT_EQ(memory.GetBlock(), nullptr);
  EXPECT_EQ(other.GetStream(), stream);
  MemoryStream third;
  ByteArray more = BytesOfText("x");
  third.SetBytes(&more);
  third = std::move(other);
  EXPECT_EQ(ReadAll(third.GetStream()), "moved");
}
