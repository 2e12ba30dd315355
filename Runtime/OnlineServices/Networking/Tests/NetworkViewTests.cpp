// Network views: owners of view ids, ids given to views, player scope, state
// sent and applied (on loopback UDP and from scripted messages), network
// instantiation and destruction of views' objects.

#include <algorithm>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/OnlineServices/Networking/NetworkRPCs.h"
#include "Runtime/OnlineServices/Networking/StatePacker.h"
#include "Runtime/OnlineServices/Networking/Tests/NetworkScriptTestSupport.h"
#include "Runtime/Player/Objects/GameObjectUtility.h"

namespace network_view_tests
{
using namespace network_test;

// Drives network managers by hand and checks what becomes of their views. Most tests push packet
// bytes into a manager's peer, run an update, and then read the view states, the transforms and
// the reported lines; one runs two managers over loopback UDP. Ownership ties the tests together:
// a view id falls in a batch, the batch belongs to a player, and that player's address decides
// whose states and destroys a server accepts. The instantiation tests add a prefab to the same
// two-player server and send it framed calls.
class NetworkViews : public NetworkScriptTest
{
protected:
    // Pushes one packet and runs one update, so the packet has been handled when this returns. The
    // default sender is the address Server gives to player 1, so a test that names no sender
    // speaks as that player.
    static void Pushed(NetworkManager& manager, const std::vector<uint8_t>& bytes,
                       NetKit::SystemAddress sender = Address("10.0.0.2:7000"))
    {
        manager.GetPeer()->PushBackPacket(bytes.data(), uint32_t(bytes.size()), sender, NetKit::Guid());
        manager.NetworkUpdate();
    }

    static NetworkManager* Server()
    {
        NetworkManager* manager = InstallManager();
        manager->m_PeerType = kNetworkServer;
        manager->m_PlayerID = 0;
        manager->m_Players = {PlayerAt(1, 0, Address("10.0.0.2:7000")), PlayerAt(2, 1, Address("10.0.0.3:7000"))};
        // Batches 0 and 1 belong to player 1, batch 2 to player 2.
        NetworkViewIDAllocator& allocator = manager->GetViewIDAllocator();
        allocator.AllocateBatch(1);
        allocator.AllocateBatch(1);
        allocator.AllocateBatch(2);
        return manager;
    }
};

TEST_F(NetworkViews, OwnersOfViewIdsFollowTheirBatches)
{
    NetworkViewIDAllocator server;
    // Batches hold 50 ids here, so an id's batch is its number divided by 50: 49 gives 0, 50 gives
    // 1, and 100 gives 2, which no AllocateBatch call has handed out.
    server.Clear(50, 100, 0, 0);
    server.AllocateBatch(1);
    server.AllocateBatch(2);
    NetworkViewIDAllocator client;
    client.Clear(50, 100, 0, 3);
    // 210 / 50 is 4, the batch added here, so the client answers with its own player id, 3. For id
    // 10, in a batch it does not hold, it answers 0, where the server answers -1 for a batch it
    // never gave away.
    client.AddBatch(4);
    struct Case
    {
        const char* name;
        const NetworkViewIDAllocator& allocator;
        NetworkViewID id;
        int32_t owner;
    };
    const Case cases[] = {
        {"a scene id on a server", server, {0, 3, NetworkViewID::kScene}, 0},
        {"batch 0", server, {0, 49, 0}, 1},
        {"batch 1", server, {0, 50, 0}, 2},
        {"a batch never handed out", server, {0, 100, 0}, -1},
        {"a scene id on a client", client, {0, 3, NetworkViewID::kScene}, 0},
        {"the client's own batch", client, {0, 210, 0}, 3},
        {"another batch on a client", client, {0, 10, 0}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.allocator.FindOwner(c.id), c.owner);
    }
}

// The owner's address follows from the id by way of its batch and the player table. Ids 60 and 120
// give players 1 and 2, while 500 lies in no batch handed out and gives the unassigned address.
TEST_F(NetworkViews, AViewTakesItsIdAndItsOwnersAddress)
{
    NetworkManager* manager = Server();
    NetworkViewState view;
    manager->m_DebugLevel = 2;
    ReportCapture capture;
    manager->SetViewID(view, NetworkViewID{0, 60, 0});
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{"Assigning a view ID: old view ID 'AllocatedID: 0', new "
                                                           "view ID 'AllocatedID: 60'\n"});
    EXPECT_EQ(view.viewID, (NetworkViewID{0, 60, 0}));
    EXPECT_EQ(view.owner, Address("10.0.0.2:7000"));
    manager->SetViewID(view, NetworkViewID{0, 120, 0});
    EXPECT_EQ(view.owner, Address("10.0.0.3:7000"));
    manager->SetViewID(view, NetworkViewID{0, 500, 0});
    EXPECT_EQ(view.owner, NetKit::kUnassignedSystemAddress);
    // The server's own scene views are its own.
    manager->SetViewID(view, NetworkViewID{0, 1, NetworkViewID::kScene});
    EXPECT_EQ(view.owner, manager->GetPeer()->GetInternalID());
    // A client owns only what is in its batches.
    manager->m_PeerType = kNetworkClient;
    // Player 5 holds no batch, so id 60 is not its own, although the allocator still has the
    // batches that Server handed out.
    manager->m_PlayerID = 5;
    manager->SetViewID(view, NetworkViewID{0, 60, 0});
    EXPECT_FALSE(view.IsOwnedHere());
}

