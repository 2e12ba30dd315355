// The NAT facilitator, the relay proxy and the connection tester, each
// through its scripted exchanges.

#include "Platform/NetKit/Datagram.h"
#include "Platform/NetKit/Servers/Tests/ServerTestSupport.h"

namespace netkit_relay_servers
{
using namespace netkit_servers_test;
namespace Wire = NetKit::Wire;

// --- facilitator ------------------------------------------------------------------

struct PunchCase
{
    const char* name;
    PunchOutcome outcome;
    // False leaves the host unconnected: the facilitator is then asked for a GUID it has not seen.
    bool targetConnected;
    // Compared as a prefix. The first byte also selects the packet to wait for, so the list must
    // not be empty.
    Bytes initiatorGets;  // the first bytes of what the initiator receives
};

TEST(NetKitFacilitator, ScriptedOutcomes)
{
    // PunchToNobody and TargetNotConnected expect the same message, once because the target really
    // is absent and once because the script says so while it is connected.
    const std::vector<PunchCase> cases = {
        {"Punch", PunchOutcome::Punch, true, {kIdNatPunchthroughSucceeded, 1}},
        {"PunchToNobody", PunchOutcome::Punch, false, {kIdNatTargetNotConnected}},
        {"Fail", PunchOutcome::Fail, true, {kIdNatPunchthroughFailed, 0x80}},
        {"TargetNotConnected", PunchOutcome::TargetNotConnected, true, {kIdNatTargetNotConnected}},
        {"TargetLost", PunchOutcome::TargetLost, true, {kIdNatTargetConnectionLost}},
    };
    for (const PunchCase& c : cases)
    {
        ServerLines lines;
        auto facilitator = StartServer<NatFacilitator>(lines, ServerLimits{}, c.outcome);
        ASSERT_TRUE(facilitator) << c.name;
        PeerPtr client = StartPeer();
        PeerPtr host = StartPeer();
        NatPunchthroughClient clientPlugin;
        NatPunchthroughClient hostPlugin;
        client->AttachPlugin(&clientPlugin);
        host->AttachPlugin(&hostPlugin);
        ASSERT_TRUE(ConnectTo(client.get(), *facilitator)) << c.name;
        if (c.targetConnected)
        {
            ASSERT_TRUE(ConnectTo(host.get(), *facilitator)) << c.name;
        }
        // The facilitator must have seen the host's connection first.
        for (int i = 0; i < 500 && c.targetConnected && lines.CountContaining(host->GetGuid().ToString()) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(clientPlugin.OpenNAT(host->GetGuid(), facilitator->Address())) << c.name;
        Received outcome = WaitFor(client.get(), [&](const Packet& p) { return IdOf(&p) == c.initiatorGets[0]; });
        ASSERT_TRUE(outcome) << c.name;
        const Bytes bytes = outcome.Bytes();
        // std::equal reads as many bytes as the expected list has, so a shorter message must stop
        // the test here.
        ASSERT_GE(bytes.size(), c.initiatorGets.size()) << c.name;
        EXPECT_TRUE(std::equal(c.initiatorGets.begin(), c.initiatorGets.end(), bytes.begin())) << c.name;
        // The packet names the host as its GUID in the failures too, so the client can tell which
        // attempt ended.
        EXPECT_EQ(outcome->guid, host->GetGuid()) << c.name;
        if (c.outcome == PunchOutcome::Punch && c.targetConnected)
        {
            // On success the packet carries the other peer's address, not the facilitator's, and
            // that is the address to connect to.
            EXPECT_EQ(outcome->systemAddress, host->GetInternalID()) << c.name;
            Received accepted = WaitForId(host.get(), kIdNatPunchthroughSucceeded);
            ASSERT_TRUE(accepted) << c.name;
            // The second byte tells the two sides apart: 1 for the peer that asked, 0 for the one
            // that was asked for.
            EXPECT_EQ(accepted.Bytes(), (Bytes{kIdNatPunchthroughSucceeded, 0})) << c.name;
            EXPECT_EQ(accepted->systemAddress, client->GetInternalID()) << c.name;
            EXPECT_EQ(accepted->guid, client->GetGuid()) << c.name;
        }
    }
}

// --- relay proxy ------------------------------------------------------------------

Bytes ConnectRequest(SystemAddress server, bool password, std::int32_t clientVersion)
{
    BitStream request;
    request.Write(std::uint8_t(kIdProxyConnectRequest));
    // This 1 and clientVersion both reach the game server: with a clientVersion of 7, its init
    // message ends in 0 0 0 1, 0 0 0 7.
    request.Write(std::int32_t(1));
    // The address is sent with its bits inverted, the port as it is.
    request.Write(std::uint32_t(~server.binaryAddress));
    request.Write(server.port);
    request.Write(password);
    // The length and the characters follow only when the flag says so. The length must match the
    // text: 2 for "pw".
    if (password)
    {
        request.Write(std::uint64_t(2));
        request.WriteBytes("pw", 2);
    }
    request.Write(false);
    request.Write(clientVersion);
    // Copied out, as the stream and its buffer end with this function.
    return Bytes(request.GetData(), request.GetData() + request.GetNumberOfBytesUsed());
}

// Gives each test its own proxy with a game server and a client already connected. A failed
// assertion in SetUp keeps the test's body from running. The members go in reverse order: the
// peers first, then the proxy, and last the lines it logs to.
class RelayedPair : public testing::Test
{
protected:
    void SetUp() override
    {
        proxy = StartServer<RelayProxy>(lines, ServerLimits{}, RelayProxyScript{"proxy pass", true});
        ASSERT_TRUE(proxy);
        server = StartPeer();
        client = StartPeer();
        ASSERT_TRUE(ConnectTo(server.get(), *proxy, "proxy pass"));
        ASSERT_TRUE(ConnectTo(client.get(), *proxy, "proxy pass"));
        at = proxy->Address();
    }
    // Registers the server and takes the proxy's answer.
    Bytes RegisterServer()
    {
        SendBytes(server.get(), at, {kIdProxyServerInit, 0, 0, 0, 1});
        // Waiting for the answer also sets the order: the proxy knows the server before a client
        // asks for it.
        return WaitForId(server.get(), kIdProxyServerInit).Bytes();
    }
    ServerLines lines;
    std::unique_ptr<RelayProxy> proxy;
    PeerPtr server;
    PeerPtr client;
    SystemAddress at;
};

TEST_F(RelayedPair, ClientAndServerTalkThroughTheProxy)
{
    const Bytes answer = RegisterServer();
    // One byte of id, four of version and two of port.
    ASSERT_EQ(answer.size(), 7u);
    EXPECT_EQ(Wire::GetU32(answer.data() + 1), 1u) << "the proxy's version";
    // The relayed server has no port of its own here: clients reach it by the one the proxy
    // listens on.
    EXPECT_EQ(Wire::GetU16(answer.data() + 5), at.port) << "the port clients reach the server by";

    SendBytes(client.get(), at, ConnectRequest(server->GetInternalID(), false, 7));
    Received init = WaitForId(server.get(), kIdProxyRelayedMessage);
    ASSERT_TRUE(init);
    const SystemAddress c = client->GetInternalID();
    // The first seven bytes are the header the proxy puts before what it passes on: the id, the
    // client's inverted address and its port, filled in below. The client's init message follows.
    // The header is used again further down for the other messages.
    Bytes expected = {kIdProxyRelayedMessage, 0, 0, 0, 0, 0, 0, kIdProxyClientInit, 0, 0, 0, 1, 0, 0, 0, 7};
    Wire::PutU32(expected.data() + 1, ~c.binaryAddress);
    Wire::PutU16(expected.data() + 5, c.port);
    EXPECT_EQ(init.Bytes(), expected);
    EXPECT_EQ(init->systemAddress, at);

    // The server answers through the relay header; the client gets the message alone.
    Bytes toClient = {kIdRelayToDestination, 0, 0, 0, 0, 0, 0, 129, 9, 9};
    // The server's header has the same layout, but here it names the receiver. The proxy takes off
    // its seven bytes, so of the ten sent the client gets three.
    Wire::PutU32(toClient.data() + 1, ~c.binaryAddress);
    Wire::PutU16(toClient.data() + 5, c.port);
    SendBytes(server.get(), at, toClient);
    Received relayed = WaitForId(client.get(), 129);
    ASSERT_TRUE(relayed);
    EXPECT_EQ(relayed.Bytes(), (Bytes{129, 9, 9}));
    EXPECT_EQ(relayed->systemAddress, at);

    // The client's messages reach the server with the client named.
    SendBytes(client.get(), at, {kIdProxyClientMessage, 127, 1, 2});
    Received state = WaitForId(server.get(), kIdProxyRelayedMessage);
    ASSERT_TRUE(state);
    // The client's leading id is replaced by the header: of its four bytes, 127, 1 and 2 arrive
    // behind the seven that name it.
    Bytes fromClient(expected.begin(), expected.begin() + 7);
    fromClient.insert(fromClient.end(), {127, 1, 2});
    EXPECT_EQ(state.Bytes(), fromClient);

    // A client that leaves is announced to its server.
    client->CloseConnection(at, true);
    // The notice comes inside a relayed message, so the server can tell a client's leaving from
    // the loss of its own connection to the proxy.
    Received left = WaitForId(server.get(), kIdProxyRelayedMessage);
    ASSERT_TRUE(left);
    Bytes leftBytes(expected.begin(), expected.begin() + 7);
    leftBytes.push_back(kIdDisconnectionNotification);
    EXPECT_EQ(left.Bytes(), leftBytes);
}

TEST_F(RelayedPair, RequestsItCannotRelayCloseTheClientsConnection)
{
    // With the server registered, the first case can be refused only for its password and not for
    // an unknown server.
    RegisterServer();
    struct Case
    {
        const char* name;
        Bytes request;
        const char* line;
    };
    // Does not connect to the proxy; it only lends an address that no registered server has.
    PeerPtr stranger = StartPeer();
    const std::vector<Case> cases = {
        {"WithAPassword", ConnectRequest(server->GetInternalID(), true, 1), "a password cannot be relayed"},
        {"ToNoServerOfTheProxy", ConnectRequest(stranger->GetInternalID(), false, 1), "is no server of this proxy"},
    };
    for (const Case& c : cases)
    {
        // A new peer for each case, since the proxy closes the connection of the one before.
        PeerPtr asking = StartPeer();
        ASSERT_TRUE(ConnectTo(asking.get(), *proxy, "proxy pass")) << c.name;
        SendBytes(asking.get(), at, c.request);
        EXPECT_TRUE(WaitForId(asking.get(), kIdDisconnectionNotification)) << c.name;
        EXPECT_EQ(lines.CountContaining(c.line), 1u) << c.name;
    }
    // Neither request may have reached the server, not even in part.
    EXPECT_FALSE(WaitForId(server.get(), kIdProxyRelayedMessage, 100));
    for (const std::string& line : lines.Lines())
        EXPECT_EQ(line.find("proxy pass"), std::string::npos) << line;
}

TEST_F(RelayedPair, AServerThatLeavesTakesItsClientsWithIt)
{
    RegisterServer();
    SendBytes(client.get(), at, ConnectRequest(server->GetInternalID(), false, 1));
    // The relayed init shows that the proxy has tied the client to this server. Without the wait
    // the server could leave before that, and the client would have nothing to be closed for.
    ASSERT_TRUE(WaitForId(server.get(), kIdProxyRelayedMessage));
    server->CloseConnection(at, true);
    EXPECT_TRUE(WaitForId(client.get(), kIdDisconnectionNotification));
}

TEST(NetKitRelayProxy, WithoutRelayPortsAndWithItsPassword)
{
    ServerLines lines;
    auto proxy = StartServer<RelayProxy>(lines, ServerLimits{}, RelayProxyScript{"", false});
    ASSERT_TRUE(proxy);
    PeerPtr server = StartPeer();
    ASSERT_TRUE(ConnectTo(server.get(), *proxy));
    SendBytes(server.get(), proxy->Address(), {kIdProxyServerInit, 0, 0, 0, 1});
    const Bytes answer = WaitForId(server.get(), kIdProxyServerInit).Bytes();
    ASSERT_EQ(answer.size(), 7u);
    EXPECT_EQ(Wire::GetU16(answer.data() + 5), 0) << "no port";

    auto guarded = StartServer<RelayProxy>(lines, ServerLimits{}, RelayProxyScript{"needed", true});
    PeerPtr client = StartPeer();
    // Connect only begins the attempt and returns true; the refusal arrives later as a packet.
    // ConnectTo is of no use here, as the connection is not meant to succeed.
    ASSERT_TRUE(client->Connect("127.0.0.1", guarded->Address().port, nullptr, 0));
    EXPECT_TRUE(WaitForId(client.get(), kIdInvalidPassword));
}

// --- connection tester ------------------------------------------------------------

TEST(NetKitConnectionTester, ConnectsBackToThePortNamed)
{
    ServerLines lines;
    auto tester = StartServer<ConnectionTester>(lines, ServerLimits{}, ConnectionTesterScript{});
    ASSERT_TRUE(tester);
    PeerPtr probe = StartPeer();    // the test's own peer
    PeerPtr manager = StartPeer();  // the peer that should be reachable
    ASSERT_TRUE(ConnectTo(probe.get(), *tester));
    Bytes request = {kIdTesterRequest, 0, 0, 0, 0};
    // The port is sent in 32 bits, and no address goes with it.
    Wire::PutU32(request.data() + 1, manager->GetInternalID().port);
    SendBytes(probe.get(), tester->Address(), request);
    Received reached = WaitForId(manager.get(), kIdNewIncomingConnection);
    ASSERT_TRUE(reached);
    // The manager sees the address the probe connected to, so the tester calls back from the
    // socket it listens on.
    EXPECT_EQ(reached->systemAddress, tester->Address()) << "from the tester's own port";
    // Once reached, it lets go.
    EXPECT_TRUE(WaitForId(manager.get(), kIdDisconnectionNotification));
    EXPECT_EQ(lines.CountContaining("reached " + manager->GetInternalID().ToString()), 1u);
}

TEST(NetKitConnectionTester, ScriptedAnswers)
{
    ServerLines lines;
    ConnectionTesterScript script;
    script.connectBack = false;
    script.natType = kNatTypeSymmetric;
    auto tester = StartServer<ConnectionTester>(lines, ServerLimits{}, script);
    ASSERT_TRUE(tester);
    PeerPtr probe = StartPeer();
    ASSERT_TRUE(ConnectTo(probe.get(), *tester));
    // Names port 10000 (0x27 0x10). With connectBack off the tester answers with the bare id
    // instead.
    SendBytes(probe.get(), tester->Address(), {kIdTesterRequest, 0, 0, 0x27, 0x10});
    EXPECT_EQ(WaitForId(probe.get(), kIdTesterAnswer).Bytes(), Bytes{kIdTesterAnswer});
    NatTypeDetectionClient detection;
    probe->AttachPlugin(&detection);
    ASSERT_TRUE(detection.DetectNATType(tester->Address()));
    // The second byte is the NAT type set in the script, as the detection client reports it.
    EXPECT_EQ(WaitForId(probe.get(), kIdNatTypeDetectionResult).Bytes(), (Bytes{kIdNatTypeDetectionResult, 4}));
    // A port that is none is no request.
    SendBytes(probe.get(), tester->Address(), {kIdTesterRequest, 0, 1, 0, 0});
    // The bytes 0 1 0 0 make 65536, one more than the highest port; cut to 16 bits it would pass
    // as 0. No reply is awaited, so the log is polled for up to a second.
    for (int i = 0; i < 500 && lines.CountContaining("malformed") == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(lines.CountContaining("a malformed test request"), 1u);
    // `detection` was declared after the peer and is destroyed before it, so it is taken off while
    // both exist.
    probe->DetachPlugin(&detection);
}
}  // namespace netkit_relay_servers
