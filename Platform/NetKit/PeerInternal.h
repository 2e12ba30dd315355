/*
 * Ties the caller's threads to the peer's own thread through one lock and one queue of packets.
 * UdpPeer holds a Connection for each remote, and each Connection carries its own
 * ReliabilityLayer, which numbers, repeats and orders that remote's messages. Packets for the
 * caller wait in m_Incoming until Receive pops them and shows them to the plug-ins. Calls by name
 * are looked up in m_Rpcs, but only when the caller hands a packet to HandleRpcPacket.
 */
#pragma once
// The peer behind NetKit::Peer: its socket and thread, its connections and
// their handshake, the packets waiting for Receive, remote procedure calls
// and plug-ins. Internal to the kit.
//
// Locking: m_Lock guards every member below it. The peer's thread holds it
// for each pass (read the socket, then the timers); callers hold it inside
// each call. Plug-ins and remote procedure call handlers run without it, on
// the caller's thread (Receive, HandleRpcPacket), so they may call the peer.

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Platform/NetKit/NetKitInternal.h"
#include "Platform/NetKit/NetKitTesting.h"
#include "Platform/NetKit/Reliability.h"
#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/CoreServices/Threads/Thread.h"

namespace NetKit
{
// The state kept for one remote address. A new one starts in Connecting, and its ID is also given
// to the reliability layer, which writes it into the datagrams it encodes.
struct Connection
{
    enum class State
    {
        Connecting,
        Connected,
    };

    Connection(SystemAddress remote, std::uint32_t id) : address(remote), connectionId(id), reliability(id) {}

    SystemAddress address;
    std::uint32_t connectionId;
    Guid guid;
    State state = State::Connecting;
    bool incoming = false;
    // While connecting.
    unsigned attemptsLeft = 0;
    Time intervalMs = 0;
    Time nextAttempt = 0;
    std::string password;
    // Once connected.
    Time timeoutMs = kDefaultTimeoutMs;
    Time lastReceive = 0;
    Time lastSend = 0;
    Time lastPing = 0;
    // An offset of 0 is a valid value, so this flag is what tells equal clocks from an offset not
    // yet known.
    bool hasClockOffset = false;
    // Signed, because the remote clock may be behind. If it shows 5000 when ours shows 3000 the
    // offset is 2000, and subtracting it turns a remote time into ours.
    std::int64_t clockOffset = 0;  // the remote clock minus ours
    // Starts with all bits set, the largest value of an unsigned Time, so that a first measurement
    // compares as smaller.
    Time bestRoundTrip = ~Time(0);
    SystemAddress externalId;
    // Numbering starts afresh with the object and the layer has no reset, so a new connection to
    // the same address needs a new Connection.
    ReliabilityLayer reliability;
};

class UdpPeer final : public Peer
{
public:
    explicit UdpPeer(Backend backend);
    ~UdpPeer() override;

