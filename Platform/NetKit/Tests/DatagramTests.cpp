// The framing: golden bytes of each datagram type, and the datagrams that
// must be refused, each with its reason.

#include "Platform/NetKit/Datagram.h"
#include "Platform/NetKit/Tests/NetKitTestSupport.h"

namespace netkit_datagram
{
using namespace netkit_test;
using Bytes = std::vector<std::uint8_t>;

// Builds the nine header bytes by hand: four of magic, the type, and the connection id with its
// high byte first. The encoder is not used, so it is checked against bytes it did not make.
Bytes Header(std::uint8_t type, std::uint32_t id = 0x01020304)
{
    return {'O',
            'N',
            'K',
            '1',
            type,
            std::uint8_t(id >> 24),
            std::uint8_t(id >> 16),
            std::uint8_t(id >> 8),
            std::uint8_t(id)};
}

Bytes Join(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Sequence 7 and ordering index 3 are fixed. The length is given apart from the payload, so a case
// can claim more or fewer bytes than it carries.
Bytes DataDatagram(std::uint8_t reliability, std::uint8_t channel, std::uint16_t length, const Bytes& payload)
{
    return Join(
        Header(4),
        Join({reliability, channel, 0x00, 0x07, 0x00, 0x03, std::uint8_t(length >> 8), std::uint8_t(length)}, payload));
}

TEST(NetKitDatagram, GoldenBytes)
{
    std::uint8_t out[kMaxDatagramSize];
    const std::uint8_t payload[2] = {0xAA, 0xBB};
    Bytes data(out, out + Wire::EncodeData(out, 0x01020304, 3, 5, 7, 3, payload, 2));
    // magic, type 4, connection id, reliability 3, channel 5, sequence 7,
    // ordering index 3, length 2, the payload.
    EXPECT_EQ(data, DataDatagram(3, 5, 2, {0xAA, 0xBB}));

    Bytes ack(out, out + Wire::EncodeAck(out, 0x01020304, 0xFFFE, 0x80000001u));
    EXPECT_EQ(ack, Join(Header(5), {0xFF, 0xFE, 0x80, 0x00, 0x00, 0x01}));

    Bytes refuse(out, out + Wire::EncodeRefuse(out, 0x01020304, 23));
    EXPECT_EQ(refuse, Join(Header(3), {23}));

    // GUID in 8 bytes, time in 8, password length in 2, then the password without a terminator.
    // Only the GUID's 64-bit value travels; its index takes no byte.
    Bytes connect(out, out + Wire::EncodeConnect(out, 0x01020304, Guid{0x1122334455667788ull, 0}, 0x10, "pw", 2));
    EXPECT_EQ(connect, Join(Header(1), {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0,   0,
                                        0,    0,    0,    0,    0,    0x10, 0,    2,    'p', 'w'}));

    Bytes accept(out, out + Wire::EncodeAccept(out, 0x01020304, Guid{1, 0}, 2, 3, SystemAddress{0x7F000001u, 0x1234}));
    EXPECT_EQ(accept, Join(Header(2), {0, 0, 0, 0, 0, 0, 0, 1, 0, 0,    0, 0, 0, 0,    0,
                                       2, 0, 0, 0, 0, 0, 0, 0, 3, 0x7F, 0, 0, 1, 0x12, 0x34}));

    Bytes ping(out, out + Wire::EncodePing(out, 0, 0x0102));
    EXPECT_EQ(ping, Join(Header(7, 0), {0, 0, 0, 0, 0, 0, 0x01, 0x02}));
    Bytes pong(out, out + Wire::EncodePong(out, 0, 1, 2));
    EXPECT_EQ(pong, Join(Header(8, 0), {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2}));
    Bytes disconnect(out, out + Wire::EncodeDisconnect(out, 9));
    EXPECT_EQ(disconnect, Header(6, 9));

    // What cannot be framed is not.
    const Bytes tooLong(kMaxMessageSize + 1, 0);
    // An encoder returns 0 when it refuses, so a caller must check the size before it sends.
    EXPECT_EQ(Wire::EncodeData(out, 1, 3, 0, 0, 0, tooLong.data(), tooLong.size()), 0u);
    EXPECT_EQ(Wire::EncodeData(out, 1, 3, 0, 0, 0, tooLong.data(), 0), 0u);
    // The length is one over the limit but the text behind it has one character, so the refusal
    // has to come before any byte is copied.
    EXPECT_EQ(Wire::EncodeConnect(out, 1, Guid{}, 0, tooLong.data() ? "x" : "", kMaxPasswordLength + 1), 0u);
}

TEST(NetKitDatagram, ParsesWhatItEncodes)
{
    std::uint8_t out[kMaxDatagramSize];
    // The largest message: with the 17 header bytes it fills the datagram exactly, so a bigger
    // header would need a smaller kMaxMessageSize.
    const Bytes payload(kMaxMessageSize, 0x5C);
    const std::size_t size = Wire::EncodeData(out, 77, 2, 31, 65535, 0, payload.data(), payload.size());
    EXPECT_EQ(size, kMaxDatagramSize);
    Wire::Datagram d;
    DropReason reason{};
    ASSERT_TRUE(Wire::Parse(out, size, d, reason));
    EXPECT_EQ(d.type, Wire::Type::Data);
    EXPECT_EQ(d.connectionId, 77u);
    EXPECT_EQ(d.reliability, 2);
    EXPECT_EQ(d.channel, 31);
    EXPECT_EQ(d.sequence, 65535);
    EXPECT_EQ(d.length, kMaxMessageSize);
    // The payload is a pointer into out and not a copy. It is good only while the buffer is, and
    // the EncodeConnect() below overwrites it.
    EXPECT_EQ(d.payload, out + Wire::kDataHeaderSize);

    const std::size_t connect = Wire::EncodeConnect(out, 5, Guid{42, 0}, 1000, "secret", 6);
    ASSERT_TRUE(Wire::Parse(out, connect, d, reason));
    EXPECT_EQ(d.guid.g, 42u);
    EXPECT_EQ(d.senderTime, 1000u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.password), d.passwordLength), "secret");
}

