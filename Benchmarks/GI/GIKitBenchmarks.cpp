// The GI kit's solve and the GI data stream, each next to its anchor in the
// same run:
// - GIKitUpdate/workers:4: one kit update (Update, then a flush that waits
//   for the solve) of the standard fixture -- two systems filling one
//   256 x 256 atlas, one probe set of 64 probes, one directional light --
//   on four GIWorker threads; GIKitUpdate/workers:1 the same on one (the
//   anchor). Goal: at least 1.5 times faster (ratio at most 0.67) on a
//   machine with 4 processors or more; with fewer the four-worker row is
//   skipped with a note.
// - GeoStreamRead/37: OmbraGeoStream reading a 16 MiB radiosity core written
//   by the kit's writer in 37-byte pieces; GeoStreamReadAnchor/fread one
//   fread of the whole file. Goal: at most 3 times the anchor.
//
//   build-bench/Benchmarks/GI/GIBenchmarks --benchmark_filter='GIKit|GeoStream' --benchmark_repetitions=8
//       --benchmark_format=json > gikit.json
//   Benchmarks/ratios.py gikit.json

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "Platform/GIKit/EnlightenUpdateManager.h"
#include "Platform/GIKit/KitEncoding.h"
#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/GI/Enlighten/GIDataStreams.h"
#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"
#include "Runtime/GI/GIKitServices.h"

namespace
{
using namespace Enlighten;

// Times the kit on synthetic input built by its own create functions, so no baked data is needed.
// BenchSystem supplies that input to both halves: KitUpdate hands two of them to an update
// manager, and BigFile writes one large one to disk. For the solve, AtlasTexture and AtlasUpdater
// present plain memory as a GPU texture, so results land in a vector. StreamRead and FreadWhole
// read the same file, which BigFile makes on its first call and which stays until the program
// ends. Setup is kept ahead of the timed loops.
constexpr int32_t kAtlas = 256;

// One system of w x h texels facing +z, clusters of 4 x 4.
struct BenchSystem
{
    InputWorkspace* workspace = nullptr;
    RadSystemCore* core = nullptr;

