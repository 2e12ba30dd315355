/*
 * Checks how messages get their ids, which classes support them and which callback a sent message
 * reaches. One group of tests uses the engine's own handler after the object start-up; the other
 * builds a handler over two hand-made types and a local list of declarations. Callbacks are first
 * registered, and ResolveCallbacks then turns them into the support answers and delivery targets
 * the tests read, so the order of those calls matters throughout. The free callbacks append to one
 * shared log, which both fixtures empty in SetUp.
 */
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifiers.h"
#include "Runtime/ObjectModel/Messages/MessageTablePrinter.h"
#include "Runtime/ObjectModel/Tests/ObjectUnitTestSupport.h"
#include "Runtime/ObjectModel/Types/ClassRegistration.h"
#include "Runtime/ObjectModel/Types/TypeRegistry.h"

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace message_tests
{
// The engine's messages in id order: the script-mask group first, each group
// in byte-wise name order.
const char* const kExpectedMessageTable = "0 OnAnimatorIK 13 int\n"
                                          "1 OnAnimatorMove 13 -\n"
                                          "2 OnCollisionEnter 9 Collision\n"
                                          "3 OnCollisionEnter2D 9 Collision2D\n"
                                          "4 OnCollisionExit 9 Collision\n"
                                          "5 OnCollisionExit2D 9 Collision2D\n"
                                          "6 OnCollisionStay 9 Collision\n"
                                          "7 OnCollisionStay2D 9 Collision2D\n"
                                          "8 OnDidVelocityChange 12 Vector3f\n"
                                          "9 OnTransformChanged 8 int\n"
                                          "10 OnTriggerStay 9 [UNREGISTERED]\n"
                                          "11 OnWillRenderObject 13 -\n"
                                          "12 ForceRecreateCollider 0 -\n"
                                          "13 OnAnimatorMoveBuiltin 0 RootMotionData\n"
                                          "14 OnApplicationFocus 1 bool\n"
                                          "15 OnApplicationPause 1 bool\n"
                                          "16 OnApplicationQuit 1 -\n"
                                          "17 OnBecameInvisible 1 -\n"
                                          "18 OnBecameVisible 1 -\n"
                                          "19 OnBeforeTransformParentChanged 1 -\n"
                                          "20 OnCanvasGroupChanged 1 -\n"
                                          "21 OnCanvasHierarchyChanged 1 -\n"
                                          "22 OnCompositeColliderAdded 0 [UNREGISTERED]\n"
                                          "23 OnCompositeColliderRemoved 0 [UNREGISTERED]\n"
                                          "24 OnConnectedToServer 1 -\n"
                                          "25 OnControllerColliderHit 1 QuarnObject\n"
                                          "26 OnDidAddComponent 0 Component\n"
                                          "27 OnDidDeleteMotion 0 -\n"
                                          "28 OnDidModifyAnimatorController 0 -\n"
                                          "29 OnDidModifyAvatar 0 -\n"
                                          "30 OnDidModifyMesh 0 -\n"
                                          "31 OnDidModifyMeshBounds 0 -\n"
                                          "32 OnDidModifyMeshDelete 0 Mesh\n"
                                          "33 OnDidModifyMotion 0 -\n"
                                          "34 OnDidModifyOverrideClip 0 -\n"
                                          "35 OnDidRemoveComponent 0 Component\n"
                                          "36 OnDisconnectedFromMasterServer 1 int NetworkDisconnection\n"
                                          "37 OnDisconnectedFromServer 1 int NetworkDisconnection\n"
                                          "38 OnFailedToConnect 1 int NetworkConnectionError\n"
                                          "39 OnFailedToConnectToMasterServer 1 int NetworkConnectionError\n"
                                          "40 OnJointBreak 1 float\n"
                                          "41 OnJointBreak2D 1 [UNREGISTERED]\n"
                                          "42 OnLayersChanged 0 -\n"
                                          "43 OnLevelWasLoaded 1 int\n"
                                          "44 OnMasterServerEvent 1 int MasterServerEvent\n"
                                          "45 OnMeshFilterChanged 0 -\n"
                                          "46 OnParticleCollision 1 GameObject\n"
                                          "47 OnParticleTrigger 1 -\n"
                                          "48 OnPlayerConnected 1 int NetworkPlayer\n"
                                          "49 OnPlayerDisconnected 1 int NetworkPlayer\n"
                                          "50 OnPostRender 5 -\n"
                                          "51 OnPreCull 5 -\n"
                                          "52 OnPreRender 5 -\n"
                                          "53 OnRectTransformDimensionsChange 1 -\n"
                                          "54 OnRectTransformRemoved 1 -\n"
                                          "55 OnServerInitialized 1 int NetworkPlayer\n"
                                          "56 OnSetPolygon2D 0 Polygon2D\n"
                                          "57 OnSpriteTilingPropertyChange 0 [UNREGISTERED]\n"
                                          "58 OnTerrainChanged 1 int TerrainChangedFlags\n"
                                          "59 OnTransformChildrenChanged 1 -\n"
                                          "60 OnTransformParentChanged 1 -\n"
                                          "61 OnTriggerEnter 1 [UNREGISTERED]\n"
                                          "62 OnTriggerEnter2D 1 [UNREGISTERED]\n"
                                          "63 OnTriggerExit 1 [UNREGISTERED]\n"
                                          "64 OnTriggerExit2D 1 [UNREGISTERED]\n"
                                          "65 OnTriggerStay2D 1 [UNREGISTERED]\n";

// Dereferences the lookup without a null check, so it may be used only once start-up has
// registered the type.
const TypeRecord& Type(BuiltinType type)
{
    return *GetBuiltinType(type);
}

// The index is handed out when the types are numbered, so the result has a meaning only while the
// start-up scope is alive.
uint32_t IndexOf(BuiltinType type)
{
    return Type(type).typeIndex;
}

// Turns a number into a pointer that serves purely as an identity to compare. No object lives
// there, so nothing on the path of a send may dereference it.
Object* FakeObject(uintptr_t address)
{
    return reinterpret_cast<Object*>(address);
}

// What the callbacks below saw.
struct Delivery
{
    // Names the callback that ran: "native", "other" or "script". This is how a test tells which
    // of several candidates won.
    std::string who;
    Object* receiver;
    int messageId;
    int value;
};
// Global because the callbacks are plain functions and their signature has no room for a pointer
// to a test's own log.
std::vector<Delivery> g_Deliveries;

// Reads the payload as an int, so the test that expects deliveries sends data made with the Int
// type. The test that sends a default MessageData expects no call at all.
void NativeCallback(Object* receiver, int messageId, MessageData* data)
{
    g_Deliveries.push_back({"native", receiver, messageId, data->GetData<int>()});
}

void OtherNativeCallback(Object* receiver, int messageId, MessageData* data)
{
    g_Deliveries.push_back({"other", receiver, messageId, data->GetData<int>()});
}

// Takes each message forwarded to the script class, whatever its id, where the native callbacks
// are registered one message at a time.
void ScriptForwarder(Object* receiver, int messageId, MessageData* data)
{
    g_Deliveries.push_back({"script", receiver, messageId, data->GetData<int>()});
}

// The query the handler puts to one object. Answering no while the class still has its support bit
// lets a test tell the two apart.
bool ScriptImplementsNothing(Object*, int, MessageData*)
{
    return false;
}

bool ScriptImplementsEverything(Object*, int, MessageData*)
{
    return true;
}

// The engine's classes and messages with the engine's handler, set up as the
// engine's start-up does, with the native callbacks the engine's classes
// register standing in for their class initialisers.
class EngineMessages : public ::testing::Test
{
protected:
    // Bound when the fixture is constructed, before SetUp runs the start-up, so it has to be the
    // same handler that the start-up then fills.
    MessageHandler& handler = GetMessageHandler();

    void SetUp() override
    {
        g_Deliveries.clear();
        // The optional lets the start-up begin here and end at the reset in TearDown, rather than
        // follow the fixture's own lifetime.
        m_Startup.emplace();
        // A fatal failure in SetUp makes gtest skip the test body, so Type() is not reached with
        // records that were never registered.
        ASSERT_TRUE(m_Startup->Succeeded());
    }

    // Only records the callbacks. They take effect at ResolveCallbacks, which the tests call
    // themselves so that they can add further callbacks in between.
    void RegisterEngineCallbacks()
    {
        // Registered on the two audio classes and not on AudioBehaviour, which the support test
        // uses to show that a base gains nothing from its children.
        handler.RegisterMessageCallback(Type(BuiltinType::AudioListener), kOnDidAddComponent, NativeCallback);
        handler.RegisterMessageCallback(Type(BuiltinType::AudioSource), kOnDidAddComponent, NativeCallback);
        handler.RegisterMessageCallback(Type(BuiltinType::MeshFilter), kOnDidAddComponent, NativeCallback);
        handler.RegisterMessageCallback(Type(BuiltinType::Camera), kOnTransformChanged, NativeCallback);
        // The last argument names the parameter type the callback expects. Int agrees with the
        // "int" declared for OnTransformChanged, so resolution accepts it; the other calls leave
        // it out and are not checked against a type here.
        handler.RegisterMessageCallback(Type(BuiltinType::RectTransform), kOnTransformChanged, NativeCallback,
                                        &Type(BuiltinType::Int));
        // Placed on the base class so that MeshRenderer and LineRenderer can get it only by
        // inheritance.
        handler.RegisterMessageCallback(Type(BuiltinType::Renderer), kOnLayersChanged, NativeCallback);
        handler.RegisterMessageCallback(Type(BuiltinType::MeshRenderer), kOnDidModifyMesh, NativeCallback);
        handler.RegisterMessageCallback(Type(BuiltinType::MeshRenderer), kOnDidModifyMeshBounds, NativeCallback);
        handler.RegisterMessageCallback(Type(BuiltinType::MeshRenderer), kOnDidModifyMeshDelete, NativeCallback);
        // The script class has no callbacks of its own here. Its support comes from the forwarder,
        // for messages whose options allow forwarding.
        handler.SetScriptForwarder(Type(BuiltinType::QuarnBehaviour), ScriptForwarder, ScriptImplementsNothing);
    }

    void TearDown() override { m_Startup.reset(); }

private:
    std::optional<object_test_support::ObjectUnitStartup> m_Startup;
};

TEST_F(EngineMessages, MessageTableMatchesTheDeclarations)
{
    // Each row is the id, the name, the options, the parameter type or "-", and the script type
    // name where one is declared. Row 48 thus reads OnPlayerConnected, options 1, an int parameter
    // and NetworkPlayer. A new or renamed message shifts the ids after it, so the whole table has
    // to be brought up to date.
    EXPECT_EQ(FormatMessageTable(handler), kExpectedMessageTable);
    EXPECT_EQ(GetDeclaredMessages().size(), 66u);
    // The masked messages are those whose options contain 8: the values 13, 9, 12 and 8 in rows 0
    // to 11. Row 12 has options 0 and starts the second group, so the count is also the first
    // unmasked id.
    EXPECT_EQ(GetMaskedMessageCount(), 12);
    EXPECT_EQ(kOnAnimatorIK.messageId, 0);
    EXPECT_EQ(kOnWillRenderObject.messageId, 11);
    EXPECT_EQ(kForceRecreateCollider.messageId, 12);
    EXPECT_EQ(kOnTriggerStay2D.messageId, 65);
    EXPECT_EQ(GetMessageByID(26), &kOnDidAddComponent);
    // Ids run from 0 to 65, so 66 is the first one past the end. Both it and a negative id must
    // give null instead of reading outside the table.
    EXPECT_EQ(GetMessageByID(66), nullptr);
    EXPECT_EQ(GetMessageByID(-1), nullptr);
}

TEST_F(EngineMessages, SupportFollowsCallbacksInheritanceAndTheScriptForwarder)
{
    RegisterEngineCallbacks();
    handler.ResolveCallbacks();

    struct Case
    {
        BuiltinType type;
        const ObjectMessage& message;
        bool supported;
    };
    // For QuarnBehaviour the options decide. OnAnimatorIK has 13, which is 8 + 4 + 1, so it
    // contains the 1 that allows forwarding and is supported although no native callback was
    // registered for it.
    const Case cases[] = {
        {BuiltinType::MeshRenderer, kOnLayersChanged, true},  // inherited from Renderer
        {BuiltinType::LineRenderer, kOnLayersChanged, true},
        {BuiltinType::Renderer, kOnLayersChanged, true},
        {BuiltinType::LineRenderer, kOnDidModifyMesh, false},  // MeshRenderer's own only
        {BuiltinType::MeshRenderer, kOnDidModifyMeshDelete, true},
        {BuiltinType::AudioSource, kOnDidAddComponent, true},
        {BuiltinType::AudioBehaviour, kOnDidAddComponent, false},  // bases gain nothing from children
        {BuiltinType::Camera, kOnTransformChanged, true},
        {BuiltinType::RectTransform, kOnTransformChanged, true},  // expected "int" matches
        {BuiltinType::Transform, kOnTransformChanged, false},
        {BuiltinType::QuarnBehaviour, kOnApplicationQuit, true},  // option 1: forwarded
        {BuiltinType::QuarnBehaviour, kOnLayersChanged, false},   // option 0: not forwarded
        {BuiltinType::QuarnBehaviour, kOnAnimatorIK, true},
        {BuiltinType::Behaviour, kOnApplicationQuit, false},
    };
    for (const Case& c : cases)
    {
        // All the cases fail on the same line, so the trace adds the class and the message to say
        // which one it was.
        SCOPED_TRACE(std::string(Type(c.type).className) + " / " + c.message.name);
        EXPECT_EQ(IsMessageSupported(IndexOf(c.type), c.message.messageId), c.supported);
    }

    // Transform handles none of the messages.
    for (const ObjectMessage* message : GetDeclaredMessages())
        EXPECT_FALSE(IsMessageSupported(IndexOf(BuiltinType::Transform), message->messageId)) << message->name;

    EXPECT_EQ(handler.GetClassCount(), 61u);  // Object's tree; pseudo types take no entries
    EXPECT_EQ(handler.GetMessageCount(), 66u);
}

TEST_F(EngineMessages, SendingDeliversToTheNearestHandlerOnly)
{
    RegisterEngineCallbacks();
    // Gives OnLayersChanged two handlers on the way up from MeshRenderer, Renderer's and this one.
    // It must come before ResolveCallbacks to be taken into account.
    handler.RegisterMessageCallback(Type(BuiltinType::Component), kOnLayersChanged, OtherNativeCallback);
    handler.ResolveCallbacks();

    // The four sends share this payload, and its type is the one the recording callbacks read.
    MessageData data(&Type(BuiltinType::Int), 42);
    SendMessageToObject(handler, FakeObject(0x100), IndexOf(BuiltinType::MeshRenderer), kOnLayersChanged, &data);
    SendMessageToObject(handler, FakeObject(0x200), IndexOf(BuiltinType::Transform), kOnLayersChanged, &data);
    SendMessageToObject(handler, FakeObject(0x300), IndexOf(BuiltinType::QuarnBehaviour), kOnApplicationQuit, &data);
    // The handler on Component does not reach GameObject, so this send finds none and is dropped
    // silently: four sends, three deliveries.
    SendMessageToObject(handler, FakeObject(0x400), IndexOf(BuiltinType::GameObject), kOnLayersChanged, &data);

    // Fatal, because the checks below index up to element 2.
    ASSERT_EQ(g_Deliveries.size(), 3u);
    EXPECT_EQ(g_Deliveries[0].who, "native");  // Renderer's, nearer than Component's
    EXPECT_EQ(g_Deliveries[0].receiver, FakeObject(0x100));
    EXPECT_EQ(g_Deliveries[0].messageId, kOnLayersChanged.messageId);
    EXPECT_EQ(g_Deliveries[0].value, 42);
    EXPECT_EQ(g_Deliveries[1].who, "other");  // Transform inherits Component's
    EXPECT_EQ(g_Deliveries[2].who, "script");
    EXPECT_EQ(g_Deliveries[2].messageId, kOnApplicationQuit.messageId);
}

TEST_F(EngineMessages, NothingIsDeliveredBeforeResolutionOrAfterCleanup)
{
    RegisterEngineCallbacks();
    MessageData data;
    // The callback is registered on Renderer but not yet resolved, so this send must find nothing.
    SendMessageToObject(handler, FakeObject(0x100), IndexOf(BuiltinType::MeshRenderer), kOnLayersChanged, &data);
    EXPECT_FALSE(IsMessageSupported(IndexOf(BuiltinType::MeshRenderer), kOnLayersChanged.messageId));

    handler.ResolveCallbacks();
    // Resolving first means there was something to take away: the same send would have reached
    // Renderer's callback between these two calls.
    handler.Cleanup();
    SendMessageToObject(handler, FakeObject(0x100), IndexOf(BuiltinType::MeshRenderer), kOnLayersChanged, &data);
    EXPECT_TRUE(g_Deliveries.empty());
    // Out-of-range type indices and message ids are never supported.
    EXPECT_FALSE(IsMessageSupported(5000, 0));
    EXPECT_FALSE(IsMessageSupported(0, -1));
}

TEST_F(EngineMessages, ACallbackExpectingAnotherParameterTypeIsReportedAndNotSupported)
{
    RegisterEngineCallbacks();
    // Float contradicts the int that OnTransformChanged declares. Registration accepts the pair,
    // and the clash comes to light only when callbacks are resolved.
    handler.RegisterMessageCallback(Type(BuiltinType::GUILayer), kOnTransformChanged, NativeCallback,
                                    &Type(BuiltinType::Float));
    // Opened after start-up and just before resolving, so the single report counted below belongs
    // to resolution.
    ReportCapture capture;
    handler.ResolveCallbacks();

    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message,
              "The message: OnTransformChanged in the class with type index: 8 uses a parameter type that is "
              "different from the message's parameter type: float != int.");
    // Only the mismatched entry is lost. Camera's callback for the same message was resolved in
    // the same pass and stays in force.
    EXPECT_FALSE(IsMessageSupported(IndexOf(BuiltinType::GUILayer), kOnTransformChanged.messageId));
    EXPECT_TRUE(IsMessageSupported(IndexOf(BuiltinType::Camera), kOnTransformChanged.messageId));
}

