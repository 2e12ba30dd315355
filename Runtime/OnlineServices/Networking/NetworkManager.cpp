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
#include "Runtime/OnlineServices/Networking/ConnectionTester.h"
#include "Runtime/OnlineServices/Networking/MasterServerInterface.h"
#include "Runtime/OnlineServices/Networking/NetworkPing.h"
#include "Runtime/OnlineServices/Networking/NetworkRPCs.h"
#include "Runtime/OnlineServices/Networking/NetworkScriptBitStream.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Time/TimeManager.h"

OMBRA_BIND_OBJECT_CLASS(NetworkManager, nullptr, nullptr, nullptr);
OMBRA_INSTANTIATE_TRANSFER(NetworkManager);

// Compares the four words from index 0, and the first that differs decides: {1, 9, 0, 0} comes
// before {2, 0, 0, 0}. Equal GUIDs give false, as the sort and the binary searches require. A
// change of order here needs the prefab table sorted again.
bool StoredGUIDLess(const StoredGUID& a, const StoredGUID& b)
{
    for (int i = 0; i < 4; ++i)
        if (a.data[i] != b.data[i])
            return a.data[i] < b.data[i];
    return false;
}

namespace
{
// Looks at the key only, so FindPrefab can search with an entry whose prefab is left unset.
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
    m_PingThread.SetName("NetworkPing");
    RegisterNetworkBitStreamCalls();
    m_ReceiveEnabled = 1;
    RegisterNetworkRPCs(*m_Peer, *this);
    m_Peer->SetOccasionalPing(true);
    m_UseNAT = 0;
    m_MinimumAllocatableViewIDs = NetworkViewIDAllocator::kDefaultMinimumAvailable;
    // The full reset that ends a session also gives the session fields their starting values, so
    // the two cannot drift apart. It does not touch the facilitator, tester and proxy addresses,
    // which are set after it.
    Disconnect(0, true);
    m_FacilitatorAddress = DefaultAddress(kDefaultFacilitatorPort);
    m_ConnectionTesterAddress = DefaultAddress(kDefaultConnectionTesterPort);
    m_ProxyAddress = DefaultAddress(kDefaultProxyPort);
}

// Waits for a running ping before the thread object goes away. The peer is destroyed here only if
// CleanupBeforeDestroy has not already done so and cleared the pointer.
NetworkManager::~NetworkManager()
{
    m_PingThread.WaitForExit();
    ReleaseQueuedPings();
    m_ConnectionTester.reset();
    if (m_Peer != nullptr)
        NetKit::DestroyPeer(m_Peer);
}

void NetworkManager::CleanupBeforeDestroy()
{
    ReleaseQueuedPings();
    // These lists hold plain pointers. Clearing them forgets the views without deleting them.
    m_SyncedViews.clear();
    m_UnsyncedViews.clear();
    m_AllViews.clear();
    if (m_Peer != nullptr)
    {
        // The plug-in belongs to this manager: the peer must not keep it.
        if (m_NATClient.AttachedPeer() == m_Peer)
            m_Peer->DetachPlugin(&m_NATClient);
        NetKit::DestroyPeer(m_Peer);
        // The null tells the destructor that the peer is already gone, and NetworkUpdate returns
        // at once when it sees it.
        m_Peer = nullptr;
    }
    Super::CleanupBeforeDestroy();
}

void NetworkManager::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    // m_PrefabToAsset is derived from m_AssetToPrefab, so it is built again once the loaded table
    // is in place.
    RebuildPrefabToAsset();
}

// Resets settings and the prefab table only. The state of a running session is cleared by
// Disconnect.
void NetworkManager::Reset()
{
    Super::Reset();
    m_DebugLevel = 0;
    m_Sendrate = kDefaultSendrate;
    m_AssetToPrefab.entries.clear();
}

// Brings the table into the form that FindPrefab and AddPrefab rely on for their binary searches:
// sorted by GUID, each GUID once. Keys read as B, A, A become A, A, B and then A, B. The sort must
// come first, because std::unique removes only neighbours.
void NetworkManager::NormalizePrefabMap()
{
    std::vector<PrefabEntry>& entries = m_AssetToPrefab.entries;
    std::stable_sort(entries.begin(), entries.end(), &EntryLess);
    // Of equal keys the first read stays: the stable sort kept their order.
    auto same = [](const PrefabEntry& a, const PrefabEntry& b) { return a.first == b.first; };
    entries.erase(std::unique(entries.begin(), entries.end(), same), entries.end());
}

