#pragma once
// The networking kit's servers: a master server, a NAT facilitator, a relay
// proxy and a connection tester, each on one kit peer, each answering as its
// script says. They exist for tests and for running the engine's networking
// against on one machine (Tools/NetKitServer runs one per process).
//
// Contract:
// - Start binds the server's peer (UDP; port 0 lets the system choose) and
//   runs the server on its own thread ("NetKitServer"); false when it does
//   not bind or runs already. A server stops by itself once it has handled
//   `maxMessages` packets or run `maxSeconds` of real time, and when asked
//   (Stop, the destructor); stopping notifies every connected system
//   (kIdDisconnectionNotification there). Limits are held to at most 8
//   connections, 1000 messages and 3600 seconds.
// - Scripts are fixed before Start; a running server does not change them.
// - Every server prints what it does as lines "<name>: …" through the
//   handler given (standard output by default), from its thread; a password
//   is never printed.
// - Records, integers big-endian, addresses as an inverted 32-bit IPv4
//   address and a 16-bit port:
//   Master server (the lightweight database's requests, LightweightDatabase.h):
//     one table per game type (the request's table name), columns 0-3 its
//     own ("__SystemAddress", "__RowId", "__LastUpdate", "__ClientTag"),
//     then "NAT", "Game name", "Connected players", "Player limit",
//     "Password protected", "IP address", "Port", "GUID" (the registering
//     peer's GUID as text, column 11) and "Comment"; an update's cells fill
//     the columns of their names. It answers a query with [78][the table]
//     (the rows that fit in one message), an unknown table with [79], a
//     password that is not the script's with [80], a row it adds with
//     [200][row id (32)]. A host's rows go when its connection does.
//     Scripted actions: [201][master][facilitator] (redirection), [202][text
//     length (32)][text], a disconnection (19 there), a silent drop (20
//     there, once its time-out or its retransmissions run out) or a ban (22
//     there).
//   NAT facilitator: to [68][GUID] from A for the peer T with that GUID it
//     sends [74][1][T][T's GUID] to A and [74][0][A][A's GUID] to T; or, as
//     scripted, [73][0x80][GUID], [69][GUID] (also when no T is connected)
//     or [71][GUID] to A.
//   Relay proxy: [132] from a client C (int32 1, the server S, a password
//     bit (set: refused, the connection closed), the NAT bit, int32 the
//     client's version) becomes [135][C][131][int32 proxy version][int32 the
//     client's version] to S, which must have registered with [136][int32
//     1]; that registration is answered [136][int32 proxy version][uint16
//     the proxy's port, or 0 when scripted so]. [133][message] from C goes on
//     as [135][C][message] to S, [134][C][message] from S as the message to
//     C; a client that leaves is announced to S as [135][C][19], a server
//     that leaves takes its clients' connections with it.
//   Connection tester: [253][int32 port] from C connects back to C's address
//     at that port from the tester's own port (17 there), then closes that
//     connection; or, as scripted, answers [254]. [107] is answered
//     [108][the scripted NAT type].

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/NetKit/LightweightDatabase.h"
#include "Platform/NetKit/NatPunchthrough.h"
#include "Platform/NetKit/NetKit.h"

namespace NetKitServers
{
// Engine message ids these servers speak besides the kit's.
enum ServerMessageId : std::uint8_t
{
    kIdProxyClientInit = 131,
    kIdProxyConnectRequest = 132,
    kIdProxyClientMessage = 133,
    kIdProxyRelayedMessage = 135,
    kIdProxyServerInit = 136,
    kIdMasterRowId = 200,
    kIdMasterRedirect = 201,
    kIdMasterText = 202,
    kIdTesterRequest = 253,
    kIdTesterAnswer = 254,
};

inline constexpr std::int32_t kProxyVersion = 1;

struct ServerLimits
{
    unsigned maxConnections = 8;
    unsigned maxMessages = 1000;
    double maxSeconds = 60.0;
};

enum class StopReason
{
    NotStarted,
    Running,
    Asked,
    MessageLimit,
    TimeLimit,
};
const char* StopReasonText(StopReason reason);

using LogHandler = std::function<void(const std::string& line)>;

class Server
{
public:
    virtual ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool Start(const std::string& host, std::uint16_t port);
    void Stop();
    // True once stopped; false when still running after `seconds`.
    bool WaitUntilStopped(double seconds);
    bool IsRunning() const;
    NetKit::SystemAddress Address() const { return m_Address; }
    NetKit::Guid GetGuid() const;
    StopReason GetStopReason() const { return m_StopReason.load(); }
    unsigned MessagesHandled() const { return m_Messages.load(); }
    const char* Name() const { return m_Name; }
    void SetLogHandler(LogHandler handler) { m_Log = std::move(handler); }

protected:
    Server(const char* name, const ServerLimits& limits);
    NetKit::Peer& GetPeer() { return *m_Peer; }
    void Log(const std::string& line) const;
    bool SendTo(NetKit::SystemAddress to, const NetKit::BitStream& message);