// Each index taken is also added, in scope, to the view registered beforehand, so its scope list
// grows to three entries. An index that is used again must not carry over the last player's state:
// index 1 is marked as sent, freed, and expected to be unmarked once it is taken again.
TEST_F(NetworkViews, ScopeIndicesAreTheLowestFreeAndViewsJoinTheirScope)
{
    NetworkManager* manager = InstallManager();
    NetworkViewState view;
    manager->RegisterView(view);
    EXPECT_EQ(manager->AcquireScopeIndex(), 0);
    EXPECT_EQ(manager->AcquireScopeIndex(), 1);
    EXPECT_EQ(manager->AcquireScopeIndex(), 2);
    EXPECT_EQ(view.scope, (std::vector<bool>{true, true, true}));
    manager->SetInitialStateSent(view, 1, true);
    // Player 1's index goes when it leaves and comes back with the next player.
    manager->m_PeerType = kNetworkServer;
    manager->m_Players = {PlayerAt(1, 0, Address("10.0.0.2:1")), PlayerAt(2, 1, Address("10.0.0.3:1"))};
    Pushed(*manager, {NetKit::kIdConnectionLost}, Address("10.0.0.3:1"));
    manager->m_DebugLevel = 1;
    ReportCapture capture;
    EXPECT_EQ(manager->AcquireScopeIndex(), 1);
    EXPECT_EQ(capture.Messages(), (std::vector<std::string>{"Initial state being sent to index 1",
                                                            "Scope index 1 is now in scope for AllocatedID: 0"}));
    EXPECT_FALSE(view.initialStateSent[1]);
    ReportCapture grown;
    // The view has entries 0 to 2, so naming index 5 makes the list grow first, hence the word New
    // in the line. Index 9 still lies past the end, and an index without an entry counts as in
    // scope.
    manager->SetScope(view, 5, false);
    EXPECT_EQ(grown.Messages(), std::vector<std::string>{"New scope index 5 is now out of scope for AllocatedID: 0"});
    EXPECT_FALSE(manager->IsInScope(view, 5));
    EXPECT_TRUE(manager->IsInScope(view, 9));
    manager->UnregisterView(view);
    EXPECT_TRUE(manager->GetAllViews().empty());
}

