/*
 * Runs the registry wrappers against real keys under the current user's root, each test in its own
 * key named after the test. The fixture builds the root table and deletes that key before and
 * after every test, so a run left half done does not disturb the next one.
 */
#include "setup/registry.h"

#include <gtest/gtest.h>

#include "setup/system_info.h"

namespace {

// Index 2 is HKEY_CURRENT_USER in the order RegistryModuleInit builds.
constexpr int kCurrentUser = 2;

class RegistryTest : public testing::Test {
 protected:
  void SetUp() override {
    RegistryModuleInit();
    key_ = "Software\\QingHeTests\\" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name());
    RegDeleteKeyTree(kCurrentUser, key_);
  }
  void TearDown() override { RegDeleteKeyTree(kCurrentUser, key_); }
  std::string key_;
};

TEST_F(RegistryTest, RootTableHoldsFiveNamedRoots) {
  ASSERT_EQ(RegistryRootTable.size(), 5u);
  EXPECT_EQ(RegistryRootTable[0].key, HKEY_CLASSES_ROOT);
  EXPECT_EQ(RegistryRootTable[2].key, HKEY_LOCAL_MACHINE);
  EXPECT_EQ(RegistryRootTable[2].name, "HKEY_LOCAL_MACHINE");
  EXPECT_EQ(RegistryRootTable[4].name, "HKEY_CURRENT_CONFIG");
}

TEST_F(RegistryTest, CreateWriteReadAndEnumerate) {
  EXPECT_EQ(RegKeyExists(kCurrentUser, key_), 0);
  // RegWriteValue only opens keys, so writing before the create must fail.
  EXPECT_EQ(RegWriteValue(kCurrentUser, key_, "v", REG_SZ, BytesOf("x")), 0) << "the key must exist first";
  // A closing backslash names the same key, so the next create finds it and returns 0.
  EXPECT_EQ(RegCreateKeyIfMissing(kCurrentUser, key_ + "\\"), 1);
  EXPECT_EQ(RegCreateKeyIfMissing(kCurrentUser, key_), 0) << "already there";
  EXPECT_EQ(RegKeyExists(kCurrentUser, key_ + "\\"), 1);

  EXPECT_EQ(RegWriteValue(kCurrentUser, key_, "Name", REG_SZ, BytesOf("青禾")), 1);
  int type = 0;
  ByteArray bytes = RegReadValueBytes(kCurrentUser, key_, "Name", &type);
  EXPECT_EQ(type, REG_SZ);
  // The byte count includes the terminator added on write.
  EXPECT_EQ(TextOf(bytes), std::string("青禾") + '\0') << "text values keep their terminator";

  EXPECT_EQ(RegWriteValue(kCurrentUser, key_, "Flag", REG_BINARY, {1, 0, 0, 0}), 1);
  EXPECT_EQ(RegReadDword(kCurrentUser, key_, "Flag"), 1);
  // A missing value reads as 0 and leaves type at -1.
  EXPECT_EQ(RegReadDword(kCurrentUser, key_, "Missing"), 0);
  EXPECT_TRUE(RegReadValueBytes(kCurrentUser, key_, "Missing", &type).empty());
  EXPECT_EQ(type, -1);

  RegCreateKeyIfMissing(kCurrentUser, key_ + "\\b");
  RegCreateKeyIfMissing(kCurrentUser, key_ + "\\a");
  // The stale entry shows that enumeration clears its output first. Key b is created before a, yet
  // a is expected first.
  TextArray names = {"stale"};
  EXPECT_EQ(RegEnumSubkeys(kCurrentUser, key_, &names), 2);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "a");
  EXPECT_EQ(names[1], "b");
}

TEST_F(RegistryTest, RootOutsideTheTableFails) {
  int type = 0;
  for (int root : {0, 6, -1}) {
    EXPECT_EQ(RegKeyExists(root, "Software"), 0) << root;
    EXPECT_EQ(RegCreateKeyIfMissing(root, key_), 0) << root;
    EXPECT_TRUE(RegReadValueBytes(root, "Software", "x", &type).empty());
    EXPECT_FALSE(RegDeleteKeyTree(root, key_));
  }
  // Emptying the table makes every index invalid. The table is rebuilt afterwards so that TearDown
  // can still delete the key.
  ReleaseRegistryRootTable();
  EXPECT_EQ(RegKeyExists(kCurrentUser, "Software"), 0) << "no table, no root";
  RegistryModuleInit();
}

TEST_F(RegistryTest, DeleteKeyTreeRemovesNestedKeysOnly) {
  // A key that shares the test key's name as a prefix must survive the recursive delete.
  std::string sibling = key_ + "Sibling";
  RegCreateKeyIfMissing(kCurrentUser, sibling);
  RegCreateKeyIfMissing(kCurrentUser, key_ + "\\one\\two\\three");
  RegCreateKeyIfMissing(kCurrentUser, key_ + "\\four");
  RegWriteValue(kCurrentUser, key_ + "\\one\\two", "v", REG_SZ, BytesOf("x"));

  // Deletes with a closing backslash to show that trimming happens before the recursion.
  EXPECT_TRUE(RegDeleteKeyTree(kCurrentUser, key_ + "\\"));
  EXPECT_EQ(RegKeyExists(kCurrentUser, key_), 0);
  EXPECT_EQ(RegKeyExists(kCurrentUser, sibling), 1) << "a key whose name merely starts the same stays";
  EXPECT_EQ(RegKeyExists(kCurrentUser, "Software\\QingHeTests"), 1);
  EXPECT_FALSE(RegDeleteKeyTree(kCurrentUser, key_)) << "already gone";
  RegDeleteKeyTree(kCurrentUser, sibling);
}

TEST_F(RegistryTest, KeyEndingInACharacterWhoseSecondByteIsABackslash) {
  // As the test name says, this key name ends in a byte equal to a backslash. The test checks that
  // trimming leaves it intact, with or without a closing backslash.
  const std::string key = key_ + "\\\xDC\x5C";   // 淺
  EXPECT_EQ(RegCreateKeyIfMissing(kCurrentUser, key), 1);
  EXPECT_EQ(RegWriteValue(kCurrentUser, key, "v", REG_SZ, BytesOf("x")), 1);
  EXPECT_EQ(RegWriteValue(kCurrentUser, key + "\\", "w", REG_SZ, BytesOf("y")), 1);
  TextArray names;
  ASSERT_EQ(RegEnumSubkeys(kCurrentUser, key_, &names), 1);
  EXPECT_EQ(names[0], "\xDC\x5C");
  int type = 0;
  EXPECT_EQ(TextOf(RegReadValueBytes(kCurrentUser, key_ + "\\\xDC\x5C\\", "w", &type)), std::string("y") + '\0');
  EXPECT_TRUE(RegDeleteKeyTree(kCurrentUser, key));
  EXPECT_EQ(RegKeyExists(kCurrentUser, key), 0);
  EXPECT_EQ(RegKeyExists(kCurrentUser, key_), 1);
}

TEST_F(RegistryTest, DeleteKeyTreeRefusesEmptyAndBackslashKeys) {
  // Each of these trims to an empty key, which would otherwise target the root.
  for (const char* key : {"", "\\", "\\\\\\"}) EXPECT_FALSE(RegDeleteKeyTree(kCurrentUser, key)) << key;
  EXPECT_EQ(RegKeyExists(kCurrentUser, "Software"), 1);
}

}  // namespace
