// A load on a loading thread while the main thread loads on demand -- the
// case the lock order (main, pending, registry) and the extracted-object
// marks exist for. Run it under the thread sanitizer too
// (OMBRA_SANITIZE=thread).
//
// The loading thread reads a "level" file in batches, and after each batch
// lists and extracts what is pending into buckets under the main lock, as a
// loading operation's step does. The main thread meanwhile dereferences
// every object of an "assets" file and every fifth object of the level: it
// may take completed objects of a running batch, wait for one, integrate
// objects a batch left pending, or get objects already extracted.
// Afterwards the buckets are registered and awoken on the main thread.
// Every object must then be live exactly once and awoken exactly once.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/Persistence/Tests/Loading/LoadingTestSupport.h"

using namespace loading_test;

namespace threaded_loading_tests
{
constexpr int kLevelObjects = 240;
constexpr int kAssetObjects = 80;
constexpr int kSharedObjects = 40;
constexpr int kLevelBatch = 20;

std::string Name(const char* prefix, int index)
{
    return std::string(prefix) + std::to_string(index);
}

class ThreadedLoadingTest : public LoadingTest
{
protected:
    struct LevelLoad
    {
        PersistentObjectLoader* loader;
        AwakeFromLoadQueue* buckets;
        std::atomic<bool> started{false};
        bool opened = false;
    };

    // The loading step of a load operation, batch by batch.
    static void* LoadLevel(void* data)
    {
        auto* load = static_cast<LevelLoad*>(data);
        load->started.store(true);
        PersistentObjectLoader& loader = *load->loader;
        load->opened = true;
        for (int first = 1; first <= kLevelObjects; first += kLevelBatch)
        {
            int64_t pathIDs[kLevelBatch];
            for (int k = 0; k < kLevelBatch; ++k)
                pathIDs[k] = first + k;
            Mutex::AutoLock lock(loader.GetManager().GetMainLock());
            LoadProgress progress;
            load->opened &= loader.LoadWholeFile(core::string("level"), pathIDs, kLevelBatch, nullptr, false, progress);
            dynamic_array<int32_t> order(kMemTempAlloc);
            loader.ListPendingInAwakeOrder(order);
            loader.ExtractPendingObjects(order.data(), int(order.size()), *load->buckets);
        }
        return nullptr;
    }

    // level i refers to level i + 1 (a chain) or, every third one, to a
    // shared object; asset i refers to a shared object.
    void WriteFiles()
    {
        std::vector<std::pair<int64_t, Object*>> shared;
        for (int i = 1; i <= kSharedObjects; ++i)
            shared.emplace_back(i, MakeProbe("shared", i, Name("S", i).c_str(), i));
        WriteFile("shared", shared);

        std::vector<std::pair<int64_t, Object*>> level;
        for (int i = 1; i <= kLevelObjects; ++i)
        {
            const int32_t other =
                i % 3 == 0 ? IdOf("shared", 1 + i % kSharedObjects) : (i < kLevelObjects ? IdOf("level", i + 1) : 0);
            level.emplace_back(i, MakeProbe("level", i, Name("L", i).c_str(), i, other));
        }
        WriteFile("level", level);

        std::vector<std::pair<int64_t, Object*>> assets;
        for (int i = 1; i <= kAssetObjects; ++i)
            assets.emplace_back(
                i, MakeProbe("assets", i, Name("A", i).c_str(), i, IdOf("shared", 1 + (7 * i) % kSharedObjects)));
        WriteFile("assets", assets);
    }

    void ExpectLoadedAndAwokenOnce(const char* path, const char* prefix, int count)
    {
        for (int i = 1; i <= count; ++i)
        {
            const std::string name = Name(prefix, i);
            Object* object = Live(IdOf(path, i));
            ASSERT_NE(object, nullptr) << name;
            EXPECT_EQ(object->GetName(), name);
            EXPECT_EQ(g_LoadLog.Count("awake " + name + " 3"), 1) << name;
            EXPECT_EQ(g_LoadLog.Count("read " + name), 1) << name;
        }
    }
};
}  // namespace threaded_loading_tests
using namespace threaded_loading_tests;

