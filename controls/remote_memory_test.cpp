/*
 * Runs RemoteProcessMemory against the test's own process, so every address it hands out can also
 * be checked locally with VirtualQuery. VersionOverride sets the system version the code sees for
 * its scope: 0x501 takes the path that keeps no mapping records, and 0x500 takes the mapping path.
 * The tests cover opening by window or by id, the access rights asked for, the round trip of a
 * buffer on each path, reads of an unreadable address, and how Close and Copy treat the shared
 * mapping records.
 */
#include "controls/remote_memory.h"

#include <gtest/gtest.h>

#include <cstring>

#include "controls/list_test_window.h"

namespace {

UniqueHandle OpenSelf() { return RemoteProcessMemory::Open(GetCurrentProcessId()); }

TEST(RemoteProcessMemory, OpensByWindowOrProcessId) {
  ListTestWindow window;
  UniqueHandle byWindow = RemoteProcessMemory::Open(reinterpret_cast<UINT_PTR>(window.list()));
  UniqueHandle byId = OpenSelf();
  ASSERT_TRUE(byWindow);
  ASSERT_TRUE(byId);
  EXPECT_EQ(GetProcessId(byWindow.get()), GetCurrentProcessId());
  EXPECT_EQ(GetProcessId(byId.get()), GetCurrentProcessId());
  // An id that opens nothing gives an empty handle rather than an error.
  EXPECT_FALSE(RemoteProcessMemory::Open(0xFFFFFFF0u));
}

TEST(RemoteProcessMemory, AsksOnlyForTheRightsItUses) {
  // These two versions lie on either side of Vista, where the limited query right first exists.
  for (int version : {0x501, 0x600}) {
    VersionOverride override(version);
    DWORD rights = RemoteProcessMemory::AccessRights();
    EXPECT_EQ(rights & PROCESS_CREATE_THREAD, 0u);
    EXPECT_EQ(rights & ~static_cast<DWORD>(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE |
                                           PROCESS_QUERY_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION),
              0u);
    EXPECT_NE(rights & (PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE), 0u);
    EXPECT_TRUE(RemoteProcessMemory::Open(GetCurrentProcessId()));
  }
}

TEST(RemoteProcessMemory, AllocWriteReadFreeOnTheModernPath) {
  VersionOverride xp(0x501);
  RemoteProcessMemory memory;
  UniqueHandle process = OpenSelf();
  RemoteAddress buffer = memory.Alloc(process.get(), 64);
  ASSERT_NE(buffer, nullptr);
  const char text[] = "第二行 row";
  EXPECT_TRUE(RemoteProcessMemory::Write(process.get(), buffer, text, sizeof(text)));
  ByteArray back = RemoteProcessMemory::Read(process.get(), buffer, sizeof(text));
  ASSERT_EQ(back.size(), sizeof(text));
  EXPECT_EQ(0, std::memcmp(back.data(), text, sizeof(text)));
  // This path writes straight into the process and records no mappings.
  EXPECT_EQ(memory.MappingCount(), 0u);
  memory.Free(process.get(), buffer);
  MEMORY_BASIC_INFORMATION info{};
  VirtualQuery(buffer, &info, sizeof(info));
  EXPECT_EQ(info.State, static_cast<DWORD>(MEM_FREE));
}

TEST(RemoteProcessMemory, ReadOfAnUnreadableAddressGivesZeros) {
  UniqueHandle process = OpenSelf();
  // Read gives zeros for an address it cannot read, but Write reports the failure.
  ByteArray back = RemoteProcessMemory::Read(process.get(), reinterpret_cast<RemoteAddress>(0x10), 40);
  EXPECT_EQ(back, ByteArray(40, 0));
  EXPECT_FALSE(RemoteProcessMemory::Write(process.get(), reinterpret_cast<RemoteAddress>(0x10), "x", 1));
}

TEST(RemoteProcessMemory, OldSystemPathKeepsOneMappingPerBuffer) {
  VersionOverride win2000(0x500);
  RemoteProcessMemory memory;
  UniqueHandle process = OpenSelf();
  RemoteAddress first = memory.Alloc(process.get(), 40);
  RemoteAddress second = memory.Alloc(process.get(), 100);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(memory.MappingCount(), 2u);
  const char text[] = "mapped";
  EXPECT_TRUE(RemoteProcessMemory::Write(process.get(), second, text, sizeof(text)));
  EXPECT_EQ(0, std::memcmp(RemoteProcessMemory::Read(process.get(), second, sizeof(text)).data(), text, sizeof(text)));

  int unknown = 0;
  // Freeing an address that Alloc never returned leaves every record in place.
  memory.Free(process.get(), &unknown);
  EXPECT_EQ(memory.MappingCount(), 2u);
  memory.Free(process.get(), first);
  EXPECT_EQ(memory.MappingCount(), 1u);
  MEMORY_BASIC_INFORMATION info{};
  VirtualQuery(first, &info, sizeof(info));
  // The freed record had no other owner, so its view is unmapped.
  EXPECT_NE(info.Type, static_cast<DWORD>(MEM_MAPPED)) << "the view stays mapped after Free";
  memory.Free(process.get(), second);
  EXPECT_EQ(memory.MappingCount(), 0u);
}

TEST(RemoteProcessMemory, CloseReleasesTheHandleAndTheMappings) {
  VersionOverride win2000(0x500);
  RemoteProcessMemory memory;
  UniqueHandle process = OpenSelf();
  memory.Alloc(process.get(), 16);
  UniqueHandle none;
  // With an empty handle, Close keeps the mappings.
  memory.Close(none);
  EXPECT_EQ(memory.MappingCount(), 1u);

  // The copy shares the records, so closing the original empties only the original's list and
  // leaves the copy's records alive.
  RemoteProcessMemory copy = memory.Copy();
  EXPECT_EQ(copy.MappingCount(), 1u);
  memory.Close(process);
  EXPECT_FALSE(process);
  EXPECT_EQ(memory.MappingCount(), 0u);
  EXPECT_EQ(copy.MappingCount(), 1u);
}

TEST(RemoteProcessMemory, AllocWithoutAProcessFails) {
  VersionOverride xp(0x501);
  RemoteProcessMemory memory;
  EXPECT_EQ(memory.Alloc(nullptr, 40), nullptr);
}

}  // namespace
