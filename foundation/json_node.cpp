/*
 * Implements the reference-counted JSON tree node and the hash table that finds an object's
 * members by key. Each container keeps its children in items_, which alone sets their order; an
 * object also links every member into a JsonMemberTable chain through the member's nextInBucket_,
 * so every add and remove updates both. Setters clear old contents first through ClearValue, which
 * releases children on FreeNodes' work list instead of recursing. Release takes a node that dies
 * while still parented out of its container before freeing it, and debug builds count the nodes
 * alive.
 */
#include "foundation/json_node.h"

#include <atomic>
#include <utility>

#include "foundation/text.h"

#ifndef NDEBUG
namespace {
// Raised in the constructor and lowered in the destructor, so it counts JsonNode objects not yet
// deleted.
std::atomic<long> liveNodes{0};
}
long JsonLiveNodeCount() { return liveNodes.load(); }
#endif

// Members of one object: hash chains for lookup; the order lives in the object's item list.
class JsonMemberTable {
 public:
  // Starts with 11 buckets; Threshold gives 11 × 0.75 = 8.25, truncated to 8, so the ninth Link
  // grows the table first.
  JsonMemberTable() : buckets_(11, nullptr) { threshold_ = Threshold(); }

  // Compares the stored hash first and the text only on a match; lstrcmpW is case-sensitive, so
  // "M11" and "m11" are different keys. Returns null when the chain holds no such key.
  JsonNode* Find(const std::wstring& key, int hash) const {
    for (JsonNode* node = buckets_[Bucket(hash)]; node; node = node->nextInBucket_) {
      if (node->keyHash_ == hash && lstrcmpW(node->key_.c_str(), key.c_str()) == 0) return node;
    }
    return nullptr;
  }

  // Pushes the node at the head of its chain and does not look for an existing key, which is why
  // InsertMember calls Find first. keyHash_ must already be set, since it picks the bucket.
  void Link(JsonNode* node) {
    if (count_ >= threshold_) Grow();
    JsonNode*& head = buckets_[Bucket(node->keyHash_)];
    node->nextInBucket_ = head;
    head = node;
    ++count_;
  }

  // Walking by pointer-to-link unlinks a chain head and an inner node alike; a node not found in
  // its chain leaves the table and count_ unchanged.
  void Unlink(JsonNode* node) noexcept {
    for (JsonNode** link = &buckets_[Bucket(node->keyHash_)]; *link; link = &(*link)->nextInBucket_) {
      if (*link == node) {
        *link = node->nextInBucket_;
        node->nextInBucket_ = nullptr;
        --count_;
        return;
      }
    }
  }

  // The new node takes the old one's place in its chain.
  void Relink(JsonNode* oldNode, JsonNode* newNode) noexcept {
    // The chain is found through the old node's hash, so the new node must carry the same
    // keyHash_; InsertMember copies it right after.
    for (JsonNode** link = &buckets_[Bucket(oldNode->keyHash_)]; *link; link = &(*link)->nextInBucket_) {
      if (*link == oldNode) {
        newNode->nextInBucket_ = oldNode->nextInBucket_;
        *link = newNode;
        oldNode->nextInBucket_ = nullptr;
        return;
      }
    }
  }

  // Drops every chain head without touching the nodes, so the caller releases or detaches the
  // members itself, as ReleaseContents does. The grown bucket count stays.
  void Clear() noexcept {
    for (JsonNode*& head : buckets_) head = nullptr;
    count_ = 0;
  }

 private:
  // Masking the sign bit keeps a negative hash from turning into a huge size_t; hash -1 becomes
  // 0x7FFFFFFF before the modulo.
  size_t Bucket(int hash) const { return static_cast<size_t>(hash & 0x7FFFFFFF) % buckets_.size(); }
  int Threshold() const { return static_cast<int>(static_cast<float>(buckets_.size()) * loadFactor_); }

