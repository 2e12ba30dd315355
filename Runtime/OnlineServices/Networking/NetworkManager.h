#pragma once
// NetworkManager: the engine's legacy high-level networking, entry 13 of the
// manager table, over one peer of the networking kit (Platform/NetKit).
//
// In this program no script starts a server or connects: the manager is
// loaded from "globalgamemanagers" with its stored settings and its update
// runs idle every frame (one receive on a peer that was never started, which
// gives nothing; no send, no sleep). Everything else runs once a peer has
// been started (by a server start or a client connection, which other code
// makes).
//
// Contract:
// - Stored form: "m_DebugLevel" (int), "m_Sendrate" (float) and
//   "m_AssetToPrefab", a "map" (type-tree flag 1) of "pair" ("first" a
//   "GUID", "second" a PPtr<GameObject>), entries in key order (the four
//   words compared in turn as unsigned values). A read keeps the first of
//   two entries with the same key. After loading, the reverse map (prefab
//   instance id to GUID) is rebuilt.
// - The peer is made at construction by the kit's factory (its default back
//   end: the null one in the player), with the manager's four remote
//   procedures registered (NetworkRPCs.h) and periodic pings on; it is
//   destroyed in CleanupBeforeDestroy, or by the destructor when that never
//   ran.
// - NetworkUpdate is the player loop's network step: it drains the peer's
//   packets through the packet switch, then, while the peer is active, runs
//   the state send pass (more than 1/m_Sendrate seconds of real time since
//   the last one, and at least one player) and yields the thread once.
//   NetworkShutdown is the quit reset, which acts only once the input
//   manager asks to quit or stop.
// - Script messages ("OnConnectedToServer", "OnFailedToConnect", ...) go to
//   every game object active in its hierarchy, with their one integer.
// - Hostile input: every record is read whole and checked against the bytes
//   that carry it before it changes anything or sizes anything; one that
//   does not fit, or that comes from a system that may not send it (135 and
//   136 only with m_UseProxy and from m_ProxyAddress, a pong only from a NAT
//   target pinged), is refused with one line naming the message id, the
//   sender and the reason. Nothing rebinds the proxy from a packet.
// - Log lines follow m_DebugLevel: errors always (mode 1), informational
//   lines from level 1 and full lines from level 2 (mode 4); some reports
//   bypass the level.
// - Main thread only; the kit's own thread is reached only through the peer.

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/NatPunchthrough.h"
#include "Platform/NetKit/NetKit.h"
#include "Runtime/CoreServices/Serialize/StoredMap.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/OnlineServices/Networking/NetworkView.h"
#include "Runtime/OnlineServices/Networking/NetworkViewID.h"
#include "Runtime/OnlineServices/Networking/NetworkViewIDAllocator.h"
#include "Runtime/Player/Settings/StoredGUID.h"

struct ObjectMessage;
class ConnectionTester;
class StatePacker;
struct PingRecord;

// The order of m_AssetToPrefab: the four words in turn, as unsigned values.
bool StoredGUIDLess(const StoredGUID& a, const StoredGUID& b);

// The engine's own message ids, beside the kit's (NetKit.h).
enum NetworkMessageID : uint8_t
{
    kNetStateUpdate = 127,
    kNetInitialState = 128,
    kNetClientInit = 129,
    kNetRemoveRPCs = 130,
    kNetRequestInit = 131,
    kNetProxyConnectRequest = 132,
    kNetProxyClientMessage = 133,
    kNetProxyRelayToDestination = 134,
    kNetProxyRelayedMessage = 135,
    kNetProxyServerInit = 136,
};

enum NetworkPeerType : int32_t
{
    kNetworkDisconnected = 0,
    kNetworkServer = 1,
    kNetworkClient = 2,
};

// Connect's results.
enum NetworkConnectResult : int32_t
{
    kConnectStarted = 0,
    kConnectProxyFailed = -2,
    kConnectFailed = -3,
};

