// The player connection's managed end as the engine reaches it: messages
// routed to the subscribers of their id through the class table's methods,
// the refused bodies, the single hidden instance made again after it is
// destroyed, and the connection events. Also the validity of a playable
// handle as managed code asks it.

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/ObjectModel/Playables/PlayableGraph.h"
#include "Runtime/Scripting/Invocation/PlayerConnectionCalls.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "Runtime/ScriptingBindings/Tests/BindingsTestSupport.h"
#include "ScriptingApi/Networking/PlayerConnection.h"

namespace BindingsTests
{
namespace PC = OmbraEngine::Networking::PlayerConnection;

inline std::vector<std::string> g_Heard;

// A subscriber: says who heard what, and keeps the argument objects.
class Subscriber final : public quarn::Object
{
public:
    void Hear(quarn::Ref<PC::MessageArguments> arguments)
    {
        const std::string data = arguments->data ? std::string(reinterpret_cast<const char*>(arguments->data->Data()),
                                                               std::size_t(arguments->data->Length()))
                                                 : std::string("null");
        g_Heard.push_back(name->ToUtf8() + " " + std::to_string(arguments->playerId) + " " + data);
        heard->Add(arguments);
    }
    void Connected(std::int32_t playerId) { g_Heard.push_back("connected " + std::to_string(playerId)); }
    void Disconnected(std::int32_t playerId) { g_Heard.push_back("disconnected " + std::to_string(playerId)); }

    quarn::Ref<quarn::String> name;
    quarn::Ref<quarn::List<quarn::Ref<PC::MessageArguments>>> heard =
        quarn::New<quarn::List<quarn::Ref<PC::MessageArguments>>>();

    QUARN_CLASS("BindingsTests", Subscriber, quarn::Object)
    {
        QUARN_FIELD(name);
        QUARN_FIELD(heard);
        QUARN_METHOD(Hear);
        QUARN_METHOD(Connected);
        QUARN_METHOD(Disconnected);
    }
};

class PlayableWrappers final : public quarn::Object
{
public:
    static bool IsValid(OmbraEngine::Experimental::Director::PlayableHandle handle)
    {
        OMBRA_INTERNAL_CALL(ScriptingBool(OmbraEngine::Experimental::Director::PlayableHandle*),
                            "OmbraEngine.Experimental.Director.PlayableHandle::INTERNAL_CALL_IsValidInternal("
                            "OmbraEngine.Experimental.Director.PlayableHandle&)");
        return call(&handle) != 0;
    }
    QUARN_CLASS("BindingsTests", PlayableWrappers, quarn::Object) {}
};
}  // namespace BindingsTests