// The synchronization mode decides which of the two lists a view joins. The type is part of the
// id: number 2 as an allocated id finds nothing, although scene view 2 exists. Destroying the game
// object must take both views out of the manager, whose lists hold pointers to their states.
TEST_F(NetworkViews, RegisteredViewsAreFoundByIdInTheirLists)
{
    NetworkManager* manager = InstallManager();
    GameObject& gameObject = MakeGameObject("Train");
    Transform& transform = gameObject.GetTransform();
    TestNetworkView& synced = AddView(gameObject, &transform, NetworkViewID{0, 1, NetworkViewID::kScene});
    TestNetworkView& plain =
        AddView(gameObject, &transform, NetworkViewID{0, 2, NetworkViewID::kScene}, kNetworkStateSyncOff);
    EXPECT_EQ(manager->GetSyncedViews(), std::vector<NetworkViewState*>{&synced.GetState()});
    EXPECT_EQ(manager->GetUnsyncedViews(), std::vector<NetworkViewState*>{&plain.GetState()});
    EXPECT_EQ(manager->FindView(NetworkViewID{0, 2, NetworkViewID::kScene}), &plain.GetState());
    EXPECT_EQ(manager->FindView(NetworkViewID{0, 2, 0}), nullptr);
    EXPECT_EQ(manager->FindViewOfComponent(synced), &synced.GetState());
    DestroyObjectHighLevel(&gameObject);
    EXPECT_TRUE(manager->GetAllViews().empty());
}

// --- state ---------------------------------------------------------------------------------------

