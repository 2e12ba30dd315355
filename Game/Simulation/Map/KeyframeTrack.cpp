/*
 * Keeps poses and their times in two parallel lists and sets a node to the pose for a given time,
 * returning the pose's value. Times before the first key or after the last hold that key.
 */
#include "Game/Simulation/Map/KeyframeTrack.h"

namespace Game
{

void KeyframeTrack::AddKey(quarn::Ref<PoseKey> key, float dt)
{
    if (!key)
        quarn::Throw<quarn::ArgumentNullException>("key");
    // The step counts from the last key, not from zero: steps of 0.5 and 1 give times 0.5 and 1.5.
    const float time = GetEndTime() + dt;
    keys->Add(key);
    times->Add(time);
}

float KeyframeTrack::GetEndTime()
{
    const std::int32_t count = times->Count();
    return count == 0 ? 0.0f : (*times)[count - 1];
}

float KeyframeTrack::Pose(SceneNode& node, const PoseKey& key, float x, float y)
{
    node.SetPosition(x + key.OffsetX, y + key.OffsetY);
    node.set_Rotation(key.Rotation);
    return key.Value;
}

float KeyframeTrack::Evaluate(quarn::Ref<SceneNode> node, float t, float x, float y)
{
    const std::int32_t count = keys->Count();
    if (count == 0)
        return 1.0f;
    const quarn::List<float>& at = *times;
    std::int32_t h = 0;
    while (h < count && !(at[h] >= t))
        ++h;
    if (h == count)
        return Pose(*node, *(*keys)[count - 1], x, y);
    // At the very time of several keys the last of them holds.
    if (at[h] == t)
        while (h + 1 < count && at[h + 1] == at[h])
            ++h;
    const float span = h == 0 ? 0.0f : at[h] - at[h - 1];
    if (h == 0 || at[h] == t || !(span > 0.0f))
        return Pose(*node, *(*keys)[h], x, y);

    const PoseKey& a = *(*keys)[h - 1];
    const PoseKey& b = *(*keys)[h];
    // The earlier key's weight: between keys at 1 and 3, time 1.5 gives 0.75 to the earlier and
    // 0.25 to the later.
    const float d = (at[h] - t) / span;
    const float e = 1.0f - d;
    node->SetPosition(x + (d * a.OffsetX + e * b.OffsetX), y + (d * a.OffsetY + e * b.OffsetY));
    node->set_Rotation(d * a.Rotation + e * b.Rotation);
    return d * a.Value + e * b.Value;
}

}  // namespace Game

QUARN_DEFINE(Game::KeyframeTrack);
