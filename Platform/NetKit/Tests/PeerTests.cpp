// Peers on 127.0.0.1: start-up, the three reliabilities through a lossy,
// reordering network, connection outcomes, pings and time-outs on a virtual
// clock, time stamps, sending refusals and shutdown.

#include <algorithm>
#include <cstring>

#include "Platform/NetKit/Datagram.h"
#include "Platform/NetKit/Tests/NetKitTestSupport.h"

namespace netkit_peer
{
using namespace netkit_test;
using NetKitTesting::NetworkConditions;
using NetKitTesting::VirtualClock;

// A message carrying its number, and the numbers of what arrived.
void SendNumber(Peer* from, SystemAddress to, std::uint16_t number, Reliability reliability)
{
    BitStream message;
    message.Write(std::uint8_t(200));
    message.Write(number);
    message.WriteBytes(std::string(61, 'x').data(), 61);
    ASSERT_TRUE(from->Send(&message, kHighPriority, reliability, 0, to, false));
}

std::vector<int> ReceiveNumbers(Peer* peer, std::size_t want, int timeoutMs)
{
    std::vector<int> numbers;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (numbers.size() < want && std::chrono::steady_clock::now() < deadline)
    {
        Packet* packet = peer->Receive();
        if (packet == nullptr)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if (packet->length == 64 && packet->data[0] == 200)
            numbers.push_back((packet->data[1] << 8) | packet->data[2]);
        peer->DeallocatePacket(packet);
    }
    return numbers;
}

TEST(NetKitPeer, TheNullBackEndNeverStarts)
{
    DebugLines lines;
    PeerPtr peer(CreatePeer(Backend::Null));
    SocketDescriptor socket;
    EXPECT_FALSE(peer->Startup(4, 10, &socket, 1));
    EXPECT_FALSE(peer->IsActive());
    EXPECT_EQ(peer->Receive(), nullptr);
    EXPECT_FALSE(peer->Connect("127.0.0.1", 1, nullptr, 0));
    EXPECT_TRUE(peer->GetInternalID().IsUnassigned());
    EXPECT_EQ(lines.CountContaining("null back end"), 1u);
    // The default back end is the null one until a program chooses.
    EXPECT_EQ(GetDefaultBackend(), Backend::Null);
    PeerPtr byDefault(CreatePeer());
    EXPECT_FALSE(byDefault->Startup(4, 10, &socket, 1));
}

TEST(NetKitPeer, StartsOnPortsTheSystemChooses)
{
    PeerPtr a = StartPeer();
    PeerPtr b = StartPeer();
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->IsActive());
    EXPECT_EQ(a->GetInternalID().ToString(false), "127.0.0.1");
    EXPECT_NE(a->GetInternalID().port, 0);
    EXPECT_NE(a->GetInternalID().port, b->GetInternalID().port);
    SocketDescriptor socket;
    socket.hostAddress = "127.0.0.1";
    EXPECT_FALSE(a->Startup(4, 10, &socket, 1)) << "started twice";
    EXPECT_FALSE(a->Startup(4, 10, nullptr, 0));
    a->Shutdown(0);
    EXPECT_FALSE(a->IsActive());
    EXPECT_TRUE(a->GetInternalID().IsUnassigned());
    // And again.
    EXPECT_TRUE(a->Startup(4, 10, &socket, 1));
}

class LossyPair : public testing::Test
{
protected:
    void SetUp() override
    {
        client = StartPeer();
        server = StartPeer();
        ASSERT_TRUE(client && server);
        ASSERT_TRUE(ConnectPair(client.get(), server.get()));
        NetworkConditions lossy;
        lossy.lossPercent = 20;
        lossy.maximumDelayMs = 5;
        lossy.reorderPercent = 25;
        lossy.reorderDelayMs = 20;
        lossy.seed = 7;
        NetKitTesting::SetNetworkConditions(client.get(), lossy);
        lossy.seed = 8;
        NetKitTesting::SetNetworkConditions(server.get(), lossy);
    }
    PeerPtr client;
    PeerPtr server;
};

