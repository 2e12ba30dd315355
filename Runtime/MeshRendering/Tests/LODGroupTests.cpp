// LOD groups: the relative value of a camera, the selection of one group's
// levels and fades (fade widths, fades within a level's range, animated
// cross-fades, the fade-out to culled), the per-camera states with their
// refresh and expiry, the quality settings' seam, and renderer fade factors.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/MeshRendering/LOD/LODGroupManager.h"
#include "Runtime/Player/Settings/QualitySettings.h"

namespace lod_group_tests
{
// Checks the choice of LOD levels both directly and through the manager. Some tests hand plain
// values to SelectLODGroupLevel and CalculateLODFade, while others go through an LODGroupManager,
// whose per-camera results depend on time. That time is the value kept here: a test passes
// ReadLODNow to SetClock and then moves the value by hand, and it carries over from one test to
// the next. A state is a bit set in which bit n stands for level n and the bit after the last
// level for culled. When two bits are set, the one fade value is the weight of the lower bit.
double g_LODNow = 0.0;
double ReadLODNow()
{
    return g_LODNow;
}

// A group with these thresholds, each level fading `fade` wide (or tagged).
LODGroupData Group(std::vector<float> thresholds, std::vector<uint32_t> fades, float cull = 100.0f)
{
    LODGroupData group;
    group.levelCount = int32_t(thresholds.size());
    group.cullThreshold = cull;
    for (size_t i = 0; i < thresholds.size(); ++i)
    {
        group.thresholds[i] = thresholds[i];
        // The loop runs over the thresholds, so fades must hold at least as many entries; a
        // shorter list would be read past its end.
        group.fadeSettings[i] = fades[i];
    }
    return group;
}

const uint32_t kWidth2 = LODFadeWidth(2.0f);

// Stand-in cameras: only their addresses are compared.
const Camera* CameraAt(int index)
{
    // Static storage keeps the addresses the same for the whole run, so CameraAt(1) names the same
    // camera in every call. The objects are plain ints: the pointers may be compared but not
    // dereferenced, and index must stay within 0 to 3.
    static int s_Cameras[4];
    return reinterpret_cast<const Camera*>(&s_Cameras[index]);
}

TEST(LODGroups, APerspectiveCameraScalesWithDistanceAndBias)
{
    LODCameraParameters camera;
    camera.fieldOfView = 60.0f;
    // Half of 60 degrees is pi / 6, so the scale is 2 * tan(30 degrees) = 1.1547. The bias divides
    // it: a bias of 2 gives 0.57735.
    EXPECT_NEAR(ComputeLODRelativeScale(camera, 1.0f), 2.0f * std::tan(3.14159265f / 6.0f), 1e-5f);
    EXPECT_NEAR(ComputeLODRelativeScale(camera, 1.0f), 1.1547f, 1e-4f);
    EXPECT_NEAR(ComputeLODRelativeScale(camera, 2.0f), 0.57735f, 1e-4f);
    camera.orthographic = true;
    camera.orthographicSize = 3.0f;
    // An orthographic camera uses twice its size and ignores the field of view: 2 * 3 / 0.5 = 12.
    EXPECT_FLOAT_EQ(ComputeLODRelativeScale(camera, 0.5f), 12.0f);

    // A group ten units away is selected with v = 11.547: level 1 of (5, 20).
    LODGroupManager manager;
    manager.SetClock(&ReadLODNow);
    LODGroupData group = Group({5.0f, 11.6f}, {kWidth2, kWidth2});
    // The distance of 10 times the scale of 1.1547 gives the value 11.547. It lies just under the
    // second threshold, so the result falls into the fade at the end of level 1.
    group.referencePoint = Vector3f(0.0f, 0.0f, 10.0f);
    manager.AddGroup(group);
    // The camera was made orthographic above; without this the distance would not count.
    camera.orthographic = false;
    const CameraLODData data = manager.GetCameraLODData(camera, CameraAt(0), 0.0f);
    // The manager holds its own entry 0, so a single added group makes two.
    ASSERT_EQ(data.count, 2);
    // d = 11.6 - 11.547 = 0.053 below the width 2: levels 1 and "culled" (2).
    EXPECT_EQ(data.states[1], 0b110);
    EXPECT_NEAR(data.fades[1], (11.6f - 11.547005f) / 2.0f, 1e-4f);
}

TEST(LODGroups, ALevelIsChosenByItsThresholdAndFadesByItsSetting)
{
    // The previous state and fade are inputs as well as the start of the result, since animated
    // fades continue from them. The width rows give the same result whatever came before.
    struct Row
    {
        const char* name;
        LODGroupData group;
        float value;
        int startLevel;
        uint16_t previous;
        float previousFade;
        float step;
        uint16_t state;
        float fade;
    };
    // Forced levels are a bit set too: 2 is 0b10, level 1, although the value 2 alone would choose
    // level 0.
    LODGroupData forced = Group({5.0f, 20.0f}, {kWidth2, kWidth2});
    forced.forcedLevels = 2;
    LODGroupData withinRange = Group({5.0f, 20.0f}, {kLODFadeWithinRange, kLODFadeWithinRange});
    // Level 0 has no threshold before it, so its range begins here: it runs from 1 to 5, and value
    // 3 is half way. Level 1 runs from 5 to 20, where 12.5 is half way.
    withinRange.rangeStart = 1.0f;
    // With width 2, value 4.5 is 0.5 below the threshold 5, which gives 0.5 / 2 = 0.25 and both
    // levels. Value 19 is 1 below 20, giving 0.5 with the culled bit 2 as the partner.
    const LODGroupData widths = Group({5.0f, 20.0f}, {kWidth2, kWidth2}, 30.0f);
    const LODGroupData animated = Group({5.0f, 20.0f}, {kLODAnimatedCrossFade, kLODAnimatedCrossFade}, 30.0f);
    const LODGroupData animatedBack = Group(
        {5.0f, 20.0f}, {kLODAnimatedCrossFade | kLODCrossFadeBackBit, kLODAnimatedCrossFade | kLODCrossFadeBackBit});
    // An animated fade moves by the step towards the new level. If that level is the lower bit,
    // the fade rises, 0.5 + 0.25 = 0.75, and 0.8 + 0.25 passes 1 and leaves the new level alone.
    // If it is the higher bit, or culled, the fade starts at 1 and falls, and 0.2 - 0.25 ends it.
    // A step of 0 switches at once.
    const Row rows[] = {
        {"v 2: level 0 alone (d 3)", widths, 2.0f, 0, 0, 0.0f, 0.1f, 0b01, 0.0f},
        {"v 4.5: levels 0 and 1 at 0.25", widths, 4.5f, 0, 0, 0.0f, 0.1f, 0b11, 0.25f},
        {"v 10: level 1 alone", widths, 10.0f, 0, 0, 0.0f, 0.1f, 0b10, 0.0f},
        {"v 19: level 1 fading to culled", widths, 19.0f, 0, 0, 0.0f, 0.1f, 0b110, 0.5f},
        {"v 25: above every threshold", widths, 25.0f, 0, 0, 0.0f, 0.1f, 0, 0.0f},
        {"v 30: culled", widths, 30.0f, 0, 0b10, 0.0f, 0.1f, 0, 0.0f},
        {"forced levels 2 whatever v", forced, 2.0f, 0, 0, 0.0f, 0.1f, 2, 0.0f},
        {"a maximum level of 1 skips level 0", widths, 2.0f, 1, 0, 0.0f, 0.1f, 0b10, 0.0f},
        {"a maximum level past the levels culls", widths, 2.0f, 2, 0, 0.0f, 0.1f, 0, 0.0f},
        {"within level 0's range", withinRange, 3.0f, 0, 0, 0.0f, 0.1f, 0b01, 0.5f},
        {"within level 1's range", withinRange, 12.5f, 0, 0, 0.0f, 0.1f, 0b10, 0.5f},
        {"animated: the next level starts fading in", animated, 2.0f, 0, 0b10, 0.0f, 0.25f, 0b11, 0.0f},
        {"animated: the fade goes on", animated, 2.0f, 0, 0b11, 0.5f, 0.25f, 0b11, 0.75f},
        {"animated: the fade completes", animated, 2.0f, 0, 0b11, 0.8f, 0.25f, 0b01, 0.0f},
        {"animated without time passing", animated, 2.0f, 0, 0b10, 0.0f, 0.0f, 0b01, 0.0f},
        {"animated back: from the previous level", animatedBack, 10.0f, 0, 0b01, 0.0f, 0.25f, 0b11, 1.0f},
        {"animated back: the fade goes down", animatedBack, 10.0f, 0, 0b11, 1.0f, 0.25f, 0b11, 0.75f},
        {"animated, culled: the last level starts fading out", animated, 30.0f, 0, 0b10, 0.0f, 0.25f, 0b110, 1.0f},
        {"animated, culled: fading out", animated, 30.0f, 0, 0b110, 0.5f, 0.25f, 0b110, 0.25f},
        {"animated, culled: gone", animated, 30.0f, 0, 0b110, 0.2f, 0.25f, 0b100, 0.0f},
        {"animated, culled without time passing", animated, 30.0f, 0, 0b10, 0.0f, 0.0f, 0b100, 0.0f},
    };
    for (const Row& row : rows)
    {
        // SelectLODGroupLevel reads and overwrites both variables, so they are copied out of the
        // constant row.
        uint16_t state = row.previous;
        float fade = row.previousFade;
        // The mask is the bit of the start level, so the two arguments must agree.
        const uint32_t mask = 1u << row.startLevel;
        SelectLODGroupLevel(row.group, row.value, row.startLevel, mask, row.step, state, fade);
        EXPECT_EQ(state, row.state) << row.name;
        EXPECT_NEAR(fade, row.fade, 1e-5f) << row.name;
    }
}

// The culled bit comes after the last level, so eight levels need bit 8, which a one-byte state
// could not hold.
TEST(LODGroups, EightLevelsFadeTheLastOneOutThroughBitEight)
{
    std::vector<float> thresholds;
    std::vector<uint32_t> fades;
    for (int i = 0; i < kMaximumLODLevels; ++i)
    {
        thresholds.push_back(float(i + 1));
        fades.push_back(kLODAnimatedCrossFade);
    }
    const LODGroupData group = Group(thresholds, fades, 8.0f);
    uint16_t state = 1u << 7;
    float fade = 0.0f;
    // Value 9 is beyond the last threshold and the cull threshold, both 8. Level 7 was shown, so
    // it stays for now, with the fade starting at 1.
    SelectLODGroupLevel(group, 9.0f, 0, 1, 0.25f, state, fade);
    EXPECT_EQ(state, (1u << 7) | (1u << 8));
    EXPECT_FLOAT_EQ(fade, 1.0f);
}

TEST(LODGroups, CameraStatesAreRefreshedEveryMillisecondAndDroppedWhenIdle)
{
    LODGroupManager manager;
    manager.SetClock(&ReadLODNow);
    g_LODNow = 10.0;
    LODCameraParameters camera;

    // Only entry 0: nothing to select, its fade stays 0.
    CameraLODData data = manager.GetCameraLODData(camera, CameraAt(0), 0.016f);
    ASSERT_EQ(data.count, 1);
    EXPECT_EQ(data.states[0], 0);
    EXPECT_EQ(data.fades[0], 0.0f);

    LODGroupData group = Group({5.0f, 20.0f}, {kWidth2, kWidth2});
    // A forced level makes the state independent of the camera's distance, so a changed state can
    // come only from a refresh.
    group.forcedLevels = 1;
    const int index = manager.AddGroup(group);
    EXPECT_EQ(index, 1);
    // Two milliseconds make the stored result stale; within the first one, the result without the
    // new group would come back.
    g_LODNow += 0.002;
    data = manager.GetCameraLODData(camera, CameraAt(0), 0.016f);
    ASSERT_EQ(data.count, 2);
    EXPECT_EQ(data.states[1], 1);

    // A second culling within the millisecond computes nothing new.
    manager.GetGroup(index).forcedLevels = 2;
    g_LODNow += 0.0005;
    EXPECT_EQ(manager.GetCameraLODData(camera, CameraAt(0), 0.016f).states[1], 1);
    // Now 1.5 ms have passed since the last computation, so the changed forced level is taken up.
    g_LODNow += 0.001;
    EXPECT_EQ(manager.GetCameraLODData(camera, CameraAt(0), 0.016f).states[1], 2);

    // States of cameras unused for more than half a second go; a removed
    // camera's at once.
    manager.GetCameraLODData(camera, CameraAt(1), 0.016f);
    manager.GetCameraLODData(camera, CameraAt(2), 0.016f);
    EXPECT_EQ(manager.GetCameraStateCount(), 3u);
    // Only camera 1 is used again after this step. At the collection cameras 0 and 2 have been
    // idle for 0.6 s and go, while camera 1, idle for 0.2 s, stays.
    g_LODNow += 0.4;
    manager.GetCameraLODData(camera, CameraAt(1), 0.016f);
    g_LODNow += 0.2;
    manager.GarbageCollectCameraStates();
    EXPECT_EQ(manager.GetCameraStateCount(), 1u);
    manager.RemoveCamera(CameraAt(1));
    EXPECT_EQ(manager.GetCameraStateCount(), 0u);
}

TEST(LODGroups, TheProcessWideManagerTakesTheQualitySettingsAndEntryZeroOfTheSystems)
{
    // The manager is one per process, so this test needs a start without one and must destroy its
    // own at the end.
    ASSERT_EQ(GetLODGroupManager(), nullptr);
    CreateLODGroupManager();
    LODGroupManager* manager = GetLODGroupManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_FLOAT_EQ(manager->GetLODBias(), 1.0f);
    EXPECT_EQ(manager->GetMaximumLODLevel(), 0);
    EXPECT_FLOAT_EQ(manager->GetCrossFadeDuration(), 0.5f);
    ASSERT_TRUE(g_QualityLODTargets.IsInstalled());
    // Calls the installed function as the quality settings would, with a bias and a maximum level;
    // both must arrive in the manager.
    g_QualityLODTargets.Get()(0.7f, 2);
    EXPECT_FLOAT_EQ(manager->GetLODBias(), 0.7f);
    EXPECT_EQ(manager->GetMaximumLODLevel(), 2);

    dynamic_array<LODGroupManager*> systems(kMemTempAlloc);
    // The two null entries show that collecting replaces the list's contents instead of adding to
    // them.
    systems.push_back(nullptr);
    systems.push_back(nullptr);
    CollectLODSystems(CameraAt(0), systems, 0);
    ASSERT_EQ(systems.size(), 1u);
    EXPECT_EQ(manager->GetSystemIndex(), 0);
    EXPECT_EQ(systems[0], manager);

    DestroyLODGroupManager();
    EXPECT_EQ(GetLODGroupManager(), nullptr);
    EXPECT_FALSE(g_QualityLODTargets.IsInstalled());
    // The list still holds the destroyed manager here; collecting without a manager must empty it.
    CollectLODSystems(CameraAt(0), systems, 0);
    EXPECT_TRUE(systems.empty());
}

TEST(LODGroups, ARenderersFadeFollowsItsLevelsInTheGroupsState)
{
    struct Row
    {
        uint32_t renderer;
        uint32_t state;
        float fade;
        float expected;
    };
    // With two levels shown, a renderer in the lower one gets the fade and one in the upper gets
    // the rest, 1 - 0.3 = 0.7. Values at 0, one half and 1 are moved by 0.001. With one level
    // shown the sign is negative, which tells the two kinds of fade apart.
    const Row rows[] = {
        {0b0010, 0b0110, 0.3f, 0.3f},    // the lower of the two levels
        {0b0100, 0b0110, 0.3f, 0.7f},    // the upper one
        {0b0010, 0b0110, 0.5f, 0.499f},  // kept off one half
        {0b0010, 0b0110, 0.0f, 0.001f},  // and off the ends
        {0b0010, 0b0110, 0.9999f, 0.999f}, {0b0010, 0b0110, 0.75f, 0.75f},
        {0b0001, 0b0001, 0.25f, -0.25f},  // one level fading
        {0b0110, 0b0110, 0.3f, 0.0f},     // in both levels: no fade
        {0b0001, 0b0111, 0.3f, 0.0f},     // three levels
        {0b0001, 0b0000, 0.3f, 0.0f},     // nothing shown
    };
    // The tolerance of 1e-6 is far below the 0.001 shift, so 0.5 would not pass for 0.499.
    for (const Row& row : rows)
        EXPECT_NEAR(CalculateLODFade(row.renderer, row.state, row.fade), row.expected, 1e-6f)
            << row.renderer << " in " << row.state << " at " << row.fade;
}
}  // namespace lod_group_tests
