#pragma once
// What the player tests share: the object unit started as the engine starts
// it (classes registered, numbered and initialised, manager types known), a
// hand-driven clock for the time manager, managers installed in the manager
// table, and one-call trips of an object or a value through the transfer
// backends.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Tests/ObjectUnitTestSupport.h"
#include "Runtime/Persistence/Cachers/CacheReader.h"
#include "Runtime/Persistence/Tests/ObjectModelTransfers/ObjectTransferTestSupport.h"
#include "Runtime/Persistence/Tests/TypeTrees/TypeTreeShape.h"
#include "Runtime/Persistence/Transfer/SerializeUtility.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
#include "Runtime/Player/Time/TimeManager.h"

namespace player_test
{
// The real clock of the time manager, moved by hand.
struct ManualClock
{
    static inline double now = 0.0;
    static double Read() { return now; }
};

class PlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ManualClock::now = 100.0;
        m_PreviousClock = TimeManager::SetClockSource(&ManualClock::Read);
        m_Startup.emplace(nullptr, m_Rows);
        ASSERT_TRUE(m_Startup->Succeeded());
    }

    void TearDown() override
    {
        object_test_support::DestroyEveryLiveObject();
        m_Startup.reset();
        TimeManager::SetClockSource(m_PreviousClock);
    }

    template <class T>
    static T* Make()
    {
        return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    }

    // A new manager of class T in its entry of the manager table.
    template <class T>
    static T* Install(int index)
    {
        T* manager = Make<T>();
        SetGameManager(index, manager);
        return manager;
    }

    static void Advance(double seconds) { ManualClock::now += seconds; }

    // The start-up rows SetUp installs (in table order); a fixture that needs
    // rows before the object unit's (the file system, the job system) sets
    // them in its constructor.
    std::vector<StartupStep> m_Rows{std::begin(object_test_support::ObjectUnitStartup::kObjectUnitRows),
                                    std::end(object_test_support::ObjectUnitStartup::kObjectUnitRows)};

private:
    TimeManager::ClockSource m_PreviousClock = nullptr;
    std::optional<object_test_support::ObjectUnitStartup> m_Startup;
};

// --- transfers ---------------------------------------------------------------------------------
// The shared stored-form helpers, with the flags of a serialized file by default.

inline dynamic_array<uint8_t> WriteObject(Object& object, uint32_t flags = kReadWriteFromSerializedFile)
{
    return object_transfer_test::Write(object, flags);
}

// Reads with the plain or the byte-swapped reader; false when bytes were left.
template <class Backend>
bool ReadObject(Object& object, const dynamic_array<uint8_t>& buffer, uint32_t flags = kReadWriteFromSerializedFile)
{
    MemoryCacheReader cacher(buffer);
    Backend transfer(flags, object.GetMemoryLabel());
    transfer.SetCacheReader(cacher, 0, buffer.size());
    object.VirtualTransfer(transfer);
    return transfer.GetCacheReader().End() == buffer.size();
}

inline void CheckedReadObject(Object& object, const TypeTree& stored, const dynamic_array<uint8_t>& buffer,
                              uint32_t flags = kReadWriteFromSerializedFile)
{
    object_transfer_test::CheckedRead(object, stored, buffer, flags);
}

inline TypeTree TreeOfObject(Object& object)
{
    TypeTree tree(kMemTest);
    GenerateTypeTree(object, tree, kReadWriteFromSerializedFile);
    return tree;
}

// Data of another layout, as an older or foreign writer stored it.
template <class T>
dynamic_array<uint8_t> WriteValue(T& value, uint32_t flags = kReadWriteFromSerializedFile)
{
    dynamic_array<uint8_t> buffer(kMemTest);
    MemoryCacheWriter cacher(buffer);
    BinaryWriteTransfer transfer(flags);
    transfer.SetCacheWriter(cacher);
    transfer.Transfer(value, "Base");
    transfer.FinishWriting();
    return buffer;
}

template <class T>
TypeTree TreeOfValue(T& value, uint32_t flags = kReadWriteFromSerializedFile)
{
    TypeTree tree(kMemTest);
    TypeTreeTransfer transfer(tree, flags);
    transfer.Transfer(value, "Base");
    return tree;
}

// One line per node: "type name", indented two spaces per level, with the
// version when it is not 1 and "align" for nodes followed by padding.
inline std::string Shape(const TypeTree& tree)
{
    return TypeTreeShape(tree, kShapeVersion | kShapeAlign);
}
}  // namespace player_test
