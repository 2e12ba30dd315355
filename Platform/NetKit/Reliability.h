#pragma once
// One connection's reliability layer: numbering, the send window,
// retransmission, acknowledgements, ordering and sequencing. Pure logic over
// parsed datagrams and a time given by the caller; the peer owns the socket,
// the lock and the connection's life. Internal to the kit.
//
// Contract:
// - Send numbers reliable messages with the connection's 16-bit sequence
//   and transmits them at once while fewer than kMaxInFlight are
//   unacknowledged; the rest wait in four priority queues (highest
//   priority first, each in send order). Ordering indices are taken at Send,
//   so a message that waits keeps its place on its channel.
// - OnData checks a message against the windows before it changes anything:
//   a reliable sequence more than kReceiveWindow ahead of the cumulative one,
//   or an ordering index behind the next expected or that far ahead of it,
//   is Rejected with its reason and leaves every state as it was.
//   Duplicates and late sequenced messages are dropped quietly (they happen
//   on any network) but a duplicate reliable message is acknowledged again.
// - OnAck refuses an acknowledgement that names a sequence never sent
//   (AckOfUnsentData) without changing anything.
// - Update retransmits every unacknowledged message whose last send is
//   kResendIntervalMs old, at most kMaxResends times; it returns false once a
//   message would need an eleventh retransmission (the connection is lost).

#include <array>
#include <bitset>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "Platform/NetKit/Datagram.h"

namespace NetKit
{
class DatagramSink
{
public:
    virtual ~DatagramSink() = default;
    virtual void SendDatagram(const std::uint8_t* bytes, std::size_t size) = 0;
};

class MessageSink
{
public:
    virtual ~MessageSink() = default;
    virtual void DeliverMessage(const std::uint8_t* data, std::size_t size) = 0;
};

// Sequence arithmetic on 16 bits: positive when `a` is after `b`.
inline int SequenceDistance(std::uint16_t a, std::uint16_t b)
{
    return int(std::int16_t(std::uint16_t(a - b)));
}

class ReliabilityLayer
{
public:
    static constexpr int kMaxInFlight = 256;
    static constexpr int kReceiveWindow = 1024;
    static constexpr Time kResendIntervalMs = 100;
    static constexpr int kMaxResends = 10;

    enum class DataResult
    {
        Delivered,  // delivered now, or held for its turn
        Duplicate,
        Late,
        Rejected,
    };

    explicit ReliabilityLayer(std::uint32_t connectionId) : m_ConnectionId(connectionId) {}

    // `length` is 1 to kMaxMessageSize; reliability and channel are valid.
    void Send(const std::uint8_t* payload, std::size_t length, Reliability reliability, std::uint8_t channel,
              Priority priority, Time now, DatagramSink& sink);
    DataResult OnData(const Wire::Datagram& datagram, MessageSink& sink, DropReason& reason);
    bool OnAck(std::uint16_t cumulative, std::uint32_t bitmap, Time now, DatagramSink& sink);
    bool Update(Time now, DatagramSink& sink);

    // An acknowledgement is owed (something reliable arrived since the last).
    bool NeedsAck() const { return m_AckOwed; }
    std::size_t EncodeAck(std::uint8_t* out);
    // Reliable messages in flight or waiting.
    bool HasUnacknowledged() const { return m_InFlightCount != 0 || WaitingCount() != 0; }
    std::size_t WaitingCount() const;
    int InFlightCount() const { return m_InFlightCount; }
    std::uint64_t ResendCount() const { return m_Resends; }
    std::uint64_t SendCount() const { return m_Sends; }

private:
    struct Waiting
    {
        std::uint8_t reliability;
        std::uint8_t channel;
        std::uint16_t orderingIndex;
        std::vector<std::uint8_t> payload;
    };
    struct InFlight
    {
        bool used = false;
        std::uint8_t sends = 0;
        std::uint16_t sequence = 0;
        Time lastSend = 0;
        std::vector<std::uint8_t> datagram;
    };

    bool WindowHasRoom() const;
    void Transmit(std::uint8_t reliability, std::uint8_t channel, std::uint16_t orderingIndex,
                  const std::uint8_t* payload, std::size_t length, Time now, DatagramSink& sink);
    void FlushWaiting(Time now, DatagramSink& sink);
    void Acknowledge(std::uint16_t sequence);
    void AdvanceOldest();
    void MarkReceived(std::uint16_t sequence);
    void DeliverOrdered(const Wire::Datagram& datagram, MessageSink& sink);

    std::uint32_t m_ConnectionId;
    // Sending.
    std::uint16_t m_NextSequence = 0;
    std::uint16_t m_Oldest = 0;  // oldest unacknowledged (= m_NextSequence when none)
    int m_InFlightCount = 0;
    std::array<InFlight, kMaxInFlight> m_InFlight;
    std::array<std::deque<Waiting>, 4> m_Waiting;
    std::array<std::uint16_t, kOrderingChannelCount> m_NextOrderingToSend{};
    std::array<std::uint16_t, kOrderingChannelCount> m_NextSequencedToSend{};
    std::uint64_t m_Sends = 0;
    std::uint64_t m_Resends = 0;
    // Receiving.
    std::uint16_t m_Cumulative = 0xFFFF;     // every sequence up to here arrived
    std::bitset<kReceiveWindow> m_Received;  // sequence s (after m_Cumulative) at s % kReceiveWindow
    bool m_AckOwed = false;
    std::array<std::uint16_t, kOrderingChannelCount> m_NextOrderingExpected{};
    std::array<std::map<std::uint16_t, std::vector<std::uint8_t>>, kOrderingChannelCount> m_Held;
    std::array<std::uint16_t, kOrderingChannelCount> m_LastSequenced{};
    std::array<bool, kOrderingChannelCount> m_HasSequenced{};
};
}  // namespace NetKit