  // Rebuilds into 2n + 1 buckets (11, 23, 47, ...) and moves each node to the head of its new
  // chain, which reverses order inside a chain; that does no harm because member order lives in
  // items_.
  void Grow() {
    std::vector<JsonNode*> old(buckets_.size() * 2 + 1, nullptr);
    old.swap(buckets_);
    threshold_ = Threshold();
    for (JsonNode* head : old) {
      while (head) {
        JsonNode* next = head->nextInBucket_;
        JsonNode*& slot = buckets_[Bucket(head->keyHash_)];
        head->nextInBucket_ = slot;
        slot = head;
        head = next;
      }
    }
  }

  std::vector<JsonNode*> buckets_;
  int count_ = 0;
  int threshold_ = 0;
  float loadFactor_ = 0.75f;
};

namespace {

// DecimalText returns narrow text; each char is widened to one wchar_t as it stands.
std::wstring FormatG13(double value) {
  std::string text = DecimalText(value);
  return std::wstring(text.begin(), text.end());
}

}  // namespace

// Folds the code units from last to first, each as its high byte then its low byte, multiplying by
// 31 with 32-bit wraparound. Worked: "ab" passes through 0, 98, 3038 to 94275, while "ba" passes
// through 97, 3007 to 93315, so swapped letters hash apart.
int JsonKeyHash(const std::wstring& key) {
  uint32_t hash = 0;
  for (size_t i = key.size(); i-- > 0;) {
    auto unit = static_cast<uint16_t>(key[i]);
    hash = hash * 31 + (unit >> 8);
    hash = hash * 31 + (unit & 0xFF);
  }
  return static_cast<int>(hash);
}

JsonNode::JsonNode(JsonNodeKind kind) : kind_(kind) {
#ifndef NDEBUG
  ++liveNodes;
#endif
}

JsonNode::~JsonNode() {
#ifndef NDEBUG
  --liveNodes;
#endif
}

// Every node starts as Null; Object and Array go through MakeObject and MakeArray so an object
// gets its member table, and only the Null kind gets the "null" literal here. Other scalar kinds
// start with an empty value and literal until a setter fills them.
JsonNode* JsonNode::Create(JsonNodeKind kind) {
  auto* node = new JsonNode(JsonNodeKind::Null);
  if (kind == JsonNodeKind::Object) {
    node->MakeObject();
  } else if (kind == JsonNodeKind::Array) {
    node->MakeArray();
  } else {
    node->kind_ = kind;
    if (kind == JsonNodeKind::Null) node->literal_ = L"null";
  }
  return node;
}

void JsonNode::AddRef() noexcept { InterlockedIncrement(&references_); }

void JsonNode::Release() noexcept {
  if (InterlockedDecrement(&references_) != 0) return;
  // A container always holds a reference to its children, so this only happens when a caller
  // gave up a reference it never owned; the container must not keep a freed node.
  if (parent_) parent_->TakeOut(this);
  FreeNodes({this});
}

// Frees nodes whose count reached zero, and the children that reach zero with them, with a
// work list instead of recursion: a document nested 100,000 levels deep must not overflow the stack.
void JsonNode::FreeNodes(std::vector<JsonNode*> dying) noexcept {
  while (!dying.empty()) {
    JsonNode* node = dying.back();
    dying.pop_back();
    // Children whose count reaches zero join the list, so every level of a subtree is freed by
    // this one loop.
    node->ReleaseContents(dying);
    delete node;
  }
}

// Keeps the node's kind and its member table; only entries and values go. Each child loses the one
// reference this container held, so a child with other holders survives, detached.
void JsonNode::ReleaseContents(std::vector<JsonNode*>& dying) noexcept {
  for (JsonNode* child : items_) {
    // Detached first, so a child that a handle keeps alive never points at a freed container.
    child->Detach();
    if (InterlockedDecrement(&child->references_) == 0) dying.push_back(child);
  }
  // Both the order list and the chains are emptied so neither keeps a pointer to a released child.
  items_.clear();
  if (members_) members_->Clear();
  text_.clear();
  literal_.clear();
  integer_ = 0;
  double_ = 0;
}

