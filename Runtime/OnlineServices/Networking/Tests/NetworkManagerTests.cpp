// The network manager's construction, idle frame, packet switch, send
// passes, disconnection, quit reset and its remote procedures, over the
// kit's null peer with packets pushed in as if they had arrived.

#include "Platform/NetKit/NetKitTesting.h"
#include "Runtime/OnlineServices/Networking/NetworkRPCs.h"
#include "Runtime/OnlineServices/Networking/StatePacker.h"
#include "Runtime/OnlineServices/Networking/Tests/NetworkTestSupport.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Loop/PlayerLoopOrder.h"
#include "Runtime/Player/Loop/PlayerLoopSteps.h"

namespace network_manager_tests
{
using namespace network_test;

// Fixture for driving the manager through its own update. A packet goes in with Push as if the
// peer had received it, NetworkUpdate takes it out and handles it, and the test compares the
// reported lines, the script messages in g_ScriptMessages and the manager's fields. Nothing here
// calls a packet handler directly, so a test also covers how the update picks the handler.
class NetworkManagerTest : public NetworkTest
{
protected:
    // The error and log lines of one update after `bytes` arrived from `sender`.
    std::vector<std::string> LinesAfter(NetworkManager& manager, const std::vector<uint8_t>& bytes,
                                        NetKit::SystemAddress sender = Address("10.0.0.2:7000"))
    {
        // The capture has to exist before the update runs, because the lines are reported while
        // NetworkUpdate handles the packet. The packet must be pushed before that same update, or
        // the result would be empty for the wrong reason.
        ReportCapture capture;
        Push(manager, bytes, sender);
        manager.NetworkUpdate();
        return capture.Messages();
    }
};

// The defaults matter to later tests: -1 in m_LastSendTime means no send pass has run, and -1 as
// player id means no player. The allocator must start with the same values as the manager, here a
// minimum of 100 available ids and player id -1, served in batches of 50.
TEST_F(NetworkManagerTest, ConstructionGivesTheDefaultsAndRegistersTheFourCalls)
{
    NetworkManager* manager = MakeManager();
    EXPECT_EQ(manager->m_Sendrate, 15.0f);
    EXPECT_EQ(manager->m_DebugLevel, 0);
    EXPECT_EQ(manager->m_PeerType, kNetworkDisconnected);
    EXPECT_EQ(manager->m_PlayerID, -1);
    EXPECT_EQ(manager->m_LastSendTime, -1.0f);
    EXPECT_EQ(manager->m_MinimumAllocatableViewIDs, 100);
    EXPECT_EQ(manager->m_SendingGroups, 0);
    EXPECT_EQ(manager->m_ConnectionTestStatus, -1);
    EXPECT_TRUE(manager->m_ServerAddress.IsUnassigned());
    // The three service addresses start with a port but a zero host, so they differ from
    // m_ServerAddress, which has to be unassigned.
    EXPECT_EQ(manager->m_FacilitatorAddress, (NetKit::SystemAddress{0, 50005}));
    EXPECT_EQ(manager->m_ConnectionTesterAddress, (NetKit::SystemAddress{0, 10737}));
    EXPECT_EQ(manager->m_ProxyAddress, (NetKit::SystemAddress{0, 10746}));
    EXPECT_EQ(manager->m_UseProxy, 0);
    EXPECT_EQ(manager->m_UseNAT, 0);
    const NetworkViewIDAllocator& allocator = manager->GetViewIDAllocator();
    EXPECT_EQ(allocator.GetBatchSize(), 50);
    EXPECT_EQ(allocator.GetMinimumAvailable(), 100);
    EXPECT_EQ(allocator.GetServerPlayerID(), 0);
    EXPECT_EQ(allocator.GetPlayerID(), -1);

    // Each engine call is known to the peer: a call of another name is not.
    NetKit::BitStream empty;
    // HandleRpcPacket returns null when the name is registered and something else when it is not.
    // The calls carry no arguments, so a null result says that the function was found, not that it
    // accepted its input.
    for (const char* name :
         {kRPCNetworkInstantiate, kRPCReceiveViewIDBatch, kRPCRequestViewIDBatch, kRPCNetworkDestroy})
    {
        SCOPED_TRACE(name);
        ReportCapture capture;
        const std::vector<uint8_t> call = RpcPacket(name, empty);
        EXPECT_EQ(manager->GetPeer()->HandleRpcPacket(call.data(), uint32_t(call.size()), Address("10.0.0.9:1")),
                  nullptr);
    }
    const std::vector<uint8_t> unknown = RpcPacket("__RPCUnknown", empty);
    EXPECT_NE(manager->GetPeer()->HandleRpcPacket(unknown.data(), uint32_t(unknown.size()), Address("10.0.0.9:1")),
              nullptr);
}

// The loop's network steps reach the manager in its table entry; idle, a
// frame leaves the peer as it was and reports nothing.
TEST_F(NetworkManagerTest, TheIdleFrameReceivesNothingAndSendsNothing)
{
    NetworkManager* manager = MakeManager();
    // The loop steps take no arguments and find the manager through this table entry, so it must
    // be set before the steps run.
    SetGameManager(ManagerIndex::NetworkManager, manager);
    InstallPlayerLoopCallbacks();
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    // These two slots are called below, so a missing callback has to stop the test here. The
    // LegacyNetworking slot is expected to stay empty after the installation.
    ASSERT_NE(loop.steps[int(PlayerLoopSlot::NetworkManagerUpdate)], nullptr);
    ASSERT_NE(loop.steps[int(PlayerLoopSlot::MasterServerUpdate)], nullptr);
    EXPECT_EQ(loop.steps[int(PlayerLoopSlot::LegacyNetworking)], nullptr);
    {
        ReportCapture capture;
        for (int frame = 0; frame < 3; ++frame)
        {
            loop.steps[int(PlayerLoopSlot::NetworkManagerUpdate)]();
            loop.steps[int(PlayerLoopSlot::MasterServerUpdate)]();
        }
        EXPECT_TRUE(capture.Messages().empty());
    }
    // Silence alone would not prove an idle frame, so the peer's counters are read as well. Zero
    // datagrams and zero deliveries, an inactive peer and a last send time still at -1 together
    // show that neither receiving nor sending took place.
    const NetKit::PeerStatistics statistics = manager->GetPeer()->GetStatistics();
    EXPECT_EQ(statistics.datagramsSent, 0u);
    EXPECT_EQ(statistics.messagesDelivered, 0u);
    EXPECT_FALSE(manager->GetPeer()->IsActive());
    EXPECT_EQ(manager->m_LastSendTime, -1.0f);
    // The callbacks are reached through a global table, so they are taken out again before the
    // next test.
    RemovePlayerLoopCallbacks();
}

// Table test of the packet identifiers. The first byte selects the handling, except for 27, where
// an eight-byte time stamp follows and the real identifier is the byte after it. Nine bytes
// starting with 27 therefore hold no message and are reported as 27 itself, while a tenth byte of
// 201 is reported as 201.
TEST_F(NetworkManagerTest, ThePacketSwitchGivesEachKitIdItsLine)
{
    const NetKit::SystemAddress sender = Address("10.0.0.2:7000");
    const NetKit::SystemAddress proxy = Address("10.0.0.3:10746");
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        NetKit::SystemAddress from;
        // Expected report lines, in order; an empty list requires silence.
        std::vector<std::string> lines;
        // Expected script messages, written as the message name and its argument. For a failed
        // connection the argument is the packet identifier, so identifier 15 gives
        // "OnFailedToConnect 15".
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases = {
        {"connected ping", {1}, sender, {}, {}},
        {"a time stamp too short to name a message",
         {27, 0, 0, 0, 0, 0, 0, 0, 0},
         sender,
         {"Unhandled message 27 from 10.0.0.2:7000"},
         {}},
        {"a time-stamped unknown message",
         {27, 0, 0, 0, 0, 0, 0, 0, 0, 201},
         sender,
         {"Unhandled message 201 from 10.0.0.2:7000"},
         {}},
        {"connection attempt failed",
         {15},
         sender,
         {"The connection request to 10.0.0.2:7000 failed. Are you sure the server can be connected to?"},
         {"OnFailedToConnect 15"}},
        {"already connected",
         {16},
         sender,
         {"Failed to connect to 10.0.0.2:7000 because this system is already connected. This can occur when the "
          "network connection is disconnected too quickly for the remote system to receive the disconnect "
          "notification, for example when using Network.Disconnect(0)."},
         {"OnFailedToConnect 16"}},
        {"incoming connection, not a server", {17}, sender, {"New incoming connection but not a server."}, {}},
        {"no free connections",
         {18},
         sender,
         {"The system we attempted to connect to is not accepting new connections."},
         {"OnFailedToConnect 18"}},
        {"public key mismatch",
         {21},
         sender,
         {"We preset an RSA public key which does not match what the system we connected to is using."},
         {"OnFailedToConnect 21"}},
        {"banned",
         {22},
         sender,
         {"We are banned from the system we attempted to connect to."},
         {"OnFailedToConnect 22"}},
        {"wrong password",
         {23},
         sender,
         {"The remote system is using a password and has refused our connection because we did not set the "
          "correct password."},
         {"OnFailedToConnect 23"}},
        {"wrong proxy password",
         {23},
         proxy,
         {"The proxy server is using a password and has refused our connection because we did not set it "
          "correctly."},
         {"OnFailedToConnect 23"}},
        {"tampered", {26}, sender, {"A packet has been tampered with in transit."}, {}},
        {"an engine id no one handles", {140, 1, 2}, sender, {"Unhandled message 140 from 10.0.0.2:7000"}, {}},
        {"a disconnection while not connected", {19}, sender, {}, {}},
    };
    // A new manager is made for each case, so state left by one packet cannot change the result of
    // the next.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NetworkManager* manager = MakeManager();
        // Identifier 23 has two texts, and the sender's address decides between them. The proxy
        // address must equal the sender of the proxy case, port included; the default with its
        // zero host would not match it.
        manager->m_ProxyAddress = proxy;
        // The script messages collect in a global list, so without this a case would also see
        // those of the cases before it.
        g_ScriptMessages.clear();
        EXPECT_EQ(LinesAfter(*manager, c.bytes, c.from), c.lines);
        EXPECT_EQ(g_ScriptMessages, c.messages);
    }
}

