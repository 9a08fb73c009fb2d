/*
 * Copies, merges and sorts JSON trees with explicit frame stacks, so tree depth never becomes call
 * depth. DeepCopyNode walks the source with CopyFrame entries, copying each node shallowly and
 * adding it to the matching copy container. MergeNodes walks object members with MergeFrame
 * entries, descending where both sides hold an object and otherwise replacing or adding deep
 * copies. SortJsonChildren sorts a child vector in place with a quicksort that recurses only into
 * its smaller side.
 */
#include "foundation/json_operations.h"

#include <utility>

namespace {

// The node itself without its children; Float becomes Double, Int and DateTime become Int64.
JsonNode* CopyShallow(const JsonNode* source) {
  // Only containers are created with their kind; scalars start as Null and the switch sets them,
  // so a Null source stays Null with its "null" literal.
  JsonNode* copy = JsonNode::Create(source->Kind() == JsonNodeKind::Array || source->Kind() == JsonNodeKind::Object
                                        ? source->Kind()
                                        : JsonNodeKind::Null);
  switch (source->Kind()) {
    case JsonNodeKind::Boolean:
      copy->SetBool(source->IntegerValue() != 0);
      break;
    case JsonNodeKind::String:
      copy->SetString(source->Text());
      break;
    case JsonNodeKind::Double:
    case JsonNodeKind::Float:
      // Float and Double both become Double, whose literal SetDouble makes afresh.
      copy->SetDouble(source->DoubleValue());
      break;
    case JsonNodeKind::Int64:
    case JsonNodeKind::Int:
    case JsonNodeKind::DateTime:
      // Int and DateTime become Int64 with the same integer value.
      copy->SetInt64(source->IntegerValue());
      break;
    default:
      break;
  }
  return copy;
}

bool IsContainer(const JsonNode* node) {
  return node->Kind() == JsonNodeKind::Array || node->Kind() == JsonNodeKind::Object;
}

bool IsObject(const JsonNode* node) { return node->Kind() == JsonNodeKind::Object; }

// The member target is replaced as a whole, under its name and in its place.
bool ReplaceMember(JsonNode* target, JsonNode* replacement) {
  // Only a named member of an object can be replaced; a root or an array item is refused, and the
  // replacement is released as the Put calls would.
  JsonNode* container = target->Parent();
  if (!container || container->Kind() != JsonNodeKind::Object || target->Key().empty()) {
    replacement->Release();
    return false;
  }
  // Copied because PutMember moves the old member's key into the replacement and then releases
  // target, which would leave a reference to its key pointing at freed text.
  std::wstring key = target->Key();
  return container->PutMember(key, replacement);
}

struct CopyFrame {
  const JsonNode* source;
  JsonNode* copy;
  // Index of the next child of source still to copy.
  int next;
};

struct MergeFrame {
  JsonNode* target;
  const JsonNode* source;
  int next;
  // Whether this frame has changed its target so far; handed to the parent frame when popped.
  bool merged;
};

// Sorts v[lo..hi] inclusive; the order is not stable, so children that compare equal may change
// places.
void QuickSort(std::vector<JsonNode*>& v, int lo, int hi, JsonCompareRoutine compare, void* value) {
  // The smaller side recurses and the larger one loops, so the call depth stays logarithmic.
  while (lo < hi) {
    auto after = [&](int a, int b) { return compare(v[a], v[b], value) > 0; };
    int mid = lo + (hi - lo) / 2;
    // Median of three: after the swaps v[hi] is the largest of the three and v[lo] the median,
    // which becomes the pivot. Worked: 3,1,2 becomes 2,1,3 with pivot 2.
    if (after(lo, hi)) std::swap(v[lo], v[hi]);
    if (after(mid, hi)) std::swap(v[hi], v[mid]);
    if (after(mid, lo)) std::swap(v[mid], v[lo]);
    JsonNode* pivot = v[lo];
    int left = lo, right = hi;
    // The pivot's slot is the first hole, filled alternately from the right with an element that
    // sorts before the pivot and from the left with one that sorts after it; the last hole takes
    // the pivot.
    while (left < right) {
      while (left < right && compare(v[right], pivot, value) >= 0) --right;
      v[left] = v[right];
      while (left < right && compare(v[left], pivot, value) <= 0) ++left;
      v[right] = v[left];
    }
    v[left] = pivot;
    if (left - lo < hi - left) {
      QuickSort(v, lo, left - 1, compare, value);
      lo = left + 1;
    } else {
      QuickSort(v, left + 1, hi, compare, value);
      hi = left - 1;
    }
  }
}

}  // namespace