struct HostileCase
{
    const char* name;
    Bytes bytes;
    DropReason reason;
};

TEST(NetKitDatagram, RefusesWhatTheFramingDoesNotAllow)
{
    Bytes wrongMagic = DataDatagram(3, 0, 1, {1});
    wrongMagic[3] = '2';
    // Behind the header come 8 + 8 + 2 zero bytes, a complete request with an empty password, so
    // the connection id of 0 is all that is wrong with it.
    Bytes connectWithoutId = Join(Header(1, 0), Bytes(18, 0));
    // Where two rules are broken, the reason shows which counts first: a length of 65535 over
    // three bytes is past the end as well, but gives LengthBeyondLimit, while 10 over three bytes
    // gives LengthPastEnd. Code 14 in a refusal is the id of an accepted connection. A password
    // length of 0x0101 is 257. Cut handshakes are MalformedHandshake; cut data, ack and ping
    // datagrams are TooShort.
    const std::vector<HostileCase> cases = {
        {"Empty", {}, DropReason::TooShort},
        {"ShorterThanTheHeader", {'O', 'N', 'K', '1', 4}, DropReason::TooShort},
        {"WrongMagic", wrongMagic, DropReason::WrongMagic},
        {"UnknownTypeZero", Header(0), DropReason::UnknownType},
        {"UnknownTypeNine", Header(9), DropReason::UnknownType},
        {"DataHeaderCut", Join(Header(4), {3, 0, 0}), DropReason::TooShort},
        {"LengthPastTheDatagram", DataDatagram(3, 0, 10, {1, 2, 3}), DropReason::LengthPastEnd},
        {"LengthOf65535", DataDatagram(3, 0, 65535, {1, 2, 3}), DropReason::LengthBeyondLimit},
        {"LengthZero", DataDatagram(3, 0, 0, {}), DropReason::EmptyMessage},
        {"BytesAfterTheMessage", DataDatagram(3, 0, 1, {1, 2}), DropReason::TrailingBytes},
        {"ReliabilityZero", DataDatagram(0, 0, 1, {1}), DropReason::UnknownReliability},
        {"ReliabilityFour", DataDatagram(4, 0, 1, {1}), DropReason::UnknownReliability},
        {"Channel32", DataDatagram(3, 32, 1, {1}), DropReason::ChannelOutOfRange},
        {"AckCut", Join(Header(5), {0, 1, 0}), DropReason::TooShort},
        {"AckLong", Join(Header(5), Bytes(7, 0)), DropReason::TrailingBytes},
        {"RefusalCodeNotARefusal", Join(Header(3), {14}), DropReason::MalformedHandshake},
        {"RefusalWithoutCode", Header(3), DropReason::MalformedHandshake},
        {"ConnectWithoutConnectionId", connectWithoutId, DropReason::MalformedHandshake},
        {"ConnectPasswordPastTheEnd", Join(Header(1), Join(Bytes(16, 0), {0, 9, 'a'})), DropReason::MalformedHandshake},
        {"ConnectPasswordTooLong", Join(Header(1), Join(Bytes(16, 0), {0x01, 0x01})), DropReason::MalformedHandshake},
        {"DisconnectWithBytes", Join(Header(6), {0}), DropReason::TrailingBytes},
        {"PingCut", Join(Header(7), {0, 0}), DropReason::TooShort},
        {"LongerThan1200", Join(Header(4), Bytes(kMaxDatagramSize, 0)), DropReason::TooLong},
    };
    for (const HostileCase& c : cases)
    {
        Wire::Datagram d;
        d.connectionId = 12345;
        // Count is no row's reason, so a Parse() that fails without setting a reason is caught.
        DropReason reason = DropReason::Count;
        EXPECT_FALSE(Wire::Parse(c.bytes.data(), c.bytes.size(), d, reason)) << c.name;
        EXPECT_EQ(int(reason), int(c.reason)) << c.name << ": " << DropReasonText(reason);
        // 12345 is set before the call: a refused datagram must leave the output as it was, even
        // when its header is in order.
        EXPECT_EQ(d.connectionId, 12345u) << c.name << " changed the output";
    }
}
}  // namespace netkit_datagram
