// The NAT facilitator: tells two connected peers each other's address, or
// refuses as scripted.

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/Datagram.h"
#include "Platform/NetKit/Servers/NetKitServers.h"

namespace NetKitServers
{
namespace
{
// Introduces two connected peers to each other on request, or refuses. Arrivals and departures
// keep a map from address to GUID, and a request names its target by GUID, so only a peer in that
// map can be introduced. Handle settles on one outcome from the script and that lookup. A refusal
// goes to the requester alone, an introduction to both sides.
NetKit::BitStream Go(bool initiator, NetKit::SystemAddress other, NetKit::Guid guid)
{
    NetKit::BitStream message;
    message.Write(std::uint8_t(NetKit::kIdNatPunchthroughSucceeded));
    message.Write(std::uint8_t(initiator ? 1 : 0));
    message.Write(other.binaryAddress);
    message.Write(other.port);
    message.Write(guid.g);
    return message;
}

NetKit::BitStream Refusal(std::uint8_t id, NetKit::Guid guid)
{
    NetKit::BitStream message;
    message.Write(id);
    // Only this refusal carries a byte between the id and the GUID.
    if (id == NetKit::kIdNatPunchthroughFailed)
        message.Write(std::uint8_t(0x80));
    message.Write(guid.g);
    return message;
}
}  // namespace

NatFacilitator::NatFacilitator(const ServerLimits& limits, PunchOutcome outcome)
    : Server("facilitator", limits), m_Outcome(outcome)
{
}

void NatFacilitator::Handle(const NetKit::Packet& packet)
{
    const NetKit::SystemAddress from = packet.systemAddress;
    switch (packet.data[0])
    {
    case NetKit::kIdNewIncomingConnection:
        m_Connected[from] = packet.guid;
        Log(from.ToString() + " connected as " + packet.guid.ToString());
        return;
    case NetKit::kIdDisconnectionNotification:
    case NetKit::kIdConnectionLost:
        m_Connected.erase(from);
        Log(from.ToString() + " left");
        return;
    case NetKit::kIdNatPunchthroughRequest: break;
    default: Log("ignored message " + std::to_string(packet.data[0]) + " from " + from.ToString()); return;
    }
    // One id byte and a 64-bit GUID.
    if (packet.length != 9)
    {
        Log("a malformed request from " + from.ToString());
        return;
    }
    NetKit::Guid guid;
    guid.g = NetKit::Wire::GetU64(packet.data + 1);
    auto target = m_Connected.begin();
    // The map is keyed by address, so finding a GUID means walking it; `target` ends at end() when
    // no connected peer has it.
    while (target != m_Connected.end() && target->second != guid)
        ++target;
    const bool known = target != m_Connected.end();
    PunchOutcome outcome = m_Outcome;
    // The Punch case dereferences `target`, so an unknown one must be turned into a refusal first.
    // Scripted refusals stay as they are whether or not the target is connected.
    if (outcome == PunchOutcome::Punch && !known)
        outcome = PunchOutcome::TargetNotConnected;
    switch (outcome)
    {
    case PunchOutcome::Punch:
        Log("introducing " + from.ToString() + " and " + target->first.ToString());
        // The requester is told it is the initiator (1) and the target that it is not (0); each
        // gets the other's address and GUID.
        SendTo(from, Go(true, target->first, target->second));
        SendTo(target->first, Go(false, from, packet.guid));
        return;
    case PunchOutcome::Fail:
        Log("failing the punch-through of " + from.ToString() + " to " + guid.ToString());
        SendTo(from, Refusal(NetKit::kIdNatPunchthroughFailed, guid));
        return;
    case PunchOutcome::TargetNotConnected:
        Log(guid.ToString() + ", asked for by " + from.ToString() + ", is not connected");
        SendTo(from, Refusal(NetKit::kIdNatTargetNotConnected, guid));
        return;
    case PunchOutcome::TargetLost:
        Log("lost " + guid.ToString() + ", asked for by " + from.ToString());
        SendTo(from, Refusal(NetKit::kIdNatTargetConnectionLost, guid));
        return;
    }
}
}  // namespace NetKitServers
