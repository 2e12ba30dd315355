// The peer: start-up and shutdown, the thread's passes (socket, timers), the
// handshake, connections and their timers, sending and delivery.
// Remote procedure calls and plug-ins are in PeerCalls.cpp.

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/PeerInternal.h"

namespace NetKit
{
namespace
{
// Gap between the periodic pings of a connection, sent when m_OccasionalPing is on. Keep-alive
// pings follow the connection's own time-out instead.
constexpr Time kPingIntervalMs = 5000;
// A pong from outside a connection is delivered only while the ping sent to that address is
// younger than this. Later ones are dropped as UnexpectedHandshake.
constexpr Time kUnconnectedPingLifetimeMs = 10000;
// Bounds the time one pass holds m_Lock when datagrams keep coming. What is left stays in the
// kernel's socket buffer, and the next poll returns at once for it.
constexpr int kDatagramsPerPass = 512;
constexpr int kSocketBufferBytes = 1 << 20;

// Joins two 32-bit draws into one 64-bit value and draws again if the result is zero or the
// unassigned guid, so a peer's own guid cannot be mistaken for "none".
Guid NewGuid()
{
    std::random_device device;
    Guid guid;
    do
        guid.g = (std::uint64_t(device()) << 32) ^ device();
    while (guid.IsUnassigned() || guid.g == 0);
    guid.systemIndex = 0xFFFF;
    return guid;
}

sockaddr_in ToSockaddr(SystemAddress address)
{
    sockaddr_in out{};
    out.sin_family = AF_INET;
    out.sin_addr.s_addr = htonl(address.binaryAddress);
    out.sin_port = htons(address.port);
    return out;
}

SystemAddress FromSockaddr(const sockaddr_in& in)
{
    SystemAddress out;
    out.binaryAddress = ntohl(in.sin_addr.s_addr);
    out.port = ntohs(in.sin_port);
    return out;
}

// The address this machine is reached at when a socket is bound to every
// interface: the first interface that is up with an IPv4 address other than
// loopback, else loopback.
std::uint32_t FirstInterfaceAddress()
{
    // Loopback in host byte order, the answer when getifaddrs fails or no interface qualifies.
    std::uint32_t found = 0x7F000001u;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return found;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        // An interface may have no address at all, so the null test has to come before the family
        // is read.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET || (entry->ifa_flags & IFF_UP) == 0)
            continue;
        const std::uint32_t address = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
        if ((address >> 24) != 127)
        {
            found = address;
            break;
        }
    }
    freeifaddrs(list);
    return found;
}
}  // namespace

// Sends a connection's datagrams and notes when it last sent.
class UdpPeer::ConnectionSink final : public DatagramSink
{
public:
    // Holds references and one fixed time, so a sink is made on the stack for a single operation
    // and must not outlive the connection.
    ConnectionSink(UdpPeer& peer, Connection& connection, Time now) : m_Peer(peer), m_Connection(connection), m_Now(now)
    {
    }
    void SendDatagram(const std::uint8_t* bytes, std::size_t size) override
    {
        // Set even if the injector then loses the datagram. RunConnectionTimers measures the
        // keep-alive from this time.
        m_Connection.lastSend = m_Now;
        m_Peer.Transmit(m_Connection.address, bytes, size, m_Now);
    }

private:
    UdpPeer& m_Peer;
    Connection& m_Connection;
    Time m_Now;
};

// Given to the reliability layer's OnData, so that what the layer hands over lands in the incoming
// queue with this connection's address and guid.
class UdpPeer::DeliverySink final : public MessageSink
{
public:
    DeliverySink(UdpPeer& peer, Connection& connection) : m_Peer(peer), m_Connection(connection) {}
    void DeliverMessage(const std::uint8_t* data, std::size_t size) override
    {
        m_Peer.DeliverData(m_Connection, data, size);
    }

private:
    UdpPeer& m_Peer;
    Connection& m_Connection;
};

// m_Random serves the connection ids. The injector has a generator of its own, which SetConditions
// seeds, so its draws can be repeated.
UdpPeer::UdpPeer(Backend backend) : m_Backend(backend), m_Guid(NewGuid()), m_Random(std::random_device{}())
{
    m_Thread.SetName("NetKitPeer");
}

UdpPeer::~UdpPeer()
{
    // Returns at once if the peer is not running. Otherwise the thread has been joined when this
    // comes back, so the plug-ins below are detached with no pass under way.
    Shutdown(0, 0, kLowPriority);
    for (Plugin* plugin : m_Plugins)
    {
        plugin->OnDetach(*this);
        PluginAttachment::Set(*plugin, nullptr);
    }
}

// --- start-up and shutdown --------------------------------------------------------