TEST_F(ThreadedLoadingTest, ALoadingThreadAndTheMainThreadLoadTogether)
{
    WriteFiles();
    g_LoadLog.Take();

    AwakeFromLoadQueue buckets(kMemTest);
    LevelLoad load{loader, &buckets};
    Thread thread;
    thread.SetName("OmbraPreload");
    thread.Run(&LoadLevel, &load);
    while (!load.started.load())
    {
    }
    for (int i = 1; i <= kAssetObjects; ++i)
    {
        if (i % 5 == 0)
        {
            ASSERT_NE(InstanceIDToObject(IdOf("level", 3 * i)), nullptr);
        }
        ASSERT_NE(InstanceIDToObject(IdOf("assets", i)), nullptr);
    }
    thread.WaitForExit();
    ASSERT_TRUE(load.opened);

    // The operation's main-thread step.
    loader->RegisterBucketObjects(buckets);
    PersistentObjectLoader::AwakeBuckets(buckets);
    loader->IntegrateAllPending();

    EXPECT_EQ(loader->GetPendingCount(), 0u);
    ExpectLoadedAndAwokenOnce("level", "L", kLevelObjects);
    ExpectLoadedAndAwokenOnce("assets", "A", kAssetObjects);
    ExpectLoadedAndAwokenOnce("shared", "S", kSharedObjects);
    EXPECT_EQ(Object::GetLiveObjectCount(), size_t(kLevelObjects + kAssetObjects + kSharedObjects));
    EXPECT_TRUE(m_Reports.Reports().empty());
}

namespace threaded_loading_tests
{
// The loading thread stops after reading "L3" until the main thread has
// taken it, while it still holds the main lock.
struct HeldLoad
{
    PersistentObjectLoader* loader;
    AwakeFromLoadQueue* buckets;
    std::atomic<bool> readTarget{false};
    std::atomic<bool> mainTookIt{false};

    static void OnRead(Object& object, void* data)
    {
        auto* load = static_cast<HeldLoad*>(data);
        if (std::string(object.GetName()) != "L3")
            return;
        load->readTarget.store(true);
        while (!load->mainTookIt.load())
            std::this_thread::yield();
    }

    static void* Run(void* data)
    {
        auto* load = static_cast<HeldLoad*>(data);
        PersistentObjectLoader& loader = *load->loader;
        Mutex::AutoLock lock(loader.GetManager().GetMainLock());
        LoadProgress progress;
        progress.callbacks.push_back(LoadProgress::Callback{&HeldLoad::OnRead, load});
        const int64_t pathIDs[] = {1, 2, 3, 4, 5};
        loader.LoadWholeFile(core::string("level"), pathIDs, 5, nullptr, false, progress);
        dynamic_array<int32_t> order(kMemTempAlloc);
        loader.ListPendingInAwakeOrder(order);
        loader.ExtractPendingObjects(order.data(), int(order.size()), *load->buckets);
        return nullptr;
    }
};
}  // namespace threaded_loading_tests
using namespace threaded_loading_tests;

TEST_F(ThreadedLoadingTest, ACompletedObjectOfARunningLoadIsTakenWithoutWaitingForIt)
{
    std::vector<std::pair<int64_t, Object*>> level;
    for (int i = 1; i <= 6; ++i)
        level.emplace_back(i, MakeProbe("level", i, Name("L", i).c_str(), i, i < 6 ? IdOf("level", i + 1) : 0));
    WriteFile("level", level);
    // Ids are asked before the load: the question takes the main lock.
    const int32_t l3ID = IdOf("level", 3);
    g_LoadLog.Take();

    AwakeFromLoadQueue buckets(kMemTest);
    HeldLoad load{loader, &buckets};
    Thread thread;
    thread.SetName("OmbraPreload");
    thread.Run(&HeldLoad::Run, &load);
    while (!load.readTarget.load())
        std::this_thread::yield();
    Object* l3 = InstanceIDToObject(l3ID);
    ASSERT_NE(l3, nullptr);
    EXPECT_STREQ(l3->GetName(), "L3");
    EXPECT_EQ(g_LoadLog.Count("awake L3 3"), 1) << "awoken while the load still runs";
    load.mainTookIt.store(true);
    thread.WaitForExit();

    loader->RegisterBucketObjects(buckets);
    PersistentObjectLoader::AwakeBuckets(buckets);
    EXPECT_EQ(buckets.GetItemCount(), 5u) << "L1, L2, L4, L5 and the L6 they refer to";
    ExpectLoadedAndAwokenOnce("level", "L", 6);
    EXPECT_EQ(static_cast<LoadProbe*>(l3)->m_OtherObject, Live(IdOf("level", 4)));
    EXPECT_EQ(loader->GetPendingCount(), 0u);
    EXPECT_TRUE(m_Reports.Reports().empty());
}