// Identifiers 19 and 20 take the same path on a client: one report, one script message carrying
// the identifier, then the return to the disconnected state with an empty player list. The script
// argument is the one visible difference between the two.
TEST_F(NetworkManagerTest, AClientThatLosesItsServerTellsTheScriptsAndForgetsIt)
{
    for (uint8_t identifier : {uint8_t(19), uint8_t(20)})
    {
        SCOPED_TRACE(int(identifier));
        NetworkManager* manager = MakeManager();
        manager->m_PeerType = kNetworkClient;
        manager->m_Players.push_back(PlayerAt(0, 0, Address("10.0.0.2:7000")));
        g_ScriptMessages.clear();
        ReportCapture capture;
        Push(*manager, {identifier});
        manager->NetworkUpdate();
        // Reports is used instead of Messages because the mode is checked too: losing the server
        // is a log entry, not an error.
        const auto reports = capture.Reports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].message, "The server has disconnected from the client. Most likely the server has shut "
                                      "down.");
        EXPECT_EQ(reports[0].mode, kModeLog);
        EXPECT_EQ(g_ScriptMessages, std::vector<std::string>{"OnDisconnectedFromServer " + std::to_string(identifier)});
        EXPECT_EQ(manager->m_PeerType, kNetworkDisconnected);
        EXPECT_TRUE(manager->m_Players.empty());
    }
}

