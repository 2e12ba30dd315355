// Preparing render nodes for visible mesh renderers, as the node queue does
// after culling:
// - RenderNodePrepare/<renderers>/<jobs>/<materials>: 5,000 mesh renderers
//   (an uploaded quad mesh each; no material, or one shared material that
//   is not built, which the jobs defer) turned into nodes by the kind's job
//   preparation, the range cut into <jobs> equal blocks run on the job
//   system; compare the 4-job rows with the 1-job rows of the same run. The
//   nodes are released outside the timed part; "deferred" counts the items
//   left for the main thread per iteration.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "Benchmarks/MeshRendering/MeshBenchmarkSupport.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/MemoryPools/PageAllocator.h"
#include "Runtime/MeshRendering/Mesh/Mesh.h"
#include "Runtime/MeshRendering/Renderer/MeshFilter.h"
#include "Runtime/MeshRendering/Renderer/MeshRenderer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/Player/Objects/GameObjectUtility.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/Material/SharedMaterialData.h"

namespace
{
// One block of the build: its own node range and node memory.
class BlockJob : public RenderNodeBuildJob
{
public:
    BlockJob(RenderNode* nodes, PageAllocator& pages) : m_Nodes(nodes) { m_Memory.Init(&pages); }
    RenderNode* GetNodes() override { return m_Nodes; }
    PageBlock& GetNodeMemory() override { return m_Memory; }
    void* GetTypeData(int) override { return nullptr; }
    void DeferRenderNode(const RenderNodeSourceItem&) override { ++deferred; }
    bool WantsLightProbes() const override { return false; }

    const RenderNodeSourceItem* items = nullptr;
    uint32_t count = 0;
    uint32_t start = 0;
    int deferred = 0;

private:
    RenderNode* m_Nodes;
    PageBlock m_Memory;
};

void RunBlock(void* userData, uint32_t index)
{
    BlockJob& job = static_cast<BlockJob**>(userData)[0][index];
    job.outputIndex = job.start;
    PrepareMeshRenderNodes(job, job.items + job.start, job.count);
}

void RenderNodePrepare(benchmark::State& state)
{
    MeshBenchmarkEngine engine;
    const uint32_t renderers = uint32_t(state.range(0));
    const uint32_t jobs = uint32_t(state.range(1));

    Material* material = Material::CreateEmpty();
    // Without a shader the material never builds: every job finds it not
    // ready and defers the item (the row measures the lookups that decide so).
    ReleaseSharedMaterialData(material->AcquireSharedMaterialData());

    static const char* const kComponents[] = {"Transform", "MeshFilter", "MeshRenderer", nullptr};
    std::vector<RenderNodeSourceItem> items(renderers);
    for (uint32_t i = 0; i < renderers; ++i)
    {
        GameObject* gameObject = CreateGameObject("Renderer", kComponents);
        gameObject->QueryComponent<MeshFilter>()->SetSharedMesh(MakeQuadMesh().GetInstanceID());
        auto* renderer = gameObject->QueryComponent<MeshRenderer>();
        if (state.range(2) != 0)
            renderer->SetSharedMaterial(material->GetInstanceID());
        else
            renderer->SetMaterialCount(0);
        items[i].renderer = renderer;
    }

    std::vector<RenderNode> nodes(renderers);
    PageAllocator pages("RenderNodeQueue", kMemRenderer);
    std::vector<BlockJob> blocks;
    blocks.reserve(jobs);
    const uint32_t perJob = (renderers + jobs - 1) / jobs;
    for (uint32_t j = 0; j < jobs; ++j)
    {
        blocks.emplace_back(nodes.data(), pages);
        blocks.back().items = items.data();
        blocks.back().start = std::min(j * perJob, renderers);
        blocks.back().count = std::min(perJob, renderers - blocks.back().start);
    }
    BlockJob* blockArray = blocks.data();

    for (auto _ : state)
    {
        JobFence fence;
        ScheduleJobForEach(fence, &RunBlock, &blockArray, jobs, nullptr, kJobScheduleImmediate);
        SyncFence(fence);
        state.PauseTiming();
        for (BlockJob& block : blocks)
        {
            for (uint32_t i = block.start; i < block.outputIndex; ++i)
            {
                nodes[i].cleanup(nodes.data(), i);
                ReleaseRenderNodeReferences(nodes[i]);
            }
        }
        pages.ReleaseAll();
        for (BlockJob& block : blocks)
            block.GetNodeMemory().Init(&pages);
        state.ResumeTiming();
    }
    int deferred = 0;
    for (const BlockJob& block : blocks)
        deferred += block.deferred;
    state.counters["deferred"] = double(deferred) / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * renderers);
}
BENCHMARK(RenderNodePrepare)
    ->ArgNames({"renderers", "jobs", "materials"})
    ->Args({5000, 1, 0})
    ->Args({5000, 4, 0})
    ->Args({5000, 1, 1})
    ->Args({5000, 4, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
}  // namespace