    bool Startup(unsigned maxConnections, int threadSleepMs, const SocketDescriptor* descriptors,
                 unsigned descriptorCount, int threadPriority) override;
    void Shutdown(unsigned blockMs, std::uint8_t orderingChannel, Priority priority) override;
    bool IsActive() const override;
    bool Connect(const char* host, std::uint16_t port, const char* password, int passwordLength, unsigned attempts,
                 unsigned intervalMs, Time timeoutMs) override;
    bool IsConnected(SystemAddress address, bool includeInProgress, bool includeDisconnecting) const override;
    void CloseConnection(SystemAddress address, bool sendNotification, std::uint8_t orderingChannel,
                         Priority priority) override;
    unsigned NumberOfConnections() const override;
    unsigned MaximumNumberOfPeers() const override;
    void SetMaximumIncomingConnections(unsigned count) override;
    unsigned GetMaximumIncomingConnections() const override;
    // Runs plug-in code on the calling thread, and returns nullptr when no packet is left for the
    // caller.
    Packet* Receive() override;
    void DeallocatePacket(Packet* packet) override;
    bool Send(const char* data, int length, Priority priority, Reliability reliability, std::uint8_t orderingChannel,
              SystemAddress address, bool broadcast) override;
    bool Send(const BitStream* stream, Priority priority, Reliability reliability, std::uint8_t orderingChannel,
              SystemAddress address, bool broadcast) override;
    bool SetIncomingPassword(const char* password, int length) override;
    void GetIncomingPassword(char* password, int* length) const override;
    void AddToBanList(const char* ip, Time ms) override;
    void RemoveFromBanList(const char* ip) override;
    bool IsBanned(const char* ip) const override;
    SystemAddress GetInternalID() const override;
    SystemAddress GetExternalID(SystemAddress target) const override;
    // Needs no lock, since m_Guid is const and fixed at construction.
    Guid GetGuid() const override { return m_Guid; }
    void SetOccasionalPing(bool on) override;
    bool Ping(const char* host, std::uint16_t port) override;
    // A null name or function is ignored. The user data is kept as a bare pointer and must stay
    // valid while the name is registered.
    void RegisterRpc(const char* name, RpcFunction function, void* userData) override;
    void UnregisterRpc(const char* name) override;
    // The name is not looked up in the local registry, so a peer can call what only the other side
    // has registered. The result is that of Send, or false for a null name.
    bool Rpc(const char* name, const BitStream* parameters, Priority priority, Reliability reliability,
             std::uint8_t orderingChannel, SystemAddress address, bool broadcast, const Time* timestamp) override;
    // Sends to the proxy alone, never as a broadcast; the destination travels only inside the
    // message.
    bool RpcRelayed(const char* name, const BitStream* parameters, Priority priority, Reliability reliability,
                    std::uint8_t orderingChannel, SystemAddress proxy, SystemAddress destination,
                    const Time* timestamp) override;
    const char* HandleRpcPacket(const std::uint8_t* data, std::uint32_t length, SystemAddress sender) override;
    void AttachPlugin(Plugin* plugin) override;
    void DetachPlugin(Plugin* plugin) override;
    void PushBackPacket(const std::uint8_t* data, std::uint32_t length, SystemAddress sender, Guid guid) override;
    PeerStatistics GetStatistics() const override;

    // NetKitTesting.
    void SetConditions(const NetKitTesting::NetworkConditions& conditions);
    bool WaitForPass(int timeoutMs);

private:
    class ConnectionSink;
    class DeliverySink;
    // Holds its own copy of the bytes, so the buffer they came from may be gone by the time they
    // are due.
    struct Delayed
    {
        Time due;
        SystemAddress to;
        std::vector<std::uint8_t> bytes;
    };
    struct Ban
    {
        std::uint32_t address;
        // Zero has to be tested for before any comparison with the clock, or a permanent ban would
        // look like one that ended long ago.
        Time expires;  // 0: never
    };
    // Small enough to copy out under the lock, as HandleRpcPacket does. Erasing an entry does not
    // free userData, which stays with whoever registered it.
    struct RpcEntry
    {
        RpcFunction function;
        void* userData;
    };

    // Static, because a thread's entry point is a plain function; the peer comes in through the
    // void pointer.
    static void* ThreadEntry(void* self);
    void RunThread();
    void ReadSocket(Time now);
    void HandleDatagram(SystemAddress from, const std::uint8_t* bytes, std::size_t size, Time now);
    void HandleConnect(SystemAddress from, const Wire::Datagram& d, Time now);
    void HandleAnswer(SystemAddress from, const Wire::Datagram& d, Time now);
    void HandleConnected(Connection& connection, const Wire::Datagram& d, Time now);
    void RunTimers(Time now);
    bool RunConnectionTimers(Connection& connection, Time now);
    void Drop(DropReason reason, SystemAddress from, Time now);