// On a server the same two identifiers are judged by the sender's address. The connection tester
// and the old facilitator are service addresses, so their disconnections pass without a line even
// at debug level 1. A listed player is removed, and an unknown sender is reported with player id
// -1 and a second line.
TEST_F(NetworkManagerTest, AServerRemovesThePlayerThatLeftAndIgnoresItsServices)
{
    NetworkManager* manager = MakeManager();
    manager->m_PeerType = kNetworkServer;
    manager->m_DebugLevel = 1;
    manager->m_Players.push_back(PlayerAt(4, 0, Address("10.0.0.4:7000")));
    manager->m_Players.push_back(PlayerAt(5, 1, Address("10.0.0.5:7000")));
    manager->m_ConnectionTesterAddress = Address("10.0.0.8:10737");
    manager->m_OldFacilitatorAddress = Address("10.0.0.9:50005");

    EXPECT_TRUE(LinesAfter(*manager, {20}, Address("10.0.0.8:10737")).empty());
    EXPECT_TRUE(LinesAfter(*manager, {19}, Address("10.0.0.9:50005")).empty());
    EXPECT_EQ(LinesAfter(*manager, {19}, Address("10.0.0.4:7000")),
              std::vector<std::string>{"A client has disconnected from this server. Player ID 4, IP 10.0.0.4:7000"});
    // The list holds exactly one entry after three packets, which also shows that the two service
    // disconnections sent nothing to the scripts.
    EXPECT_EQ(g_ScriptMessages, std::vector<std::string>{"OnPlayerDisconnected 4"});
    ASSERT_EQ(manager->m_Players.size(), 1u);
    EXPECT_EQ(manager->m_Players[0].playerID, 5);
    EXPECT_EQ(LinesAfter(*manager, {20}, Address("10.0.0.6:7000")),
              (std::vector<std::string>{"A client has disconnected from this server. Player ID -1, IP 10.0.0.6:7000",
                                        "A client which was not in the connected player list disconnected. ???"}));
}

