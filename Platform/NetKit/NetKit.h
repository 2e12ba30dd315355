#pragma once
// The networking kit: peers that exchange messages over UDP with our own
// reliability layer, addresses and GUIDs, the kit's message ids, remote
// procedure calls and plug-ins. Bit streams have their own header
// (BitStream.h), the plug-ins theirs (NatPunchthrough.h for the
// punch-through and NAT-type clients, LightweightDatabase.h); tests and
// benchmarks add NetKitTesting.h. The kit runs on the core services' threads
// and clock and knows nothing else of the engine.
//
// Sections: time · addresses and GUIDs · message ids · packets · the peer ·
// plug-ins · debug lines · the wire.
//
// Contract:
// - Peers come from CreatePeer and go back through DestroyPeer (which shuts
//   a running peer down first). A peer's back end is fixed at creation: the
//   null back end never starts (Startup returns false; the player creates
//   its peers with it unless told otherwise), the UDP back end binds its one
//   socket in Startup and closes it in Shutdown; nothing is bound before.
// - Threads: a started peer runs one thread of its own ("NetKitPeer") that
//   reads the socket, acknowledges, retransmits, pings and times
//   connections out. Every call may come from any thread; Receive, the
//   plug-ins' callbacks and HandleRpcPacket's handlers run on the thread that
//   calls Receive (or HandleRpcPacket), never on the peer's thread. Send
//   transmits on the caller's thread when the send window has room.
// - Packets: Receive hands out one packet at a time, oldest first, each to be
//   returned with DeallocatePacket of the same peer (also after Shutdown).
//   Data messages arrive as sent; the kit's own notifications (14-23, 28)
//   are packets whose first byte is their id. A message whose first byte is
//   kIdTimestamp carries a 64-bit time stamp in bytes 1-8, which the kit
//   translates from the sender's clock into this peer's on arrival.
// - Reliability: kUnreliableSequenced messages are sent once; on their
//   channel a message older than one already delivered is dropped.
//   kReliable messages are delivered exactly once, in any order;
//   kReliableOrdered exactly once and in the order sent on their channel
//   (32 channels, each ordered on its own). Unacknowledged reliable
//   messages are sent again every 100 ms, at most 10 times; then the
//   connection is lost (kIdConnectionLost). At most 256 reliable messages of
//   a connection are in flight; more wait, highest priority first.
// - Connections: Connect sends its request `attempts` times, `intervalMs`
//   apart; no answer by one interval after the last gives
//   kIdConnectionAttemptFailed. The remote peer accepts (kIdConnectionRequest-
//   Accepted here, kIdNewIncomingConnection there) or refuses with
//   kIdAlreadyConnected, kIdNoFreeIncomingConnections, kIdConnectionBanned or
//   kIdInvalidPassword. A peer accepts no incoming connection until
//   SetMaximumIncomingConnections allows some. A connection that hears
//   nothing for its time-out (10 s unless Connect gave another) is lost;
//   one that sent nothing for half of it sends a keep-alive ping; with
//   SetOccasionalPing on, every connection is pinged every 5 s.
//   CloseConnection with a notification gives the remote side
//   kIdDisconnectionNotification; nothing is delivered locally.
// - There is no encryption: kIdPublicKeyMismatch and kIdModifiedPacket are
//   never produced. Passwords travel in clear and are not confidential; the
//   kit never prints one.
// - Hostile input: a datagram that does not decode, or that does not fit the
//   connection it names (a connection id that is not ours, a sequence far
//   outside the window, an acknowledgement of something never sent), is
//   dropped whole before it changes anything: it is counted in the peer's
//   statistics by reason and reported as a rate-limited debug line naming the
//   reason. Nothing read from the wire sizes an allocation before it has
//   been checked against the bytes that carry it.

#include <cstddef>
#include <cstdint>
#include <string>

namespace NetKit
{
class BitStream;
class Peer;

// --- time -------------------------------------------------------------------------

// Milliseconds of the kit's clock: the engine's time since start-up unless a
// test installs another (NetKitTesting.h).
using Time = std::uint64_t;
Time GetTime();
// Gives up the calling thread for `ms` milliseconds of real time (0 yields
// it once).
void Sleep(unsigned ms);

// --- addresses and GUIDs ----------------------------------------------------------

// An IPv4 address (host order: 127.0.0.1 is 0x7F000001) and a port. All ones
// is "unassigned".
struct SystemAddress
{
    std::uint32_t binaryAddress = 0xFFFFFFFFu;
    std::uint16_t port = 0xFFFF;

