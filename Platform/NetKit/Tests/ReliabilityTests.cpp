// One connection's reliability layer on its own: two layers joined by a
// wire the test controls (losing, reordering, duplicating), with the time
// given by the test.

#include "Platform/NetKit/Reliability.h"
#include "Platform/NetKit/Tests/NetKitTestSupport.h"

namespace netkit_reliability
{
using namespace netkit_test;
using Bytes = std::vector<std::uint8_t>;

// Drives ReliabilityLayer objects directly: Send writes encoded datagrams into a recording sink,
// the test chooses which of them to parse and hand to a receiver's OnData, and delivered payloads
// collect in a second sink. Acknowledgements go back to the sender through OnAck, either encoded
// by a receiver or written by hand as a cumulative number and a bitmap. Time is a plain argument,
// so a test decides when a resend falls due by what it passes to Update.
struct Wire final : DatagramSink
{
    std::vector<Bytes> sent;
    // Copies the bytes, so a recorded datagram can be parsed later, more than once or out of
    // order.
    void SendDatagram(const std::uint8_t* bytes, std::size_t size) override { sent.emplace_back(bytes, bytes + size); }
};

struct Inbox final : MessageSink
{
    std::vector<Bytes> messages;
    void DeliverMessage(const std::uint8_t* data, std::size_t size) override
    {
        messages.emplace_back(data, data + size);
    }
    // Reduces each message to its first byte, which is its number when SendNumbered made it. Every
    // message must hold at least one byte.
    std::vector<int> Firsts() const
    {
        std::vector<int> firsts;
        for (const Bytes& m : messages)
            firsts.push_back(m[0]);
        return firsts;
    }
};

NetKit::Wire::Datagram ParseOne(const Bytes& bytes)
{
    NetKit::Wire::Datagram d;
    DropReason reason{};
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void.
    // After a failed parse the test goes on with whatever d holds.
    EXPECT_TRUE(NetKit::Wire::Parse(bytes.data(), bytes.size(), d, reason));
    return d;
}

// Sends `count` one-byte messages 0, 1, 2, … through a fresh sender and
// returns what went out.
std::vector<Bytes> SendNumbered(ReliabilityLayer& sender, int count, Reliability reliability, std::uint8_t channel = 0)
{
    // A new wire per call makes entry i of the result message i of this call, while the sender's
    // own numbering carries on from earlier calls. A reliable count has to fit in the sender's
    // window: messages beyond it would queue and go out later on another wire.
    Wire wire;
    for (int i = 0; i < count; ++i)
    {
        const std::uint8_t payload = std::uint8_t(i);
        sender.Send(&payload, 1, reliability, channel, kHighPriority, 1000, wire);
    }
    return wire.sent;
}

TEST(NetKitReliability, OrderedMessagesWaitForTheirTurn)
{
    ReliabilityLayer sender(1);
    ReliabilityLayer receiver(1);
    const std::vector<Bytes> sent = SendNumbered(sender, 5, kReliableOrdered);
    Inbox inbox;
    DropReason reason{};
    // Delivered also covers a message that is accepted but has to wait: 3, 1 and 4 are held, 0
    // releases 0 and 1, and 2 releases 2, 3 and 4.
    for (int i : {3, 1, 4, 0, 2})
        EXPECT_EQ(receiver.OnData(ParseOne(sent[std::size_t(i)]), inbox, reason),
                  ReliabilityLayer::DataResult::Delivered);
    EXPECT_EQ(inbox.Firsts(), (std::vector<int>{0, 1, 2, 3, 4}));
    // A copy of one already delivered is dropped, and acknowledged again.
    std::uint8_t ack[kMaxDatagramSize];
    // Encoding an ack clears the pending flag, so the flag seen after the copy below can only come
    // from that copy. A duplicate has to be acknowledged again because the first ack may have been
    // lost, and the sender would go on resending.
    receiver.EncodeAck(ack);
    EXPECT_FALSE(receiver.NeedsAck());
    EXPECT_EQ(receiver.OnData(ParseOne(sent[2]), inbox, reason), ReliabilityLayer::DataResult::Duplicate);
    EXPECT_TRUE(receiver.NeedsAck());
    EXPECT_EQ(inbox.messages.size(), 5u);
}

TEST(NetKitReliability, ReliableMessagesArriveOnceInAnyOrder)
{
    ReliabilityLayer sender(1);
    ReliabilityLayer receiver(1);
    const std::vector<Bytes> sent = SendNumbered(sender, 4, kReliable);
    Inbox inbox;
    DropReason reason{};
    for (int i : {2, 2, 0, 3, 0, 1})
        receiver.OnData(ParseOne(sent[std::size_t(i)]), inbox, reason);
    // Arrival order is kept without waiting for gaps; only the second 2 and the second 0 are
    // missing.
    EXPECT_EQ(inbox.Firsts(), (std::vector<int>{2, 0, 3, 1}));
}

TEST(NetKitReliability, SequencedMessagesDropTheLateOnes)
{
    ReliabilityLayer sender(1);
    ReliabilityLayer receiver(1);
    const std::vector<Bytes> sent = SendNumbered(sender, 4, kUnreliableSequenced);
    Inbox inbox;
    DropReason reason{};
    EXPECT_EQ(receiver.OnData(ParseOne(sent[1]), inbox, reason), ReliabilityLayer::DataResult::Delivered);
    EXPECT_EQ(receiver.OnData(ParseOne(sent[0]), inbox, reason), ReliabilityLayer::DataResult::Late);
    EXPECT_EQ(receiver.OnData(ParseOne(sent[3]), inbox, reason), ReliabilityLayer::DataResult::Delivered);
    EXPECT_EQ(receiver.OnData(ParseOne(sent[2]), inbox, reason), ReliabilityLayer::DataResult::Late);
    // A repeat of the newest message counts as Late, not Duplicate: on a sequenced channel
    // anything not newer than the last delivered is dropped.
    EXPECT_EQ(receiver.OnData(ParseOne(sent[3]), inbox, reason), ReliabilityLayer::DataResult::Late);
    EXPECT_EQ(inbox.Firsts(), (std::vector<int>{1, 3}));
    // Each channel counts on its own.
    const std::vector<Bytes> other = SendNumbered(sender, 1, kUnreliableSequenced, 7);
    EXPECT_EQ(receiver.OnData(ParseOne(other[0]), inbox, reason), ReliabilityLayer::DataResult::Delivered);
    // Nothing unreliable waits for an acknowledgement.
    EXPECT_FALSE(sender.HasUnacknowledged());
    EXPECT_FALSE(receiver.NeedsAck());
}

TEST(NetKitReliability, HostileSequencesAndOrderingLeaveTheStateAsItWas)
{
    ReliabilityLayer sender(1);
    ReliabilityLayer receiver(1);
    const std::vector<Bytes> sent = SendNumbered(sender, 2, kReliableOrdered);
    Inbox inbox;
    DropReason reason{};
    struct Case
    {
        const char* name;
        std::uint16_t sequence;
        std::uint16_t ordering;
        DropReason reason;
    };
    for (const Case& c :
         {Case{"SequenceFarAhead", 5000, 0, DropReason::SequenceOutsideWindow},
          Case{"SequenceJustPastTheWindow", ReliabilityLayer::kReceiveWindow, 0, DropReason::SequenceOutsideWindow},
          Case{"OrderingFarAhead", 0, 3000, DropReason::OrderingOutsideWindow},
          Case{"OrderingBehind", 0, 65535, DropReason::OrderingOutsideWindow}})
    {
        // Each case starts from a valid datagram, so only the replaced numbers can cause the
        // rejection. Nothing has been received yet, so the window covers 0 to kReceiveWindow - 1,
        // and ordering index 65535 is one behind 0 in 16-bit arithmetic.
        NetKit::Wire::Datagram d = ParseOne(sent[0]);
        d.sequence = c.sequence;
        d.orderingIndex = c.ordering;
        EXPECT_EQ(receiver.OnData(d, inbox, reason), ReliabilityLayer::DataResult::Rejected) << c.name;
        EXPECT_EQ(int(reason), int(c.reason)) << c.name;
        EXPECT_FALSE(receiver.NeedsAck()) << c.name;
    }
    // The real messages still arrive, in order.
    receiver.OnData(ParseOne(sent[1]), inbox, reason);
    // The ordering cases used sequence 0. Had a rejected one been marked as received, this
    // datagram would be taken for a duplicate and message 1 would wait for ever.
    receiver.OnData(ParseOne(sent[0]), inbox, reason);
    EXPECT_EQ(inbox.Firsts(), (std::vector<int>{0, 1}));
}

TEST(NetKitReliability, AnAckOfUnsentDataChangesNothing)
{
    ReliabilityLayer sender(1);
    SendNumbered(sender, 3, kReliable);  // sequences 0, 1, 2
    Wire wire;
    EXPECT_FALSE(sender.OnAck(3, 0, 1000, wire));                 // cumulative beyond the last sent
    // Bit n of the bitmap names sequence cumulative + 1 + n, so bit 2 after cumulative 0 is 3.
    // Cumulative 0xFFFF is the number before 0 and means that nothing arrived in order.
    EXPECT_FALSE(sender.OnAck(0, 1u << 2, 1000, wire));           // the bitmap names sequence 3
    EXPECT_FALSE(sender.OnAck(0xFFFF, 0xFFFFFFFFu, 1000, wire));  // everything up to 31
    // An ack is refused whole: the second one also named sequence 0, which was really sent, yet
    // all three are still in flight.
    EXPECT_EQ(sender.InFlightCount(), 3);
    EXPECT_TRUE(sender.OnAck(0, 1u << 1, 1000, wire));  // 0 and 2 arrived
    EXPECT_EQ(sender.InFlightCount(), 1);
    EXPECT_TRUE(sender.OnAck(2, 0, 1000, wire));
    EXPECT_FALSE(sender.HasUnacknowledged());
    // Before anything is sent, only "nothing arrived" is a valid ack.
    ReliabilityLayer fresh(1);
    EXPECT_TRUE(fresh.OnAck(0xFFFF, 0, 1000, wire));
    EXPECT_FALSE(fresh.OnAck(0, 0, 1000, wire));
}

TEST(NetKitReliability, RetransmitsEvery100MsTenTimesThenGivesUp)
{
    ReliabilityLayer sender(1);
    Wire wire;
    const std::uint8_t payload = 1;
    sender.Send(&payload, 1, kReliableOrdered, 0, kHighPriority, 1000, wire);
    ASSERT_EQ(wire.sent.size(), 1u);
    Time now = 1000;
    EXPECT_TRUE(sender.Update(now + 99, wire));
    EXPECT_EQ(wire.sent.size(), 1u);
    for (int resend = 1; resend <= ReliabilityLayer::kMaxResends; ++resend)
    {
        now += ReliabilityLayer::kResendIntervalMs;
        EXPECT_TRUE(sender.Update(now, wire)) << resend;
        EXPECT_EQ(wire.sent.size(), std::size_t(1 + resend));
        // A resend is byte for byte the first datagram, sequence number included, which lets a
        // receiver recognise it as a copy.
        EXPECT_EQ(wire.sent.back(), wire.sent.front());
    }
    EXPECT_TRUE(sender.Update(now + 99, wire));
    // One more interval after the last resend, Update returns false instead of sending again, so
    // the resend count stays at the maximum.
    EXPECT_FALSE(sender.Update(now + 100, wire));
    EXPECT_EQ(sender.ResendCount(), std::uint64_t(ReliabilityLayer::kMaxResends));
}

TEST(NetKitReliability, AFullWindowQueuesByPriority)
{
    ReliabilityLayer sender(1);
    Wire wire;
    const std::uint8_t payload = 0;
    for (int i = 0; i < ReliabilityLayer::kMaxInFlight; ++i)
        sender.Send(&payload, 1, kReliable, 0, kMediumPriority, 1000, wire);
    EXPECT_EQ(wire.sent.size(), std::size_t(ReliabilityLayer::kMaxInFlight));
    const std::uint8_t low = 'L';
    const std::uint8_t high = 'H';
    sender.Send(&low, 1, kReliable, 0, kLowPriority, 1000, wire);
    sender.Send(&high, 1, kReliable, 0, kHighPriority, 1000, wire);
    EXPECT_EQ(wire.sent.size(), std::size_t(ReliabilityLayer::kMaxInFlight));
    EXPECT_EQ(sender.WaitingCount(), 2u);
    // Two places free up: the high-priority message goes first.
    ASSERT_TRUE(sender.OnAck(1, 0, 1000, wire));
    ASSERT_EQ(wire.sent.size(), std::size_t(ReliabilityLayer::kMaxInFlight + 2));
    EXPECT_EQ(ParseOne(wire.sent[std::size_t(ReliabilityLayer::kMaxInFlight)]).payload[0], 'H');
    EXPECT_EQ(ParseOne(wire.sent.back()).payload[0], 'L');
}

TEST(NetKitReliability, SequencesWrapAround)
{
    ReliabilityLayer sender(1);
    ReliabilityLayer receiver(1);
    Inbox inbox;
    DropReason reason{};
    std::uint8_t ack[kMaxDatagramSize];
    // 350 rounds of 200 make 70000 messages, more than the 65536 values of a 16-bit number. The
    // wrap falls inside a round, after 327 full rounds (65400) and 136 more messages.
    for (int round = 0; round < 70000 / 200; ++round)
    {
        const std::vector<Bytes> sent = SendNumbered(sender, 200, kReliableOrdered, 2);
        // Last to first is the hardest order: 199 messages are held until the round's first one
        // arrives and releases them all.
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            ASSERT_EQ(receiver.OnData(ParseOne(*it), inbox, reason), ReliabilityLayer::DataResult::Delivered);
        const NetKit::Wire::Datagram d = ParseOne(Bytes(ack, ack + receiver.EncodeAck(ack)));
        Wire wire;
        ASSERT_TRUE(sender.OnAck(d.cumulative, d.bitmap, 1000, wire));
        // The window must be empty before the next round, or part of its 200 messages could queue
        // and be missing from the returned list.
        ASSERT_FALSE(sender.HasUnacknowledged());
    }
    ASSERT_EQ(inbox.messages.size(), 70000u / 200 * 200);
    for (std::size_t i = 0; i < inbox.messages.size(); ++i)
        ASSERT_EQ(inbox.messages[i][0], std::uint8_t(i % 200)) << i;
}
}  // namespace netkit_reliability