// The same call is made twice with the same arguments. The first finds a disconnected manager and
// must stay silent; the second finds a client, sends one message and clears the player id, player
// list, server password and server address.
TEST_F(NetworkManagerTest, DisconnectTellsScriptsOnlyWhenConnected)
{
    NetworkManager* manager = MakeManager();
    manager->Disconnect(0, true);
    EXPECT_TRUE(g_ScriptMessages.empty());
    manager->m_PeerType = kNetworkClient;
    manager->m_PlayerID = 3;
    manager->m_ServerPassword = "secret";
    manager->m_Players.push_back(PlayerAt(0, 0, Address("10.0.0.2:7000")));
    manager->Disconnect(0, true);
    EXPECT_EQ(g_ScriptMessages, std::vector<std::string>{"OnDisconnectedFromServer 19"});
    EXPECT_EQ(manager->m_PeerType, kNetworkDisconnected);
    EXPECT_EQ(manager->m_PlayerID, -1);
    EXPECT_TRUE(manager->m_Players.empty());
    EXPECT_TRUE(manager->m_ServerPassword.empty());
    EXPECT_TRUE(manager->m_ServerAddress.IsUnassigned());
}

// A pass needs a listed player and more than 1/15 s, about 0.0667 s, since the last one at the
// default rate of 15. After the first pass, 0.05 s is too short, and 0.05 + 0.02 = 0.07 s is
// enough.
TEST_F(NetworkManagerTest, SendPassesNeedAPlayerAndMoreThanOneSendIntervalOfRealTime)
{
    Install<TimeManager>(ManagerIndex::TimeManager);
    NetworkManager* manager = MakeManager(NetKit::Backend::Udp);
    StartPeer(*manager, true);
    manager->NetworkUpdate();
    EXPECT_EQ(manager->m_LastSendTime, -1.0f) << "no player: no pass";

    manager->m_Players.push_back(PlayerAt(1, 0, Address("127.0.0.1:9")));
    manager->NetworkUpdate();
    const float first = manager->m_LastSendTime;
    // Real time is not negative, so it lies at least one second past the initial -1. The first
    // pass is therefore due as soon as a player is listed.
    EXPECT_GE(first, 0.0f);
    Advance(0.05);  // below 1/15 s
    manager->NetworkUpdate();
    EXPECT_EQ(manager->m_LastSendTime, first);
    Advance(0.02);
    manager->NetworkUpdate();
    // The pass stores the time at which it ran, first + 0.07, and not the time at which it became
    // due, first + 0.0667. Lateness is not made up by a shorter next interval.
    EXPECT_FLOAT_EQ(manager->m_LastSendTime, first + 0.07f);
}

TEST_F(NetworkManagerTest, TheInternalPingTimesOutAfterSixSecondsOfWallClock)
{
    NetKitTesting::VirtualClock clock;
    NetworkManager* manager = MakeManager();
    manager->m_WaitingForInternalPong = 1;
    // The clock counts milliseconds while the ping time is kept in seconds, hence the division.
    // The wait must still hold at 5999 ms and end at exactly 6000 ms.
    manager->m_InternalPingTime = double(clock.Get()) / 1000.0;
    clock.Advance(5999);
    manager->NetworkUpdate();
    EXPECT_TRUE(g_ScriptMessages.empty());
    clock.Advance(1);
    ReportCapture capture;
    manager->NetworkUpdate();
    EXPECT_EQ(capture.Messages(),
              std::vector<std::string>{"Unable to connect internally to NAT target(s), no response."});
    EXPECT_EQ(g_ScriptMessages, std::vector<std::string>{"OnFailedToConnect -5"});
    // The waiting flag drops with the timeout, so the failure does not leave the manager waiting
    // for the same reply.
    EXPECT_EQ(manager->m_WaitingForInternalPong, 0);
}

