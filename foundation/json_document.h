// JsonDocument: a handle on a counted reference to a JSON tree's root node. Copies of a handle,
// and the documents the accessors return, share nodes: a change through one is seen by all.
// Texts in the tree are UTF-16. Methods ending in A take and give code-page-936 texts; methods
// ending in W take and give UTF-16LE byte arrays, whose results end with one zero code unit.
// Paths: see json_path.h. Read-style methods resolve without creating; the methods that change the
// tree (and CloneAt, GetOrCreate) create the missing steps and convert nodes of another kind on the
// way, also when they then fail. A document without a root reads as missing and changes nothing.
// Dates are days since 1899-12-30 00:00:00 with fraction; the tree keeps them as seconds since
// 1970-01-01 08:00:00.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/json_node.h"
#include "foundation/json_operations.h"
#include "foundation/text.h"

// Holds its single reference in root_. Many public A and W pairs have a private counterpart that
// takes std::wstring for both paths and texts, so the path and tree logic is declared once for
// both encodings.
class JsonDocument {
 public:
  // The defaulted constructor leaves root_ at nullptr, so a new handle is an empty document that
  // reads as missing.
  JsonDocument() noexcept = default;
  JsonDocument(const JsonDocument& other) noexcept;   // one more reference to the same root
  JsonDocument(JsonDocument&& other) noexcept;
  // Because the argument is taken by value, this one operator serves both copy and move
  // assignment. The copy or move constructor builds the parameter before the body runs.
  JsonDocument& operator=(JsonDocument other) noexcept;
  ~JsonDocument();

  void Destroy() noexcept;
  JsonDocument Copy() const noexcept;
  // text defaults to nullopt rather than an empty string, so a call that passes no text can be
  // told apart from one that passes an empty text. errorCode and errorPosition default to nullptr,
  // so callers may leave them out.
  bool CreateFromTextA(const std::optional<std::string>& text = std::nullopt, bool decodeEscapes = false,
                       bool containersOnly = false, int* errorCode = nullptr, int* errorPosition = nullptr);
  bool CreateFromTextW(const std::optional<ByteArray>& text = std::nullopt, bool decodeEscapes = false,
                       bool containersOnly = false, int* errorCode = nullptr, int* errorPosition = nullptr);
  void Clear() noexcept;
  // The defaults point in opposite directions: GetRootNode adds no reference unless asked, while
  // AttachRootNode adds one unless told not to.
  JsonNode* GetRootNode(bool addReference = false) const noexcept;
  void AttachRootNode(JsonNode* node, bool addReference = true) noexcept;

  static JsonDocument NewObject();
  static JsonDocument NewArray();
  static JsonDocument NewNull();
  static JsonDocument NewBool(bool value);
  static JsonDocument NewStringW(const ByteArray& text);
  static JsonDocument NewStringA(const std::string& text);
  static JsonDocument NewDouble(double value);
  static JsonDocument NewInt64(int64_t value);
  static JsonDocument NewDateTime(double date);
  static JsonDocument NewFloat(float value);
  static JsonDocument NewInt(int32_t value);

  bool ParseW(const ByteArray& text, bool decodeEscapes = false, bool containersOnly = false,
              int* errorCode = nullptr, int* errorPosition = nullptr);
  bool ParseA(const std::string& text, bool decodeEscapes = false, bool containersOnly = false,
              int* errorCode = nullptr, int* errorPosition = nullptr);
  ByteArray ToTextW(const ByteArray& path = {}, bool pretty = false, bool escape = true,
                    int initialSize = 1024) const;
  std::string ToTextA(const std::string& path = "", bool pretty = false, bool escape = true,
                      int initialSize = 1024) const;

