// Tree wind: the gusts' generator, curve sampling, steering, the advance
// (direction, strength, drift, oscillators, output vectors), gusts and their
// chance, the manager's frame over winds, tree-local winds and zones, and its
// place in the player loop.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/CoreServices/MemoryPools/MemoryPool.h"
#include "Runtime/CoreServices/PlayerInterface/PlayerLoopCallbacks.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/MeshRendering/Trees/TreeWind.h"
#include "Runtime/Player/Loop/PlayerLoopOrder.h"

namespace tree_wind_tests
{
// A curve whose point k is a + k b.
TreeWindCurve Linear(float a, float b)
{
    // With a slope of 0 the curve is flat, so what is sampled no longer depends on the strength.
    // Linear(1, 2) runs 1, 3, 5 and so on up to 19 at point 9.
    TreeWindCurve curve;
    for (int k = 0; k < kTreeWindCurvePoints; ++k)
        curve.values[k] = a + float(k) * b;
    return curve;
}

// A calm wind at (1, 0, 0) whose strength follows at once, without gusts.
TreeWind Calm()
{
    // With both responses at 0 a new target is reached without a transition, and with a gust
    // frequency of 0 no gust disturbs the numbers a test expects.
    TreeWind wind;
    wind.params.strengthResponse = 0.0f;
    wind.params.directionResponse = 0.0f;
    wind.params.gustFrequency = 0.0f;
    return wind;
}

TEST(TreeWindRandom, TheFirstDrawsComeFromTheFixedStartState)
{
    TreeWindRandom random;
    // These values pin the sequence itself: a change to the generator's start state or arithmetic
    // shows up here first.
    const float expected[] = {0.58413965f, 0.58408242f, 0.67360693f, 0.76650703f};
    for (float value : expected)
        EXPECT_FLOAT_EQ(random.Next(), value);
    // The process-wide one starts over when reset.
    ResetTreeWindRandom();
    EXPECT_FLOAT_EQ(GetTreeWindRandom().Next(), expected[0]);
    // The process-wide generator is shared, so it is left at its start state for whatever test
    // draws from it next.
    ResetTreeWindRandom();
}

TEST(TreeWindCurves, AStrengthFallsBetweenTwoOfTheTenPoints)
{
    struct Row
    {
        float strength;
        int first;
        int second;
        float fraction;
    };
    // The strength is scaled by 9, the last point's index: 0.5 gives 4.5, so points 4 and 5 with
    // fraction 0.5, and 0.95 gives 8.55. At 1 and above, and below 0, both indices name the end
    // point, so no sample reaches outside the curve.
    const Row rows[] = {{0.5f, 4, 5, 0.5f}, {1.0f, 9, 9, 0.0f},  {1.5f, 9, 9, 0.0f},
                        {0.0f, 0, 1, 0.0f}, {-0.1f, 0, 0, 0.0f}, {0.95f, 8, 9, 0.55f}};
    for (const Row& row : rows)
    {
        const TreeWindSample sample = GetTreeWindSample(row.strength);
        EXPECT_EQ(sample.first, row.first) << row.strength;
        EXPECT_EQ(sample.second, row.second) << row.strength;
        EXPECT_NEAR(sample.fraction, row.fraction, 1e-5f) << row.strength;
    }
    // Points 4 and 5 hold 9 and 11, and half way between them is 10.
    EXPECT_FLOAT_EQ(SampleTreeWindCurve(Linear(1.0f, 2.0f), GetTreeWindSample(0.5f)), 10.0f);
    EXPECT_FLOAT_EQ(SampleTreeWindCurve(Linear(1.0f, 2.0f), GetTreeWindSample(1.0f)), 19.0f);
}

// The time a change takes is not proportional to its size: a quarter turn is half a reversal and
// half a strength is half the full range, yet both take three quarters of their response.
TEST(TreeWindSteering, ChangesLastTheirShareOfTheResponse)
{
    struct Row
    {
        const char* name;
        Vector3f direction;
        float strength;
        double directionEnd;  // -1: no change
        // As with directionEnd, -1 stands for no change. The other rows spell out the start time 2
        // plus the time the change takes.
        double strengthEnd;
    };
    const Row rows[] = {
        {"a reversal takes the whole direction response", {-1, 0, 0}, 0.0f, 2.0 + 4.0, -1.0},
        {"a quarter turn three quarters of it", {0, 0, 1}, 0.0f, 2.0 + 3.0, -1.0},
        {"the same direction is no change", {1, 0, 0}, 0.0f, -1.0, -1.0},
        {"a strength of 1 from 0 the whole strength response", {1, 0, 0}, 1.0f, -1.0, 2.0 + 8.0},
        {"half a strength three quarters of it", {1, 0, 0}, 0.5f, -1.0, 2.0 + 6.0},
    };
    for (const Row& row : rows)
    {
        // A fresh wind points along (1, 0, 0) with strength 0, so each row's change is measured
        // from there.
        TreeWind wind;
        wind.params.directionResponse = 4.0f;
        wind.params.strengthResponse = 8.0f;
        // SetTarget takes no time argument; a change starts at the time of the last update, which
        // is why the expected ends are counted from 2.
        wind.state.lastUpdateTime = 2.0;
        wind.SetTarget(row.direction, row.strength);
        if (row.directionEnd < 0.0)
            EXPECT_EQ(wind.state.directionChangeEnd, 0.0) << row.name;
        else
        {
            EXPECT_DOUBLE_EQ(wind.state.directionChangeStart, 2.0) << row.name;
            EXPECT_NEAR(wind.state.directionChangeEnd, row.directionEnd, 1e-6) << row.name;
        }
        if (row.strengthEnd < 0.0)
            EXPECT_EQ(wind.state.strengthChangeEnd, 0.0) << row.name;
        else
            EXPECT_NEAR(wind.state.strengthChangeEnd, row.strengthEnd, 1e-6) << row.name;
    }

    // A reversal turns through the mid direction rather than through zero.
    TreeWind wind;
    wind.params.directionResponse = 4.0f;
    wind.state.lastUpdateTime = 0.0;
    // From (1, 0, 0) to (0, 0, 1) is a quarter turn, taking 3 of the response's 4 seconds, so time
    // 2 falls inside the change and time 10 after it.
    wind.SetTarget(Vector3f(0, 0, 1), 0.0f);
    wind.Advance(true, 2.0);
    // A plain blend of two perpendicular unit vectors is shorter than 1, so the unit length shows
    // that the direction is normalised on the way.
    EXPECT_NEAR(Magnitude(wind.state.direction), 1.0f, 1e-5f);
    EXPECT_GT(wind.state.direction.x, 0.0f);
    EXPECT_GT(wind.state.direction.z, 0.0f);
    wind.Advance(true, 10.0);
    EXPECT_NEAR(wind.state.direction.z, 1.0f, 1e-5f);
}

TEST(TreeWindAdvance, TheOutputVectorsFollowTheSampledCurves)
{
    TreeWind wind = Calm();
    // Oscillator k runs at frequency k whatever the strength. After one second its phase is k, so
    // a value in an output vector tells which oscillator it came from.
    for (int k = 0; k < kTreeWindOscillators; ++k)
        wind.params.oscillatorFrequencies[k] = Linear(float(k), 0.0f);
    // Strength 0.5 samples this curve between points 4 and 5, which gives the 4.5 expected in
    // global.y.
    wind.params.global = Linear(0.0f, 1.0f);
    wind.params.globalDivisor = 4.0f;
    wind.params.globalValue = 0.25f;
    wind.params.branch1.adherence = Linear(1.0f, 0.0f);
    wind.params.branch2.adherence = Linear(1.0f, 0.0f);
    wind.params.scale = 3.0f;
    wind.params.options[3] = 1;
    wind.params.leaf1.twitchFactor = 0.5f;
    wind.params.driftRate = 2.0f;
    wind.params.anchorBase = Vector3f(0, 1, 0);
    wind.params.anchorDistance = 1.0f;
    // Without an earlier update time the advance to 1 would have no step, and the phases and the
    // drift would stay at 0.
    wind.state.lastUpdateTime = 0.0;
    wind.SetTarget(Vector3f(1, 0, 0), 0.5f);
    wind.Advance(true, 1.0);

    EXPECT_FLOAT_EQ(wind.state.strength, 0.5f);
    const Vector4f vector = wind.GetVector(kTreeWindVector);
    EXPECT_EQ(vector, Vector4f(1, 0, 0, 0.5f));
    // Phase k grew by one second times frequency k.
    const Vector4f global = wind.GetVector(kTreeWindGlobal);
    EXPECT_FLOAT_EQ(global.x, 0.0f);
    EXPECT_FLOAT_EQ(global.y, 4.5f);
    EXPECT_FLOAT_EQ(global.z, 0.25f);
    EXPECT_FLOAT_EQ(global.w, 0.25f);
    EXPECT_FLOAT_EQ(wind.GetVector(kTreeWindBranch).x, 1.0f);
    EXPECT_FLOAT_EQ(wind.GetVector(kTreeWindFrondRipple).x, 9.0f);
    // Option 4 scales branch level 1's adherence, level 2's stays.
    EXPECT_FLOAT_EQ(wind.GetVector(kTreeWindBranchAdherences).y, 3.0f);
    EXPECT_FLOAT_EQ(wind.GetVector(kTreeWindBranchAdherences).z, 1.0f);
    // The twitch: 10 x factor / the sampled frequency 5.
    EXPECT_FLOAT_EQ(wind.GetVector(kTreeWindLeaf1Twitch).y, 1.0f);
    // The z components carry the phases of oscillators 5 and 8, the same two whose frequencies
    // divide the twitch factors.
    EXPECT_FLOAT_EQ(wind.GetVector(kTreeWindLeaf1Twitch).z, 5.0f);
    EXPECT_FLOAT_EQ(wind.GetVector(kTreeWindLeaf2Twitch).z, 8.0f);
    // The anchor: the base plus the wind's direction times scale and distance.
    const Vector3f anchor = wind.ComputeBranchAnchor();
    // Scale 3 times distance 1 moves the base (0, 1, 0) three units along x.
    EXPECT_EQ(anchor, Vector3f(3, 1, 0));
    const float length = std::sqrt(10.0f);
    // The vector splits the anchor into a unit direction in xyz and its length in w, here the root
    // of 9 + 1.
    const Vector4f anchorVector = wind.GetVector(kTreeWindBranchAnchor);
    EXPECT_FLOAT_EQ(anchorVector.x, 3.0f / length);
    EXPECT_FLOAT_EQ(anchorVector.w, length);
    // One second at drift rate 2 and strength 0.5 along x comes to 1.
    EXPECT_FLOAT_EQ(wind.state.drift[0], 1.0f);

    // A frequency below the guard gives no twitch.
    wind.params.oscillatorFrequencies[5] = Linear(1e-8f, 0.0f);
    wind.Advance(true, 2.0);
    EXPECT_EQ(wind.GetVector(kTreeWindLeaf1Twitch).y, 0.0f);
    EXPECT_EQ(wind.GetVector(kTreeWindLeaf2Twitch).y, 10.0f * wind.params.leaf2.twitchFactor / 8.0f);
}

TEST(TreeWindAdvance, TheSameTimeTwiceAdvancesNothing)
{
    TreeWind wind = Calm();
    wind.params.gustFrequency = 100.0f;
    wind.params.driftRate = 1.0f;
    wind.params.oscillatorFrequencies[0] = Linear(1.0f, 0.0f);
    wind.state.lastUpdateTime = 0.0;
    wind.SetTarget(Vector3f(1, 0, 0), 0.5f);
    wind.Advance(true, 1.0);
    // A copy, since the second advance works on wind.state itself.
    const TreeWindState before = wind.state;
    wind.Advance(true, 1.0);
    EXPECT_EQ(wind.state.oscillatorPhases[0], before.oscillatorPhases[0]);
    EXPECT_EQ(wind.state.drift[0], before.drift[0]);
    EXPECT_EQ(wind.state.gustStartTime, before.gustStartTime);
    // Never updated: the first advance has no step at all.
    TreeWind fresh = Calm();
    fresh.params.oscillatorFrequencies[0] = Linear(1.0f, 0.0f);
    // The first advance only records the time. Were the step counted from 0, the phase would jump
    // to 5 at once.
    fresh.Advance(true, 5.0);
    EXPECT_EQ(fresh.state.oscillatorPhases[0], 0.0f);
    EXPECT_EQ(fresh.state.lastUpdateTime, 5.0);
}

TEST(TreeWindGusts, TheGustFrequencyIsTheChancePerUpdate)
{
    struct Row
    {
        float frequency;
        int starts;  // over ten eligible updates
    };
    // Only the two ends of the range are used, 0 for never and 100 for every eligible update, so
    // the counts do not depend on the numbers drawn.
    const Row rows[] = {{0.0f, 0}, {100.0f, 10}};
    for (const Row& row : rows)
    {
        ResetTreeWindRandom();
        TreeWind wind = Calm();
        wind.params.gustFrequency = row.frequency;
        wind.params.gustStrength[0] = wind.params.gustStrength[1] = 0.25f;
        // With a duration of 0 and Calm's strength response of 0 a gust is over by the next
        // update, which leaves all ten updates eligible for a new one.
        wind.params.gustDuration[0] = wind.params.gustDuration[1] = 0.0f;
        wind.state.lastUpdateTime = 0.0;
        int starts = 0;
        for (int update = 1; update <= 10; ++update)
        {
            const double time = double(update);
            wind.Advance(true, time);
            // The start time equals the current time only if the gust began in this very update.
            starts += wind.state.gustStartTime == time ? 1 : 0;
        }
        EXPECT_EQ(starts, row.starts) << row.frequency;
    }
    ResetTreeWindRandom();
}

TEST(TreeWindGusts, AGustNeverTakesTheStrengthPastOne)
{
    ResetTreeWindRandom();
    TreeWind wind = Calm();
    wind.params.gustFrequency = 100.0f;
    wind.params.strengthResponse = 1.0f;
    wind.params.gustStrength[0] = wind.params.gustStrength[1] = 0.9f;
    wind.params.gustDuration[0] = wind.params.gustDuration[1] = 10.0f;
    // Current, target and start strength agree, so no strength change is under way and only the
    // gust moves the sum.
    wind.state.strength = wind.state.targetStrength = wind.state.startStrength = 0.6f;
    wind.state.lastUpdateTime = 0.0;
    wind.UpdateGust(1.0, 1.0);
    // A gust of 0.9 on top of 0.6 would reach 1.5; its target is cut to the 0.4 that is left below
    // 1.
    EXPECT_NEAR(wind.state.gustTarget, 0.4, 1e-6);
    EXPECT_EQ(wind.state.gustStartTime, 1.0);
    EXPECT_GT(wind.state.gustRiseEnd, 1.0);
    EXPECT_NEAR(wind.state.gustHoldEnd, wind.state.gustRiseEnd + 10.0, 1e-9);
    // Steps of one half up to 30 cover the rise and the hold of 10 and go on well beyond the
    // hold's end.
    for (double time = 1.0; time < 30.0; time += 0.5)
    {
        wind.UpdateGust(time, 0.0);
        EXPECT_LE(wind.state.strength + wind.state.gustValue, 1.0f + 1e-6f) << time;
    }
    ResetTreeWindRandom();
}

// Brings up the engine as far as the graphics device and gives each test a manager of its own.
// m_Startup is a member, so it is constructed before SetUp and destroyed after TearDown: the
// manager lives entirely within the started services.
class TreeWindManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Startup.Succeeded());
        CreateTreeWindManager();
        manager = GetTreeWindManager();
    }
    void TearDown() override { DestroyTreeWindManager(); }

    // Has to be fetched again whenever a test destroys and creates the manager, as the old pointer
    // then dangles.
    TreeWindManager* manager = nullptr;

