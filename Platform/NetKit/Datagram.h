#pragma once
// The kit's datagrams (the framing NetKit.h lays out): one parser for every
// datagram that arrives and one encoder per type. Internal to the kit; the
// fuzz target and the tests call the parser directly.
//
// Contract:
// - Parse reads exactly the bytes given: a datagram is accepted only when
//   every field fits, every value is one the framing allows and nothing is
//   left over. A refused datagram yields its DropReason and no fields.
// - Pointers in a parsed Datagram (password, payload) point into the bytes
//   parsed and live as long as they do.
// - Encoders write into a buffer of at least kMaxDatagramSize bytes and
//   return the size written (0 when the fields cannot be framed: a message or
//   password too long).

#include <cstddef>
#include <cstdint>

#include "Platform/NetKit/NetKit.h"

namespace NetKit::Wire
{
enum class Type : std::uint8_t
{
    Connect = 1,
    Accept = 2,
    Refuse = 3,
    Data = 4,
    Ack = 5,
    Disconnect = 6,
    Ping = 7,
    Pong = 8,
};

inline constexpr std::uint8_t kMagic[4] = {'O', 'N', 'K', '1'};
inline constexpr std::size_t kHeaderSize = 9;
inline constexpr std::size_t kDataHeaderSize = kHeaderSize + 8;
static_assert(kMaxDatagramSize - kDataHeaderSize == kMaxMessageSize);

struct Datagram
{
    Type type = Type::Ping;
    std::uint32_t connectionId = 0;
    // connect, accept
    Guid guid;
    Time senderTime = 0;                     // connect, accept, ping, pong
    Time echoedTime = 0;                     // accept, pong
    SystemAddress seenAddress;               // accept
    const std::uint8_t* password = nullptr;  // connect
    std::size_t passwordLength = 0;
    std::uint8_t refusalCode = 0;  // refuse
    // data
    std::uint8_t reliability = 0;
    std::uint8_t channel = 0;
    std::uint16_t sequence = 0;
    std::uint16_t orderingIndex = 0;
    const std::uint8_t* payload = nullptr;
    std::size_t length = 0;
    // ack
    std::uint16_t cumulative = 0;
    std::uint32_t bitmap = 0;
};

bool Parse(const std::uint8_t* bytes, std::size_t size, Datagram& datagram, DropReason& reason);

std::size_t EncodeConnect(std::uint8_t* out, std::uint32_t connectionId, Guid guid, Time senderTime,
                          const char* password, std::size_t passwordLength);
std::size_t EncodeAccept(std::uint8_t* out, std::uint32_t connectionId, Guid guid, Time senderTime, Time echoedTime,
                         SystemAddress seen);
std::size_t EncodeRefuse(std::uint8_t* out, std::uint32_t connectionId, std::uint8_t code);
std::size_t EncodeData(std::uint8_t* out, std::uint32_t connectionId, std::uint8_t reliability, std::uint8_t channel,
                       std::uint16_t sequence, std::uint16_t orderingIndex, const std::uint8_t* payload,
                       std::size_t length);
std::size_t EncodeAck(std::uint8_t* out, std::uint32_t connectionId, std::uint16_t cumulative, std::uint32_t bitmap);
std::size_t EncodeDisconnect(std::uint8_t* out, std::uint32_t connectionId);
std::size_t EncodePing(std::uint8_t* out, std::uint32_t connectionId, Time senderTime);
std::size_t EncodePong(std::uint8_t* out, std::uint32_t connectionId, Time echoedTime, Time senderTime);

// Big-endian helpers shared by the kit's sources.
inline void PutU16(std::uint8_t* out, std::uint16_t value)
{
    out[0] = std::uint8_t(value >> 8);
    out[1] = std::uint8_t(value);
}
inline void PutU32(std::uint8_t* out, std::uint32_t value)
{
    PutU16(out, std::uint16_t(value >> 16));
    PutU16(out + 2, std::uint16_t(value));
}
inline void PutU64(std::uint8_t* out, std::uint64_t value)
{
    PutU32(out, std::uint32_t(value >> 32));
    PutU32(out + 4, std::uint32_t(value));
}
inline std::uint16_t GetU16(const std::uint8_t* in)
{
    return std::uint16_t((in[0] << 8) | in[1]);
}
inline std::uint32_t GetU32(const std::uint8_t* in)
{
    return (std::uint32_t(GetU16(in)) << 16) | GetU16(in + 2);
}
inline std::uint64_t GetU64(const std::uint8_t* in)
{
    return (std::uint64_t(GetU32(in)) << 32) | GetU32(in + 4);
}
}  // namespace NetKit::Wire
