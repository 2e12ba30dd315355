// The network manager's life cycle, its frame, the packet switch, players,
// disconnection, the send pass and its log lines. The handshake lives in
// NetworkHandshake.cpp, the engine's remote procedures in NetworkRPCs.cpp,
// the state reader in NetworkStateReceive.cpp.
//
// Sections: stored form and life cycle · the frame · the packet switch ·
// players and disconnection · log lines.

#include "Runtime/OnlineServices/Networking/NetworkManager.h"

#include <algorithm>
#include <cstdarg>

#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectMessages.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifiers.h"
#include "Runtime/OnlineServices/Networking/NetworkRPCs.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Time/TimeManager.h"

OMBRA_BIND_OBJECT_CLASS(NetworkManager, nullptr, nullptr, nullptr);
OMBRA_INSTANTIATE_TRANSFER(NetworkManager);

bool StoredGUIDLess(const StoredGUID& a, const StoredGUID& b)
{
    for (int i = 0; i < 4; ++i)
        if (a.data[i] != b.data[i])
            return a.data[i] < b.data[i];
    return false;
}

namespace
{
bool EntryLess(const NetworkManager::PrefabEntry& a, const NetworkManager::PrefabEntry& b)
{
    return StoredGUIDLess(a.first, b.first);
}

// Address 0 with a port: "the default host", resolved or set before use.
NetKit::SystemAddress DefaultAddress(uint16_t port)
{
    NetKit::SystemAddress address;
    address.binaryAddress = 0;
    address.port = port;
    return address;
}

// A time-stamped message names itself after its 8-byte time stamp.
constexpr uint32_t kTimestampedIdOffset = 9;
}  // namespace

// --- stored form and life cycle ----------------------------------------------------------------

NetworkManager::NetworkManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    m_ViewIDAllocator.Clear(NetworkViewIDAllocator::kDefaultBatchSize, NetworkViewIDAllocator::kDefaultMinimumAvailable,
                            0, -1);
    m_Peer = NetKit::CreatePeer();
    m_ReceiveEnabled = 1;
    RegisterNetworkRPCs(*m_Peer, *this);
    m_Peer->SetOccasionalPing(true);
    m_UseNAT = 0;
    m_MinimumAllocatableViewIDs = NetworkViewIDAllocator::kDefaultMinimumAvailable;
    Disconnect(0, true);
    m_FacilitatorAddress = DefaultAddress(kDefaultFacilitatorPort);
    m_ConnectionTesterAddress = DefaultAddress(kDefaultConnectionTesterPort);
    m_ProxyAddress = DefaultAddress(kDefaultProxyPort);
}

NetworkManager::~NetworkManager()
{
    if (m_Peer != nullptr)
        NetKit::DestroyPeer(m_Peer);
}

void NetworkManager::CleanupBeforeDestroy()
{
    if (m_Peer != nullptr)
    {
        // The plug-in belongs to this manager: the peer must not keep it.
        if (m_NATClient.AttachedPeer() == m_Peer)
            m_Peer->DetachPlugin(&m_NATClient);
        NetKit::DestroyPeer(m_Peer);
        m_Peer = nullptr;
    }
    Super::CleanupBeforeDestroy();
}

void NetworkManager::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    RebuildPrefabToAsset();
}

void NetworkManager::Reset()
{
    Super::Reset();
    m_DebugLevel = 0;
    m_Sendrate = kDefaultSendrate;
    m_AssetToPrefab.entries.clear();
}

void NetworkManager::NormalizePrefabMap()
{
    std::vector<PrefabEntry>& entries = m_AssetToPrefab.entries;
    std::stable_sort(entries.begin(), entries.end(), &EntryLess);
    // Of equal keys the first read stays: the stable sort kept their order.
    auto same = [](const PrefabEntry& a, const PrefabEntry& b) { return a.first == b.first; };
    entries.erase(std::unique(entries.begin(), entries.end(), same), entries.end());
}