    void Transmit(SystemAddress to, const std::uint8_t* bytes, std::size_t size, Time now);
    void SendRaw(SystemAddress to, const std::uint8_t* bytes, std::size_t size);
    void FlushDelayed(Time now);
    void SendConnect(Connection& connection, Time now);
    void SendPing(Connection& connection, Time now);
    void NotifyAndForget(std::size_t index, std::uint8_t id);
    void Forget(std::size_t index);
    // PushBackPacket calls this with m_Lock already held.
    void Deliver(SystemAddress from, Guid guid, const std::uint8_t* data, std::size_t size);
    void DeliverNotification(SystemAddress from, Guid guid, std::uint8_t id);
    void DeliverData(Connection& connection, const std::uint8_t* data, std::size_t size);
    void ObserveClock(Connection& connection, Time sentAt, Time remoteTime, Time now);
    bool SendLocked(const std::uint8_t* data, std::size_t length, Priority priority, Reliability reliability,
                    std::uint8_t channel, SystemAddress address, bool broadcast);
    bool ValidSend(std::size_t length, Reliability reliability, std::uint8_t channel) const;
    // Appends to the stream without clearing it, which lets RpcRelayed write its header first. It
    // uses no member, so it needs no lock.
    void BuildRpc(BitStream& out, const char* name, const BitStream* parameters, const Time* timestamp) const;

    Connection* Find(SystemAddress address);
    const Connection* Find(SystemAddress address) const;
    std::size_t IndexOf(SystemAddress address) const;
    unsigned IncomingCount() const;
    bool BannedLocked(std::uint32_t address, Time now) const;
    std::uint32_t NewConnectionId();

    const Backend m_Backend;
    const Guid m_Guid;
    Thread m_Thread;
    // The flag and the pass counters stand above m_Lock and so outside its guard; being atomic,
    // they can be read from other threads without it.
    std::atomic<bool> m_Active{false};
    std::atomic<std::uint64_t> m_PassesBegun{0};
    std::atomic<std::uint64_t> m_PassesDone{0};
    int m_WakeFd = -1;

    // Mutable so that const queries can lock it too.
    mutable Mutex m_Lock;
    // Minus one stands for no socket, as 0 is a valid descriptor.
    int m_Socket = -1;
    SystemAddress m_BoundAddress;
    unsigned m_MaxConnections = 0;
    unsigned m_MaxIncoming = 0;
    int m_ThreadSleepMs = 10;
    bool m_OccasionalPing = false;
    std::string m_IncomingPassword;
    // Held by pointer so that a Connection keeps its address when the vector grows or closes a
    // gap. An index has no such guarantee: erasing an earlier element shifts it.
    std::vector<std::unique_ptr<Connection>> m_Connections;
    // Owns the packets until Receive pops them. Whoever changes the queue must store its new size
    // in m_IncomingCount under the same lock: with a stale zero there and no plug-in attached,
    // Receive would return nullptr while a packet waits.
    std::deque<Packet*> m_Incoming;
    // Copies of m_Incoming's and m_Plugins' sizes, written under m_Lock: an
    // idle Receive (nothing waiting, no plug-in to update) answers from them
    // without taking the lock.
    std::atomic<std::size_t> m_IncomingCount{0};
    std::atomic<std::size_t> m_PluginCount{0};
    std::vector<Ban> m_Bans;
    std::vector<std::pair<SystemAddress, Time>> m_PingsSent;
    // Not owned: detaching only removes the pointer, so a plug-in has to outlive its place in this
    // list. The order is that of attachment and decides who sees a packet first.
    std::vector<Plugin*> m_Plugins;
    std::map<std::string, RpcEntry> m_Rpcs;
    // Backs the pointer that HandleRpcPacket returns, which a local string could not do.
    std::string m_RpcError;
    PeerStatistics m_Statistics;
    // Sized by DropReason::Count, so a new reason has to be placed before Count to get its own
    // entry.
    RateLimitedLines<std::size_t(DropReason::Count)> m_DropLines;
    std::mt19937_64 m_Random;
    NetKitTesting::NetworkConditions m_Conditions;
    bool m_HasConditions = false;
    // A generator of its own, so draws made here do not shift the sequence of m_Random.
    std::mt19937 m_ConditionRandom;
    std::deque<Delayed> m_DelayedDatagrams;
};
}  // namespace NetKit