TEST_F(EngineMessages, WillHandleAsksTheScriptWhenOnlyTheForwarderCouldHandle)
{
    RegisterEngineCallbacks();
    handler.ResolveCallbacks();
    uint32_t script = IndexOf(BuiltinType::QuarnBehaviour);

    // The support bit is set, but the script's query answers no.
    EXPECT_TRUE(IsMessageSupported(script, kOnApplicationQuit.messageId));
    EXPECT_FALSE(handler.WillHandleMessage(script, FakeObject(0x10), kOnApplicationQuit));
    // OnLayersChanged has options 0 and is not forwarded, so here the support bit is clear as well
    // and the script's query cannot turn the answer into a yes.
    EXPECT_FALSE(handler.WillHandleMessage(script, FakeObject(0x10), kOnLayersChanged));
    // Camera has a native callback, so the support bit alone settles it and the script's query
    // plays no part.
    EXPECT_TRUE(handler.WillHandleMessage(IndexOf(BuiltinType::Camera), FakeObject(0x10), kOnTransformChanged));
    EXPECT_FALSE(handler.WillHandleMessage(IndexOf(BuiltinType::Transform), FakeObject(0x10), kOnTransformChanged));

    // Exchanging the query works without another ResolveCallbacks: the support bits stay as they
    // are and the next WillHandleMessage asks the new function.
    handler.SetScriptForwarder(Type(BuiltinType::QuarnBehaviour), ScriptForwarder, ScriptImplementsEverything);
    EXPECT_TRUE(handler.WillHandleMessage(script, FakeObject(0x10), kOnApplicationQuit));
}

