// Fuzzes the kit's datagram parser and what a connection does with a
// datagram that parses: the reliability layer's data, acknowledgement and
// retransmission paths.
// Input: one byte, the reliable messages this side has sent on the
// connection (0-255, on channels by their number), then the datagram.

#include "Fuzz/FuzzSupport.h"
#include "Platform/NetKit/Reliability.h"

namespace fuzz_net_kit_datagram
{
struct Discard final : NetKit::DatagramSink, NetKit::MessageSink
{
    std::size_t bytes = 0;
    void SendDatagram(const std::uint8_t*, std::size_t size) override { bytes += size; }
    void DeliverMessage(const std::uint8_t*, std::size_t size) override { bytes += size; }
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Quiet();
    if (size == 0)
        return 0;
    NetKit::Wire::Datagram datagram;
    NetKit::DropReason reason{};
    if (!NetKit::Wire::Parse(data + 1, size - 1, datagram, reason))
        return 0;
    NetKit::ReliabilityLayer layer(datagram.connectionId);
    Discard sink;
    const NetKit::Time now = 1000;
    for (int i = 0; i < data[0]; ++i)
    {
        const std::uint8_t payload = std::uint8_t(i);
        layer.Send(&payload, 1, i % 3 == 0 ? NetKit::kReliable : NetKit::kReliableOrdered, std::uint8_t(i % 32),
                   NetKit::kMediumPriority, now, sink);
    }
    if (datagram.type == NetKit::Wire::Type::Data)
    {
        // Twice: the second is the duplicate every network makes.
        layer.OnData(datagram, sink, reason);
        layer.OnData(datagram, sink, reason);
    }
    else if (datagram.type == NetKit::Wire::Type::Ack)
    {
        layer.OnAck(datagram.cumulative, datagram.bitmap, now, sink);
    }
    layer.Update(now + NetKit::ReliabilityLayer::kResendIntervalMs, sink);
    std::uint8_t ack[NetKit::kMaxDatagramSize];
    layer.EncodeAck(ack);
    return 0;
}

}  // namespace fuzz_net_kit_datagram
