// Iterator methods as managed enumerators.

#include "Platform/Quarn/Tests/TestSupport.h"

namespace QuarnTests
{
namespace enumerator_tests
{

// Coroutines that co_yield objects become quarn::Enumerator instances, and the tests step them
// with MoveNext and get_Current, both directly and through the scripting calls. The coroutines
// cover a run that ends, one that throws and one that never finishes. The last test drops a
// suspended enumerator and waits for the collector, counting destroyed frames in this global,
// which it resets before it starts.
std::atomic<int> g_FramesDestroyed{0};
struct FrameSentinel
{
    ~FrameSentinel() { ++g_FramesDestroyed; }
};

// Countdown(3) takes four successful steps: boxed 3, 2 and 1, then the string. A start of zero or
// less yields just the string.
Ref<quarn::Enumerator> Countdown(std::int32_t from)
{
    auto label = quarn::Str("tick");  // a local that must survive the yields
    for (std::int32_t i = from; i > 0; --i)
    {
        for (int k = 0; k < 50; ++k)
            New<Payload>(k);  // churn: collections happen between steps
        co_yield quarn::Box(i);
    }
    co_yield label;
}

Ref<quarn::Enumerator> FailsOnSecondStep()
{
    // A null object is a valid element, so MoveNext returns true here although get_Current has
    // nothing to show.
    co_yield nullptr;
    quarn::Throw<quarn::InvalidOperationException>("second step failed");
}

Ref<quarn::Enumerator> Endless()
{
    // The loop has no exit, so this destructor can run only when the suspended frame itself is
    // destroyed.
    FrameSentinel sentinel;
    for (;;)
        co_yield nullptr;
}

TEST(QuarnEnumerator, StepsThroughTheYieldedObjects)
{
    Ref<quarn::Enumerator> e = Countdown(3);
    std::vector<std::string> seen;
    while (e->MoveNext())
        seen.push_back(e->get_Current()->ToString()->ToUtf8());
    EXPECT_EQ(seen, (std::vector<std::string>{"System.Int32", "System.Int32", "System.Int32", "tick"}));
    EXPECT_FALSE(e->MoveNext());
    EXPECT_EQ(e->get_Current(), nullptr);
}

TEST(QuarnEnumerator, IsAnIEnumeratorForTheBridge)
{
    Ref<quarn::Enumerator> e = Countdown(1);
    quarn::Class* enumerator = quarn::ClassOf<quarn::IEnumerator>();
    EXPECT_TRUE(quarn::ScriptingClassIsSubclassOf(e->GetClass(), enumerator));
    // The method is found on the interface, then resolved to the implementation of this object's
    // class.
    const quarn::MethodInfo* moveNext = quarn::ScriptingObjectGetVirtualMethod(
        e.Get(), quarn::ScriptingClassGetMethodFromName(enumerator, "MoveNext", 0));
    const quarn::MethodInfo* current = quarn::ScriptingObjectGetVirtualMethod(
        e.Get(), quarn::ScriptingClassGetMethodFromName(enumerator, "get_Current", 0));
    quarn::Object* exception = nullptr;
    EXPECT_TRUE(quarn::Unbox<bool>(quarn::ScriptingInvoke(moveNext, e.Get(), nullptr, &exception)));
    EXPECT_EQ(quarn::Unbox<std::int32_t>(quarn::ScriptingInvoke(current, e.Get(), nullptr, &exception)), 1);
    EXPECT_EQ(exception, nullptr);
}

TEST(QuarnEnumerator, ExceptionsLeaveThroughMoveNext)
{
    Ref<quarn::Enumerator> e = FailsOnSecondStep();
    EXPECT_TRUE(e->MoveNext());
    try
    {
        e->MoveNext();
        FAIL() << "no exception";
    }
    catch (const quarn::ManagedException& ex)
    {
        EXPECT_STREQ(ex.what(), "System.InvalidOperationException: second step failed");
    }
    // An exception finishes the enumerator: later steps return false and do not throw again.
    EXPECT_FALSE(e->MoveNext());
}

// Kept out of line so that the reference lives in a frame that is gone before the test starts
// collecting.
[[gnu::noinline]] void StartAndDrop()
{
    Ref<quarn::Enumerator> e = Endless();
    e->MoveNext();
    e->MoveNext();
}

TEST(QuarnEnumerator, ACollectedEnumeratorDestroysItsFrame)
{
    g_FramesDestroyed = 0;
    StartAndDrop();
    EXPECT_TRUE(CollectUntil([] { return g_FramesDestroyed == 1; }));
}

}  // namespace enumerator_tests
using namespace enumerator_tests;
}  // namespace QuarnTests
