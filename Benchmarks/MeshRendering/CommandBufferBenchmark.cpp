// Executing a recorded command buffer against setting the same values directly:
// - CommandBufferSetGlobalVector: one execution of a buffer of 1,000
//   SetGlobalVector commands (distinct properties of the pass state's global
//   sheet), with the execution's save and restore of the device state.
// - CommandBufferDirectSetVector: the same 1,000 ShaderPropertySheet::SetVector
//   calls on a sheet, in the same run.
// The goal is at most twice the direct calls.
// - CommandBufferMixedCommands: one execution of a buffer of 1,000 cheap
//   commands of eight kinds in turn (global float, vector, matrix and
//   buffer, keyword, depth bias, viewport, a reserved command) over sixteen
//   properties: what the interpreter's walk and dispatch cost per command
//   when the bodies do little, with the ids changing at every command.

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

// Appends one command with its payload right after the id (every record
// written here is 4-aligned).
template <class Record>
void AppendCommand(CommandStream& stream, std::uint32_t id, const Record& record)
{
    const std::size_t at = stream.size();
    stream.resize_uninitialized(at + 4 + sizeof(record));
    std::memcpy(stream.data() + at, &id, 4);
    std::memcpy(stream.data() + at + 4, &record, sizeof(record));
}

// Executes the buffer of kCommandCount commands once per iteration, then
// releases it.
void ExecuteRepeatedly(benchmark::State& state, RenderingCommandBuffer* buffer)
{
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
        AppendCommand(stream, kRenderCommandSetGlobalVector,
                      SetGlobalVectorCommand{ids[i], Vector4f(float(i), 1.0f, 2.0f, 3.0f)});
    ExecuteRepeatedly(state, buffer);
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

void CommandBufferMixedCommands(benchmark::State& state)
{
    MeshBenchmarkEngine engine;
    const std::vector<std::int32_t> ids = MakePropertyIDs();
    auto* buffer = new RenderingCommandBuffer();
    CommandStream& stream = buffer->GetStream();
    for (int i = 0; i < kCommandCount; ++i)
    {
        const std::int32_t property = ids[std::size_t(i % 16)];
        switch (i % 8)
        {
        case 0: AppendCommand(stream, kRenderCommandSetGlobalFloat, SetGlobalFloatCommand{property, float(i)}); break;
        case 1:
            AppendCommand(stream, kRenderCommandSetGlobalVector,
                          SetGlobalVectorCommand{property, Vector4f(float(i), 1.0f, 2.0f, 3.0f)});
            break;
        case 2:
            AppendCommand(stream, kRenderCommandSetKeyword, SetKeywordCommand{i % 32, std::uint8_t(i & 1), {}});
            break;
        case 3: AppendCommand(stream, kRenderCommandSetDepthBias, SetDepthBiasCommand{float(i), 1.0f}); break;
        case 4:
            AppendCommand(stream, kRenderCommandSetGlobalBuffer, SetGlobalBufferCommand{property, std::uint32_t(i)});
            break;
        case 5: AppendCommand(stream, kRenderCommandSetViewport, SetViewportCommand{0, 0, 64 + i, 64}); break;
        case 6:
            AppendCommand(stream, kRenderCommandSetGlobalMatrix,
                          SetGlobalMatrixCommand{property, Matrix4x4f::identity});
            break;
        default: {
            // A reserved command's payload starts at the next multiple of 8.
            const std::uint32_t id = kRenderCommandReserved31;
            const ReservedCommand command{std::uint64_t(i)};
            const std::size_t at = stream.size();
            const std::size_t payload = AlignStreamOffset(at + 4, 8);
            stream.resize_uninitialized(payload + sizeof(command));
            std::memcpy(stream.data() + at, &id, 4);
            std::memcpy(stream.data() + payload, &command, sizeof(command));
            break;
        }
        }
    }
    ExecuteRepeatedly(state, buffer);
}
BENCHMARK(CommandBufferMixedCommands);
}  // namespace