    bool IsUnassigned() const { return binaryAddress == 0xFFFFFFFFu && port == 0xFFFF; }
    // "a.b.c.d:port", or "a.b.c.d" without the port.
    std::string ToString(bool withPort = true) const;
    // A dotted address ("a.b.c.d", optionally ":port", which then replaces
    // `port`), "localhost" (127.0.0.1) or a host name resolved through the
    // system resolver (or the resolver a test installs). False leaves the
    // address unchanged.
    bool FromString(const char* text, std::uint16_t port = 0);

    friend bool operator==(const SystemAddress& a, const SystemAddress& b)
    {
        return a.binaryAddress == b.binaryAddress && a.port == b.port;
    }
    friend bool operator!=(const SystemAddress& a, const SystemAddress& b) { return !(a == b); }
    friend bool operator<(const SystemAddress& a, const SystemAddress& b)
    {
        return a.binaryAddress != b.binaryAddress ? a.binaryAddress < b.binaryAddress : a.port < b.port;
    }
};
inline constexpr SystemAddress kUnassignedSystemAddress{};

// A peer's 64-bit identity, random per peer, plus a 16-bit index that the
// peer fills in for its connections (0xFFFF when unassigned). Text: the
// 64-bit value in decimal.
struct Guid
{
    std::uint64_t g = ~std::uint64_t(0);
    std::uint16_t systemIndex = 0xFFFF;

    bool IsUnassigned() const { return g == ~std::uint64_t(0); }
    std::string ToString() const;
    // Decimal digits only; false leaves the GUID unchanged.
    bool FromString(const char* text);

