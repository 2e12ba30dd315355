// Serializable events: stored calls bound by reflection, argument modes,
// rebuilds after deserialization, destroyed targets, and the argument checks
// of the built calls.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Quarn/Quarn.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Events/OmbraEvent.h"
#include "ScriptingApi/Loading/SceneManagement.h"

namespace event_tests
{
using namespace OmbraEngine::Events;
using quarn::Ref;

// Builds events from stored calls as a deserializer would, invokes them, and compares what the
// listeners appended to this shared list. StoredCall makes a call, Deserialize puts it into the
// event and marks the event for rebuilding, and the next Invoke or RebuildIfDirty turns stored
// calls into executable ones. The fixture clears the list before each test. Some tests skip the
// event and work on a built call, the stored arguments or the class data directly.
std::vector<std::string> g_Heard;
int g_NativeStandIn = 0;  // the address a live engine object points at

// Has a method that Listener only inherits, and serves as a live object that is not a Listener.
class BaseListener : public OmbraEngine::Object
{
public:
    void OnInherited() { g_Heard.push_back("inherited"); }
    QUARN_CLASS("ScriptingApiTests.Events", BaseListener, OmbraEngine::Object) { QUARN_METHOD(OnInherited); }
};

// The handlers append their name and argument, so the list shows which ran, in what order and with
// what value. Binding goes by the names registered in the class block, so a handler without an
// entry there could not be found.
class Listener : public BaseListener
{
public:
    void OnPing() { g_Heard.push_back("ping"); }
    void OnCount(std::int32_t n) { g_Heard.push_back("count " + std::to_string(n)); }
    // std::to_string prints six decimals, so 0.5 is heard as "ratio 0.500000".
    void OnRatio(float r) { g_Heard.push_back("ratio " + std::to_string(r)); }
    void OnName(Ref<quarn::String> s) { g_Heard.push_back("name " + (s ? s->ToUtf8() : std::string("null"))); }
    void OnFlag(bool b) { g_Heard.push_back(b ? "flag on" : "flag off"); }
    void OnListener(Ref<Listener> l) { g_Heard.push_back(l ? "listener" : "listener null"); }
    void OnAnything(Ref<quarn::Object>) { g_Heard.push_back("anything"); }
    void OnThrow() { quarn::Throw<quarn::InvalidOperationException>("listener failed"); }
    static void OnStatic() { g_Heard.push_back("static"); }
    void OnSecret() { g_Heard.push_back("secret"); }

