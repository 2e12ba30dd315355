// The master-server client: its life cycle, the registration and query
// connections, the host row, the frame, and the service's messages.
//
// Sections: internal addresses · life cycle · connections · registration ·
// queries · the frame · the service's messages · log lines.

#include "Runtime/OnlineServices/Networking/MasterServerInterface.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

#include "Platform/NetKit/BitStream.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/GameObjects/GameObjectMessages.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifiers.h"
#include "Runtime/OnlineServices/Networking/NetworkManager.h"

// Registers a game host with a master server, keeps its row current and fetches lists of other
// hosts. Registration travels over the network manager's peer, queries over a peer this class
// owns, and both share the service's address and the game type. A request made without a
// connection starts one and sets a pending flag; the accepted-connection message then repeats the
// request from the stored members. Update sends periodic host updates, drains the query peer and
// passes its packets to HandleMasterServerPacket, which alters the same flags. Code that clears or
// sets those flags must do so in the order shown, because RegisterHost and QueryHostList return
// early while their flag is set.
OMBRA_BIND_OBJECT_CLASS(MasterServerInterface, nullptr, nullptr, nullptr);

namespace
{
// Each value is the column's position in the row that is sent. kCellNames, kCellTypes, the values
// array in RefreshHostRow and m_HostCells are indexed by it, so a new or moved column has to
// change in all of them together.
enum HostCell : int
{
    kCellNAT = 0,
    kCellGameName = 1,
    kCellConnectedPlayers = 2,
    kCellPlayerLimit = 3,
    kCellPasswordProtected = 4,
    kCellIPAddress = 5,
    kCellPort = 6,
    kCellComment = 7,
};

const char* const kCellNames[MasterServerInterface::kHostCellCount] = {
    "NAT", "Game name", "Connected players", "Player limit", "Password protected", "IP address", "Port", "Comment"};
// Binary suits the address column because its content is a block of fixed-size slots with zero
// padding, which a zero-terminated text would cut after the first address.
const NetKit::ColumnType kCellTypes[MasterServerInterface::kHostCellCount] = {
    NetKit::ColumnType::Numeric, NetKit::ColumnType::Text,   NetKit::ColumnType::Numeric, NetKit::ColumnType::Numeric,
    NetKit::ColumnType::Numeric, NetKit::ColumnType::Binary, NetKit::ColumnType::Numeric, NetKit::ColumnType::Text};

// The cells of a host-list row this client reads.
enum ReplyCell : size_t
{
    // Positions in a reply differ from those in the sent row: the game name is cell 1 when sent
    // and cell 5 when read. Cells 0 to 3 are not read here.
    kReplyNAT = 4,
    kReplyGameName = 5,
    kReplyConnectedPlayers = 6,
    kReplyPlayerLimit = 7,
    kReplyPasswordProtected = 8,
    kReplyIPAddress = 9,
    kReplyPort = 10,
    kReplyGUID = 11,
    kReplyComment = 12,
    // One past the last cell read, so ReadHostList can check a row's size once before indexing it.
    // A row of 12 cells is dropped, one of 13 or more is accepted.
    kReplyCellCount = 13,
};

// These identifiers share one switch with the kit's own in HandleMasterServerPacket, so they must
// stay distinct from the kit values handled there.
constexpr uint8_t kIdRowId = 200;
constexpr uint8_t kIdRedirect = 201;
constexpr uint8_t kIdText = 202;
constexpr unsigned kRedirectShutdownMs = 200;
constexpr unsigned kIdleShutdownMs = 50;
constexpr unsigned kResetShutdownMs = 100;

// A numeric cell as a 32-bit integer: truncated, saturated, NaN as 0.
int32_t CellInt(const NetKit::CellValue& cell)
{
    const double value = cell.numeric;
    // NaN has to be caught first: it compares false with both limits and would reach the cast,
    // where converting it to an integer is undefined.
    if (std::isnan(value))
        return 0;
    // The limits are tested before the cast because an out-of-range double has no defined integer
    // conversion. 3000000000.0 gives 2147483647, while 3.9 passes both tests and gives 3, and -3.9
    // gives -3.
    if (value >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

bool HasText(const NetKit::CellValue& cell)
{
    // Tests only the empty mark, so a cell that is present but holds zero bytes still counts.
    // ReadHostList therefore checks the address bytes separately.
    return !cell.isEmpty;
}

core::string CellText(const NetKit::CellValue& cell)
{
    // Built from pointer and size, so the bytes need no terminator and a zero byte inside them
    // does not end the text.
    return core::string(cell.bytes.data(), cell.bytes.size());
}

bool NumericEquals(const NetKit::CellValue& cell, double value)
{
    // Exact comparison of doubles works here because RefreshHostRow stores and compares values
    // computed by the same expressions from integers and flags.
    return !cell.isEmpty && cell.numeric == value;
}

bool TextEquals(const NetKit::CellValue& cell, const core::string& text)
{
    // The sizes are compared before memcmp, which keeps the read within both buffers.
    return !cell.isEmpty && !cell.bytes.empty() && cell.bytes.size() == text.size() &&
           std::memcmp(cell.bytes.data(), text.data(), text.size()) == 0;
}
}  // namespace

// --- internal addresses ------------------------------------------------------------------------

size_t CollectAddressSlots(const ifaddrs* list, AddressSlots& slots)
{
    // The whole array is zeroed since callers use complete slots, padding included. RefreshHostRow
    // compares them bytewise, and leftover bytes behind a terminator would make an unchanged
    // address look new.
    std::memset(slots, 0, sizeof slots);
    size_t count = 0;
    for (const ifaddrs* entry = list; entry != nullptr && count < kMaxAddressSlots; entry = entry->ifa_next)
    {
        // Interfaces that are down, carry no address or are not IPv4 are passed over. The null
        // test must precede the family test, as getifaddrs may list entries without an address.
        if ((entry->ifa_flags & IFF_UP) == 0 || entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const in_addr& address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
        char* slot = slots[count];
        std::memset(slot, 0, kAddressSlotSize);
        if (::inet_ntop(AF_INET, &address, slot, kAddressSlotSize) == nullptr)
        {
            std::fprintf(stderr, "%s: inet_ntop failed!\n", entry->ifa_name != nullptr ? entry->ifa_name : "");
            continue;
        }
        // The loopback address is no way in: the next address takes its slot.
        if (std::strcmp(slot, "127.0.0.1") == 0)
        {
            std::memset(slot, 0, kAddressSlotSize);
            continue;
        }
        ++count;
    }
    return count;
}

size_t CollectInternalAddresses(AddressSlots& slots)
{
    std::memset(slots, 0, sizeof slots);
    ifaddrs* list = nullptr;
    // On failure there is no list to free, and the result is 0 with every slot zeroed. On success
    // the list belongs to this function and is released once the addresses have been copied out.
    if (::getifaddrs(&list) != 0)
    {
        std::perror("Error getting interface addresses");
        return 0;
    }
    const size_t count = CollectAddressSlots(list, slots);
    ::freeifaddrs(list);
    return count;
}

// --- life cycle --------------------------------------------------------------------------------

MasterServerInterface::MasterServerInterface(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
    m_QueryPeer = NetKit::CreatePeer();
    m_RegisterDatabaseClient = OMBRA_NEW(NetKit::LightweightDatabaseClient, kMemNetwork)();
    // Starts the idle clock at construction, so Update measures the first idle period from here
    // and not from an arbitrary value.
    m_LastQueryTime = Now();
}

MasterServerInterface::~MasterServerInterface()
{
    // The peer is already null if CleanupBeforeDestroy ran. The plug-in is a member of this
    // object, so it is detached before the peer is destroyed.
    if (m_QueryPeer != nullptr)
    {
        m_QueryPeer->DetachPlugin(&m_QueryDatabaseClient);
        NetKit::DestroyPeer(m_QueryPeer);
    }
    // This plug-in may still be attached to the network manager's peer, which this class does not
    // own. It is detached before deletion, otherwise that peer would keep a pointer to freed
    // memory.
    if (NetKit::Peer* peer = m_RegisterDatabaseClient->AttachedPeer())
        peer->DetachPlugin(m_RegisterDatabaseClient);
    OMBRA_DELETE(m_RegisterDatabaseClient, kMemNetwork);
}

void MasterServerInterface::CleanupBeforeDestroy()
{
    if (m_QueryPeer != nullptr)
    {
        m_QueryPeer->DetachPlugin(&m_QueryDatabaseClient);
        NetKit::DestroyPeer(m_QueryPeer);
        // Clearing the pointer keeps the destructor from destroying the peer a second time, and
        // makes Update return at once.
        m_QueryPeer = nullptr;
    }
    Super::CleanupBeforeDestroy();
}

void MasterServerInterface::ResetOnQuit()
{
    // The peer is shut down but kept, so a later query can start it again through
    // ConnectQueryPeer.
    if (m_QueryPeer != nullptr)
        m_QueryPeer->Shutdown(kResetShutdownMs, 0, NetKit::kLowPriority);
    m_HostList.clear();
    m_RegisterOnConnect = false;
    m_QueryOnConnect = false;
    m_Registered = false;
    // A zero address counts as unresolved, so the next ResolveAddress looks the host name up
    // again, with the default port. This also drops an address set by a redirection.
    m_MasterServerAddress = NetKit::SystemAddress{0, kDefaultPort};
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_RowId = -1;
    m_UpdateRate = kDefaultUpdateRate;
    m_DedicatedServer = false;
}

void MasterServerInterface::OnNetworkDisconnect()
{
    UnregisterHost();
    if (m_QueryPeer == nullptr)
        return;
    m_QueryPeer->Shutdown(kRedirectShutdownMs, 0, NetKit::kLowPriority);
    // Detaching here is matched by ConnectQueryPeer, which attaches the plug-in again on the next
    // connection.
    m_QueryPeer->DetachPlugin(&m_QueryDatabaseClient);
}

int64_t MasterServerInterface::Now() const
{
    // Whole units only, so intervals built on this value are coarse: two calls within the same
    // unit differ by 0.
    return int64_t(NetKit::GetTime() / 1000);
}

int MasterServerInterface::DebugLevel() const
{
    const NetworkManager* network = GetNetworkManagerPtr();
    // Without a network manager the level is 0, which silences LevelLine for levels 1 and 2;
    // ErrorLine does not depend on it.
    return network != nullptr ? network->GetDebugLevel() : 0;
}

// --- connections -------------------------------------------------------------------------------

bool MasterServerInterface::ResolveAddress()
{
    // A non-zero address is taken as already resolved, so the name is looked up once until
    // ResetOnQuit zeroes the address. A changed host name alone has no effect before that.
    if (m_MasterServerAddress.binaryAddress != 0)
        return true;
    // Resolving into a local keeps the member, including its port, untouched when the lookup
    // fails.
    NetKit::SystemAddress resolved;
    if (m_MasterServerHost.empty() || !resolved.FromString(m_MasterServerHost.c_str(), m_MasterServerAddress.port))
    {
        ErrorLine("Cannot resolve master server address, you must be connected to the internet before using it or "
                  "set the address to something accessible to you.");
        return false;
    }
    m_MasterServerAddress = resolved;
    return true;
}

void MasterServerInterface::ConnectQueryPeer()
{
    ResolveAddress();
    NetKit::SocketDescriptor descriptor;
    if (!m_QueryPeer->IsActive() && !m_QueryPeer->Startup(1, 30, &descriptor, 1))
        SendScriptMessage(kOnFailedToConnectToMasterServer, -2);
    // Once set, this flag is not cleared here by later shutdowns. Update uses it to skip a peer
    // that was never started and pairs it with IsActive for one that has stopped.
    m_QueryPeerStarted = m_QueryPeerStarted || m_QueryPeer->IsActive();
    m_QueryPeer->AttachPlugin(&m_QueryDatabaseClient);
    const std::string host = m_MasterServerAddress.ToString(false);
    if (m_QueryPeer->Connect(host.c_str(), m_MasterServerAddress.port, "", 0, kConnectAttempts, kConnectIntervalMs))
        return;
    // A failed attempt with connection room left is reported to scripts with -3; when the peer is
    // full, only the log line is written.
    if (m_QueryPeer->NumberOfConnections() < m_QueryPeer->MaximumNumberOfPeers())
    {
        ErrorLine("Internal error while attempting to connect to master server.");
        SendScriptMessage(kOnFailedToConnectToMasterServer, -3);
    }
    else
        ErrorLine("Internal error while connecting to master server. Too many connected peers.");
}

bool MasterServerInterface::EnsureRegistrationConnection()
{
    ResolveAddress();
    NetworkManager* network = GetNetworkManagerPtr();
    if (network == nullptr)
        return false;
    NetKit::Peer* peer = network->GetPeer();
    // True means the caller may send now. False means it must send nothing: the pending flag makes
    // the accepted-connection message call RegisterHost again later.
    if (peer->IsConnected(m_MasterServerAddress) && peer->IsActive())
        return true;
    const std::string host = m_MasterServerAddress.ToString(false);
    if (!peer->Connect(host.c_str(), m_MasterServerAddress.port, "", 0, kConnectAttempts, kConnectIntervalMs))
    {
        ErrorLine("Internal error while attempting to connect to master server\n");
        SendScriptMessage(kOnFailedToConnectToMasterServer, -5);
    }
    LevelLine(1, "Attempting to connect to master server at %s:%d", host.c_str(), int(m_MasterServerAddress.port));
    m_RegisterOnConnect = true;
    return false;
}

// --- registration ------------------------------------------------------------------------------

void MasterServerInterface::RegisterHost(const char* gameType, const char* gameName, const char* comment)
{
    // A pending registration or a recent send makes the call return silently. If the last send was
    // at 100 and the guard is G, calls are ignored until Now() reaches 100 + G.
    if (m_RegisterOnConnect || m_LastHostUpdateTime > Now() - kRegistrationGuardSeconds)
        return;
    NetworkManager* network = GetNetworkManagerPtr();
    if (gameType == nullptr || *gameType == '\0')
    {
        ErrorLine("Empty game type given during host registration, aborting");
        return SendScriptMessage(kOnMasterServerEvent, kRegistrationFailedGameType);
    }
    if (gameName == nullptr || *gameName == '\0')
    {
        ErrorLine("Empty game name given during host registration, aborting");
        return SendScriptMessage(kOnMasterServerEvent, kRegistrationFailedGameName);
    }
    if (network == nullptr || !network->GetPeer()->IsActive())
    {
        ErrorLine("It's not possible to register a host until it is running.");
        return SendScriptMessage(kOnMasterServerEvent, kRegistrationFailedNoServer);
    }
    // Stored before the connection is checked, because a registration that has to wait is repeated
    // from these members once the connection is accepted.
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment != nullptr ? comment : "";
    network->GetPeer()->AttachPlugin(m_RegisterDatabaseClient);
    if (!EnsureRegistrationConnection())
        return;
    // The result is deliberately not tested: an explicit registration sends the row even if
    // nothing in it changed, unlike SendHostUpdate.
    RefreshHostRow(m_GameName, m_Comment);
    m_LastHostUpdateTime = Now();
    SendRow(false);
    // From here on Update sends periodic host updates.
    m_Registered = true;
    LevelLine(2,
              "Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, %d, %s, "
              "\"%s\"",
              network->m_UseNAT ? "" : "non-", m_GameName.c_str(), CellInt(m_HostCells[kCellConnectedPlayers].value),
              CellInt(m_HostCells[kCellPlayerLimit].value),
              CellInt(m_HostCells[kCellPasswordProtected].value) != 0 ? "password protected" : "not password protected",
              m_Comment.c_str());
}

void MasterServerInterface::SendHostUpdate()
{
    // The connection is tested first because RefreshHostRow overwrites the stored cells.
    // Refreshing without sending would make the next comparison find no change and lose the
    // update. An unchanged row leaves the send time alone, so Update tries again next frame.
    if (!EnsureRegistrationConnection() || !RefreshHostRow(m_GameName, m_Comment))
        return;
    m_LastHostUpdateTime = Now();
    // -1 means the service has not given this host a row identifier, so a row is added; otherwise
    // the known row is addressed by its identifier.
    if (m_RowId == -1)
    {
        SendRow(false);
        LevelLine(1, "Sent new host update to master server");
    }
    else
    {
        SendRow(true);
        LevelLine(1, "Sent host update to master server with identifier %d", m_RowId);
    }
    m_Registered = true;
}

void MasterServerInterface::SendRow(bool withRowId)
{
    // Sends m_HostCells as they stand, so RefreshHostRow has to run first, as it does in both
    // callers here.
    m_RegisterDatabaseClient->UpdateRow(m_ClientTag, m_GameType.c_str(), "", NetKit::kUpdateOrAddRow, withRowId,
                                        uint32_t(m_RowId), m_HostCells, uint8_t(kHostCellCount), m_MasterServerAddress,
                                        false);
}

bool MasterServerInterface::RefreshHostRow(const core::string& gameName, const core::string& comment)
{
    AddressSlots slots;
    const size_t count = m_CollectAddresses(slots);
    if (count == 0)
        ErrorLine("Could not retrieve internal IP address. Host registration failed.");
    const NetworkManager* network = GetNetworkManagerPtr();
    if (network == nullptr)
        return false;
    // A host that also plays counts itself in both columns. With 3 connected players and a limit
    // of 8 it reports 4 and 9, a dedicated server 3 and 8. The sums are made in 64 bits, so a
    // maximal 32-bit limit cannot overflow.
    const int32_t selfCount = m_DedicatedServer ? 0 : 1;
    // Follows the HostCell order. The 0.0 entries hold the places of the name, address and comment
    // columns, which the switch below fills from other sources.
    const double values[kHostCellCount] = {double(network->m_UseNAT ? 1 : 0),
                                           0.0,
                                           double(int64_t(network->GetPlayerCount()) + selfCount),
                                           double(int64_t(network->m_MaxConnections) + selfCount),
                                           network->IsPasswordProtected() ? 1.0 : 0.0,
                                           0.0,
                                           double(network->GetListenPort()),
                                           0.0};
    const NetKit::CellValue& addressCell = m_HostCells[kCellIPAddress].value;
    const bool sameAddresses = !addressCell.isEmpty && !addressCell.bytes.empty() &&
                               addressCell.bytes.size() == count * kAddressSlotSize &&
                               std::memcmp(addressCell.bytes.data(), slots, count * kAddressSlotSize) == 0;
    // An empty cell never equals anything, so the first refresh always reports a change and fills
    // the row. Later, one differing cell is enough to rebuild all of them.
    const bool unchanged = NumericEquals(m_HostCells[kCellNAT].value, values[kCellNAT]) &&
                           TextEquals(m_HostCells[kCellGameName].value, gameName) && sameAddresses &&
                           NumericEquals(m_HostCells[kCellConnectedPlayers].value, values[kCellConnectedPlayers]) &&
                           NumericEquals(m_HostCells[kCellPlayerLimit].value, values[kCellPlayerLimit]) &&
                           NumericEquals(m_HostCells[kCellPasswordProtected].value, values[kCellPasswordProtected]) &&
                           NumericEquals(m_HostCells[kCellPort].value, values[kCellPort]) &&
                           TextEquals(m_HostCells[kCellComment].value, comment);
    if (unchanged)
        return false;
    for (int i = 0; i < kHostCellCount; ++i)
    {
        NetKit::RowCell& cell = m_HostCells[i];
        cell.value.Clear();
        cell.columnName = kCellNames[i];
        cell.columnType = kCellTypes[i];
        switch (i)
        {
        case kCellGameName: cell.value.Set(gameName.c_str()); break;
        case kCellComment: cell.value.Set(comment.c_str()); break;
        // Complete slots are stored, so two addresses give 2 * kAddressSlotSize bytes, the size
        // that the comparison above and ReadHostList rely on.
        case kCellIPAddress: cell.value.SetBinary(slots, count * kAddressSlotSize); break;
        default: cell.value.Set(values[i]); break;
        }
    }
    return true;
}

void MasterServerInterface::UnregisterHost()
{
    if (NetworkManager* network = GetNetworkManagerPtr())
    {
        NetKit::Peer* peer = network->GetPeer();
        // The row is removed before the members are cleared, since the game type and row
        // identifier name the row to remove.
        if (peer->IsConnected(m_MasterServerAddress))
            m_RegisterDatabaseClient->RemoveRow(m_GameType.c_str(), "", uint32_t(m_RowId), m_MasterServerAddress,
                                                false);
        if (network->GetPeerType() == kNetworkServer && m_RegisterDatabaseClient->AttachedPeer() == peer)
            peer->DetachPlugin(m_RegisterDatabaseClient);
    }
    // Forgetting the identifier makes a later registration start with a new row.
    m_RowId = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Registered = false;
}

// --- queries -----------------------------------------------------------------------------------

void MasterServerInterface::QueryHostList(const char* gameType)
{
    // Stamped before any early return, so even a call that is ignored because a query is pending
    // postpones the idle shutdown.
    m_LastQueryTime = Now();
    if (m_QueryOnConnect)
        return;
    if (gameType == nullptr || *gameType == '\0')
    {
        ErrorLine("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    // Kept because the accepted-connection case repeats the query from it and ReadHostList copies
    // it into each entry.
    m_GameType = gameType;
    ResolveAddress();
    if (m_QueryPeer->IsActive() && m_QueryPeer->IsConnected(m_MasterServerAddress))
    {
        m_QueryDatabaseClient.QueryTable(m_ClientTag, m_GameType.c_str(), "", m_MasterServerAddress, false);
        return;
    }
    ConnectQueryPeer();
    m_QueryOnConnect = true;
}

// --- the frame ---------------------------------------------------------------------------------

void MasterServerInterface::Update()
{
    if (m_QueryPeer == nullptr)
        return;
    // This precedes the query peer's checks because host updates use the manager's peer; a host
    // that never queried still sends them. The comparison is strict: with a rate of 60 and a last
    // send at 100, nothing goes at 160 and the update goes at 161. A rate below 1 turns updates
    // off.
    if (m_Registered && m_UpdateRate >= 1 && Now() - m_LastHostUpdateTime > m_UpdateRate && m_GameName.size() >= 2 &&
        !m_RegisterOnConnect)
        SendHostUpdate();
    // An idle client stops here: its query peer never started.
    if (!m_QueryPeerStarted || !m_QueryPeer->IsActive())
        return;
    // An unregistered client with no recent query gives up its connection; a registered host, or
    // one waiting to register, keeps it.
    if (!m_Registered && !m_RegisterOnConnect && Now() - m_LastQueryTime > kQueryIdleSeconds)
        m_QueryPeer->Shutdown(kIdleShutdownMs, 0, NetKit::kLowPriority);
    // Each received packet goes back to the peer that produced it, after handling, since the
    // handlers read its data in place.
    for (NetKit::Packet* packet = m_QueryPeer->Receive(); packet != nullptr; packet = m_QueryPeer->Receive())
    {
        HandleMasterServerPacket(*packet);
        m_QueryPeer->DeallocatePacket(packet);
    }
}

// --- the service's messages --------------------------------------------------------------------

void MasterServerInterface::HandleMasterServerPacket(const NetKit::Packet& packet)
{
    // An empty packet has no identifier byte, so it must be dropped before data[0] is read.
    if (packet.length == 0)
        return;
    NetworkManager* network = GetNetworkManagerPtr();
    const bool isServer = network != nullptr && network->GetPeerType() == kNetworkServer;
    const std::string sender = packet.systemAddress.ToString();
    const int identifier = packet.data[0];
    switch (identifier)
    {
    case NetKit::kIdConnectionRequestAccepted:
        LevelLine(1, "Connected to master server at %s", sender.c_str());
        if (m_RegisterOnConnect)
        {
            // Cleared before the call, because RegisterHost returns at once while the flag is set.
            m_RegisterOnConnect = false;
            // Copies are passed because RegisterHost assigns to these same members; handing it
            // pointers into them would make each string copy from its own buffer.
            const core::string type = m_GameType, name = m_GameName, comment = m_Comment;
            RegisterHost(type.c_str(), name.c_str(), comment.c_str());
        }
        if (m_QueryOnConnect)
        {
            m_QueryOnConnect = false;
            const core::string type = m_GameType;
            QueryHostList(type.c_str());
        }
        break;
    case NetKit::kIdConnectionAttemptFailed:
        ErrorLine("Failed to connect to master server at %s", sender.c_str());
        SendScriptMessage(kOnFailedToConnectToMasterServer, identifier);
        m_RegisterOnConnect = false;
        m_Registered = false;
        break;
    case NetKit::kIdAlreadyConnected:
        ErrorLine("Already connected to the master server, the server probably hasn't cleaned up because of an "
                  "abrupt disconnection.");
        SendScriptMessage(kOnFailedToConnectToMasterServer, identifier);
        m_QueryOnConnect = false;
        break;
    case NetKit::kIdDisconnectionNotification:
        LevelLine(1, "Disconnected from master server");
        SendScriptMessage(kOnDisconnectedFromMasterServer, identifier);
        m_QueryOnConnect = false;
        break;
    case NetKit::kIdConnectionLost:
        if (isServer)
        {
            LevelLine(1, "Lost connection to master server, reconnecting and resending host info");
            // With both flags down, SendHostUpdate finds no connection and begins a new one, which
            // sets the pending flag again. Acceptance then registers the host anew from the stored
            // names.
            m_RegisterOnConnect = false;
            m_Registered = false;
            SendHostUpdate();
        }
        else
        {
            ErrorLine("Connection with master server lost");
            SendScriptMessage(kOnDisconnectedFromMasterServer, identifier);
            m_QueryOnConnect = false;
        }
        break;
    case NetKit::kIdConnectionBanned:
        ErrorLine("Temporarily banned from the master server");
        SendScriptMessage(kOnFailedToConnectToMasterServer, identifier);
        break;
    case NetKit::kIdDatabaseQueryReply: ReadHostList(packet); break;
    case NetKit::kIdDatabaseUnknownTable: ErrorLine("Unkown game type"); break;
    case NetKit::kIdDatabaseIncorrectPassword: ErrorLine("Incorrect master server password"); break;
    case kIdRowId: {
        NetKit::BitStream stream(packet.data, packet.length, false);
        uint32_t rowId = 0;
        // The first byte is the identifier already used by the switch. A message too short for
        // four more bytes is refused and the current row identifier stays.
        if (!stream.IgnoreBytes(1) || !stream.Read(rowId))
            return ErrorLine("Refused a master server message 200 from %s: no row identifier", sender.c_str());
        LevelLine(1, "Received identifier %u from master server", rowId);
        SendScriptMessage(kOnMasterServerEvent, kRegistrationSucceeded);
        // Held signed so that -1 can mean none; SendRow and UnregisterHost cast it back to the
        // same 32 bits.
        m_RowId = int32_t(rowId);
        break;
    }
    case kIdRedirect: HandleRedirect(packet); break;
    case kIdText: HandleText(packet); break;
    default: ErrorLine("Unknown message from master server (%s) %d", sender.c_str(), identifier); break;
    }
}

void MasterServerInterface::ReadHostList(const NetKit::Packet& packet)
{
    LevelLine(1, "Incoming host list query response from master server.");
    NetKit::BitStream stream(packet.data, packet.length, false);
    stream.IgnoreBytes(1);
    NetKit::DatabaseTable table;
    table.Deserialize(stream);
    // A reply replaces the earlier list and is not added to it.
    m_HostList.clear();
    for (size_t r = 0; r < table.GetRowCount() && m_HostList.size() < kMaxHosts; ++r)
    {
        const std::vector<NetKit::CellValue>& cells = table.GetRow(r).cells;
        // The size test comes first, as it makes the indexing after it valid. Name, address,
        // comment and a non-zero port are required; the GUID may be absent. A bad row is skipped
        // and the rest are still read.
        if (cells.size() < kReplyCellCount || !HasText(cells[kReplyGameName]) || cells[kReplyIPAddress].isEmpty ||
            cells[kReplyIPAddress].bytes.empty() || CellInt(cells[kReplyPort]) == 0 || !HasText(cells[kReplyComment]))
        {
            ErrorLine("Received malformed data in the host list from the master server\n");
            continue;
        }
        HostEntry& host = m_HostList.emplace_back();
        host.nat = CellInt(cells[kReplyNAT]);
        host.gameType = m_GameType;
        host.gameName = CellText(cells[kReplyGameName]);
        host.connectedPlayers = CellInt(cells[kReplyConnectedPlayers]);
        host.playerLimit = CellInt(cells[kReplyPlayerLimit]);
        host.port = CellInt(cells[kReplyPort]);
        host.passwordProtected = CellInt(cells[kReplyPasswordProtected]) != 0;
        host.guid = HasText(cells[kReplyGUID]) ? CellText(cells[kReplyGUID]) : core::string();
        host.comment = CellText(cells[kReplyComment]);
        const std::string& addresses = cells[kReplyIPAddress].bytes;
        // Only a whole number of slots can be split into addresses.
        if (addresses.size() % kAddressSlotSize != 0)
        {
            ErrorLine("Malformed data inside IP information packet. Size was %f", double(addresses.size()));
            continue;
        }
        for (size_t slot = 0; slot < addresses.size() / kAddressSlotSize; ++slot)
        {
            const char* text = addresses.data() + slot * kAddressSlotSize;
            // Used slots are contiguous, so the first empty one ends the list.
            if (text[0] == '\0')
                break;
            // The bounded length keeps a slot that is full and has no terminator from running into
            // the next one.
            host.ipAddresses.emplace_back(text, ::strnlen(text, kAddressSlotSize));
        }
    }
    // Sent after the loop, so receivers find the finished list, and also when no row was accepted.
    SendScriptMessage(kOnMasterServerEvent, kHostListReceived);
}

void MasterServerInterface::HandleRedirect(const NetKit::Packet& packet)
{
    NetKit::BitStream stream(packet.data, packet.length, false);
    uint32_t master = 0, facilitator = 0;
    uint16_t masterPort = 0, facilitatorPort = 0;
    // All four fields are read before any member changes, so a message cut short leaves the
    // current addresses in force.
    if (!stream.IgnoreBytes(1) || !stream.Read(master) || !stream.Read(masterPort) || !stream.Read(facilitator) ||
        !stream.Read(facilitatorPort))
        return ErrorLine("Refused a master server message 201 from %s: a redirection cut short",
                         packet.systemAddress.ToString().c_str());
    // Addresses arrive with all bits inverted and are turned back here: 0x80FFFFFE becomes
    // 0x7F000001. The ports are taken as read.
    const NetKit::SystemAddress newMaster{~master, masterPort};
    const NetKit::SystemAddress newFacilitator{~facilitator, facilitatorPort};
    NetworkManager* network = GetNetworkManagerPtr();
    if (network != nullptr)
    {
        network->ChangeFacilitatorAddress(newFacilitator);
        network->m_OldMasterServerAddress = m_MasterServerAddress;
    }
    // The old address is copied because the server branch closes that connection after the member
    // already holds the new one.
    const NetKit::SystemAddress oldMaster = m_MasterServerAddress;
    m_MasterServerAddress = newMaster;
    m_RegisterOnConnect = false;
    m_Registered = false;
    const std::string masterText = newMaster.ToString(), facilitatorText = newFacilitator.ToString();
    if (network != nullptr && network->GetPeerType() == kNetworkServer)
    {
        network->GetPeer()->CloseConnection(oldMaster, true, 0, NetKit::kLowPriority);
        LevelLine(1, "Redirecting master server host updates to %s", masterText.c_str());
        LevelLine(1, "Changing facilitator location to %s", facilitatorText.c_str());
        SendHostUpdate();
        return;
    }
    LevelLine(1, "Redirecting master server host list queries to %s", masterText.c_str());
    LevelLine(1, "Changing facilitator location to %s", facilitatorText.c_str());
    // Shutting the peer down makes QueryHostList see no connection and go through
    // ConnectQueryPeer, which uses the new address.
    m_QueryPeer->Shutdown(kRedirectShutdownMs, 0, NetKit::kLowPriority);
    m_QueryPeer->DetachPlugin(&m_QueryDatabaseClient);
    const core::string type = m_GameType;
    QueryHostList(type.c_str());
}

void MasterServerInterface::HandleText(const NetKit::Packet& packet)
{
    NetKit::BitStream stream(packet.data, packet.length, false);
    int32_t length = 0;
    if (!stream.IgnoreBytes(1) || !stream.Read(length))
        return ErrorLine("Refused a master server message 202 from %s: no text length",
                         packet.systemAddress.ToString().c_str());
    // Zero and negative lengths end here, so the later casts to size_t cannot turn a negative
    // number into a huge one.
    if (length <= 0)
        return;
    // Exactly its length: no terminating byte travels, and never past the
    // message or beyond the longest text.
    const size_t left = stream.GetNumberOfUnreadBits() / 8;
    // Checked before the string is allocated. A claimed length of 10 with 6 bytes left is refused,
    // as is one above kMaxMessageText.
    if (size_t(length) > left || size_t(length) > kMaxMessageText)
        return ErrorLine("Refused a master server message 202 from %s: a text of %d bytes in %u",
                         packet.systemAddress.ToString().c_str(), length, unsigned(left));
    core::string text(size_t(length), '\0');
    stream.ReadBytes(text.data(), size_t(length));
    // The received text is an argument and not the format, so percent signs in it are printed as
    // they are. Output stops at the first zero byte, if there is one.
    ReportMessage(Format("Message from master server: %s", text.c_str()), 0, "", __LINE__, kModeLog, 0);
}

// --- log lines ---------------------------------------------------------------------------------

void MasterServerInterface::ErrorLine(const char* format, ...) const
{
    va_list arguments;
    va_start(arguments, format);
    const core::string line = VFormat(format, arguments);
    va_end(arguments);
    ReportMessage(line, 0, "", __LINE__, kModeError, 0);
}

void MasterServerInterface::LevelLine(int level, const char* format, ...) const
{
    // Tested before formatting, so a suppressed line costs no string work.
    if (DebugLevel() < level)
        return;
    va_list arguments;
    va_start(arguments, format);
    const core::string line = VFormat(format, arguments);
    va_end(arguments);
    ReportMessage(line, 0, "", __LINE__, kModeLog, 0);
}

void MasterServerInterface::SendScriptMessage(const ObjectMessage& message, int32_t value) const
{
    MessageData data(message.parameterType, value);
    // A message without a parameter type is sent with no data, and the value is dropped.
    SendMessageToAllGameObjects(message, message.parameterType != nullptr ? &data : nullptr);
}

MasterServerInterface* GetMasterServerInterfacePtr()
{
    // The cast is unchecked and relies on this manager index holding a MasterServerInterface; a
    // null pointer stays null.
    return static_cast<MasterServerInterface*>(GetGameManagerPtr(ManagerIndex::MasterServerInterface));
}