bool UdpPeer::Startup(unsigned maxConnections, int threadSleepMs, const SocketDescriptor* descriptors,
                      unsigned descriptorCount, int /*threadPriority: the platform's default*/)
{
    if (m_Backend == Backend::Null)
    {
        EmitDebugLine("NetKit: a peer of the null back end does not start");
        return false;
    }
    Mutex::AutoLock lock(m_Lock);
    // Starting a running peer fails and leaves it as it was.
    if (m_Active.load() || descriptors == nullptr || descriptorCount == 0 || maxConnections == 0)
        return false;
    // Only the first descriptor is used, whatever descriptorCount says. With an empty host address
    // the bind address stays 0, which means every interface.
    SystemAddress bind;
    bind.binaryAddress = 0;
    bind.port = descriptors[0].port;
    if (!descriptors[0].hostAddress.empty() && !bind.FromString(descriptors[0].hostAddress.c_str(), bind.port))
        return false;
    // Must be non-blocking: ReadSocket reads until recvfrom fails, and a blocking call would hang
    // there with m_Lock held.
    const int socketFd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socketFd < 0)
        return false;
    setsockopt(socketFd, SOL_SOCKET, SO_RCVBUF, &kSocketBufferBytes, sizeof kSocketBufferBytes);
    setsockopt(socketFd, SOL_SOCKET, SO_SNDBUF, &kSocketBufferBytes, sizeof kSocketBufferBytes);
    sockaddr_in address = ToSockaddr(bind);
    socklen_t addressLength = sizeof address;
    // Port 0 lets the kernel choose a port, and getsockname is how the chosen one is learned.
    if (::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &addressLength) != 0)
    {
        close(socketFd);
        return false;
    }
    // An event descriptor polled next to the socket. Shutdown and WaitForPass write to it to end a
    // poll early.
    m_WakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_WakeFd < 0)
    {
        close(socketFd);
        return false;
    }
    // Set only after bind and eventfd have succeeded. The failure paths above close the local
    // descriptor and leave m_Socket alone.
    m_Socket = socketFd;
    m_BoundAddress = FromSockaddr(address);
    // A socket bound to every interface reports address 0, which nobody could connect to. Only the
    // reported address is replaced, the socket stays bound to all interfaces.
    if (m_BoundAddress.binaryAddress == 0)
        m_BoundAddress.binaryAddress = FirstInterfaceAddress();
    m_MaxConnections = maxConnections;
    // This is poll's time-out. At 0 the thread would spin, and a negative value would make it wait
    // without limit. The upper bound keeps timers and delayed datagrams timely: 0 becomes 1, 100
    // becomes 30.
    m_ThreadSleepMs = std::clamp(threadSleepMs, 1, 30);
    m_Active.store(true);
    m_Thread.Run(&UdpPeer::ThreadEntry, this);
    return true;
}

// Waits up to about blockMs for established connections to get their data acknowledged, tells them
// goodbye, joins the thread and then empties the lists. Bans, the password, the incoming limit and
// the statistics are not reset and carry over to a next Startup.
void UdpPeer::Shutdown(unsigned blockMs, std::uint8_t /*orderingChannel*/, Priority /*priority*/)
{
    if (!m_Active.load())
        return;
    // Real time: a test's virtual clock may stand still while this waits.
    for (unsigned waited = 0; waited < blockMs; ++waited)
    {
        {
            // Taken anew for each look and released during the sleep, because the thread needs it
            // to read the very acknowledgements being waited for.
            Mutex::AutoLock lock(m_Lock);
            const bool pending = std::any_of(m_Connections.begin(), m_Connections.end(), [](const auto& c) {
                return c->state == Connection::State::Connected && c->reliability.HasUnacknowledged();
            });
            if (!pending)
                break;
        }
        Sleep(1);
    }
    {
        Mutex::AutoLock lock(m_Lock);
        // Cleared under the lock. Connect, Ping and SendLocked test it with the lock held, so from
        // here on they add nothing to the lists about to be emptied.
        m_Active.store(false);
        const Time now = GetTime();
        std::uint8_t datagram[kMaxDatagramSize];
        for (const auto& connection : m_Connections)
            if (connection->state == Connection::State::Connected)
                Transmit(connection->address, datagram, Wire::EncodeDisconnect(datagram, connection->connectionId),
                         now);
        // What the injector still holds goes out now, or never.
        for (const Delayed& delayed : m_DelayedDatagrams)
            SendRaw(delayed.to, delayed.bytes.data(), delayed.bytes.size());
        m_DelayedDatagrams.clear();
    }
    // Ends the poll the thread may be sitting in. If the thread goes round once more, poll's own
    // time-out of at most 30 ms ends the wait.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(m_WakeFd, &one, sizeof one);
    // m_Lock must be free here: a pass takes it, so joining with it held would deadlock.
    m_Thread.WaitForExit(true);
    Mutex::AutoLock lock(m_Lock);
    // The descriptors are closed only after the thread has ended. Closed earlier, their numbers
    // could be reused by another open file while the thread still polls them.
    close(m_Socket);
    close(m_WakeFd);
    m_Socket = -1;
    m_WakeFd = -1;
    m_BoundAddress = kUnassignedSystemAddress;
    // Goes through Forget so that each connection's message counts reach the totals. Taking the
    // last one first spares the vector from moving elements.
    while (!m_Connections.empty())
        Forget(m_Connections.size() - 1);
    m_PingsSent.clear();
    for (Packet* packet : m_Incoming)
        DeallocatePacket(packet);
    m_Incoming.clear();
    m_IncomingCount.store(0);
}

bool UdpPeer::IsActive() const
{
    return m_Active.load();
}

// --- the thread -------------------------------------------------------------------

void* UdpPeer::ThreadEntry(void* self)
{
    static_cast<UdpPeer*>(self)->RunThread();
    return nullptr;
}

// Each pass waits in poll without the lock, then holds it for the whole of the work. The result of
// poll is not looked at, since the timers have to run whether or not anything arrived.
void UdpPeer::RunThread()
{
    while (!m_Thread.IsQuitSignaled())
    {
        m_PassesBegun.fetch_add(1);
        pollfd waits[2] = {{m_Socket, POLLIN, 0}, {m_WakeFd, POLLIN, 0}};
        poll(waits, 2, m_ThreadSleepMs);
        if ((waits[1].revents & POLLIN) != 0)
        {
            // Reading resets the event counter to zero, however many writes it gathered. Left
            // unread, it would make every later poll return at once.
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(m_WakeFd, &count, sizeof count);
        }
        {
            Mutex::AutoLock lock(m_Lock);
            const Time now = GetTime();
            // The socket comes before the timers, so a datagram already waiting counts before a
            // connection is judged lost, and data just read is acknowledged in the same pass.
            ReadSocket(now);
            RunTimers(now);
        }
        m_PassesDone.fetch_add(1);
    }
}

