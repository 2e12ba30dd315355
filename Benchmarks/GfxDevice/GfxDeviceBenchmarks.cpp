// Threaded device figures:
// - Encode/<command>/direct: the call on the null device itself.
// - Encode/<command>/client: the same call on a client with a render thread
//   (the main thread's cost: encoding into the ring); the render thread
//   replays meanwhile, and each batch of 256 ends with a fence wait so the
//   ring never fills up.
// - Stream/throughput: SetWorldMatrix commands (68 bytes each) from the main
//   thread into the null device on the render thread, end to end (bytes per
//   second count the encoded bytes).

#include <benchmark/benchmark.h>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

namespace
{
constexpr int kBatch = 256;

struct Fixture
{
    explicit Fixture(bool threaded)
    {
        if (threaded)
        {
            client =
                CreateGfxDeviceClient(kGfxRendererMetal, kGfxCreateRenderThread, GfxDeviceClient::kDefaultRingSize);
            device = client;
        }
        else
        {
            direct = new NullGfxDevice();
            device = direct;
        }
        SetGfxDevice(device);
        GfxBufferDesc desc;
        desc.size = 1024;
        buffer = device->CreateBuffer(desc, nullptr, 0);
        VertexChannelsLayout layout;
        layout.channels[0].dimension = 3;
        declaration = device->GetVertexDeclaration(layout);
    }
    ~Fixture()
    {
        device->DeleteBuffer(buffer, 0);
        device->FinishRendering();
        SetGfxDevice(nullptr);
        delete client;
        delete direct;
    }
    void Sync()
    {
        if (client != nullptr)
            client->WaitOnCPUFence(client->InsertCPUFence());
    }

    GfxDeviceClient* client = nullptr;
    NullGfxDevice* direct = nullptr;
    GfxDevice* device = nullptr;
    GfxBuffer* buffer = nullptr;
    VertexDeclaration* declaration = nullptr;
};

template <class Command>
void RunEncode(benchmark::State& state, bool threaded, Command command)
{
    Fixture fixture(threaded);
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            command(*fixture.device, fixture);
        state.PauseTiming();
        fixture.Sync();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void SetWorld(GfxDevice& device, Fixture&)
{
    device.SetWorldMatrix(Matrix4x4f());
}

void Draw(GfxDevice& device, Fixture& fixture)
{
    const VertexStreamSource stream = {fixture.buffer, 16, 0};
    DrawBuffersRange range;
    range.vertexCount = 3;
    device.DrawBuffers(nullptr, &stream, 1, &range, 1, fixture.declaration, 0);
}

void ClearTarget(GfxDevice& device, Fixture&)
{
    device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
}

void BM_EncodeSetWorldMatrix(benchmark::State& state)
{
    RunEncode(state, state.range(0) != 0, &SetWorld);
}
void BM_EncodeDrawBuffers(benchmark::State& state)
{
    RunEncode(state, state.range(0) != 0, &Draw);
}
void BM_EncodeClear(benchmark::State& state)
{
    RunEncode(state, state.range(0) != 0, &ClearTarget);
}
BENCHMARK(BM_EncodeSetWorldMatrix)->ArgName("client")->Arg(0)->Arg(1);
BENCHMARK(BM_EncodeDrawBuffers)->ArgName("client")->Arg(0)->Arg(1);
BENCHMARK(BM_EncodeClear)->ArgName("client")->Arg(0)->Arg(1);

void BM_StreamThroughput(benchmark::State& state)
{
    Fixture fixture(true);
    constexpr int kCommands = 16384;
    for (auto _ : state)
    {
        for (int i = 0; i < kCommands; ++i)
            fixture.device->SetWorldMatrix(Matrix4x4f());
        fixture.Sync();
    }
    state.SetItemsProcessed(state.iterations() * kCommands);
    state.SetBytesProcessed(state.iterations() * kCommands * 68);
}
BENCHMARK(BM_StreamThroughput)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
