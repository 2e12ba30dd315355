// The send-message queue delivering to script components: the managed
// runtime started through its start-up row, a script manager on the engine
// image and this test's image, a behaviour that records what reaches it, and
// the collector in stress mode (a converted argument the delivery held where
// the collector cannot see it would be gone before the call).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/Engine/SendMessageQueue.h"
#include "Platform/Quarn/Collector/Collector.h"
#include "Platform/Quarn/Quarn.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/Player/Scenes/RuntimeSceneManager.h"
#include "Runtime/Scripting/Components/QuarnBehaviour.h"
#include "Runtime/Scripting/Tests/ScriptManagerTestSupport.h"
#include "ScriptingApi/Core/EngineObjects.h"

// The test's managed classes form their own image.
QUARN_IMAGE("ShellTests.dll", "ShellTests");

namespace ShellTests
{

inline std::vector<std::string> g_Received;

class MessageReceiver final : public OmbraEngine::QuarnBehaviour
{
public:
    void OnMemoryWarning() { g_Received.push_back("OnMemoryWarning()"); }
    void OnText(quarn::Ref<quarn::String> text)
    {
        g_Received.push_back(text ? "OnText(\"" + text->ToUtf8() + "\")" : "OnText(null)");
    }
    void OnNumber(std::int32_t value) { g_Received.push_back("OnNumber(" + std::to_string(value) + ")"); }

    QUARN_CLASS("ShellTests", MessageReceiver, OmbraEngine::QuarnBehaviour)
    {
        QUARN_METHOD(OnMemoryWarning);
        QUARN_METHOD(OnText);
        QUARN_METHOD(OnNumber);
    }
};

}  // namespace ShellTests

namespace send_message_delivery_tests
{
using Lines = std::vector<std::string>;

constexpr std::uint32_t kStressEvery = 8;

class SendMessageDelivery : public script_manager_test::ScriptManagerTest
{
protected:
    SendMessageDelivery() : ScriptManagerTest({"OmbraEngine.dll", "ShellTests.dll"}) {}

    void SetUp() override
    {
        ScriptManagerTest::SetUp();
        if (HasFatalFailure())
            return;
        // Messages find their targets among the roots of the loaded scenes.
        GetSceneManager().SetActiveScene(GetSceneManager().CreateEmptyScene());
        ShellTests::g_Received.clear();
        quarn::SetGCStress(kStressEvery);
    }

    void TearDown() override
    {
        quarn::SetGCStress(0);
        ScriptManagerTest::TearDown();
        ShellTests::g_Received.clear();
    }

    // A script component of the class, attached (which wakes it).
    template <class Script>
    static void AddScript(GameObject& gameObject)
    {
        auto* component = Make<QuarnBehaviour>();
        component->Reset();
        component->SetClass(quarn::ClassOf<Script>());
        gameObject.AddComponentInternal(component);
    }
};

QueuedMessage Record(const char* target, const char* method, SendMessageValue argument)
{
    return QueuedMessage{target, method, std::move(argument)};
}

SendMessageValue Integer(int32_t value)
{
    SendMessageValue argument;
    argument.kind = SendMessageValue::kInteger;
    argument.integer = value;
    return argument;
}

TEST_F(SendMessageDelivery, AScriptReceivesTheMessageAndItsArgumentOnce)
{
    // "Vorlix" carries the receiver; "Plain" has no script at all.
    AddScript<ShellTests::MessageReceiver>(MakeGameObject("Vorlix"));
    MakeGameObject("Plain");

    struct Case
    {
        const char* name;
        void (*send)();
        Lines received;
        Lines console;
    };
    const Case cases[] = {
        {"the memory warning", [] { OmbraSendMessage("Vorlix", "OnMemoryWarning", ""); }, {"OnMemoryWarning()"}, {}},
        {"a text", [] { OmbraSendMessage("Vorlix", "OnText", "low memory"); }, {"OnText(\"low memory\")"}, {}},
        {"an empty text is the empty string", [] { OmbraSendMessage("Vorlix", "OnText", ""); }, {"OnText(\"\")"}, {}},
        {"a null text is the empty string",
         [] { OmbraSendMessage("Vorlix", "OnText", nullptr); },
         {"OnText(\"\")"},
         {}},
        {"an integer", [] { QueueSendMessage(Record("Vorlix", "OnNumber", Integer(7))); }, {"OnNumber(7)"}, {}},
        {"no argument to a parameterless receiver",
         [] { QueueSendMessage(Record("Vorlix", "OnMemoryWarning", SendMessageValue())); },
         {"OnMemoryWarning()"},
         {}},
        {"a method no script has",
         [] { OmbraSendMessage("Vorlix", "OnAbsent", ""); },
         {},
         {"SendMessage: object Vorlix does not have receiver for function OnAbsent!\n"}},
        {"a game object without scripts",
         [] { OmbraSendMessage("Plain", "OnMemoryWarning", ""); },
         {},
         {"SendMessage: object Plain does not have receiver for function OnMemoryWarning!\n"}},
    };
    for (const Case& c : cases)
    {
        ReportCapture capture;
        c.send();
        DeliverQueuedSendMessages();
        DeliverQueuedSendMessages();  // nothing is left for a second pass
        EXPECT_EQ(ShellTests::g_Received, c.received) << c.name;
        EXPECT_EQ(capture.ConsoleLines(), c.console) << c.name;
        EXPECT_EQ(GetQueuedSendMessageCount(), 0u) << c.name;
        ShellTests::g_Received.clear();
    }
}

TEST_F(SendMessageDelivery, NoArgumentCallsNoReceiverThatNeedsOne)
{
    // The bridge reports the missing parameter; the receiver exists, so the
    // queue prints no receiver line.
    AddScript<ShellTests::MessageReceiver>(MakeGameObject("Vorlix"));
    ReportCapture capture;
    QueueSendMessage(Record("Vorlix", "OnText", SendMessageValue()));
    DeliverQueuedSendMessages();
    EXPECT_EQ(ShellTests::g_Received, Lines{});
    EXPECT_EQ(capture.Messages().size(), 1u);
    EXPECT_EQ(capture.Count("Calling function OnText with no parameters but the function requires 1."), 1);
    EXPECT_EQ(capture.Console().find("does not have receiver"), std::string::npos) << capture.Console();
}

}  // namespace send_message_delivery_tests

QUARN_DEFINE(ShellTests::MessageReceiver);