// Builds the reverse map from scratch. If two GUIDs name the same prefab, the later one in table
// order overwrites the earlier.
void NetworkManager::RebuildPrefabToAsset()
{
    m_PrefabToAsset.clear();
    for (const PrefabEntry& entry : m_AssetToPrefab.entries)
        m_PrefabToAsset[entry.second.GetInstanceID()] = entry.first;
}

// lower_bound returns the first entry not less than the key, which may be a different GUID, hence
// the equality test. The result points into the table's vector, so do not hold it across AddPrefab
// or NormalizePrefabMap.
const PPtr<GameObject>* NetworkManager::FindPrefab(const StoredGUID& guid) const
{
    const std::vector<PrefabEntry>& entries = m_AssetToPrefab.entries;
    PrefabEntry key;
    key.first = guid;
    auto found = std::lower_bound(entries.begin(), entries.end(), key, &EntryLess);
    return found != entries.end() && found->first == guid ? &found->second : nullptr;
}

// A GUID already in the table keeps its prefab and the new one is ignored. Inserting at the
// lower_bound position keeps the table sorted without another sort.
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
    // While receiving is disabled no packet is taken from the peer, which also ends the loop in
    // NetworkUpdate. A handler that changes the flag therefore takes effect from the next packet
    // on.
    m_Packet = m_ReceiveEnabled ? m_Peer->Receive() : nullptr;
}

// The value is the kit's millisecond clock in seconds: 1500 gives 1.5. PingInternalTargets and the
// timeout check must both use it, since one subtracts the other's time.
double NetworkManager::WallClockSeconds() const
{
    return double(NetKit::GetTime()) / 1000.0;
}

// Fires once per round, as soon as the limit is reached, because it clears the flag it tests.
// Scripts see it as a failed connection with the value -5.
void NetworkManager::CheckInternalPongTimeout()
{
    if (!m_WaitingForInternalPong || WallClockSeconds() - m_InternalPingTime < kInternalPongTimeout)
        return;
    m_WaitingForInternalPong = 0;
    m_InternalPingTargets.clear();
    ErrorLine("Unable to connect internally to NAT target(s), no response.");
    SendScriptMessage(kOnFailedToConnect, -5);
}