// A private handler over a private list of declarations.
class PrivateMessages : public ::testing::Test
{
protected:
    RuntimeTypeTable table;
    // Built from table, which must therefore stay declared above it: members are constructed in
    // declaration order and destroyed in reverse.
    TypeRegistry registry{table};
    TypeRecord root, child;
    MessageList list;
    MessageHandler handler;

    void SetUp() override
    {
        g_Deliveries.clear();
        // Root goes first because Child names it as its base.
        Register(root, "Root", 0, nullptr);
        Register(child, "Child", 1, &root);
        // Numbering follows both registrations, so both records have their typeIndex before a test
        // hands root to the handler.
        registry.InitializeTypeIndices();
    }

    // Fills a local registration that ends with the call. The record belongs to the fixture, and
    // it is the one from which the tests later read typeIndex.
    void Register(TypeRecord& record, const char* name, int32_t classId, const TypeRecord* base)
    {
        TypeRegistration registration;
        registration.contents.className = name;
        registration.contents.classId = classId;
        registration.contents.base = base;
        registration.record = &record;
        registry.RegisterType(registration);
    }
};

TEST_F(PrivateMessages, SortPutsMaskedMessagesFirstThenNames)
{
    // Each declaration adds itself to the list as it is constructed. They are declared out of
    // order so that the ids can come only from the sort.
    ObjectMessage b(list, "b", 0, nullptr);
    ObjectMessage masked2(list, "Z", 8, nullptr);
    ObjectMessage a(list, "a", 1, nullptr);
    ObjectMessage upper(list, "B", 0, nullptr);
    ObjectMessage masked1(list, "Y", 9, nullptr);
    // Sorts the list and hands out the ids, so no messageId may be read before this. Options 9 and
    // 8 both contain 8, which puts "Y" and "Z" at 0 and 1; then "B", "a" and "b" follow by byte
    // value. The options 1 of "a" do not move it forward.
    handler.Initialize(registry, root, list);

    EXPECT_EQ(masked1.messageId, 0);
    EXPECT_EQ(masked2.messageId, 1);
    EXPECT_EQ(upper.messageId, 2);  // upper case sorts before lower case
    EXPECT_EQ(a.messageId, 3);
    EXPECT_EQ(b.messageId, 4);
    EXPECT_EQ(handler.GetMaskedMessageCount(), 2);
    // The lookup returns the declaration object itself, not a copy, so declarations have to
    // outlive their use through the handler.
    EXPECT_EQ(handler.GetMessageByID(2), &upper);
}