TEST_F(LossyPair, ReliableOrderedArrivesCompleteAndInOrder)
{
    const SystemAddress to = server->GetInternalID();
    for (std::uint16_t i = 0; i < 100; ++i)
        SendNumber(client.get(), to, i, kReliableOrdered);
    const std::vector<int> numbers = ReceiveNumbers(server.get(), 100, 10000);
    std::vector<int> expected(100);
    for (int i = 0; i < 100; ++i)
        expected[std::size_t(i)] = i;
    EXPECT_EQ(numbers, expected);
    EXPECT_GT(client->GetStatistics().messagesResent, 0u) << "the network lost nothing";
}

TEST_F(LossyPair, ReliableArrivesOnceEachInAnyOrder)
{
    const SystemAddress to = server->GetInternalID();
    for (std::uint16_t i = 0; i < 100; ++i)
        SendNumber(client.get(), to, i, kReliable);
    std::vector<int> numbers = ReceiveNumbers(server.get(), 100, 10000);
    ASSERT_EQ(numbers.size(), 100u);
    EXPECT_FALSE(std::is_sorted(numbers.begin(), numbers.end())) << "the network reordered nothing";
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end());
    EXPECT_EQ(numbers.front(), 0);
    EXPECT_EQ(numbers.back(), 99);
}

TEST_F(LossyPair, SequencedDropsWhatComesLate)
{
    NetworkConditions reordering;
    reordering.reorderPercent = 30;
    reordering.reorderDelayMs = 20;
    NetKitTesting::SetNetworkConditions(client.get(), reordering);
    const SystemAddress to = server->GetInternalID();
    for (std::uint16_t i = 0; i < 200; ++i)
        SendNumber(client.get(), to, i, kUnreliableSequenced);
    const std::vector<int> numbers = ReceiveNumbers(server.get(), 200, 500);
    ASSERT_FALSE(numbers.empty());
    EXPECT_LT(numbers.size(), 200u);
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
    EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end());
}

struct RefusalCase
{
    const char* name;
    const char* serverPassword;
    const char* clientPassword;
    unsigned serverIncoming;
    bool banned;
    bool anotherClientFirst;
    std::uint8_t outcome;
};

TEST(NetKitPeer, ConnectionOutcomes)
{
    const std::vector<RefusalCase> cases = {
        {"Accepted", "", "", 4, false, false, kIdConnectionRequestAccepted},
        {"PasswordAccepted", "open sesame", "open sesame", 4, false, false, kIdConnectionRequestAccepted},
        {"WrongPassword", "open sesame", "open", 4, false, false, kIdInvalidPassword},
        {"PasswordMissing", "open sesame", "", 4, false, false, kIdInvalidPassword},
        {"Full", "", "", 1, false, true, kIdNoFreeIncomingConnections},
        {"AcceptsNoIncoming", "", "", 0, false, false, kIdNoFreeIncomingConnections},
        {"Banned", "", "", 4, true, false, kIdConnectionBanned},
    };
    for (const RefusalCase& c : cases)
    {
        PeerPtr server = StartPeer(4, c.serverIncoming);
        PeerPtr client = StartPeer();
        PeerPtr other = StartPeer();
        ASSERT_TRUE(server && client && other);
        server->SetIncomingPassword(c.serverPassword, int(std::strlen(c.serverPassword)));
        if (c.banned)
            server->AddToBanList("127.0.0.1");
        if (c.anotherClientFirst)
        {
            ASSERT_TRUE(ConnectPair(other.get(), server.get())) << c.name;
        }
        ASSERT_TRUE(client->Connect("127.0.0.1", server->GetInternalID().port, c.clientPassword,
                                    int(std::strlen(c.clientPassword))))
            << c.name;
        Received outcome = WaitFor(client.get(), [](const Packet& p) { return p.length == 1; });
        ASSERT_TRUE(outcome) << c.name;
        EXPECT_EQ(outcome.Id(), c.outcome) << c.name;
        EXPECT_EQ(outcome->systemAddress, server->GetInternalID()) << c.name;
        if (c.outcome == kIdConnectionRequestAccepted)
        {
            EXPECT_EQ(outcome->guid, server->GetGuid()) << c.name;
            Received incoming = WaitForId(server.get(), kIdNewIncomingConnection);
            ASSERT_TRUE(incoming) << c.name;
            EXPECT_EQ(incoming->guid, client->GetGuid()) << c.name;
            EXPECT_EQ(incoming->systemAddress, client->GetInternalID()) << c.name;
            EXPECT_TRUE(client->IsConnected(server->GetInternalID()));
            EXPECT_EQ(client->GetExternalID(server->GetInternalID()), client->GetInternalID());
        }
        else
        {
            EXPECT_FALSE(client->IsConnected(server->GetInternalID(), true)) << c.name;
            EXPECT_EQ(client->NumberOfConnections(), 0u) << c.name;
        }
    }
}