// Runs one network frame: timeouts and tests first, then each waiting packet, then outgoing state,
// so that what is sent reflects what has just arrived. A pong that comes in the frame in which the
// wait expires is too late, because the timeout is checked before the packets are handled.
void NetworkManager::NetworkUpdate()
{
    ASSERT_MAIN_THREAD();
    if (m_Peer == nullptr)
        return;
    m_Packet = nullptr;
    TakeNextPacket();
    CheckInternalPongTimeout();
    if (m_ConnectionTester != nullptr)
        m_ConnectionTestStatus = m_ConnectionTester->Update();
    if (!m_PingQueue.empty())
        UpdatePings();
    MasterServerInterface* master = m_Packet != nullptr ? GetMasterServerInterfacePtr() : nullptr;
    while (m_Packet != nullptr)
    {
        NetKit::Packet& packet = *m_Packet;
        // An empty packet gets -1, which HandlePacket is not called for. It is still released like
        // the others.
        int identifier = packet.length > 0 ? packet.data[0] : -1;
        // A time-stamped packet needs at least 10 bytes to have an id at byte 9. A shorter one
        // keeps the time-stamp id and ends in the unhandled-message line of HandlePacket.
        if (identifier == NetKit::kIdTimestamp && packet.length > kTimestampedIdOffset)
            identifier = packet.data[kTimestampedIdOffset];
        // The sender is tested before the id. Otherwise an accepted connection to the master
        // server would reach HandleConnectionAccepted, which would take the master server for a
        // game server.
        if (master != nullptr && packet.systemAddress == master->GetMasterServerAddress())
            master->HandleMasterServerPacket(packet);
        else if (identifier >= 0)
            HandlePacket(packet, identifier);
        // The packet goes back to the peer as soon as its handler returns, so a handler must not
        // keep pointers into its data.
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
    // The interval is 1 / m_Sendrate, about 0.067 s at a rate of 15. A rate of 0 makes it
    // infinite, so nothing is sent. Disconnect sets the last time to -1, so at a rate above 1 the
    // first pass after a reset need not wait.
    if (!(now > m_LastSendTime + 1.0f / m_Sendrate) || m_Players.empty())
        return;
    const bool isServer = m_PeerType == kNetworkServer;
    const NetKit::SystemAddress own = m_Peer->GetInternalID();
    // A send may unregister nothing, but a script's serializer may: walk a copy.
    const std::vector<NetworkViewState*> views = m_SyncedViews;
    for (NetworkViewState* view : views)
    {
        // The range is tested first because shifting a 32-bit value by 32 or more, or by a
        // negative count, is undefined. Each bit of m_SendingGroups enables one group: a mask of 5
        // lets groups 0 and 2 through.
        if (view->group < 0 || view->group > 31 || (uint32_t(m_SendingGroups) >> view->group & 1u) == 0)
            continue;
        // A server sends every view that passed the group test, whoever owns it, and so passes one
        // client's state on to others. A client sends only the views it owns, and only to the
        // server.
        if (isServer)
            SendState(*view, view->owner, true);
        else if (view->owner == own)
            SendState(*view, m_ServerAddress, false);
    }
    // The time of this pass is stored rather than the previous time plus one interval, so a long
    // frame is not followed by a burst of passes to catch up.
    m_LastSendTime = now;
}

// --- connection tester and ping ----------------------------------------------------------------

void NetworkManager::TestConnection(bool natTypeDetection)
{
    // The old tester is destroyed before the new one is made, so two do not run at once. Reading
    // the status straight after Begin replaces the result of the previous test.
    m_ConnectionTester.reset();
    m_ConnectionTester = std::make_unique<ConnectionTester>(*this, m_ConnectionTesterAddress);
    m_ConnectionTester->Begin(natTypeDetection ? ConnectionTester::kNatTypeDetection : ConnectionTester::kServiceTest);
    m_ConnectionTestStatus = m_ConnectionTester->GetStatus();
}

// The reference taken here belongs to the queue. It passes to the ping thread in UpdatePings, or
// is dropped by ReleaseQueuedPings if the ping has not started by then.
PingRecord* NetworkManager::QueuePing(const char* address)
{
    PingRecord* record = NewPingRecord(address);
    AcquirePingRecord(record);
    m_PingQueue.push_back(record);
    return record;
}

// Starts at most one ping per call and only when the previous one has finished, so pings run one
// after another. The queue must not be empty, which NetworkUpdate checks before calling.
void NetworkManager::UpdatePings()
{
    if (m_PingThread.IsRunning())
        return;
    // The thread has stopped running, but it must still be waited for before the same thread
    // object is started again.
    m_PingThread.WaitForExit();
    // The thread takes over the queue's reference.
    m_PingThread.Run(&PingRoutine, m_PingQueue.front(), 0, 2);
    m_PingQueue.pop_front();
}

// Touches only pings that have not started. The record of a running ping has left the queue and
// its reference belongs to the thread.
void NetworkManager::ReleaseQueuedPings()
{
    for (PingRecord* record : m_PingQueue)
        ReleasePingRecord(record);
    m_PingQueue.clear();
}

// Acts only when the application is quitting or the player is being stopped; in other cases, or
// without an input manager, the session goes on. After the full disconnect it restores what
// Disconnect leaves alone, such as the service addresses and the proxy settings.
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
    m_ConnectionTester.reset();
    m_ConnectionTestStatus = -1;
    m_MaxConnections = 0;
    // Blocks until a ping already under way has finished.
    m_PingThread.WaitForExit();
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
    // Listed without an action so that these pings do not reach the default case and log an error.
    case NetKit::kIdConnectedPing: break;
    case NetKit::kIdRemoteProcedureCall: HandleRemoteProcedureCall(packet); break;
    case NetKit::kIdConnectionRequestAccepted: HandleConnectionAccepted(packet); break;
    case NetKit::kIdConnectionAttemptFailed:
        ReportMessage(
            Format("The connection request to %s failed. Are you sure the server can be connected to?", sender.c_str()),
            0, "", __LINE__, kModeError, 0);
        // Scripts get the packet's id as the value, here and in the other failed-connection cases,
        // so they can tell the causes apart.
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
    // An orderly goodbye and a lost connection take the same path. The id is handed on because
    // scripts receive it as the reason.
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
        // The comparison with the proxy's address only chooses the wording; both cases are
        // reported to scripts in the same way.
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
    // A relayed packet is sorted a second time by its inner id, in a shorter switch of its own. A
    // message type that clients behind the proxy may send has to be added there too.
    case kNetProxyRelayedMessage: HandleRelayedMessage(packet); break;
    case kNetProxyServerInit: HandleProxyAnswer(packet); break;
    default: ErrorLine("Unhandled message %d from %s", identifier, sender.c_str()); break;
    }
}