// A connected player (on a server) or the server (on a client).
struct NetworkPlayer
{
    int32_t playerID = -1;
    int32_t scopeIndex = 0;
    NetKit::SystemAddress address;
    int32_t receiveGroups = -1;  // bit g: messages of group g from this player are accepted
    int32_t sendGroups = -1;     // bit g: group g is sent to this player
    uint8_t disconnected = 0;
    uint8_t relayed = 0;  // reached through the relay proxy
    core::string guid;    // GUID text of the connecting peer
};

// A remote procedure call kept for players who join later.
struct BufferedRPC
{
    core::string name;
    NetworkViewID viewID;
    int32_t playerID = -1;
    int32_t group = 0;
    NetKit::BitStream stream;
};

class NetworkManager final : public GlobalGameManager
{
public:
    OMBRA_OBJECT_CLASS(NetworkManager, GlobalGameManager)

    using PrefabEntry = StoredPair<StoredGUID, PPtr<GameObject>>;

    static constexpr float kDefaultSendrate = 15.0f;
    static constexpr uint16_t kDefaultFacilitatorPort = 50005;
    static constexpr uint16_t kDefaultConnectionTesterPort = 10737;
    static constexpr uint16_t kDefaultProxyPort = 10746;
    static constexpr int32_t kProtocolVersion = 1;
    // How often Connect asks and how long apart.
    static constexpr unsigned kConnectAttempts = 12;
    static constexpr unsigned kConnectIntervalMs = 500;
    // The most view-id batches a client initialisation may carry.
    static constexpr uint32_t kMaxInitBatches = 1024;
    // Wall-clock seconds an internal ping to NAT targets may go unanswered.
    static constexpr double kInternalPongTimeout = 6.0;

    NetworkManager(MemoryLabel label, ObjectCreationMode mode);
    ~NetworkManager() override;

    OMBRA_DECLARE_TRANSFER_SLOTS(NetworkManager)

    void CleanupBeforeDestroy() override;
    void AwakeFromLoad(int awakeMode) override;
    void Reset() override;
    // The manager's references keep nothing alive for the asset collector.
    bool IsIgnoredByDependencyTracking() const override { return true; }
    void NetworkShutdown() override;
    void NetworkUpdate() override;

    // --- connections -------------------------------------------------------------------
    // Starts connecting to a server (through the relay proxy with
    // m_UseProxy); a kNetworkConnectResult.
    int32_t Connect(const char* host, int port, const char* password);
    // Shuts the peer down (waiting up to `timeoutMs` for reliable messages
    // in flight); with `fullReset` forgets players, buffered calls and the
    // server.
    void Disconnect(int timeoutMs, bool fullReset);
    // Pings the internal addresses of NAT targets; the first pong from one
    // of them connects to it (with the server password), none within 6 s
    // fails the connection with -5.
    void PingInternalTargets(const std::vector<NetKit::SystemAddress>& targets);
    // NAT punch-through in use: the kit's punch-through client is attached
    // to the peer while it is.
    void SetUseNAT(bool use);

    // --- services for the master-server client ----------------------------------------
    NetKit::Peer* GetPeer() const { return m_Peer; }
    int32_t GetPeerType() const { return m_PeerType; }
    int32_t GetPlayerID() const { return m_PlayerID; }
    int32_t GetDebugLevel() const { return m_DebugLevel; }
    float GetSendrate() const { return m_Sendrate; }
    const std::vector<NetworkPlayer>& GetPlayers() const { return m_Players; }
    size_t GetPlayerCount() const { return m_Players.size(); }
    // The port of the peer's own address; 0 when it is not active.
    uint16_t GetListenPort() const;
    bool IsPasswordProtected() const;

    // --- lookups -----------------------------------------------------------------------
    // -1 when `address` is no player.
    int32_t GetPlayerIDForAddress(NetKit::SystemAddress address) const;
    NetworkPlayer* FindPlayer(NetKit::SystemAddress address);
    // Bit `group` of the player's send mask; false (informational line)
    // when `address` is no player.
    bool MaySend(int32_t group, NetKit::SystemAddress address) const;

