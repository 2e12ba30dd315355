#pragma once
// The entry points of cloning that the managed API's Object.Instantiate
// reaches (internal calls "OmbraEngine.Object::Internal_CloneSingle",
// "::Internal_CloneSingleWithParent", "::INTERNAL_CALL_Internal_InstantiateSingle"
// and "::INTERNAL_CALL_Internal_InstantiateSingleWithParent").
//
// Each clones `source` (CloneObject.h), appends "(Clone)" to the clone's name
// (a component's clone renames its game object), places it, and wakes every
// clone in one awake pass (mode 4): scripts get their awake calls, behaviours
// join their managers when enabled and active. The variants with a parent
// send "OnTransformChildrenChanged" once to the parent's game object at the
// end. Each answers the clone of `source`, or null when nothing could be
// cloned (a null source included).
//
// Main thread only.

#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/ObjectModel/Objects/Object.h"

class Transform;

// No parent: the clone's root keeps the source's local values as its world values.
Object* CloneSingle(Object* source);
// The clone's root becomes the last child of `parent`; with worldPositionStays
// it keeps the source's world position, rotation and scale, else its local ones.
Object* CloneSingleWithParent(Object* source, Transform* parent, bool worldPositionStays);
// No parent; the clone's root gets the world position and rotation.
Object* InstantiateSingle(Object* source, const Vector3f& position, const Quaternionf& rotation);
// Child of `parent`, then the world position and rotation.
Object* InstantiateSingleWithParent(Object* source, Transform* parent, const Vector3f& position,
                                    const Quaternionf& rotation);
