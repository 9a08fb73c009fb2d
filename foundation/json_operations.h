// Whole-tree operations on JSON nodes: deep copy, merge and sorting. None of them recurses with
// the depth of the tree.
#pragma once

#include <vector>

#include "foundation/json_node.h"

// A positive result means a sorts after b.
using JsonCompareRoutine = int (*)(const JsonNode* a, const JsonNode* b, void* callerValue);

// A new tree (one reference) on a copy of node; numbers get literals made from their values.
JsonNode* DeepCopyNode(const JsonNode* node);
// Merges source into target (see MergeTextA); source itself is inserted only where it replaces
// target as a whole, members are inserted as copies.
bool MergeNodes(JsonNode* target, JsonNode* source, bool addMissing);
void SortJsonChildren(std::vector<JsonNode*>& children, JsonCompareRoutine compare, void* callerValue);