void NetworkManager::RebuildPrefabToAsset()
{
    m_PrefabToAsset.clear();
    for (const PrefabEntry& entry : m_AssetToPrefab.entries)
        m_PrefabToAsset[entry.second.GetInstanceID()] = entry.first;
}

const PPtr<GameObject>* NetworkManager::FindPrefab(const StoredGUID& guid) const
{
    const std::vector<PrefabEntry>& entries = m_AssetToPrefab.entries;
    PrefabEntry key;
    key.first = guid;
    auto found = std::lower_bound(entries.begin(), entries.end(), key, &EntryLess);
    return found != entries.end() && found->first == guid ? &found->second : nullptr;
}

void NetworkManager::AddPrefab(const StoredGUID& guid, PPtr<GameObject> prefab)
{
    std::vector<PrefabEntry>& entries = m_AssetToPrefab.entries;
    PrefabEntry entry;
    entry.first = guid;
    entry.second = prefab;
    auto position = std::lower_bound(entries.begin(), entries.end(), entry, &EntryLess);
    if (position != entries.end() && position->first == guid)
        return;
    entries.insert(position, entry);
    RebuildPrefabToAsset();
}

// --- the frame ---------------------------------------------------------------------------------

void NetworkManager::TakeNextPacket()
{
    m_Packet = m_ReceiveEnabled ? m_Peer->Receive() : nullptr;
}

double NetworkManager::WallClockSeconds() const
{
    return double(NetKit::GetTime()) / 1000.0;
}

void NetworkManager::CheckInternalPongTimeout()
{
    if (!m_WaitingForInternalPong || WallClockSeconds() - m_InternalPingTime < kInternalPongTimeout)
        return;
    m_WaitingForInternalPong = 0;
    m_InternalPingTargets.clear();
    ErrorLine("Unable to connect internally to NAT target(s), no response.");
    SendScriptMessage(kOnFailedToConnect, -5);
}

void NetworkManager::NetworkUpdate()
{
    ASSERT_MAIN_THREAD();
    if (m_Peer == nullptr)
        return;
    m_Packet = nullptr;
    TakeNextPacket();
    CheckInternalPongTimeout();
    while (m_Packet != nullptr)
    {
        NetKit::Packet& packet = *m_Packet;
        int identifier = packet.length > 0 ? packet.data[0] : -1;
        if (identifier == NetKit::kIdTimestamp && packet.length > kTimestampedIdOffset)
            identifier = packet.data[kTimestampedIdOffset];
        if (identifier >= 0)
            HandlePacket(packet, identifier);
        m_Peer->DeallocatePacket(m_Packet);
        m_Packet = nullptr;
        TakeNextPacket();
    }
    if (m_Peer->IsActive())
    {
        SendStatePass();
        NetKit::Sleep(0);
    }
}

void NetworkManager::SendStatePass()
{
    const TimeManager* time = GetTimeManagerPtr();
    const float now = float(time != nullptr ? time->GetRealtimeSinceStartup() : GetTimeSinceStartup());
    if (!(now > m_LastSendTime + 1.0f / m_Sendrate) || m_Players.empty())
        return;
    // Network views register in the synchronised list; this program has no
    // view component, so a pass sends no state and only moves the clock.
    m_LastSendTime = now;
}

void NetworkManager::NetworkShutdown()
{
    const InputManager* input = GetInputManagerPtr();
    if (input == nullptr || !(input->GetShouldQuit() || input->GetShouldStopPlayer()))
        return;
    Disconnect(100, true);
    m_MinimumAllocatableViewIDs = NetworkViewIDAllocator::kDefaultMinimumAvailable;
    if (m_Peer != nullptr && m_NATClient.AttachedPeer() == m_Peer)
        m_Peer->DetachPlugin(&m_NATClient);
    m_FacilitatorAddress = DefaultAddress(kDefaultFacilitatorPort);
    m_ConnectionTesterAddress = DefaultAddress(kDefaultConnectionTesterPort);
    m_ConnectionTestStatus = -1;
    m_MaxConnections = 0;
    m_ProxyAddress = DefaultAddress(kDefaultProxyPort);
    m_UseProxy = 0;
    m_ProxyPassword.clear();
}