    // --- prefabs -----------------------------------------------------------------------
    const std::vector<PrefabEntry>& GetAssetToPrefab() const { return m_AssetToPrefab.entries; }
    const std::map<int32_t, StoredGUID>& GetPrefabToAsset() const { return m_PrefabToAsset; }
    // The prefab stored under `guid`, or null.
    const PPtr<GameObject>* FindPrefab(const StoredGUID& guid) const;
    // For the tools that write the global managers file and for tests: adds
    // an entry (keeps an existing one), in key order.
    void AddPrefab(const StoredGUID& guid, PPtr<GameObject> prefab);

    const NetworkViewIDAllocator& GetViewIDAllocator() const { return m_ViewIDAllocator; }
    NetworkViewIDAllocator& GetViewIDAllocator() { return m_ViewIDAllocator; }
    const std::list<BufferedRPC>& GetRPCBuffer() const { return m_RPCBuffer; }

    // --- network views (NetworkStateSync.cpp) ------------------------------------------
    // A view joins the all-views list and the synchronised list (mode other
    // than 0) or the unsynchronised one; it is put in scope for every scope
    // index in use. Registering a view twice keeps one entry.
    void RegisterView(NetworkViewState& view);
    void UnregisterView(NetworkViewState& view);
    // The view with exactly this id, synchronised views first; null when none.
    NetworkViewState* FindView(const NetworkViewID& viewID) const;
    // The view whose component is `component`; null when none.
    NetworkViewState* FindViewOfComponent(const Object& component) const;
    const std::vector<NetworkViewState*>& GetSyncedViews() const { return m_SyncedViews; }
    const std::vector<NetworkViewState*>& GetUnsyncedViews() const { return m_UnsyncedViews; }
    const std::vector<NetworkViewState*>& GetAllViews() const { return m_AllViews; }
    // The player that owns the id: scene ids the server; an allocated id the
    // owner of its batch (-1 when a server never handed the batch out).
    int32_t FindViewOwner(const NetworkViewID& viewID) const;
    // Gives the view its id and its owner address; the scope bits grow to
    // the scope indices in use (new ones in scope).
    void SetViewID(NetworkViewState& view, const NetworkViewID& viewID);
    // The lowest free scope index, now used; every view is put in scope for
    // it with no initial state sent.
    int32_t AcquireScopeIndex();
    const std::vector<bool>& GetUsedScopeIndexes() const { return m_UsedScopeIndexes; }
    void SetScope(NetworkViewState& view, int32_t index, bool inScope) const;
    // True beyond the view's bits (the index is put in scope first).
    bool IsInScope(NetworkViewState& view, int32_t index) const;
    void SetInitialStateSent(NetworkViewState& view, int32_t index, bool sent) const;
    // Sends the view's state to the eligible players: with `broadcast` to
    // every player but `address`, else to `address` only (a client sends to
    // the server). New receivers get the initial state (128), the others an
    // update (127) when anything changed.
    void SendState(NetworkViewState& view, NetKit::SystemAddress address, bool broadcast);

    // --- remote procedure calls (NetworkRPCs.cpp) ------------------------------------
    // The most calls, and bytes of their streams, the buffer keeps for
    // players who join later; a call beyond either is reported and not kept.
    static constexpr size_t kMaxBufferedRPCs = 4096;
    static constexpr size_t kMaxBufferedRPCBytes = size_t(4) << 20;
    // What a server does around an arriving call: mode & 3 of 1 or 2 sends
    // it on to every other player, bit 2 keeps it for later players.
    void RelayRPC(const char* name, int32_t mode, const NetworkViewID& viewID, int32_t group,
                  const NetKit::Time* timestamp, NetKit::SystemAddress sender, const NetKit::BitStream& stream);
    // To every player but `skip` that takes the group and is not marked
    // disconnected; relayed players through the proxy.
    void SendRPCToAllExcept(const char* name, const NetKit::BitStream& stream, NetKit::Priority priority,
                            NetKit::SystemAddress skip, const NetKit::Time* timestamp, int32_t group);
    // False (reported) when the buffer is full.
    bool AddRPCToBuffer(const char* name, int32_t playerID, const NetworkViewID& viewID, int32_t group,
                        const NetKit::BitStream& stream);
    // A client asks the server (message 130); a server removes the matching
    // calls: group bit set in the mask, view id zero or equal, player -1 or
    // equal.
    void RemoveBufferedRPCs(int32_t playerID, const NetworkViewID& viewID, uint32_t groupMask);
    size_t GetBufferedRPCBytes() const { return m_RPCBufferBytes; }