private:
    StartupScope m_Startup{StartupStep::GraphicsDevice};
};

TEST_F(TreeWindManagerTest, ItTakesStep53OfThePlayerLoopAndItsPool)
{
    ASSERT_NE(manager, nullptr);
    EXPECT_NE(GetPlayerLoopCallbacks().steps[PlayerLoopSlot::TreeWindUpdate], nullptr);
    ASSERT_NE(GetTreeLocalWindPool(), nullptr);
    // Each local wind has to fit into one block of the pool.
    EXPECT_GE(GetTreeLocalWindPool()->GetBlockSize(), int(sizeof(TreeLocalWind)));
    // Over empty lists the step does nothing but keep the time.
    GetPlayerLoopCallbacks().steps[PlayerLoopSlot::TreeWindUpdate]();
    // The two wind qualities' property layouts differ.
    EXPECT_NE(manager->GetWindPropertyLayoutHash(false), manager->GetWindPropertyLayoutHash(true));
    DestroyTreeWindManager();
    // The slot must be emptied along with the manager, or the player loop would go on calling a
    // step whose manager is gone.
    EXPECT_EQ(GetPlayerLoopCallbacks().steps[PlayerLoopSlot::TreeWindUpdate], nullptr);
    EXPECT_EQ(GetTreeWindManager(), nullptr);
    // TearDown destroys the manager once more, so the test puts one back.
    CreateTreeWindManager();
    manager = GetTreeWindManager();
}