// A state message as a sender packs it: [27][time][id][view id][values].
std::vector<uint8_t> StateMessage(uint8_t identifier, NetworkViewID id, const Vector3f& position,
                                  const std::vector<uint8_t>* previous = nullptr, bool delta = true)
{
    NetKit::BitStream stream;
    stream.Write(uint8_t(NetKit::kIdTimestamp));
    stream.Write(uint64_t(5000));
    stream.Write(identifier);
    WriteViewId(stream, id);
    std::vector<uint8_t> next;
    // Handing the packer a next state is what turns on change bits, so next is passed for a delta
    // even though its bytes are dropped here. With no previous state the values are compared with
    // zeros, which is how an initial state is packed.
    StatePacker packer(stream, delta ? &next : nullptr, previous != nullptr ? previous->data() : nullptr,
                       previous != nullptr ? int32_t(previous->size()) : 0, false);
    // The packer's calls take references, because the same calls read when the packer is a reader,
    // so the const position is copied first.
    Vector3f at = position;
    Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
    Vector3f scale(1.0f, 1.0f, 1.0f);
    // The stream carries no field names, so position, rotation and scale must go in the order in
    // which the receiver asks for them. The test below repeats this order and these tolerances to
    // rebuild the kept state.
    packer.SerializeVector3(at, 1e-5f);
    packer.SerializeQuaternion(rotation, 1e-4f);
    packer.SerializeVector3(scale, 1e-5f);
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// Runs each case on a manager of its own and compares both the reported lines and the position.
// The update is the only message with an x of 4, so that value shows whether it was applied.
TEST_F(NetworkViews, ArrivingStateIsAppliedOnlyWhereItMayBe)
{
    const NetworkViewID id{0, 1, NetworkViewID::kScene};
    struct Case
    {
        const char* name;
        // Mode 1 packs updates as deltas against the kept state; mode 2 sends the values whole.
        int32_t mode;
        // Whether an initial state arrives before the update, from the same sender.
        bool initialFirst;
        NetKit::SystemAddress sender;
        bool applied;
        // The lines of the update alone, since the capture starts after any initial state.
        std::vector<std::string> lines;
    };
    const NetKit::SystemAddress server = Address("10.0.0.9:7000");
    const std::vector<Case> cases = {
        {"an initial state, then an update", 1, true, server, true, {}},
        {"an update before any initial state",
         1,
         false,
         server,
         false,
         {"Received state update for view ID SceneID: 1 Level Prefix: 0 but no initial state has ever been sent. "
          "Ignoring message.\n"}},
        {"an unreliable view's update without an initial state", 2, false, server, true, {}},
        {"a state from another system",
         1,
         true,
         Address("10.0.0.8:7000"),
         false,
         {"Received state update for view 'SceneID: 1 Level Prefix: 0' and ignored it because the channel 0 is "
          "disabled.\n"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NetworkManager* client = InstallManager();
        client->m_DebugLevel = 1;
        client->m_PeerType = kNetworkClient;
        client->m_ServerAddress = server;
        client->m_Players = {PlayerAt(0, 0, server)};
        GameObject& gameObject = MakeGameObject("Train");
        Transform& transform = gameObject.GetTransform();
        AddView(gameObject, &transform, id, c.mode);
        std::vector<uint8_t> initialState;
        if (c.initialFirst)
        {
            Pushed(*client, StateMessage(kNetInitialState, id, Vector3f(1.0f, 2.0f, 3.0f)), c.sender);
            // What both sides keep: the delta against zeros.
            NetKit::BitStream scratch;
            // The scratch stream is thrown away; what counts is the bytes kept in initialState.
            // They must equal what the client kept from the initial state, because the update is
            // packed against them and carries only the x that went from 1 to 4.
            StatePacker keep(scratch, &initialState, nullptr, 0, false);
            Vector3f at(1.0f, 2.0f, 3.0f), scale(1.0f, 1.0f, 1.0f);
            Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
            keep.SerializeVector3(at, 1e-5f);
            keep.SerializeQuaternion(rotation, 1e-4f);
            keep.SerializeVector3(scale, 1e-5f);
        }
        ReportCapture capture;
        // Mode 2 has no kept state to compare with, so its values go whole and the client can
        // apply them without an initial state.
        const bool delta = c.mode == 1;
        Pushed(*client,
               StateMessage(kNetStateUpdate, id, Vector3f(4.0f, 2.0f, 3.0f),
                            delta && c.initialFirst ? &initialState : nullptr, delta),
               c.sender);
        EXPECT_EQ(capture.Messages(), c.lines);
        EXPECT_EQ(transform.GetLocalPosition().x == 4.0f, c.applied);
        // The order matters. The object goes first, while its manager is still installed, so that
        // its view leaves that manager's lists; then the slot is emptied before the manager is
        // destroyed, and the next case can install its own.
        DestroyObjectHighLevel(&gameObject);
        SetGameManager(ManagerIndex::NetworkManager, nullptr);
        DestroySingleObject(client);
    }
}

// Id 10 lies in batch 0, which is player 1's. The same state is refused from player 2's address
// and applied from player 1's, so the sender alone decides. The unreliable mode sends values
// whole, so no initial state has to come first.
TEST_F(NetworkViews, AServerTakesStateOnlyFromTheViewsOwner)
{
    NetworkManager* manager = Server();
    GameObject& gameObject = MakeGameObject("Train");
    Transform& transform = gameObject.GetTransform();
    TestNetworkView& view = AddView(gameObject, &transform, NetworkViewID{0, 10, 0}, kNetworkStateSyncUnreliable);
    ReportCapture capture;
    Pushed(*manager, StateMessage(kNetStateUpdate, view.GetState().viewID, Vector3f(7.0f, 0.0f, 0.0f), nullptr, false),
           Address("10.0.0.3:7000"));
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{"Refused network message 127 from 10.0.0.3:7000: a state "
                                                           "for a view the sender does not own"});
    EXPECT_EQ(transform.GetLocalPosition().x, 0.0f);
    Pushed(*manager, StateMessage(kNetStateUpdate, view.GetState().viewID, Vector3f(7.0f, 0.0f, 0.0f), nullptr, false),
           Address("10.0.0.2:7000"));
    EXPECT_EQ(transform.GetLocalPosition().x, 7.0f);
}

TEST_F(NetworkViews, AnUnsupportedObservedClassIsReported)
{
    NetworkManager* manager = Server();
    GameObject& gameObject = MakeGameObject("Train");
    TestNetworkView& view = AddView(gameObject, nullptr, NetworkViewID{0, 1, NetworkViewID::kScene});
    // The view observes itself, a component SendState has no packing for, so the line names the
    // view's own class.
    view.GetState().observed = PPtr<Object>(&view);
    ReportCapture capture;
    manager->SendState(view.GetState(), NetKit::kUnassignedSystemAddress, true);
    EXPECT_EQ(capture.Messages().front(), "Network View synchronization of  TestNetworkView is not supported. Pack the "
                                          "state manually from a script.");
}

// A server and a client on loopback: the client's copy follows the server's
// transform; an unchanged state sends nothing.
TEST_F(NetworkViews, AClientsViewFollowsTheServersTransformOnLoopback)
{
    // The server is the installed manager, which is where AddView registers the original's view
    // further down. The client is a second manager beside it.
    NetworkManager* server = InstallManager(NetKit::Backend::Udp);
    // The back end is switched only while the client is made and then put back, so that a peer
    // made later gets the null one again.
    NetKit::SetDefaultBackend(NetKit::Backend::Udp);
    NetworkManager* client = Make<NetworkManager>();
    NetKit::SetDefaultBackend(NetKit::Backend::Null);
    for (NetworkManager* manager : {server, client})
    {
        NetKit::SocketDescriptor descriptor;
        descriptor.hostAddress = "127.0.0.1";
        ASSERT_TRUE(manager->GetPeer()->Startup(8, 5, &descriptor, 1));
    }
    server->GetPeer()->SetMaximumIncomingConnections(8);
    server->m_PeerType = kNetworkServer;
    server->m_PlayerID = 0;
    // -1 sets every group bit, so the view's group is open for sending whatever its number.
    server->m_SendingGroups = -1;
    ASSERT_EQ(client->Connect("127.0.0.1", server->GetListenPort(), ""), kConnectStarted);
    // Unlike the fixture's Pump, this one steps the manual clock, by 0.1 a pass, so that the
    // managers see time go by. The real sleep of 2 ms lets loopback packets arrive. It gives up
    // after 2000 passes, at least 4 seconds of real time.
    const auto pump = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 2000; ++i)
        {
            ManualClock::now += 0.1;
            server->NetworkUpdate();
            client->NetworkUpdate();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    };
    // Waits for both ends, because one side can finish connecting an update or more before the
    // other.
    ASSERT_TRUE(pump([&] { return client->m_PeerType == kNetworkClient && server->m_Players.size() == 1; }));

    GameObject& original = MakeGameObject("Original");
    original.GetTransform().SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    const NetworkViewID id{0, 1, NetworkViewID::kScene};
    AddView(original, &original.GetTransform(), id);
    GameObject& copy = MakeGameObject("Copy");
    // A bare view state registered by hand, since AddView would put it in the server's manager. It
    // carries the original's id, which is how the client finds the view an arriving state is meant
    // for.
    NetworkViewState copyView;
    copyView.viewID = id;
    copyView.observed = PPtr<Object>(&copy.GetTransform());
    client->RegisterView(copyView);
    // Comparing floats exactly works here because a changed float travels as its full 32 bits.
    ASSERT_TRUE(pump([&] { return copy.GetTransform().GetLocalPosition().x == 1.0f; }));
    EXPECT_EQ(copy.GetTransform().GetLocalPosition().z, 3.0f);
    EXPECT_EQ(copyView.initialStateReceived, 1);

    original.GetTransform().SetLocalPosition(Vector3f(5.0f, 2.0f, 3.0f));
    ASSERT_TRUE(pump([&] { return copy.GetTransform().GetLocalPosition().x == 5.0f; }));
    // Nothing moves: the next passes send nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Takes in whatever is still under way from the last change, so that the count read next
    // starts from rest.
    client->NetworkUpdate();
    const uint64_t before = client->GetPeer()->GetStatistics().messagesDelivered;
    // Gives the server five chances to send. Anything it sent would be counted in the client's
    // update after the sleep.
    for (int i = 0; i < 5; ++i)
    {
        ManualClock::now += 0.1;
        server->NetworkUpdate();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    client->NetworkUpdate();
    EXPECT_EQ(client->GetPeer()->GetStatistics().messagesDelivered, before);
    // The client's lists hold a pointer to this local, so the view has to leave them before the
    // client is destroyed and before the test returns.
    client->UnregisterView(copyView);
    DestroySingleObject(client);
}

// --- instantiate and destroy ---------------------------------------------------------------------

class NetworkInstantiate : public NetworkViews
{
protected:
    // Registers the prefab under Guid(1, 2, 3, 4), the guid that Call uses by default. Root and
    // child have one view each, so a call that fits the prefab brings two ids.
    void SetUp() override
    {
        NetworkViews::SetUp();
        SetWorldPlayingForTests(true);
        m_Manager = Server();
        m_Manager->m_DebugLevel = 1;
        // The prefab: an inactive object with a view, a script and a child
        // with a second view (not awake: assets register no views).
        m_Prefab = &MakeGameObject("Cube", false);
        AddPrefabView(*m_Prefab);
        AddScript<NetworkingTests::NetworkProbe>(*m_Prefab);
        GameObject& child = MakeGameObject("Child", false);
        child.GetTransform().SetParent(&m_Prefab->GetTransform());
        AddPrefabView(child);
        m_Manager->AddPrefab(Guid(1, 2, 3, 4), PPtr<GameObject>(m_Prefab));
        // The prefab's own views stand for nothing on the network.
        const std::vector<NetworkViewState*> prefabViews = m_Manager->GetAllViews();
        // Walks a copy of the list, because UnregisterView changes the one the manager keeps.
        for (NetworkViewState* view : prefabViews)
            m_Manager->UnregisterView(*view);
    }

    static void AddPrefabView(GameObject& gameObject)
    {
        TestNetworkView* view = Make<TestNetworkView>();
        view->Reset();
        // A number that no call in these tests sends, so a copy's view that still shows 999 was
        // given no id.
        view->m_ViewID = 999;
        view->m_Observed = PPtr<Ombra::Component>(&gameObject.GetTransform());
        gameObject.AddComponentInternal(view);
    }

    // Packs the arguments in the order the call expects: group, four guid words, component index,
    // position, rotation, id count, ids. Without a next state there are no change bits. The count
    // comes from the list, so a test can send too few or too many ids. Component 255 copies the
    // prefab without picking a component, while 7 is reported as out of bounds.
    static std::vector<uint8_t> Call(int32_t group, uint8_t component, std::vector<NetworkViewID> ids,
                                     StoredGUID guid = Guid(1, 2, 3, 4))
    {
        NetKit::BitStream stream;
        StatePacker packer(stream, nullptr, nullptr, 0, false);
        packer.SerializeInt(group);
        for (uint32_t word : guid.data)
        {
            // SerializeInt takes a signed reference, so each unsigned word passes through a copy
            // with the same bits.
            int32_t value = int32_t(word);
            packer.SerializeInt(value);
        }
        packer.SerializeByte(component);
        Vector3f position(5.0f, 0.0f, 0.0f);
        Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
        packer.SerializeVector3(position, 0.0f);
        packer.SerializeQuaternion(rotation, 0.0f);
        int32_t count = int32_t(ids.size());
        packer.SerializeInt(count);
        for (NetworkViewID& id : ids)
            packer.SerializeViewId(id);
        return RpcPacket(kRPCNetworkInstantiate, stream);
    }

    // The copies' views, the root's first (views register in their own order).
    std::vector<NetworkViewState*> CloneViews() const
    {
        std::vector<NetworkViewState*> views = m_Manager->GetAllViews();
        // A root has no parent. With a single copy alive, views[0] is therefore the root's view
        // and views[1] the child's, whichever registered first.
        std::stable_partition(views.begin(), views.end(), [](const NetworkViewState* view) {
            return view->component->GetGameObject().GetTransform().GetParent() == nullptr;
        });
        return views;
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse, while the base fixture still stands.
        SetWorldPlayingForTests(false);
        NetworkViews::TearDown();
    }

    NetworkManager* m_Manager = nullptr;
    GameObject* m_Prefab = nullptr;
};

TEST_F(NetworkInstantiate, TheWholePrefabIsCopiedWithItsIdsRelayedAndBuffered)
{
    ReportCapture capture;
    // The ids go to the root first and then to the child. Both lie in batch 0, so the copy belongs
    // to player 1, the sender.
    Pushed(*m_Manager, Call(0, 255, {{0, 10, 0}, {0, 11, 0}}));
    const std::vector<NetworkViewState*> views = CloneViews();
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0]->viewID, (NetworkViewID{0, 10, 0}));
    EXPECT_EQ(views[1]->viewID, (NetworkViewID{0, 11, 0}));
    GameObject* clone = views[0]->component->GetGameObjectPtr();
    EXPECT_STREQ(clone->GetName(), "Cube(Clone)");
    EXPECT_EQ(clone->GetTransform().GetPosition().x, 5.0f);
    EXPECT_EQ(views[0]->owner, Address("10.0.0.2:7000"));
    // The script sits on the root alone, so one call is heard, and it carries the root's view id,
    // 0/10/0.
    EXPECT_EQ(NetworkingTests::g_Calls, std::vector<std::string>{"instantiated info -1 1 0/10/0"});
    ASSERT_EQ(m_Manager->GetRPCBuffer().size(), 1u);
    EXPECT_EQ(m_Manager->GetRPCBuffer().front().viewID, (NetworkViewID{0, 10, 0}));
    // The first line is the trace of the relay: player 2 is a table entry without a connection, so
    // the send is tried and fails. The call is buffered all the same.
    EXPECT_EQ(capture.Messages(), (std::vector<std::string>{"Couldn't send RPC function '__RPCNetworkInstantiate'\n",
                                                            "Added RPC '__RPCNetworkInstantiate' to buffer."}));
}