void JsonNode::Empty() {
  std::vector<JsonNode*> dying;
  ReleaseContents(dying);
  FreeNodes(std::move(dying));
}

// Unlike Empty this also drops the member table, so a former object cannot take members until
// MakeObject builds a new table.
void JsonNode::ClearValue() {
  Empty();
  members_.reset();
}

// Clears everything that tied the node to a container, its key included, so a node put into
// another object gets its key afresh from InsertMember.
void JsonNode::Detach() noexcept {
  parent_ = nullptr;
  nextInBucket_ = nullptr;
  keyHash_ = 0;
  key_.clear();
}

bool JsonNode::IsFloating() const noexcept {
  return kind_ == JsonNodeKind::Double || kind_ == JsonNodeKind::Float;
}

bool JsonNode::IsIntegral() const noexcept {
  return kind_ == JsonNodeKind::Int64 || kind_ == JsonNodeKind::Int || kind_ == JsonNodeKind::DateTime;
}

void JsonNode::SetNull() {
  ClearValue();
  kind_ = JsonNodeKind::Null;
  literal_ = L"null";
}

void JsonNode::SetBool(bool value) {
  ClearValue();
  kind_ = JsonNodeKind::Boolean;
  integer_ = value ? 1 : 0;
  literal_ = value ? L"true" : L"false";
}

void JsonNode::SetString(std::wstring text) {
  ClearValue();
  kind_ = JsonNodeKind::String;
  text_ = std::move(text);
}

// The literal is rebuilt from the value through DecimalText, not kept from any parsed text.
void JsonNode::SetDouble(double value) {
  SetNumberToken(JsonNodeKind::Double, 0, value, FormatG13(value));
}

void JsonNode::SetFloat(float value) {
  // Widening keeps the float's value exactly; DoubleValue and the literal then carry that double.
  double widened = value;
  SetNumberToken(JsonNodeKind::Float, 0, widened, FormatG13(widened));
}

void JsonNode::SetInt64(int64_t value) {
  SetNumberToken(JsonNodeKind::Int64, value, 0, std::to_wstring(value));
}

void JsonNode::SetInt(int32_t value) {
  SetNumberToken(JsonNodeKind::Int, value, 0, std::to_wstring(value));
}

void JsonNode::SetDateTimeSeconds(int64_t seconds) {
  SetNumberToken(JsonNodeKind::DateTime, seconds, 0, std::to_wstring(seconds));
}

// Sets any kind with a literal made by the caller; the parser uses it to keep a number's token as
// written. Nothing here ties the literal to the value.
void JsonNode::SetNumberToken(JsonNodeKind kind, int64_t integer, double floating, std::wstring literal) {
  ClearValue();
  kind_ = kind;
  integer_ = integer;
  double_ = floating;
  literal_ = std::move(literal);
}

// Calling it on an object keeps its members; any other node, an array included, has its contents
// released first.
void JsonNode::MakeObject() {
  if (kind_ == JsonNodeKind::Object && members_) return;
  ClearValue();
  kind_ = JsonNodeKind::Object;
  members_ = std::make_unique<JsonMemberTable>();
}

// An array is kept as it is; there is no table to create.
void JsonNode::MakeArray() {
  if (kind_ == JsonNodeKind::Array) return;
  ClearValue();
  kind_ = JsonNodeKind::Array;
}

// Scalars count as 0, which makes ChildAt return null for them.
int JsonNode::Count() const noexcept {
  bool container = kind_ == JsonNodeKind::Array || kind_ == JsonNodeKind::Object;
  return container ? static_cast<int>(items_.size()) : 0;
}

JsonNode* JsonNode::ChildAt(int index) const noexcept {
  if (index < 0 || index >= Count()) return nullptr;
  return items_[static_cast<size_t>(index)];
}

// Works only on an object; for an array or scalar it returns null without hashing the key.
JsonNode* JsonNode::FindMember(const std::wstring& key) const {
  if (kind_ != JsonNodeKind::Object || !members_) return nullptr;
  return members_->Find(key, JsonKeyHash(key));
}