// HandleRpcPacket returns null on success and otherwise an error text. The text is passed as an
// argument, not as the format, so a percent sign in it is not interpreted.
void NetworkManager::HandleRemoteProcedureCall(NetKit::Packet& packet)
{
    if (const char* error = m_Peer->HandleRpcPacket(packet.data, packet.length, packet.systemAddress))
        ErrorLine("%s", error);
}

void NetworkManager::HandleStateMessage(NetKit::Packet& packet)
{
    // The id byte is not skipped here, unlike in the initialisation handlers: ReceiveState expects
    // the message from its first byte, including a time stamp if there is one.
    m_ScratchStream = NetKit::BitStream(packet.data, packet.length, true);
    ReceiveState(packet.systemAddress);
}

void NetworkManager::HandleIncomingConnection(NetKit::Packet& packet)
{
    // Tested before the role, because a connection test may also run while this system is not a
    // server, and the tester's connection would then be closed as unwanted.
    if (packet.systemAddress == m_ConnectionTesterAddress)
    {
        // The tester reached this system directly.
        m_ConnectionTestStatus = 2;
        // Setting the status above would not last by itself: NetworkUpdate overwrites it with the
        // result of the tester's Update in the next frame, so the tester has to know as well.
        if (m_ConnectionTester != nullptr)
            m_ConnectionTester->ReachedDirectly();
        return;
    }
    // A new connection is not yet a player. The entry in m_Players is made by RegisterNewClient
    // when the initialisation request arrives.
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
    // When a service address is changed, the closed connection may still report its end. These
    // addresses were not players, so the event must not reach RemovePlayer, which would log an
    // unknown client. ChangeFacilitatorAddress is what records the old facilitator.
    if (isServer && (from == m_OldMasterServerAddress || from == m_OldFacilitatorAddress))
        return;
    if (from == m_ConnectionTesterAddress)
        return;
    // The facilitator, tester and proxy are dealt with before the general cases, since a server
    // would otherwise look for them among its players, and a client would take the loss for the
    // end of its session. A server wants to stay reachable through the facilitator and connects
    // again at once.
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
        // The player's number is looked up while the player is still listed; after RemovePlayer it
        // would be -1.
        InfoLine("A client has disconnected from this server. Player ID %d, IP %s", GetPlayerIDForAddress(from),
                 from.ToString().c_str());
        RemovePlayer(from);
        return;
    }
    // The service addresses have been ruled out, so what a client loses here is taken to be its
    // server.
    if (m_PeerType == kNetworkClient)
    {
        ReportMessage("The server has disconnected from the client. Most likely the server has shut down.", 0, "",
                      __LINE__, kModeLog, 0);
        // Scripts are told while the role and the player list are still in place, so a handler can
        // read them. Once the role is cleared, a later Disconnect does not send the message a
        // second time.
        SendScriptMessage(kOnDisconnectedFromServer, identifier);
        m_PeerType = kNetworkDisconnected;
        m_Players.clear();
    }
}

// The steps follow an order: the entry is marked, scripts are told while it is still in the list,
// its scope index is given back, and only then is it erased, since the earlier steps read it. An
// unknown address is logged and changes nothing.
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
    // The cast turns a negative index into a very large number, so the single comparison below
    // rejects both ends of the range.
    const size_t scope = size_t(found->scopeIndex);
    if (scope < m_UsedScopeIndexes.size())
        m_UsedScopeIndexes[scope] = false;
    m_Players.erase(found);
}

// Works at two levels. Without fullReset the peer is shut down and scripts are told, but players,
// role and buffered calls stay; with it the session state goes back to its starting values.
// Scripts are told before the reset, because the role decides whether there is anything to tell.
void NetworkManager::Disconnect(int timeoutMs, bool fullReset)
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        master->OnNetworkDisconnect();
    // A negative timeout counts as 0. Cast to unsigned directly, -1 would become a wait of about
    // 49 days.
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
    // No group is enabled, so SendStatePass sends no view until the mask is set again, as
    // HandleClientInit does for a client.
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
    // The byte count belongs to m_RPCBuffer, cleared above, and the two must be reset together.
    m_RPCBufferBytes = 0;
    // The views outlive the session. They forget who has received their initial state, so that it
    // can be sent afresh, and their owner's IP is cleared because it refers to a connection that
    // has ended.
    for (NetworkViewState* view : m_AllViews)
    {
        view->initialStateSent.clear();
        view->owner.binaryAddress = 0;
    }
}

// An address that is not in the list gives -1, which is also the value m_PlayerID has after a full
// reset.
int32_t NetworkManager::GetPlayerIDForAddress(NetKit::SystemAddress address) const
{
    for (const NetworkPlayer& player : m_Players)
        if (player.address == address)
            return player.playerID;
    return -1;
}