TEST(NetKitPeer, AnOldConnectionStillHeldGivesAlreadyConnected)
{
    PeerPtr server = StartPeer();
    PeerPtr client = StartPeer();
    ASSERT_TRUE(server && client);
    ASSERT_TRUE(ConnectPair(client.get(), server.get()));
    // The client forgets without telling: the server still holds it.
    client->CloseConnection(server->GetInternalID(), false);
    ASSERT_TRUE(client->Connect("127.0.0.1", server->GetInternalID().port, nullptr, 0));
    Received outcome = WaitFor(client.get(), [](const Packet& p) { return p.length == 1; });
    EXPECT_EQ(outcome.Id(), kIdAlreadyConnected);
}

TEST(NetKitPeer, ConnectRefusesWhatCannotStart)
{
    PeerPtr peer = StartPeer(1, 0);
    ASSERT_TRUE(peer);
    const std::string tooLong(kMaxPasswordLength + 1, 'p');
    EXPECT_FALSE(peer->Connect("127.0.0.1", 9, tooLong.c_str(), int(tooLong.size())));
    EXPECT_FALSE(peer->Connect("not an address", 9, nullptr, 0));
    EXPECT_TRUE(peer->Connect("127.0.0.1", 9, nullptr, 0));
    EXPECT_FALSE(peer->Connect("127.0.0.1", 9, nullptr, 0)) << "being connected already";
    EXPECT_FALSE(peer->Connect("127.0.0.1", 10, nullptr, 0)) << "every connection in use";
    EXPECT_TRUE(peer->IsConnected(SystemAddress{0x7F000001u, 9}, true));
    EXPECT_FALSE(peer->IsConnected(SystemAddress{0x7F000001u, 9}));
}

TEST(NetKitPeer, NoAnswerAfterTwelveAttemptsHalfASecondApart)
{
    VirtualClock clock;
    RawSocket silent;
    PeerPtr client = StartPeer();
    ASSERT_TRUE(client);
    const Time start = clock.Get();
    ASSERT_TRUE(client->Connect("127.0.0.1", silent.Address().port, nullptr, 0));
    Received failed = WaitFor(
        client.get(), [](const Packet& p) { return IdOf(&p) == kIdConnectionAttemptFailed; }, 10000, &clock, 100);
    ASSERT_TRUE(failed);
    EXPECT_EQ(clock.Get() - start, 6000u);
    EXPECT_EQ(failed->systemAddress, silent.Address());
    int requests = 0;
    for (auto bytes = silent.ReceiveOne(); !bytes.empty(); bytes = silent.ReceiveOne())
        requests += bytes.size() > 4 && bytes[4] == std::uint8_t(NetKit::Wire::Type::Connect) ? 1 : 0;
    EXPECT_EQ(requests, 12);
}

TEST(NetKitPeer, ClosingWithANotificationGivesDisconnection)
{
    PeerPtr server = StartPeer();
    PeerPtr client = StartPeer();
    ASSERT_TRUE(server && client);
    ASSERT_TRUE(ConnectPair(client.get(), server.get()));
    client->CloseConnection(server->GetInternalID(), true);
    EXPECT_FALSE(client->IsConnected(server->GetInternalID()));
    Received notice = WaitForId(server.get(), kIdDisconnectionNotification);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->systemAddress, client->GetInternalID());
    EXPECT_EQ(server->NumberOfConnections(), 0u);
    // Nothing arrives on the side that closed.
    EXPECT_FALSE(WaitFor(
        client.get(), [](const Packet&) { return true; }, 100));
}

