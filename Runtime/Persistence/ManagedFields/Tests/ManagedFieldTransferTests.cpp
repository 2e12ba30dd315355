// The process-wide tables, the per-class cache of command lists (one
// publication when threads race) and the per-backend entry points.

#include <gtest/gtest.h>

#include <cstring>
#include <latch>
#include <thread>
#include <vector>

#include "Platform/Quarn/Quarn.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Tests/Jobs/ThreadTestSupport.h"
#include "Runtime/Persistence/Cachers/CacheReader.h"
#include "Runtime/Persistence/ManagedFields/ManagedFieldTransfer.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"

namespace managed_field_transfer_tests
{
struct Pair
{
    std::int32_t first;
    float second;
    QUARN_STRUCT("Tests", Pair)
    {
        QUARN_CLASS_FLAGS(quarn::ClassFlags::Serializable);
        QUARN_FIELD(first);
        QUARN_FIELD(second);
    }
};
class Script : public quarn::Object
{
public:
    std::int32_t lives = 0;
    Pair pair{};
    quarn::Ref<quarn::String> title;
    QUARN_CLASS("Tests", Script, quarn::Object)
    {
        QUARN_FIELD(lives);
        QUARN_FIELD(pair);
        QUARN_FIELD(title);
    }
};

// Lookup callback for the field handler tables. Names in System come from the core library; all
// others are looked up in the image that holds Script.
quarn::Class* Resolve(const char* namespaze, const char* name)
{
    if (std::strcmp(namespaze, "System") == 0)
        return quarn::ScriptingClassFromName(quarn::ScriptingGetCorlib(), namespaze, name);
    return quarn::ScriptingClassFromName(quarn::ScriptingClassGetImage(quarn::ClassOf<Script>()), namespaze, name);
}

class ManagedFieldTransferTest : public ::testing::Test
{
protected:
    void SetUp() override { BuildFieldHandlerTables(&Resolve); }
    void TearDown() override
    {
        // The lists were built from the tables, so teardown undoes setup in reverse: cache first,
        // then tables.
        DestroyTransferCommandCache(m_Cache);
        ReleaseFieldHandlerTables();
    }
    // Starts empty and is filled by the first request for a list. The racing test destroys it and
    // then uses it again, so an emptied slot has to be reusable.
    TransferCommandCacheSlot m_Cache{nullptr};
};

TEST_F(ManagedFieldTransferTest, CachedListsServeEveryBackendAndSwappedReadsBuildTheirOwn)
{
    quarn::Class* klass = quarn::ClassOf<Script>();
    const SerializationCommandList* write = GetCachedCommandList(m_Cache, klass, kTransferKindWrite);
    ASSERT_NE(write, nullptr);
    EXPECT_EQ(write->size(), 5u);  // lives, pair and its two fields, title
    EXPECT_EQ(GetCachedCommandList(m_Cache, klass, kTransferKindWrite), write);
    // A swapped read has no cached list, and null reports that. The remap list below is different:
    // it exists but has no commands.
    EXPECT_EQ(GetCachedCommandList(m_Cache, klass, kTransferKindReadSwapped), nullptr);
    const SerializationCommandList* references = GetCachedCommandList(m_Cache, klass, kTransferKindRemapReferencesOnly);
    ASSERT_NE(references, nullptr);
    EXPECT_TRUE(references->empty()) << "no field can hold a reference";

    auto source = quarn::New<Script>();
    source->lives = 3;
    source->pair = {8, 0.5f};
    source->title = quarn::Str("level");
    // The write side uses one backend and one cached list for both byte orders, with the swap
    // passed as a flag. The read side needs a separate backend type for swapped data.
    for (bool swap : {false, true})
    {
        dynamic_array<uint8_t> bytes(kMemTest);
        MemoryCacheWriter writer(bytes);
        BinaryWriteTransfer out(swap ? kSwapEndianess : 0u);
        out.SetCacheWriter(writer);
        TransferScriptFields(out, source.Get(), klass, &m_Cache);
        out.FinishWriting();

        auto read = quarn::New<Script>();
        MemoryCacheReader reader(bytes);
        if (swap)
        {
            BinaryReadSwappedTransfer in(0, kMemTest);
            in.SetCacheReader(reader, 0, bytes.size());
            // The cache is passed although it holds no list for this kind, so the call must build
            // one for itself.
            TransferScriptFields(in, read.Get(), klass, &m_Cache);
        }
        else
        {
            BinaryReadTransfer in(0, kMemTest);
            in.SetCacheReader(reader, 0, bytes.size());
            // Passing no cache covers the path where the list is built for this call alone.
            TransferScriptFields(in, read.Get(), klass, nullptr);
        }
        EXPECT_EQ(read->lives, 3) << swap;
        EXPECT_EQ(read->pair.first, 8) << swap;
        EXPECT_EQ(read->pair.second, 0.5f) << swap;
        ASSERT_TRUE(read->title) << swap;
        EXPECT_EQ(read->title->ToUtf8(), "level") << swap;
    }
}

TEST_F(ManagedFieldTransferTest, ThreadsRacingForTheFirstListsShareOnePublishedCache)
{
    testsupport::DeadlockGuard guard("racing list creation");
    quarn::Class* klass = quarn::ClassOf<Script>();
    constexpr int kThreads = 4;
    for (int round = 0; round < 10; ++round)
    {
        // Empties the slot so that the threads race for creation in every round, not just in the
        // first. In round 0 the slot is still empty.
        DestroyTransferCommandCache(m_Cache);
        std::vector<const SerializationCommandList*> seen(kThreads, nullptr);
        std::latch start(kThreads);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
        {
            // The index is captured by value because the loop changes it while threads run;
            // everything captured by reference outlives the joins below.
            threads.emplace_back([&, i] {
                // A native thread has to be attached before it uses the managed runtime. Attaching
                // ahead of the latch keeps that work out of the race.
                quarn::Thread* attached = quarn::ScriptingThreadAttach(quarn::ScriptingDomainGet());
                start.arrive_and_wait();
                // The vector already has its full size and each thread writes its own element, so
                // no lock is needed.
                seen[size_t(i)] = GetCachedCommandList(m_Cache, klass, kTransferKindRead);
                quarn::ScriptingThreadDetach(attached);
            });
        }
        // All threads must be joined before the results are read and before the next round
        // destroys the lists they point to.
        for (std::thread& thread : threads)
            thread.join();
        for (const SerializationCommandList* list : seen)
        {
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list, seen[0]) << round;
        }
    }
}
}  // namespace managed_field_transfer_tests

QUARN_DEFINE(managed_field_transfer_tests::Pair);
QUARN_DEFINE(managed_field_transfer_tests::Script);