void UdpPeer::ReadSocket(Time now)
{
    // With MSG_TRUNC recvfrom returns the datagram's real length, even beyond the buffer. An
    // oversized one therefore shows its true size instead of passing for a cut-off valid one, and
    // Parse has to judge the size before it reads that far.
    std::uint8_t buffer[kMaxDatagramSize + 1];
    for (int i = 0; i < kDatagramsPerPass; ++i)
    {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t size =
            recvfrom(m_Socket, buffer, sizeof buffer, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &fromLength);
        // The usual end is an empty queue, but other errors stop the reading for this pass too. A
        // datagram of zero bytes is not an end: it goes on to Parse.
        if (size < 0)
            break;
        ++m_Statistics.datagramsReceived;
        HandleDatagram(FromSockaddr(from), buffer, std::size_t(size), now);
    }
}

// The enum's value is the index into the counters, so each DropReason needs its slot there.
void UdpPeer::Drop(DropReason reason, SystemAddress from, Time now)
{
    ++m_Statistics.dropped[int(reason)];
    m_DropLines.Report(std::size_t(reason), now,
                       "NetKit: peer " + m_BoundAddress.ToString() + " dropped a datagram from " + from.ToString() +
                           ": " + DropReasonText(reason));
}

// Sorts a datagram in steps: parse it, handle traffic outside connections, then the handshake, and
// pass on the rest only if both address and connection id match a known connection. Runs on the
// thread with m_Lock held.
void UdpPeer::HandleDatagram(SystemAddress from, const std::uint8_t* bytes, std::size_t size, Time now)
{
    Wire::Datagram d;
    DropReason reason = DropReason::TooShort;
    if (!Wire::Parse(bytes, size, d, reason))
    {
        Drop(reason, from, now);
        return;
    }
    // Id 0 marks traffic outside any connection. NewConnectionId never yields 0, so the two cannot
    // be confused.
    if (d.connectionId == 0)
    {
        std::uint8_t datagram[kMaxDatagramSize];
        if (d.type == Wire::Type::Ping)
        {
            // Such a ping is answered whoever sends it. The sender's own time goes back to it, so
            // this side keeps no record.
            Transmit(from, datagram, Wire::EncodePong(datagram, 0, d.senderTime, now), now);
            return;
        }
        // A pong counts only if this peer pinged that address lately. The entry is not removed by
        // the pong, so the answers to several pings in a row are all delivered until RunTimers
        // ages it out.
        const auto pinged = std::find_if(m_PingsSent.begin(), m_PingsSent.end(),
                                         [&](const auto& entry) { return entry.first == from; });
        if (d.type != Wire::Type::Pong || pinged == m_PingsSent.end())
        {
            Drop(d.type == Wire::Type::Pong ? DropReason::UnexpectedHandshake : DropReason::NotConnected, from, now);
            return;
        }
        // One id byte, then the eight bytes of the echoed time. That is this peer's own clock when
        // the ping left, so subtracting it from the current time gives the round trip.
        std::uint8_t pong[9] = {kIdPong};
        Wire::PutU64(pong + 1, d.echoedTime);
        const Connection* connection = Find(from);
        Deliver(from, connection != nullptr ? connection->guid : kUnassignedGuid, pong, sizeof pong);
        return;
    }
    switch (d.type)
    {
    // Handled before the lookup below, because a requester normally has no connection here yet.
    case Wire::Type::Connect: HandleConnect(from, d, now); return;
    case Wire::Type::Accept:
    case Wire::Type::Refuse: HandleAnswer(from, d, now); return;
    default: break;
    }
    Connection* connection = Find(from);
    if (connection == nullptr)
    {
        Drop(DropReason::NotConnected, from, now);
        return;
    }
    // The same address with another id is traffic of a different connection, such as one closed a
    // moment ago, and must not touch the present one.
    if (connection->connectionId != d.connectionId)
    {
        Drop(DropReason::ForeignConnectionId, from, now);
        return;
    }
    // Data that overtook the answer to our request waits for its
    // retransmission, once the connection stands.
    if (connection->state == Connection::State::Connecting)
        return;
    HandleConnected(*connection, d, now);
}

// The accepting side has no half-open state: a request that passes the checks becomes a Connected
// entry at once, and the requester repeats its request if the accept gets lost.
void UdpPeer::HandleConnect(SystemAddress from, const Wire::Datagram& d, Time now)
{
    std::uint8_t datagram[kMaxDatagramSize];
    auto refuse = [&](std::uint8_t code) {
        Transmit(from, datagram, Wire::EncodeRefuse(datagram, d.connectionId, code), now);
    };
    if (Connection* existing = Find(from))
    {
        // The same id again means our accept did not arrive in time, so it is sent once more
        // without a second notification. A different id, or an address this peer is itself
        // connecting to, is refused.
        if (existing->connectionId == d.connectionId && existing->incoming)
            Transmit(from, datagram, Wire::EncodeAccept(datagram, d.connectionId, m_Guid, now, d.senderTime, from),
                     now);
        else
            refuse(kIdAlreadyConnected);
        return;
    }
    if (BannedLocked(from.binaryAddress, now))
        return refuse(kIdConnectionBanned);
    // Comparing the lengths first keeps memcmp within both buffers, and an empty password skips it
    // altogether.
    if (d.passwordLength != m_IncomingPassword.size() ||
        (d.passwordLength != 0 && std::memcmp(d.password, m_IncomingPassword.data(), d.passwordLength) != 0))
        return refuse(kIdInvalidPassword);
    // The first limit counts incoming connections, the second counts every entry, including our
    // own attempts still under way. With a maximum of 8, three outgoing and five incoming fill the
    // peer even if six incoming are allowed.
    if (IncomingCount() >= m_MaxIncoming || m_Connections.size() >= m_MaxConnections)
        return refuse(kIdNoFreeIncomingConnections);
    auto connection = std::make_unique<Connection>(from, d.connectionId);
    connection->state = Connection::State::Connected;
    connection->incoming = true;
    connection->guid = d.guid;
    connection->guid.systemIndex = std::uint16_t(m_Connections.size());
    // Time-out, keep-alive and periodic ping are all measured from the handshake.
    connection->lastReceive = now;
    connection->lastSend = now;
    connection->lastPing = now;
    // Only the requester is told how the other side sees it, through the accept. This side falls
    // back on its own bound address.
    connection->externalId = m_BoundAddress;
    // One-way: refined by the first pong.
    connection->hasClockOffset = true;
    // Offset is remote clock minus local clock. A sender time of 10000 read at local 4000 gives
    // 6000, too small by the time the request travelled.
    connection->clockOffset = std::int64_t(d.senderTime) - std::int64_t(now);
    // Copied now because the pointer is empty after the move below.
    const Guid guid = connection->guid;
    m_Connections.push_back(std::move(connection));
    Transmit(from, datagram, Wire::EncodeAccept(datagram, d.connectionId, m_Guid, now, d.senderTime, from), now);
    DeliverNotification(from, guid, kIdNewIncomingConnection);
}

