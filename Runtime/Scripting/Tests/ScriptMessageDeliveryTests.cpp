// Engine messages delivered to script components through the message
// handler's script forwarder.

#include <string>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/Scripting/Components/ScriptMessageDelivery.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

using namespace scripting_test;
using Calls = std::vector<std::string>;

namespace script_message_delivery_tests
{
// The message constants below take this list while namespace-scope objects are being initialised.
// A function-local static is built on the first call, so the list exists by then.
MessageList& TestMessages()
{
    static MessageList list(kMemTempAlloc);
    return list;
}

// The three messages differ in what the tests need: this one has no parameter and takes part in
// the script mask, the next is held back from disabled components, and the last carries a managed
// object.
const ObjectMessage kOnPinged(TestMessages(), "OnPinged", kMessageForwardToScripts | kMessageScriptMask, nullptr);
const ObjectMessage kOnCount(TestMessages(), "OnCount", kMessageForwardToScripts | kMessageOnlyWhenEnabled,
                             GetBuiltinType(BuiltinType::Int));
const ObjectMessage kOnObject(TestMessages(), "OnObject", kMessageForwardToScripts,
                              GetBuiltinType(BuiltinType::QuarnObject));

class ScriptMessages : public ScriptComponentTest
{
protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        // The handler is set up over the test's own list, then the script forwarder is registered,
        // and callbacks are resolved last so that the forwarder is taken into account.
        GetMessageHandler().Initialize(*GetTypeRegistry(), *TypeOf<Object>(), TestMessages());
        RegisterScriptMessageForwarder();
        GetMessageHandler().ResolveCallbacks();
        m_GameObject = &MakeGameObject("Listener");
        m_Component = &AddScript<ScriptingTests::MessageListener>(*m_GameObject);
        // Drops whatever attaching the component recorded, so a test sees just the calls its own
        // sends cause.
        TakeCalls();
    }

    void TearDown() override
    {
        // Teardown mirrors SetUp: the base fixture finishes while the message handler is still
        // initialised, and the handler is cleaned up last.
        ScriptComponentTest::TearDown();
        GetMessageHandler().Cleanup();
    }

    void Send(const ObjectMessage& message, MessageData* data)
    {
        SendMessageToObject(GetMessageHandler(), m_Component, m_Component->GetRuntimeTypeIndex(), message, data);
    }

    GameObject* m_GameObject = nullptr;
    QuarnBehaviour* m_Component = nullptr;
};

TEST_F(ScriptMessages, MessagesReachTheirReceiversWithTheirValues)
{
    Send(kOnPinged, nullptr);
    MessageData count(GetBuiltinType(BuiltinType::Int), int32_t(12));
    Send(kOnCount, &count);
    EXPECT_EQ(TakeCalls(), (Calls{"OnPinged", "OnCount 12"}));
    EXPECT_TRUE(CanHandleNotifyMessage(*m_Component, kOnPinged.messageId));
    // The bit is the message id modulo 32, so an id of 35 would set bit 3. The listener also
    // handles OnCount and OnObject, but those lack the mask flag and add no bit.
    EXPECT_EQ(GetSupportedMessageMask(*m_Component), 1u << (uint32_t(kOnPinged.messageId) & 31u));
}

TEST_F(ScriptMessages, EnabledOnlyMessagesSkipDisabledComponents)
{
    m_Component->SetEnabled(false);
    TakeCalls();
    MessageData count(GetBuiltinType(BuiltinType::Int), int32_t(1));
    Send(kOnCount, &count);
    Send(kOnPinged, nullptr);
    // Both messages were sent to the disabled component; OnPinged arrives because its flags do not
    // ask for an enabled receiver.
    EXPECT_EQ(TakeCalls(), Calls{"OnPinged"});
}

TEST_F(ScriptMessages, AnObjectOfAnotherClassIsReportedAndNotPassed)
{
    auto unrelated = quarn::New<ScriptingTests::Probe>();
    MessageData data(GetBuiltinType(BuiltinType::QuarnObject), 0);
    data.scriptingObject = unrelated.Get();
    ReportCapture capture;
    Send(kOnObject, &data);
    EXPECT_EQ(TakeCalls(), Calls{});
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message,
              "OnObject couldn't be called because the expected parameter Greeter doesn't match Probe.");
    EXPECT_EQ(capture.Reports()[0].instanceID, m_Component->GetInstanceID());

    // LoudGreeter derives from Greeter, so the parameter check accepts it: a subclass fits, an
    // unrelated class does not.
    auto greeter = quarn::New<ScriptingTests::LoudGreeter>();
    data.scriptingObject = greeter.Get();
    Send(kOnObject, &data);
    EXPECT_EQ(TakeCalls(), Calls{"OnObject"});
}
}  // namespace script_message_delivery_tests
