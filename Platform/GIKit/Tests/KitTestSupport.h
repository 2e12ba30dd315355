/*
 * Supplies the surroundings a kit test needs without an engine or a GPU. TestSystemData computes a
 * small patch from a side length, hands the arrays to the kit's makers and releases the four
 * results when it goes. The thread group runs tasks on real threads between Start and Stop, while
 * the texture classes expose plain memory; these fakes count calls so that tests can check how
 * they were used. Captured errors sit in one static list, so only one ErrorCapture should live at
 * a time.
 */
#pragma once
// What the GI kit's tests share: a thread group over core threads, GPU
// textures that write into plain memory, a captured error channel, and a
// flat test system (its workspace, core, visibility and material data made
// by the kit's makers) with the update manager around it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/GIKit/EnlightenData.h"
#include "Platform/GIKit/EnlightenMaterial.h"
#include "Platform/GIKit/EnlightenUpdateManager.h"
#include "Platform/GIKit/GeoCore.h"
#include "Platform/GIKit/KitEncoding.h"
#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Threads/Thread.h"

namespace gikit_test
{
// Captures the kit's error messages while it lives.
class ErrorCapture
{
public:
    // The handler is a plain function without a context argument, which is why the messages are
    // static. Clearing them here keeps an earlier capture's messages out of this one.
    ErrorCapture()
    {
        s_Messages.clear();
        Geo::SetErrorHandler(&ErrorCapture::OnError);
    }
    ~ErrorCapture() { Geo::SetErrorHandler(nullptr); }
    const std::vector<std::string>& Messages() const { return s_Messages; }

private:
    static void OnError(const char* message) { s_Messages.emplace_back(message); }
    static inline std::vector<std::string> s_Messages;
};

// A thread group of core threads, each waiting for its task.
class TestThreadGroup final : public Enlighten::IThreadGroup
{
public:
    explicit TestThreadGroup(int count) : m_Count(count) {}
    ~TestThreadGroup() override { Stop(); }

    // The group deletes itself, so an object that will be released must come from new and not from
    // the stack.
    void Release() override { delete this; }
    void Start() override
    {
        Stop();
        for (int i = 0; i < m_Count; ++i)
        {
            // Slots are allocated one by one because each thread keeps a raw pointer to its own;
            // growth of the vector moves the unique_ptrs but not the slots.
            auto slot = std::make_unique<Slot>();
            slot->thread.SetName("GIKitTest");
            slot->group = this;
            m_Slots.push_back(std::move(slot));
        }
        for (auto& slot : m_Slots)
            slot->thread.Run(&TestThreadGroup::Entry, slot.get());
        ++starts;
    }
    void Stop() override
    {
        // The quit flag is set before the signal, so the woken thread sees it and leaves. Waiting
        // for its exit comes before the slots are cleared, since the thread still uses its slot
        // until then.
        for (auto& slot : m_Slots)
        {
            slot->quit.store(true);
            slot->start.Signal();
            slot->thread.WaitForExit();
        }
        // Counts only a stop that ended threads; the precautionary Stop in Start and a repeated
        // Stop add nothing.
        if (!m_Slots.empty())
            ++stops;
        m_Slots.clear();
    }
    int32_t GetThreadCount() override { return m_Count; }
    // Start must have run, and tasks must hold at least m_Count entries, one for each thread. The
    // call returns when all of them have finished.
    void Execute(Enlighten::ThreadGroupTask* tasks) override
    {
        for (int i = 0; i < m_Count; ++i)
        {
            // The task is stored before the signal, so the thread that wakes finds it.
            m_Slots[size_t(i)]->task = &tasks[i];
            m_Slots[size_t(i)]->start.Signal();
        }
        // Waiting in index order is enough: a thread that finishes early leaves its signal in the
        // semaphore until its turn comes.
        for (int i = 0; i < m_Count; ++i)
            m_Slots[size_t(i)]->done.WaitForSignal();
        ++executions;
    }

    int starts = 0;
    int stops = 0;
    int executions = 0;

private:
    struct Slot
    {
        Thread thread;
        Semaphore start;
        Semaphore done;
        Enlighten::ThreadGroupTask* task = nullptr;
        std::atomic<bool> quit{false};
        TestThreadGroup* group = nullptr;
    };
    static void* Entry(void* data)
    {
        Slot& slot = *static_cast<Slot*>(data);
        for (;;)
        {
            slot.start.WaitForSignal();
            // Tested before the task is touched, because Stop wakes the thread without giving it
            // one.
            if (slot.quit.load())
                return nullptr;
            Enlighten::RunThreadGroupTask(*slot.task);
            slot.task = nullptr;
            slot.done.Signal();
        }
    }

    int m_Count;
    std::vector<std::unique_ptr<Slot>> m_Slots;
};

// A GPU texture writing into a vector of 32-bit texels.
class MemoryTextureUpdater final : public Enlighten::IGpuTextureUpdater
{
public:
    // Texels start with a pattern other than zero, so a test can tell an untouched texel from one
    // written as black.
    MemoryTextureUpdater(int32_t format, int32_t width, int32_t height)
        : m_Format(format), m_Width(width), texels(size_t(width) * size_t(height), 0xDEADBEEFu)
    {
        (void)height;
    }
    // Only counts: the test owns the object and can still read its texels after the release.
    void Release() override { ++releases; }
    void* GetTargetPointer() override { return texels.data(); }
    int32_t GetRowPitch() override { return m_Width * 4; }
    int32_t GetPendingByteCount() override { return 0; }
    bool IsReadyForUpdate() override { return true; }
    void BeginUpdate() override {}
    void EndUpdate() override { ++updates; }
    void Invalidate() override {}
    void Flush() override {}
    bool IsFormat(int32_t format) override { return format == m_Format; }

