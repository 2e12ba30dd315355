// The connection handshake: Connect's results, the records 129-136 read and
// written, the relay proxy's answers, NAT punch-through results and pongs
// (scripted packets on the null peer); then a server and a client manager
// connecting on loopback UDP directly, through the kit's relay proxy and
// through its NAT facilitator.

#include "Platform/NetKit/Servers/NetKitServers.h"
#include "Runtime/OnlineServices/Networking/Tests/NetworkTestSupport.h"

namespace network_handshake_tests
{
using namespace network_test;

// Fixture for handshake records given to a manager as packets. Unlike a direct call of a handler,
// the packets pass through the manager's ordinary NetworkUpdate, so its dispatch by message id is
// tested too.
class NetworkHandshake : public NetworkTest
{
protected:
    // Queues one packet, runs one frame and returns what was reported. The capture opens before
    // the packet is queued, so lines from both steps are included, and the default sender is the
    // one quoted in most expected lines.
    std::vector<std::string> LinesAfter(NetworkManager& manager, const std::vector<uint8_t>& bytes,
                                        NetKit::SystemAddress sender = Address("10.0.0.2:7000"))
    {
        ReportCapture capture;
        Push(manager, bytes, sender);
        manager.NetworkUpdate();
        return capture.Messages();
    }

