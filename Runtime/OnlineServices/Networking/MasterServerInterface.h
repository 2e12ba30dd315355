#pragma once
// MasterServerInterface: the master-server client, entry 14 of the manager
// table. A server advertises itself as a host of a game type in the master
// server's table of that type (one row per host), keeps the row up to date
// and withdraws it; a client asks for the hosts of a game type. Rows travel
// through the kit's lightweight database client.
//
// Contract:
// - The host's own connection, row updates and the service's replies ride on
//   the network manager's peer (the manager hands this client every packet
//   from m_MasterServerAddress); host-list queries use m_QueryPeer, made at
//   construction and started by the first query.
// - Outcomes reach scripts as "OnFailedToConnectToMasterServer",
//   "OnDisconnectedFromMasterServer" and "OnMasterServerEvent" (0 empty game
//   type, 1 empty game name, 2 the host is not running, 3 row id received,
//   4 host list received), sent to every active game object.
// - Intervals run on the kit's clock in whole seconds: a registration within
//   2 s of the last registration or update is ignored; a registered host with
//   a game name of at least two characters is refreshed every m_UpdateRate
//   seconds when its row changed; the query peer is shut down after 20 s
//   without a query while nothing is registered.
// - The master server's host name is a setting (m_MasterServerHost, empty
//   unless configured: it then never resolves); its port 23466.
// - Hostile input: a redirection (201) must carry its 12 bytes; a text (202)
//   is at most the bytes left and 4096; a host-list address slot is read
//   within its 16 bytes; numeric cells saturate into 32-bit integers; at most
//   1000 hosts are kept.
// - Main thread only.

#include <cstdint>
#include <vector>

#include "Platform/NetKit/LightweightDatabase.h"
#include "Platform/NetKit/NetKit.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"

struct ifaddrs;
struct ObjectMessage;
class NetworkManager;

struct HostEntry
{
    int32_t nat = 0;
    core::string gameType;
    core::string gameName;
    int32_t connectedPlayers = 0;
    int32_t playerLimit = 0;
    std::vector<core::string> ipAddresses;
    int32_t port = 0;
    bool passwordProtected = false;
    core::string guid;
    core::string comment;
};

enum MasterServerEvent : int32_t
{
    kRegistrationFailedGameType = 0,
    kRegistrationFailedGameName = 1,
    kRegistrationFailedNoServer = 2,
    kRegistrationSucceeded = 3,
    kHostListReceived = 4,
};

// The internal IPv4 addresses as dotted text, one per 16-byte slot.
inline constexpr size_t kMaxAddressSlots = 10;
inline constexpr size_t kAddressSlotSize = 16;
using AddressSlots = char[kMaxAddressSlots][kAddressSlotSize];
// Walks an interface list: every interface that is up with an IPv4 address,
// "127.0.0.1" not counted, at most 10; the count.
size_t CollectAddressSlots(const ifaddrs* list, AddressSlots& slots);
// The system's list through getifaddrs ("Error getting interface addresses"
// and none when it fails).
size_t CollectInternalAddresses(AddressSlots& slots);

class MasterServerInterface final : public GlobalGameManager
{
public:
    OMBRA_OBJECT_CLASS(MasterServerInterface, GlobalGameManager)

    static constexpr uint16_t kDefaultPort = 23466;
    static constexpr int32_t kDefaultUpdateRate = 10;
    static constexpr unsigned kConnectAttempts = 12;
    static constexpr unsigned kConnectIntervalMs = 500;
    static constexpr int64_t kRegistrationGuardSeconds = 2;
    static constexpr int64_t kQueryIdleSeconds = 20;
    static constexpr size_t kMaxHosts = 1000;
    static constexpr size_t kMaxMessageText = 4096;
    static constexpr int kHostCellCount = 8;

    MasterServerInterface(MemoryLabel label, ObjectCreationMode mode);
    ~MasterServerInterface() override;

    void CleanupBeforeDestroy() override;
    // The reset on application quit.
    void NetworkShutdown() override { ResetOnQuit(); }
    void NetworkUpdate() override { Update(); }

    void RegisterHost(const char* gameType, const char* gameName, const char* comment);
    void SendHostUpdate();
    void QueryHostList(const char* gameType);
    void UnregisterHost();
    void HandleMasterServerPacket(const NetKit::Packet& packet);
    void ResetOnQuit();
    void Update();
    // What the network manager's disconnect does to this client: its query
    // peer shut down (200 ms), the query plug-in detached.
    void OnNetworkDisconnect();

    NetKit::SystemAddress GetMasterServerAddress() const { return m_MasterServerAddress; }
    void SetMasterServerAddress(NetKit::SystemAddress address) { m_MasterServerAddress = address; }
    const std::vector<HostEntry>& GetHostList() const { return m_HostList; }
    NetKit::Peer* GetQueryPeer() const { return m_QueryPeer; }
    int32_t GetRowId() const { return m_RowId; }
    bool IsRegistered() const { return m_Registered; }
    bool IsRegisteringOnConnect() const { return m_RegisterOnConnect; }
    bool IsQueryingOnConnect() const { return m_QueryOnConnect; }
    const NetKit::RowCell* GetHostCells() const { return m_HostCells; }
    const core::string& GetGameType() const { return m_GameType; }
    const core::string& GetGameName() const { return m_GameName; }

    // Settings.
    core::string m_MasterServerHost;
    int32_t m_UpdateRate = kDefaultUpdateRate;
    bool m_DedicatedServer = false;
    // Where the internal addresses come from (the system's list by default).
    size_t (*m_CollectAddresses)(AddressSlots& slots) = &CollectInternalAddresses;

private:
    bool ResolveAddress();
    void ConnectQueryPeer();
    bool EnsureRegistrationConnection();
    bool RefreshHostRow(const core::string& gameName, const core::string& comment);
    void SendRow(bool withRowId);
    void ReadHostList(const NetKit::Packet& packet);
    void HandleRedirect(const NetKit::Packet& packet);
    void HandleText(const NetKit::Packet& packet);
    int64_t Now() const;
    int DebugLevel() const;

    void ErrorLine(const char* format, ...) const OMBRA_PRINTF_FORMAT(2, 3);
    void LevelLine(int level, const char* format, ...) const OMBRA_PRINTF_FORMAT(3, 4);
    void SendScriptMessage(const ObjectMessage& message, int32_t value) const;

    NetKit::Peer* m_QueryPeer = nullptr;
    // Set by the first start of the query peer: until then an idle frame
    // has nothing to ask the peer.
    bool m_QueryPeerStarted = false;
    NetKit::LightweightDatabaseClient m_QueryDatabaseClient;
    NetKit::LightweightDatabaseClient* m_RegisterDatabaseClient = nullptr;
    bool m_RegisterOnConnect = false;
    bool m_QueryOnConnect = false;
    core::string m_GameType;
    core::string m_GameName;
    core::string m_Comment;
    std::vector<HostEntry> m_HostList;
    int32_t m_RowId = -1;
    bool m_Registered = false;
    // The kit's clock starts with the engine: "never" is long before it.
    static constexpr int64_t kNever = -(int64_t(1) << 40);
    int64_t m_LastHostUpdateTime = kNever;
    NetKit::SystemAddress m_MasterServerAddress{0, kDefaultPort};
    uint8_t m_ClientTag[3] = {2, 0, 0};
    NetKit::RowCell m_HostCells[kHostCellCount];
    int64_t m_LastQueryTime = 0;
};

// Entry 14 of the manager table, or null.
MasterServerInterface* GetMasterServerInterfacePtr();
