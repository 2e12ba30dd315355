// The relay proxy: carries messages between clients and the servers that
// registered with it, each side addressing the other through it.

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/Datagram.h"
#include "Platform/NetKit/Servers/NetKitServers.h"

#include <algorithm>

namespace NetKitServers
{
namespace
{
// Routes messages between clients and registered servers over the proxy's own peer. A server
// registers first; a client's connect request then ties it to one registered server in
// m_ClientServer, and that entry steers both directions. Towards a server, messages are wrapped
// with the client's address; towards a client, the wrapping is taken off. ForgetSystem takes
// entries out again when a connection ends.
void WriteAddress(NetKit::BitStream& out, NetKit::SystemAddress address)
{
    out.Write(std::uint32_t(~address.binaryAddress));
    out.Write(address.port);
}
}  // namespace

RelayProxy::RelayProxy(const ServerLimits& limits, RelayProxyScript script)
    : Server("proxy", limits), m_Script(std::move(script))
{
}

void RelayProxy::OnStarted()
{
    GetPeer().SetIncomingPassword(m_Script.password.data(), int(m_Script.password.size()));
}

void RelayProxy::Handle(const NetKit::Packet& packet)
{
    const NetKit::SystemAddress from = packet.systemAddress;
    const std::uint8_t id = packet.data[0];
    const bool isServer = std::find(m_Servers.begin(), m_Servers.end(), from) != m_Servers.end();
    switch (id)
    {
    case NetKit::kIdNewIncomingConnection: Log(from.ToString() + " connected"); return;
    case NetKit::kIdDisconnectionNotification:
    case NetKit::kIdConnectionLost: ForgetSystem(from); return;
    case kIdProxyServerInit: {
        if (packet.length != 5)
            break;
        // Registering again adds no second entry, so the single erase in ForgetSystem is enough,
        // but the answer is sent each time.
        if (!isServer)
            m_Servers.push_back(from);
        const std::uint16_t port = m_Script.relayPorts ? Address().port : 0;
        NetKit::BitStream answer;
        answer.Write(std::uint8_t(kIdProxyServerInit));
        answer.Write(kProxyVersion);
        answer.Write(port);
        Log("relaying for server " + from.ToString() + (port != 0 ? " on port " + std::to_string(port) : ", no port"));
        SendTo(from, answer);
        return;
    }
    case kIdProxyConnectRequest: HandleConnectRequest(packet); return;
    case kIdProxyClientMessage:
        // The client must already be tied to a server, which Forward relies on, and at least one
        // byte must follow the id.
        if (m_ClientServer.count(from) == 0 || packet.length < 2)
            break;
        Forward(from, packet.data + 1, packet.length - 1);
        return;
    case NetKit::kIdRelayToDestination: {
        // The smallest valid message is 8 bytes: id (1), client address (4), port (2) and one byte
        // to pass on.
        if (!isServer || packet.length < 8)
            break;
        NetKit::SystemAddress client;
        client.binaryAddress = ~NetKit::Wire::GetU32(packet.data + 1);
        client.port = NetKit::Wire::GetU16(packet.data + 5);
        const auto mapped = m_ClientServer.find(client);
        // A server reaches only clients tied to it; naming another server's client is logged and
        // dropped.
        if (mapped == m_ClientServer.end() || mapped->second != from)
        {
            Log("no client " + client.ToString() + " of " + from.ToString() + " to relay to");
            return;
        }
        NetKit::BitStream message(packet.data + 7, packet.length - 7, false);
        SendTo(client, message);
        return;
    }
    default: break;
    }
    Log("ignored message " + std::to_string(id) + " from " + from.ToString());
}

void RelayProxy::HandleConnectRequest(const NetKit::Packet& packet)
{
    const NetKit::SystemAddress client = packet.systemAddress;
    NetKit::BitStream in(packet.data, packet.length, false);
    std::uint8_t id = 0;
    std::int32_t proxyProtocol = 0;
    std::uint32_t notAddress = 0;
    NetKit::SystemAddress server;
    bool hasPassword = false;
    // Reads in wire order, stopping at the first field that is missing. The password bit comes
    // before the last two fields, so a request with it set is refused before those are read.
    if (!in.Read(id) || !in.Read(proxyProtocol) || !in.Read(notAddress) || !in.Read(server.port) ||
        !in.Read(hasPassword))
    {
        Log("a malformed connection request from " + client.ToString());
        return;
    }
    server.binaryAddress = ~notAddress;
    if (hasPassword)
    {
        // A relayed server never sees the password: it could not check it.
        Log("refused " + client.ToString() + ": a password cannot be relayed");
        GetPeer().CloseConnection(client, true);
        return;
    }
    bool nat = false;
    std::int32_t clientVersion = 0;
    if (!in.Read(nat) || !in.Read(clientVersion))
    {
        Log("a malformed connection request from " + client.ToString());
        return;
    }
    // Only registered servers can be joined. This refusal closes the client's connection, whereas
    // a malformed request is just logged and leaves it open.
    if (std::find(m_Servers.begin(), m_Servers.end(), server) == m_Servers.end())
    {
        Log("refused " + client.ToString() + ": " + server.ToString() + " is no server of this proxy");
        GetPeer().CloseConnection(client, true);
        return;
    }
    // A repeated request from the same client replaces its server, and later messages go to the
    // new one.
    m_ClientServer[client] = server;
    NetKit::BitStream init;
    init.Write(std::uint8_t(kIdProxyRelayedMessage));
    WriteAddress(init, client);
    init.Write(std::uint8_t(kIdProxyClientInit));
    init.Write(kProxyVersion);
    init.Write(clientVersion);
    Log("client " + client.ToString() + " joins server " + server.ToString());
    SendTo(server, init);
}

void RelayProxy::Forward(NetKit::SystemAddress client, const std::uint8_t* message, std::size_t length)
{
    NetKit::BitStream relayed;
    relayed.Write(std::uint8_t(kIdProxyRelayedMessage));
    WriteAddress(relayed, client);
    relayed.WriteBytes(message, length);
    // operator[] would add an empty entry for an unknown client, so callers make sure first that
    // the client has one.
    SendTo(m_ClientServer[client], relayed);
}

void RelayProxy::ForgetSystem(NetKit::SystemAddress address)
{
    if (m_ClientServer.count(address) != 0)
    {
        const std::uint8_t left = NetKit::kIdDisconnectionNotification;
        // Must come before the erase, since Forward looks up the server in the entry. The server
        // receives the client's address followed by the one-byte disconnection id.
        Forward(address, &left, 1);
        m_ClientServer.erase(address);
        Log("client " + address.ToString() + " left");
        return;
    }
    const auto server = std::find(m_Servers.begin(), m_Servers.end(), address);
    if (server == m_Servers.end())
        return;
    m_Servers.erase(server);
    // Closes the connection of every client tied to the departed server. The close reads the key,
    // so it comes before the erase, which returns the next position; only entries that are kept
    // advance with ++it.
    for (auto it = m_ClientServer.begin(); it != m_ClientServer.end();)
    {
        if (it->second != address)
        {
            ++it;
            continue;
        }
        GetPeer().CloseConnection(it->first, true);
        it = m_ClientServer.erase(it);
    }
    Log("server " + address.ToString() + " left");
}
}  // namespace NetKitServers
