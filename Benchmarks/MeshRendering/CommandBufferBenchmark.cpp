// Executing a recorded command buffer against setting the same values directly:
// - CommandBufferSetGlobalVector: one execution of a buffer of 1,000
//   SetGlobalVector commands (distinct properties of the pass state's global
//   sheet), with the execution's save and restore of the device state.
// - CommandBufferDirectSetVector: the same 1,000 ShaderPropertySheet::SetVector
//   calls on a sheet, in the same run.
// The goal is at most twice the direct calls.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Benchmarks/MeshRendering/MeshBenchmarkSupport.h"
#include "Runtime/CoreServices/MemoryPools/PageAllocator.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/MeshRendering/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"

namespace
{
constexpr int kCommandCount = 1000;

// A queue that never receives nodes: the buffer takes none.
class EmptyNodeQueue final : public RenderNodeAppendQueue
{
public:
    std::uint32_t AppendRenderNodes(std::uint32_t) override { return 0; }
    RenderNode* GetRenderNodes() override { return nullptr; }
    std::uint32_t GetRenderNodeCount() const override { return 0; }
    PageAllocator& GetNodeAllocator() override { return m_Allocator; }

private:
    PageAllocator m_Allocator{"RenderNodeQueue", kMemTempJobAlloc};
};

std::vector<std::int32_t> MakePropertyIDs()
{
    std::vector<std::int32_t> ids;
    for (int i = 0; i < kCommandCount; ++i)
        ids.push_back(FastPropertyName(("_BenchVector" + std::to_string(i)).c_str()).index);
    return ids;
}

void CommandBufferSetGlobalVector(benchmark::State& state)
{
    MeshBenchmarkEngine engine;
    const std::vector<std::int32_t> ids = MakePropertyIDs();
    auto* buffer = new RenderingCommandBuffer();
    CommandStream& stream = buffer->GetStream();
    for (int i = 0; i < kCommandCount; ++i)
    {
        const std::uint32_t id = kRenderCommandSetGlobalVector;
        const SetGlobalVectorCommand command{ids[i], Vector4f(float(i), 1.0f, 2.0f, 3.0f)};
        const std::size_t at = stream.size();
        stream.resize_uninitialized(at + 4 + sizeof(command));
        std::memcpy(stream.data() + at, &id, 4);
        std::memcpy(stream.data() + at + 4, &command, sizeof(command));
    }
    ShaderPassState passState;
    EmptyNodeQueue queue;
    for (auto _ : state)
    {
        buffer->Execute(passState, queue);
        benchmark::ClobberMemory();
    }
    buffer->ReleaseFrameResources();
    ReleaseSharedObjectVirtual(buffer);
    state.SetItemsProcessed(state.iterations() * kCommandCount);
}
BENCHMARK(CommandBufferSetGlobalVector);

void CommandBufferDirectSetVector(benchmark::State& state)
{
    MeshBenchmarkEngine engine;
    const std::vector<std::int32_t> ids = MakePropertyIDs();
    ShaderPropertySheet sheet(kMemShader);
    for (auto _ : state)
    {
        for (int i = 0; i < kCommandCount; ++i)
            sheet.SetVector(ids[i], Vector4f(float(i), 1.0f, 2.0f, 3.0f));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCommandCount);
}
BENCHMARK(CommandBufferDirectSetVector);
}  // namespace