    // Equality compares the 64-bit value only.
    friend bool operator==(const Guid& a, const Guid& b) { return a.g == b.g; }
    friend bool operator!=(const Guid& a, const Guid& b) { return a.g != b.g; }
};
inline constexpr Guid kUnassignedGuid{};

// --- message ids ------------------------------------------------------------------

// The first byte of every packet the kit hands out or its plug-ins send. Ids
// that are no row here are free for the caller's own messages.
// clang-format off
#define OMBRA_NETKIT_MESSAGE_IDS(X) \
    X(ConnectedPing,               1,   "a connected ping; answered inside the kit, never delivered") \
    X(RemoteProcedureCall,         11,  "a remote procedure call: hand it to Peer::HandleRpcPacket") \
    X(ConnectionRequestAccepted,   14,  "our connection request was accepted") \
    X(ConnectionAttemptFailed,     15,  "our connection request had no answer") \
    X(AlreadyConnected,            16,  "refused: the remote system holds a connection from us already") \
    X(NewIncomingConnection,       17,  "a remote system connected to us") \
    X(NoFreeIncomingConnections,   18,  "refused: the remote system accepts no more connections") \
    X(DisconnectionNotification,   19,  "the remote system closed the connection") \
    X(ConnectionLost,              20,  "the connection stopped answering") \
    X(PublicKeyMismatch,           21,  "never produced: the kit has no encryption") \
    X(ConnectionBanned,            22,  "refused: we are banned by the remote system") \
    X(InvalidPassword,             23,  "refused: wrong password") \
    X(ModifiedPacket,              26,  "never produced: the kit has no integrity check") \
    X(Timestamp,                   27,  "prefix: a 64-bit time stamp follows, then the message") \
    X(Pong,                        28,  "answer to Peer::Ping: the 64-bit time the ping was sent") \
    X(NatPunchthroughRequest,      68,  "punch-through client to facilitator: open to a GUID") \
    X(NatTargetNotConnected,       69,  "facilitator: the GUID that follows is not connected to it") \
    X(NatTargetConnectionLost,     71,  "facilitator: it lost its connection to the GUID that follows") \
    X(NatPunchthroughFailed,       73,  "punch-through failed; bit 7 of byte 1 set when we initiated") \
    X(NatPunchthroughSucceeded,    74,  "punch-through done: the sender is the target; byte 1 is 1 when we initiated") \
    X(DatabaseQueryRequest,        75,  "database client: query a table") \
    X(DatabaseUpdateRow,           76,  "database client: update or add a row") \
    X(DatabaseRemoveRow,           77,  "database client: remove a row") \
    X(DatabaseQueryReply,          78,  "database server: the table follows (DatabaseTable::Deserialize)") \
    X(DatabaseUnknownTable,        79,  "database server: no table of that name") \
    X(DatabaseIncorrectPassword,   80,  "database server: wrong table password") \
    X(NatTypeDetectionRequest,     107, "NAT-type client to the tester: which NAT are we behind") \
    X(NatTypeDetectionResult,      108, "NAT-type answer: the type is byte 1") \
    X(RelayToDestination,          134, "prefix for a relay proxy: inverted IPv4 address, port, then the message")
// clang-format on

enum MessageId : std::uint8_t
{
#define OMBRA_NETKIT_MESSAGE_ENUM(name, id, meaning) kId##name = id,
    OMBRA_NETKIT_MESSAGE_IDS(OMBRA_NETKIT_MESSAGE_ENUM)
#undef OMBRA_NETKIT_MESSAGE_ENUM
};

// The row's meaning for a kit id, null for any other value.
const char* MessageIdMeaning(int id);

// --- packets ----------------------------------------------------------------------

struct Packet
{
    SystemAddress systemAddress;  // the sender
    Guid guid;                    // the sender's GUID (unassigned when unknown)
    std::uint32_t length = 0;     // bytes of data
    std::uint32_t bitSize = 0;    // length × 8
    std::uint8_t* data = nullptr;
};

// --- the peer ---------------------------------------------------------------------

enum Priority : int
{
    kImmediatePriority = 0,
    kHighPriority = 1,
    kMediumPriority = 2,
    kLowPriority = 3,
};

enum Reliability : int
{
    kUnreliableSequenced = 1,
    kReliable = 2,
    kReliableOrdered = 3,
};

inline constexpr int kOrderingChannelCount = 32;
// The largest datagram the kit sends or accepts, and the largest message
// (the datagram less the data header).
inline constexpr std::size_t kMaxDatagramSize = 1200;
inline constexpr std::size_t kMaxMessageSize = 1183;
inline constexpr std::size_t kMaxPasswordLength = 256;
inline constexpr Time kDefaultTimeoutMs = 10000;

enum class Backend
{
    Null,
    Udp,
};

// The back end CreatePeer uses without an argument: Null until set.
void SetDefaultBackend(Backend backend);
Backend GetDefaultBackend();

// Where a peer binds: port 0 lets the system choose; an empty host binds
// every interface.
struct SocketDescriptor
{
    std::uint16_t port = 0;
    std::string hostAddress;
};

// Why a datagram was dropped; counted per peer.
// clang-format off
#define OMBRA_NETKIT_DROP_REASONS(X) \
    X(TooShort,              "shorter than its header") \
    X(TooLong,               "longer than 1200 bytes") \
    X(WrongMagic,            "wrong magic") \
    X(UnknownType,           "unknown type") \
    X(LengthPastEnd,         "a length past the datagram") \
    X(LengthBeyondLimit,     "a length beyond the largest message") \
    X(EmptyMessage,          "an empty message") \
    X(TrailingBytes,         "bytes after the message") \
    X(UnknownReliability,    "an unknown reliability") \
    X(ChannelOutOfRange,     "a channel out of range") \
    X(SequenceOutsideWindow, "a sequence far outside the window") \
    X(OrderingOutsideWindow, "an ordering index far outside the window") \
    X(AckOfUnsentData,       "an ack of unsent data") \
    X(ForeignConnectionId,   "a connection id that is not ours") \
    X(NotConnected,          "a system that is not connected") \
    X(MalformedHandshake,    "a malformed connection request or answer") \
    X(UnexpectedHandshake,   "an answer to a request never made")
// clang-format on

enum class DropReason : int
{
#define OMBRA_NETKIT_DROP_ENUM(name, text) name,
    OMBRA_NETKIT_DROP_REASONS(OMBRA_NETKIT_DROP_ENUM)
#undef OMBRA_NETKIT_DROP_ENUM
    Count
};
const char* DropReasonText(DropReason reason);

struct PeerStatistics
{
    std::uint64_t datagramsSent = 0;
    std::uint64_t datagramsReceived = 0;
    std::uint64_t messagesSent = 0;       // data messages, each retransmission counted again
    std::uint64_t messagesResent = 0;     // retransmissions only
    std::uint64_t messagesDelivered = 0;  // data messages handed to Receive
    std::uint64_t pingsSent = 0;          // connected pings, periodic and keep-alive
    std::uint64_t dropped[int(DropReason::Count)] = {};
};

// A remote procedure call on arrival (Peer::HandleRpcPacket).
struct RpcParameters
{
    const char* functionName = nullptr;
    const std::uint8_t* input = nullptr;  // the call's bits, most significant first
    std::uint32_t numberOfBitsOfData = 0;
    SystemAddress sender;
    bool hasTimestamp = false;
    Time remoteTimestamp = 0;  // as the call carries it (Receive translated a direct call's)
    Peer* recipient = nullptr;
    void* userData = nullptr;  // as registered
};
using RpcFunction = void (*)(RpcParameters* parameters);

class Plugin;

class Peer
{
public:
    virtual ~Peer() = default;