// A closed group stops the call before anything is made or buffered. The other failures still
// leave it in the buffer, even when no view came of it here. A wrong number of ids is reported,
// yet the copy is made.
TEST_F(NetworkInstantiate, FailuresGiveTheirLines)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> call;
        size_t views;  // views made
        size_t buffered;
        // The line to look for; empty stands for the closed-group line, which is filled in below.
        std::string line;
    };
    const std::vector<Case> cases = {
        {"a closed group", Call(3, 255, {{0, 10, 0}}), 0, 0, ""},
        {"an unknown prefab", Call(0, 255, {}, Guid(9, 9, 9, 9)), 0, 1,
         "Network.Instantiate on the receiving client failed because the asset couldn't be found in the project"},
        {"a component index out of range", Call(0, 7, {}), 0, 1,
         "Network.Instantiate component index is out of bounds."},
        {"one id for two views", Call(0, 255, {{0, 10, 0}}), 2, 1,
         "Network.Instantiate received non-matching number of view id's as contained in prefab"},
        {"three ids for two views", Call(0, 255, {{0, 10, 0}, {0, 11, 0}, {0, 12, 0}}), 2, 1,
         "Network.Instantiate received non-matching number of view id's as contained in prefab"},
    };
    // Clears bit 3 alone: player 1's calls in group 3 are ignored and those in group 0 pass.
    m_Manager->m_Players[0].receiveGroups = ~(1 << 3);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReportCapture capture;
        Pushed(*m_Manager, c.call);
        const std::vector<NetworkViewState*> views = CloneViews();
        EXPECT_EQ(views.size(), c.views);
        EXPECT_EQ(m_Manager->GetRPCBuffer().size(), c.buffered);
        const std::vector<std::string> lines = capture.Messages();
        const std::string expected =
            c.line.empty() ? "Network.Instantiate was ignored since the group of the network view is disabled."
                           : c.line;
        // Searched for, not compared whole, because a buffered call reports other lines as well.
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end());
        if (views.size() == 2)
        {
            // A view without an id keeps the one it was made with.
            EXPECT_EQ(views[0]->viewID, (NetworkViewID{0, 10, 0}));
            // The one-id case is recognised by its bytes. There the child keeps the prefab's 999;
            // with three ids it takes 11, and 12 goes unused.
            EXPECT_EQ(views[1]->viewID, (NetworkViewID{0, c.call == Call(0, 255, {{0, 10, 0}}) ? 999u : 11u, 0}));
            DestroyObjectHighLevel(views[0]->component->GetGameObjectPtr());
        }
        // Empties the buffer, so that the next case counts from zero.
        m_Manager->RemoveBufferedRPCs(-1, NetworkViewID{}, 0xFFFFFFFFu);
    }
}

