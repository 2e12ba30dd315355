// GC handles and collection behaviour.

#include "Platform/Quarn/Tests/TestSupport.h"

namespace QuarnTests
{
namespace handle_tests
{

// Handles are plain integers that lead to managed objects, and the tests watch what strong, weak
// and pinned ones do across collections. Objects are created and read inside small functions that
// are not inlined, because a pointer left in the test's own frame could keep an object alive and
// hide the effect of the handle. A test that needs an object gone collects repeatedly until a weak
// handle reads null.
[[gnu::noinline]] std::uint32_t WeakToGarbage()
{
    return quarn::ScriptingGCHandleNewWeak(New<Payload>(1).Get(), false);
}
// On return the handle is the one intended reference to the object. The value 2 is what
// HoldsThePayload looks for.
[[gnu::noinline]] std::uint32_t StrongToGarbage(bool pinned)
{
    return quarn::ScriptingGCHandleNew(New<Payload>(2).Get(), pinned);
}

// Reads targets in a frame of its own, so that no pointer stays in the test's frame.
[[gnu::noinline]] bool HoldsThePayload(std::uint32_t strong, std::uint32_t weak)
{
    auto* target = static_cast<Payload*>(quarn::ScriptingGCHandleGetTarget(strong));
    // The null test comes first, so a lost object gives a failed expectation, not a read through
    // null.
    return target && target->value == 2 && quarn::ScriptingGCHandleGetTarget(weak) == target;
}
[[gnu::noinline]] std::uint32_t WeakTo(std::uint32_t strong)
{
    return quarn::ScriptingGCHandleNewWeak(quarn::ScriptingGCHandleGetTarget(strong), false);
}

TEST(QuarnHandles, StrongHandleKeepsItsObject)
{
    std::uint32_t strong = StrongToGarbage(false);
    std::uint32_t weak = WeakTo(strong);
    for (int round = 0; round < 3; ++round)
    {
        // Overwriting old stack contents before each collection leaves the strong handle as the
        // reason the object survives.
        ClobberStack();
        quarn::ScriptingGCCollect();
    }
    EXPECT_TRUE(HoldsThePayload(strong, weak));
    // The weak handle can turn null only after this, and its doing so shows that nothing else held
    // the object.
    quarn::ScriptingGCHandleFree(strong);
    EXPECT_TRUE(CollectUntil([&] { return quarn::ScriptingGCHandleGetTarget(weak) == nullptr; }));
    quarn::ScriptingGCHandleFree(weak);
}

TEST(QuarnHandles, WeakHandleReadsNullOnceTheObjectIsCollected)
{
    std::uint32_t weak = WeakToGarbage();
    EXPECT_EQ(quarn::GCHandleKind(weak), quarn::HandleKind::Weak);
    EXPECT_TRUE(CollectUntil([&] { return quarn::ScriptingGCHandleGetTarget(weak) == nullptr; }));
    // A weak handle outlives its target and still has to be freed.
    quarn::ScriptingGCHandleFree(weak);
}

TEST(QuarnHandles, PinnedObjectsNeverMove)
{
    std::uint32_t pinned = StrongToGarbage(true);
    EXPECT_EQ(quarn::GCHandleKind(pinned), quarn::HandleKind::Pinned);
    quarn::Object* before = quarn::ScriptingGCHandleGetTarget(pinned);
    for (int round = 0; round < 3; ++round)
    {
        // Garbage made before each collection gives the collector work around the pinned object,
        // whose address must stay the same.
        for (int i = 0; i < 1000; ++i)
            New<Payload>(i);
        quarn::ScriptingGCCollect();
    }
    EXPECT_EQ(quarn::ScriptingGCHandleGetTarget(pinned), before);
    quarn::ScriptingGCHandleFree(pinned);
}

TEST(QuarnHandles, FreedHandlesReadNullEvenWhenTheSlotIsReused)
{
    // This reference keeps the object alive throughout, so a null read below comes from the freed
    // handle and not from a collection.
    auto payload = New<Payload>(3);
    std::uint32_t first = quarn::ScriptingGCHandleNew(payload.Get(), false);
    quarn::ScriptingGCHandleFree(first);
    EXPECT_EQ(quarn::ScriptingGCHandleGetTarget(first), nullptr);
    std::uint32_t second = quarn::ScriptingGCHandleNew(payload.Get(), false);
    EXPECT_NE(second, first) << "a reused slot carries a new generation";
    EXPECT_EQ(quarn::ScriptingGCHandleGetTarget(first), nullptr);
    EXPECT_EQ(quarn::ScriptingGCHandleGetTarget(second), payload.Get());
    EXPECT_EQ(quarn::ScriptingGCHandleGetTarget(0), nullptr);
    quarn::ScriptingGCHandleFree(second);
    // The capture must exist before the second free, which is reported and does not throw.
    ReportCapture reports;
    quarn::ScriptingGCHandleFree(second);
    EXPECT_TRUE(reports.Contains("freed twice"));
}

TEST(QuarnHandles, HandleObjectsOwnOneHandleEach)
{
    quarn::Handle<Payload> a(New<Payload>(9));
    // Copying makes a second handle to the same object, while moving hands over the existing one
    // and leaves the source empty.
    quarn::Handle<Payload> b = a;
    EXPECT_NE(a.Value(), b.Value());
    EXPECT_EQ(a.Get(), b.Get());
    quarn::Handle<Payload> c = std::move(a);
    EXPECT_FALSE(a);
    EXPECT_EQ(c->value, 9);
    c.Reset();
    EXPECT_EQ(c.Get(), nullptr);
}

TEST(QuarnHandles, ManyHandlesAcrossPages)
{
    std::vector<std::uint32_t> handles;
    auto payload = New<Payload>(5);
    for (int i = 0; i < 10000; ++i)
        handles.push_back(quarn::ScriptingGCHandleNew(payload.Get(), false));
    // Every handle is checked while all 10000 are in use; freeing waits for a second loop.
    for (std::uint32_t h : handles)
        ASSERT_EQ(quarn::ScriptingGCHandleGetTarget(h), payload.Get());
    for (std::uint32_t h : handles)
        quarn::ScriptingGCHandleFree(h);
}

}  // namespace handle_tests
using namespace handle_tests;
}  // namespace QuarnTests