    static const char* Quiet(const std::string&) { return nullptr; }
};

// Each case uses a fresh manager, so a failed attempt cannot affect the next. The results are 0
// for an attempt under way, -3 when the direct connection cannot be started, and -2 for a failure
// on the way through the proxy.
TEST_F(NetworkHandshake, ConnectResultsAndTheirLines)
{
    struct Case
    {
        const char* name;
        bool udp;
        bool proxy;
        const char* password;
        int port;
        int32_t result;
        std::vector<std::string> lines;
    };
    // Port 70000 does not fit in 16 bits; cut down silently it would become 70000 - 65536 = 4464
    // and reach the wrong port, so it has to fail. The password case fails although its peer is
    // started: the attempt is given up rather than letting the proxy read the password.
    const std::vector<Case> cases = {
        {"direct, peer not started",
         false,
         false,
         "",
         7000,
         -3,
         {"Failed to connect. This is caused by an incorrect parameters, internal error or too many existing "
          "connections."}},
        {"direct, port out of range",
         true,
         false,
         "",
         70000,
         -3,
         {"Failed to connect. This is caused by an incorrect parameters, internal error or too many existing "
          "connections."}},
        {"direct, started", true, false, "", 7000, 0, {"Running as client. No player ID set yet."}},
        {"proxy, no proxy host",
         false,
         true,
         "",
         7000,
         -2,
         {"Cannot resolve proxy address, make sure you are connected to the internet before connecting to a "
          "server.",
          "Failed to connect to proxy server at 0.0.0.0:10746\n"}},
        {"proxy with a password",
         true,
         true,
         "secret",
         7000,
         -2,
         {"Cannot connect to 127.0.0.1 through the proxy server with a password: the proxy would read it."}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NetworkManager* manager = MakeManager(c.udp ? NetKit::Backend::Udp : NetKit::Backend::Null);
        if (c.udp)
            StartPeer(*manager, false);
        manager->m_DebugLevel = 1;
        manager->m_UseProxy = c.proxy ? 1 : 0;
        ReportCapture capture;
        EXPECT_EQ(manager->Connect("127.0.0.1", c.port, c.password), c.result);
        EXPECT_EQ(capture.Messages(), c.lines);
    }
}

// --- records on the null peer --------------------------------------------------------------------

TEST_F(NetworkHandshake, AClientInitialisationSetsThePlayerAndItsBatches)
{
    // line is compared only for refused cases; an accepted record has to produce no line at all.
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        bool accepted;
        std::vector<uint32_t> batches;
        std::string line;
    };
    // Lays out record 129 as five 32-bit numbers and a list: the third number is the player id, 7,
    // the fourth the batch size, the fifth the batch count. The count is written independently of
    // the list, so a record can claim more batches than it carries.
    const auto init = [](int32_t batchSize, int32_t count, std::vector<uint32_t> batches) {
        Message message(kNetClientInit);
        message.I32(1).I32(0).I32(7).I32(batchSize).I32(count);
        for (uint32_t batch : batches)
            message.U32(batch);
        return message.Bytes();
    };
    // A count of 3 needs 96 bits but only 64 follow, so it is refused. The 1025 batches are all
    // present and still refused, because the count may not exceed 1024. A count of 0 is valid and
    // leaves the player without batches. The last record ends after the first of its five numbers.
    const std::vector<Case> cases = {
        {"two batches", init(50, 2, {0, 1}), true, {0, 1}, ""},
        {"no batches", init(50, 0, {}), true, {}, ""},
        {"batch size 0",
         init(0, 1, {0}),
         false,
         {},
         "Refused network message 129 from 10.0.0.2:7000: a view-id batch size of 0 or less"},
        {"more batches than bits",
         init(50, 3, {0, 1}),
         false,
         {},
         "Refused network message 129 from 10.0.0.2:7000: a view-id batch count past its bits or above 1024"},
        {"1025 batches",
         init(50, 1025, std::vector<uint32_t>(1025, 0)),
         false,
         {},
         "Refused network message 129 from 10.0.0.2:7000: a view-id batch count past its bits or above 1024"},
        {"cut short",
         {kNetClientInit, 0, 0, 0, 1},
         false,
         {},
         "Refused network message 129 from 10.0.0.2:7000: a truncated client initialisation"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NetworkManager* manager = MakeManager();
        g_ScriptMessages.clear();
        const std::vector<std::string> lines = LinesAfter(*manager, c.bytes);
        // A refused record must change nothing: the manager stays disconnected and the scripts
        // hear no event.
        if (!c.accepted)
        {
            EXPECT_EQ(lines, std::vector<std::string>{c.line});
            EXPECT_EQ(manager->m_PeerType, kNetworkDisconnected);
            EXPECT_TRUE(g_ScriptMessages.empty());
            continue;
        }
        EXPECT_TRUE(lines.empty());
        EXPECT_EQ(manager->m_PeerType, kNetworkClient);
        EXPECT_EQ(manager->m_PlayerID, 7);
        EXPECT_EQ(manager->m_SendingGroups, -1);
        // The batches and the player id must both reach the allocator, which is what hands out
        // view ids for this player.
        EXPECT_EQ(manager->GetViewIDAllocator().GetReceivedBatches(), c.batches);
        EXPECT_EQ(manager->GetViewIDAllocator().GetPlayerID(), 7);
        // The client's list holds one entry, the server it just heard from, known by the address
        // the packet came from.
        ASSERT_EQ(manager->m_Players.size(), 1u);
        EXPECT_EQ(manager->m_Players[0].address, Address("10.0.0.2:7000"));
        EXPECT_EQ(g_ScriptMessages, std::vector<std::string>{"OnConnectedToServer"});
    }
}

// A request 131 registers the player and answers 129 with n = (minimum - 1)
// / batch size + 1 batches.
TEST_F(NetworkHandshake, ARequestRegistersAPlayerWithItsBatchCount)
{
    // batches is the expected count for a batch size of 50, the size quoted in the reported line.
    struct Case
    {
        int32_t minimum;
        size_t batches;
    };
    // Integer division makes the formula round up: 10 gives 9 / 50 + 1 = 1, while 51 is the first
    // value to need a second batch, 50 / 50 + 1 = 2. 100 still fits in two, 99 / 50 + 1 = 2, and
    // 102 needs a third, 101 / 50 + 1 = 3.
    for (const Case& c : {Case{100, 2}, Case{10, 1}, Case{51, 2}, Case{52, 2}, Case{102, 3}})
    {
        SCOPED_TRACE(c.minimum);
        NetworkManager* manager = MakeManager();
        manager->m_PeerType = kNetworkServer;
        // The server itself is player 0, so the first client to ask becomes player 1.
        manager->m_PlayerID = 0;
        manager->m_DebugLevel = 2;
        manager->m_MinimumAllocatableViewIDs = c.minimum;
        g_ScriptMessages.clear();
        const std::vector<std::string> lines = LinesAfter(*manager, Message(kNetRequestInit).I32(1).Bytes());
        // The order of the lines follows the steps: version, batches, answer. A failed answer does
        // not undo the steps before it, so the checks below still find the player registered, its
        // batches owned and the event sent.
        EXPECT_EQ(lines, (std::vector<std::string>{"Network protocol version 1 connected",
                                                   "Allocated " + std::to_string(c.batches) +
                                                       " batches of size 50 for player 1",
                                                   // The null peer sends nothing.
                                                   "Failed to send initialization message to new client"}));
        // One entry per batch, holding the player that owns it. For a minimum of 102 that is {1,
        // 1, 1}.
        EXPECT_EQ(manager->GetViewIDAllocator().GetBatchOwners(), std::vector<int32_t>(c.batches, 1));
        ASSERT_EQ(manager->m_Players.size(), 1u);
        EXPECT_EQ(manager->m_Players[0].playerID, 1);
        // The request came directly from its sender, so the player is not marked as reached
        // through the proxy.
        EXPECT_EQ(manager->m_Players[0].relayed, 0);
        EXPECT_EQ(g_ScriptMessages, std::vector<std::string>{"OnPlayerConnected 1"});
    }
}

// A record 135 names the client it speaks for, so whoever sends one could claim any address. It is
// therefore accepted only while the proxy is in use and only from the configured proxy address.
TEST_F(NetworkHandshake, RelayedMessagesAreTakenOnlyFromTheConfiguredProxy)
{
    const NetKit::SystemAddress proxy = Address("10.0.0.3:10746");
    const NetKit::SystemAddress client = Address("10.0.0.4:5000");
    Message relayedInit(kNetProxyRelayedMessage);
    // The header is 7 bytes: the id, four address bytes inverted and two for the port. The wrapped
    // message starts at byte 7, here with the id of a request.
    relayedInit.Inverted(client).U8(kNetRequestInit).I32(1).I32(1);
    // Inner byte 7 is a time stamp: the inner id is byte 16.
    Message stamped(kNetProxyRelayedMessage);
    // 27 marks a time stamp of eight bytes, which fill bytes 8 to 15 and push the real id, 200, to
    // byte 16. That id has no handler, so the "Unhandled relayed message 200" line proves it was
    // read from the right place.
    stamped.Inverted(client).U8(27).U64(99).U8(200);
    struct Case
    {
        const char* name;
        bool useProxy;
        NetKit::SystemAddress from;
        std::vector<uint8_t> bytes;
        std::vector<std::string> lines;
    };
    // The record called shorter than its header has exactly 7 bytes, so there is no byte 7 to read
    // an inner id from. The one with a time stamp cut short has the 27 but only two more bytes, so
    // reading byte 16 would run past its end.
    const std::vector<Case> cases = {
        {"without proxy support",
         false,
         proxy,
         relayedInit.Bytes(),
         {"Refused network message 135 from 10.0.0.3:10746: a relayed message while proxy support is not enabled"}},
        {"from another system",
         true,
         Address("10.0.0.9:1"),
         relayedInit.Bytes(),
         {"Refused network message 135 from 10.0.0.9:1: a relayed message from a system other than the proxy server "
          "10.0.0.3:10746"}},
        {"shorter than its header",
         true,
         proxy,
         {kNetProxyRelayedMessage, 1, 2, 3, 4, 5, 6},
         {"Refused network message 135 from 10.0.0.3:10746: a relayed message shorter than its header"}},
        {"a time stamp cut short",
         true,
         proxy,
         {kNetProxyRelayedMessage, 1, 2, 3, 4, 5, 6, 27, 0, 0},
         {"Refused network message 135 from 10.0.0.3:10746: a time-stamped relayed message cut short"}},
        {"time-stamped", true, proxy, stamped.Bytes(), {"Unhandled relayed message 200 from 10.0.0.3:10746"}},
        {"a request without its version",
         true,
         proxy,
         Message(kNetProxyRelayedMessage).Inverted(client).U8(kNetRequestInit).Bytes(),
         {"Refused network message 135 from 10.0.0.3:10746: a relayed request without its version"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NetworkManager* manager = MakeManager();
        manager->m_PeerType = kNetworkServer;
        manager->m_UseProxy = c.useProxy ? 1 : 0;
        manager->m_ProxyAddress = proxy;
        EXPECT_EQ(LinesAfter(*manager, c.bytes, c.from), c.lines);
        // Holds for each case, including the time-stamped one that is well formed but unknown: no
        // player appears and the proxy address is not replaced.
        EXPECT_TRUE(manager->m_Players.empty());
        EXPECT_EQ(manager->m_ProxyAddress, proxy);
    }

    // Accepted: the relayed client is registered as relayed, by its own address.
    NetworkManager* manager = MakeManager();
    manager->m_PeerType = kNetworkServer;
    manager->m_UseProxy = 1;
    manager->m_ProxyAddress = proxy;
    LinesAfter(*manager, relayedInit.Bytes(), proxy);
    ASSERT_EQ(manager->m_Players.size(), 1u);
    EXPECT_EQ(manager->m_Players[0].address, client);
    EXPECT_EQ(manager->m_Players[0].relayed, 1);
}

// Record 136 carries a 32-bit number and then the relay port. A port other than 0 means the proxy
// is relaying, reported to the scripts as -2; port 0 means it could not, reported as -1.
TEST_F(NetworkHandshake, TheProxysAnswerGivesTheRelayPortOrFails)
{
    const NetKit::SystemAddress proxy = Address("10.0.0.3:10746");
    struct Case
    {
        uint16_t port;
        const char* message;
    };
    for (const Case& c : {Case{7100, "OnServerInitialized -2"}, Case{0, "OnServerInitialized -1"}})
    {
        SCOPED_TRACE(c.port);
        NetworkManager* manager = MakeManager();
        manager->m_UseProxy = 1;
        manager->m_ProxyAddress = proxy;
        g_ScriptMessages.clear();
        EXPECT_TRUE(LinesAfter(*manager, Message(kNetProxyServerInit).I32(1).U16(c.port).Bytes(), proxy).empty());
        EXPECT_EQ(g_ScriptMessages, std::vector<std::string>{c.message});
        // The port is stored in both cases, so 0 remains the sign that there is no relay.
        EXPECT_EQ(manager->m_RelayPort, c.port);
    }
    // A fresh manager for the refused answers, so the last check can show that neither of them set
    // a port, though the second one offers 7100 in a well-formed record.
    NetworkManager* manager = MakeManager();
    manager->m_UseProxy = 1;
    manager->m_ProxyAddress = proxy;
    EXPECT_EQ(LinesAfter(*manager, {kNetProxyServerInit, 0, 0}, proxy),
              std::vector<std::string>{"Refused network message 136 from 10.0.0.3:10746: a truncated relay answer"});
    EXPECT_EQ(LinesAfter(*manager, Message(kNetProxyServerInit).I32(1).U16(7100).Bytes(), Address("10.0.0.9:1")),
              std::vector<std::string>{"Refused network message 136 from 10.0.0.9:1: a relay answer from a system "
                                       "other than the proxy server 10.0.0.3:10746"});
    EXPECT_EQ(manager->m_RelayPort, 0);
}

// The results name their target in two ways. 69 and 71 carry a 64-bit GUID in the message, 42
// here; 73 carries none, so its lines use the GUID of the packet's sender, 77.
TEST_F(NetworkHandshake, NatResultsGiveTheirLinesAndValues)
{
    const std::string connectFailed =
        "Failed to connect. This is caused by an incorrect parameters, internal error or too many existing "
        "connections.";
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        std::vector<std::string> lines;
        std::vector<std::string> messages;
    };
    // For 73 the top bit of the second byte tells whose attempt failed: 0x80 is ours and raises
    // OnFailedToConnect, 0x00 is theirs and only gives a line. Without that byte it counts as
    // theirs, whereas a 74 without its side is refused. After a 74 for our own attempt the manager
    // connects at once, which fails on this peer because it was not started, hence the second
    // line.
    const std::vector<Case> cases = {
        {"target not connected",
         Message(69).U64(42).Bytes(),
         {"NAT target 42 not connected to NAT facilitator 10.0.0.2:7000\n"},
         {"OnFailedToConnect 69"}},
        {"target lost", Message(71).U64(42).Bytes(), {"Connection to target 42 lost\n"}, {"OnFailedToConnect 71"}},
        {"without its GUID",
         {69, 1},
         {"Refused network message 69 from 10.0.0.2:7000: a punch-through result "
          "without its GUID"},
         {}},
        {"our attempt failed",
         {73, 0x80},
         {"Initiating NAT punchthrough attempt to target 77 failed\n"},
         {"OnFailedToConnect 73"}},
        {"their attempt failed", {73, 0x00}, {"Receiving NAT punchthrough attempt from target 77 failed\n"}, {}},
        {"a failure without flags", {73}, {"Receiving NAT punchthrough attempt from target 77 failed\n"}, {}},
        {"we punched through",
         {74, 1},
         {"Successfully performed NAT punchthrough to 10.0.0.2:7000\n", connectFailed},
         {}},
        {"they punched through",
         {74, 0},
         {"Successfully accepted NAT punchthrough connection from 10.0.0.2:7000\n"},
         {}},
        {"a success without its side",
         {74},
         {"Refused network message 74 from 10.0.0.2:7000: a punch-through result without its side"},
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NetworkManager* manager = MakeManager();
        manager->m_DebugLevel = 1;
        g_ScriptMessages.clear();
        ReportCapture capture;
        NetKit::Guid guid;
        // Set to something other than the 42 in the messages, so a mix-up of the two sources would
        // show in the lines.
        guid.g = 77;
        Push(*manager, c.bytes, Address("10.0.0.2:7000"), guid);
        manager->NetworkUpdate();
        EXPECT_EQ(capture.Messages(), c.lines);
        EXPECT_EQ(g_ScriptMessages, c.messages);
    }
}

// Goes through three states: a pong nobody waits for is only reported; a ping that reaches no
// target ends the wait; and a pong that arrives during a wait is still refused when its sender was
// not pinged.
TEST_F(NetworkHandshake, APongConnectsOnlyWhenItComesFromAPingedTarget)
{
    NetworkManager* manager = MakeManager();
    const NetKit::SystemAddress target = Address("10.0.0.5:6000");
    EXPECT_EQ(LinesAfter(*manager, {28}, target), std::vector<std::string>{"Received pong from 10.0.0.5:6000"});

    manager->m_WaitingForInternalPong = 1;
    // No target was pinged (the null peer pings nothing): the pong is refused.
    manager->PingInternalTargets({target});
    // Since no ping went out, there is nothing to wait for, and the flag must drop or the manager
    // would wait for a pong that cannot come.
    EXPECT_EQ(manager->m_WaitingForInternalPong, 0);
    // Raised again by hand so that the refusal depends on the sender alone and not on the flag.
    manager->m_WaitingForInternalPong = 1;
    EXPECT_EQ(LinesAfter(*manager, {28}, target),
              (std::vector<std::string>{
                  "Received pong from 10.0.0.5:6000",
                  "Refused network message 28 from 10.0.0.5:6000: a pong from a system that was not pinged"}));
    // The refused pong does not end the wait, so a pong from a target that was pinged could still
    // be taken.
    EXPECT_EQ(manager->m_WaitingForInternalPong, 1);
}

// --- loopback UDP ------------------------------------------------------------------------------

class NetworkHandshakeLoopback : public NetworkHandshake
{
protected:
    // Server and client are two managers in one process, each with its own UDP peer. They share
    // the global script message list, so a test that must know which side raised an event clears
    // the list and pumps only one of them.
    void SetUp() override
    {
        NetworkHandshake::SetUp();
        m_Server = MakeManager(NetKit::Backend::Udp);
        m_Client = MakeManager(NetKit::Backend::Udp);
        StartPeer(*m_Server, true);
        StartPeer(*m_Client, false);
    }

    // Starts any of the kit's servers on loopback with its log silenced. Port 0 has the system
    // choose a free port, which the tests then read from Address().
    template <class S, class... Args>
    static std::unique_ptr<S> StartServer(Args&&... args)
    {
        auto server = std::make_unique<S>(std::forward<Args>(args)...);
        server->SetLogHandler([](const std::string&) {});
        EXPECT_TRUE(server->Start("127.0.0.1", 0));
        return server;
    }

    // Both sides have to be checked: the server registers the player when the request arrives,
    // before the client has read the answer that makes it a client. Waiting for one side only
    // could end the pump halfway through the handshake.
    bool Connected() const { return m_Client->m_PeerType == kNetworkClient && m_Server->m_Players.size() == 1; }

    // What both sides agree on once the client is initialised.
    void ExpectConnectedAsPlayerOne(bool relayed)
    {
        EXPECT_EQ(m_Client->m_PlayerID, 1);
        // Both sides must agree on the batches. The client received numbers 0 and 1, and the
        // server's owner list, indexed by batch, has player 1 in exactly those two places.
        EXPECT_EQ(m_Client->GetViewIDAllocator().GetReceivedBatches(), (std::vector<uint32_t>{0, 1}));
        EXPECT_EQ(m_Server->GetViewIDAllocator().GetBatchOwners(), (std::vector<int32_t>{1, 1}));
        EXPECT_EQ(m_Server->m_Players[0].playerID, 1);
        EXPECT_EQ(m_Server->m_Players[0].relayed, relayed ? 1 : 0);
        // This is the client's own address in the relayed case too; only the relayed flag tells
        // the two kinds of player apart.
        EXPECT_EQ(m_Server->m_Players[0].address, m_Client->GetPeer()->GetInternalID());
        EXPECT_TRUE(Heard("OnConnectedToServer"));
        EXPECT_TRUE(Heard("OnPlayerConnected 1"));
    }

    NetworkManager* m_Server = nullptr;
    NetworkManager* m_Client = nullptr;
};

// Covers a whole connection without helpers in between, then the server's departure as seen from
// each side.
TEST_F(NetworkHandshakeLoopback, AClientConnectsDirectlyAndIsToldWhenTheServerLeaves)
{
    ASSERT_EQ(m_Client->Connect("127.0.0.1", m_Server->GetListenPort(), ""), kConnectStarted);
    ASSERT_TRUE(Pump({m_Server, m_Client}, [&] { return Connected(); }));
    ExpectConnectedAsPlayerOne(false);
    EXPECT_EQ(m_Client->m_ServerAddress, m_Server->GetPeer()->GetInternalID());

    // The server's own scripts hear it leave; the client's hear it go.
    g_ScriptMessages.clear();
    m_Server->Disconnect(200, true);
    // Checked before any frame runs, so the event comes from the server's Disconnect call itself.
    // The list is then cleared so that the next 19 can only be the client's.
    EXPECT_EQ(g_ScriptMessages, (std::vector<std::string>{"OnDisconnectedFromServer 19"}));
    g_ScriptMessages.clear();
    ReportCapture capture;
    // Only the client is pumped: the server has already left, and the client has to notice this
    // through its own frames.
    ASSERT_TRUE(Pump({m_Client}, [&] { return m_Client->m_PeerType == kNetworkDisconnected; }));
    EXPECT_EQ(g_ScriptMessages, (std::vector<std::string>{"OnDisconnectedFromServer 19"}));
    EXPECT_TRUE(m_Client->m_Players.empty());
}

// The order matters: the server must be registered with the proxy and hold a relay port before the
// client connects, or the proxy would have no server to pass the client on to.
TEST_F(NetworkHandshakeLoopback, AClientConnectsThroughTheRelayProxy)
{
    auto proxy = StartServer<NetKitServers::RelayProxy>(NetKitServers::ServerLimits{},
                                                        NetKitServers::RelayProxyScript{"", true});
    ASSERT_NE(proxy, nullptr);
    // The server registers with the proxy and gets a relay port.
    m_Server->m_UseProxy = 1;
    m_Server->m_ProxyAddress = proxy->Address();
    // The server's peer connects to the proxy directly. The frames pumped next carry out the
    // registration, which ends with the proxy's answer and the event -2.
    ASSERT_TRUE(m_Server->GetPeer()->Connect("127.0.0.1", proxy->Address().port, "", 0));
    ASSERT_TRUE(Pump({m_Server}, [&] { return Heard("OnServerInitialized -2"); }));
    EXPECT_NE(m_Server->m_RelayPort, 0);

    m_Client->m_UseProxy = 1;
    m_Client->m_ProxyAddress = proxy->Address();
    // Connect is given the server's own address and port as in a direct connection. The proxy
    // setting alone sends the client another way, which the checks on m_ServerAddress below
    // confirm.
    ASSERT_EQ(m_Client->Connect("127.0.0.1", m_Server->GetListenPort(), ""), kConnectStarted);
    ASSERT_TRUE(Pump({m_Server, m_Client}, [&] { return Connected(); }));
    ExpectConnectedAsPlayerOne(true);
    // The client talks to the proxy; the server answered it through the proxy.
    EXPECT_EQ(m_Client->m_ServerAddress, proxy->Address());
    // The client's only player entry is the proxy as well, since that is the system its packets
    // come from, while the server lists the client by its real address.
    EXPECT_EQ(m_Client->m_Players[0].address, proxy->Address());
}

// The client is given no server address, only the GUID of its target. It connects to the
// facilitator, and the connection to the server has to follow from the punch-through result.
TEST_F(NetworkHandshakeLoopback, AClientConnectsAfterPunchingThroughTheFacilitator)
{
    auto facilitator =
        StartServer<NetKitServers::NatFacilitator>(NetKitServers::ServerLimits{}, NetKitServers::PunchOutcome::Punch);
    ASSERT_NE(facilitator, nullptr);
    m_Server->m_DebugLevel = 1;
    m_Server->m_FacilitatorAddress = facilitator->Address();
    m_Server->SetUseNAT(true);
    ASSERT_TRUE(m_Server->GetPeer()->Connect("127.0.0.1", facilitator->Address().port, "", 0));
    // The server has to be connected to the facilitator before the client asks for it; otherwise
    // the answer would be that the target is not connected.
    ASSERT_TRUE(Pump({m_Server}, [&] { return m_Server->GetPeer()->NumberOfConnections() == 1; }));

    ReportCapture capture;
    m_Client->m_DebugLevel = 1;
    m_Client->m_FacilitatorAddress = facilitator->Address();
    // The GUID is how the facilitator finds the server among the peers connected to it.
    m_Client->m_NATTarget = m_Server->GetPeer()->GetGuid();
    m_Client->SetUseNAT(true);
    // The test makes no call to connect to the server after this one. Once the punch succeeds, the
    // client's manager starts that connection by itself during the pumped frames.
    ASSERT_TRUE(m_Client->GetPeer()->Connect("127.0.0.1", facilitator->Address().port, "", 0));
    ASSERT_TRUE(Pump({m_Server, m_Client}, [&] { return Connected(); }));
    ExpectConnectedAsPlayerOne(false);
    const std::vector<std::string> lines = capture.Messages();
    // Lines of both managers end up in the same capture and their order depends on timing, so each
    // expected line is searched for and the list is not compared as a whole.
    auto has = [&](const std::string& text) { return std::find(lines.begin(), lines.end(), text) != lines.end(); };
    EXPECT_TRUE(
        has("Successfully performed NAT punchthrough to " + m_Server->GetPeer()->GetInternalID().ToString() + "\n"));
    // The two sides report different lines: the client, which asked for the punch, reports
    // performing it, and the server reports accepting it, each naming the other's address.
    EXPECT_TRUE(has("Successfully accepted NAT punchthrough connection from " +
                    m_Client->GetPeer()->GetInternalID().ToString() + "\n"));
    // Reported by the server when its answer to the client's request went out, the step that fails
    // on the null peer.
    EXPECT_TRUE(has("Sent initalization to player 1"));
}
}  // namespace network_handshake_tests