    QUARN_CLASS("ScriptingApiTests.Events", Listener, BaseListener)
    {
        QUARN_METHOD(OnPing);
        QUARN_METHOD(OnCount);
        QUARN_METHOD(OnRatio);
        QUARN_METHOD(OnName);
        QUARN_METHOD(OnFlag);
        QUARN_METHOD(OnListener);
        QUARN_METHOD(OnAnything);
        QUARN_METHOD(OnThrow);
        QUARN_METHOD(OnStatic);
        // Private only to the runtime's reflection; the C++ member is public. The lookup test
        // relies on this flag.
        QUARN_METHOD(OnSecret, quarn::MethodFlags::Private);
    }
};

// A listener counts as alive only while its native address is set. Without this line a stored call
// on it would build nothing.
Ref<Listener> LiveListener()
{
    Ref<Listener> listener = quarn::New<Listener>();
    listener->m_NativeObjectAddress = &g_NativeStandIn;
    return listener;
}

// Leaves the call state and the arguments at their defaults. Most tests rely on the default state
// letting the call run.
Ref<SerializedCall> StoredCall(Ref<OmbraEngine::Object> target, const char* method, SerializedCallMode mode)
{
    Ref<SerializedCall> call = quarn::New<SerializedCall>();
    call->m_Target = target;
    call->m_MethodName = quarn::Str(method);
    call->m_Mode = mode;
    return call;
}

// What the deserializer does: fill the stored calls, then the callbacks.
template <class Event>
void Deserialize(const Ref<Event>& event, std::initializer_list<Ref<SerializedCall>> calls)
{
    // Emptied first, so the event ends up with just the given calls.
    event->m_SerializedCalls->m_Calls->Clear();
    for (const Ref<SerializedCall>& call : calls)
    {
        call->m_Arguments->OnAfterDeserialize();
        event->m_SerializedCalls->m_Calls->Add(call);
    }
    // Must come last: it drops the calls built earlier and marks the event dirty, so the next
    // Invoke builds from the list just filled.
    event->OnAfterDeserialize();
}

const quarn::MethodInfo* MethodOf(const char* name, std::int32_t parameters)
{
    return quarn::ScriptingClassGetMethodFromName(quarn::ClassOf<Listener>(), name, parameters);
}

// The list is global, so entries from an earlier test would otherwise show up in the next
// comparison.
class EventTest : public ::testing::Test
{
protected:
    void SetUp() override { g_Heard.clear(); }
};

TEST_F(EventTest, EachModePassesItsArgumentInStoredOrder)
{
    Ref<Listener> target = LiveListener();
    Ref<Listener> other = LiveListener();
    Ref<OmbraEvent<std::int32_t>> event = quarn::New<OmbraEvent<std::int32_t>>();

    // Takes the value given to Invoke, while the call with the fixed integer ignores it. That is
    // why the same method is heard once with 9 and once with 5.
    Ref<SerializedCall> own = StoredCall(target, "OnCount", SerializedCallMode::UseEventArguments);
    Ref<SerializedCall> none = StoredCall(target, "OnPing", SerializedCallMode::NoArgument);
    Ref<SerializedCall> fixedInt = StoredCall(target, "OnCount", SerializedCallMode::IntArgument);
    fixedInt->m_Arguments->m_IntArgument = 5;
    Ref<SerializedCall> fixedFloat = StoredCall(target, "OnRatio", SerializedCallMode::FloatArgument);
    fixedFloat->m_Arguments->m_FloatArgument = 0.5f;
    Ref<SerializedCall> fixedString = StoredCall(target, "OnName", SerializedCallMode::StringArgument);
    fixedString->m_Arguments->m_StringArgument = quarn::Str("Bank");
    Ref<SerializedCall> fixedBool = StoredCall(target, "OnFlag", SerializedCallMode::BoolArgument);
    fixedBool->m_Arguments->m_BoolArgument = true;
    Ref<SerializedCall> object = StoredCall(target, "OnListener", SerializedCallMode::ObjectArgument);
    object->m_Arguments->m_ObjectArgument = other;
    // The stored name carries a version and a culture, and the type must be found all the same.
    object->m_Arguments->m_ObjectArgumentTypeName =
        quarn::Str("ScriptingApiTests.Events.Listener, ScriptingApiTests, Version=1.0.0.0, Culture=neutral");
    // A value outside the handled modes. The call is left out without an error, so eight stored
    // calls give seven executing ones.
    Ref<SerializedCall> unknownMode = StoredCall(target, "OnPing", static_cast<SerializedCallMode>(7));
    Deserialize(event, {own, none, fixedInt, fixedFloat, fixedString, fixedBool, object, unknownMode});

    event->Invoke(9);
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"count 9", "ping", "count 5", "ratio 0.500000", "name Bank", "flag on",
                                                 "listener"}));
    EXPECT_EQ(event->m_Calls->m_ExecutingCalls->get_Count(), 7);
}

TEST_F(EventTest, ObjectArgumentsOfAnotherTypeArePassedAsNull)
{
    Ref<Listener> target = LiveListener();
    Ref<BaseListener> notAListener = quarn::New<BaseListener>();
    // Marked alive, so the null that the listener receives comes from the type mismatch and not
    // from a destroyed object.
    notAListener->m_NativeObjectAddress = &g_NativeStandIn;
    Ref<OmbraEvent<>> event = quarn::New<OmbraEvent<>>();
    Ref<SerializedCall> typed = StoredCall(target, "OnListener", SerializedCallMode::ObjectArgument);
    typed->m_Arguments->m_ObjectArgument = notAListener;
    typed->m_Arguments->m_ObjectArgumentTypeName = quarn::Str("ScriptingApiTests.Events.Listener, ScriptingApiTests");
    // An unknown type name falls back to the engine object type, which no listener method takes here.
    Ref<SerializedCall> unknownType = StoredCall(target, "OnListener", SerializedCallMode::ObjectArgument);
    unknownType->m_Arguments->m_ObjectArgumentTypeName = quarn::Str("No.Such.Type");
    Deserialize(event, {typed, unknownType});
    event->Invoke(nullptr);
    // One entry for two stored calls: the mismatched object still runs its call with null, while
    // the call with the unknown type was never built.
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"listener null"}));
}

TEST_F(EventTest, ListenerLookupRules)
{
    struct Row
    {
        const char* method;
        SerializedCallMode mode;
        bool built;
    } rows[] = {
        {"OnInherited", SerializedCallMode::NoArgument, true},  // found on the base class
        {"OnSecret", SerializedCallMode::NoArgument, true},     // non-public methods count
        {"OnStatic", SerializedCallMode::NoArgument, false},    // static methods never do
        {"OnMissing", SerializedCallMode::NoArgument, false},
        {"OnPing", SerializedCallMode::IntArgument, false},        // wrong parameter count
        {"OnAnything", SerializedCallMode::IntArgument, false},    // takes object, int asked: primitive mismatch
        {"OnAnything", SerializedCallMode::ObjectArgument, true},  // accepts the engine object type
        {"", SerializedCallMode::NoArgument, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.method);
        // A new event for each row keeps the counts apart.
        Ref<OmbraEvent<>> event = quarn::New<OmbraEvent<>>();
        Deserialize(event, {StoredCall(LiveListener(), row.method, row.mode)});
        // Builds the calls without running them, so the row is judged by the number built and not
        // by what a listener does.
        event->RebuildIfDirty();
        EXPECT_EQ(event->m_Calls->m_SerializedCalls->get_Count(), row.built ? 1 : 0);
    }
}