void UdpPeer::HandleAnswer(SystemAddress from, const Wire::Datagram& d, Time now)
{
    const std::size_t index = IndexOf(from);
    if (index == m_Connections.size())
        return Drop(DropReason::UnexpectedHandshake, from, now);
    Connection& connection = *m_Connections[index];
    // An answer to an earlier attempt at the same address must not settle the present one.
    if (connection.connectionId != d.connectionId)
        return Drop(DropReason::ForeignConnectionId, from, now);
    if (connection.state == Connection::State::Connected)
    {
        // A ban ends an established connection; an accept again only
        // answers a request repeated before the first accept arrived.
        if (d.type == Wire::Type::Refuse && d.refusalCode == kIdConnectionBanned)
            NotifyAndForget(index, kIdConnectionBanned);
        else if (d.type == Wire::Type::Refuse || connection.incoming)
            Drop(DropReason::UnexpectedHandshake, from, now);
        return;
    }
    // The refusal code itself becomes the id of the notification, so the application sees why it
    // was turned away.
    if (d.type == Wire::Type::Refuse)
        return NotifyAndForget(index, d.refusalCode);
    connection.state = Connection::State::Connected;
    connection.guid = d.guid;
    connection.guid.systemIndex = std::uint16_t(index);
    connection.externalId = d.seenAddress;
    connection.lastReceive = now;
    connection.lastSend = now;
    connection.lastPing = now;
    // Needed only for repeating the request, which is over now.
    connection.password.clear();
    // The echoed time is that of the request being answered, so the round trip is right even after
    // several attempts.
    ObserveClock(connection, d.echoedTime, d.senderTime, now);
    DeliverNotification(from, connection.guid, kIdConnectionRequestAccepted);
}

void UdpPeer::HandleConnected(Connection& connection, const Wire::Datagram& d, Time now)
{
    ConnectionSink sink(*this, connection, now);
    DropReason reason = DropReason::TooShort;
    switch (d.type)
    {
    case Wire::Type::Data: {
        DeliverySink delivery(*this, connection);
        if (connection.reliability.OnData(d, delivery, reason) == ReliabilityLayer::DataResult::Rejected)
            return Drop(reason, connection.address, now);
        break;
    }
    case Wire::Type::Ack:
        if (!connection.reliability.OnAck(d.cumulative, d.bitmap, now, sink))
            return Drop(DropReason::AckOfUnsentData, connection.address, now);
        break;
    case Wire::Type::Ping: {
        std::uint8_t datagram[kMaxDatagramSize];
        // Sent through the sink so that it also counts as sending and puts off the next
        // keep-alive.
        sink.SendDatagram(datagram, Wire::EncodePong(datagram, connection.connectionId, d.senderTime, now));
        break;
    }
    case Wire::Type::Pong: ObserveClock(connection, d.echoedTime, d.senderTime, now); break;
    // Must return: the connection is destroyed by this call, and the line after the switch would
    // write to freed memory.
    case Wire::Type::Disconnect: return NotifyAndForget(IndexOf(connection.address), kIdDisconnectionNotification);
    default: break;
    }
    // Rejected data and acknowledgements of unsent data have returned above, so they do not keep a
    // connection from timing out.
    connection.lastReceive = now;
}

// Takes the remote time as read halfway through the round trip. Sent at 1000, back at 1100 with
// remote time 9050: the midpoint is 1050 and the offset 8000.
void UdpPeer::ObserveClock(Connection& connection, Time sentAt, Time remoteTime, Time now)
{
    // The echoed time comes from the other side, so one that lies in the future is ignored before
    // anything is subtracted.
    if (sentAt > now)
        return;
    const Time roundTrip = now - sentAt;
    // The error is at most half the round trip, so the shortest one gives the best offset. An
    // equally short one replaces it, which prefers the newer reading.
    if (connection.hasClockOffset && roundTrip > connection.bestRoundTrip)
        return;
    connection.bestRoundTrip = roundTrip;
    connection.hasClockOffset = true;
    connection.clockOffset = std::int64_t(remoteTime) - std::int64_t(sentAt + roundTrip / 2);
}

// --- timers -----------------------------------------------------------------------

void UdpPeer::RunTimers(Time now)
{
    // Without an increment when a connection ended: the next one has moved into slot i.
    for (std::size_t i = 0; i < m_Connections.size();)
    {
        if (RunConnectionTimers(*m_Connections[i], now))
            ++i;
    }
    // Housekeeping only, since BannedLocked checks the expiry itself. An expiry of 0 never runs
    // out.
    m_Bans.erase(std::remove_if(m_Bans.begin(), m_Bans.end(),
                                [&](const Ban& ban) { return ban.expires != 0 && now >= ban.expires; }),
                 m_Bans.end());
    m_PingsSent.erase(
        std::remove_if(m_PingsSent.begin(), m_PingsSent.end(),
                       [&](const auto& entry) { return now >= entry.second + kUnconnectedPingLifetimeMs; }),
        m_PingsSent.end());
    FlushDelayed(now);
}