// --- the packet switch -------------------------------------------------------------------------

void NetworkManager::HandlePacket(NetKit::Packet& packet, int identifier)
{
    const core::string sender = packet.systemAddress.ToString().c_str();
    switch (identifier)
    {
    case NetKit::kIdConnectedPing: break;
    case NetKit::kIdRemoteProcedureCall: HandleRemoteProcedureCall(packet); break;
    case NetKit::kIdConnectionRequestAccepted: HandleConnectionAccepted(packet); break;
    case NetKit::kIdConnectionAttemptFailed:
        ReportMessage(
            Format("The connection request to %s failed. Are you sure the server can be connected to?", sender.c_str()),
            0, "", __LINE__, kModeError, 0);
        SendScriptMessage(kOnFailedToConnect, identifier);
        break;
    case NetKit::kIdAlreadyConnected:
        ErrorLine("Failed to connect to %s because this system is already connected. This can occur when the "
                  "network connection is disconnected too quickly for the remote system to receive the "
                  "disconnect notification, for example when using Network.Disconnect(0).",
                  sender.c_str());
        SendScriptMessage(kOnFailedToConnect, identifier);
        break;
    case NetKit::kIdNewIncomingConnection: HandleIncomingConnection(packet); break;
    case NetKit::kIdNoFreeIncomingConnections:
        ReportMessage("The system we attempted to connect to is not accepting new connections.", 0, "", __LINE__,
                      kModeError, 0);
        SendScriptMessage(kOnFailedToConnect, identifier);
        break;
    case NetKit::kIdDisconnectionNotification:
    case NetKit::kIdConnectionLost: HandleDisconnection(packet, identifier); break;
    case NetKit::kIdPublicKeyMismatch:
        ReportMessage("We preset an RSA public key which does not match what the system we connected to is using.", 0,
                      "", __LINE__, kModeError, 0);
        SendScriptMessage(kOnFailedToConnect, identifier);
        break;
    case NetKit::kIdConnectionBanned:
        ReportMessage("We are banned from the system we attempted to connect to.", 0, "", __LINE__, kModeError, 0);
        SendScriptMessage(kOnFailedToConnect, identifier);
        break;
    case NetKit::kIdInvalidPassword:
        ReportMessage(packet.systemAddress == m_ProxyAddress
                          ? "The proxy server is using a password and has refused our connection because we did "
                            "not set it correctly."
                          : "The remote system is using a password and has refused our connection because we did "
                            "not set the correct password.",
                      0, "", __LINE__, kModeError, 0);
        SendScriptMessage(kOnFailedToConnect, identifier);
        break;
    case NetKit::kIdModifiedPacket:
        ReportMessage("A packet has been tampered with in transit.", 0, "", __LINE__, kModeError, 0);
        break;
    case NetKit::kIdPong: HandlePong(packet); break;
    case NetKit::kIdNatTargetNotConnected:
    case NetKit::kIdNatTargetConnectionLost:
    case NetKit::kIdNatPunchthroughFailed:
    case NetKit::kIdNatPunchthroughSucceeded: HandleNatResult(packet, identifier); break;
    case kNetStateUpdate:
    case kNetInitialState: HandleStateMessage(packet); break;
    case kNetClientInit: HandleClientInit(packet); break;
    case kNetRemoveRPCs: HandleRemoveRPCs(packet); break;
    case kNetRequestInit: HandleRequestInit(packet); break;
    case kNetProxyRelayedMessage: HandleRelayedMessage(packet); break;
    case kNetProxyServerInit: HandleProxyAnswer(packet); break;
    default: ErrorLine("Unhandled message %d from %s", identifier, sender.c_str()); break;
    }
}

void NetworkManager::HandleRemoteProcedureCall(NetKit::Packet& packet)
{
    if (const char* error = m_Peer->HandleRpcPacket(packet.data, packet.length, packet.systemAddress))
        ErrorLine("%s", error);
}

void NetworkManager::HandleStateMessage(NetKit::Packet& packet)
{
    m_ScratchStream = NetKit::BitStream(packet.data, packet.length, true);
    ReceiveState(packet.systemAddress);
}