    // Binds the socket and starts the peer's thread. `maxConnections` bounds
    // every connection, incoming and outgoing; the thread waits at most
    // `threadSleepMs` (1-30) for the socket between its timer passes. Only
    // the first descriptor is used. False when already started, on the null
    // back end, or when the socket does not bind.
    virtual bool Startup(unsigned maxConnections, int threadSleepMs, const SocketDescriptor* descriptors,
                         unsigned descriptorCount, int threadPriority = -99999) = 0;
    // Waits up to `blockMs` (real time) for reliable messages in flight to be
    // acknowledged, notifies every connected system (kIdDisconnection-
    // Notification there), stops the thread and closes the socket. Packets not
    // yet received are dropped. Nothing when not started.
    virtual void Shutdown(unsigned blockMs, std::uint8_t orderingChannel = 0, Priority priority = kLowPriority) = 0;
    virtual bool IsActive() const = 0;

    // Starts connecting; false when not started, when the host does not
    // resolve, when the system is connected or being connected already, when
    // every connection is in use, or when the password is longer than
    // kMaxPasswordLength. `timeoutMs` 0 keeps kDefaultTimeoutMs.
    virtual bool Connect(const char* host, std::uint16_t port, const char* password, int passwordLength,
                         unsigned attempts = 12, unsigned intervalMs = 500, Time timeoutMs = 0) = 0;
    // Connected (or, when asked, still connecting or closing).
    virtual bool IsConnected(SystemAddress address, bool includeInProgress = false,
                             bool includeDisconnecting = false) const = 0;
    virtual void CloseConnection(SystemAddress address, bool sendNotification, std::uint8_t orderingChannel = 0,
                                 Priority priority = kLowPriority) = 0;
    // Established connections.
    virtual unsigned NumberOfConnections() const = 0;
    virtual unsigned MaximumNumberOfPeers() const = 0;
    virtual void SetMaximumIncomingConnections(unsigned count) = 0;
    virtual unsigned GetMaximumIncomingConnections() const = 0;

    virtual Packet* Receive() = 0;
    virtual void DeallocatePacket(Packet* packet) = 0;

    // Sends one message (1 to kMaxMessageSize bytes) to `address`, or with
    // `broadcast` to every connected system except `address`. False when not
    // started, when the message is empty or too long, the reliability or
    // channel is out of range, or no connection takes it.
    virtual bool Send(const char* data, int length, Priority priority, Reliability reliability,
                      std::uint8_t orderingChannel, SystemAddress address, bool broadcast) = 0;
    virtual bool Send(const BitStream* stream, Priority priority, Reliability reliability, std::uint8_t orderingChannel,
                      SystemAddress address, bool broadcast) = 0;

    // The password a connecting system must give (at most
    // kMaxPasswordLength bytes; false keeps the old one). Length 0 accepts
    // every system.
    virtual bool SetIncomingPassword(const char* password, int length) = 0;
    // Copies at most *length bytes; *length becomes the password's length.
    virtual void GetIncomingPassword(char* password, int* length) const = 0;

    // Refuses connections from an IPv4 address (dotted text), for `ms`
    // milliseconds (0: until removed); connections from it are refused
    // (kIdConnectionBanned there) at once.
    virtual void AddToBanList(const char* ip, Time ms = 0) = 0;
    virtual void RemoveFromBanList(const char* ip) = 0;
    virtual bool IsBanned(const char* ip) const = 0;

    // The bound address (an interface's address when bound to every
    // interface), unassigned when not started.
    virtual SystemAddress GetInternalID() const = 0;
    // How `target` sees us, learned when the connection was made
    // (unassigned when unknown).
    virtual SystemAddress GetExternalID(SystemAddress target) const = 0;
    virtual Guid GetGuid() const = 0;
    virtual void SetOccasionalPing(bool on) = 0;
    // An unconnected ping: an active peer there answers, and the answer
    // arrives as kIdPong. False when not started or the host does not resolve.
    virtual bool Ping(const char* host, std::uint16_t port) = 0;