// False when the connection ended (it is gone from the list then).
bool UdpPeer::RunConnectionTimers(Connection& connection, Time now)
{
    const std::size_t index = IndexOf(connection.address);
    if (connection.state == Connection::State::Connecting)
    {
        if (now < connection.nextAttempt)
            return true;
        // With 3 attempts 500 ms apart, requests leave at 0, 500 and 1000 ms, and the failure is
        // reported at 1500, one full interval after the last.
        if (connection.attemptsLeft == 0)
        {
            NotifyAndForget(index, kIdConnectionAttemptFailed);
            return false;
        }
        SendConnect(connection, now);
        return true;
    }
    ConnectionSink sink(*this, connection, now);
    // Silence is tested first, so Update does not run on a connection already timed out. Update
    // returning false ends the connection in the same way.
    if (now >= connection.lastReceive + connection.timeoutMs || !connection.reliability.Update(now, sink))
    {
        NotifyAndForget(index, kIdConnectionLost);
        return false;
    }
    // Checked after the socket has been read, so one acknowledgement answers everything that
    // arrived in this pass.
    if (connection.reliability.NeedsAck())
    {
        std::uint8_t datagram[kMaxDatagramSize];
        sink.SendDatagram(datagram, connection.reliability.EncodeAck(datagram));
    }
    const bool periodic = m_OccasionalPing && now >= connection.lastPing + kPingIntervalMs;
    // Half the time-out without sending, 5000 ms for a time-out of 10000, brings a ping. Its pong
    // renews our lastReceive, so an idle but living connection lasts. SendPing moves lastSend, so
    // the next pass does not repeat it.
    const bool keepAlive = now >= connection.lastSend + connection.timeoutMs / 2;
    if (periodic || keepAlive)
        SendPing(connection, now);
    return true;
}

// Callers see to it that at least one attempt is left: Connect raises 0 to 1, and
// RunConnectionTimers tests before calling.
void UdpPeer::SendConnect(Connection& connection, Time now)
{
    std::uint8_t datagram[kMaxDatagramSize];
    const std::size_t size = Wire::EncodeConnect(datagram, connection.connectionId, m_Guid, now,
                                                 connection.password.data(), connection.password.size());
    Transmit(connection.address, datagram, size, now);
    --connection.attemptsLeft;
    connection.nextAttempt = now + connection.intervalMs;
}

void UdpPeer::SendPing(Connection& connection, Time now)
{
    std::uint8_t datagram[kMaxDatagramSize];
    connection.lastPing = now;
    // Counts the pings of connections only. The public Ping sends without passing through here.
    ++m_Statistics.pingsSent;
    ConnectionSink sink(*this, connection, now);
    sink.SendDatagram(datagram, Wire::EncodePing(datagram, connection.connectionId, now));
}

// --- the socket and the injector --------------------------------------------------