// The pointer refers to the entry inside m_Players, so use it before players are added or removed.
NetworkPlayer* NetworkManager::FindPlayer(NetKit::SystemAddress address)
{
    for (NetworkPlayer& player : m_Players)
        if (player.address == address)
            return &player;
    return nullptr;
}

// Checks the receiving player's own mask, not m_SendingGroups. With sendGroups equal to 2 only
// group 1 is allowed. Groups outside 0 to 31 are denied before the shift, and an unknown address
// is logged and denied.
bool NetworkManager::MaySend(int32_t group, NetKit::SystemAddress address) const
{
    for (const NetworkPlayer& player : m_Players)
        if (player.address == address)
            return group >= 0 && group < 32 && (uint32_t(player.sendGroups) >> group & 1u) != 0;
    InfoLine("NetworkPlayer instance not found for address %s, probably not connected", address.ToString().c_str());
    return false;
}

// 0 means there is no port because the peer is missing or not running.
uint16_t NetworkManager::GetListenPort() const
{
    return m_Peer != nullptr && m_Peer->IsActive() ? m_Peer->GetInternalID().port : 0;
}

bool NetworkManager::IsPasswordProtected() const
{
    if (m_Peer == nullptr)
        return false;
    char first[1] = {};
    // Goes in as the size of the buffer and is read back as the password's length. One byte is
    // enough because the text itself is not used.
    int length = int(sizeof first);
    m_Peer->GetIncomingPassword(first, &length);
    return length > 0;
}

void NetworkManager::SetUseNAT(bool use)
{
    // The choice is recorded even without a peer. The plug-in is attached or detached only when
    // its state differs, so repeating a call with the same value does nothing more.
    m_UseNAT = use ? 1 : 0;
    if (m_Peer == nullptr)
        return;
    const bool attached = m_NATClient.AttachedPeer() == m_Peer;
    if (use && !attached)
        m_Peer->AttachPlugin(&m_NATClient);
    else if (!use && attached)
        m_Peer->DetachPlugin(&m_NATClient);
}

// Moves to another facilitator and connects to it only if the old one was in use. Requires an
// existing peer, which is used without a test.
void NetworkManager::ChangeFacilitatorAddress(NetKit::SystemAddress address)
{
    // Whether the peer used the facilitator is asked before the close that
    // ends the connection.
    const bool wasConnected = m_Peer->IsConnected(m_FacilitatorAddress);
    m_Peer->CloseConnection(m_FacilitatorAddress, true, 0, NetKit::kLowPriority);
    // HandleDisconnection compares against this address to ignore the end of the connection closed
    // above.
    m_OldFacilitatorAddress = m_FacilitatorAddress;
    m_FacilitatorAddress = address;
    if (!wasConnected)
        return;
    const std::string host = address.ToString(false);
    if (!m_Peer->Connect(host.c_str(), address.port, "", 0, kConnectAttempts, kConnectIntervalMs))
        ErrorLine("Internal problem connecting to new facilitator address");
}

// --- log lines ---------------------------------------------------------------------------------

void NetworkManager::ErrorLine(const char* format, ...) const
{
    // Errors are written at every debug level; InfoLine needs level 1 and FullLine level 2.
    va_list arguments;
    va_start(arguments, format);
    const core::string line = VFormat(format, arguments);
    va_end(arguments);
    ReportMessage(line, 0, "", __LINE__, kModeError, 0);
}

void NetworkManager::InfoLine(const char* format, ...) const
{
    // Returns before formatting, so a disabled line costs little more than the call. The arguments
    // are still evaluated by the caller.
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

// Only writes the line. It neither closes the connection nor stops the handler, so callers leave
// by themselves, often with "return Refuse(...)", which is allowed because both functions return
// void.
void NetworkManager::Refuse(int identifier, NetKit::SystemAddress sender, const char* reason) const
{
    ErrorLine("Refused network message %d from %s: %s", identifier, sender.ToString().c_str(), reason);
}

// The value reaches scripts only if the message declares a parameter type; otherwise the message
// is sent without data and the value is dropped.
void NetworkManager::SendScriptMessage(const ObjectMessage& message, int32_t value) const
{
    MessageData data(message.parameterType, value);
    SendMessageToAllGameObjects(message, message.parameterType != nullptr ? &data : nullptr);
}

NetworkManager* GetNetworkManagerPtr()
{
    // The cast is unchecked, so it relies on this table entry holding a NetworkManager.
    return static_cast<NetworkManager*>(GetGameManagerPtr(ManagerIndex::NetworkManager));
}