void NetworkManager::HandleIncomingConnection(NetKit::Packet& packet)
{
    if (packet.systemAddress == m_ConnectionTesterAddress)
    {
        // The tester reached this system directly.
        m_ConnectionTestStatus = 2;
        return;
    }
    if (m_PeerType == kNetworkServer)
    {
        InfoLine("New connection established (%s)", packet.systemAddress.ToString().c_str());
        return;
    }
    m_Peer->CloseConnection(packet.systemAddress, true, 0, NetKit::kLowPriority);
    ErrorLine("New incoming connection but not a server.");
}

// --- players and disconnection -----------------------------------------------------------------

void NetworkManager::HandleDisconnection(NetKit::Packet& packet, int identifier)
{
    const NetKit::SystemAddress from = packet.systemAddress;
    const bool isServer = m_PeerType == kNetworkServer;
    if (isServer && (from == m_OldMasterServerAddress || from == m_OldFacilitatorAddress))
        return;
    if (from == m_ConnectionTesterAddress)
        return;
    if (isServer && from == m_FacilitatorAddress)
    {
        const std::string host = m_FacilitatorAddress.ToString(false);
        if (m_Peer->Connect(host.c_str(), m_FacilitatorAddress.port, "", 0, kConnectAttempts, kConnectIntervalMs))
            ReportMessage("Connection lost to NAT facilitator, reconnecting.\n", 0, "", __LINE__, kModeLog, 0);
        else
            ReportMessage(
                Format("Failed to reconnect to NAT facilitator at %s\n", m_FacilitatorAddress.ToString().c_str()), 0,
                "", __LINE__, kModeError, 0);
        return;
    }
    if (from == m_ProxyAddress)
    {
        FullLine("Lost connection to proxy server at %s", from.ToString().c_str());
        if (m_PeerType == kNetworkClient)
            SendScriptMessage(kOnDisconnectedFromServer, identifier);
        return;
    }
    if (isServer)
    {
        InfoLine("A client has disconnected from this server. Player ID %d, IP %s", GetPlayerIDForAddress(from),
                 from.ToString().c_str());
        RemovePlayer(from);
        return;
    }
    if (m_PeerType == kNetworkClient)
    {
        ReportMessage("The server has disconnected from the client. Most likely the server has shut down.", 0, "",
                      __LINE__, kModeLog, 0);
        SendScriptMessage(kOnDisconnectedFromServer, identifier);
        m_PeerType = kNetworkDisconnected;
        m_Players.clear();
    }
}

void NetworkManager::RemovePlayer(NetKit::SystemAddress address)
{
    auto found = std::find_if(m_Players.begin(), m_Players.end(),
                              [&](const NetworkPlayer& player) { return player.address == address; });
    if (found == m_Players.end())
    {
        ReportMessage("A client which was not in the connected player list disconnected. ???", 0, "", __LINE__,
                      kModeError, 0);
        return;
    }
    found->disconnected = 1;
    SendScriptMessage(kOnPlayerDisconnected, found->playerID);
    const size_t scope = size_t(found->scopeIndex);
    if (scope < m_UsedScopeIndexes.size())
        m_UsedScopeIndexes[scope] = false;
    m_Players.erase(found);
}

void NetworkManager::Disconnect(int timeoutMs, bool fullReset)
{
    // The master-server client's own clean-up belongs here once it exists.
    if (m_Peer != nullptr)
        m_Peer->Shutdown(unsigned(std::max(timeoutMs, 0)), 0, NetKit::kLowPriority);
    if (m_PeerType == kNetworkServer || m_PeerType == kNetworkClient)
        SendScriptMessage(kOnDisconnectedFromServer, NetKit::kIdDisconnectionNotification);
    if (!fullReset)
        return;
    if (m_Peer != nullptr)
        m_Peer->SetIncomingPassword("", 0);
    m_Players.clear();
    m_PeerType = kNetworkDisconnected;
    m_ReceiveEnabled = 1;
    m_SendingGroups = 0;
    m_RPCBuffer.clear();
    m_ServerAddress = NetKit::kUnassignedSystemAddress;
    m_ServerPassword.clear();
    m_PlayerID = -1;
    m_HighestPlayerID = 0;
    m_LastSendTime = -1.0f;
    m_WaitingForInternalPong = 0;
    m_InternalPingTargets.clear();
    m_UsedScopeIndexes.clear();
}

