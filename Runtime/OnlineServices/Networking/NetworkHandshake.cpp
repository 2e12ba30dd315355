// How a client and a server become connected players: Connect, the
// initialisation messages after the kit reports a connection (131 and 129),
// the relay proxy's records (132-136), NAT punch-through results and the
// internal pings to NAT targets. Messages are built in the manager's
// scratch stream; integers in network byte order through the kit's stream.
// Sends use priority 1, reliable ordered, channel 0, to one address.
//
// Every record read from the wire is read whole before it changes anything;
// one that does not decode, or that comes from a system that may not send
// it, is refused with one line naming the message, its sender and why.

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifiers.h"
#include "Runtime/OnlineServices/Networking/NetworkManager.h"

namespace
{
// Both openings towards the proxy carry this number, the client's connect request and the server's
// init, so a change here alters two messages. It is separate from kProtocolVersion, which the game
// client and server exchange.
constexpr int32_t kProxyRequestVersion = 1;
// 135: [135][NOT ip (4)][port (2)][the first sender's message].
constexpr uint32_t kRelayedMessageOffset = 7;
// The 9 bytes are the time-stamp id and its 8-byte stamp. The real id of a time-stamped relayed
// message is therefore at byte 7 + 9 = 16, and such a packet needs at least 17 bytes.
constexpr uint32_t kRelayedTimestampedIdOffset = kRelayedMessageOffset + 9;
// A GUID's text in the punch-through line is cut to this many characters.
constexpr size_t kNatLineAddressLength = 32;

bool Send(NetKit::Peer& peer, const NetKit::BitStream& stream, NetKit::SystemAddress to)
{
    return peer.Send(&stream, NetKit::kHighPriority, NetKit::kReliableOrdered, 0, to, false);
}

// Puts an address on the wire as six bytes, with the IPv4 part inverted: 0x0100007F travels as
// 0xFEFFFF80. ReadAddress inverts it back, so the two must change together, and
// kRelayedMessageOffset counts on the size.
void WriteAddress(NetKit::BitStream& stream, NetKit::SystemAddress address)
{
    stream.Write(uint32_t(~address.binaryAddress));
    stream.Write(address.port);
}

// Reads into locals first, so a stream that ends early returns false and leaves the caller's
// address as it was.
bool ReadAddress(NetKit::BitStream& stream, NetKit::SystemAddress& address)
{
    uint32_t inverted = 0;
    uint16_t port = 0;
    if (!stream.Read(inverted) || !stream.Read(port))
        return false;
    address.binaryAddress = ~inverted;
    address.port = port;
    return true;
}
}  // namespace

// --- connecting --------------------------------------------------------------------------------