TEST(NetKitPeer, ShutdownDeliversWhatIsInFlightThenNotifies)
{
    PeerPtr server = StartPeer();
    PeerPtr client = StartPeer();
    ASSERT_TRUE(server && client);
    ASSERT_TRUE(ConnectPair(client.get(), server.get()));
    SendNumber(client.get(), server->GetInternalID(), 9, kReliableOrdered);
    client->Shutdown(500);
    EXPECT_EQ(ReceiveNumbers(server.get(), 1, 2000), std::vector<int>{9});
    EXPECT_TRUE(WaitForId(server.get(), kIdDisconnectionNotification));
}

TEST(NetKitPeer, TenSecondsOfSilenceLoseTheConnection)
{
    VirtualClock clock;
    PeerPtr server = StartPeer();
    PeerPtr client = StartPeer();
    ASSERT_TRUE(server && client);
    ASSERT_TRUE(ConnectPair(client.get(), server.get()));
    NetworkConditions cut;
    cut.lossPercent = 100;
    NetKitTesting::SetNetworkConditions(client.get(), cut);
    const Time start = clock.Get();
    Received lost = WaitFor(
        server.get(), [](const Packet& p) { return IdOf(&p) == kIdConnectionLost; }, 10000, &clock, 250);
    ASSERT_TRUE(lost);
    EXPECT_GE(clock.Get() - start, kDefaultTimeoutMs);
    EXPECT_LE(clock.Get() - start, kDefaultTimeoutMs + 250);
    EXPECT_EQ(lost->systemAddress, client->GetInternalID());
}

TEST(NetKitPeer, UnacknowledgedMessagesLoseTheConnectionAfterTenRetransmissions)
{
    VirtualClock clock;
    PeerPtr server = StartPeer();
    PeerPtr client = StartPeer();
    ASSERT_TRUE(server && client);
    ASSERT_TRUE(ConnectPair(client.get(), server.get()));
    NetworkConditions deaf;
    deaf.lossPercent = 100;
    NetKitTesting::SetNetworkConditions(server.get(), deaf);  // no acknowledgement comes back
    const Time start = clock.Get();
    SendNumber(client.get(), server->GetInternalID(), 1, kReliableOrdered);
    Received lost = WaitFor(
        client.get(), [](const Packet& p) { return IdOf(&p) == kIdConnectionLost; }, 10000, &clock, 50);
    ASSERT_TRUE(lost);
    // Ten retransmissions 100 ms apart, then one more interval.
    EXPECT_GE(clock.Get() - start, 1100u);
    EXPECT_LT(clock.Get() - start, 2000u);
    EXPECT_EQ(client->GetStatistics().messagesResent, 10u);
    EXPECT_EQ(ReceiveNumbers(server.get(), 2, 200), std::vector<int>{1}) << "delivered exactly once";
}

TEST(NetKitPeer, PingsEveryFiveSecondsAndKeepsIdleConnectionsAlive)
{
    VirtualClock clock;
    PeerPtr server = StartPeer();
    PeerPtr client = StartPeer();
    ASSERT_TRUE(server && client);
    ASSERT_TRUE(ConnectPair(client.get(), server.get()));
    client->SetOccasionalPing(true);
    const std::uint64_t before = client->GetStatistics().pingsSent;
    for (int step = 0; step < 80; ++step)  // 20 s
    {
        clock.Advance(250);
        NetKitTesting::WaitForUpdate(client.get());
        NetKitTesting::WaitForUpdate(server.get());
    }
    EXPECT_EQ(client->GetStatistics().pingsSent - before, 4u);
    // Without pinging, an idle connection pings to stay alive: 30 s pass
    // without a loss on either side.
    client->SetOccasionalPing(false);
    for (int step = 0; step < 60; ++step)
    {
        clock.Advance(500);
        NetKitTesting::WaitForUpdate(client.get());
        NetKitTesting::WaitForUpdate(server.get());
    }
    EXPECT_GT(server->GetStatistics().pingsSent + client->GetStatistics().pingsSent, before + 4);
    EXPECT_TRUE(client->IsConnected(server->GetInternalID()));
    EXPECT_TRUE(server->IsConnected(client->GetInternalID()));
    EXPECT_FALSE(WaitForId(client.get(), kIdConnectionLost, 50));
}

