#pragma once
// Shared by the kit's tests and its servers' tests: peers on 127.0.0.1 with
// ports the system chooses, waits for packets bounded in real time, the
// kit's debug lines captured, and a plain UDP socket for writing raw
// datagrams.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/NetKit.h"
#include "Platform/NetKit/NetKitTesting.h"

namespace netkit_test
{
using namespace NetKit;

struct PeerDeleter
{
    void operator()(Peer* peer) const { DestroyPeer(peer); }
};
using PeerPtr = std::unique_ptr<Peer, PeerDeleter>;

// A started UDP peer on 127.0.0.1 (null when it does not start).
inline PeerPtr StartPeer(unsigned maxConnections = 4, unsigned maxIncoming = 4, int threadSleepMs = 5)
{
    PeerPtr peer(CreatePeer(Backend::Udp));
    SocketDescriptor socket;
    socket.hostAddress = "127.0.0.1";
    if (!peer->Startup(maxConnections, threadSleepMs, &socket, 1))
        return nullptr;
    peer->SetMaximumIncomingConnections(maxIncoming);
    return peer;
}

inline std::uint8_t IdOf(const Packet* packet)
{
    return packet != nullptr && packet->length != 0 ? packet->data[0] : 0;
}

// A received packet, returned to its peer when it goes.
class Received
{
public:
    Received() = default;
    Received(Peer* peer, Packet* packet) : m_Peer(peer), m_Packet(packet) {}
    Received(Received&& other) noexcept : m_Peer(other.m_Peer), m_Packet(other.m_Packet) { other.m_Packet = nullptr; }
    Received& operator=(Received&& other) noexcept
    {
        std::swap(m_Peer, other.m_Peer);
        std::swap(m_Packet, other.m_Packet);
        return *this;
    }
    ~Received()
    {
        if (m_Packet != nullptr)
            m_Peer->DeallocatePacket(m_Packet);
    }
    explicit operator bool() const { return m_Packet != nullptr; }
    const Packet* operator->() const { return m_Packet; }
    const Packet* get() const { return m_Packet; }
    std::uint8_t Id() const { return IdOf(m_Packet); }
    std::vector<std::uint8_t> Bytes() const
    {
        return m_Packet ? std::vector<std::uint8_t>(m_Packet->data, m_Packet->data + m_Packet->length)
                        : std::vector<std::uint8_t>();
    }

private:
    Peer* m_Peer = nullptr;
    Packet* m_Packet = nullptr;
};

// The first packet that `accept` takes, waiting up to `timeoutMs` of real
// time; packets it does not take are returned. With a virtual clock, each
// empty poll first lets the clock advance by `stepMs` and the peer's thread
// run a pass.
inline Received WaitFor(Peer* peer, const std::function<bool(const Packet&)>& accept, int timeoutMs = 5000,
                        NetKitTesting::VirtualClock* clock = nullptr, Time stepMs = 0)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline)
    {
        while (Packet* packet = peer->Receive())
        {
            if (accept(*packet))
                return Received(peer, packet);
            peer->DeallocatePacket(packet);
        }
        if (clock != nullptr)
        {
            clock->Advance(stepMs);
            NetKitTesting::WaitForUpdate(peer);
        }
        else
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return Received();
}

inline Received WaitForId(Peer* peer, std::uint8_t id, int timeoutMs = 5000)
{
    return WaitFor(
        peer, [id](const Packet& p) { return IdOf(&p) == id; }, timeoutMs);
}

// Connects `client` to `server` and waits for both sides to see it.
inline bool ConnectPair(Peer* client, Peer* server, const char* password = nullptr)
{
    const SystemAddress at = server->GetInternalID();
    const int length = password != nullptr ? int(std::char_traits<char>::length(password)) : 0;
    if (!client->Connect("127.0.0.1", at.port, password, length))
        return false;
    return WaitForId(client, kIdConnectionRequestAccepted) && WaitForId(server, kIdNewIncomingConnection);
}

// The kit's debug lines while it lives.
class DebugLines
{
public:
    DebugLines() { SetDebugLineHandler(&DebugLines::Collect, this); }
    ~DebugLines() { SetDebugLineHandler(nullptr, nullptr); }
    DebugLines(const DebugLines&) = delete;
    DebugLines& operator=(const DebugLines&) = delete;

    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Lines;
    }
    std::size_t CountContaining(const std::string& text) const
    {
        std::size_t count = 0;
        for (const std::string& line : Lines())
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

private:
    static void Collect(const char* line, void* self)
    {
        auto* lines = static_cast<DebugLines*>(self);
        std::lock_guard<std::mutex> lock(lines->m_Lock);
        lines->m_Lines.emplace_back(line);
    }
    mutable std::mutex m_Lock;
    std::vector<std::string> m_Lines;
};

// A plain UDP socket on 127.0.0.1 for datagrams the kit would never write.
class RawSocket
{
public:
    RawSocket()
    {
        m_Fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_Fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(m_Fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_Address.binaryAddress = ntohl(address.sin_addr.s_addr);
        m_Address.port = ntohs(address.sin_port);
        timeval wait{0, 200000};
        setsockopt(m_Fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }
    ~RawSocket() { close(m_Fd); }
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;

    SystemAddress Address() const { return m_Address; }
    void SendTo(SystemAddress to, const std::vector<std::uint8_t>& bytes) const
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(to.binaryAddress);
        address.sin_port = htons(to.port);
        sendto(m_Fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    // One datagram, or empty after 200 ms.
    std::vector<std::uint8_t> ReceiveOne() const
    {
        std::vector<std::uint8_t> bytes(2048);
        const ssize_t size = recv(m_Fd, bytes.data(), bytes.size(), 0);
        bytes.resize(size > 0 ? std::size_t(size) : 0);
        return bytes;
    }

private:
    int m_Fd = -1;
    SystemAddress m_Address;
};
}  // namespace netkit_test
