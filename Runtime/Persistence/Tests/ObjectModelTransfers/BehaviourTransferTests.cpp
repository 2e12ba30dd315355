// Stored form of behaviours: the component part, the enabled byte, alignment;
// reading back through every reader, and the manager state after a load.

#include "Runtime/ObjectModel/Tests/Behaviours/BehaviourTestFixture.h"
#include "Runtime/Persistence/Tests/ObjectModelTransfers/ObjectTransferTestSupport.h"
#include "Runtime/Persistence/Tests/TypeTrees/TypeTreeShape.h"

#include <functional>

using namespace behaviour_test;
// This file's own Shape also shows sizes and flags, so not the shared one.
using object_transfer_test::CheckedRead;
using object_transfer_test::Read;
using object_transfer_test::TreeOf;
using object_transfer_test::Write;

namespace behaviour_transfer_tests
{
// "type name size flags" per node, indented by level.
std::string BehaviourTreeShape(const TypeTree& tree)
{
    return TypeTreeShape(tree, kShapeSizeAndFlags);
}

using BehaviourTransfers = BehaviourTest;
}  // namespace behaviour_transfer_tests
using namespace behaviour_transfer_tests;

TEST_F(BehaviourTransfers, TheTransferIsLinked)
{
    EXPECT_TRUE(IsTransferInstantiated<Behaviour>());
}

TEST_F(BehaviourTransfers, StoredLayout)
{
    TestBehaviour& behaviour = MakeBehaviour("A");
    // 0x41 on the reference; 0x101 on the flag, plus the alignment mark 0x4000.
    EXPECT_EQ(BehaviourTreeShape(TreeOf(behaviour)), "TestBehaviour Base 13 32768\n"
                                                     "  PPtr<GameObject> m_GameObject 12 65\n"
                                                     "    int m_FileID 4 65\n"
                                                     "    SInt64 m_PathID 8 65\n"
                                                     "  UInt8 m_Enabled 1 16641\n");
    // The reference (4 + 8), the flag, three bytes of alignment.
    EXPECT_EQ(Write(behaviour, 0).size(), 16u);
}

TEST_F(BehaviourTransfers, TheEnabledFlagReadsBackThroughEveryReader)
{
    TestBehaviour& source = MakeBehaviour("A");
    source.SetEnabled(false);
    const dynamic_array<uint8_t> bytes = Write(source, 0);
    const dynamic_array<uint8_t> swapped = Write(source, kSwapEndianess);
    const TypeTree tree = TreeOf(source);

    struct Case
    {
        const char* name;
        std::function<void(TestBehaviour&)> read;
    };
    const Case cases[] = {
        {"binary", [&](TestBehaviour& b) { Read<BinaryReadTransfer>(b, bytes, 0); }},
        {"swapped", [&](TestBehaviour& b) { Read<BinaryReadSwappedTransfer>(b, swapped, kSwapEndianess); }},
        {"checked", [&](TestBehaviour& b) { CheckedRead(b, tree, bytes, 0); }},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        TestBehaviour* copy = Make<TestBehaviour>();
        ASSERT_TRUE(copy->GetEnabled());
        row.read(*copy);
        EXPECT_FALSE(copy->GetEnabled());
        EXPECT_EQ(&copy->GetGameObject(), &source.GetGameObject());
        EXPECT_FALSE(copy->IsAddedToManager()) << "reading changes no manager state";
    }
}

TEST_F(BehaviourTransfers, TheWakeUpAfterALoadJoinsTheManagers)
{
    TestBehaviour& source = MakeBehaviour("A");
    const dynamic_array<uint8_t> bytes = Write(source, 0);
    TestBehaviour* loaded = Make<TestBehaviour>();
    loaded->name = "Loaded";
    Read<BinaryReadTransfer>(*loaded, bytes, 0);
    TakeCalls();
    loaded->AwakeFromLoad(kAwakeFromStoredFile);
    EXPECT_TRUE(loaded->IsAddedToManager());
    GetBehaviourManager().Update();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"add Loaded", "update A", "update Loaded"}));
    // Not listed by its game object: detach it before the case ends.
    loaded->UpdateManagerState(false);
}
