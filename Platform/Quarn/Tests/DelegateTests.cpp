// Delegates: creation, captured references, combination, removal, metadata.

#include <thread>

#include "Platform/Quarn/Tests/TestSupport.h"

namespace QuarnTests
{
namespace delegate_tests
{

using quarn::Delegate;
using quarn::MakeDelegate;

// The target of most delegates in these tests. hits adds up the amounts, so a test can tell from
// the total which handlers ran and how often.
class Counter : public quarn::Object
{
public:
    std::int32_t hits = 0;
    // May be null, in which case Hit just counts. The vector is not owned here and has to outlive
    // the calls that reach it.
    std::vector<std::int32_t>* log = nullptr;  // a native log owned by the test
    void Hit(std::int32_t amount)
    {
        hits += amount;
        if (log)
            log->push_back(amount);
    }
    // Const, so that binding is also tried with a const method. The result includes hits, which
    // shows that the call reached this very object.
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
        // The lambda copies the reference and the local ends with the block, so from then on the
        // delegate's capture is what keeps the payload alive through the collections.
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
    // The call operator must give the same result as Invoke.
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
    // The counter has 3 hits from the call above, so the result is 2 * 10 + 3 = 23.
    EXPECT_EQ(doubled->Invoke(10), 23);
    EXPECT_EQ(MakeDelegate(&Negate)->Invoke(4), -4);
    // A free function has no object to report, so its target is null.
    EXPECT_EQ(MakeDelegate(&Negate)->get_Target(), nullptr);
    try
    {
        // Binding an instance method to null raises when the delegate is made, not when it is
        // first called. FAIL is reached if nothing was raised.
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
    // Starts out null: adding to a null reference gives the added delegate, so the first += needs
    // no special case.
    Ref<Delegate<void(std::int32_t)>> handlers;
    handlers += MakeDelegate(a, &Counter::Hit);
    handlers += MakeDelegate(b, &Counter::Hit);
    handlers += MakeDelegate(a, &Counter::Hit);
    EXPECT_EQ(handlers->InvocationCount(), 3);
    handlers->Invoke(1);
    EXPECT_EQ(log.size(), 3u);
    // a was added twice and is called twice; an equal delegate already in the list is not merged
    // with the new one.
    EXPECT_EQ(a->hits, 2);
    EXPECT_EQ(b->hits, 1);

    auto first = MakeDelegate<std::int32_t(std::int32_t)>([](std::int32_t v) { return v + 1; });
    auto second = MakeDelegate<std::int32_t(std::int32_t)>([](std::int32_t v) { return v * 10; });
    // Both functions receive the original 2. The first result, 3, is dropped and the last, 20, is
    // returned; feeding one into the other would give 30.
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
    // One of the two entries for a is gone, so the call below hits a and b once each.
    EXPECT_EQ(handlers->InvocationCount(), 2);
    handlers->Invoke(1);
    EXPECT_EQ(a->hits, 1);
    EXPECT_EQ(b->hits, 1);
    handlers -= MakeDelegate(New<Counter>(), &Counter::Hit);  // not in the list: unchanged
    EXPECT_EQ(handlers->InvocationCount(), 2);
    handlers -= MakeDelegate(b, &Counter::Hit);
    handlers -= MakeDelegate(a, &Counter::Hit);
    // Taking out the last handler leaves a null reference, not a delegate with an empty list, so
    // code that raises an event has to test for null first.
    EXPECT_EQ(handlers, nullptr);
}

TEST(QuarnDelegates, EqualityComparesFunctionAndTarget)
{
    auto a = New<Counter>();
    // Two separately made delegates are equal when method and target agree. The next check uses
    // the same method on a new Counter and must fail, even though both counters hold the same
    // values.
    EXPECT_TRUE(MakeDelegate(a, &Counter::Hit)->Equals(MakeDelegate(a, &Counter::Hit).Get()));
    EXPECT_FALSE(MakeDelegate(a, &Counter::Hit)->Equals(MakeDelegate(New<Counter>(), &Counter::Hit).Get()));
    EXPECT_TRUE(MakeDelegate(&Negate)->Equals(MakeDelegate(&Negate).Get()));
}

// Names a delegate class of its own. Without kGeneric, parameters add their count to the name:
// Signal for none, Signal`2 for two.
struct SignalName
{
    static constexpr const char* kNamespace = "Tests.Signals";
    static constexpr const char* kName = "Signal";
};

// kGeneric = false keeps the name plain, so a delegate with one parameter is still called Handler
// and not Handler`1.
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
        // For the core library's names, the number after the backquote counts the parameters and,
        // for Func, the result as well: bool(int32, float) is Func`3. A void delegate is an
        // Action, and without parameters it has no number.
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
    // Every row compares against this class, so there is no point in going on without it.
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
    // Looked up on the class of the delegate object itself, by name and by its one parameter.
    const quarn::MethodInfo* invoke = quarn::ScriptingClassGetMethodFromName(hit->GetClass(), "Invoke", 1);
    ASSERT_NE(invoke, nullptr);
    std::int32_t amount = 6;
    // The array holds the addresses of the arguments, not their values, so amount has to stay
    // alive until the call returns.
    void* args[] = {&amount};
    // Receives an exception raised by the method; still being null afterwards shows that the call
    // ended normally.
    quarn::Object* exception = nullptr;
    quarn::ScriptingInvoke(invoke, hit.Get(), args, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(counter->hits, 6);
}

TEST(QuarnDelegates, NamedDelegatesCombineAndReportTheirTarget)
{
    using Signal = Delegate<void(std::int32_t), SignalName>;
    auto counter = New<Counter>();
    // The target is given apart from the callable, because a lambda's captures do not tell which
    // object it acts for.
    Ref<Signal> signal = quarn::MakeTargetedDelegate<Signal>(counter, [counter](std::int32_t n) { counter->Hit(n); });
    EXPECT_EQ(signal->get_Target().Get(), counter.Get());
    signal += Signal::FromCallable([counter](std::int32_t n) { counter->Hit(10 * n); });
    signal->Invoke(2);
    // The first handler adds 2 and the combined one 10 * 2, which makes 22.
    EXPECT_EQ(counter->hits, 22);
    // A null target is refused when the delegate is made, even though this callable would never
    // use it.
    EXPECT_THROW(quarn::MakeTargetedDelegate<Signal>(nullptr, [](std::int32_t) {}), quarn::ManagedException);
}

// Holds a handler list in a field of a managed object, as a class with an event does. It starts
// null, and several threads change it at the same time below.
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
        // The call's own argument is ignored; the captured n is what gets added, so the total
        // tells which handlers are in the list.
        return MakeDelegate<void(std::int32_t)>([counter, n](std::int32_t) { counter->Hit(n); });
    };
    // Adds or removes the complete set of handlers from all threads at once. It joins them before
    // returning, so the checks after it read the list with no other thread at work.
    auto run = [&](bool add) {
        std::vector<std::thread> threads;
        // t is captured by value because the loop changes it while earlier threads are already
        // running; the remaining captures are references that stay valid until the join.
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                // Needed because the worker allocates delegates, which an unattached thread may
                // not do.
                quarn::ThreadAttachment attached;
                for (int i = 0; i < kPerThread; ++i)
                {
                    // Thread 0 uses 1 to 100 and thread 3 uses 301 to 400, so no number occurs
                    // twice. When removing, h is a new delegate made from the same counter and
                    // number, and it must still match an entry.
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
    // The numbers 1 to 400 add up to 80200. A handler lost to a race would lower the total as well
    // as the count.
    EXPECT_EQ(counter->hits, kCount * (kCount + 1) / 2);

    run(false);
    // The reference is null again only if all 400 removals took effect; one lost update would
    // leave a handler behind.
    EXPECT_FALSE(source->handlers);
}

// Passes -1 in place of a parameter count, so one helper finds Calculator's methods by name
// although they take different numbers of arguments.
const quarn::MethodInfo* CalculatorMethod(const char* name)
{
    return quarn::ScriptingClassGetMethodFromName(quarn::ClassOf<Calculator>(), name, -1);
}

TEST(QuarnDelegates, CreateDelegateBindsAReflectedMethodToADelegateTypeKnownAtRunTime)
{
    using Add = Delegate<std::int32_t(std::int32_t, std::int32_t)>;
    using Twice = Delegate<std::int32_t(std::int32_t)>;
    using Greet = Delegate<Ref<quarn::Object>(Ref<String>)>;
    auto calculator = New<Calculator>();

    // The delegate type is passed as a runtime object, so the result comes back as the base class;
    // the check below confirms its real type before it is cast.
    Ref<quarn::DelegateBase> add = quarn::CreateDelegate(quarn::TypeOf<Add>(), calculator, CalculatorMethod("Add"));
    ASSERT_TRUE(quarn::Is<Add>(add));
    EXPECT_EQ(quarn::Cast<Add>(add)->Invoke(2, 3), 5);
    EXPECT_EQ(add->get_Target(), calculator);

    // Twice is static, so it is bound with a null target, and the delegate reports none.
    auto twice = quarn::Cast<Twice>(quarn::CreateDelegate(quarn::TypeOf<Twice>(), nullptr, CalculatorMethod("Twice")));
    EXPECT_EQ(twice->Invoke(7), 14);
    EXPECT_EQ(twice->get_Target(), nullptr);

    // A String result fits a delegate that returns Object.
    auto greet =
        quarn::Cast<Greet>(quarn::CreateDelegate(quarn::TypeOf<Greet>(), calculator, CalculatorMethod("Greet")));
    // Collecting between binding and calling shows that the delegate itself keeps what it needs
    // for the call.
    ClobberStack();
    quarn::Collect();
    EXPECT_EQ(quarn::Cast<String>(greet->Invoke(quarn::Str("you")))->ToUtf8(), "hello you");

    // The method's exception reaches the caller of the delegate.
    auto fail = quarn::Cast<Delegate<void()>>(
        quarn::CreateDelegate(quarn::TypeOf<Delegate<void()>>(), calculator, CalculatorMethod("Fail")));
    // The text holds the type and message of the exception as Fail raised it, with no wrapper from
    // the reflected call around it.
    EXPECT_EQ(RaisedText([&] { fail->Invoke(); }), "InvalidOperationException: the calculator failed");
}

TEST(QuarnDelegates, CreateDelegateRefusesWhatCannotBeBound)
{
    const std::string cannotBind = "ArgumentException: Cannot bind to the target method because its signature is not "
                                   "compatible with that of the delegate type.";
    auto calculator = New<Calculator>();
    // One refused combination of type, target and method, with the complete text expected, so both
    // the exception's type and its message are checked.
    struct Case
    {
        const char* what;
        Ref<quarn::SystemType> type;
        Ref<quarn::Object> target;
        const quarn::MethodInfo* method;
        std::string raised;
    };
    using AddType = Delegate<std::int32_t(std::int32_t, std::int32_t)>;
    // Parameters and result must fit without converting numbers: int32 does not pass for float.
    // References may differ in the direction that is sound, so a String result fits Object in the
    // test above, but an Object argument does not fit a String parameter here. The target must
    // suit the method too: an instance method needs one of its class, and a static method with
    // matching parameters takes none.
    const Case cases[] = {
        {"no type", nullptr, calculator, CalculatorMethod("Add"),
         "ArgumentNullException: Value cannot be null.\nParameter name: type"},
        {"no method", quarn::TypeOf<AddType>(), calculator, nullptr,
         "ArgumentNullException: Value cannot be null.\nParameter name: method"},
        {"not a delegate type", quarn::TypeOf<Payload>(), calculator, CalculatorMethod("Add"),
         "ArgumentException: Type must derive from Delegate.\nParameter name: type"},
        {"the abstract delegate type", quarn::TypeOf<quarn::DelegateBase>(), calculator, CalculatorMethod("Add"),
         "ArgumentException: Type must derive from Delegate.\nParameter name: type"},
        {"another arity", quarn::TypeOf<Delegate<std::int32_t(std::int32_t)>>(), calculator, CalculatorMethod("Add"),
         cannotBind},
        {"other parameter types", quarn::TypeOf<Delegate<std::int32_t(float, float)>>(), calculator,
         CalculatorMethod("Add"), cannotBind},
        {"another result", quarn::TypeOf<Delegate<float(std::int32_t, std::int32_t)>>(), calculator,
         CalculatorMethod("Add"), cannotBind},
        {"an instance method without target", quarn::TypeOf<AddType>(), nullptr, CalculatorMethod("Add"), cannotBind},
        {"a target of another class", quarn::TypeOf<AddType>(), New<Payload>(1), CalculatorMethod("Add"), cannotBind},
        {"a static method with a target", quarn::TypeOf<Delegate<std::int32_t(std::int32_t)>>(), calculator,
         CalculatorMethod("Twice"), cannotBind},
        {"an Object argument for a String parameter", quarn::TypeOf<Delegate<Ref<String>(Ref<quarn::Object>)>>(),
         calculator, CalculatorMethod("Greet"), cannotBind},
    };
    for (const Case& c : cases)
    {
        // Adds the row's description to a failure message, since several rows expect the same
        // text.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RaisedText([&] { quarn::CreateDelegate(c.type, c.target, c.method); }), c.raised);
    }
}

}  // namespace delegate_tests
using namespace delegate_tests;
}  // namespace QuarnTests

// Both classes live in a nested namespace, so their definitions at global scope use the full
// names.
QUARN_DEFINE(QuarnTests::delegate_tests::Counter);
QUARN_DEFINE(QuarnTests::delegate_tests::EventSource);