TEST_F(TreeWindManagerTest, WindsAdvanceOnlyInFramesTheirUpdateWasAskedFor)
{
    TreeWind asked = Calm();
    TreeWind idle = Calm();
    asked.params.oscillatorFrequencies[0] = Linear(1.0f, 0.0f);
    idle.params.oscillatorFrequencies[0] = Linear(1.0f, 0.0f);
    manager->AddWind(asked);
    manager->AddWind(idle);
    // The first update only gives both winds a last update time, so that the next one has a step
    // of exactly one second.
    manager->Update(1.0);
    manager->RequestUpdate(asked);
    manager->Update(2.0);
    // An idle wind still keeps the time. A later request then advances it by one frame, not by all
    // the time it was idle.
    EXPECT_EQ(idle.state.lastUpdateTime, 2.0);
    EXPECT_EQ(idle.state.oscillatorPhases[0], 0.0f);
    EXPECT_EQ(asked.state.lastUpdateTime, 2.0);
    EXPECT_FLOAT_EQ(asked.state.oscillatorPhases[0], 1.0f);
    // No zones: no global wind; a wind keeps its direction at strength 0.
    EXPECT_EQ(manager->GetGlobalWind(), Vector3f(0, 0, 0));
    EXPECT_EQ(asked.state.targetDirection, Vector3f(1, 0, 0));
    EXPECT_EQ(asked.state.targetStrength, 0.0f);
    // The request is used up.
    manager->Update(3.0);
    EXPECT_FLOAT_EQ(asked.state.oscillatorPhases[0], 1.0f);
    // The manager works on the test's own objects, not on copies, so they must be taken out before
    // they go out of scope.
    manager->RemoveWind(asked);
    manager->RemoveWind(idle);
}

