// The nodes of a JSON document tree. A node is reference-counted; a container holds one reference
// to each child and the child's parent pointer is not counted. Texts inside the tree are UTF-16.
// Releasing, emptying and copying never recurse, so a tree of any depth is safe to drop.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class JsonNodeKind : int {
  Null = 0,
  Double = 1,
  Int64 = 2,
  Boolean = 3,
  String = 4,
  Array = 5,
  Object = 6,
  Int = 7,
  Float = 8,
  DateTime = 9,
};

class JsonMemberTable;

class JsonNode {
 public:
  static JsonNode* Create(JsonNodeKind kind = JsonNodeKind::Null);   // holds one reference
  JsonNode(const JsonNode&) = delete;
  JsonNode& operator=(const JsonNode&) = delete;

  void AddRef() noexcept;
  void Release() noexcept;
  LONG References() const noexcept { return references_; }

  JsonNodeKind Kind() const noexcept { return kind_; }
  bool IsFloating() const noexcept;    // Double, Float
  bool IsIntegral() const noexcept;    // Int64, Int, DateTime
  JsonNode* Parent() const noexcept { return parent_; }
  const std::wstring& Key() const noexcept { return key_; }
  const std::wstring& Text() const noexcept { return text_; }
  const std::wstring& Literal() const noexcept { return literal_; }
  int64_t IntegerValue() const noexcept { return integer_; }
  double DoubleValue() const noexcept { return double_; }

  // Scalars: the old contents are cleared first; the literal follows the value.
  void SetNull();
  void SetBool(bool value);
  void SetString(std::wstring text);
  void SetDouble(double value);
  void SetFloat(float value);
  void SetInt64(int64_t value);
  void SetInt(int32_t value);
  void SetDateTimeSeconds(int64_t seconds);
  void SetNumberToken(JsonNodeKind kind, int64_t integer, double floating, std::wstring literal);

  void Empty();        // children released, value and literal dropped, kind kept
  void MakeObject();   // an object stays as it is; anything else is emptied and becomes {}
  void MakeArray();

  // Containers: items of an array, members of an object in member order.
  int Count() const noexcept;
  JsonNode* ChildAt(int index) const noexcept;
  std::vector<JsonNode*>& ChildOrder() noexcept { return items_; }   // reordered by sorting
  JsonNode* FindMember(const std::wstring& key) const;
  // The Put/Append/Insert calls adopt the caller's reference to child, also when they fail.
  bool AppendItem(JsonNode* child);
  bool InsertItem(int index, JsonNode* child);
  bool ReplaceItem(int index, JsonNode* child);
  bool PutMember(const std::wstring& key, JsonNode* child);   // an existing key keeps its place
  bool InsertMember(int position, const std::wstring& key, JsonNode* child);
  bool RemoveMember(const std::wstring& key);
  bool RemoveItem(int index);
  bool RemoveChild(JsonNode* child);   // takes child out of this container and drops its reference

 private:
  friend class JsonMemberTable;
  explicit JsonNode(JsonNodeKind kind);
  ~JsonNode();

  static void FreeNodes(std::vector<JsonNode*> dying) noexcept;
  void ReleaseContents(std::vector<JsonNode*>& dying) noexcept;
  void ClearValue();
  void Detach() noexcept;
  bool TakeOut(JsonNode* child) noexcept;
  void Adopt(JsonNode* child) noexcept;

  volatile LONG references_ = 1;
  int keyHash_ = 0;
  std::wstring key_;
  int64_t integer_ = 0;
  double double_ = 0;
  std::wstring text_;
  std::vector<JsonNode*> items_;   // array items, or the member order of an object
  std::unique_ptr<JsonMemberTable> members_;
  JsonNode* nextInBucket_ = nullptr;
  JsonNodeKind kind_;
  JsonNode* parent_ = nullptr;
  std::wstring literal_;
};

// Keyed with a secret of this process: equal names hash alike, chosen names cannot be made to.
int JsonKeyHash(const std::wstring& key);

#ifndef NDEBUG
// Nodes alive in this process: a leak or a double free shows here in debug builds.
long JsonLiveNodeCount();
#endif