    // Remote procedure calls: a message [kIdRemoteProcedureCall][name as a
    // compressed string][uint32 bit count][the bits], preceded by
    // [kIdTimestamp][uint64 time] when a time stamp is given. Registering a
    // name again replaces its function.
    virtual void RegisterRpc(const char* name, RpcFunction function, void* userData = nullptr) = 0;
    virtual void UnregisterRpc(const char* name) = 0;
    virtual bool Rpc(const char* name, const BitStream* parameters, Priority priority, Reliability reliability,
                     std::uint8_t orderingChannel, SystemAddress address, bool broadcast, const Time* timestamp) = 0;
    // The same call sent to a relay proxy as [kIdRelayToDestination][NOT the
    // destination's IPv4 address][its port][the call]; the proxy delivers the
    // call to the destination.
    virtual bool RpcRelayed(const char* name, const BitStream* parameters, Priority priority, Reliability reliability,
                            std::uint8_t orderingChannel, SystemAddress proxy, SystemAddress destination,
                            const Time* timestamp) = 0;
    // Decodes a call (from its first byte, kIdTimestamp or
    // kIdRemoteProcedureCall) and runs its registered function on this
    // thread. Null on success, else why not (valid until the next call).
    virtual const char* HandleRpcPacket(const std::uint8_t* data, std::uint32_t length, SystemAddress sender) = 0;

    // Plug-ins see every packet in Receive before the caller does, on the
    // caller's thread. A plug-in belongs to at most one peer: attaching it
    // to another detaches it from the first.
    virtual void AttachPlugin(Plugin* plugin) = 0;
    virtual void DetachPlugin(Plugin* plugin) = 0;
    // Queues a packet behind those waiting, as if it had arrived from
    // `sender` (how plug-ins report their outcomes).
    virtual void PushBackPacket(const std::uint8_t* data, std::uint32_t length, SystemAddress sender, Guid guid) = 0;

    virtual PeerStatistics GetStatistics() const = 0;
};

Peer* CreatePeer();
Peer* CreatePeer(Backend backend);
void DestroyPeer(Peer* peer);

// --- plug-ins ---------------------------------------------------------------------

enum class PluginResult
{
    Continue,  // hand the packet on
    Stop,      // consumed: the kit deallocates it
};

class Plugin
{
public:
    virtual ~Plugin() = default;
    virtual void OnAttach(Peer& peer) {}
    virtual void OnDetach(Peer& peer) {}
    // Once per Receive call, before packets are handed out.
    virtual void Update(Peer& peer) {}
    // May change the packet (its data within its length, its address, its
    // GUID) before it is handed on.
    virtual PluginResult OnReceive(Peer& peer, Packet& packet) { return PluginResult::Continue; }
    Peer* AttachedPeer() const { return m_Peer; }

private:
    friend class PluginAttachment;
    Peer* m_Peer = nullptr;
};

// --- debug lines ------------------------------------------------------------------

// Where the kit's debug lines go (dropped datagrams, tables that do not
// decode). The default handler prints them on the standard error stream; a
// null function restores it. Lines of one reason from one peer are printed
// at most once a second; the next printed line says how many were held back.
using DebugLineHandler = void (*)(const char* line, void* userData);
void SetDebugLineHandler(DebugLineHandler handler, void* userData);

// --- the wire ---------------------------------------------------------------------
//
// Every datagram, at most kMaxDatagramSize bytes, integers big-endian:
//
//   "ONK1" | type (1) | connection id (4) | by type:
//   1 connect     guid (8), sender's time (8), password length (2), password
//   2 accept      guid (8), sender's time (8), the connect's time echoed (8),
//                 the connecting system's address as seen: IPv4 (4), port (2)
//   3 refuse      code (1): 16, 18, 22 or 23 (the ids above)
//   4 data        reliability (1: 1, 2, 3), channel (1: 0-31), sequence (2),
//                 ordering index (2), length (2: 1-1183), payload
//   5 ack         cumulative sequence (2), bitmap (4): bit i (from the least
//                 significant) set when sequence cumulative + 1 + i arrived
//   6 disconnect  nothing
//   7 ping        sender's time (8)
//   8 pong        the ping's time echoed (8), sender's time (8)
//
// The connection id is chosen (non-zero) by the connecting side and carried
// by every datagram of the connection; unconnected pings and pongs carry 0.
// Reliable messages are numbered by one 16-bit sequence per connection and
// acknowledged cumulatively (everything up to the cumulative sequence) plus
// the 32 after it by the bitmap. The ordering index counts per channel:
// kReliableOrdered messages in send order, kUnreliableSequenced messages
// likewise on their own count; kReliable messages carry 0.
}  // namespace NetKit