TEST_F(TreeWindManagerTest, ZonesSteerWindsTowardsTheirSum)
{
    dynamic_array<WindZoneState>& zones = manager->GetWindZones();
    WindZoneState directional;
    // The length 2 must not count: each of the two zones adds windMain 0.5 along z, together (0,
    // 0, 1).
    directional.forward = Vector3f(0, 0, 2);
    directional.windMain = 0.5f;
    zones.push_back(directional);
    zones.push_back(directional);
    WindZoneState spherical;
    spherical.mode = 1;
    spherical.position = Vector3f(10, 0, 0);
    spherical.radius = 5.0f;
    spherical.windMain = 0.25f;
    zones.push_back(spherical);

    TreeWind wind = Calm();
    manager->AddWind(wind);
    manager->RequestUpdate(wind);
    manager->Update(1.0);
    // The spherical zone is left out of the global wind, since its push depends on where a tree
    // stands.
    EXPECT_EQ(manager->GetGlobalWind(), Vector3f(0, 0, 1));
    EXPECT_EQ(wind.state.targetDirection, Vector3f(0, 0, 1));
    EXPECT_FLOAT_EQ(wind.state.targetStrength, 1.0f);

    // A tree inside the spherical zone gets its push too: from the zone
    // towards the tree raised by half its size.
    TreeLocalWind* inside = manager->AddLocalWind(Vector3f(10, 0, 2), 6.0f);
    TreeLocalWind* outside = manager->AddLocalWind(Vector3f(30, 0, 0), 6.0f);
    ASSERT_NE(inside, nullptr);
    inside->updateRequested = outside->updateRequested = true;
    manager->Update(2.0);
    // The push has the zone's full windMain of 0.25, without falloff towards the radius. The sum
    // is about 1.16 long, so a target strength may exceed 1.
    const Vector3f push = Vector3f(0, 3, 2) / std::sqrt(13.0f) * 0.25f;
    const Vector3f expected = Vector3f(0, 0, 1) + push;
    EXPECT_NEAR(inside->wind.state.targetStrength, Magnitude(expected), 1e-5f);
    EXPECT_NEAR(inside->wind.state.targetDirection.y, expected.y / Magnitude(expected), 1e-5f);
    EXPECT_EQ(outside->wind.state.targetDirection, Vector3f(0, 0, 1));
    // A local wind carries its request as a flag of its own, which the update clears.
    EXPECT_FALSE(inside->updateRequested);
    manager->RemoveLocalWind(outside);
    manager->RemoveWind(wind);
}
}  // namespace tree_wind_tests