int32_t NetworkManager::GetPlayerIDForAddress(NetKit::SystemAddress address) const
{
    for (const NetworkPlayer& player : m_Players)
        if (player.address == address)
            return player.playerID;
    return -1;
}

NetworkPlayer* NetworkManager::FindPlayer(NetKit::SystemAddress address)
{
    for (NetworkPlayer& player : m_Players)
        if (player.address == address)
            return &player;
    return nullptr;
}

bool NetworkManager::MaySend(int32_t group, NetKit::SystemAddress address) const
{
    for (const NetworkPlayer& player : m_Players)
        if (player.address == address)
            return group >= 0 && group < 32 && (uint32_t(player.sendGroups) >> group & 1u) != 0;
    InfoLine("NetworkPlayer instance not found for address %s, probably not connected", address.ToString().c_str());
    return false;
}

uint16_t NetworkManager::GetListenPort() const
{
    return m_Peer != nullptr && m_Peer->IsActive() ? m_Peer->GetInternalID().port : 0;
}

bool NetworkManager::IsPasswordProtected() const
{
    if (m_Peer == nullptr)
        return false;
    char first[1] = {};
    int length = int(sizeof first);
    m_Peer->GetIncomingPassword(first, &length);
    return length > 0;
}

void NetworkManager::SetUseNAT(bool use)
{
    m_UseNAT = use ? 1 : 0;
    if (m_Peer == nullptr)
        return;
    const bool attached = m_NATClient.AttachedPeer() == m_Peer;
    if (use && !attached)
        m_Peer->AttachPlugin(&m_NATClient);
    else if (!use && attached)
        m_Peer->DetachPlugin(&m_NATClient);
}

int32_t NetworkManager::AcquireScopeIndex()
{
    for (size_t i = 0; i < m_UsedScopeIndexes.size(); ++i)
        if (!m_UsedScopeIndexes[i])
        {
            m_UsedScopeIndexes[i] = true;
            return int32_t(i);
        }
    m_UsedScopeIndexes.push_back(true);
    return int32_t(m_UsedScopeIndexes.size() - 1);
}

// --- log lines ---------------------------------------------------------------------------------

void NetworkManager::ErrorLine(const char* format, ...) const
{
    va_list arguments;
    va_start(arguments, format);
    const core::string line = VFormat(format, arguments);
    va_end(arguments);
    ReportMessage(line, 0, "", __LINE__, kModeError, 0);
}

void NetworkManager::InfoLine(const char* format, ...) const
{
    if (m_DebugLevel < 1)
        return;
    va_list arguments;
    va_start(arguments, format);
    const core::string line = VFormat(format, arguments);
    va_end(arguments);
    ReportMessage(line, 0, "", __LINE__, kModeLog, 0);
}

void NetworkManager::FullLine(const char* format, ...) const
{
    if (m_DebugLevel < 2)
        return;
    va_list arguments;
    va_start(arguments, format);
    const core::string line = VFormat(format, arguments);
    va_end(arguments);
    ReportMessage(line, 0, "", __LINE__, kModeLog, 0);
}

void NetworkManager::Refuse(int identifier, NetKit::SystemAddress sender, const char* reason) const
{
    ErrorLine("Refused network message %d from %s: %s", identifier, sender.ToString().c_str(), reason);
}

void NetworkManager::SendScriptMessage(const ObjectMessage& message, int32_t value) const
{
    MessageData data(message.parameterType, value);
    SendMessageToAllGameObjects(message, message.parameterType != nullptr ? &data : nullptr);
}

NetworkManager* GetNetworkManagerPtr()
{
    return static_cast<NetworkManager*>(GetGameManagerPtr(ManagerIndex::NetworkManager));
}
