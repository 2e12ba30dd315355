// Forward light block figures: 1,000 objects in a row, each touched by the
// same 8 point lights (one visible set, a main directional light in front),
// sorted by importance per object beforehand:
// - ForwardLightBlocks/build: BuildForwardLightBlock for every object into
//   one frame buffer (cleared per iteration, so its storage is reused as in
//   a frame), with a per-pixel limit of 2 and vertex and ambient lights on:
//   the classes, the fades, the ambient SH of the lights beyond the vertex
//   lights.
// - ForwardLightBlocks/plainScoring: the anchor, scoring the same 8,000
//   object-light pairs in a plain loop (distance, attenuation, luminance).
// Goal: build at most 3x the anchor per object.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "Runtime/Cameras/Lighting/ForwardLightBlock.h"
#include "Runtime/Cameras/Lighting/LightShaderParameters.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/RenderNode.h"

namespace
{
constexpr int kObjectCount = 1000;
constexpr int kLightCount = 8;

struct Scene
{
    Scene() : lights(kMemDefault)
    {
        SharedLightData* sun = OMBRA_NEW(SharedLightData, kMemDefault)(kMemDefault);
        sun->type = kLightDirectional;
        VisibleLight record;
        MakeDirectionalVisibleLight(*sun, record);
        lights.lights.push_back(record);
        lights.hasMainLight = true;
        ReleaseSharedObject(sun, kMemDefault);
        for (int i = 0; i < kLightCount; ++i)
        {
            SharedLightData* point = OMBRA_NEW(SharedLightData, kMemDefault)(kMemDefault);
            point->range = 20.0f;
            point->finalColor = ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f);
            point->localToWorld.SetTranslate(Vector3f(float(i) * 10.0f, 3.0f, 0.0f));
            const Rectf rects[2];
            MakeLocalVisibleLight(LightCullingParameters(), *point, Vector4f(float(i) * 10.0f, 3.0f, 0.0f, 20.0f),
                                  rects, true, 1.0f, record);
            lights.lights.push_back(record);
            ReleaseSharedObject(point, kMemDefault);
        }
        nodes.resize(kObjectCount);
        candidates.resize(kObjectCount * kLightCount);
        for (int o = 0; o < kObjectCount; ++o)
        {
            nodes[o].worldAABB = AABB(Vector3f(float(o % 80), 0.0f, float(o / 80)), Vector3f(0.5f, 0.5f, 0.5f));
            ForwardLightCandidate* row = &candidates[std::size_t(o) * kLightCount];
            for (int l = 0; l < kLightCount; ++l)
                row[l] = {std::uint32_t(l + 1), Score(nodes[o], lights[std::size_t(l + 1)])};
            std::sort(row, row + kLightCount, [](const ForwardLightCandidate& a, const ForwardLightCandidate& b) {
                return a.importance > b.importance;
            });
        }
        settings.perPixelLimit = 2;
        settings.ambient.AddAmbient(ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
    }

    static float Score(const RenderNode& node, const VisibleLight& light)
    {
        const Vector3f d = light.positionAndRange.xyz() - node.worldAABB.m_Center;
        const float range = light.positionAndRange.w;
        const float attenuation = 1.0f / (1.0f + 25.0f / (range * range) * Dot(d, d));
        return light.importance * attenuation;
    }

    VisibleLightList lights;
    std::vector<RenderNode> nodes;
    std::vector<ForwardLightCandidate> candidates;
    ForwardLightSettings settings;
};

Scene& GetScene()
{
    static Scene s_Scene;
    return s_Scene;
}

void BM_ForwardLightBlocks_build(benchmark::State& state)
{
    Scene& scene = GetScene();
    ForwardLightBlocks blocks(kMemDefault);
    for (auto _ : state)
    {
        blocks.Clear();
        for (int o = 0; o < kObjectCount; ++o)
            benchmark::DoNotOptimize(BuildForwardLightBlock(blocks, &scene.candidates[std::size_t(o) * kLightCount],
                                                            kLightCount, scene.lights, scene.nodes[o], true,
                                                            scene.settings, 0.0f));
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}

void BM_ForwardLightBlocks_plainScoring(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state)
    {
        float total = 0.0f;
        for (int o = 0; o < kObjectCount; ++o)
            for (int l = 0; l < kLightCount; ++l)
                total += Scene::Score(scene.nodes[o], scene.lights[std::size_t(l + 1)]);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
}  // namespace

BENCHMARK(BM_ForwardLightBlocks_build)->Name("ForwardLightBlocks/build");
BENCHMARK(BM_ForwardLightBlocks_plainScoring)->Name("ForwardLightBlocks/plainScoring");

BENCHMARK_MAIN();