// NetworkShutdown is called twice, and only the request set on the input manager differs. Without
// it the changed settings survive; with it the proxy, password, connection limit, test status and
// view id minimum go back to their starting values.
TEST_F(NetworkManagerTest, TheQuitResetActsOnlyOnceTheInputManagerAsksToQuit)
{
    InputManager* input = Install<InputManager>(ManagerIndex::InputManager);
    NetworkManager* manager = MakeManager();
    manager->m_UseProxy = 1;
    manager->m_ProxyPassword = "relay";
    manager->m_MaxConnections = 4;
    manager->m_ConnectionTestStatus = 2;
    manager->m_ProxyAddress = Address("10.0.0.3:1");
    manager->m_MinimumAllocatableViewIDs = 7;
    manager->NetworkShutdown();
    EXPECT_EQ(manager->m_UseProxy, 1);

    input->SetShouldStopPlayer(true);
    manager->NetworkShutdown();
    EXPECT_EQ(manager->m_UseProxy, 0);
    EXPECT_TRUE(manager->m_ProxyPassword.empty());
    EXPECT_EQ(manager->m_MaxConnections, 0);
    EXPECT_EQ(manager->m_ConnectionTestStatus, -1);
    EXPECT_EQ(manager->m_ProxyAddress, (NetKit::SystemAddress{0, 10746}));
    EXPECT_EQ(manager->m_MinimumAllocatableViewIDs, 100);
}

// --- the engine's calls ------------------------------------------------------------------------

TEST_F(NetworkManagerTest, EngineCallsFromSystemsThatMayNotMakeThemAreReported)
{
    NetworkManager* manager = MakeManager();
    manager->m_DebugLevel = 1;
    NetKit::BitStream batch;
    batch.Write(uint32_t(3));
    NetKit::BitStream viewID;
    WriteViewId(viewID, NetworkViewID{0, 5, NetworkViewID::kAllocated});
    // The instantiation carries its group and nothing more. The expected line is about the group
    // and not about a truncated call, so the refusal has to come before the remaining fields are
    // read.
    NetKit::BitStream group;
    group.Write(int32_t(0));
    struct Case
    {
        const char* name;
        std::vector<uint8_t> call;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"a batch request from no player",
         RpcPacket(kRPCRequestViewIDBatch, NetKit::BitStream()),
         {"Failed to send RPC batch to because he is not in the player list!"}},
        {"a batch from a system that is not the server",
         RpcPacket(kRPCReceiveViewIDBatch, batch),
         {"Failed receiving RPC batch index"}},
        {"a destroy from a system that owns nothing",
         RpcPacket(kRPCNetworkDestroy, viewID),
         {"Refused network message 11 from 10.0.0.2:7000: a destroy of a view the sender does not own in call "
          "'__RPCNetworkDestroy'"}},
        {"an instantiation from no player",
         RpcPacket(kRPCNetworkInstantiate, group),
         {"Network.Instantiate was ignored since the group of the network view is disabled."}},
        {"a destroy without its view id",
         RpcPacket(kRPCNetworkDestroy, NetKit::BitStream()),
         {"Refused network message 11 from 10.0.0.2:7000: a view id that does not decode in call "
          "'__RPCNetworkDestroy'"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LinesAfter(*manager, c.call), c.lines);
    }
}

TEST_F(NetworkManagerTest, ABatchFromTheServerIsAddedAsARange)
{
    NetworkManager* manager = MakeManager();
    // The batch is accepted because its sender is now the server address; with the address
    // unassigned the same call is reported as a failure. The call carries an index, not an id:
    // index 3 times the batch size 50 gives a first id of 150, stored as the range {150, 50}.
    manager->m_ServerAddress = Address("10.0.0.2:7000");
    NetKit::BitStream batch;
    batch.Write(uint32_t(3));
    EXPECT_TRUE(LinesAfter(*manager, RpcPacket(kRPCReceiveViewIDBatch, batch)).empty());
    ASSERT_EQ(manager->GetViewIDAllocator().GetAvailableRanges().size(), 1u);
    EXPECT_EQ(manager->GetViewIDAllocator().GetAvailableRanges()[0], (std::pair<uint32_t, uint32_t>{150, 50}));
}

