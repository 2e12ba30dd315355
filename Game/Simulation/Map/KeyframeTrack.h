#pragma once
// KeyframeTrack: a short keyframed animation of a scene node, shared by
// every node that plays it. Each key (a PoseKey) is an offset from the
// node's base point, a rotation in degrees and a value the caller applies
// to its drawing; keys sit at increasing times. The passengers build their
// three tracks once and ask them every frame for the pose at their own
// animation time.
//
//   auto track = quarn::New<KeyframeTrack>();
//   track->AddKey(quarn::New<PoseKey>(0, 0, 0, 0), 0.0f);
//   track->AddKey(quarn::New<PoseKey>(0, 5, -6, 1), 0.134f);  // at 0.134 s
//   float value = track->Evaluate(node, t, baseX, baseY);
//
// Contract:
// - AddKey (key, dt) appends the key at GetEndTime() + dt, so the first key
//   sits at dt. Times are expected not to decrease (dt >= 0).
// - Evaluate (node, t, x, y): an empty track returns 1 and leaves the node
//   alone. Otherwise the first key whose time is at least t decides: none
//   (t past the end) uses the last key alone, the first key uses itself
//   alone (t at or before its time), any other key h blends key h-1 (A) and
//   key h (B) with A's weight d = (time h - t) / (time h - time h-1). When
//   t is exactly the time of several keys, the last of them is used alone:
//   a later key at an equal time replaces the earlier one, and no blend ever
//   divides by zero. The node moves to (x, y) + the offset, turns to the
//   rotation, and the value is returned; offset, rotation and value are
//   blended each on its own.
// - A null node raises NullReferenceException (with keys); a null key is
//   refused by AddKey with ArgumentNullException.
// Main thread only.

#include <cstdint>

#include "Game/Scene2D/Nodes/PoseKey.h"
#include "Game/Scene2D/Nodes/SceneNode.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class KeyframeTrack final : public quarn::Object
{
public:
    quarn::Ref<quarn::List<quarn::Ref<PoseKey>>> keys = quarn::New<quarn::List<quarn::Ref<PoseKey>>>();
    quarn::Ref<quarn::List<float>> times = quarn::New<quarn::List<float>>();

    KeyframeTrack() = default;

    void AddKey(quarn::Ref<PoseKey> key, float dt);
    // The time of the last key; 0 for an empty track.
    float GetEndTime();
    std::int32_t GetKeyCount() { return keys->Count(); }
    float Evaluate(quarn::Ref<SceneNode> node, float t, float x, float y);

    QUARN_CLASS("Game", KeyframeTrack, quarn::Object)
    {
        QUARN_FIELD(keys);
        QUARN_FIELD(times);
        QUARN_METHOD(AddKey);
        QUARN_METHOD(GetEndTime);
        QUARN_METHOD(GetKeyCount);
        QUARN_METHOD(Evaluate);
    }

private:
    // The node posed by one key; its value.
    static float Pose(SceneNode& node, const PoseKey& key, float x, float y);
};

}  // namespace Game
