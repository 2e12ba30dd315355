#pragma once
// NAT punch-through and NAT-type detection: the two client plug-ins and the
// messages they exchange with the facilitator and the connection tester.
//
// Contract (punch-through):
// - OpenNAT asks a facilitator that the peer is connected to for a way to the
//   peer with `destination`'s GUID: [68][GUID (64 bits)], high priority,
//   reliable and ordered on channel 0.
// - The facilitator answers both sides with [74][1 for the side that asked,
//   else 0][the other side's IPv4 address (32)][its port (16)][its GUID (64)];
//   the side asked for needs only the plug-in attached and a connection to
//   the facilitator, whose "go" the plug-in takes from any system it is
//   connected to.
//   Each side then pings the other's address (kPunchPings pings,
//   kPunchIntervalMs apart); the first answer from there ends the attempt
//   with [74][1 or 0] delivered from the other side's address and GUID, and
//   no answer within kPunchTimeoutMs with [73][0x80 when this side asked, else
//   0] from there. Either side then connects as usual.
// - [73][flags][GUID] from the facilitator is handed on with the packet's
//   GUID set to the one named; [69][GUID] (the target is not connected to
//   the facilitator) and [71][GUID] (the facilitator lost it) likewise.
//
// Contract (NAT type): DetectNATType sends [107] to a connection tester the
// peer is connected to; its answer [108][NatType] reaches the caller as it
// arrives.

#include <cstdint>
#include <vector>

#include "Platform/NetKit/NetKit.h"

namespace NetKit
{
enum NatType : std::uint8_t
{
    kNatTypeNone = 0,
    kNatTypeFullCone = 1,
    kNatTypeAddressRestricted = 2,
    kNatTypePortRestricted = 3,
    kNatTypeSymmetric = 4,
};

class NatPunchthroughClient final : public Plugin
{
public:
    static constexpr int kPunchPings = 5;
    static constexpr Time kPunchIntervalMs = 100;
    static constexpr Time kPunchTimeoutMs = 1000;

    // False when not attached or not connected to the facilitator.
    bool OpenNAT(Guid destination, SystemAddress facilitator);

    void Update(Peer& peer) override;
    PluginResult OnReceive(Peer& peer, Packet& packet) override;
    void OnDetach(Peer& peer) override;

private:
    struct Attempt
    {
        Guid target;
        SystemAddress address;
        bool initiator = false;
        int pingsLeft = 0;
        Time nextPing = 0;
        Time deadline = 0;
    };

    std::vector<Attempt> m_Attempts;
};

class NatTypeDetectionClient final : public Plugin
{
public:
    // False when not attached or not connected to `tester`.
    bool DetectNATType(SystemAddress tester);
};
}  // namespace NetKit
