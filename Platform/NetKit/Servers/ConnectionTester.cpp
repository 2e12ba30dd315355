// The connection tester: connects back to the port a client names, or
// answers as scripted, and tells the NAT type it is scripted to see.

#include <algorithm>

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/Datagram.h"
#include "Platform/NetKit/Servers/NetKitServers.h"

namespace NetKitServers
{
// Answers connection test and NAT type requests one packet at a time, remembering only the
// addresses it is trying to reach. A valid test request either gets the scripted answer at once or
// starts an outgoing connection to the sender's address at the port it named. The result of that
// attempt comes in as a later packet, which Handle matches against the remembered addresses before
// it logs the outcome.
ConnectionTester::ConnectionTester(const ServerLimits& limits, ConnectionTesterScript script)
    : Server("tester", limits), m_Script(script)
{
}

void ConnectionTester::Handle(const NetKit::Packet& packet)
{
    NetKit::Peer& peer = GetPeer();
    const NetKit::SystemAddress from = packet.systemAddress;
    const auto back = std::find(m_ConnectingBack.begin(), m_ConnectingBack.end(), from);
    switch (packet.data[0])
    {
    case kIdTesterRequest: {
        // A request is the id byte and a 32-bit port, 5 bytes in all. Another length yields port
        // 0, so the range check below refuses a bad length and a bad port alike; 0xFFFFFFFF on the
        // wire becomes -1 and fails it too.
        const std::int32_t port = packet.length == 5 ? std::int32_t(NetKit::Wire::GetU32(packet.data + 1)) : 0;
        if (port <= 0 || port > 65535)
        {
            Log("a malformed test request from " + from.ToString());
            return;
        }
        if (!m_Script.connectBack)
        {
            Log("answering " + from.ToString() + " with 254");
            NetKit::BitStream answer;
            answer.Write(std::uint8_t(kIdTesterAnswer));
            SendTo(from, answer);
            return;
        }
        NetKit::SystemAddress target = from;
        target.port = std::uint16_t(port);
        if (!peer.Connect(target.ToString(false).c_str(), target.port, nullptr, 0, 12, 500))
        {
            Log("cannot connect back to " + target.ToString());
            return;
        }
        m_ConnectingBack.push_back(target);
        Log("connecting back to " + target.ToString());
        return;
    }
    case NetKit::kIdNatTypeDetectionRequest: {
        NetKit::BitStream answer;
        answer.Write(std::uint8_t(NetKit::kIdNatTypeDetectionResult));
        answer.Write(m_Script.natType);
        Log("NAT type " + std::to_string(m_Script.natType) + " for " + from.ToString());
        SendTo(from, answer);
        return;
    }
    case NetKit::kIdConnectionRequestAccepted:
    case NetKit::kIdConnectionAttemptFailed:
        // Only attempts recorded in m_ConnectingBack count as test results; others end at the
        // ignored-message line. The erase invalidates `back`, so the code after it uses `from`.
        if (back == m_ConnectingBack.end())
            break;
        m_ConnectingBack.erase(back);
        if (packet.data[0] == NetKit::kIdConnectionAttemptFailed)
        {
            Log("could not reach " + from.ToString());
            return;
        }
        // Reached: the test is done, and the connection is not needed.
        Log("reached " + from.ToString());
        peer.CloseConnection(from, true);
        return;
    case NetKit::kIdNewIncomingConnection: Log(from.ToString() + " connected"); return;
    case NetKit::kIdDisconnectionNotification:
    case NetKit::kIdConnectionLost: Log(from.ToString() + " left"); return;
    default: break;
    }
    Log("ignored message " + std::to_string(packet.data[0]) + " from " + from.ToString());
}
}  // namespace NetKitServers