namespace player_connection_tests
{
using namespace bindings_test;
using namespace BindingsTests;

constexpr const char* kMessageA = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr const char* kMessageB = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

template <class Event, class Method>
void Listen(const quarn::Ref<Event>& event, const quarn::Ref<Subscriber>& subscriber, const char* method)
{
    using Call = OmbraEngine::Events::DelegateCall<typename Method::Argument>;
    const quarn::MethodInfo* info = quarn::ScriptingClassGetMethodFromName(quarn::ClassOf<Subscriber>(), method, 1);
    event->m_Calls->m_RuntimeCalls->Add(quarn::New<Call>(subscriber, info));
    event->m_Calls->m_NeedsUpdate = true;
}
struct MessageArgument
{
    using Argument = quarn::Ref<PC::MessageArguments>;
};
struct PlayerArgument
{
    using Argument = std::int32_t;
};

quarn::Ref<Subscriber> Subscribe(const char* messageId, const char* name)
{
    auto subscriber = quarn::New<Subscriber>();
    subscriber->name = quarn::Str(name);
    auto entry = quarn::New<PC::MessageSubscription>();
    entry->m_MessageTypeId = quarn::Str(messageId);
    Listen<PC::MessageEvent, MessageArgument>(entry->m_MessageCallback, subscriber, "Hear");
    PC::PlayerConnection::get_instance()->m_PlayerEditorConnectionEvents->m_MessageTypeSubscribers->Add(entry);
    return subscriber;
}

class PlayerConnectionTest : public BindingsTest
{
protected:
    void SetUp() override
    {
        BindingsTest::SetUp();
        g_Heard.clear();
        PC::PlayerConnection::s_Instance = nullptr;
    }
    void TearDown() override
    {
        PC::PlayerConnection::s_Instance = nullptr;
        BindingsTest::TearDown();
    }
};

TEST_F(PlayerConnectionTest, MessagesReachTheSubscribersOfTheirIdInListOrder)
{
    const std::string body = "signal";
    struct Case
    {
        const char* name;
        const void* data;
        std::uint64_t size;
        std::uint64_t playerId;
        const char* messageId;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"both entries of the id", body.data(), body.size(), 7, kMessageA, {"first 7 signal", "second 7 signal"}},
        {"the id in capitals",
         body.data(),
         3,
         7,
         "0F8FAD5B-D9CB-469F-A165-70867728950E",
         {"first 7 sig", "second 7 sig"}},
        {"an empty body is null", nullptr, 0, 2, kMessageB, {"other 2 null"}},
        {"the low 32 bits of the player", body.data(), 1, 0x500000009ull, kMessageB, {"other 9 s"}},
        {"the high bit makes it negative", body.data(), 1, 0xFFFFFFFEull, kMessageB, {"other -2 s"}},
    };
    quarn::Ref<Subscriber> first = Subscribe(kMessageA, "first");
    quarn::Ref<Subscriber> other = Subscribe(kMessageB, "other");
    quarn::Ref<Subscriber> second = Subscribe(kMessageA, "second");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_Heard.clear();
        EXPECT_TRUE(SendPlayerConnectionMessage(c.data, c.size, c.playerId, c.messageId));
        EXPECT_EQ(g_Heard, c.heard);
    }
    // One arguments object per message, shared by every entry of its id.
    ASSERT_EQ(first->heard->get_Count(), 2);
    EXPECT_EQ(other->heard->get_Count(), 3);
    EXPECT_EQ(first->heard->get_Item(0).Get(), second->heard->get_Item(0).Get());
    EXPECT_NE(first->heard->get_Item(0).Get(), first->heard->get_Item(1).Get());
}

TEST_F(PlayerConnectionTest, AMessageNobodySubscribesToLogsOneErrorAndCallsNothing)
{
    Subscribe(kMessageA, "first");
    ReportCapture capture;
    EXPECT_TRUE(SendPlayerConnectionMessage("x", 1, 1, kMessageB));
    EXPECT_TRUE(g_Heard.empty());
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, std::string("No actions found for messageId: ") + kMessageB);
    EXPECT_EQ(capture.Reports()[0].type, kLogTypeError);
}