    // --- connection tester and ping (ConnectionTester.cpp, NetworkPing.cpp) -------------
    // Starts a test against m_ConnectionTesterAddress on a peer of its own
    // (NAT-type detection when `natTypeDetection`); a running test is
    // replaced. The result arrives in m_ConnectionTestStatus.
    void TestConnection(bool natTypeDetection);
    ConnectionTester* GetConnectionTester() const { return m_ConnectionTester.get(); }
    // Queues an ICMP echo to `address` (dotted text) for the ping thread;
    // the record is the caller's to release.
    PingRecord* QueuePing(const char* address);
    size_t GetQueuedPingCount() const { return m_PingQueue.size(); }
    bool IsPingThreadRunning() const { return m_PingThread.IsRunning(); }

    // --- the master server -----------------------------------------------------------
    // Closes the connection to the facilitator, keeps its address as the
    // previous one and, when the peer was connected to it, connects to the
    // new one.
    void ChangeFacilitatorAddress(NetKit::SystemAddress address);

    // --- settings and state ------------------------------------------------------------
    // Stored; the rest as a connection leaves it. The master-server client
    // and the tests read and arrange these directly.
    int32_t m_DebugLevel = 0;
    float m_Sendrate = kDefaultSendrate;

    // Connected players (server) or the server (client).
    std::vector<NetworkPlayer> m_Players;
    float m_LastSendTime = -1.0f;
    int32_t m_PeerType = kNetworkDisconnected;
    int32_t m_PlayerID = -1;
    int32_t m_HighestPlayerID = 0;
    int32_t m_MinimumAllocatableViewIDs = NetworkViewIDAllocator::kDefaultMinimumAvailable;
    NetKit::SystemAddress m_ServerAddress;
    core::string m_ServerPassword;
    NetKit::Guid m_NATTarget;
    int32_t m_SendingGroups = 0;
    uint8_t m_UseNAT = 0;
    NetKit::SystemAddress m_FacilitatorAddress;
    uint8_t m_WaitingForInternalPong = 0;
    double m_InternalPingTime = 0.0;
    NetKit::SystemAddress m_OldMasterServerAddress;
    NetKit::SystemAddress m_OldFacilitatorAddress;
    int32_t m_ConnectionTestStatus = -1;
    NetKit::SystemAddress m_ConnectionTesterAddress;
    int32_t m_MaxConnections = 0;
    NetKit::SystemAddress m_ProxyAddress;
    uint8_t m_UseProxy = 0;
    core::string m_ProxyPassword;
    uint16_t m_RelayPort = 0;
    // The proxy's host when m_ProxyAddress names none (address 0): a
    // setting, empty unless configured.
    core::string m_DefaultProxyHost;
    // A remote destroy is taken only from the view's owner or the server.
    // Off, any player may destroy any view (as older peers expect).
    bool m_RestrictRemoteDestroy = true;

private:
    friend struct NetworkManagerRPCs;
    friend class ConnectionTester;
    friend class MasterServerInterface;