  int GetTypeA(const std::string& path = "") const;   // JsonNodeKind, -1 when missing
  int GetTypeW(const ByteArray& path = {}) const;
  JsonDocument GetParentA(const std::string& path = "") const;
  JsonDocument GetParentW(const ByteArray& path = {}) const;
  int GetCountA(const std::string& path = "") const;
  int GetCountW(const ByteArray& path = {}) const;
  // Takes no path, so it acts on this handle's own root node. Since nodes are shared, every handle
  // on that node sees the result.
  void DetachFromParent();
  bool RemoveKeyW(const ByteArray& path, const ByteArray& name);
  bool RemoveKeyA(const std::string& path, const std::string& name);
  bool RemoveIndexA(const std::string& path, int index);
  bool RemoveIndexW(const ByteArray& path, int index);
  void ClearAtA(const std::string& path = "");
  void ClearAtW(const ByteArray& path = {});
  bool SetMemberA(const std::string& path, const std::string& name, const JsonDocument& value);
  bool SetMemberW(const ByteArray& path, const ByteArray& name, const JsonDocument& value);
  JsonDocument GetMemberA(const std::string& path, const std::string& name) const;
  JsonDocument GetMemberW(const ByteArray& path, const ByteArray& name) const;
  ByteArray GetKeyNameW(const ByteArray& path = {}) const;
  std::string GetKeyNameA(const std::string& path = "") const;
  bool AppendA(const std::string& path, const JsonDocument& value);
  bool AppendW(const ByteArray& path, const JsonDocument& value);
  bool InsertA(const std::string& path, int index, const JsonDocument& value);
  bool InsertW(const ByteArray& path, int index, const JsonDocument& value);
  JsonDocument GetItemA(const std::string& path, int index) const;
  JsonDocument GetItemW(const ByteArray& path, int index) const;
  bool SetItemA(const std::string& path, int index, const JsonDocument& value);
  bool SetItemW(const ByteArray& path, int index, const JsonDocument& value);
  bool ExistsW(const ByteArray& path) const;
  bool ExistsA(const std::string& path) const;
  // Not const, unlike GetMemberA and GetItemA, because reaching the path may add nodes along the
  // way.
  JsonDocument GetOrCreateA(const std::string& path);
  JsonDocument GetOrCreateW(const ByteArray& path);
  bool MakeObjectA(const std::string& path);
  bool MakeObjectW(const ByteArray& path);
  bool MakeArrayA(const std::string& path);
  bool MakeArrayW(const ByteArray& path);

  bool SetTextA(const std::string& path, const std::string& text);
  bool SetTextW(const ByteArray& path, const ByteArray& text);
  bool SetNullW(const ByteArray& path);
  bool SetNullA(const std::string& path);
  bool SetBoolW(const ByteArray& path, bool value);
  bool SetBoolA(const std::string& path, bool value);
  bool SetDoubleW(const ByteArray& path, double value);
  bool SetDoubleA(const std::string& path, double value);
  bool SetFloatW(const ByteArray& path, float value);
  bool SetFloatA(const std::string& path, float value);
  bool SetDateTimeW(const ByteArray& path, double date);
  bool SetDateTimeA(const std::string& path, double date);
  bool SetInt64W(const ByteArray& path, int64_t value);
  bool SetInt64A(const std::string& path, int64_t value);
  bool SetIntW(const ByteArray& path, int32_t value);
  bool SetIntA(const std::string& path, int32_t value);

  std::string GetLiteralA(const std::string& path = "") const;
  ByteArray GetLiteralW(const ByteArray& path = {}) const;
  std::string GetTextA(const std::string& path = "") const;
  ByteArray GetTextW(const ByteArray& path = {}) const;
  bool GetBoolW(const ByteArray& path = {}) const;
  bool GetBoolA(const std::string& path = "") const;
  double GetDoubleW(const ByteArray& path = {}) const;
  double GetDoubleA(const std::string& path = "") const;
  float GetFloatW(const ByteArray& path = {}) const;
  float GetFloatA(const std::string& path = "") const;
  int64_t GetInt64W(const ByteArray& path = {}) const;
  int64_t GetInt64A(const std::string& path = "") const;
  // This getter has only an A form and no GetDateTimeW, although SetDateTime exists in both forms.
  double GetDateTimeA(const std::string& path = "") const;
  int32_t GetIntW(const ByteArray& path = {}) const;
  int32_t GetIntA(const std::string& path = "") const;
  int GetKeysW(const ByteArray& path, std::vector<ByteArray>& keys) const;
  int GetKeysA(const std::string& path, std::vector<std::string>& keys) const;
  int GetChildrenW(const ByteArray& path, std::vector<JsonDocument>& children) const;
  int GetChildrenA(const std::string& path, std::vector<JsonDocument>& children) const;
  // Not const, for the same reason as GetOrCreateA: the path may be created before the clone is
  // taken.
  JsonDocument CloneAtW(const ByteArray& path = {});
  JsonDocument CloneAtA(const std::string& path = "");
  bool SortByKeyW(const ByteArray& path = {}, bool descending = false, bool caseInsensitive = false);
  bool SortByKeyA(const std::string& path = "", bool descending = false, bool caseInsensitive = false);
  void SortWithW(const ByteArray& path, JsonCompareRoutine compare, void* callerValue = nullptr);
  void SortWithA(const std::string& path, JsonCompareRoutine compare, void* callerValue = nullptr);
  bool MergeTextW(const ByteArray& path, const ByteArray& text, bool decodeEscapes = false,
                  bool addMissing = false);
  bool MergeTextA(const std::string& path, const std::string& text, bool decodeEscapes = false,
                  bool addMissing = false);
  // AssignMembersA and AppendItemsA exist only in the A form and have no private std::wstring
  // counterpart.
  bool AssignMembersA(const std::string& path, const JsonDocument& source);
  bool AppendItemsA(const std::string& path, const JsonDocument& source);
  bool InsertMemberAtW(const ByteArray& path, int position, const ByteArray& name, const JsonDocument& value);
  bool InsertMemberAtA(const std::string& path, int position, const std::string& name,
                       const JsonDocument& value);