TEST_F(EventTest, DestroyedTargetsAndSwitchedOffCallsAreSkipped)
{
    Ref<Listener> doomed = LiveListener();
    Ref<Listener> survivor = LiveListener();
    Ref<SerializedCall> off = StoredCall(survivor, "OnPing", SerializedCallMode::NoArgument);
    // Switched off on a live target, so only the state can keep it from running. The single "ping"
    // expected below belongs to the doomed listener.
    off->m_CallState = SerializedCallState::Off;
    // The argument is left at its default of false, which is heard as "flag off".
    Ref<SerializedCall> editorAndRuntime = StoredCall(survivor, "OnFlag", SerializedCallMode::BoolArgument);
    editorAndRuntime->m_CallState = SerializedCallState::EditorAndRuntime;
    Ref<OmbraEvent<>> event = quarn::New<OmbraEvent<>>();
    Deserialize(event, {StoredCall(doomed, "OnPing", SerializedCallMode::NoArgument), off, editorAndRuntime});
    event->Invoke(nullptr);
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"ping", "flag off"}));

    // Clearing the address is all it takes to count as destroyed; the managed object is still
    // referenced by the built call.
    doomed->m_NativeObjectAddress = nullptr;  // destroyed after the calls were built
    g_Heard.clear();
    event->Invoke(nullptr);
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"flag off"}));
    // Still two: a call on a destroyed target is passed over at each invocation but stays in the
    // list.
    EXPECT_EQ(event->m_Calls->m_ExecutingCalls->get_Count(), 2);

    // Destroyed before a rebuild: the stored call is not valid and builds nothing.
    event->OnAfterDeserialize();
    event->RebuildIfDirty();
    // After the rebuild only the flag call is left, since the other two are a dead target and a
    // switched-off call.
    EXPECT_EQ(event->m_Calls->m_SerializedCalls->get_Count(), 1);
}

TEST_F(EventTest, CallsRebuildOnlyAfterDeserialization)
{
    Ref<Listener> target = LiveListener();
    Ref<OmbraEvent<>> event = quarn::New<OmbraEvent<>>();
    Deserialize(event, {StoredCall(target, "OnPing", SerializedCallMode::NoArgument)});
    event->Invoke(nullptr);
    // Kept to compare identity later: the same object means that no rebuild took place.
    Ref<EventCallBase> built = event->m_Calls->m_ExecutingCalls->get_Item(0);

    // Added behind the event's back, without OnAfterDeserialize. The event is not dirty, so the
    // next Invoke still runs only the first call.
    event->m_SerializedCalls->m_Calls->Add(StoredCall(target, "OnFlag", SerializedCallMode::BoolArgument));
    event->Invoke(nullptr);
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"ping", "ping"}));
    EXPECT_EQ(event->m_Calls->m_ExecutingCalls->get_Item(0), built);

    event->OnAfterDeserialize();
    // The old calls go at once, but new ones are built only on demand, so the count is 0 until the
    // Invoke below.
    EXPECT_EQ(event->m_Calls->m_SerializedCalls->get_Count(), 0);
    event->Invoke(nullptr);
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"ping", "ping", "ping", "flag off"}));
}

TEST_F(EventTest, ListenerExceptionStopsTheInvocationAndKeepsTheCalls)
{
    Ref<Listener> target = LiveListener();
    Ref<OmbraEvent<Ref<quarn::String>>> event = quarn::New<OmbraEvent<Ref<quarn::String>>>();
    Deserialize(event, {StoredCall(target, "OnName", SerializedCallMode::UseEventArguments),
                        StoredCall(target, "OnThrow", SerializedCallMode::NoArgument),
                        StoredCall(target, "OnPing", SerializedCallMode::NoArgument)});
    // The second call raises, so the third never runs and no "ping" is heard.
    EXPECT_THROW(event->Invoke(quarn::Str("Angel")), quarn::ManagedException);
    // Invoking again shows that the exception left the call list usable, and that a null string is
    // a valid argument for a reference type.
    EXPECT_THROW(event->Invoke(Ref<quarn::String>()), quarn::ManagedException);
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"name Angel", "name null"}));
    EXPECT_EQ(event->m_Calls->m_ExecutingCalls->get_Count(), 3);
}