void UdpPeer::SendRaw(SystemAddress to, const std::uint8_t* bytes, std::size_t size)
{
    // There is no socket before Startup or after Shutdown.
    if (m_Socket < 0)
        return;
    const sockaddr_in address = ToSockaddr(to);
    ++m_Statistics.datagramsSent;
    // The result is ignored: a datagram the kernel does not take is treated like one lost on the
    // way.
    sendto(m_Socket, bytes, size, 0, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

// Every outgoing datagram comes through here, so the simulated loss and delay cover handshakes,
// acknowledgements and pings as well as data. The caller holds m_Lock.
void UdpPeer::Transmit(SystemAddress to, const std::uint8_t* bytes, std::size_t size, Time now)
{
    if (size == 0)
        return;
    if (!m_HasConditions)
        return SendRaw(to, bytes, size);
    std::uniform_int_distribution<int> percent(0, 99);
    // Draws 0 to 99, so 0 percent never loses, 100 always does, and 25 loses on 0 to 24.
    if (percent(m_ConditionRandom) < m_Conditions.lossPercent)
        return;
    Time delay = m_Conditions.minimumDelayMs;
    // A minimum of 20 and a maximum of 50 give 20 plus 0 to 30 ms. A maximum not above the minimum
    // leaves the minimum alone.
    if (m_Conditions.maximumDelayMs > m_Conditions.minimumDelayMs)
        delay += std::uniform_int_distribution<Time>(0, m_Conditions.maximumDelayMs -
                                                            m_Conditions.minimumDelayMs)(m_ConditionRandom);
    // Reordering is done by holding one datagram back longer, so that later ones overtake it.
    if (percent(m_ConditionRandom) < m_Conditions.reorderPercent)
        delay += m_Conditions.reorderDelayMs;
    if (delay == 0)
        return SendRaw(to, bytes, size);
    // The bytes are copied because the callers' buffers are on the stack and gone when this one is
    // due.
    m_DelayedDatagrams.push_back({now + delay, to, std::vector<std::uint8_t>(bytes, bytes + size)});
}

void UdpPeer::FlushDelayed(Time now)
{
    // The list is in order of sending, not of due time, so it is searched to its end. Datagrams
    // leave on the first pass after they fall due, which can add up to the thread's poll time.
    for (auto it = m_DelayedDatagrams.begin(); it != m_DelayedDatagrams.end();)
    {
        if (it->due > now)
        {
            ++it;
            continue;
        }
        SendRaw(it->to, it->bytes.data(), it->bytes.size());
        it = m_DelayedDatagrams.erase(it);
    }
}

void UdpPeer::SetConditions(const NetKitTesting::NetworkConditions& conditions)
{
    Mutex::AutoLock lock(m_Lock);
    m_Conditions = conditions;
    // With all of these at zero the injector is off. Datagrams it already holds keep their due
    // times and still leave through FlushDelayed.
    m_HasConditions = conditions.lossPercent > 0 || conditions.maximumDelayMs > 0 || conditions.minimumDelayMs > 0 ||
                      conditions.reorderPercent > 0;
    m_ConditionRandom.seed(conditions.seed);
}

bool UdpPeer::WaitForPass(int timeoutMs)
{
    if (!m_Active.load())
        return false;
    // Waits for a pass that began after this call, not one already under way. If pass 7 is
    // running, begun is 7, and the loop ends when pass 8 is done. The caller must not hold m_Lock,
    // or no pass could finish.
    const std::uint64_t begun = m_PassesBegun.load();
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(m_WakeFd, &one, sizeof one);
    for (int waited = 0; m_PassesDone.load() < begun + 1; ++waited)
    {
        // Steps of 100 microseconds, hence ten to the millisecond. This is real time, so a
        // standing virtual clock does not block it.
        if (waited >= timeoutMs * 10 || !m_Active.load())
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

// --- connections ------------------------------------------------------------------

Connection* UdpPeer::Find(SystemAddress address)
{
    // The result is good only while m_Lock is held and the connection is not forgotten.
    const std::size_t index = IndexOf(address);
    return index < m_Connections.size() ? m_Connections[index].get() : nullptr;
}

const Connection* UdpPeer::Find(SystemAddress address) const
{
    const std::size_t index = IndexOf(address);
    return index < m_Connections.size() ? m_Connections[index].get() : nullptr;
}

// Returns the list's size when nothing matches, which callers must test. An address occurs at most
// once, since Connect and HandleConnect add none that is already known.
std::size_t UdpPeer::IndexOf(SystemAddress address) const
{
    std::size_t index = 0;
    while (index < m_Connections.size() && m_Connections[index]->address != address)
        ++index;
    return index;
}

unsigned UdpPeer::IncomingCount() const
{
    return unsigned(std::count_if(m_Connections.begin(), m_Connections.end(),
                                  [](const auto& connection) { return connection->incoming; }));
}

std::uint32_t UdpPeer::NewConnectionId()
{
    std::uint32_t id = 0;
    while (id == 0)
        id = std::uint32_t(m_Random());
    return id;
}

// Removes without telling anyone, neither the application nor the other side. The message counts
// are read first, because erasing destroys the connection they belong to.
void UdpPeer::Forget(std::size_t index)
{
    if (index >= m_Connections.size())
        return;
    const ReliabilityLayer& reliability = m_Connections[index]->reliability;
    m_Statistics.messagesSent += reliability.SendCount();
    m_Statistics.messagesResent += reliability.ResendCount();
    m_Connections.erase(m_Connections.begin() + std::ptrdiff_t(index));
}

// The notification copies address and guid, so it has to come before the erasure. References to
// the connection held by callers are dead afterwards.
void UdpPeer::NotifyAndForget(std::size_t index, std::uint8_t id)
{
    if (index >= m_Connections.size())
        return;
    const Connection& connection = *m_Connections[index];
    DeliverNotification(connection.address, connection.guid, id);
    Forget(index);
}

// True means that the first request went out. The outcome comes later as a packet: accepted, a
// refusal code, or attempt failed.
bool UdpPeer::Connect(const char* host, std::uint16_t port, const char* password, int passwordLength, unsigned attempts,
                      unsigned intervalMs, Time timeoutMs)
{
    SystemAddress target;
    if (!m_Active.load() || passwordLength < 0 || std::size_t(passwordLength) > kMaxPasswordLength ||
        (passwordLength > 0 && password == nullptr) || !target.FromString(host, port))
        return false;
    Mutex::AutoLock lock(m_Lock);
    // Tested again because a Shutdown may have run between the first test and the lock.
    if (!m_Active.load() || Find(target) != nullptr || m_Connections.size() >= m_MaxConnections)
        return false;
    auto connection = std::make_unique<Connection>(target, NewConnectionId());
    connection->attemptsLeft = std::max(attempts, 1u);
    connection->intervalMs = intervalMs;
    connection->timeoutMs = timeoutMs != 0 ? timeoutMs : kDefaultTimeoutMs;
    // Taken by length, so a password may contain zero bytes. A null pointer gets this far only
    // with length 0.
    connection->password.assign(password != nullptr ? password : "", std::size_t(passwordLength));
    // The list holds pointers, so this reference stays good through the move and any growth of the
    // vector.
    Connection& added = *connection;
    m_Connections.push_back(std::move(connection));
    SendConnect(added, GetTime());
    return true;
}

bool UdpPeer::IsConnected(SystemAddress address, bool includeInProgress, bool /*includeDisconnecting*/) const
{
    // A closed connection is forgotten at once: none is ever closing.
    Mutex::AutoLock lock(m_Lock);
    const Connection* connection = Find(address);
    return connection != nullptr && (connection->state == Connection::State::Connected || includeInProgress);
}

// Nothing is delivered to the local application, and data not yet acknowledged is given up.
// Without the notice, the other side learns of the end only by its time-out.
void UdpPeer::CloseConnection(SystemAddress address, bool sendNotification, std::uint8_t /*orderingChannel*/,
                              Priority /*priority*/)
{
    Mutex::AutoLock lock(m_Lock);
    const std::size_t index = IndexOf(address);
    if (index == m_Connections.size())
        return;
    Connection& connection = *m_Connections[index];
    if (sendNotification && connection.state == Connection::State::Connected)
    {
        std::uint8_t datagram[kMaxDatagramSize];
        Transmit(address, datagram, Wire::EncodeDisconnect(datagram, connection.connectionId), GetTime());
    }
    Forget(index);
}

unsigned UdpPeer::NumberOfConnections() const
{
    Mutex::AutoLock lock(m_Lock);
    return unsigned(std::count_if(m_Connections.begin(), m_Connections.end(), [](const auto& connection) {
        return connection->state == Connection::State::Connected;
    }));
}

unsigned UdpPeer::MaximumNumberOfPeers() const
{
    Mutex::AutoLock lock(m_Lock);
    return m_MaxConnections;
}

void UdpPeer::SetMaximumIncomingConnections(unsigned count)
{
    Mutex::AutoLock lock(m_Lock);
    // Consulted only when a request arrives, so lowering it closes nothing.
    m_MaxIncoming = count;
}

unsigned UdpPeer::GetMaximumIncomingConnections() const
{
    Mutex::AutoLock lock(m_Lock);
    return m_MaxIncoming;
}

bool UdpPeer::SetIncomingPassword(const char* password, int length)
{
    if (length < 0 || std::size_t(length) > kMaxPasswordLength || (length > 0 && password == nullptr))
        return false;
    Mutex::AutoLock lock(m_Lock);
    m_IncomingPassword.assign(password != nullptr ? password : "", std::size_t(length));
    return true;
}

// On entry the length is the buffer's capacity, on return the password's full length. With room
// for 4 and a password of 6 bytes, 4 are copied and 6 is reported. No terminating zero is written.
void UdpPeer::GetIncomingPassword(char* password, int* length) const
{
    if (length == nullptr)
        return;
    Mutex::AutoLock lock(m_Lock);
    const std::size_t copied = std::min(std::size_t(std::max(*length, 0)), m_IncomingPassword.size());
    if (password != nullptr && copied != 0)
        std::memcpy(password, m_IncomingPassword.data(), copied);
    *length = int(m_IncomingPassword.size());
}

// The caller holds m_Lock. Ports play no part: a ban covers the whole address.
bool UdpPeer::BannedLocked(std::uint32_t address, Time now) const
{
    return std::any_of(m_Bans.begin(), m_Bans.end(), [&](const Ban& ban) {
        return ban.address == address && (ban.expires == 0 || now < ban.expires);
    });
}

void UdpPeer::AddToBanList(const char* ip, Time ms)
{
    SystemAddress address;
    if (ip == nullptr || !address.FromString(ip, 0))
        return;
    Mutex::AutoLock lock(m_Lock);
    const Time now = GetTime();
    // Removing first keeps one ban per address, so the new duration replaces the old. This call
    // takes m_Lock a second time, so the mutex has to allow that.
    RemoveFromBanList(ip);
    m_Bans.push_back({address.binaryAddress, ms == 0 ? 0 : now + ms});
    std::uint8_t datagram[kMaxDatagramSize];
    for (std::size_t i = 0; i < m_Connections.size();)
    {
        Connection& connection = *m_Connections[i];
        if (connection.address.binaryAddress != address.binaryAddress)
        {
            ++i;
            continue;
        }
        // The other side's HandleAnswer accepts this refusal even on an established connection. An
        // attempt still under way is dropped without a word.
        if (connection.state == Connection::State::Connected)
            Transmit(connection.address, datagram,
                     Wire::EncodeRefuse(datagram, connection.connectionId, kIdConnectionBanned), now);
        Forget(i);
    }
}

void UdpPeer::RemoveFromBanList(const char* ip)
{
    SystemAddress address;
    if (ip == nullptr || !address.FromString(ip, 0))
        return;
    Mutex::AutoLock lock(m_Lock);
    m_Bans.erase(std::remove_if(m_Bans.begin(), m_Bans.end(),
                                [&](const Ban& ban) { return ban.address == address.binaryAddress; }),
                 m_Bans.end());
}

bool UdpPeer::IsBanned(const char* ip) const
{
    SystemAddress address;
    if (ip == nullptr || !address.FromString(ip, 0))
        return false;
    Mutex::AutoLock lock(m_Lock);
    return BannedLocked(address.binaryAddress, GetTime());
}

SystemAddress UdpPeer::GetInternalID() const
{
    Mutex::AutoLock lock(m_Lock);
    return m_BoundAddress;
}

SystemAddress UdpPeer::GetExternalID(SystemAddress target) const
{
    Mutex::AutoLock lock(m_Lock);
    const Connection* connection = Find(target);
    return connection != nullptr && connection->state == Connection::State::Connected ? connection->externalId
                                                                                      : kUnassignedSystemAddress;
}

void UdpPeer::SetOccasionalPing(bool on)
{
    Mutex::AutoLock lock(m_Lock);
    m_OccasionalPing = on;
}

bool UdpPeer::Ping(const char* host, std::uint16_t port)
{
    SystemAddress target;
    if (!m_Active.load() || !target.FromString(host, port))
        return false;
    Mutex::AutoLock lock(m_Lock);
    if (!m_Active.load())
        return false;
    const Time now = GetTime();
    const auto known =
        std::find_if(m_PingsSent.begin(), m_PingsSent.end(), [&](const auto& entry) { return entry.first == target; });
    // One entry per address: a repeated ping renews the time and does not add a duplicate.
    if (known != m_PingsSent.end())
        known->second = now;
    else
        m_PingsSent.emplace_back(target, now);
    std::uint8_t datagram[kMaxDatagramSize];
    Transmit(target, datagram, Wire::EncodePing(datagram, 0, now), now);
    return true;
}

PeerStatistics UdpPeer::GetStatistics() const
{
    Mutex::AutoLock lock(m_Lock);
    // The stored totals cover forgotten connections, and the loop adds the living ones to the
    // copy. Each message is counted once, and calling this repeatedly changes nothing.
    PeerStatistics statistics = m_Statistics;
    for (const auto& connection : m_Connections)
    {
        statistics.messagesSent += connection->reliability.SendCount();
        statistics.messagesResent += connection->reliability.ResendCount();
    }
    return statistics;
}

// --- sending and delivery ---------------------------------------------------------

bool UdpPeer::ValidSend(std::size_t length, Reliability reliability, std::uint8_t channel) const
{
    // The range test relies on the enum running from kUnreliableSequenced to kReliableOrdered
    // without other values in between.
    return length != 0 && length <= kMaxMessageSize && reliability >= kUnreliableSequenced &&
           reliability <= kReliableOrdered && channel < kOrderingChannelCount;
}

// The caller holds m_Lock. True means that the message was handed to the reliability layer, not
// that it arrived.
bool UdpPeer::SendLocked(const std::uint8_t* data, std::size_t length, Priority priority, Reliability reliability,
                         std::uint8_t channel, SystemAddress address, bool broadcast)
{
    if (!m_Active.load() || !ValidSend(length, reliability, channel))
        return false;
    const Time now = GetTime();
    if (!broadcast)
    {
        Connection* connection = Find(address);
        if (connection == nullptr || connection->state != Connection::State::Connected)
            return false;
        ConnectionSink sink(*this, *connection, now);
        connection->reliability.Send(data, length, reliability, channel, priority, now, sink);
        return true;
    }
    // In a broadcast the address names the one to leave out. The result is true even when nobody
    // is connected.
    for (const auto& connection : m_Connections)
    {
        if (connection->state != Connection::State::Connected || connection->address == address)
            continue;
        ConnectionSink sink(*this, *connection, now);
        connection->reliability.Send(data, length, reliability, channel, priority, now, sink);
    }
    return true;
}

bool UdpPeer::Send(const char* data, int length, Priority priority, Reliability reliability,
                   std::uint8_t orderingChannel, SystemAddress address, bool broadcast)
{
    // A negative length must be caught before the conversion to size_t would turn it into a huge
    // one.
    if (data == nullptr || length <= 0)
        return false;
    Mutex::AutoLock lock(m_Lock);
    return SendLocked(reinterpret_cast<const std::uint8_t*>(data), std::size_t(length), priority, reliability,
                      orderingChannel, address, broadcast);
}

bool UdpPeer::Send(const BitStream* stream, Priority priority, Reliability reliability, std::uint8_t orderingChannel,
                   SystemAddress address, bool broadcast)
{
    if (stream == nullptr)
        return false;
    Mutex::AutoLock lock(m_Lock);
    return SendLocked(stream->GetData(), stream->GetNumberOfBytesUsed(), priority, reliability, orderingChannel,
                      address, broadcast);
}

// Header and payload share one allocation, with the data right behind the Packet, so the packet is
// released as a whole by DeallocatePacket. The bytes are copied, and the caller's buffer may go at
// once.
void UdpPeer::Deliver(SystemAddress from, Guid guid, const std::uint8_t* data, std::size_t size)
{
    void* memory = ::operator new(sizeof(Packet) + size);
    auto* packet = new (memory) Packet;
    packet->systemAddress = from;
    packet->guid = guid;
    packet->length = std::uint32_t(size);
    packet->bitSize = std::uint32_t(size * 8);
    packet->data = static_cast<std::uint8_t*>(memory) + sizeof(Packet);
    if (size != 0)
        std::memcpy(packet->data, data, size);
    m_Incoming.push_back(packet);
    // Mirrors the queue's size and has to be set whenever m_Incoming changes.
    m_IncomingCount.store(m_Incoming.size());
}

void UdpPeer::DeliverNotification(SystemAddress from, Guid guid, std::uint8_t id)
{
    Deliver(from, guid, &id, 1);
}

void UdpPeer::DeliverData(Connection& connection, const std::uint8_t* data, std::size_t size)
{
    ++m_Statistics.messagesDelivered;
    Deliver(connection.address, connection.guid, data, size);
    // Still the packet just queued, because m_Lock is held.
    Packet* packet = m_Incoming.back();
    // Nine bytes are the id and the eight-byte time behind it. Shorter messages pass unchanged.
    if (size >= 9 && data[0] == kIdTimestamp && connection.hasClockOffset)
    {
        // Turns the sender's clock into ours: a stamp of 9050 with an offset of 8000 becomes 1050.
        // A result below zero is raised to 0. The queued copy is changed, not the input.
        const std::int64_t local = std::int64_t(Wire::GetU64(data + 1)) - connection.clockOffset;
        Wire::PutU64(packet->data + 1, Time(std::max<std::int64_t>(local, 0)));
    }
}

void UdpPeer::DeallocatePacket(Packet* packet)
{
    if (packet == nullptr)
        return;
    // Deliver built the packet by placement new in raw memory, so it is destroyed and freed in two
    // steps. A plain delete would not match that allocation.
    packet->~Packet();
    ::operator delete(packet);
}

Peer* CreatePeer()
{
    return CreatePeer(GetDefaultBackend());
}

// The caller owns the peer and ends it with DestroyPeer. The null back end gets the same class,
// whose Startup then refuses.
Peer* CreatePeer(Backend backend)
{
    return new UdpPeer(backend);
}

void DestroyPeer(Peer* peer)
{
    // The destructor shuts down without waiting, so to let sent data be acknowledged, call
    // Shutdown with a waiting time first.
    delete peer;
}
}  // namespace NetKit

namespace NetKitTesting
{
void SetNetworkConditions(NetKit::Peer* peer, const NetworkConditions& conditions)
{
    // A null pointer or another kind of peer is ignored.
    if (auto* udp = dynamic_cast<NetKit::UdpPeer*>(peer))
        udp->SetConditions(conditions);
}

bool WaitForUpdate(NetKit::Peer* peer, int timeoutMs)
{
    auto* udp = dynamic_cast<NetKit::UdpPeer*>(peer);
    return udp != nullptr && udp->WaitForPass(timeoutMs);
}
}  // namespace NetKitTesting