 private:
  // Stores the pointer as given and adds no reference, so the new handle takes over a reference
  // the caller already holds. Being explicit and private, it stops raw nodes from turning into
  // documents implicitly.
  explicit JsonDocument(JsonNode* adopted) noexcept : root_(adopted) {}
  static JsonDocument On(JsonNode* node);   // a handle adding a reference; empty for nullptr

  bool Parse(const std::wstring& text, bool decodeEscapes, bool containersOnly, int* errorCode,
             int* errorPosition);
  std::wstring ToText(const std::wstring& path, bool pretty, bool escape, int initialSize) const;
  // Find is const and Reach is not, matching the split between read-style methods, which leave the
  // tree as it is, and methods that change it.
  JsonNode* Find(const std::wstring& path) const;
  JsonNode* Reach(const std::wstring& path);
  bool RemoveKey(const std::wstring& path, const std::wstring& name);
  bool RemoveIndex(const std::wstring& path, int index);
  bool SetMember(const std::wstring& path, const std::wstring& name, const JsonDocument& value);
  // The index here is optional while the public Insert methods take a plain int. That lets one
  // routine also serve a call that gives no index, such as an append.
  bool Insert(const std::wstring& path, std::optional<int> index, const JsonDocument& value);
  bool SetItem(const std::wstring& path, int index, const JsonDocument& value);
  bool InsertMemberAt(const std::wstring& path, int position, const std::wstring& name,
                      const JsonDocument& value);
  bool MakeKind(const std::wstring& path, JsonNodeKind kind);
  // A template on the setter, so each typed Set method can hand its own callable to one shared
  // routine that reaches the path.
  template <typename Setter>
  bool SetAt(const std::wstring& path, Setter setter);
  std::wstring Text(const std::wstring& path) const;
  bool Bool(const std::wstring& path) const;
  double Double(const std::wstring& path) const;
  int64_t Int64(const std::wstring& path) const;
  int32_t Int(const std::wstring& path) const;
  int Children(const std::wstring& path, std::vector<JsonDocument>& children) const;
  bool SortByKey(const std::wstring& path, bool descending, bool caseInsensitive);
  void SortWith(const std::wstring& path, JsonCompareRoutine compare, void* callerValue);
  bool MergeText(const std::wstring& path, const std::wstring& text, bool decodeEscapes, bool addMissing);

  // nullptr marks a document without a root.
  JsonNode* root_ = nullptr;
};

// Seconds between 1970-01-01 08:00:00 and a date, truncated toward zero, and back.
int64_t JsonSecondsFromDate(double date);
// Example: 25569.5 is noon on 1970-01-01, four hours past the 08:00 base, so it gives 14400
// seconds. 25569.0, midnight of that day, gives -28800 seconds. Going back, 14400 seconds yields
// 25569.5, since each day is 86400 seconds.
double JsonDateFromSeconds(int64_t seconds);
