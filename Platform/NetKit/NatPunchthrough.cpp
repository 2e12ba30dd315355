/*
 * Asks a facilitator to introduce two peers and then pings the other side until it answers or time
 * runs out; a second, smaller client only sends a request for a NAT type test. Asking records
 * nothing: an attempt starts on either side when the facilitator's go arrives in OnReceive. Update
 * then sends the pings and reports a timeout, while a pong from the awaited address turns into the
 * success message. Both outcomes remove the attempt from the shared list.
 */
#include "Platform/NetKit/NatPunchthrough.h"

#include <algorithm>

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/Datagram.h"

namespace NetKit
{
bool NatPunchthroughClient::OpenNAT(Guid destination, SystemAddress facilitator)
{
    Peer* peer = AttachedPeer();
    if (peer == nullptr || !peer->IsConnected(facilitator))
        return false;
    BitStream request;
    request.Write(std::uint8_t(kIdNatPunchthroughRequest));
    request.Write(destination.g);
    return peer->Send(&request, kHighPriority, kReliableOrdered, 0, facilitator, false);
}

void NatPunchthroughClient::Update(Peer& peer)
{
    const Time now = GetTime();
    for (auto it = m_Attempts.begin(); it != m_Attempts.end();)
    {
        if (now >= it->deadline)
        {
            // Two bytes only, unlike the facilitator's ten-byte failure, which also names a GUID.
            const std::uint8_t failed[2] = {kIdNatPunchthroughFailed, std::uint8_t(it->initiator ? 0x80 : 0)};
            peer.PushBackPacket(failed, sizeof failed, it->address, it->target);
            // Erased after the packet is pushed, since that call still reads the attempt.
            it = m_Attempts.erase(it);
            continue;
        }
        if (it->pingsLeft > 0 && now >= it->nextPing)
        {
            peer.Ping(it->address.ToString(false).c_str(), it->address.port);
            --it->pingsLeft;
            // Counted from now, so a late Update sends one ping, not a burst. With prompt updates
            // the pings leave at 0, 100, 200, 300 and 400 ms, leaving about 600 ms for the last
            // answer.
            it->nextPing = now + kPunchIntervalMs;
        }
        ++it;
    }
}

PluginResult NatPunchthroughClient::OnReceive(Peer& peer, Packet& packet)
{
    if (packet.length == 0)
        return PluginResult::Continue;
    const std::uint8_t id = packet.data[0];
    // Handled ahead of the connection check, because the other side is normally not connected yet.
    if (id == kIdPong)
    {
        const auto attempt = std::find_if(m_Attempts.begin(), m_Attempts.end(),
                                          [&](const Attempt& a) { return a.address == packet.systemAddress; });
        if (attempt == m_Attempts.end())
            return PluginResult::Continue;
        // The pong becomes the outcome: a pong has room for its two bytes.
        packet.data[0] = kIdNatPunchthroughSucceeded;
        packet.data[1] = attempt->initiator ? 1 : 0;
        packet.length = 2;
        packet.bitSize = 16;
        packet.guid = attempt->target;
        m_Attempts.erase(attempt);
        return PluginResult::Continue;
    }
    // The side asked for needs no request of its own: any system it is
    // connected to may act as its facilitator.
    if (!peer.IsConnected(packet.systemAddress))
        return PluginResult::Continue;
    // The length tells the go (1 + 1 + 4 + 2 + 8 = 16 bytes) from the two-byte outcome with the
    // same id.
    if (id == kIdNatPunchthroughSucceeded && packet.length == 16)
    {
        Attempt attempt;
        attempt.initiator = packet.data[1] != 0;
        attempt.address.binaryAddress = Wire::GetU32(packet.data + 2);
        attempt.address.port = Wire::GetU16(packet.data + 6);
        attempt.target.g = Wire::GetU64(packet.data + 8);
        attempt.pingsLeft = kPunchPings;
        // Zero makes the first ping due in the Update call below.
        attempt.nextPing = 0;
        attempt.deadline = GetTime() + kPunchTimeoutMs;
        // A repeated go for an address replaces its attempt, restarting pings and deadline, so one
        // address never has two attempts.
        m_Attempts.erase(std::remove_if(m_Attempts.begin(), m_Attempts.end(),
                                        [&](const Attempt& a) { return a.address == attempt.address; }),
                         m_Attempts.end());
        m_Attempts.push_back(attempt);
        Update(peer);
        return PluginResult::Stop;
    }
    const bool namesGuid = (id == kIdNatPunchthroughFailed && packet.length == 10) ||
                           ((id == kIdNatTargetNotConnected || id == kIdNatTargetConnectionLost) && packet.length == 9);
    // The GUID is the last eight bytes in each form: offset 2 of 10, or offset 1 of 9.
    if (namesGuid)
        packet.guid.g = Wire::GetU64(packet.data + packet.length - 8);
    return PluginResult::Continue;
}

void NatPunchthroughClient::OnDetach(Peer& /*peer*/)
{
    // Attempts still open end here without an outcome message.
    m_Attempts.clear();
}

bool NatTypeDetectionClient::DetectNATType(SystemAddress tester)
{
    Peer* peer = AttachedPeer();
    if (peer == nullptr || !peer->IsConnected(tester))
        return false;
    const char request[1] = {char(kIdNatTypeDetectionRequest)};
    return peer->Send(request, 1, kHighPriority, kReliableOrdered, 0, tester, false);
}
}  // namespace NetKit