// Only sets the uncounted back pointer; the reference itself was handed over by the caller.
void JsonNode::Adopt(JsonNode* child) noexcept { child->parent_ = this; }

bool JsonNode::AppendItem(JsonNode* child) {
  return InsertItem(Count(), child);
}

// index may equal Count to append. On refusal the child's reference is still released, so the
// caller must not release it again. Worked: on an empty array index 1 is refused and 0 accepted.
bool JsonNode::InsertItem(int index, JsonNode* child) {
  if (kind_ != JsonNodeKind::Array || index < 0 || index > Count()) {
    child->Release();
    return false;
  }
  items_.insert(items_.begin() + index, child);
  Adopt(child);
  return true;
}

bool JsonNode::ReplaceItem(int index, JsonNode* child) {
  if (kind_ != JsonNodeKind::Array || index < 0 || index >= Count()) {
    child->Release();
    return false;
  }
  // The new child takes the slot before the old one is dropped, so the array never holds a
  // released node.
  JsonNode* old = std::exchange(items_[static_cast<size_t>(index)], child);
  Adopt(child);
  if (old != child) {
    // Detached before its release, so an old item kept alive elsewhere has a null parent.
    old->Detach();
    old->Release();
  } else {
    child->Release();   // the array held this very node already: keep one reference
  }
  return true;
}

bool JsonNode::PutMember(const std::wstring& key, JsonNode* child) {
  return InsertMember(-1, key, child);
}

// position -1 appends a new member; an existing key always keeps its place.
bool JsonNode::InsertMember(int position, const std::wstring& key, JsonNode* child) {
  if (kind_ != JsonNodeKind::Object || !members_) {
    child->Release();
    return false;
  }
  int hash = JsonKeyHash(key);
  // Only the hash and text decide a match, so a second put of the same key replaces instead of
  // adding a duplicate.
  JsonNode* old = members_->Find(key, hash);
  // Putting the node already stored under this key keeps it and drops the extra reference the
  // caller handed over.
  if (old == child) {
    child->Release();
    return true;
  }
  if (old) {
    // Both the chain and the order list are rewritten in place, so the replacement takes the old
    // member's position; position is ignored on this path.
    members_->Relink(old, child);
    for (JsonNode*& entry : items_) {
      if (entry == old) entry = child;
    }
    child->keyHash_ = old->keyHash_;
    // The key moves out of the old node, which is detached next and keeps no key.
    child->key_ = std::move(old->key_);
    Adopt(child);
    old->Detach();
    old->Release();
    return true;
  }
  // Worked: with 3 members, -1 becomes 3 and appends, 0 puts the new member first, and 4 is
  // refused.
  if (position == -1) position = Count();
  if (position < 0 || position > Count()) {
    child->Release();
    return false;
  }
  child->keyHash_ = hash;
  child->key_ = key;
  members_->Link(child);
  items_.insert(items_.begin() + position, child);
  Adopt(child);
  return true;
}

bool JsonNode::RemoveMember(const std::wstring& key) {
  JsonNode* member = FindMember(key);
  return member && RemoveChild(member);
}

bool JsonNode::RemoveItem(int index) {
  JsonNode* item = kind_ == JsonNodeKind::Array ? ChildAt(index) : nullptr;
  return item && RemoveChild(item);
}

bool JsonNode::RemoveChild(JsonNode* child) {
  if (!TakeOut(child)) return false;
  // The reference dropped is the container's own, handed back by TakeOut; a child of another
  // container returns false and keeps its count.
  child->Release();
  return true;
}

// Removes the entry that holds this very child, leaving its reference to the caller.
bool JsonNode::TakeOut(JsonNode* child) noexcept {
  // The parent check turns away a node of another container before the linear search.
  if (child->parent_ != this) return false;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i] != child) continue;
    items_.erase(items_.begin() + static_cast<ptrdiff_t>(i));
    // An object also unlinks the member from its chain so Find no longer returns it.
    if (kind_ == JsonNodeKind::Object && members_) members_->Unlink(child);
    child->Detach();
    return true;
  }
  return false;
}