    // --- the frame -----------------------------------------------------------------------
    void TakeNextPacket();
    void CheckInternalPongTimeout();
    void SendStatePass();
    // --- the packet switch (NetworkManager.cpp) ------------------------------------------
    void HandlePacket(NetKit::Packet& packet, int identifier);
    void HandleDisconnection(NetKit::Packet& packet, int identifier);
    void RemovePlayer(NetKit::SystemAddress address);
    void HandleIncomingConnection(NetKit::Packet& packet);
    void HandleRemoteProcedureCall(NetKit::Packet& packet);
    void HandleStateMessage(NetKit::Packet& packet);
    void HandleRemoveRPCs(NetKit::Packet& packet);
    // --- the handshake (NetworkHandshake.cpp) --------------------------------------------
    void HandleConnectionAccepted(NetKit::Packet& packet);
    void HandleRequestInit(NetKit::Packet& packet);
    void RegisterNewClient(NetKit::Packet& packet, NetKit::SystemAddress relayedSender);
    void HandleClientInit(NetKit::Packet& packet);
    void HandleRelayedMessage(NetKit::Packet& packet);
    void HandleProxyAnswer(NetKit::Packet& packet);
    void HandlePong(NetKit::Packet& packet);
    void HandleNatResult(NetKit::Packet& packet, int identifier);
    void SendBufferedRPCs(const NetworkPlayer& player);
    void WriteProxyConnectRequest(NetKit::BitStream& stream) const;
    bool IsFromConfiguredProxy(const NetKit::Packet& packet, int identifier, const char* what);
    // --- state synchronisation (NetworkStateSync.cpp) ----------------------------------
    void ReceiveState(NetKit::SystemAddress sender);
    bool PackState(NetworkViewState& view, NetKit::BitStream& stream, std::vector<uint8_t>* newState,
                   const std::vector<uint8_t>* previous, uint8_t identifier);
    void UnpackState(NetworkViewState& view, NetKit::BitStream& stream, double timestamp, uint8_t identifier,
                     NetKit::SystemAddress sender);
    // The observed component's values through the packer; false when its
    // class is not one that synchronises (`observed` null: it is gone).
    bool SerializeObserved(NetworkViewState& view, StatePacker& packer, double timestamp, int32_t sender,
                           Object* observed);
    void SendPackedState(NetworkViewState& view, const std::vector<const NetworkPlayer*>& players,
                         const NetKit::BitStream& stream, NetKit::Reliability reliability, bool initial);
    // --- connection tester and ping -----------------------------------------------------
    void UpdatePings();
    void ReleaseQueuedPings();

    // --- log lines -------------------------------------------------------------------------
    void ErrorLine(const char* format, ...) const OMBRA_PRINTF_FORMAT(2, 3);
    void InfoLine(const char* format, ...) const OMBRA_PRINTF_FORMAT(2, 3);
    void FullLine(const char* format, ...) const OMBRA_PRINTF_FORMAT(2, 3);
    // One line naming the message, its sender and why it was not taken.
    void Refuse(int identifier, NetKit::SystemAddress sender, const char* reason) const;
    void SendScriptMessage(const ObjectMessage& message, int32_t value) const;

    // In key order; the first of two equal keys stays.
    void NormalizePrefabMap();
    void RebuildPrefabToAsset();
    double WallClockSeconds() const;

    uint8_t m_ReceiveEnabled = 1;
    NetKit::Peer* m_Peer = nullptr;
    NetKit::Packet* m_Packet = nullptr;
    NetKit::BitStream m_ScratchStream;
    std::list<BufferedRPC> m_RPCBuffer;
    NetworkViewIDAllocator m_ViewIDAllocator;
    NetKit::NatPunchthroughClient m_NATClient;
    std::vector<bool> m_UsedScopeIndexes;
    std::vector<NetKit::SystemAddress> m_InternalPingTargets;
    StoredMap<PrefabEntry> m_AssetToPrefab;
    std::map<int32_t, StoredGUID> m_PrefabToAsset;
    std::vector<NetworkViewState*> m_SyncedViews;
    std::vector<NetworkViewState*> m_UnsyncedViews;
    std::vector<NetworkViewState*> m_AllViews;
    size_t m_RPCBufferBytes = 0;
    std::unique_ptr<ConnectionTester> m_ConnectionTester;
    Thread m_PingThread;
    std::deque<PingRecord*> m_PingQueue;
};

// Entry 13 of the manager table, or null.
NetworkManager* GetNetworkManagerPtr();

template <class TransferFunction>
void NetworkManager::Transfer(TransferFunction& transfer)
{
    // The manager bases store nothing of their own.
    transfer.Transfer(m_DebugLevel, "m_DebugLevel");
    transfer.Transfer(m_Sendrate, "m_Sendrate");
    transfer.Transfer(m_AssetToPrefab, "m_AssetToPrefab", kHideInEditorMask);
    if (transfer.IsReading())
        NormalizePrefabMap();
}
