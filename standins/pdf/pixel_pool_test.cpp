#include "standins/pdf/pixel_pool.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace {

constexpr std::size_t kBlock = 64 * 1024;   // the pool's unit of size

TEST(PixelPool, APageTakesTheBlockThePageBeforeGaveBack) {
  PixelPool pool(16 * kBlock);
  unsigned char* first = nullptr;
  {
    PixelLease lease = pool.Acquire(3 * kBlock - 100);
    ASSERT_GE(lease.size(), 3 * kBlock - 100);
    first = lease.data();
    first[0] = 1;
    first[3 * kBlock - 101] = 2;   // the whole size is writable
  }
  PixelLease again = pool.Acquire(3 * kBlock - 1000);
  EXPECT_EQ(again.data(), first);
  // While that block is lent, the next page gets a block of its own.
  PixelLease other = pool.Acquire(kBlock);
  EXPECT_NE(other.data(), first);
}

TEST(PixelPool, TheSmallestIdleBlockThatFitsIsLent) {
  PixelPool pool(16 * kBlock);
  unsigned char* large = nullptr;
  unsigned char* small = nullptr;
  {
    PixelLease a = pool.Acquire(6 * kBlock);
    PixelLease b = pool.Acquire(2 * kBlock);
    large = a.data();
    small = b.data();
  }
  EXPECT_EQ(pool.Acquire(kBlock).data(), small);
  EXPECT_EQ(pool.Acquire(3 * kBlock).data(), large);
}

TEST(PixelPool, IdleBlocksTooSmallMakeRoomWithinTheBudget) {
  PixelPool pool(4 * kBlock);
  { PixelLease small = pool.Acquire(kBlock); }
  // The idle block and the new one would exceed the budget: the idle one goes, nothing waits (a
  // pool that waited here would hang the test).
  PixelLease large = pool.Acquire(4 * kBlock);
  EXPECT_GE(large.size(), 4 * kBlock);
}

TEST(PixelPool, APageWaitsUntilLentBlocksLeaveRoom) {
  PixelPool pool(4 * kBlock);
  std::optional<PixelLease> first(pool.Acquire(2 * kBlock));
  PixelLease second = pool.Acquire(2 * kBlock);
  UniqueHandle taken(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  unsigned char* third = nullptr;
  std::thread page([&] {
    PixelLease lease = pool.Acquire(2 * kBlock);
    third = lease.data();
    SetEvent(taken.get());
  });
  EXPECT_EQ(WaitForSingleObject(taken.get(), 200), static_cast<DWORD>(WAIT_TIMEOUT));
  unsigned char* returned = first->data();
  first.reset();
  EXPECT_EQ(WaitForSingleObject(taken.get(), 60000), static_cast<DWORD>(WAIT_OBJECT_0));
  page.join();
  EXPECT_EQ(third, returned);
}

TEST(PixelPool, ABlockLargerThanTheBudgetIsLentWhenNothingElseIs) {
  PixelPool pool(4 * kBlock);
  PixelLease huge = pool.Acquire(10 * kBlock);
  EXPECT_GE(huge.size(), 10 * kBlock);
  huge.data()[10 * kBlock - 1] = 1;
}

}  // namespace
