#include "Platform/NetKit/Datagram.h"

#include <cstring>

namespace NetKit::Wire
{
namespace
{
// Reads fields front to back; a field that does not fit fails the cursor,
// and a failed cursor reads zeros.
class Cursor
{
public:
    Cursor(const std::uint8_t* bytes, std::size_t size) : m_At(bytes), m_Left(size) {}

    bool Failed() const { return m_Failed; }
    std::size_t Left() const { return m_Left; }
    const std::uint8_t* At() const { return m_At; }

    const std::uint8_t* Take(std::size_t size)
    {
        if (m_Failed || size > m_Left)
        {
            m_Failed = true;
            return nullptr;
        }
        const std::uint8_t* at = m_At;
        m_At += size;
        m_Left -= size;
        return at;
    }
    std::uint8_t U8()
    {
        const std::uint8_t* at = Take(1);
        return at != nullptr ? at[0] : 0;
    }
    std::uint16_t U16()
    {
        const std::uint8_t* at = Take(2);
        return at != nullptr ? GetU16(at) : 0;
    }
    std::uint32_t U32()
    {
        const std::uint8_t* at = Take(4);
        return at != nullptr ? GetU32(at) : 0;
    }
    std::uint64_t U64()
    {
        const std::uint8_t* at = Take(8);
        return at != nullptr ? GetU64(at) : 0;
    }

private:
    const std::uint8_t* m_At;
    std::size_t m_Left;
    bool m_Failed = false;
};

bool Refuse(DropReason& reason, DropReason why)
{
    reason = why;
    return false;
}

bool IsRefusalCode(std::uint8_t code)
{
    return code == kIdAlreadyConnected || code == kIdNoFreeIncomingConnections || code == kIdConnectionBanned ||
           code == kIdInvalidPassword;
}

bool ParseHandshake(Cursor& in, Datagram& d, DropReason& reason)
{
    d.guid.g = in.U64();
    d.senderTime = in.U64();
    if (d.type == Type::Connect)
    {
        d.passwordLength = in.U16();
        if (d.passwordLength > kMaxPasswordLength)
            return Refuse(reason, DropReason::MalformedHandshake);
        d.password = in.Take(d.passwordLength);
    }
    else
    {
        d.echoedTime = in.U64();
        d.seenAddress.binaryAddress = in.U32();
        d.seenAddress.port = in.U16();
    }
    if (in.Failed() || d.connectionId == 0)
        return Refuse(reason, DropReason::MalformedHandshake);
    return true;
}

bool ParseData(Cursor& in, Datagram& d, DropReason& reason)
{
    d.reliability = in.U8();
    d.channel = in.U8();
    d.sequence = in.U16();
    d.orderingIndex = in.U16();
    d.length = in.U16();
    if (in.Failed())
        return Refuse(reason, DropReason::TooShort);
    if (d.reliability < kUnreliableSequenced || d.reliability > kReliableOrdered)
        return Refuse(reason, DropReason::UnknownReliability);
    if (d.channel >= kOrderingChannelCount)
        return Refuse(reason, DropReason::ChannelOutOfRange);
    if (d.length > kMaxMessageSize)
        return Refuse(reason, DropReason::LengthBeyondLimit);
    if (d.length > in.Left())
        return Refuse(reason, DropReason::LengthPastEnd);
    if (d.length == 0)
        return Refuse(reason, DropReason::EmptyMessage);
    d.payload = in.Take(d.length);
    return true;
}

std::uint8_t* PutHeader(std::uint8_t* out, Type type, std::uint32_t connectionId)
{
    std::memcpy(out, kMagic, sizeof kMagic);
    out[4] = std::uint8_t(type);
    PutU32(out + 5, connectionId);
    return out + kHeaderSize;
}
}  // namespace

bool Parse(const std::uint8_t* bytes, std::size_t size, Datagram& datagram, DropReason& reason)
{
    if (size > kMaxDatagramSize)
        return Refuse(reason, DropReason::TooLong);
    if (size < kHeaderSize)
        return Refuse(reason, DropReason::TooShort);
    if (std::memcmp(bytes, kMagic, sizeof kMagic) != 0)
        return Refuse(reason, DropReason::WrongMagic);
    Datagram d;
    Cursor in(bytes + 4, size - 4);
    const std::uint8_t type = in.U8();
    d.connectionId = in.U32();
    if (type < std::uint8_t(Type::Connect) || type > std::uint8_t(Type::Pong))
        return Refuse(reason, DropReason::UnknownType);
    d.type = Type(type);
    switch (d.type)
    {
    case Type::Connect:
    case Type::Accept:
        if (!ParseHandshake(in, d, reason))
            return false;
        break;
    case Type::Refuse:
        d.refusalCode = in.U8();
        if (in.Failed() || !IsRefusalCode(d.refusalCode) || d.connectionId == 0)
            return Refuse(reason, DropReason::MalformedHandshake);
        break;
    case Type::Data:
        if (!ParseData(in, d, reason))
            return false;
        break;
    case Type::Ack:
        d.cumulative = in.U16();
        d.bitmap = in.U32();
        break;
    case Type::Disconnect: break;
    case Type::Ping: d.senderTime = in.U64(); break;
    case Type::Pong:
        d.echoedTime = in.U64();
        d.senderTime = in.U64();
        break;
    }
    if (in.Failed())
        return Refuse(reason, DropReason::TooShort);
    if (in.Left() != 0)
        return Refuse(reason, DropReason::TrailingBytes);
    datagram = d;
    return true;
}

std::size_t EncodeConnect(std::uint8_t* out, std::uint32_t connectionId, Guid guid, Time senderTime,
                          const char* password, std::size_t passwordLength)
{
    if (passwordLength > kMaxPasswordLength)
        return 0;
    std::uint8_t* at = PutHeader(out, Type::Connect, connectionId);
    PutU64(at, guid.g);
    PutU64(at + 8, senderTime);
    PutU16(at + 16, std::uint16_t(passwordLength));
    if (passwordLength != 0)
        std::memcpy(at + 18, password, passwordLength);
    return kHeaderSize + 18 + passwordLength;
}

std::size_t EncodeAccept(std::uint8_t* out, std::uint32_t connectionId, Guid guid, Time senderTime, Time echoedTime,
                         SystemAddress seen)
{
    std::uint8_t* at = PutHeader(out, Type::Accept, connectionId);
    PutU64(at, guid.g);
    PutU64(at + 8, senderTime);
    PutU64(at + 16, echoedTime);
    PutU32(at + 24, seen.binaryAddress);
    PutU16(at + 28, seen.port);
    return kHeaderSize + 30;
}

std::size_t EncodeRefuse(std::uint8_t* out, std::uint32_t connectionId, std::uint8_t code)
{
    std::uint8_t* at = PutHeader(out, Type::Refuse, connectionId);
    at[0] = code;
    return kHeaderSize + 1;
}

std::size_t EncodeData(std::uint8_t* out, std::uint32_t connectionId, std::uint8_t reliability, std::uint8_t channel,
                       std::uint16_t sequence, std::uint16_t orderingIndex, const std::uint8_t* payload,
                       std::size_t length)
{
    if (length == 0 || length > kMaxMessageSize)
        return 0;
    std::uint8_t* at = PutHeader(out, Type::Data, connectionId);
    at[0] = reliability;
    at[1] = channel;
    PutU16(at + 2, sequence);
    PutU16(at + 4, orderingIndex);
    PutU16(at + 6, std::uint16_t(length));
    std::memcpy(at + 8, payload, length);
    return kDataHeaderSize + length;
}

std::size_t EncodeAck(std::uint8_t* out, std::uint32_t connectionId, std::uint16_t cumulative, std::uint32_t bitmap)
{
    std::uint8_t* at = PutHeader(out, Type::Ack, connectionId);
    PutU16(at, cumulative);
    PutU32(at + 2, bitmap);
    return kHeaderSize + 6;
}

std::size_t EncodeDisconnect(std::uint8_t* out, std::uint32_t connectionId)
{
    PutHeader(out, Type::Disconnect, connectionId);
    return kHeaderSize;
}

std::size_t EncodePing(std::uint8_t* out, std::uint32_t connectionId, Time senderTime)
{
    PutU64(PutHeader(out, Type::Ping, connectionId), senderTime);
    return kHeaderSize + 8;
}

std::size_t EncodePong(std::uint8_t* out, std::uint32_t connectionId, Time echoedTime, Time senderTime)
{
    std::uint8_t* at = PutHeader(out, Type::Pong, connectionId);
    PutU64(at, echoedTime);
    PutU64(at + 8, senderTime);
    return kHeaderSize + 16;
}
}  // namespace NetKit::Wire