TEST_F(PrivateMessages, ConflictingDeclarationsAreReportedAndAllKept)
{
    // Five declarations share one name. The second differs in its options, the third in its
    // parameter type and the fourth in its script type name; the fifth repeats the first. That
    // makes one report about options and two about the parameter, three in all.
    ObjectMessage first(list, "OnThing", 1, nullptr);
    ObjectMessage otherOptions(list, "OnThing", 0, nullptr);
    ObjectMessage otherParameter(list, "OnThing", 1, &child);
    ObjectMessage otherScriptType(list, "OnThing", 1, nullptr, "NetworkPlayer");
    ObjectMessage same(list, "OnThing", 1, nullptr);
    ReportCapture capture;
    handler.Initialize(registry, root, list);

    const std::string definitions = "There are conflicting definitions of the message: OnThing. The parameter of "
                                    "one message has to be the same across all definitions of that message.";
    ASSERT_EQ(capture.Reports().size(), 3u);
    EXPECT_EQ(capture.Reports()[0].message, "There are conflicting options of the message: OnThing");
    EXPECT_EQ(capture.Reports()[1].message, definitions);
    EXPECT_EQ(capture.Reports()[2].message, definitions);

    // A conflict is only reported. No declaration is removed, and each still gets an id of its
    // own.
    EXPECT_EQ(list.size(), 5u);
    std::vector<int> ids = {first.messageId, otherOptions.messageId, otherParameter.messageId,
                            otherScriptType.messageId, same.messageId};
    // With equal names the order among the five is not what is tested, so the ids are sorted and
    // only need to be 0 to 4 without a gap or a repeat.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(PrivateMessages, ACallbackBeyondTheClassArrayIsMissing)
{
    ObjectMessage first(list, "First", 0, nullptr);
    ObjectMessage last(list, "Last", 0, nullptr);
    handler.Initialize(registry, root, list);
    // "First" sorts before "Last", so the ids are 0 and 1, and only id 0 gets a callback. Nothing
    // is registered for id 1 on either class, and asking for it has to answer no.
    handler.RegisterMessageCallback(root, first, NativeCallback);
    handler.ResolveCallbacks();

    // Child registered nothing itself and supports the message through Root.
    EXPECT_TRUE(handler.IsMessageSupported(child.typeIndex, first.messageId));
    EXPECT_FALSE(handler.IsMessageSupported(child.typeIndex, last.messageId));
    EXPECT_FALSE(handler.IsMessageSupported(root.typeIndex, last.messageId));
}
}  // namespace message_tests