    virtual void OnStarted() {}
    virtual void Handle(const NetKit::Packet& packet) = 0;
    virtual void OnPass() {}

private:
    struct Runner;
    void Run();

    const char* m_Name;
    ServerLimits m_Limits;
    NetKit::Peer* m_Peer = nullptr;
    NetKit::SystemAddress m_Address;
    LogHandler m_Log;
    std::unique_ptr<Runner> m_Runner;
    std::atomic<StopReason> m_StopReason{StopReason::NotStarted};
    std::atomic<unsigned> m_Messages{0};
};

// --- master server ----------------------------------------------------------------

struct MasterServerAction
{
    enum class Kind
    {
        Redirect,    // [201]
        Message,     // [202]
        Disconnect,  // 19 there
        Drop,        // 20 there
        Ban,         // 22 there
    };
    // After the host's update request of this number (1 the first); 0: as
    // its connection arrives.
    unsigned afterUpdate = 1;
    Kind kind = Kind::Message;
    NetKit::SystemAddress master;
    NetKit::SystemAddress facilitator;
    std::string text;
};

struct MasterServerScript
{
    std::string password;  // what queries and updates must carry
    std::vector<MasterServerAction> actions;
};

// "N:redirect=HOST:PORT,HOST:PORT", "N:message=TEXT", "N:disconnect",
// "N:drop", "N:ban"; false with the reason in `error`.
bool ParseMasterServerAction(const std::string& text, MasterServerAction& action, std::string& error);

class MasterServer final : public Server
{
public:
    MasterServer(const ServerLimits& limits, MasterServerScript script);
    ~MasterServer() override { Stop(); }

    // The tables as they stand (the server's thread changes them: read them
    // once it has stopped, or in tests between exchanges).
    const std::map<std::string, NetKit::DatabaseTable>& Tables() const { return m_Tables; }

private:
    void Handle(const NetKit::Packet& packet) override;
    void HandleQuery(const NetKit::Packet& packet, const NetKit::DatabaseRequest& request);
    void HandleUpdate(const NetKit::Packet& packet, const NetKit::DatabaseRequest& request);
    void HandleRemove(const NetKit::Packet& packet, const NetKit::DatabaseRequest& request);
    void RunActions(NetKit::SystemAddress host, unsigned update);
    void ForgetHost(NetKit::SystemAddress host);
    void SendId(NetKit::SystemAddress to, std::uint8_t id);
    NetKit::DatabaseTable& TableFor(const std::string& name);

    MasterServerScript m_Script;
    std::map<std::string, NetKit::DatabaseTable> m_Tables;
    std::map<NetKit::SystemAddress, unsigned> m_Updates;
    std::uint32_t m_NextRowId = 1;
};

// --- NAT facilitator --------------------------------------------------------------

enum class PunchOutcome
{
    Punch,               // [74] to both
    Fail,                // [73]
    TargetNotConnected,  // [69]
    TargetLost,          // [71]
};

class NatFacilitator final : public Server
{
public:
    NatFacilitator(const ServerLimits& limits, PunchOutcome outcome);
    ~NatFacilitator() override { Stop(); }

private:
    void Handle(const NetKit::Packet& packet) override;

    PunchOutcome m_Outcome;
    std::map<NetKit::SystemAddress, NetKit::Guid> m_Connected;
};

// --- relay proxy ------------------------------------------------------------------

struct RelayProxyScript
{
    std::string password;  // the proxy's own, for connecting to it
    bool relayPorts = true;
};

class RelayProxy final : public Server
{
public:
    RelayProxy(const ServerLimits& limits, RelayProxyScript script);
    ~RelayProxy() override { Stop(); }

private:
    void OnStarted() override;
    void Handle(const NetKit::Packet& packet) override;
    void HandleConnectRequest(const NetKit::Packet& packet);
    void Forward(NetKit::SystemAddress client, const std::uint8_t* message, std::size_t length);
    void ForgetSystem(NetKit::SystemAddress address);

    RelayProxyScript m_Script;
    std::vector<NetKit::SystemAddress> m_Servers;
    std::map<NetKit::SystemAddress, NetKit::SystemAddress> m_ClientServer;
};

// --- connection tester ------------------------------------------------------------

struct ConnectionTesterScript
{
    bool connectBack = true;  // else answer [254]
    std::uint8_t natType = NetKit::kNatTypeNone;
};

class ConnectionTester final : public Server
{
public:
    ConnectionTester(const ServerLimits& limits, ConnectionTesterScript script);
    ~ConnectionTester() override { Stop(); }

private:
    void Handle(const NetKit::Packet& packet) override;

    ConnectionTesterScript m_Script;
    std::vector<NetKit::SystemAddress> m_ConnectingBack;
};
}  // namespace NetKitServers
