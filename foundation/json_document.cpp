/*
 * Implements JsonDocument, a reference-counted handle on the root JsonNode of a tree, together
 * with the conversions used by every path-based call. Each A or W method turns ANSI text or UTF-16
 * little-endian bytes into a std::wstring and calls one wide core. Readers resolve paths with
 * Find, while setters, removers and inserters go through Reach. A value given to a setter is
 * deep-copied before it is attached, so the caller's tree never becomes shared with this one.
 * Dates go in and out as day counts but are stored as seconds.
 */
#include "foundation/json_document.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "foundation/json_parser.h"
#include "foundation/json_path.h"
#include "foundation/json_writer.h"

namespace {

// 1970-01-01 08:00:00 as a day count; the empty date (day 0) is -2209190399 seconds from it.
constexpr double kEpochDays = 25569.333333333332;

// Converts ANSI text to UTF-16 bytes with AnsiToUtf16 and reads those back as a wide string.
std::wstring FromAnsi(const std::string& text) { return AsWide(AnsiToUtf16(text)); }

// Writes each UTF-16 unit low byte first, then adds two zero bytes as a terminating unit, so "ab"
// becomes 6 bytes.
ByteArray ToWide(const std::wstring& text) {
  ByteArray bytes;
  bytes.reserve(text.size() * 2 + 2);
  for (wchar_t unit : text) {
    bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
    bytes.push_back(static_cast<unsigned char>(unit >> 8));
  }
  bytes.insert(bytes.end(), 2, 0);
  return bytes;
}

// Goes through the byte form so that Utf16ToAnsi receives the terminated UTF-16 bytes it converts.
std::string ToAnsi(const std::wstring& text) { return Utf16ToAnsi(ToWide(text)); }

// Truncated toward zero; a value beyond the 64-bit range gives the nearest value that fits, on its
// own side of zero (1e19 is a large count, not a negative one), and not-a-number gives 0.
int64_t Truncate(double value) {
  // Casting a double outside the int64 range is undefined, hence the checks before the cast.
  // 9223372036854775808.0 is 2^63, which is exact in a double, whereas INT64_MAX is not (it rounds
  // to 2^63), so the upper test uses >=. -2^63 itself fits, so the lower test uses <.
  if (std::isnan(value)) return 0;
  if (value >= 9223372036854775808.0) return INT64_MAX;
  if (value < -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(value);
}

// Keeps the low 32 bits and reads them as signed: 4294967297 gives 1, and 2147483648 gives
// -2147483648.
int32_t Low32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// The nearest 32-bit value: 2147483648 reads as 2147483647, not as its low 32 bits.
int32_t Saturate32(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Passed to CompareKeys through the sort routine's void* value.
struct KeyOrder {
  bool descending;
  bool caseInsensitive;
};

// Swapping the two operands reverses the order for descending sorts. lstrcmpiW compares without
// regard to case, lstrcmpW with it; the sign of the result orders the pair.
int CompareKeys(const JsonNode* a, const JsonNode* b, void* value) {
  const auto* order = static_cast<const KeyOrder*>(value);
  if (order->descending) std::swap(a, b);
  return order->caseInsensitive ? lstrcmpiW(a->Key().c_str(), b->Key().c_str())
                                : lstrcmpW(a->Key().c_str(), b->Key().c_str());
}

bool IsContainer(const JsonNode* node) {
  // A null node is not a container.
  return node && (node->Kind() == JsonNodeKind::Array || node->Kind() == JsonNodeKind::Object);
}

}  // namespace

// The product is truncated as the exact value it is, not as its rounded double: day 0 is
// 2209190399.9999999 seconds before the epoch, which a rounded product would make a whole 2209190400.
int64_t JsonSecondsFromDate(double date) {
  // fma gives the rounding error of the product exactly. For day 0, days is -25569.333..., the
  // product rounds to exactly -2209190400.0 while the exact value is about -2209190399.9999999, so
  // the error is positive and the whole value steps back to -2209190399. A product that is not
  // already whole is left to trunc.
  double days = date - kEpochDays;
  double product = days * 86400.0;
  double error = std::fma(days, 86400.0, -product);   // exact: days * 86400 = product + error
  double whole = std::trunc(product);
  if (whole == product && product > 0 && error < 0) whole -= 1;
  if (whole == product && product < 0 && error > 0) whole += 1;
  return Truncate(whole);
}

// Only the low 32 bits of the seconds count: dates beyond about 68 years from the epoch wrap.
double JsonDateFromSeconds(int64_t seconds) { return kEpochDays + Low32(seconds) / 86400.0; }

// Shares the same root and takes one more reference on it.
JsonDocument::JsonDocument(const JsonDocument& other) noexcept : root_(other.root_) {
  if (root_) root_->AddRef();
}

// Takes the root over without touching its count and leaves the source empty.
JsonDocument::JsonDocument(JsonDocument&& other) noexcept : root_(std::exchange(other.root_, nullptr)) {}

// The parameter is a copy or a move of the right-hand side; after the swap it holds the old root
// and releases it when it goes out of scope, which also makes self-assignment harmless.
JsonDocument& JsonDocument::operator=(JsonDocument other) noexcept {
  std::swap(root_, other.root_);
  return *this;
}

JsonDocument::~JsonDocument() { Destroy(); }

void JsonDocument::Destroy() noexcept {
  // root_ is set to null before Release runs, so this document never points at a node it no longer
  // holds.
  if (JsonNode* old = std::exchange(root_, nullptr)) old->Release();
}

// Returns another handle on the same tree, not a separate tree; CloneAtW makes a deep copy.
JsonDocument JsonDocument::Copy() const noexcept { return *this; }

// The node constructor takes over one reference, as the Create calls elsewhere show, so a node
// borrowed from the tree gets one of its own first. A null node gives an empty document.
JsonDocument JsonDocument::On(JsonNode* node) {
  if (node) node->AddRef();
  return JsonDocument(node);
}

bool JsonDocument::CreateFromTextA(const std::optional<std::string>& text, bool decodeEscapes,
                                   bool containersOnly, int* errorCode, int* errorPosition) {
  // A missing text passes straight through, so the result is an empty object without any parsing.
  if (!text) return CreateFromTextW(std::nullopt, decodeEscapes, containersOnly, errorCode, errorPosition);
  return CreateFromTextW(ToWide(FromAnsi(*text)), decodeEscapes, containersOnly, errorCode, errorPosition);
}

bool JsonDocument::CreateFromTextW(const std::optional<ByteArray>& text, bool decodeEscapes,
                                   bool containersOnly, int* errorCode, int* errorPosition) {
  *this = JsonDocument(JsonNode::Create(JsonNodeKind::Object));
  if (!text) {
    if (errorCode) *errorCode = kJsonOk;
    if (errorPosition) *errorPosition = 0;
    return true;
  }
  return Parse(WideTextOf(*text), decodeEscapes, containersOnly, errorCode, errorPosition);
}

// After this, readers find nothing and setters fail, because Find and Reach both need a root;
// Parse makes a new one.
void JsonDocument::Clear() noexcept { Destroy(); }

// With addReference set, the caller holds its own reference and must release it.
JsonNode* JsonDocument::GetRootNode(bool addReference) const noexcept {
  if (root_ && addReference) root_->AddRef();
  return root_;
}

void JsonDocument::AttachRootNode(JsonNode* node, bool addReference) noexcept {
  // A null node is ignored and the current root is kept. The new node gains its reference before
  // the old root is released, so attaching the current root with addReference set keeps it alive.
  if (!node) return;
  if (addReference) node->AddRef();
  if (JsonNode* old = std::exchange(root_, node)) old->Release();
}

JsonDocument JsonDocument::NewObject() { return JsonDocument(JsonNode::Create(JsonNodeKind::Object)); }
JsonDocument JsonDocument::NewArray() { return JsonDocument(JsonNode::Create(JsonNodeKind::Array)); }
JsonDocument JsonDocument::NewNull() { return JsonDocument(JsonNode::Create()); }

JsonDocument JsonDocument::NewBool(bool value) {
  JsonDocument document(JsonNode::Create());
  document.root_->SetBool(value);
  return document;
}

JsonDocument JsonDocument::NewStringW(const ByteArray& text) {
  JsonDocument document(JsonNode::Create());
  document.root_->SetString(WideTextOf(text));
  return document;
}

JsonDocument JsonDocument::NewStringA(const std::string& text) { return NewStringW(ToWide(FromAnsi(text))); }

JsonDocument JsonDocument::NewDouble(double value) {
  JsonDocument document(JsonNode::Create());
  document.root_->SetDouble(value);
  return document;
}

JsonDocument JsonDocument::NewInt64(int64_t value) {
  JsonDocument document(JsonNode::Create());
  document.root_->SetInt64(value);
  return document;
}

// The given day count is converted to seconds, the form in which the tree keeps dates.
JsonDocument JsonDocument::NewDateTime(double date) {
  JsonDocument document(JsonNode::Create());
  document.root_->SetDateTimeSeconds(JsonSecondsFromDate(date));
  return document;
}

// A float and a 32-bit integer make the wide kinds here, unlike SetFloat and SetInt.
JsonDocument JsonDocument::NewFloat(float value) { return NewDouble(value); }
JsonDocument JsonDocument::NewInt(int32_t value) { return NewInt64(value); }

bool JsonDocument::Parse(const std::wstring& text, bool decodeEscapes, bool containersOnly, int* errorCode,
                         int* errorPosition) {
  // A cleared document gets a new empty object. Otherwise, unlike CreateFromTextW, the text is
  // parsed into the existing root.
  if (!root_) root_ = JsonNode::Create(JsonNodeKind::Object);
  int position = 0;
  int code = ParseJsonText(root_, text.c_str(), decodeEscapes, containersOnly, &position);
  if (errorCode) *errorCode = code;
  if (errorPosition) *errorPosition = position;
  // errorCode and errorPosition are written whenever given, success or not.
  return code == kJsonOk;
}

bool JsonDocument::ParseW(const ByteArray& text, bool decodeEscapes, bool containersOnly, int* errorCode,
                          int* errorPosition) {
  return Parse(WideTextOf(text), decodeEscapes, containersOnly, errorCode, errorPosition);
}

bool JsonDocument::ParseA(const std::string& text, bool decodeEscapes, bool containersOnly, int* errorCode,
                          int* errorPosition) {
  return Parse(FromAnsi(text), decodeEscapes, containersOnly, errorCode, errorPosition);
}

// The path chooses the node to write; whatever WriteJsonText makes of a path that is not found is
// what comes back.
std::wstring JsonDocument::ToText(const std::wstring& path, bool pretty, bool escape, int initialSize) const {
  return WriteJsonText(Find(path), pretty, escape, initialSize);
}

ByteArray JsonDocument::ToTextW(const ByteArray& path, bool pretty, bool escape, int initialSize) const {
  return ToWide(ToText(WideTextOf(path), pretty, escape, initialSize));
}

std::string JsonDocument::ToTextA(const std::string& path, bool pretty, bool escape, int initialSize) const {
  return ToAnsi(ToText(FromAnsi(path), pretty, escape, initialSize));
}

// Both resolvers give null on a document without a root. Find, used by every reader, calls
// ResolvePath; Reach, used by every setter, remover and inserter, calls ResolvePathCreating.
JsonNode* JsonDocument::Find(const std::wstring& path) const { return root_ ? ResolvePath(root_, path) : nullptr; }

JsonNode* JsonDocument::Reach(const std::wstring& path) {
  return root_ ? ResolvePathCreating(root_, path) : nullptr;
}

int JsonDocument::GetTypeA(const std::string& path) const { return GetTypeW(ToWide(FromAnsi(path))); }

int JsonDocument::GetTypeW(const ByteArray& path) const {
  JsonNode* node = Find(WideTextOf(path));
  // The node's kind as a number, or -1 when the path is not found.
  return node ? static_cast<int>(node->Kind()) : -1;
}

JsonDocument JsonDocument::GetParentA(const std::string& path) const {
  return GetParentW(ToWide(FromAnsi(path)));
}

JsonDocument JsonDocument::GetParentW(const ByteArray& path) const {
  JsonNode* node = Find(WideTextOf(path));
  // An empty document when the path is not found or the node has no parent; otherwise a handle
  // sharing the parent.
  return On(node ? node->Parent() : nullptr);
}

int JsonDocument::GetCountA(const std::string& path) const { return GetCountW(ToWide(FromAnsi(path))); }

int JsonDocument::GetCountW(const ByteArray& path) const {
  JsonNode* node = Find(WideTextOf(path));
  // A path that is not found counts as 0 children.
  return node ? node->Count() : 0;
}

void JsonDocument::DetachFromParent() {
  // The container's reference goes; this document's own reference keeps the node alive.
  if (root_ && root_->Parent()) root_->Parent()->RemoveChild(root_);
}

bool JsonDocument::RemoveKey(const std::wstring& path, const std::wstring& name) {
  JsonNode* node = Reach(path);
  // False when Reach gives no node or when the member cannot be removed.
  return node && node->RemoveMember(name);
}

bool JsonDocument::RemoveKeyW(const ByteArray& path, const ByteArray& name) {
  return RemoveKey(WideTextOf(path), WideTextOf(name));
}

bool JsonDocument::RemoveKeyA(const std::string& path, const std::string& name) {
  return RemoveKey(FromAnsi(path), FromAnsi(name));
}

bool JsonDocument::RemoveIndex(const std::wstring& path, int index) {
  JsonNode* node = Reach(path);
  return node && node->RemoveItem(index);
}

bool JsonDocument::RemoveIndexA(const std::string& path, int index) { return RemoveIndex(FromAnsi(path), index); }
bool JsonDocument::RemoveIndexW(const ByteArray& path, int index) { return RemoveIndex(WideTextOf(path), index); }

void JsonDocument::ClearAtA(const std::string& path) { ClearAtW(ToWide(FromAnsi(path))); }

void JsonDocument::ClearAtW(const ByteArray& path) {
  if (JsonNode* node = Reach(WideTextOf(path))) node->Empty();
}

// The value's tree is copied before the path is made, so a value that shares this tree is
// copied as it was.
bool JsonDocument::SetMember(const std::wstring& path, const std::wstring& name, const JsonDocument& value) {
  if (!value.root_) return false;
  // The copy holds one reference. It is handed over to PutMember; it is released here only on the
  // path that never hands it over.
  JsonNode* copy = DeepCopyNode(value.root_);
  JsonNode* node = Reach(path);
  if (!node) {
    copy->Release();
    return false;
  }
  // The target becomes an object before the member is put in.
  node->MakeObject();
  return node->PutMember(name, copy);
}

bool JsonDocument::SetMemberA(const std::string& path, const std::string& name, const JsonDocument& value) {
  return SetMember(FromAnsi(path), FromAnsi(name), value);
}

bool JsonDocument::SetMemberW(const ByteArray& path, const ByteArray& name, const JsonDocument& value) {
  return SetMember(WideTextOf(path), WideTextOf(name), value);
}

JsonDocument JsonDocument::GetMemberA(const std::string& path, const std::string& name) const {
  JsonNode* node = Find(FromAnsi(path));
  return On(node ? node->FindMember(FromAnsi(name)) : nullptr);
}

JsonDocument JsonDocument::GetMemberW(const ByteArray& path, const ByteArray& name) const {
  JsonNode* node = Find(WideTextOf(path));
  return On(node ? node->FindMember(WideTextOf(name)) : nullptr);
}

ByteArray JsonDocument::GetKeyNameW(const ByteArray& path) const {
  JsonNode* node = Find(WideTextOf(path));
  return ToWide(node ? node->Key() : std::wstring());
}

std::string JsonDocument::GetKeyNameA(const std::string& path) const {
  JsonNode* node = Find(FromAnsi(path));
  return node ? ToAnsi(node->Key()) : std::string();
}

// Without an index the copy is appended.
bool JsonDocument::Insert(const std::wstring& path, std::optional<int> index, const JsonDocument& value) {
  // A document without a root has nothing to copy, so nothing is inserted.
  if (!value.root_) return false;
  JsonNode* copy = DeepCopyNode(value.root_);
  JsonNode* node = Reach(path);
  if (!node) {
    copy->Release();
    return false;
  }
  node->MakeArray();
  // Without an index, the position is the current count, which appends the copy.
  return node->InsertItem(index.value_or(node->Count()), copy);
}

bool JsonDocument::AppendA(const std::string& path, const JsonDocument& value) {
  return Insert(FromAnsi(path), std::nullopt, value);
}

bool JsonDocument::AppendW(const ByteArray& path, const JsonDocument& value) {
  return Insert(WideTextOf(path), std::nullopt, value);
}

bool JsonDocument::InsertA(const std::string& path, int index, const JsonDocument& value) {
  return Insert(FromAnsi(path), index, value);
}

bool JsonDocument::InsertW(const ByteArray& path, int index, const JsonDocument& value) {
  return Insert(WideTextOf(path), index, value);
}

JsonDocument JsonDocument::GetItemA(const std::string& path, int index) const {
  JsonNode* node = Find(FromAnsi(path));
  return On(node ? node->ChildAt(index) : nullptr);
}

JsonDocument JsonDocument::GetItemW(const ByteArray& path, int index) const {
  JsonNode* node = Find(WideTextOf(path));
  return On(node ? node->ChildAt(index) : nullptr);
}

bool JsonDocument::SetItem(const std::wstring& path, int index, const JsonDocument& value) {
  if (!value.root_) return false;
  JsonNode* copy = DeepCopyNode(value.root_);
  JsonNode* node = Reach(path);
  // A negative index is refused, and the copy made above is released.
  if (!node || index < 0) {
    copy->Release();
    return false;
  }
  node->MakeArray();
  // An index inside the array replaces that item. Past the end, the gap is filled with nodes from
  // JsonNode::Create() first: with 2 items and index 5, three fillers take positions 2 to 4 and
  // the copy lands at 5.
  if (index < node->Count()) return node->ReplaceItem(index, copy);
  while (node->Count() < index) node->AppendItem(JsonNode::Create());
  return node->AppendItem(copy);
}

bool JsonDocument::SetItemA(const std::string& path, int index, const JsonDocument& value) {
  return SetItem(FromAnsi(path), index, value);
}

bool JsonDocument::SetItemW(const ByteArray& path, int index, const JsonDocument& value) {
  return SetItem(WideTextOf(path), index, value);
}

bool JsonDocument::ExistsW(const ByteArray& path) const {
  std::wstring wide = WideTextOf(path);
  // A path that splits into no parts never counts as existing, whatever Find makes of it.
  return !SplitPath(wide).empty() && Find(wide) != nullptr;
}

bool JsonDocument::ExistsA(const std::string& path) const { return ExistsW(ToWide(FromAnsi(path))); }

// The handle shares the node inside this tree, so changes through it show up here.
JsonDocument JsonDocument::GetOrCreateA(const std::string& path) { return On(Reach(FromAnsi(path))); }
JsonDocument JsonDocument::GetOrCreateW(const ByteArray& path) { return On(Reach(WideTextOf(path))); }

// Only JsonNodeKind::Object makes an object; any other kind makes an array.
bool JsonDocument::MakeKind(const std::wstring& path, JsonNodeKind kind) {
  JsonNode* node = Reach(path);
  if (!node) return false;
  if (kind == JsonNodeKind::Object) {
    node->MakeObject();
  } else {
    node->MakeArray();
  }
  return true;
}

bool JsonDocument::MakeObjectA(const std::string& path) { return MakeKind(FromAnsi(path), JsonNodeKind::Object); }
bool JsonDocument::MakeObjectW(const ByteArray& path) { return MakeKind(WideTextOf(path), JsonNodeKind::Object); }
bool JsonDocument::MakeArrayA(const std::string& path) { return MakeKind(FromAnsi(path), JsonNodeKind::Array); }
bool JsonDocument::MakeArrayW(const ByteArray& path) { return MakeKind(WideTextOf(path), JsonNodeKind::Array); }

template <typename Setter>
bool JsonDocument::SetAt(const std::wstring& path, Setter setter) {
  JsonNode* node = Reach(path);
  if (!node) return false;
  setter(node);
  return true;
}

bool JsonDocument::SetTextA(const std::string& path, const std::string& text) {
  return SetAt(FromAnsi(path), [&](JsonNode* node) { node->SetString(FromAnsi(text)); });
}

bool JsonDocument::SetTextW(const ByteArray& path, const ByteArray& text) {
  return SetAt(WideTextOf(path), [&](JsonNode* node) { node->SetString(WideTextOf(text)); });
}

bool JsonDocument::SetNullW(const ByteArray& path) {
  return SetAt(WideTextOf(path), [](JsonNode* node) { node->SetNull(); });
}

bool JsonDocument::SetNullA(const std::string& path) { return SetNullW(ToWide(FromAnsi(path))); }

bool JsonDocument::SetBoolW(const ByteArray& path, bool value) {
  return SetAt(WideTextOf(path), [&](JsonNode* node) { node->SetBool(value); });
}

bool JsonDocument::SetBoolA(const std::string& path, bool value) { return SetBoolW(ToWide(FromAnsi(path)), value); }

bool JsonDocument::SetDoubleW(const ByteArray& path, double value) {
  return SetAt(WideTextOf(path), [&](JsonNode* node) { node->SetDouble(value); });
}

bool JsonDocument::SetDoubleA(const std::string& path, double value) {
  return SetDoubleW(ToWide(FromAnsi(path)), value);
}

bool JsonDocument::SetFloatW(const ByteArray& path, float value) {
  return SetAt(WideTextOf(path), [&](JsonNode* node) { node->SetFloat(value); });
}

bool JsonDocument::SetFloatA(const std::string& path, float value) {
  return SetFloatW(ToWide(FromAnsi(path)), value);
}

bool JsonDocument::SetDateTimeW(const ByteArray& path, double date) {
  return SetAt(WideTextOf(path), [&](JsonNode* node) { node->SetDateTimeSeconds(JsonSecondsFromDate(date)); });
}

bool JsonDocument::SetDateTimeA(const std::string& path, double date) {
  return SetDateTimeW(ToWide(FromAnsi(path)), date);
}

bool JsonDocument::SetInt64W(const ByteArray& path, int64_t value) {
  return SetAt(WideTextOf(path), [&](JsonNode* node) { node->SetInt64(value); });
}

bool JsonDocument::SetInt64A(const std::string& path, int64_t value) {
  return SetInt64W(ToWide(FromAnsi(path)), value);
}

bool JsonDocument::SetIntW(const ByteArray& path, int32_t value) {
  return SetAt(WideTextOf(path), [&](JsonNode* node) { node->SetInt(value); });
}

bool JsonDocument::SetIntA(const std::string& path, int32_t value) { return SetIntW(ToWide(FromAnsi(path)), value); }

std::string JsonDocument::GetLiteralA(const std::string& path) const {
  JsonNode* node = Find(FromAnsi(path));
  return node ? ToAnsi(node->Literal()) : std::string();
}

ByteArray JsonDocument::GetLiteralW(const ByteArray& path) const {
  JsonNode* node = Find(WideTextOf(path));
  return ToWide(node ? node->Literal() : std::wstring());
}

// Numbers and booleans give their literal, strings their text, everything else nothing.
std::wstring JsonDocument::Text(const std::wstring& path) const {
  JsonNode* node = Find(path);
  if (!node) return {};
  // A DateTime node falls to the default case and gives its literal.
  switch (node->Kind()) {
    case JsonNodeKind::String:
      return node->Text();
    case JsonNodeKind::Null:
    case JsonNodeKind::Array:
    case JsonNodeKind::Object:
      return {};
    default:
      return node->Literal();
  }
}

std::string JsonDocument::GetTextA(const std::string& path) const { return ToAnsi(Text(FromAnsi(path))); }
ByteArray JsonDocument::GetTextW(const ByteArray& path) const { return ToWide(Text(WideTextOf(path))); }

bool JsonDocument::Bool(const std::wstring& path) const {
  JsonNode* node = Find(path);
  if (!node) return false;
  // Floating values within 1e-7 of zero count as false, so 5e-8 reads as false.
  if (node->IsFloating()) return std::fabs(node->DoubleValue()) > 1e-7;
  if (node->Kind() == JsonNodeKind::DateTime) {
    // Only low 32 bits are compared, so a date counts as false when its seconds match those of day
    // 0 (-2209190399) in the low 32 bits.
    return Low32(node->IntegerValue()) != Low32(JsonSecondsFromDate(0));   // not the empty date
  }
  // Only the low 32 bits count, so 4294967296 reads as false. Strings, null and containers also
  // give false.
  if (node->IsIntegral()) return Low32(node->IntegerValue()) != 0;
  if (node->Kind() == JsonNodeKind::Boolean) return node->IntegerValue() != 0;
  return false;
}

double JsonDocument::Double(const std::wstring& path) const {
  JsonNode* node = Find(path);
  if (!node) return 0;
  if (node->IsFloating()) return node->DoubleValue();
  if (node->IsIntegral() || node->Kind() == JsonNodeKind::Boolean) {
    return static_cast<double>(node->IntegerValue());
  }
  // A string is read with ReadDecimal; anything else not listed gives 0.
  if (node->Kind() == JsonNodeKind::String) return ReadDecimal(node->Text());
  return 0;
}

int64_t JsonDocument::Int64(const std::wstring& path) const {
  JsonNode* node = Find(path);
  if (!node) return 0;
  // Floating values are truncated toward zero with saturation, so -2.7 gives -2 and 1e19 gives
  // INT64_MAX.
  if (node->IsFloating()) return Truncate(node->DoubleValue());
  if (node->IsIntegral() || node->Kind() == JsonNodeKind::Boolean) return node->IntegerValue();
  if (node->Kind() == JsonNodeKind::String) return ReadInteger(node->Text());
  return 0;
}

// A string counts when it starts with a digit or "-", as the system's decimal reading takes it.
int32_t JsonDocument::Int(const std::wstring& path) const {
  JsonNode* node = Find(path);
  if (node && node->Kind() == JsonNodeKind::String) {
    const std::wstring& text = node->Text();
    // A string starting with a space, with "+" or with a letter gives 0 before ReadInteger sees
    // it.
    if (text.empty() || !(text[0] == L'-' || (text[0] >= L'0' && text[0] <= L'9'))) return 0;
  }
  // Anything outside 32 bits saturates, so the string "3000000000" gives 2147483647.
  return Saturate32(Int64(path));
}

bool JsonDocument::GetBoolW(const ByteArray& path) const { return Bool(WideTextOf(path)); }
bool JsonDocument::GetBoolA(const std::string& path) const { return Bool(FromAnsi(path)); }
double JsonDocument::GetDoubleW(const ByteArray& path) const { return Double(WideTextOf(path)); }
double JsonDocument::GetDoubleA(const std::string& path) const { return Double(FromAnsi(path)); }
// Narrowed from the double reading, so values beyond float's range or precision lose it here.
float JsonDocument::GetFloatW(const ByteArray& path) const { return static_cast<float>(Double(WideTextOf(path))); }
float JsonDocument::GetFloatA(const std::string& path) const { return static_cast<float>(Double(FromAnsi(path))); }
int64_t JsonDocument::GetInt64W(const ByteArray& path) const { return Int64(WideTextOf(path)); }
int64_t JsonDocument::GetInt64A(const std::string& path) const { return Int64(FromAnsi(path)); }
int32_t JsonDocument::GetIntW(const ByteArray& path) const { return Int(WideTextOf(path)); }
int32_t JsonDocument::GetIntA(const std::string& path) const { return Int(FromAnsi(path)); }

// A string is read as a count of seconds, as the tree stores dates; booleans, containers and
// missing nodes give the empty date.
double JsonDocument::GetDateTimeA(const std::string& path) const {
  JsonNode* node = Find(FromAnsi(path));
  if (!node) return 0;
  if (node->IsFloating() || node->IsIntegral() || node->Kind() == JsonNodeKind::String) {
    // Each of these goes through Int64, so a floating date is truncated to whole seconds, and
    // JsonDateFromSeconds then keeps only the low 32 bits.
    return JsonDateFromSeconds(Int64(FromAnsi(path)));
  }
  return 0;
}

int JsonDocument::GetKeysW(const ByteArray& path, std::vector<ByteArray>& keys) const {
  JsonNode* node = Find(WideTextOf(path));
  // When the node is missing or is not an object, 0 comes back and keys is left as it was;
  // otherwise keys is cleared and refilled in member order.
  if (!node || node->Kind() != JsonNodeKind::Object) return 0;
  keys.clear();
  for (int i = 0; i < node->Count(); ++i) keys.push_back(ToWide(node->ChildAt(i)->Key()));
  return node->Count();
}

int JsonDocument::GetKeysA(const std::string& path, std::vector<std::string>& keys) const {
  JsonNode* node = Find(FromAnsi(path));
  if (!node || node->Kind() != JsonNodeKind::Object) return 0;
  keys.clear();
  for (int i = 0; i < node->Count(); ++i) keys.push_back(ToAnsi(node->ChildAt(i)->Key()));
  return node->Count();
}

int JsonDocument::Children(const std::wstring& path, std::vector<JsonDocument>& children) const {
  JsonNode* node = Find(path);
  // A missing or empty node gives 0 and leaves children untouched. Otherwise children is cleared
  // and each entry is a handle sharing its node in this tree.
  if (!node || node->Count() == 0) return 0;
  children.clear();
  for (int i = 0; i < node->Count(); ++i) children.push_back(On(node->ChildAt(i)));
  return node->Count();
}

int JsonDocument::GetChildrenW(const ByteArray& path, std::vector<JsonDocument>& children) const {
  return Children(WideTextOf(path), children);
}

int JsonDocument::GetChildrenA(const std::string& path, std::vector<JsonDocument>& children) const {
  return Children(FromAnsi(path), children);
}

JsonDocument JsonDocument::CloneAtW(const ByteArray& path) {
  JsonNode* node = Reach(WideTextOf(path));
  // Resolves with Reach and then deep-copies, so the clone is a separate tree that later changes
  // here do not reach.
  return node ? JsonDocument(DeepCopyNode(node)) : JsonDocument();
}

JsonDocument JsonDocument::CloneAtA(const std::string& path) { return CloneAtW(ToWide(FromAnsi(path))); }

bool JsonDocument::SortByKey(const std::wstring& path, bool descending, bool caseInsensitive) {
  JsonNode* node = Find(path);
  // Only objects can be sorted by key; anything else gives false and stays as it is.
  if (!node || node->Kind() != JsonNodeKind::Object) return false;
  KeyOrder order{descending, caseInsensitive};
  SortJsonChildren(node->ChildOrder(), CompareKeys, &order);
  return true;
}

bool JsonDocument::SortByKeyW(const ByteArray& path, bool descending, bool caseInsensitive) {
  return SortByKey(WideTextOf(path), descending, caseInsensitive);
}

bool JsonDocument::SortByKeyA(const std::string& path, bool descending, bool caseInsensitive) {
  return SortByKey(FromAnsi(path), descending, caseInsensitive);
}

void JsonDocument::SortWith(const std::wstring& path, JsonCompareRoutine compare, void* callerValue) {
  JsonNode* node = Find(path);
  // Arrays as well as objects can be sorted; without a container or a compare routine nothing
  // happens and nothing is reported.
  if (IsContainer(node) && compare) SortJsonChildren(node->ChildOrder(), compare, callerValue);
}

void JsonDocument::SortWithW(const ByteArray& path, JsonCompareRoutine compare, void* callerValue) {
  SortWith(WideTextOf(path), compare, callerValue);
}

void JsonDocument::SortWithA(const std::string& path, JsonCompareRoutine compare, void* callerValue) {
  SortWith(FromAnsi(path), compare, callerValue);
}

bool JsonDocument::MergeText(const std::wstring& path, const std::wstring& text, bool decodeEscapes,
                             bool addMissing) {
  // The target is resolved before the text is parsed.
  JsonNode* target = Reach(path);
  if (!target) return false;
  // The text is parsed into a temporary object whose tree goes away with this local after the
  // merge; containersOnly is always false here.
  JsonDocument parsed(JsonNode::Create(JsonNodeKind::Object));
  int position = 0;
  if (ParseJsonText(parsed.root_, text.c_str(), decodeEscapes, false, &position) != kJsonOk) return false;
  return MergeNodes(target, parsed.root_, addMissing);
}

bool JsonDocument::MergeTextW(const ByteArray& path, const ByteArray& text, bool decodeEscapes, bool addMissing) {
  return MergeText(WideTextOf(path), WideTextOf(text), decodeEscapes, addMissing);
}

bool JsonDocument::MergeTextA(const std::string& path, const std::string& text, bool decodeEscapes,
                              bool addMissing) {
  return MergeText(FromAnsi(path), FromAnsi(text), decodeEscapes, addMissing);
}

bool JsonDocument::AssignMembersA(const std::string& path, const JsonDocument& source) {
  // Only an object source counts. It is copied first, so a source that shares this tree is read as
  // it was before any change.
  if (!source.root_ || source.root_->Kind() != JsonNodeKind::Object) return false;
  JsonDocument copy(DeepCopyNode(source.root_));
  JsonNode* node = Reach(FromAnsi(path));
  if (!node) return false;
  node->MakeObject();
  // Members are moved from the copy one at a time. AddRef before RemoveChild keeps each member
  // alive once the copy lets it go, and the loop ends when ChildAt(0) gives null. When PutMember
  // fails, false comes back and the members already moved stay in place.
  while (JsonNode* member = copy.root_->ChildAt(0)) {
    std::wstring key = member->Key();
    member->AddRef();
    copy.root_->RemoveChild(member);
    if (!node->PutMember(key, member)) return false;
  }
  return true;
}

bool JsonDocument::AppendItemsA(const std::string& path, const JsonDocument& source) {
  if (!source.root_ || source.root_->Kind() != JsonNodeKind::Array) return false;
  JsonDocument copy(DeepCopyNode(source.root_));
  JsonNode* node = Reach(FromAnsi(path));
  if (!node) return false;
  node->MakeArray();
  // Items move from the copy in order, kept alive by AddRef across RemoveChild, and the loop ends
  // once the copy is empty. An AppendItem failure returns false and leaves earlier items appended.
  while (JsonNode* item = copy.root_->ChildAt(0)) {
    item->AddRef();
    copy.root_->RemoveChild(item);
    if (!node->AppendItem(item)) return false;
  }
  return true;
}

bool JsonDocument::InsertMemberAt(const std::wstring& path, int position, const std::wstring& name,
                                  const JsonDocument& value) {
  if (!value.root_) return false;
  JsonNode* copy = DeepCopyNode(value.root_);
  JsonNode* node = Reach(path);
  if (!node) {
    copy->Release();
    return false;
  }
  node->MakeObject();
  // A negative position is refused unless a member with this name already exists, in which case
  // InsertMember gets position 0.
  if (!node->FindMember(name) && position < 0) {
    copy->Release();
    return false;
  }
  return node->InsertMember(position < 0 ? 0 : position, name, copy);
}

bool JsonDocument::InsertMemberAtW(const ByteArray& path, int position, const ByteArray& name,
                                   const JsonDocument& value) {
  return InsertMemberAt(WideTextOf(path), position, WideTextOf(name), value);
}

bool JsonDocument::InsertMemberAtA(const std::string& path, int position, const std::string& name,
                                   const JsonDocument& value) {
  return InsertMemberAt(FromAnsi(path), position, FromAnsi(name), value);
}