TEST(NetKitPeer, AnUnconnectedPingIsAnsweredByAPong)
{
    PeerPtr a = StartPeer();
    PeerPtr b = StartPeer();
    ASSERT_TRUE(a && b);
    const Time before = GetTime();
    ASSERT_TRUE(a->Ping("127.0.0.1", b->GetInternalID().port));
    Received pong = WaitForId(a.get(), kIdPong);
    ASSERT_TRUE(pong);
    EXPECT_EQ(pong->systemAddress, b->GetInternalID());
    ASSERT_EQ(pong->length, 9u);
    const Time sent = NetKit::Wire::GetU64(pong->data + 1);
    EXPECT_GE(sent, before);
    EXPECT_LE(sent, GetTime());
    // Nothing reaches the pinged side, and a peer not started pings nobody.
    EXPECT_FALSE(WaitFor(
        b.get(), [](const Packet&) { return true; }, 50));
    PeerPtr stopped(CreatePeer(Backend::Udp));
    EXPECT_FALSE(stopped->Ping("127.0.0.1", b->GetInternalID().port));
}

TEST(NetKitPeer, SendRefusals)
{
    PeerPtr server = StartPeer();
    PeerPtr client = StartPeer();
    ASSERT_TRUE(server && client);
    ASSERT_TRUE(ConnectPair(client.get(), server.get()));
    const SystemAddress to = server->GetInternalID();
    const std::string largest(kMaxMessageSize, 'm');
    const std::string tooLarge(kMaxMessageSize + 1, 'm');
    struct Case
    {
        const char* name;
        const std::string* data;
        Reliability reliability;
        int channel;
        SystemAddress address;
        bool sent;
    };
    const std::string one = "1";
    for (const Case& c :
         {Case{"Largest", &largest, kReliableOrdered, 0, to, true},
          Case{"TooLarge", &tooLarge, kReliableOrdered, 0, to, false},
          Case{"ReliabilityZero", &one, Reliability(0), 0, to, false},
          Case{"ReliabilityFour", &one, Reliability(4), 0, to, false},
          Case{"LastChannel", &one, kReliable, 31, to, true}, Case{"Channel32", &one, kReliable, 32, to, false},
          Case{"NotConnected", &one, kReliable, 0, SystemAddress{0x7F000001u, 1}, false}})
        EXPECT_EQ(client->Send(c.data->data(), int(c.data->size()), kHighPriority, c.reliability,
                               std::uint8_t(c.channel), c.address, false),
                  c.sent)
            << c.name;
    EXPECT_FALSE(client->Send("", 0, kHighPriority, kReliable, 0, to, false));
    Received largestArrived = WaitFor(server.get(), [](const Packet& p) { return p.length == kMaxMessageSize; });
    EXPECT_TRUE(largestArrived);
    // Broadcast: everyone but the address named.
    PeerPtr second = StartPeer();
    ASSERT_TRUE(ConnectPair(second.get(), server.get()));
    ASSERT_TRUE(server->Send("b", 1, kHighPriority, kReliable, 0, client->GetInternalID(), true));
    EXPECT_TRUE(WaitFor(second.get(), [](const Packet& p) { return p.length == 1 && p.data[0] == 'b'; }));
    EXPECT_FALSE(WaitFor(
        client.get(), [](const Packet& p) { return p.length == 1 && p.data[0] == 'b'; }, 100));
    client->Shutdown(0);
    EXPECT_FALSE(client->Send("1", 1, kHighPriority, kReliable, 0, to, false));
}
}  // namespace netkit_peer