// Ownership comes from the id's batch and not from a view, so it can be settled even for id 12,
// which has no view here: player 1 passes the check and the call is relayed.
TEST_F(NetworkInstantiate, ADestroyComesFromTheOwnerAndIsRelayed)
{
    Pushed(*m_Manager, Call(0, 255, {{0, 10, 0}, {0, 11, 0}}));
    ASSERT_EQ(CloneViews().size(), 2u);
    // The relay goes out in the view's group. With bit 4 cleared for player 2, a relay in group 4
    // is not tried and leaves no line, while one in group 0 leaves the line of a failed send.
    CloneViews()[0]->group = 4;
    m_Manager->m_Players[1].sendGroups = ~(1 << 4);
    const auto destroy = [](NetworkViewID id) {
        NetKit::BitStream stream;
        WriteViewId(stream, id);
        return RpcPacket(kRPCNetworkDestroy, stream);
    };
    // Player 2 does not own batch 0: refused, neither done nor relayed.
    ReportCapture refused;
    Pushed(*m_Manager, destroy({0, 10, 0}), Address("10.0.0.3:7000"));
    EXPECT_EQ(refused.Messages(), std::vector<std::string>{"Refused network message 11 from 10.0.0.3:7000: a destroy "
                                                           "of a view the sender does not own in call "
                                                           "'__RPCNetworkDestroy'"});
    EXPECT_EQ(CloneViews().size(), 2u);

    ReportCapture done;
    Pushed(*m_Manager, destroy({0, 10, 0}));
    // Runs the frame's delayed calls before looking, so that a destroy put off to them has taken
    // place.
    PlayerLoopDelayedCallsFrame();
    EXPECT_TRUE(CloneViews().empty());
    // Relayed to player 2 in the view's group (4: closed to it, so not sent).
    EXPECT_TRUE(done.Messages().empty()) << done.Messages()[0];

    // A view that is not here is still relayed, in group 0.
    ReportCapture missing;
    Pushed(*m_Manager, destroy({0, 12, 0}));
    EXPECT_EQ(missing.Messages(),
              (std::vector<std::string>{"Couldn't perform remote Network.Destroy because the network view "
                                        "'AllocatedID: 12' could not be located.",
                                        "Couldn't send RPC function '__RPCNetworkDestroy'\n"}));
    // Without the check, anyone may destroy.
    m_Manager->m_RestrictRemoteDestroy = false;
    ReportCapture anyone;
    Pushed(*m_Manager, destroy({0, 12, 0}), Address("10.0.0.3:7000"));
    // Two lines, as for player 1 above, show that the call got past the owner check; a refusal
    // gives one.
    EXPECT_EQ(anyone.Messages().size(), 2u);
}
}  // namespace network_view_tests
