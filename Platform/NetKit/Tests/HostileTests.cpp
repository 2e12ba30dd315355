// Datagrams written by hand against a peer: a client that speaks the
// framing itself, hostile datagrams that must be dropped, counted and
// reported without disturbing the connection they claim, the rate limit of
// the reports, and time stamps translated between clocks.

#include "Platform/NetKit/Datagram.h"
#include "Platform/NetKit/Tests/NetKitTestSupport.h"

namespace netkit_hostile
{
using namespace netkit_test;
using Bytes = std::vector<std::uint8_t>;
namespace Wire = NetKit::Wire;

// A client of our own making, connected by hand.
class HandClient
{
public:
    static constexpr std::uint32_t kId = 0x5EED0001u;

    bool Connect(Peer* server, Time senderTime)
    {
        m_Server = server->GetInternalID();
        std::uint8_t out[kMaxDatagramSize];
        m_Socket.SendTo(m_Server, Bytes(out, out + Wire::EncodeConnect(out, kId, Guid{99, 0}, senderTime, "", 0)));
        m_Accept = Next(Wire::Type::Accept);
        return !m_Accept.empty() && WaitForId(server, kIdNewIncomingConnection);
    }
    void Send(const Bytes& bytes) const { m_Socket.SendTo(m_Server, bytes); }
    void SendData(std::uint8_t reliability, std::uint16_t sequence, std::uint16_t ordering, const Bytes& payload,
                  std::uint32_t id = kId) const
    {
        std::uint8_t out[kMaxDatagramSize];
        Send(Bytes(
            out, out + Wire::EncodeData(out, id, reliability, 0, sequence, ordering, payload.data(), payload.size())));
    }
    // The next datagram of `type` from the server (empty after a second).
    Bytes Next(Wire::Type type) const
    {
        for (int i = 0; i < 5; ++i)
        {
            Bytes bytes = m_Socket.ReceiveOne();
            if (bytes.size() > 4 && bytes[4] == std::uint8_t(type))
                return bytes;
        }
        return {};
    }
    const Bytes& Accept() const { return m_Accept; }
    SystemAddress Address() const { return m_Socket.Address(); }

private:
    RawSocket m_Socket;
    SystemAddress m_Server;
    Bytes m_Accept;
};

Bytes Header(std::uint8_t type, std::uint32_t id)
{
    std::uint8_t out[kMaxDatagramSize];
    Wire::EncodeDisconnect(out, id);
    out[4] = type;
    return Bytes(out, out + Wire::kHeaderSize);
}

Bytes Append(Bytes bytes, const Bytes& more)
{
    bytes.insert(bytes.end(), more.begin(), more.end());
    return bytes;
}

Bytes Data(std::uint32_t id, std::uint8_t reliability, std::uint16_t sequence, std::uint16_t length,
           const Bytes& payload)
{
    return Append(Header(4, id), Append({reliability, 0, std::uint8_t(sequence >> 8), std::uint8_t(sequence), 0, 0,
                                         std::uint8_t(length >> 8), std::uint8_t(length)},
                                        payload));
}

bool WaitForDrops(Peer* peer, DropReason reason, std::uint64_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (peer->GetStatistics().dropped[int(reason)] < count)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

struct HostileCase
{
    const char* name;
    Bytes bytes;
    DropReason reason;
    bool fromStranger;
};

TEST(NetKitHostile, DatagramsAreDroppedCountedAndReportedWithoutDisturbingTheConnection)
{
    DebugLines lines;
    PeerPtr server = StartPeer();
    ASSERT_TRUE(server);
    HandClient client;
    ASSERT_TRUE(client.Connect(server.get(), GetTime()));
    const std::uint32_t id = HandClient::kId;
    Bytes wrongMagic = Data(id, 3, 0, 1, {7});
    wrongMagic[0] = 'X';
    const std::vector<HostileCase> cases = {
        {"WrongMagic", wrongMagic, DropReason::WrongMagic, false},
        {"UnknownType", Append(Header(42, id), {0, 0}), DropReason::UnknownType, false},
        {"LengthPastTheDatagram", Data(id, 3, 0, 40, {7, 7}), DropReason::LengthPastEnd, false},
        {"LengthOf65535", Data(id, 3, 0, 65535, {7, 7}), DropReason::LengthBeyondLimit, false},
        {"BytesAfterTheMessage", Data(id, 3, 0, 1, {7, 7}), DropReason::TrailingBytes, false},
        {"SequenceFarOutsideTheWindow", Data(id, 3, 30000, 1, {7}), DropReason::SequenceOutsideWindow, false},
        {"AckOfUnsentData", Append(Header(5, id), {0, 100, 0, 0, 0, 0}), DropReason::AckOfUnsentData, false},
        {"ConnectionIdNotOurs", Data(id + 1, 3, 0, 1, {7}), DropReason::ForeignConnectionId, false},
        {"DisconnectNotOurs", Header(6, id ^ 0xFF), DropReason::ForeignConnectionId, false},
        {"AnAnswerNeverAskedFor", Append(Header(3, id), {23}), DropReason::UnexpectedHandshake, false},
        {"FromASystemNotConnected", Data(id, 3, 0, 1, {7}), DropReason::NotConnected, true},
    };
    RawSocket stranger;
    for (const HostileCase& c : cases)
    {
        const std::uint64_t before = server->GetStatistics().dropped[int(c.reason)];
        if (c.fromStranger)
            stranger.SendTo(server->GetInternalID(), c.bytes);
        else
            client.Send(c.bytes);
        EXPECT_TRUE(WaitForDrops(server.get(), c.reason, before + 1)) << c.name;
        EXPECT_EQ(lines.CountContaining(DropReasonText(c.reason)), 1u) << c.name;
    }
    EXPECT_FALSE(WaitFor(
        server.get(), [](const Packet&) { return true; }, 50))
        << "a hostile datagram was delivered";
    for (const std::string& line : lines.Lines())
        EXPECT_EQ(line.rfind("NetKit: peer " + server->GetInternalID().ToString() + " dropped a datagram from ", 0), 0u)
            << line;

    // The connection is as it was: sequence 0 is still the next one, and
    // both directions work.
    client.SendData(kReliableOrdered, 0, 0, {201});
    Received first = WaitFor(server.get(), [](const Packet& p) { return p.length == 1 && p.data[0] == 201; });
    ASSERT_TRUE(first);
    EXPECT_EQ(first->systemAddress, client.Address());
    EXPECT_FALSE(client.Next(Wire::Type::Ack).empty());
    ASSERT_TRUE(server->Send("r", 1, kHighPriority, kReliable, 0, client.Address(), false));
    EXPECT_FALSE(client.Next(Wire::Type::Data).empty());
    EXPECT_TRUE(server->IsConnected(client.Address()));
}

TEST(NetKitHostile, AFalseAckDoesNotStopRetransmission)
{
    PeerPtr server = StartPeer();
    ASSERT_TRUE(server);
    HandClient client;
    ASSERT_TRUE(client.Connect(server.get(), GetTime()));
    ASSERT_TRUE(server->Send("q", 1, kHighPriority, kReliableOrdered, 0, client.Address(), false));
    const Bytes first = client.Next(Wire::Type::Data);
    ASSERT_FALSE(first.empty());
    // "Everything up to 5 arrived", of which only 0 was ever sent.
    client.Send(Append(Header(5, HandClient::kId), {0, 5, 0, 0, 0, 0}));
    EXPECT_TRUE(WaitForDrops(server.get(), DropReason::AckOfUnsentData, 1));
    EXPECT_EQ(client.Next(Wire::Type::Data), first) << "the message was taken for acknowledged";
    // The true acknowledgement ends it.
    client.Send(Append(Header(5, HandClient::kId), {0, 0, 0, 0, 0, 0}));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::uint64_t resent = server->GetStatistics().messagesResent;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(server->GetStatistics().messagesResent, resent);
}

TEST(NetKitHostile, ReportsOfOneReasonAreRateLimited)
{
    NetKitTesting::VirtualClock clock;
    DebugLines lines;
    PeerPtr server = StartPeer();
    ASSERT_TRUE(server);
    RawSocket stranger;
    const Bytes junk = {'J', 'U', 'N', 'K', 4, 0, 0, 0, 1, 3};
    for (int i = 0; i < 50; ++i)
        stranger.SendTo(server->GetInternalID(), junk);
    ASSERT_TRUE(WaitForDrops(server.get(), DropReason::WrongMagic, 50));
    EXPECT_EQ(lines.CountContaining("wrong magic"), 1u);
    clock.Advance(999);
    stranger.SendTo(server->GetInternalID(), junk);
    ASSERT_TRUE(WaitForDrops(server.get(), DropReason::WrongMagic, 51));
    EXPECT_EQ(lines.CountContaining("wrong magic"), 1u);
    clock.Advance(1);
    stranger.SendTo(server->GetInternalID(), junk);
    ASSERT_TRUE(WaitForDrops(server.get(), DropReason::WrongMagic, 52));
    EXPECT_EQ(lines.CountContaining("wrong magic (50 more since the last line)"), 1u);
    EXPECT_EQ(server->GetStatistics().dropped[int(DropReason::WrongMagic)], 52u);
}

TEST(NetKitHostile, TimeStampsArriveInTheReceiversClock)
{
    NetKitTesting::VirtualClock clock;
    PeerPtr server = StartPeer();
    ASSERT_TRUE(server);
    HandClient client;
    // The client's clock runs 50 s ahead of ours.
    const Time remoteNow = clock.Get() + 50000;
    ASSERT_TRUE(client.Connect(server.get(), remoteNow));
    const Bytes& accept = client.Accept();
    ASSERT_EQ(accept.size(), Wire::kHeaderSize + 30);
    EXPECT_EQ(Wire::GetU64(accept.data() + 9), server->GetGuid().g);
    EXPECT_EQ(Wire::GetU64(accept.data() + 25), remoteNow) << "the connect's time comes back";
    EXPECT_EQ(Wire::GetU32(accept.data() + 33), client.Address().binaryAddress);
    EXPECT_EQ(Wire::GetU16(accept.data() + 37), client.Address().port);

    Bytes stamped = {kIdTimestamp, 0, 0, 0, 0, 0, 0, 0, 0, 150};
    Wire::PutU64(stamped.data() + 1, remoteNow + 10);
    client.SendData(kReliableOrdered, 0, 0, stamped);
    Received arrived = WaitFor(server.get(), [](const Packet& p) { return IdOf(&p) == kIdTimestamp; });
    ASSERT_TRUE(arrived);
    ASSERT_EQ(arrived->length, 10u);
    EXPECT_EQ(Wire::GetU64(arrived->data + 1), clock.Get() + 10);
    EXPECT_EQ(arrived->data[9], 150);
}
}  // namespace netkit_hostile
