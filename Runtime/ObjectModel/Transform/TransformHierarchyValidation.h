#pragma once
// The invariant checker of transform hierarchies: the depth-first chain, the
// free chain, subtree sizes, parent indices and the links between entries and
// Transform objects (the invariants listed in TransformHierarchy.h), plus the
// object side: every child names its father, and the chain follows the
// m_Children order.
//
// For tests and debug checks; it reads the block and the transforms, changes
// nothing, and costs a walk over the whole tree.

#include "Runtime/CoreServices/Strings/CoreString.h"

struct TransformHierarchy;
class Transform;

// True when the block and the transforms it holds satisfy every invariant;
// otherwise false, with the first broken rule described in `error`.
bool ValidateTransformHierarchy(const TransformHierarchy& hierarchy, core::string* error = nullptr);
// The hierarchy of the root above `transform`, which must hold every
// transform of the root's tree.
bool ValidateTransformTree(const Transform& transform, core::string* error = nullptr);