// The returned top copy holds one reference and each child goes in with the reference Create gave
// it, so releasing top frees the whole copy.
JsonNode* DeepCopyNode(const JsonNode* node) {
  JsonNode* top = CopyShallow(node);
  std::vector<CopyFrame> stack;
  if (IsContainer(node)) stack.push_back({node, top, 0});
  while (!stack.empty()) {
    // frame is used only before any push_back, which could reallocate the stack.
    CopyFrame& frame = stack.back();
    if (frame.next >= frame.source->Count()) {
      stack.pop_back();
      continue;
    }
    const JsonNode* child = frame.source->ChildAt(frame.next++);
    JsonNode* copy = CopyShallow(child);
    JsonNode* container = frame.copy;
    // Object members keep their key and array items append in order. A refused add has already
    // released the copy, so its children are not visited.
    bool added = IsObject(container) ? container->PutMember(child->Key(), copy) : container->AppendItem(copy);
    if (added && IsContainer(child)) stack.push_back({child, copy, 0});
  }
  return top;
}

// Worked: target {"a":{"x":1}} with source {"a":{"y":2}} and addMissing true gives
// {"a":{"x":1,"y":2}}; with addMissing false the inner merge changes nothing and the call returns
// false.
bool MergeNodes(JsonNode* target, JsonNode* source, bool addMissing) {
  if (!IsObject(target) || !IsObject(source)) {
    // When either side is not an object, source replaces target as a whole; PutMember adopts this
    // extra reference, so the caller keeps its own.
    source->AddRef();
    return ReplaceMember(target, source);
  }
  std::vector<MergeFrame> stack{{target, source, 0, false}};
  bool result = false;
  bool returning = false;   // a nested merge just ended with result
  while (!stack.empty()) {
    MergeFrame& frame = stack.back();
    // The frame just popped left its merged flag in result; this frame counts as merged once its
    // child did.
    if (returning) {
      returning = false;
      if (!result) return false;   // a nested merge that changed nothing ends the whole merge
      frame.merged = true;
    }
    // The top frame ends last, so its flag is what the call returns.
    if (frame.next >= frame.source->Count()) {
      result = frame.merged;
      returning = true;
      stack.pop_back();
      continue;
    }
    const JsonNode* member = frame.source->ChildAt(frame.next++);
    JsonNode* existing = frame.target->FindMember(member->Key());
    if (existing && IsObject(existing) && IsObject(member)) {
      stack.push_back({existing, member, 0, false});
      continue;
    }
    if (existing) {
      // Changes made before a failed replace or add stay in target.
      if (!ReplaceMember(existing, DeepCopyNode(member))) return false;
    } else if (addMissing) {
      if (!frame.target->PutMember(member->Key(), DeepCopyNode(member))) return false;
    } else {
      // A missing member without addMissing is skipped and does not mark the frame merged.
      continue;
    }
    frame.merged = true;
  }
  return result;
}

void SortJsonChildren(std::vector<JsonNode*>& children, JsonCompareRoutine compare, void* callerValue) {
  // An empty vector gives hi = -1, so the sort does nothing.
  QuickSort(children, 0, static_cast<int>(children.size()) - 1, compare, callerValue);
}