    BenchSystem(Geo::GeoGuid id, int32_t width, int32_t height, float x0)
    {
        // Width and height must be multiples of 4. At a height of 6 and a width of 128 this gives
        // 48 clusters, while the map below would number them up to 63.
        const uint32_t clustersX = uint32_t(width) / 4, clusters = clustersX * uint32_t(height) / 4;
        std::vector<uint32_t> map(size_t(width) * size_t(height));
        std::vector<OutputTexel> texels(map.size());
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
            {
                const size_t i = size_t(y) * size_t(width) + size_t(x);
                // Clusters are numbered row by row. In a system 128 wide, texel (5, 9) falls in
                // cluster 2 * 32 + 1 = 65, whose point lies at x0 + 0.4, 0.8, the position of the
                // cluster's first texel (4, 8).
                map[i] = uint32_t(y / 4) * clustersX + uint32_t(x / 4);
                // The x part runs from -0.5 to just under 0.5 across the width, so the encoded
                // normals differ from column to column.
                const float normal[3] = {float(x - width / 2) / float(width), 0.1f, 1.0f};
                texels[i] = {{x0 + float(x) * 0.1f, float(y) * 0.1f, 0}, EncodeRgbxNormal(normal)};
            }
        std::vector<InputPoint> points(clusters);
        for (uint32_t c = 0; c < clusters; ++c)
            points[c] = {{x0 + float(c % clustersX) * 0.4f, float(c / clustersX) * 0.4f, 0}, {0, 0, 1}, c};
        RadSystemCoreHeader header;
        header.m_SystemId = id;
        header.m_OutputWidth = header.m_AlbedoWidth = uint32_t(width);
        header.m_OutputHeight = header.m_AlbedoHeight = uint32_t(height);
        header.m_ClusterCount = header.m_PointCount = clusters;
        workspace = CreateInputWorkspace(id, clusters, points.data(), clusters, nullptr);
        core = CreateRadSystemCore(header, map.data(), texels.data(), nullptr);
    }
    ~BenchSystem()
    {
        ReleaseInputWorkspace(workspace);
        ReleaseRadSystemCore(core);
    }
};

class AtlasUpdater final : public IGpuTextureUpdater
{
public:
    AtlasUpdater(uint32_t* target, int32_t pitch) : m_Target(target), m_Pitch(pitch) {}
    // Nothing to free: the pixels belong to the caller's vector, and the updater is a member of
    // its texture.
    void Release() override {}
    void* GetTargetPointer() override { return m_Target; }
    // In bytes, not texels, and for a whole atlas row even when the system fills only half of it.
    int32_t GetRowPitch() override { return m_Pitch; }
    int32_t GetPendingByteCount() override { return 0; }
    bool IsReadyForUpdate() override { return true; }
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void Invalidate() override {}
    void Flush() override {}
    bool IsFormat(int32_t format) override { return format == kTextureFormatRgb9e5; }

private:
    uint32_t* m_Target;
    int32_t m_Pitch;
};

class AtlasTexture final : public IGpuTexture
{
public:
    AtlasTexture(uint32_t* target, int32_t pitch) : m_Updater(target, pitch) {}
    void Release() override {}
    // Points into this object, so the texture has to outlive the manager that writes through it.
    IGpuTextureUpdater* GetUpdater() override { return &m_Updater; }

private:
    AtlasUpdater m_Updater;
};

void KitUpdate(benchmark::State& state)
{
    const int workers = int(state.range(0));
    if (workers > 1 && GetProcessorCount() < 4)
    {
        state.SkipWithError("fewer than 4 processors: the four-worker figure says nothing");
        return;
    }
    static StartupScope engine(StartupStep::FileSystem);
    GIKitServicesScope kit;
    // Declared after the kit scope, so both systems are released before the kit's services end.
    // The right one starts at x = 20, clear of the left one, which ends at 12.7.
    BenchSystem left(Geo::GeoGuid{1, 1}, kAtlas / 2, kAtlas, 0), right(Geo::GeoGuid{2, 2}, kAtlas / 2, kAtlas, 20);
    std::vector<uint32_t> atlas(size_t(kAtlas) * kAtlas);
    // Both halves share one buffer. The right texture starts 128 texels into the first row and
    // steps by the same 1024 bytes, so the left system fills columns 0 to 127, the right one 128
    // to 255, and their writes do not overlap.
    AtlasTexture leftTexture(atlas.data(), kAtlas * 4), rightTexture(atlas.data() + kAtlas / 2, kAtlas * 4);
    std::vector<float> probePositions(64 * 4, 1.0f), probeOutput(64 * 27);
    RadProbeSetCore* probeCore = CreateRadProbeSetCore(Geo::GeoGuid{3, 3}, 64, nullptr);

    HLRTThreadGroup* group = HLRTThreadGroup::Create(workers);
    UpdateManagerProperties properties;
    properties.m_ThreadGroup = group;
    auto* manager = Geo::GeoNew<MultithreadCpuUpdateManager>("benchmark", properties, nullptr);
    SystemSolutionSpace* spaces[2] = {};
    BenchSystem* systems[2] = {&left, &right};
    AtlasTexture* textures[2] = {&leftTexture, &rightTexture};
    for (int i = 0; i < 2; ++i)
    {
        BaseSystem* system = manager->AllocateSystem(systems[i]->workspace, nullptr, 1);
        manager->AddSystem(system);
        IGpuTexture* outputs[4] = {textures[i], nullptr, nullptr, nullptr};
        spaces[i] = manager->AllocateSystemSolutionSpace(systems[i]->core, outputs, kIrradianceOutputRgb9e5);
        // static_cast checks nothing: this relies on the CPU manager's AllocateSystem making
        // CpuSystem objects.
        static_cast<CpuSystem*>(system)->SetSolutionSpaces(&spaces[i], 1);
    }
    // The manager gets raw pointers into the two vectors, so neither may be resized while it runs.
    // The last argument is in bytes: 64 * 27 floats are 6912.
    manager->AddProbeSet(
        manager->AllocateProbeSet(probeCore, 0, probePositions.data(), 9, probeOutput.data(), probeOutput.size() * 4));
    UpdateManagerWorkerProperties worker;
    worker.m_MaxQueuedUpdates = 2;
    manager->SetWorkerProperties(worker);
    manager->SetUpdateCounters(-1);
    DirectionalLight light;
    light.m_Direction[0] = 0.3f;
    light.m_Direction[2] = -1;
    light.m_Colour[0] = light.m_Colour[1] = light.m_Colour[2] = 1;
    PostCommand<UpdateLightCommandGeneric<DirectionalLight>>(*manager->GetWorker(), light, Geo::GeoGuid{9, 9},
                                                             uint8_t(1), uint8_t(1), 0, 1);
    // Finishes the queued setup, the light included, so that the first timed update does not pay
    // for it.
    manager->FlushCommands();
    for (auto _ : state)
    {
        manager->Update();
        // Without this wait the loop would time only the queuing of updates, not the solve.
        manager->FlushCommands();
    }
    state.SetItemsProcessed(state.iterations());
    // Users go before what they use: the spaces, then the stopped manager, then its thread group
    // and the probe core. The systems and textures are locals and outlive them all.
    manager->ReleaseSystemSolutionSpaces(spaces, 2);
    manager->Stop();
    manager->Release();
    group->Release();
    ReleaseRadProbeSetCore(probeCore);
}
// Wall-clock time is needed because the solve runs on worker threads, which the calling thread's
// CPU time leaves out.
BENCHMARK(KitUpdate)->Name("GIKitUpdate")->ArgName("workers")->Arg(1)->Arg(4)->UseRealTime();

// A temporary folder, removed with everything in it when the program ends.
struct TemporaryFolder
{
    TemporaryFolder() : path("/tmp/ombra-gikit-bench-XXXXXX")
    {
        // mkdtemp replaces the trailing X characters in place, so path names the real folder from
        // here on.
        if (mkdtemp(path.data()) == nullptr)
            std::abort();
    }
    ~TemporaryFolder()
    {
        // With an error code remove_all reports a failure instead of throwing, which in a
        // destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

// A 16 MiB radiosity core written by the kit, in a temporary folder.
const std::string& BigFile()
{
    // Has to come before path, whose initializer creates the file inside this folder.
    static const TemporaryFolder folder;
    static const std::string path = [] {
        const std::string file = folder.path + "/big.rsc.neo";
        GIKitServicesScope kit;
        // 1024 x 840 texels make 256 * 210 = 53,760 clusters.
        BenchSystem system(Geo::GeoGuid{5, 5}, 1024, 840, 0);
        Geo::GeoMemoryStream stream;
        WriteRadSystemCore(stream, *system.core);
        FILE* out = std::fopen(file.c_str(), "wb");
        std::fwrite(stream.GetBytes().data(), 1, stream.GetBytes().size(), out);
        std::fclose(out);
        return file;
    }();
    return path;
}

void StreamRead(benchmark::State& state)
{
    static StartupScope engine(StartupStep::FileSystem);
    const std::string& path = BigFile();
    const uint64_t size = std::filesystem::file_size(path);
    std::vector<uint8_t> piece(37);
    for (auto _ : state)
    {
        // Opening and closing are timed here as they are in the fread anchor, so the ratio
        // compares like with like.
        FileAccessor file;
        file.Open(path.c_str(), kFileOpenRead);
        OmbraGeoStream stream(file);
        uint64_t read = 0;
        // Only whole pieces are read, leaving at most 36 bytes at the end. With 100 bytes the
        // reads start at 0 and 37, and the loop stops at 74 because 111 is past the end. As 37 is
        // odd, the pieces start at changing alignments.
        while (read + 37 <= size && stream.Read(piece.data(), 37, 1) == 1)
            read += 37;
        benchmark::DoNotOptimize(piece.data());
        file.Close();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(StreamRead)->Name("GeoStreamRead/37")->Unit(benchmark::kMillisecond);

void FreadWhole(benchmark::State& state)
{
    const std::string& path = BigFile();
    const uint64_t size = std::filesystem::file_size(path);
    // Allocated once, outside the loop, so the anchor times file access and not the allocation.
    std::vector<uint8_t> bytes(size);
    for (auto _ : state)
    {
        FILE* in = std::fopen(path.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(bytes.data(), 1, size, in));
        std::fclose(in);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FreadWhole)->Name("GeoStreamReadAnchor/fread")->Unit(benchmark::kMillisecond);
}  // namespace
