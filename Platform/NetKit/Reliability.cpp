/*
 * Carries one connection's messages over datagrams that may be lost, repeated or reordered. On the
 * sending side a reliable message goes through Transmit into a slot of m_InFlight, at once or
 * after waiting in a queue; Update repeats it until OnAck frees the slot, which may let waiting
 * messages out. On the receiving side OnData filters by sequence, records the arrival and
 * delivers, holding back ordered messages that come early. EncodeAck reports the arrivals in the
 * form the other side's OnAck reads. The layer takes no lock, so its caller must serialize the
 * calls.
 */
#include "Platform/NetKit/Reliability.h"

namespace NetKit
{
namespace
{
// The slot count of 256 divides 65536, so slots continue evenly when sequences wrap: 65535 uses
// slot 255 and 0 uses slot 0. Sequences less than 256 apart never share a slot.
std::size_t SlotOf(std::uint16_t sequence)
{
    return std::size_t(sequence) % std::size_t(ReliabilityLayer::kMaxInFlight);
}

// The 1024 sequences after the cumulative one each get a bit of their own; one that is 1024
// further on shares its bit.
std::size_t WindowBitOf(std::uint16_t sequence)
{
    return std::size_t(sequence) % std::size_t(ReliabilityLayer::kReceiveWindow);
}
}  // namespace

std::size_t ReliabilityLayer::WaitingCount() const
{
    std::size_t count = 0;
    for (const auto& queue : m_Waiting)
        count += queue.size();
    return count;
}

// Measures the span from the oldest unacknowledged message, not the number in flight. If 0 is
// still open and 1 to 255 are acknowledged, only one is in flight, yet 256 must wait because it
// would take the slot of 0.
bool ReliabilityLayer::WindowHasRoom() const
{
    return SequenceDistance(m_NextSequence, m_Oldest) < kMaxInFlight;
}

void ReliabilityLayer::Send(const std::uint8_t* payload, std::size_t length, Reliability reliability,
                            std::uint8_t channel, Priority priority, Time now, DatagramSink& sink)
{
    // Sequenced messages skip the window and the queues: no copy is kept, nothing is repeated, and
    // the sequence field is just 0. Only their per-channel index matters to the receiver.
    if (reliability == kUnreliableSequenced)
    {
        std::uint8_t datagram[kMaxDatagramSize];
        const std::uint16_t index = m_NextSequencedToSend[channel]++;
        const std::size_t size =
            Wire::EncodeData(datagram, m_ConnectionId, std::uint8_t(reliability), channel, 0, index, payload, length);
        ++m_Sends;
        sink.SendDatagram(datagram, size);
        return;
    }
    const std::uint16_t orderingIndex = reliability == kReliableOrdered ? m_NextOrderingToSend[channel]++ : 0;
    // Nothing may be waiting either, or a new message would overtake those already queued,
    // whatever their priority.
    if (WaitingCount() == 0 && WindowHasRoom())
    {
        // The common case goes out without a stop in a queue.
        Transmit(std::uint8_t(reliability), channel, orderingIndex, payload, length, now, sink);
        return;
    }
    Waiting message{std::uint8_t(reliability), channel, orderingIndex, {}};
    message.payload.assign(payload, payload + length);
    // Out-of-range priorities are clamped to the nearest queue instead of indexing past the array.
    const int queue = priority < kImmediatePriority ? 0 : (priority > kLowPriority ? kLowPriority : priority);
    m_Waiting[std::size_t(queue)].push_back(std::move(message));
    FlushWaiting(now, sink);
}

// The window must have room when this is called, since the slot is overwritten without a check.
void ReliabilityLayer::Transmit(std::uint8_t reliability, std::uint8_t channel, std::uint16_t orderingIndex,
                                const std::uint8_t* payload, std::size_t length, Time now, DatagramSink& sink)
{
    const std::uint16_t sequence = m_NextSequence++;
    InFlight& slot = m_InFlight[SlotOf(sequence)];
    slot.used = true;
    slot.sends = 1;
    slot.sequence = sequence;
    slot.lastSend = now;
    // The encoded datagram stays in the slot, so that a repeat sends the same bytes under the same
    // sequence.
    slot.datagram.resize(Wire::kDataHeaderSize + length);
    Wire::EncodeData(slot.datagram.data(), m_ConnectionId, reliability, channel, sequence, orderingIndex, payload,
                     length);
    ++m_InFlightCount;
    ++m_Sends;
    sink.SendDatagram(slot.datagram.data(), slot.datagram.size());
}

void ReliabilityLayer::FlushWaiting(Time now, DatagramSink& sink)
{
    // A lower queue gets its turn only when those before it are empty and the window still has
    // room.
    for (auto& queue : m_Waiting)
    {
        while (!queue.empty() && WindowHasRoom())
        {
            const Waiting& message = queue.front();
            Transmit(message.reliability, message.channel, message.orderingIndex, message.payload.data(),
                     message.payload.size(), now, sink);
            // Popped only after Transmit, which reads the payload through a reference to the front
            // element.
            queue.pop_front();
        }
    }
}

void ReliabilityLayer::Acknowledge(std::uint16_t sequence)
{
    // The stored sequence is compared because a slot is reused: a late acknowledgement of 0 must
    // not free 256. The used flag keeps a repeated one from lowering the count twice.
    InFlight& slot = m_InFlight[SlotOf(sequence)];
    if (slot.used && slot.sequence == sequence)
    {
        slot.used = false;
        --m_InFlightCount;
    }
}

// Moves past acknowledged messages up to the first open one. With 5 and 6 acknowledged and 7 open,
// the oldest goes from 5 to 7.
void ReliabilityLayer::AdvanceOldest()
{
    while (m_Oldest != m_NextSequence)
    {
        const InFlight& slot = m_InFlight[SlotOf(m_Oldest)];
        if (slot.used && slot.sequence == m_Oldest)
            break;
        ++m_Oldest;
    }
}

bool ReliabilityLayer::OnAck(std::uint16_t cumulative, std::uint32_t bitmap, Time now, DatagramSink& sink)
{
    // Before the first send this is 65535, the same value a fresh receiver reports as its
    // cumulative sequence, so such an early acknowledgement is accepted and frees nothing.
    const std::uint16_t lastSent = std::uint16_t(m_NextSequence - 1);
    if (SequenceDistance(lastSent, cumulative) < 0)
        return false;
    // Bit 0 stands for the sequence right after the cumulative one. The whole bitmap is checked
    // before any slot is freed, so a refusal leaves no partial change.
    for (int bit = 0; bit < 32; ++bit)
        if ((bitmap >> bit) & 1u)
            if (SequenceDistance(lastSent, std::uint16_t(cumulative + 1 + bit)) < 0)
                return false;
    // With the oldest at 10 and a cumulative 12, this frees 10, 11 and 12. An outdated cumulative
    // value behind the oldest ends the loop at once.
    for (std::uint16_t sequence = m_Oldest; sequence != m_NextSequence && SequenceDistance(cumulative, sequence) >= 0;
         ++sequence)
        Acknowledge(sequence);
    for (int bit = 0; bit < 32; ++bit)
        if ((bitmap >> bit) & 1u)
            Acknowledge(std::uint16_t(cumulative + 1 + bit));
    // Must come before FlushWaiting, because the room in the window is measured from m_Oldest.
    AdvanceOldest();
    FlushWaiting(now, sink);
    return true;
}

bool ReliabilityLayer::Update(Time now, DatagramSink& sink)
{
    if (m_InFlightCount == 0)
        return true;
    for (InFlight& slot : m_InFlight)
    {
        if (!slot.used || now < slot.lastSend + kResendIntervalMs)
            continue;
        // The first transmission counts as one send, so after ten repeats the count is 11 and the
        // next time the message falls due the connection is given up.
        if (slot.sends > kMaxResends)
            return false;
        slot.lastSend = now;
        ++slot.sends;
        ++m_Resends;
        ++m_Sends;
        sink.SendDatagram(slot.datagram.data(), slot.datagram.size());
    }
    return true;
}

// Expects a sequence already checked against the window. With the cumulative at 4 and 6 and 7
// marked, the arrival of 5 moves it to 7. Bits are cleared as they are passed, or they would make
// the sequences 1024 later look like duplicates.
void ReliabilityLayer::MarkReceived(std::uint16_t sequence)
{
    if (sequence != std::uint16_t(m_Cumulative + 1))
    {
        m_Received.set(WindowBitOf(sequence));
        return;
    }
    m_Cumulative = sequence;
    while (m_Received.test(WindowBitOf(std::uint16_t(m_Cumulative + 1))))
    {
        m_Cumulative = std::uint16_t(m_Cumulative + 1);
        m_Received.reset(WindowBitOf(m_Cumulative));
    }
}

void ReliabilityLayer::DeliverOrdered(const Wire::Datagram& datagram, MessageSink& sink)
{
    const std::uint8_t channel = datagram.channel;
    if (datagram.orderingIndex != m_NextOrderingExpected[channel])
    {
        // Held as a copy, and it must be kept: its sequence is already marked as received, so once
        // that is acknowledged the sender will not repeat it.
        m_Held[channel].emplace(datagram.orderingIndex,
                                std::vector<std::uint8_t>(datagram.payload, datagram.payload + datagram.length));
        return;
    }
    sink.DeliverMessage(datagram.payload, datagram.length);
    ++m_NextOrderingExpected[channel];
    auto& held = m_Held[channel];
    // Looks up each next index instead of walking the map, whose numeric order would put 0 before
    // 65535 at the wrap.
    for (auto next = held.find(m_NextOrderingExpected[channel]); next != held.end();
         next = held.find(m_NextOrderingExpected[channel]))
    {
        sink.DeliverMessage(next->second.data(), next->second.size());
        held.erase(next);
        ++m_NextOrderingExpected[channel];
    }
}

ReliabilityLayer::DataResult ReliabilityLayer::OnData(const Wire::Datagram& datagram, MessageSink& sink,
                                                      DropReason& reason)
{
    const std::uint8_t channel = datagram.channel;
    if (datagram.reliability == kUnreliableSequenced)
    {
        // The flag lets the first message through whatever its index. After index 7, a 9 is
        // delivered and an 8 that follows it is late; skipped indices are not waited for.
        if (m_HasSequenced[channel] && SequenceDistance(datagram.orderingIndex, m_LastSequenced[channel]) <= 0)
            return DataResult::Late;
        m_HasSequenced[channel] = true;
        m_LastSequenced[channel] = datagram.orderingIndex;
        sink.DeliverMessage(datagram.payload, datagram.length);
        return DataResult::Delivered;
    }
    const int distance = SequenceDistance(datagram.sequence, m_Cumulative);
    // The bit is tested only inside the window, since a sequence 1025 ahead shares its bit with
    // the one directly next.
    if (distance <= 0 || (distance <= kReceiveWindow && m_Received.test(WindowBitOf(datagram.sequence))))
    {
        // Our acknowledgement was lost: say again that it arrived.
        m_AckOwed = true;
        return DataResult::Duplicate;
    }
    if (distance > kReceiveWindow)
    {
        reason = DropReason::SequenceOutsideWindow;
        return DataResult::Rejected;
    }
    if (datagram.reliability == kReliableOrdered)
    {
        const int ahead = SequenceDistance(datagram.orderingIndex, m_NextOrderingExpected[channel]);
        // Checked before MarkReceived, so a refused message is neither recorded nor acknowledged.
        if (ahead < 0 || ahead > kReceiveWindow || m_Held[channel].count(datagram.orderingIndex) != 0)
        {
            reason = DropReason::OrderingOutsideWindow;
            return DataResult::Rejected;
        }
    }
    MarkReceived(datagram.sequence);
    m_AckOwed = true;
    // A plain reliable message is delivered at once, even across a gap in the sequence; only
    // ordered ones wait for their turn.
    if (datagram.reliability == kReliable)
        sink.DeliverMessage(datagram.payload, datagram.length);
    else
        DeliverOrdered(datagram, sink);
    return DataResult::Delivered;
}

// With the cumulative at 4 and 6 and 7 received, bits 1 and 2 are set and the bitmap is 6.
// Arrivals more than 32 ahead are not reported until the cumulative sequence moves up.
std::size_t ReliabilityLayer::EncodeAck(std::uint8_t* out)
{
    std::uint32_t bitmap = 0;
    for (int bit = 0; bit < 32; ++bit)
        if (m_Received.test(WindowBitOf(std::uint16_t(m_Cumulative + 1 + bit))))
            bitmap |= 1u << bit;
    // Encoding settles the debt, so the caller has to send the result. If it gets lost, the
    // sender's repeat arrives as a duplicate and OnData sets the flag again.
    m_AckOwed = false;
    return Wire::EncodeAck(out, m_ConnectionId, m_Cumulative, bitmap);
}
}  // namespace NetKit
