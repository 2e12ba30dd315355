// KeyframeTrack: keys chained by their delays, the pose and value at a time
// (before the first key, between two, at a key, past the last), equal key
// times, an empty track; and the passengers' three tracks as they are
// built.

#include <cmath>
#include <string>
#include <vector>

#include "Game/Scene2D/Nodes/SceneNode.h"
#include "Game/Services/Gameplay/Peep.h"
#include "Game/Simulation/Map/KeyframeTrack.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::keyframe_track_tests
{

using Game::KeyframeTrack;
using Game::PoseKey;
using Game::SceneNode;
using quarn::New;
using quarn::Ref;

struct Key
{
    // Seconds after the previous key, not a time on the track; for the first key, seconds after
    // the track's start.
    float delay;
    float x, y, rotation, value;
};

// Keys are added in the order listed, and that order matters because each delay counts from the
// key before it.
Ref<KeyframeTrack> TrackOf(const std::vector<Key>& keys)
{
    auto track = New<KeyframeTrack>();
    for (const Key& key : keys)
        track->AddKey(New<PoseKey>(key.x, key.y, key.rotation, key.value), key.delay);
    return track;
}

TEST(KeyframeTrack, KeysSitAtTheSumOfTheirDelays)
{
    auto track = New<KeyframeTrack>();
    EXPECT_EQ(track->GetEndTime(), 0.0f) << "an empty track";
    track->AddKey(New<PoseKey>(0.0f, 0.0f, 0.0f, 1.0f), 0.25f);
    EXPECT_EQ(track->GetEndTime(), 0.25f) << "the first key sits at its delay";
    track->AddKey(New<PoseKey>(0.0f, 0.0f, 0.0f, 1.0f), 0.5f);
    // A delay of 0 is allowed and puts this key at the same time as the one before, so the end
    // stays at 0.25 + 0.5 = 0.75.
    track->AddKey(New<PoseKey>(0.0f, 0.0f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(track->GetEndTime(), 0.75f);
    EXPECT_EQ(track->GetKeyCount(), 3);
    EXPECT_TRUE(Raises<quarn::ArgumentNullException>([&] { track->AddKey(nullptr, 0.1f); }));
    EXPECT_EQ(track->GetKeyCount(), 3) << "a null key is not added";
}

TEST(KeyframeTrack, AnEmptyTrackGivesOneAndLeavesTheNodeAlone)
{
    auto node = New<SceneNode>();
    node->SetPosition(3.0f, 4.0f);
    node->set_Rotation(12.0f);
    // The base position (100, 200) is not applied either: without keys the node keeps its old
    // position and rotation, and only the neutral value 1 comes back.
    EXPECT_EQ(New<KeyframeTrack>()->Evaluate(node, 0.5f, 100.0f, 200.0f), 1.0f);
    EXPECT_EQ(node->get_X(), 3.0f);
    EXPECT_EQ(node->get_Y(), 4.0f);
    EXPECT_EQ(node->get_Rotation(), 12.0f);
}

// Keys at 0.067 (A) and 0.134 (B), as the passengers' appear track has them.
const std::vector<Key> kTwoKeys = {
    {0.067f, 2.0f, -4.0f, 20.0f, 1.25f},
    {0.067f, 6.0f, 8.0f, -10.0f, 0.5f},
};

struct Case
{
    const char* name;
    std::vector<Key> keys;
    float t;
    // The second key gets the remainder, 1 minus this weight.
    float weightOfFirst;  // of the two keys the blend uses
    int first, second;    // their indices (equal: one key alone)
};

TEST(KeyframeTrack, EvaluatePosesTheNodeAtTheBaseAndBlendsTheTwoKeysAroundTheTime)
{
    // These keys sit at 0.1, 0.1 and 0.2. The distinct numbers in each show which of the two
    // simultaneous keys was used.
    const std::vector<Key> equalTimes = {
        {0.1f, 1.0f, 1.0f, 1.0f, 1.0f},
        {0.0f, 9.0f, 9.0f, 9.0f, 9.0f},
        {0.1f, 5.0f, 5.0f, 5.0f, 5.0f},
    };
    // At 0.1 seconds key A weighs about 0.507 and B 0.493, so x is 100 + 0.507 * 2 + 0.493 * 6,
    // about 103.97, and the value about 0.88. Outside the keys the nearest one holds without
    // extrapolation, and a time that is not a number ends on the last key.
    const Case cases[] = {
        {"between the keys: A weighs (0.134 - 0.1) / 0.067", kTwoKeys, 0.1f, (0.134f - 0.1f) / 0.067f, 0, 1},
        {"before the first key", kTwoKeys, 0.01f, 1.0f, 0, 0},
        {"at the first key", kTwoKeys, 0.067f, 1.0f, 0, 0},
        {"a negative time", kTwoKeys, -0.5f, 1.0f, 0, 0},
        {"at the last key", kTwoKeys, 0.134f, 1.0f, 1, 1},
        {"past the last key", kTwoKeys, 3.0f, 1.0f, 1, 1},
        {"not a number", kTwoKeys, std::nanf(""), 1.0f, 1, 1},
        {"at the time of two keys, the later", equalTimes, 0.1f, 1.0f, 1, 1},
        {"before two keys of one time, the first", equalTimes, 0.05f, 1.0f, 0, 0},
        {"after two keys of one time, from the later", equalTimes, 0.15f, 0.5f, 1, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh node for each case, so that no pose is carried over from the one before.
        auto node = New<SceneNode>();
        const float value = TrackOf(c.keys)->Evaluate(node, c.t, 100.0f, -50.0f);
        const Key& a = c.keys[c.first];
        const Key& b = c.keys[c.second];
        const float d = c.weightOfFirst;
        // The base is added to the position only; rotation and value are blended from the keys
        // alone.
        EXPECT_NEAR(node->get_X(), 100.0f + d * a.x + (1 - d) * b.x, 1e-4f);
        EXPECT_NEAR(node->get_Y(), -50.0f + d * a.y + (1 - d) * b.y, 1e-4f);
        EXPECT_NEAR(node->get_Rotation(), d * a.rotation + (1 - d) * b.rotation, 1e-4f);
        EXPECT_NEAR(value, d * a.value + (1 - d) * b.value, 1e-5f);
        if (c.first == c.second)
        {
            // The blend above is checked with a tolerance, but a single key must come through
            // without rounding, so these comparisons are exact.
            EXPECT_EQ(value, a.value) << "one key alone gives its value exactly";
            EXPECT_EQ(node->get_X(), 100.0f + a.x);
            EXPECT_EQ(node->get_Rotation(), a.rotation);
        }
    }
    EXPECT_NEAR((0.134f - 0.1f) / 0.067f, 0.507f, 1e-3f);
}

TEST(KeyframeTrack, ANullNodeRaises)
{
    // The track needs keys here, since an empty one does not touch the node.
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([] { TrackOf(kTwoKeys)->Evaluate(nullptr, 0.1f, 0, 0); }));
}

// The passengers' tracks: key counts, lengths, and a pose of each.
TEST(KeyframeTrack, ThePassengersTracksAreBuiltOnceWithTheirKeysAndLengths)
{
    // The tracks are static and shared by the whole process, so they are cleared first to make
    // BuildTracks do its work here, and cleared again at the end so that later tests do not
    // inherit them.
    Game::Peep::ResetTracks();
    Game::Peep::BuildTracks();
    Ref<KeyframeTrack> appear = Game::Peep::appearTrack;
    Ref<KeyframeTrack> pulse = Game::Peep::pulseTrack;
    Ref<KeyframeTrack> hop = Game::Peep::hopTrack;
    struct Row
    {
        const char* name;
        Ref<KeyframeTrack> track;
        int keys;
        float length;
    };
    const Row rows[] = {{"appear", appear, 6, 0.301f}, {"pulse", pulse, 8, 0.5f}, {"hop", hop, 9, 1.067f}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.track->GetKeyCount(), row.keys);
        // The length is a running sum of float delays, hence the tolerance.
        EXPECT_NEAR(row.track->GetEndTime(), row.length, 1e-5f);
    }
    // The second call must leave the existing track in place; the reference taken after the first
    // call is what it is compared with.
    Game::Peep::BuildTracks();
    EXPECT_EQ(Game::Peep::appearTrack, appear) << "built once";

    auto node = New<SceneNode>();
    EXPECT_EQ(appear->Evaluate(node, 0.0f, 0, 0), 0.0f) << "the appear starts at scale 0";
    EXPECT_EQ(appear->Evaluate(node, 0.067f, 0, 0), 1.25f);
    EXPECT_NEAR(node->get_Rotation(), 20.0f, 1e-5f);
    EXPECT_NEAR(pulse->Evaluate(node, 0.05f, 0, 0), 1.2f, 1e-5f) << "held between 0.033 and 0.1";
    // The base is (10, 10), so a y of 15 means an offset of 5 from the keys, while the rotation of
    // -6 is read without any base.
    hop->Evaluate(node, 0.134f, 10.0f, 10.0f);
    EXPECT_NEAR(node->get_Y(), 15.0f, 1e-4f) << "the first hop lifts by 5";
    EXPECT_NEAR(node->get_Rotation(), -6.0f, 1e-4f);
    Game::Peep::ResetTracks();
}

}  // namespace GameTests::keyframe_track_tests
