/*
 * Checks JsonNode's key hashing, member lookup and order, how inserts and replacements take or
 * drop references, Empty and the Make calls, and the removal of a node freed while still inside
 * its container. Each test builds a LiveNodeCheck first and releases every node it created before
 * ending.
 */
#include "foundation/json_node.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "foundation/json_test_support.h"

TEST(JsonNode, KeyHashSpreadsNamesThatCollideUnderAPlainHash) {
  // Equal texts hash alike whatever string object holds them, and the same letters in another
  // order hash differently.
  EXPECT_EQ(JsonKeyHash(L"name"), JsonKeyHash(std::wstring(L"name")));
  EXPECT_NE(JsonKeyHash(L"ab"), JsonKeyHash(L"ba"));
  std::set<int> hashes;
  // 65,536 names from CollidingName must give more than 65,000 distinct hashes.
  for (int choice = 0; choice < 65536; ++choice) hashes.insert(JsonKeyHash(CollidingName(choice)));
  EXPECT_GT(hashes.size(), 65000u);
}

TEST(JsonNode, ManyMembersStayFoundInInsertionOrder) {
  LiveNodeCheck live;
  JsonNode* object = JsonNode::Create(JsonNodeKind::Object);
  // 500 members push the table through six Grow steps, from 11 buckets up to 767.
  for (int i = 0; i < 500; ++i) {
    JsonNode* value = JsonNode::Create();
    value->SetInt(i);
    ASSERT_TRUE(object->PutMember(L"m" + std::to_wstring(i), value));
  }
  ASSERT_EQ(object->Count(), 500);
  for (int i = 0; i < 500; ++i) {
    JsonNode* member = object->FindMember(L"m" + std::to_wstring(i));
    ASSERT_NE(member, nullptr) << i;
    EXPECT_EQ(member->IntegerValue(), i);
    // ChildAt follows insertion order, not the hash chains.
    EXPECT_EQ(object->ChildAt(i), member);
    EXPECT_EQ(member->Parent(), object);
  }
  // Removes the even names, so m1 moves to the front and m10 is gone.
  for (int i = 0; i < 500; i += 2) EXPECT_TRUE(object->RemoveMember(L"m" + std::to_wstring(i)));
  EXPECT_EQ(object->Count(), 250);
  EXPECT_EQ(object->FindMember(L"m10"), nullptr);
  EXPECT_EQ(object->FindMember(L"m11")->IntegerValue(), 11);
  EXPECT_EQ(object->ChildAt(0)->Key(), L"m1");
  EXPECT_EQ(object->FindMember(L"M11"), nullptr);   // names are case-sensitive
  object->Release();
}

TEST(JsonNode, ContainersAdoptAndRefuseReferences) {
  LiveNodeCheck live;
  JsonNode* array = JsonNode::Create(JsonNodeKind::Array);
  // Index 1 on an empty array is past Count, so the insert fails and the call itself frees the
  // node.
  EXPECT_FALSE(array->InsertItem(1, JsonNode::Create()));   // refused: the node is released
  // PutMember on an array also releases the node it refuses.
  EXPECT_FALSE(array->PutMember(L"a", JsonNode::Create()));   // not an object
  EXPECT_TRUE(array->AppendItem(JsonNode::Create()));
  JsonNode* kept = array->ChildAt(0);
  // The extra reference keeps the first item alive after the array drops it.
  kept->AddRef();
  EXPECT_TRUE(array->ReplaceItem(0, JsonNode::Create(JsonNodeKind::Object)));
  EXPECT_EQ(kept->Parent(), nullptr);
  // Only the test's own reference remains, and the replaced item is detached.
  EXPECT_EQ(kept->References(), 1);
  kept->Release();
  // Index 3 is out of range for one item, so nothing is removed.
  EXPECT_FALSE(array->RemoveItem(3));
  EXPECT_TRUE(array->RemoveItem(0));
  EXPECT_EQ(array->Count(), 0);
  array->Release();
}

TEST(JsonNode, EmptyKeepsTheKindAndMakeObjectKeepsAnObject) {
  LiveNodeCheck live;
  JsonNode* node = JsonNode::Create(JsonNodeKind::Object);
  node->PutMember(L"a", JsonNode::Create());
  node->MakeObject();
  EXPECT_EQ(node->Count(), 1);
  // Empty keeps the Object kind and its table, which takes the member b right after.
  node->Empty();
  EXPECT_EQ(node->Kind(), JsonNodeKind::Object);
  EXPECT_EQ(node->Count(), 0);
  EXPECT_EQ(node->FindMember(L"a"), nullptr);
  node->PutMember(L"b", JsonNode::Create());
  // MakeArray on an object releases its member b and leaves an empty array.
  node->MakeArray();
  EXPECT_EQ(node->Kind(), JsonNodeKind::Array);
  EXPECT_EQ(node->Count(), 0);
  node->SetDouble(2.5);
  // Empty on a scalar zeroes its value and literal but leaves the kind Double.
  node->Empty();
  EXPECT_EQ(node->Kind(), JsonNodeKind::Double);
  EXPECT_EQ(node->DoubleValue(), 0.0);
  EXPECT_EQ(node->Literal(), L"");
  node->Release();
}

// A reference released by someone who never owned it must not leave a freed node in its container.
TEST(JsonNode, ANodeFreedInsideItsContainerLeavesIt) {
  LiveNodeCheck live;
  JsonNode* array = JsonNode::Create(JsonNodeKind::Array);
  array->AppendItem(JsonNode::Create());
  array->AppendItem(JsonNode::Create(JsonNodeKind::String));
  // Drops the array's own reference to its first item; Release must then take the item out of the
  // array before freeing it.
  array->ChildAt(0)->Release();
  EXPECT_EQ(array->Count(), 1);
  EXPECT_EQ(array->ChildAt(0)->Kind(), JsonNodeKind::String);
  array->Release();
}
