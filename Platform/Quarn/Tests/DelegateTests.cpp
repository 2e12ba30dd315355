// Delegates: creation, captured references, combination, removal, metadata.

#include <thread>

#include "Platform/Quarn/Tests/TestSupport.h"

namespace QuarnTests
{
namespace delegate_tests
{

using quarn::Delegate;
using quarn::MakeDelegate;

class Counter : public quarn::Object
{
public:
    std::int32_t hits = 0;
    std::vector<std::int32_t>* log = nullptr;  // a native log owned by the test
    void Hit(std::int32_t amount)
    {
        hits += amount;
        if (log)
            log->push_back(amount);
    }
    std::int32_t Doubled(std::int32_t v) const { return 2 * v + hits; }
    QUARN_CLASS("QuarnTests", Counter, quarn::Object) { QUARN_FIELD(hits); }
};

std::int32_t Negate(std::int32_t v)
{
    return -v;
}

TEST(QuarnDelegates, CapturedReferencesKeepTheirObjectsAlive)
{
    Ref<Delegate<std::int32_t()>> read;
    {
        auto payload = New<Payload>(17);
        read = MakeDelegate<std::int32_t()>([payload] { return payload->value; });
    }
    quarn::WeakHandle<Delegate<std::int32_t()>> watch(read);
    for (int round = 0; round < 3; ++round)
    {
        ClobberStack();
        quarn::Collect();
    }
    EXPECT_EQ(read->Invoke(), 17);
    EXPECT_EQ((*read)(), 17);
}

TEST(QuarnDelegates, BoundMethodsAndFreeFunctions)
{
    auto counter = New<Counter>();
    auto hit = MakeDelegate(counter, &Counter::Hit);
    hit->Invoke(3);
    EXPECT_EQ(counter->hits, 3);
    EXPECT_EQ(hit->get_Target(), counter);
    auto doubled = MakeDelegate(counter, &Counter::Doubled);
    EXPECT_EQ(doubled->Invoke(10), 23);
    EXPECT_EQ(MakeDelegate(&Negate)->Invoke(4), -4);
    EXPECT_EQ(MakeDelegate(&Negate)->get_Target(), nullptr);
    try
    {
        MakeDelegate(Ref<Counter>(), &Counter::Hit);
        FAIL() << "bound to null";
    }
    catch (const quarn::ManagedException& e)
    {
        EXPECT_TRUE(e.Is<quarn::ArgumentException>());
    }
}

TEST(QuarnDelegates, CombinedDelegatesCallInOrderAndReturnTheLastResult)
{
    std::vector<std::int32_t> log;
    auto a = New<Counter>();
    auto b = New<Counter>();
    a->log = &log;
    b->log = &log;
    Ref<Delegate<void(std::int32_t)>> handlers;
    handlers += MakeDelegate(a, &Counter::Hit);
    handlers += MakeDelegate(b, &Counter::Hit);
    handlers += MakeDelegate(a, &Counter::Hit);
    EXPECT_EQ(handlers->InvocationCount(), 3);
    handlers->Invoke(1);
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(a->hits, 2);
    EXPECT_EQ(b->hits, 1);

    auto first = MakeDelegate<std::int32_t(std::int32_t)>([](std::int32_t v) { return v + 1; });
    auto second = MakeDelegate<std::int32_t(std::int32_t)>([](std::int32_t v) { return v * 10; });
    EXPECT_EQ(quarn::Combine(first, second)->Invoke(2), 20);
}

TEST(QuarnDelegates, RemovalTakesTheLastEqualDelegate)
{
    auto a = New<Counter>();
    auto b = New<Counter>();
    Ref<Delegate<void(std::int32_t)>> handlers;
    handlers += MakeDelegate(a, &Counter::Hit);
    handlers += MakeDelegate(b, &Counter::Hit);
    handlers += MakeDelegate(a, &Counter::Hit);
    handlers -= MakeDelegate(a, &Counter::Hit);  // an equal, new delegate
    EXPECT_EQ(handlers->InvocationCount(), 2);
    handlers->Invoke(1);
    EXPECT_EQ(a->hits, 1);
    EXPECT_EQ(b->hits, 1);
    handlers -= MakeDelegate(New<Counter>(), &Counter::Hit);  // not in the list: unchanged
    EXPECT_EQ(handlers->InvocationCount(), 2);
    handlers -= MakeDelegate(b, &Counter::Hit);
    handlers -= MakeDelegate(a, &Counter::Hit);
    EXPECT_EQ(handlers, nullptr);
}

TEST(QuarnDelegates, EqualityComparesFunctionAndTarget)
{
    auto a = New<Counter>();
    EXPECT_TRUE(MakeDelegate(a, &Counter::Hit)->Equals(MakeDelegate(a, &Counter::Hit).Get()));
    EXPECT_FALSE(MakeDelegate(a, &Counter::Hit)->Equals(MakeDelegate(New<Counter>(), &Counter::Hit).Get()));
    EXPECT_TRUE(MakeDelegate(&Negate)->Equals(MakeDelegate(&Negate).Get()));
}

struct SignalName
{
    static constexpr const char* kNamespace = "Tests.Signals";
    static constexpr const char* kName = "Signal";
};

struct HandlerName
{
    static constexpr const char* kNamespace = "Tests.Signals";
    static constexpr const char* kName = "Handler";
    static constexpr bool kGeneric = false;
};

TEST(QuarnDelegates, ClassesAreTheCoreLibrarysActionAndFuncOrTheirOwnNamedOnes)
{
    struct Row
    {
        quarn::Class* klass;
        const char* name;
        const char* namespaze;
    } rows[] = {
        {quarn::ClassOf<Delegate<void()>>(), "Action", "System"},
        {quarn::ClassOf<Delegate<void(std::int32_t)>>(), "Action`1", "System"},
        {quarn::ClassOf<Delegate<bool(std::int32_t, float)>>(), "Func`3", "System"},
        {quarn::ClassOf<Delegate<void(), SignalName>>(), "Signal", "Tests.Signals"},
        {quarn::ClassOf<Delegate<void(std::int32_t, float), SignalName>>(), "Signal`2", "Tests.Signals"},
        {quarn::ClassOf<Delegate<void(std::int32_t), HandlerName>>(), "Handler", "Tests.Signals"},
    };
    quarn::Class* multicast = quarn::ScriptingClassFromName(quarn::ScriptingGetCorlib(), "System", "MulticastDelegate");
    ASSERT_NE(multicast, nullptr);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(quarn::ScriptingClassGetName(row.klass), row.name);
        EXPECT_STREQ(quarn::ScriptingClassGetNamespace(row.klass), row.namespaze);
        EXPECT_TRUE(quarn::ScriptingClassIsSubclassOf(row.klass, multicast));
    }
}

TEST(QuarnDelegates, InvokeThroughMetadata)
{
    auto counter = New<Counter>();
    auto hit = MakeDelegate(counter, &Counter::Hit);
    const quarn::MethodInfo* invoke = quarn::ScriptingClassGetMethodFromName(hit->GetClass(), "Invoke", 1);
    ASSERT_NE(invoke, nullptr);
    std::int32_t amount = 6;
    void* args[] = {&amount};
    quarn::Object* exception = nullptr;
    quarn::ScriptingInvoke(invoke, hit.Get(), args, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(counter->hits, 6);
}

TEST(QuarnDelegates, NamedDelegatesCombineAndReportTheirTarget)
{
    using Signal = Delegate<void(std::int32_t), SignalName>;
    auto counter = New<Counter>();
    Ref<Signal> signal = quarn::MakeTargetedDelegate<Signal>(counter, [counter](std::int32_t n) { counter->Hit(n); });
    EXPECT_EQ(signal->get_Target().Get(), counter.Get());
    signal += Signal::FromCallable([counter](std::int32_t n) { counter->Hit(10 * n); });
    signal->Invoke(2);
    EXPECT_EQ(counter->hits, 22);
    EXPECT_THROW(quarn::MakeTargetedDelegate<Signal>(nullptr, [](std::int32_t) {}), quarn::ManagedException);
}

class EventSource : public quarn::Object
{
public:
    Ref<Delegate<void(std::int32_t)>> handlers;
    QUARN_CLASS("QuarnTests", EventSource, quarn::Object) { QUARN_FIELD(handlers); }
};

TEST(QuarnDelegates, InterlockedAddAndRemoveLoseNoHandlerUnderContention)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 100;
    auto source = New<EventSource>();
    auto counter = New<Counter>();
    // Each handler adds its own number; equal numbers would make removals
    // interchangeable, so every thread uses its own range.
    auto handler = [&](int n) {
        return MakeDelegate<void(std::int32_t)>([counter, n](std::int32_t) { counter->Hit(n); });
    };
    auto run = [&](bool add) {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                quarn::ThreadAttachment attached;
                for (int i = 0; i < kPerThread; ++i)
                {
                    auto h = handler(1 + t * kPerThread + i);
                    if (add)
                        quarn::InterlockedCombine(source->handlers, h);
                    else
                        quarn::InterlockedRemove(source->handlers, h);
                }
            });
        for (std::thread& thread : threads)
            thread.join();
    };

    run(true);
    ASSERT_TRUE(source->handlers);
    EXPECT_EQ(source->handlers->InvocationCount(), kThreads * kPerThread);
    source->handlers->Invoke(0);
    constexpr int kCount = kThreads * kPerThread;
    EXPECT_EQ(counter->hits, kCount * (kCount + 1) / 2);

    run(false);
    EXPECT_FALSE(source->handlers);
}

}  // namespace delegate_tests
using namespace delegate_tests;
}  // namespace QuarnTests