    int32_t m_Format;
    int32_t m_Width;
    std::vector<uint32_t> texels;
    int updates = 0;
    int releases = 0;
};

// Refers to an updater it does not own, which must outlive it. Releasing the texture does not
// release the updater.
class MemoryTexture final : public Enlighten::IGpuTexture
{
public:
    explicit MemoryTexture(MemoryTextureUpdater& updater) : m_Updater(updater) {}
    void Release() override { ++releases; }
    Enlighten::IGpuTextureUpdater* GetUpdater() override { return &m_Updater; }
    int releases = 0;

private:
    MemoryTextureUpdater& m_Updater;
};

// A flat square patch facing +z at z = 0, texels 1 unit apart, clusters of
// 4 x 4 texels, one input point per cluster; the albedo map matches the
// output. `id` is the system id.
struct TestSystemData
{
    Enlighten::InputWorkspace* workspace = nullptr;
    Enlighten::RadSystemCore* core = nullptr;
    Enlighten::PrecomputedVisibilityData* visibility = nullptr;
    Enlighten::ClusterAlbedoWorkspaceMaterialData* materials = nullptr;

    TestSystemData(Geo::GeoGuid id, int32_t side, float normalTilt = 0.0f)
    {
        // Rounds up, so a partial cluster still counts: side 8 gives 2 clusters per row, side 10
        // gives 3.
        const uint32_t perRow = uint32_t(side + 3) / 4;
        const uint32_t clusters = perRow * perRow;
        std::vector<uint32_t> map(size_t(side) * size_t(side));
        std::vector<Enlighten::OutputTexel> texels(map.size());
        const float normal[3] = {normalTilt, 0.0f, 1.0f};
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x)
            {
                const size_t i = size_t(y) * size_t(side) + size_t(x);
                // With side 8, texel (5, 2) falls in cluster 0 * 2 + 1 = 1, and texel (1, 6) in
                // cluster 1 * 2 + 0 = 2.
                map[i] = uint32_t(y / 4) * perRow + uint32_t(x / 4);
                texels[i] = {{float(x), float(y), 0.0f}, Enlighten::EncodeRgbxNormal(normal)};
            }
        std::vector<Enlighten::InputPoint> points(clusters);
        // Each point sits 2 units into its cluster on both axes: with two clusters per row,
        // cluster 3 gets (6, 6, 0).
        for (uint32_t c = 0; c < clusters; ++c)
            points[c] = {{float(c % perRow) * 4 + 2, float(c / perRow) * 4 + 2, 0}, {0, 0, 1}, c};
        std::vector<Enlighten::ClusterMaterial> materialIds(clusters);
        // Even clusters get instance 100 and odd ones 101, all with the same material, so a test
        // can address half of the clusters by instance.
        for (uint32_t c = 0; c < clusters; ++c)
            materialIds[c] = {Geo::GeoGuid{id.A, 100 + c % 2}, Geo::GeoGuid{7, 7}};
        Enlighten::RadSystemCoreHeader header;
        header.m_SystemId = id;
        header.m_OutputWidth = header.m_OutputHeight = uint32_t(side);
        header.m_AlbedoWidth = header.m_AlbedoHeight = uint32_t(side);
        header.m_ClusterCount = clusters;
        header.m_PointCount = clusters;
        // 4 x 4 texels per cluster, which agrees with the map when side is a multiple of 4.
        std::vector<uint32_t> counts(clusters, 16);
        workspace = Enlighten::CreateInputWorkspace(id, clusters, points.data(), clusters, nullptr);
        core = Enlighten::CreateRadSystemCore(header, map.data(), texels.data(), counts.data());
        std::vector<uint8_t> open(map.size(), 255);
        visibility = Enlighten::CreatePrecomputedVisibilityData(uint32_t(map.size()), open.data());
        materials = Enlighten::CreateClusterAlbedoWorkspaceMaterialData(id, clusters, uint32_t(side), uint32_t(side),
                                                                        map.data(), materialIds.data());
    }
    ~TestSystemData()
    {
        Enlighten::ReleaseInputWorkspace(workspace);
        Enlighten::ReleaseRadSystemCore(core);
        Enlighten::ReleasePrecomputedVisibilityData(visibility);
        Enlighten::ReleaseClusterAlbedoWorkspaceMaterialData(materials);
    }
    // A copy would release the same four objects a second time.
    TestSystemData(const TestSystemData&) = delete;
    TestSystemData& operator=(const TestSystemData&) = delete;
};

inline Enlighten::MultithreadCpuUpdateManager* MakeManager(Enlighten::IThreadGroup* group,
                                                           int32_t format = Enlighten::kIrradianceOutputRgb9e5)
{
    Enlighten::UpdateManagerProperties properties;
    properties.m_ThreadGroup = group;
    properties.m_IrradianceOutputFormat = format;
    return Geo::GeoNew<Enlighten::MultithreadCpuUpdateManager>("test manager", properties, nullptr);
}

// The direction is stored as given, without normalising it; the fourth colour component is fixed
// at 1.
inline Enlighten::DirectionalLight MakeDirectionalLight(float x, float y, float z, float r, float g, float b)
{
    Enlighten::DirectionalLight light;
    light.m_Direction[0] = x;
    light.m_Direction[1] = y;
    light.m_Direction[2] = z;
    light.m_Colour[0] = r;
    light.m_Colour[1] = g;
    light.m_Colour[2] = b;
    light.m_Colour[3] = 1;
    return light;
}
}  // namespace gikit_test
