#pragma once
// What the drawables with engine objects of their own (mesh objects, sprite
// objects, instanced batches) share: how their game object is made and how
// its transform follows the node that owns it.
//
// - CreateObjectWithRenderer: a new unnamed game object under the transform
//   of the framework's GameObject (a root when no framework runs), with a
//   MeshFilter and a MeshRenderer that casts and receives no shadows and is
//   disabled. The game object stays active; the caller decides.
// - The pose: the object hangs under its stage's innermost transform, which
//   already turns, scales and moves like the stage, so its local pose is
//   the node's concatenated (stage-space) matrix: translation, the lengths
//   of both axes as scale, and as angle the stage's rotation less the
//   rotations of the node and of every container above it, the stage among
//   them (node rotations turn clockwise, engine angles counter-clockwise).
//
// Main thread only. A node without a stage raises NullReferenceException.

#include "Game/Scene2D/Nodes/SceneNode.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Math/Colors.h"

namespace Game
{

// Null, or an engine object whose native object was destroyed.
inline bool IsGone(const quarn::Ref<OmbraEngine::Object>& object)
{
    return OmbraEngine::Object::op_Equality(object, nullptr);
}

// The colour every object and batch starts with.
inline OmbraEngine::Color32 OpaqueWhite()
{
    return OmbraEngine::Color32(255, 255, 255, 255);
}

quarn::Ref<OmbraEngine::GameObject> CreateObjectWithRenderer();
// Degrees.
float ObjectAngleOf(SceneNode& node);
void ApplyObjectPose(OmbraEngine::Transform& transform, SceneNode& node);

}  // namespace Game