// Runs the action and turns its outcome into text, so one comparison checks both the exception
// type and the message. A managed exception of another type gives "other: " and its description,
// and no exception gives "nothing raised". Exceptions that are not managed pass through.
template <class E>
std::string Raised(auto&& action)
{
    try
    {
        action();
    }
    catch (const quarn::ManagedException& e)
    {
        return e.Is<E>() ? e.GetException()->get_Message()->ToUtf8() : std::string("other: ") + e.what();
    }
    return "nothing raised";
}

TEST_F(EventTest, BuiltCallsCheckTheirArguments)
{
    Ref<Listener> target = LiveListener();
    // Built directly from target and method, without an event, so the checks belong to the call
    // itself.
    Ref<DelegateCall<std::int32_t>> count = quarn::New<DelegateCall<std::int32_t>>(target, MethodOf("OnCount", 1));
    Ref<DelegateCall<bool>> flag = quarn::New<DelegateCall<bool>>(target, MethodOf("OnFlag", 1));
    auto one = [](Ref<quarn::Object> element) {
        Ref<ArgumentArray> args = ArgumentArray::New(1);
        (*args)[0] = element;
        return args;
    };

    EXPECT_EQ(Raised<quarn::ArgumentException>([&] { count->Invoke(ArgumentArray::New(0)); }),
              "Passed argument 'args' is invalid size.");
    EXPECT_EQ(Raised<quarn::ArgumentException>([&] { count->Invoke(one(quarn::Str("five"))); }),
              "Passed argument 'args[0]' is of the wrong type. Type:System.String Expected:System.Int32");
    // A null element passes the type check and fails only when it is turned into a bool, hence a
    // null reference and not an argument error.
    EXPECT_EQ(Raised<quarn::NullReferenceException>([&] { flag->Invoke(one(nullptr)); }),
              "Object reference not set to an instance of an object.");
    // A null array raises before its size can be compared, so the size message does not appear.
    EXPECT_EQ(Raised<quarn::NullReferenceException>([&] { count->Invoke(nullptr); }),
              "Object reference not set to an instance of an object.");
    count->Invoke(one(quarn::Box(std::int32_t(3))));
    // A single entry also proves that the rejected calls above never reached the listener.
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"count 3"}));

    // Both arguments are null and the message names the target, so the target is checked first.
    EXPECT_EQ(Raised<quarn::ArgumentNullException>([&] { quarn::New<DelegateCall<>>(nullptr, nullptr); }),
              "Value cannot be null.\nParameter name: target");
    EXPECT_EQ(Raised<quarn::ArgumentNullException>([&] { quarn::New<DelegateCall<>>(target, nullptr); }),
              "Value cannot be null.\nParameter name: method");
}

TEST_F(EventTest, TypeNamesLoseVersionCultureAndKey)
{
    struct Row
    {
        const char* stored;
        const char* kept;
    } rows[] = {
        {"Game.Track, Game, Version=1.2.0.0, Culture=neutral, PublicKeyToken=null", "Game.Track, Game"},
        {"Game.Track, Game, Culture=neutral", "Game.Track, Game"},
        {"Game.Track, Game, PublicKeyToken=abc", "Game.Track, Game"},
        {"Game.Track, Game", "Game.Track, Game"},
        {"", ""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.stored);
        Ref<CallArguments> arguments = quarn::New<CallArguments>();
        arguments->m_ObjectArgumentTypeName = quarn::Str(row.stored);
        // Shortens the stored name in place; the getter then returns the short form.
        arguments->OnBeforeSerialize();
        EXPECT_EQ(arguments->get_objectArgumentTypeName()->ToUtf8(), row.kept);
    }
}

TEST_F(EventTest, ClassesCarryTheLibrarysNames)
{
    quarn::Class* action = quarn::ClassOf<EventAction<OmbraEngine::SceneManagement::Scene>>();
    // The backtick and number give the count of type parameters, as .NET names generic types.
    EXPECT_STREQ(quarn::ScriptingClassGetName(action), "EventAction`1");
    EXPECT_STREQ(quarn::ScriptingClassGetNamespace(action), "OmbraEngine.Events");
    quarn::Image* engine =
        quarn::ScriptingAssemblyGetImage(quarn::ScriptingAssemblyOpen(quarn::ScriptingDomainGet(), "OmbraEngine"));
    // The lookup by name must give the very same class object as the C++ type, not an equal copy.
    EXPECT_EQ(quarn::ScriptingClassFromName(engine, "OmbraEngine.Events", "OmbraEventBase"),
              quarn::ClassOf<OmbraEventBase>());
    Ref<OmbraEvent<>> event = quarn::New<OmbraEvent<>>();
    // Set on construction, as the full type name followed by the assembly name.
    EXPECT_EQ(event->m_TypeName->ToUtf8(), "OmbraEngine.Events.OmbraEvent, OmbraEngine");
}

}  // namespace event_tests

QUARN_DEFINE(event_tests::BaseListener);
QUARN_DEFINE(event_tests::Listener);