int32_t NetworkManager::Connect(const char* host, int port, const char* password)
{
    // A connection made through this method is a plain one, so NAT use is switched off first. If
    // m_UseNAT stayed set, HandleConnectionAccepted could start a punch-through when the accepting
    // system is the facilitator, instead of asking for initialisation.
    if (m_UseNAT)
    {
        m_UseNAT = 0;
        if (m_NATClient.AttachedPeer() == m_Peer)
            m_Peer->DetachPlugin(&m_NATClient);
    }
    const char* text = host != nullptr ? host : "";
    const char* secret = password != nullptr ? password : "";
    // The range is tested on the int, before the cast to 16 bits. Without this, port 65537 would
    // quietly become port 1.
    const bool portValid = port >= 0 && port <= 0xFFFF;
    if (m_UseProxy)
    {
        // The proxy relays the password in clear to whoever runs it: a
        // connection through it never carries one.
        if (secret[0] != '\0')
        {
            ErrorLine("Cannot connect to %s through the proxy server with a password: the proxy would read it.", text);
            return kConnectProxyFailed;
        }
        // Address 0 stands for the default proxy host, which is looked up on first use. The
        // present port is handed to FromString so that it is kept, and a resolved address stays in
        // m_ProxyAddress, so later connects skip the lookup.
        if (m_ProxyAddress.binaryAddress == 0 &&
            (m_DefaultProxyHost.empty() || !m_ProxyAddress.FromString(m_DefaultProxyHost.c_str(), m_ProxyAddress.port)))
            ReportMessage("Cannot resolve proxy address, make sure you are connected to the internet before connecting "
                          "to a server.",
                          0, "", __LINE__, kModeError, 0);
        const std::string proxyHost = m_ProxyAddress.ToString(false);
        // portValid concerns the game server's port, not the proxy's. It is tested first, so a bad
        // port ends the attempt before the peer is asked to contact the proxy.
        if (!portValid || !m_Peer->Connect(proxyHost.c_str(), m_ProxyAddress.port, m_ProxyPassword.c_str(),
                                           int(m_ProxyPassword.size()), kConnectAttempts, kConnectIntervalMs))
        {
            ReportMessage(Format("Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString().c_str()), 0, "",
                          __LINE__, kModeError, 0);
            return kConnectProxyFailed;
        }
        InfoLine("Sent connect request to proxy at %s\n", m_ProxyAddress.ToString().c_str());
        // The game server is not contacted here; its address is only kept for
        // WriteProxyConnectRequest, which names it to the proxy once the proxy has accepted.
        // Parsing into a local leaves m_ServerAddress unchanged when the text does not resolve.
        NetKit::SystemAddress server;
        if (server.FromString(text, uint16_t(port)))
            m_ServerAddress = server;
        InfoLine("Running as client. No player ID set yet.");
        return kConnectStarted;
    }
    // On the direct path m_ServerAddress is left alone until HandleConnectionAccepted learns it
    // from the accepting system. kConnectStarted means only that the attempt began; its outcome
    // arrives later as a packet in HandlePacket.
    if (!portValid ||
        !m_Peer->Connect(text, uint16_t(port), secret, int(std::strlen(secret)), kConnectAttempts, kConnectIntervalMs))
    {
        ReportMessage("Failed to connect. This is caused by an incorrect parameters, internal error or too many "
                      "existing connections.",
                      0, "", __LINE__, kModeError, 0);
        return kConnectFailed;
    }
    InfoLine("Running as client. No player ID set yet.");
    return kConnectStarted;
}

// Appends the proxy's connect request to the stream, so the caller resets the stream first. The
// password's length and bytes are present only when the flag before them is true, which shifts the
// NAT flag and protocol version behind them; a reader must take the fields strictly in this order.
void NetworkManager::WriteProxyConnectRequest(NetKit::BitStream& stream) const
{
    stream.Write(uint8_t(kNetProxyConnectRequest));
    stream.Write(kProxyRequestVersion);
    WriteAddress(stream, m_ServerAddress);
    const bool hasPassword = !m_ServerPassword.empty();
    stream.Write(hasPassword);
    if (hasPassword)
    {
        // The length is widened to a fixed 64 bits because size_t differs between 32-bit and
        // 64-bit builds, and the wire format must not.
        stream.Write(uint64_t(m_ServerPassword.size()));
        stream.WriteBytes(m_ServerPassword.data(), m_ServerPassword.size());
    }
    stream.Write(m_UseNAT != 0);
    stream.Write(kProtocolVersion);
}

// One kit event covers several kinds of connection, told apart by the sender's address and this
// system's role. The facilitator and proxy cases must return before the end, because whatever
// falls through is treated as a client whose way to the server is open and who now asks for
// initialisation.
void NetworkManager::HandleConnectionAccepted(NetKit::Packet& packet)
{
    const NetKit::SystemAddress sender = packet.systemAddress;
    const bool isFacilitator = sender == m_FacilitatorAddress;
    const bool isProxy = sender == m_ProxyAddress;
    const bool isServer = m_PeerType == kNetworkServer;
    if (m_UseNAT && isFacilitator && !isServer)
    {
        InfoLine("Connected to facilitator at %s\n", sender.ToString().c_str());
        const std::string facilitator = m_FacilitatorAddress.ToString().substr(0, kNatLineAddressLength);
        InfoLine("Doing NAT punch through to %s using %s\n", m_NATTarget.ToString().c_str(), facilitator.c_str());
        // m_NATTarget must be set before this connection is accepted. No initialisation is
        // requested yet: the result comes to HandleNatResult, which connects to the target, and
        // that second acceptance, from another sender, reaches the request at the end of this
        // method.
        m_NATClient.OpenNAT(m_NATTarget, m_FacilitatorAddress);
        return;
    }
    if (isFacilitator && isServer)
    {
        InfoLine("Connected to facilitator at %s\n", sender.ToString().c_str());
        return;
    }
    if (isProxy && isServer)
    {
        if (!m_UseProxy)
        {
            ReportMessage("Connected to proxy server but proxy support not enabled.", 0, "", __LINE__, kModeError, 0);
            return;
        }
        // The scratch stream is shared by the handlers, so it must be emptied before a message is
        // built in it. The proxy's reply to this one is read by HandleProxyAnswer, which takes the
        // relay port from it.
        m_ScratchStream.Reset();
        m_ScratchStream.Write(uint8_t(kNetProxyServerInit));
        m_ScratchStream.Write(kProxyRequestVersion);
        if (!Send(*m_Peer, m_ScratchStream, m_ProxyAddress))
            ReportMessage("Failed to send server init to proxy server.", 0, "", __LINE__, kModeError, 0);
        else
            InfoLine("Sending init req. to proxy server at %s", m_ProxyAddress.ToString().c_str());
        return;
    }
    m_ScratchStream.Reset();
    NetKit::SystemAddress to = sender;
    // With a proxy, the acceptance proves only that the proxy is reachable. The request therefore
    // goes to the proxy and carries m_ServerAddress as the destination, which must still be the
    // game server's address at this point. Without a proxy, the sender is the server.
    if (m_UseProxy)
    {
        WriteProxyConnectRequest(m_ScratchStream);
        InfoLine("Sending init req. to %s, relayed through proxy", m_ServerAddress.ToString().c_str());
        to = m_ProxyAddress;
    }
    else
    {
        m_ScratchStream.Write(uint8_t(kNetRequestInit));
        m_ScratchStream.Write(kProtocolVersion);
        m_ServerAddress = sender;
    }
    if (!Send(*m_Peer, m_ScratchStream, to))
        ReportMessage("Failed to send client init to server.", 0, "", __LINE__, kModeError, 0);
    InfoLine("Connected to %s\n", sender.ToString().c_str());
}

// --- a new client (server side) ----------------------------------------------------------------

void NetworkManager::HandleRequestInit(NetKit::Packet& packet)
{
    m_ScratchStream = NetKit::BitStream(packet.data, packet.length, true);
    // Skipping the id byte leaves the stream at the client's protocol version, which is where
    // RegisterNewClient expects it. The unassigned address passed below marks the client as
    // directly connected.
    m_ScratchStream.IgnoreBytes(1);
    RegisterNewClient(packet, NetKit::kUnassignedSystemAddress);
}

// Expects m_ScratchStream to stand at the client's protocol version. The same stream is then
// reused for the answer, so everything needed from the request must be read before the reset. A
// direct client passes an unassigned relayedSender; a proxied one passes its own address, while
// the packet's address is the proxy's.
void NetworkManager::RegisterNewClient(NetKit::Packet& packet, NetKit::SystemAddress relayedSender)
{
    const int identifier = relayedSender.IsUnassigned() ? kNetRequestInit : kNetProxyRelayedMessage;
    int32_t clientVersion = 0;
    if (!m_ScratchStream.Read(clientVersion))
        return Refuse(identifier, packet.systemAddress, "an initialisation request without its protocol version");
    // The number is taken only after the version was read, so a refused request uses none up. A
    // counter at 0 gives 1, then 2; RemovePlayer does not lower it, so a departed player's number
    // is not handed to the next client.
    const int32_t playerID = ++m_HighestPlayerID;
    FullLine("Network protocol version %d connected", clientVersion);

    NetworkPlayer player;
    player.playerID = playerID;
    player.scopeIndex = AcquireScopeIndex();
    player.guid = packet.guid.ToString().c_str();
    m_ScratchStream.Reset();
    // A relayed player is stored under its own address behind the proxy, the key
    // HandleRelayedMessage uses later to find or remove it. The answer starts with a relay header
    // naming that address, and the client initialisation follows it in the same message.
    if (!relayedSender.IsUnassigned())
    {
        player.address = relayedSender;
        player.relayed = 1;
        InfoLine("Registering new proxied client %s", relayedSender.ToString().c_str());
        m_ScratchStream.Write(uint8_t(kNetProxyRelayToDestination));
        WriteAddress(m_ScratchStream, relayedSender);
    }
    else
        player.address = packet.systemAddress;
    m_Players.push_back(player);

    const int32_t batchSize = m_ViewIDAllocator.GetBatchSize();
    // In unsigned arithmetic as the client reads it; never more batches
    // than a client initialisation may carry.
    uint32_t batches = 0;
    // Rounds up to the number of whole batches that cover the minimum. With a batch size of 50, a
    // minimum of 100 gives 99 / 50 + 1 = 2 batches, and 101 gives 100 / 50 + 1 = 3. The test above
    // it also prevents a division by zero.
    if (batchSize > 0)
        batches = std::min((uint32_t(m_MinimumAllocatableViewIDs) - 1u) / uint32_t(batchSize) + 1u, kMaxInitBatches);
    // The order of these fields is the one HandleClientInit reads. The batch count must match the
    // number of batches written after it, because the client checks it against the bits that are
    // left.
    m_ScratchStream.Write(uint8_t(kNetClientInit));
    m_ScratchStream.Write(kProtocolVersion);
    m_ScratchStream.Write(m_PlayerID);
    m_ScratchStream.Write(playerID);
    m_ScratchStream.Write(batchSize);
    m_ScratchStream.Write(int32_t(batches));
    for (uint32_t i = 0; i < batches; ++i)
        m_ScratchStream.Write(m_ViewIDAllocator.AllocateBatch(playerID));
    FullLine("Allocated %d batches of size %d for player %d", int32_t(batches), batchSize, playerID);

    // The packet's address is right in both cases: it is the client itself when connected
    // directly, and the proxy when relayed, which finds the destination in the header.
    if (Send(*m_Peer, m_ScratchStream, packet.systemAddress))
        InfoLine("Sent initalization to player %d", playerID);
    else
        ReportMessage("Failed to send initialization message to new client", 0, "", __LINE__, kModeError, 0);
    // The buffered calls go out after the initialisation on the same reliable ordered channel, so
    // the client has its player number and view-id batches before the first call reaches it.
    // Scripts hear of the player last.
    SendBufferedRPCs(player);
    SendScriptMessage(kOnPlayerConnected, playerID);
}

// Replays the buffer in its stored order, and each call gets the same time stamp, taken once
// before the loop. A call that cannot be sent is reported and the loop goes on with the next.
void NetworkManager::SendBufferedRPCs(const NetworkPlayer& player)
{
    const NetKit::Time now = NetKit::GetTime();
    for (const BufferedRPC& call : m_RPCBuffer)
    {
        if (player.relayed)
        {
            // Two addresses are needed here: the proxy, which carries the call, and the player
            // behind it, for whom it is meant.
            if (!m_Peer->RpcRelayed(call.name.c_str(), &call.stream, NetKit::kHighPriority, NetKit::kReliableOrdered, 0,
                                    m_ProxyAddress, player.address, &now))
                ReportMessage("Couldn't send buffered RPCs to proxied client", 0, "", __LINE__, kModeError, 0);
        }
        else if (!m_Peer->Rpc(call.name.c_str(), &call.stream, NetKit::kHighPriority, NetKit::kReliableOrdered, 0,
                              player.address, false, &now))
            ReportMessage("Couldn't send buffered RPCs to client", 0, "", __LINE__, kModeError, 0);
    }
}

// --- the initialisation (client side) ----------------------------------------------------------

void NetworkManager::HandleClientInit(NetKit::Packet& packet)
{
    m_ScratchStream = NetKit::BitStream(packet.data, packet.length, true);
    m_ScratchStream.IgnoreBytes(1);
    int32_t version = 0, serverPlayerID = 0, playerID = 0, batchSize = 0, batchCount = 0;
    // The fields come in the order RegisterNewClient writes them. They are read into locals and no
    // player or allocator state changes until all the checks below have passed, so a refused
    // message leaves the client as it was.
    if (!m_ScratchStream.Read(version) || !m_ScratchStream.Read(serverPlayerID) || !m_ScratchStream.Read(playerID) ||
        !m_ScratchStream.Read(batchSize) || !m_ScratchStream.Read(batchCount))
        return Refuse(kNetClientInit, packet.systemAddress, "a truncated client initialisation");
    // This refusal also closes the connection, unlike the other two in this method, which only log
    // and return.
    if (batchSize <= 0)
    {
        Refuse(kNetClientInit, packet.systemAddress, "a view-id batch size of 0 or less");
        m_Peer->CloseConnection(packet.systemAddress, true, 0, NetKit::kLowPriority);
        return;
    }
    // The sign is tested before the cast to unsigned. Each batch takes 32 bits, so a count of 3
    // needs 96 unread bits. The test comes before the vector is sized, so a false count cannot
    // cause a large allocation.
    if (batchCount < 0 || uint32_t(batchCount) > kMaxInitBatches ||
        size_t(batchCount) * 32 > m_ScratchStream.GetNumberOfUnreadBits())
        return Refuse(kNetClientInit, packet.systemAddress, "a view-id batch count past its bits or above 1024");
    std::vector<uint32_t> batches(static_cast<size_t>(batchCount));
    // The results need no check: the test above proved that enough bits are left for each batch.
    for (uint32_t& batch : batches)
        m_ScratchStream.Read(batch);

    m_PlayerID = playerID;
    // The allocator receives its new batch size and both player numbers before the batches are
    // added. A batch that AddBatch turns down is logged and skipped, and the remaining ones are
    // still added.
    m_ViewIDAllocator.Clear(batchSize, m_MinimumAllocatableViewIDs, serverPlayerID, playerID);
    for (uint32_t batch : batches)
        if (!m_ViewIDAllocator.AddBatch(batch))
            ErrorLine("View-id batch %u of size %d from %s is past the id space and was dropped", batch, batchSize,
                      packet.systemAddress.ToString().c_str());
    // The client lists the server as a player too. SendStatePass does nothing while m_Players is
    // empty, so without this entry the client would send no state.
    NetworkPlayer server;
    server.playerID = serverPlayerID;
    server.scopeIndex = 0;
    server.address = packet.systemAddress;
    m_Players.push_back(server);
    m_PeerType = kNetworkClient;
    // -1 sets all 32 bits, so views of groups 0 to 31 pass the group test in SendStatePass.
    m_SendingGroups = -1;
    // Until now m_ServerAddress named the real server for the connect request. From here on it is
    // where SendStatePass sends, and with a proxy that must be the proxy.
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    SendScriptMessage(kOnConnectedToServer, 0);
    InfoLine("Set player ID to %d\n", playerID);
}

// --- the relay proxy ---------------------------------------------------------------------------

bool NetworkManager::IsFromConfiguredProxy(const NetKit::Packet& packet, int identifier, const char* what)
{
    // The caller's phrase becomes the start of the refusal, for example "a relayed message while
    // proxy support is not enabled". A false result means the refusal has been logged, and the
    // caller only has to return.
    if (!m_UseProxy)
    {
        Refuse(identifier, packet.systemAddress, Format("%s while proxy support is not enabled", what).c_str());
        return false;
    }
    if (packet.systemAddress != m_ProxyAddress)
    {
        Refuse(
            identifier, packet.systemAddress,
            Format("%s from a system other than the proxy server %s", what, m_ProxyAddress.ToString().c_str()).c_str());
        return false;
    }
    return true;
}

// Unwraps a message the proxy forwarded and handles it under the first sender's address. The
// address in the packet is the proxy's, so using it for players or state would mix up all the
// clients behind the proxy.
void NetworkManager::HandleRelayedMessage(NetKit::Packet& packet)
{
    if (!IsFromConfiguredProxy(packet, kNetProxyRelayedMessage, "a relayed message"))
        return;
    // At least one byte must follow the 7-byte header, so the shortest packet that passes has 8
    // bytes. This check also covers the address read below, whose result is therefore not tested.
    if (packet.length <= kRelayedMessageOffset)
        return Refuse(kNetProxyRelayedMessage, packet.systemAddress, "a relayed message shorter than its header");
    uint32_t innerOffset = kRelayedMessageOffset;
    int inner = packet.data[innerOffset];
    if (inner == NetKit::kIdTimestamp)
    {
        if (packet.length <= kRelayedTimestampedIdOffset)
            return Refuse(kNetProxyRelayedMessage, packet.systemAddress, "a time-stamped relayed message cut short");
        // Only the id used by the switch is taken from behind the stamp. innerOffset stays at 7,
        // so the procedure and state handlers still receive the message with its time stamp.
        inner = packet.data[kRelayedTimestampedIdOffset];
    }
    m_ScratchStream = NetKit::BitStream(packet.data, packet.length, true);
    m_ScratchStream.IgnoreBytes(1);
    NetKit::SystemAddress firstSender;
    ReadAddress(m_ScratchStream, firstSender);
    switch (inner)
    {
    case NetKit::kIdRemoteProcedureCall:
        if (const char* error =
                m_Peer->HandleRpcPacket(packet.data + innerOffset, packet.length - innerOffset, firstSender))
            ErrorLine("Error receiving proxy RPC: %s", error);
        break;
    case NetKit::kIdDisconnectionNotification:
        // The line is logged before the removal because GetPlayerIDForAddress returns -1 once the
        // player is gone. The connection to the proxy stays open for the other clients.
        InfoLine("A proxied client has disconnected from this server. Player ID %d, IP %s",
                 GetPlayerIDForAddress(firstSender), firstSender.ToString().c_str());
        RemovePlayer(firstSender);
        break;
    case kNetStateUpdate:
    case kNetInitialState:
        FullLine("State update from client %s, through proxy", firstSender.ToString().c_str());
        // The stream is rebuilt to begin at the inner message, so ReceiveState sees the same form
        // as in HandleStateMessage, where the stream begins at the packet's first byte.
        m_ScratchStream = NetKit::BitStream(packet.data + innerOffset, packet.length - innerOffset, true);
        ReceiveState(firstSender);
        break;
    case kNetRequestInit: {
        int32_t proxyVersion = 0;
        // After the address the stream stands at the inner id. Skipping that byte and reading the
        // proxy's version leaves it at the client's protocol version, as RegisterNewClient
        // requires.
        m_ScratchStream.IgnoreBytes(1);
        if (!m_ScratchStream.Read(proxyVersion))
            return Refuse(kNetProxyRelayedMessage, packet.systemAddress, "a relayed request without its version");
        FullLine("Proxy version %d", proxyVersion);
        RegisterNewClient(packet, firstSender);
        break;
    }
    default: ErrorLine("Unhandled relayed message %d from %s", inner, packet.systemAddress.ToString().c_str()); break;
    }
}

// Finishes what the server began in HandleConnectionAccepted. A port other than 0 is the relay's
// port and is kept; 0 means the proxy had none to give. Scripts get the same message either way
// and tell the cases apart by its value, -2 or -1.
void NetworkManager::HandleProxyAnswer(NetKit::Packet& packet)
{
    if (!IsFromConfiguredProxy(packet, kNetProxyServerInit, "a relay answer"))
        return;
    m_ScratchStream = NetKit::BitStream(packet.data, packet.length, true);
    m_ScratchStream.IgnoreBytes(1);
    int32_t version = 0;
    uint16_t port = 0;
    if (!m_ScratchStream.Read(version) || !m_ScratchStream.Read(port))
        return Refuse(kNetProxyServerInit, packet.systemAddress, "a truncated relay answer");
    FullLine("Proxy version %d", version);
    if (port != 0)
    {
        m_RelayPort = port;
        FullLine("Successfully initialized relay service from proxy server. Using port %u.", unsigned(port));
        SendScriptMessage(kOnServerInitialized, -2);
        return;
    }
    FullLine("Failed to initialize relay service from proxy server. No available ports reported.");
    SendScriptMessage(kOnServerInitialized, -1);
}

// --- NAT punch-through -------------------------------------------------------------------------

void NetworkManager::PingInternalTargets(const std::vector<NetKit::SystemAddress>& targets)
{
    // A new round replaces the targets of the previous one. Only targets whose ping could be sent
    // are kept, because HandlePong accepts answers from this list alone.
    m_InternalPingTargets.clear();
    for (NetKit::SystemAddress target : targets)
    {
        const std::string host = target.ToString(false);
        if (m_Peer->Ping(host.c_str(), target.port))
            m_InternalPingTargets.push_back(target);
    }
    // With no target pinged there is nothing to wait for, and CheckInternalPongTimeout stays
    // quiet. Otherwise the time taken on the next line starts its limit.
    m_WaitingForInternalPong = m_InternalPingTargets.empty() ? 0 : 1;
    m_InternalPingTime = WallClockSeconds();
}

// The first pinged target to answer wins. The wait is ended before connecting, so later pongs are
// logged and otherwise ignored. A pong from a system outside the list is refused and the wait goes
// on.
void NetworkManager::HandlePong(NetKit::Packet& packet)
{
    const NetKit::SystemAddress sender = packet.systemAddress;
    ReportMessage(Format("Received pong from %s", sender.ToString().c_str()), 0, "", __LINE__, kModeLog, 0);
    if (!m_WaitingForInternalPong)
        return;
    if (std::find(m_InternalPingTargets.begin(), m_InternalPingTargets.end(), sender) == m_InternalPingTargets.end())
        return Refuse(NetKit::kIdPong, sender, "a pong from a system that was not pinged");
    m_WaitingForInternalPong = 0;
    m_InternalPingTargets.clear();
    const std::string host = sender.ToString(false);
    // Connect also switches NAT use off, which suits a target that answered directly on its
    // internal address.
    Connect(host.c_str(), sender.port, m_ServerPassword.c_str());
}

// The failures return inside the switch; what leaves it through the default is the success result,
// whose second byte tells which side this system was on.
void NetworkManager::HandleNatResult(NetKit::Packet& packet, int identifier)
{
    NetKit::BitStream stream(packet.data, packet.length, false);
    stream.IgnoreBytes(1);
    const NetKit::SystemAddress sender = packet.systemAddress;
    switch (identifier)
    {
    case NetKit::kIdNatTargetNotConnected:
    case NetKit::kIdNatTargetConnectionLost: {
        NetKit::Guid target;
        if (!stream.Read(target.g))
            return Refuse(identifier, sender, "a punch-through result without its GUID");
        if (identifier == NetKit::kIdNatTargetNotConnected)
            ReportMessage(Format("NAT target %s not connected to NAT facilitator %s\n", target.ToString().c_str(),
                                 sender.ToString().c_str()),
                          0, "", __LINE__, kModeError, 0);
        else
            ReportMessage(Format("Connection to target %s lost\n", target.ToString().c_str()), 0, "", __LINE__,
                          kModeError, 0);
        // Scripts receive the packet's id as the error value, so they can tell the two causes
        // apart.
        SendScriptMessage(kOnFailedToConnect, identifier);
        return;
    }
    case NetKit::kIdNatPunchthroughFailed: {
        bool initiated = false;
        // Only the side that started the attempt tells scripts of a failed connection. The other
        // side just logs, and a record too short to hold the flag is treated as the receiving
        // side.
        if (stream.Read(initiated) && initiated)
        {
            ReportMessage(
                Format("Initiating NAT punchthrough attempt to target %s failed\n", packet.guid.ToString().c_str()), 0,
                "", __LINE__, kModeError, 0);
            SendScriptMessage(kOnFailedToConnect, identifier);
        }
        else
            ReportMessage(
                Format("Receiving NAT punchthrough attempt from target %s failed\n", packet.guid.ToString().c_str()), 0,
                "", __LINE__, kModeError, 0);
        return;
    }
    default: break;
    }
    if (packet.length < 2)
        return Refuse(identifier, sender, "a punch-through result without its side");
    // 0 marks the accepting side, which has nothing more to do because the other system will
    // connect to it. The length test above makes this byte readable.
    if (packet.data[1] == 0)
    {
        InfoLine("Successfully accepted NAT punchthrough connection from %s\n", sender.ToString().c_str());
        return;
    }
    InfoLine("Successfully performed NAT punchthrough to %s\n", sender.ToString().c_str());
    m_ServerAddress = sender;
    const std::string host = sender.ToString();
    // This calls the peer directly: NetworkManager::Connect would clear m_UseNAT and detach the
    // NAT plug-in. When the server accepts, HandleConnectionAccepted sends the initialisation
    // request.
    if (!m_Peer->Connect(host.c_str(), sender.port, m_ServerPassword.c_str(), int(m_ServerPassword.size()),
                         kConnectAttempts, kConnectIntervalMs))
        ReportMessage("Failed to connect. This is caused by an incorrect parameters, internal error or too many "
                      "existing connections.",
                      0, "", __LINE__, kModeError, 0);
}
