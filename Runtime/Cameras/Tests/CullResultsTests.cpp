/*
 * Runs the real culling jobs on a made-up scene and compares the lists they leave in CullResults
 * with lists computed by a plain loop. The renderers are bare addresses that carry a number, and a
 * client installed for the test derives their type and callback flag from it. Two further tests
 * cover the waiting done when CullResults is destroyed and a light culling call without lights.
 * The tests that schedule jobs create the main job queue first and destroy it last, after the
 * results have gone.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Runtime/Cameras/Scene/CullResults.h"
#include "Runtime/Cameras/Scene/SceneCulling.h"
#include "Runtime/CoreServices/Jobs/BlockRange.h"

namespace cull_results_tests
{
// Renderers are numbers: type = number % 4, "OnWillRenderObject" when the
// number is a multiple of 5.
std::uintptr_t Number(const BaseRenderer& renderer)
{
    return reinterpret_cast<std::uintptr_t>(&renderer) / 16;
}
BaseRenderer* NumberedRenderer(std::uintptr_t number)
{
    // No object stands behind this address, so a numbered renderer may be passed around and
    // compared but not read. Number 10 becomes address 160, which Number turns back into 10;
    // number 0 would be a null pointer, so scenes count from 1.
    return reinterpret_cast<BaseRenderer*>(number * 16);
}

class NumberClient : public RendererSceneClient
{
public:
    // Set returns the client it replaces; the destructor puts that one back, so the global does
    // not keep pointing at a dead test object.
    NumberClient() { m_Previous = g_RendererSceneClient.Set(this); }
    ~NumberClient() override { g_RendererSceneClient.Set(m_Previous); }

    void SetSceneHandle(BaseRenderer&, int) override {}
    int GetSceneHandle(const BaseRenderer&) override { return -1; }
    void BecameVisible(BaseRenderer&) override {}
    void BecameInvisible(BaseRenderer&) override {}
    void AddToScene(BaseRenderer&) override {}
    void StorePreviousMatrix(BaseRenderer&, std::int32_t) override {}
    void ReleaseIntermediateRenderer(IntermediateRenderer&) override {}
    // Computed from the address alone, without shared state, so jobs may ask from several threads
    // at once.
    int GetRendererType(const BaseRenderer& renderer) override { return int(Number(renderer) % 4); }
    bool WantsWillRenderObject(const BaseRenderer& renderer) override { return Number(renderer) % 5 == 0; }
    void SendWillRenderObject(BaseRenderer& renderer) override { sent.push_back(Number(renderer)); }
    void UpdateRenderersBeforeCulling() override {}

    // Filled without a lock, in the order of the calls; SendWillRenderObject must therefore not
    // run on two threads at once.
    std::vector<std::uintptr_t> sent;

private:
    RendererSceneClient* m_Previous = nullptr;
};

// Does nothing: that a callback is registered for type 2 is what makes the culling gather that
// type.
void TypeTwoCallback(Renderer* const*, size_t, Camera&, const Matrix4x4f&) {}

// A scene of `count` nodes numbered 1.. in one visible box.
struct VisibleScene
{
    std::vector<RendererSceneNode> nodes;
    std::vector<AABB> bounds;
    CullingParameters params;

    explicit VisibleScene(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            RendererSceneNode node;
            node.renderer = NumberedRenderer(std::uintptr_t(i + 1));
            nodes.push_back(node);
            bounds.push_back(AABB(Vector3f::zero, Vector3f::one));
        }
    }
};
}  // namespace cull_results_tests

using namespace cull_results_tests;

TEST(CullResults, GathersVisibleRenderersOfTypesWithCallbacks)
{
    for (const int workers : {1, 2})
    {
        CreateMainJobQueue("Cull Results Jobs", "Cull Results Worker", workers);
        // Guards the premise of the test: 1200 renderers are split over three jobs, so the lists
        // below are really joined from several parts.
        EXPECT_EQ(CalculateJobCount(1200, kVisibleListMinRenderersPerJob), 3);
        NumberClient client;
        GetGlobalCallbacks().rendererTypeVisibility[2].Register(&TypeTwoCallback);

        VisibleScene scene(1200);
        SceneCullingInput input;
        input.lists[kCullDynamicRenderers] = {scene.nodes.data(), scene.bounds.data(), 1200};
        {
            CullResults results;
            const int sizes[kSceneCullingListCount] = {0, 1200, 0, 0, 0};
            // The order of these calls matters: the index arrays must have room before culling
            // fills them, and the renderer lists are built from what culling found.
            results.AllocateVisibleIndexArrays(sizes);
            ScheduleSceneCulling(results.fences[kCullFenceRenderers], input, results.sceneCullingOutput, scene.params);
            ScheduleVisibleRendererLists(results, input);
            // Destruction waits for the jobs; the arrays are read before.
            results.WaitForAllFences();

            std::vector<std::uintptr_t> typeTwo, willRender;
            for (BaseRenderer* r : results.visibleRenderersByType[2])
                typeTwo.push_back(Number(*r));
            for (BaseRenderer* r : results.willRenderObjectRenderers)
                willRender.push_back(Number(*r));
            // Ascending numbers, so the comparison also proves that the parts are joined in scene
            // order, whichever job ends first. Type 2 gives 2, 6, 10 up to 1198; the others are 5,
            // 10, 15 up to 1200. Number 10 belongs to both lists.
            std::vector<std::uintptr_t> expectedTypeTwo, expectedWillRender;
            for (std::uintptr_t n = 1; n <= 1200; ++n)
            {
                if (n % 4 == 2)
                    expectedTypeTwo.push_back(n);
                if (n % 5 == 0)
                    expectedWillRender.push_back(n);
            }
            EXPECT_EQ(typeTwo, expectedTypeTwo) << workers;
            EXPECT_EQ(willRender, expectedWillRender) << workers;
            for (int type : {0, 1, 3})
                EXPECT_TRUE(results.visibleRenderersByType[type].empty()) << "type " << type << " has no callbacks";

            SendWillRenderObject(results.willRenderObjectRenderers);
            EXPECT_EQ(client.sent, expectedWillRender);
        }
        // The callback table is global and outlives the test, so the entry has to be taken out
        // again.
        GetGlobalCallbacks().rendererTypeVisibility[2].Unregister(&TypeTwoCallback);
        DestroyMainJobQueue();
    }
}

TEST(CullResults, DestructionWaitsForRunningJobs)
{
    CreateMainJobQueue("Cull Results Jobs", "Cull Results Worker", 2);
    // Static because the jobs are plain functions without captures; it is reset by hand since a
    // static is initialised only once per process.
    static std::atomic<int> s_Finished{0};
    s_Finished = 0;
    {
        CullResults results;
        ScheduleJob(
            results.fences[kCullFenceOther],
            [](void*) {
                // The delay makes it likely that the results are destroyed while the job still
                // runs. The jobs add 1 and 2, so a sum of 3 shows that both were waited for.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                s_Finished += 1;
            },
            nullptr);
        // The snapshot's own job: the last release waits for it.
        ScheduleJob(
            results.GetSharedRendererScene().fence, [](void*) { s_Finished += 2; }, nullptr);
    }
    EXPECT_EQ(s_Finished.load(), 3);
    DestroyMainJobQueue();
}

TEST(CullResults, NoLightsScheduleNoLightCulling)
{
    CullResults results;
    // Set beforehand to show that the call clears stale state even when it schedules nothing.
    results.visibleLights.hasMainLight = true;
    EXPECT_FALSE(ScheduleLightCulling(LightCullingParameters(), results));
    EXPECT_EQ(results.visibleLights.size(), 0u);
    EXPECT_FALSE(results.visibleLights.hasMainLight);
    EXPECT_TRUE(results.fences[kCullFenceLights].IsEmpty()) << "nothing was scheduled";
}