TEST_F(NetworkManagerTest, AnInstantiationRefusesAViewIdCountPastItsBits)
{
    NetworkManager* manager = MakeManager();
    // The sender must be a listed player, or the call would end at the group check before its view
    // id count was read.
    manager->m_Players.push_back(PlayerAt(1, 0, Address("10.0.0.2:7000")));
    NetKit::BitStream call;
    call.Write(int32_t(0));  // group
    for (int i = 0; i < 4; ++i)
        call.Write(uint32_t(i));  // GUID
    call.Write(uint8_t(255));
    for (int i = 0; i < 7; ++i)
        call.Write(0.0f);
    // The count is a positive int32, so a test of its sign would not stop it. It has to be
    // compared with the bits left in the call, which are none, before ids are read for it.
    call.Write(int32_t(1 << 30));  // view ids, none follow
    EXPECT_EQ(LinesAfter(*manager, RpcPacket(kRPCNetworkInstantiate, call)),
              std::vector<std::string>{"Refused network message 11 from 10.0.0.2:7000: a truncated call or a "
                                       "view-id count past its bits in call '__RPCNetworkInstantiate'"});

    // The same call with no ids names a prefab this build does not have.
    NetKit::BitStream none;
    // Leaving out the last 32 bits drops the count written above and keeps the fields before it,
    // and a count of 0 takes its place. The different report shows that the call now decodes and
    // gets as far as looking for the asset.
    none.WriteStreamBits(call, call.GetNumberOfBitsUsed() - 32);
    none.Write(int32_t(0));
    EXPECT_EQ(LinesAfter(*manager, RpcPacket(kRPCNetworkInstantiate, none)),
              std::vector<std::string>{"Network.Instantiate on the receiving client failed because the asset couldn't "
                                       "be found in the project"});
}

// An update for a view that cannot be found gives two lines, first from the lookup and then from
// the update itself. Both name the id by its scene number and level prefix, 1000 and 3 here.
TEST_F(NetworkManagerTest, StateForAViewThatIsNotHereIsDroppedWithItsReports)
{
    NetworkManager* manager = MakeManager();
    Message state(27);
    // The state update travels behind a time stamp: identifier 27, eight bytes of time, then the
    // identifier that selects the handler. The view id comes directly after it.
    state.U64(1234).U8(kNetStateUpdate);
    NetKit::BitStream stream(state.Stream());
    WriteViewId(stream, NetworkViewID{3, 1000, NetworkViewID::kScene});
    const std::vector<uint8_t> bytes(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
    EXPECT_EQ(LinesAfter(*manager, bytes),
              (std::vector<std::string>{
                  "View ID SceneID: 1000 Level Prefix: 3 not found during lookup. Strange behaviour may occur",
                  "Received state update for view id' SceneID: 1000 Level Prefix: 3' but the NetworkView doesn't "
                  "exist"}));
    // One byte after the identifier is too short for a view id, so the message is refused before
    // any lookup and gives one line instead of two.
    EXPECT_EQ(
        LinesAfter(*manager, {kNetInitialState, 0x80}),
        std::vector<std::string>{"Refused network message 128 from 10.0.0.2:7000: a view id that does not decode"});
}

// A removal request is an int32, a view id and another int32, in that order. It must be read to
// its end before anything is removed; with no stored calls to match, the reported count is 0.
TEST_F(NetworkManagerTest, ARemovalRequestIsReadWholeAndCountsWhatItRemoved)
{
    NetworkManager* manager = MakeManager();
    manager->m_DebugLevel = 1;
    manager->m_PeerType = kNetworkServer;
    manager->m_Players.push_back(PlayerAt(1, 0, Address("10.0.0.2:7000")));
    Message removal(kNetRemoveRPCs);
    removal.I32(-1);
    NetKit::BitStream stream(removal.Stream());
    WriteViewId(stream, NetworkViewID{});
    stream.Write(int32_t(-1));
    const std::vector<uint8_t> bytes(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
    EXPECT_EQ(LinesAfter(*manager, bytes), std::vector<std::string>{"0 RPC function were removed with RemoveRPC"});
    // Two bytes cannot fill the leading int32, so the request is refused as truncated and no
    // removal count is reported.
    EXPECT_EQ(LinesAfter(*manager, {kNetRemoveRPCs, 0xFF, 0xFF}),
              std::vector<std::string>{"Refused network message 130 from 10.0.0.2:7000: a truncated removal request"});
}
}  // namespace network_manager_tests