TEST_F(PlayerConnectionTest, BadMessagesAreRefusedOrRaise)
{
    Subscribe(kMessageA, "first");
    struct Case
    {
        const char* name;
        const void* data;
        std::uint64_t size;
        const char* messageId;
        const char* report;
    };
    const Case cases[] = {
        {"a body over the limit is never read", "x", kMaxPlayerConnectionMessageBytes + 1, kMessageA,
         "Player connection message refused: 16777217 bytes, more than the 16777216 allowed"},
        {"a body without data", nullptr, 4, kMessageA, "Player connection message refused: 4 bytes without data"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReportCapture capture;
        EXPECT_FALSE(SendPlayerConnectionMessage(c.data, c.size, 1, c.messageId));
        ASSERT_EQ(capture.Reports().size(), 1u);
        EXPECT_EQ(capture.Reports()[0].message, c.report);
    }
    // The managed side on its own: sizes no count holds, and ids that are no GUID.
    EXPECT_EQ(Raised([] { PC::PlayerConnection::MessageCallbackInternal(nullptr, ~0ull, 1, quarn::Str(kMessageA)); }),
              "OverflowException: Arithmetic operation resulted in an overflow.");
    EXPECT_EQ(Raised([] {
                  PC::PlayerConnection::MessageCallbackInternal(nullptr, 4, 1, quarn::Str(kMessageA));
              }).rfind("ArgumentNullException: ", 0),
              0u);
    EXPECT_EQ(Raised([] {
                  PC::PlayerConnection::MessageCallbackInternal(nullptr, 0, 1, quarn::Str("not an id"));
              }).rfind("FormatException: ", 0),
              0u);
    {
        // Through the engine's call the exception is logged, not thrown.
        ReportCapture capture;
        EXPECT_TRUE(SendPlayerConnectionMessage(nullptr, 0, 1, "not an id"));
        ASSERT_FALSE(capture.Reports().empty());
        EXPECT_EQ(capture.Reports()[0].message.rfind("FormatException: ", 0), 0u);
    }
    EXPECT_TRUE(g_Heard.empty());
}

TEST_F(PlayerConnectionTest, TheHiddenInstanceIsMadeAgainAfterItIsDestroyed)
{
    quarn::Ref<PC::PlayerConnection> instance = PC::PlayerConnection::get_instance();
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance.Get(), PC::PlayerConnection::get_instance().Get());
    EXPECT_EQ(instance->get_hideFlags(), OmbraEngine::HideFlags::HideAndDontSave);
    Subscribe(kMessageA, "first");

    OmbraEngine::Object::DestroyImmediate(instance);
    ReportCapture capture;
    EXPECT_TRUE(SendPlayerConnectionMessage("x", 1, 1, kMessageA));
    EXPECT_TRUE(g_Heard.empty());
    EXPECT_EQ(capture.Reports().size(), 1u) << "nobody subscribes to the new instance";
    quarn::Ref<PC::PlayerConnection> fresh = PC::PlayerConnection::get_instance();
    EXPECT_NE(fresh.Get(), instance.Get());
    EXPECT_EQ(fresh->m_PlayerEditorConnectionEvents->m_MessageTypeSubscribers->get_Count(), 0);
    EXPECT_EQ(fresh->get_hideFlags(), OmbraEngine::HideFlags::HideAndDontSave);
}

TEST_F(PlayerConnectionTest, PlayersConnectingAndDisconnectingRaiseTheirEvents)
{
    auto subscriber = quarn::New<Subscriber>();
    quarn::Ref<PC::ConnectionEvents> events = PC::PlayerConnection::get_instance()->m_PlayerEditorConnectionEvents;
    Listen<PC::ConnectionChangeEvent, PlayerArgument>(events->m_ConnectionEvent, subscriber, "Connected");
    Listen<PC::ConnectionChangeEvent, PlayerArgument>(events->m_DisconnectionEvent, subscriber, "Disconnected");
    SendPlayerConnected(4);
    SendPlayerDisconnected(4);
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"connected 4", "disconnected 4"}));
}

TEST_F(PlayerConnectionTest, APlayableHandleIsValidWhileItsPlayableLives)
{
    using ManagedHandle = OmbraEngine::Experimental::Director::PlayableHandle;
    CreatePlayableGraphManager();
    PlayableGraphManager* manager = GetPlayableGraphManager();
    PlayableGraph* graph = manager->CreateGraph();
    auto* playable = new Playable();
    manager->AddPlayable(*graph, playable);
    const PlayableHandle native = playable->GetHandle();
    ManagedHandle live;
    live.m_Handle = native.node;
    live.m_Version = std::int32_t(native.version);
    ManagedHandle foreign = live;
    PlayableHandleNode stranger{nullptr, native.version, playable};
    foreign.m_Handle = &stranger;

    EXPECT_TRUE(PlayableWrappers::IsValid(live));
    EXPECT_FALSE(PlayableWrappers::IsValid(ManagedHandle()));
    EXPECT_FALSE(PlayableWrappers::IsValid(foreign));
    ManagedHandle older = live;
    older.m_Version -= 1;
    EXPECT_FALSE(PlayableWrappers::IsValid(older));

    manager->PushCommand(*graph, PlayableGraphManager::kCommandDestroy);
    EXPECT_TRUE(PlayableWrappers::IsValid(live));
    manager->ProcessCommands();
    EXPECT_FALSE(PlayableWrappers::IsValid(live));
    DestroyPlayableGraphManager();
    // The node went with the manager: the handle is not read any more.
    EXPECT_FALSE(PlayableWrappers::IsValid(live));
}

}  // namespace player_connection_tests

QUARN_DEFINE(BindingsTests::Subscriber);
QUARN_DEFINE(BindingsTests::PlayableWrappers);
