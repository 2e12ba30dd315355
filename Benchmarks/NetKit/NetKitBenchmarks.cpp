// The networking kit's throughput on loopback: 10,000 reliable-ordered
// 64-byte messages from one peer to another (sent as fast as the caller can,
// the kit's window and queues doing the pacing; timed until the last one is
// received) against its anchor, the same number of 64-byte datagrams
// through two plain UDP sockets with sendto and recvfrom, sent in bursts of
// the kit's window (256) so that none is lost, which the anchor would never
// notice.
//
//   build-bench/Benchmarks/NetKit/NetKitBenchmarks --benchmark_format=json > netkit.json
//   Benchmarks/ratios.py netkit.json

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include <benchmark/benchmark.h>

#include "Platform/NetKit/NetKit.h"

namespace
{
using namespace NetKit;

constexpr int kMessages = 10000;
constexpr int kMessageSize = 64;
constexpr int kBurst = 256;

Peer* StartLoopbackPeer()
{
    Peer* peer = CreatePeer(Backend::Udp);
    SocketDescriptor socket;
    socket.hostAddress = "127.0.0.1";
    if (!peer->Startup(2, 5, &socket, 1))
    {
        DestroyPeer(peer);
        return nullptr;
    }
    peer->SetMaximumIncomingConnections(1);
    return peer;
}

// The first packet with `id` within 5 s.
bool WaitFor(Peer* peer, std::uint8_t id)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline)
    {
        Packet* packet = peer->Receive();
        if (packet == nullptr)
        {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            continue;
        }
        const bool found = packet->length != 0 && packet->data[0] == id;
        peer->DeallocatePacket(packet);
        if (found)
            return true;
    }
    return false;
}

void BM_NetKitReliableOrdered(benchmark::State& state)
{
    Peer* sender = StartLoopbackPeer();
    Peer* receiver = StartLoopbackPeer();
    if (sender == nullptr || receiver == nullptr ||
        !sender->Connect("127.0.0.1", receiver->GetInternalID().port, nullptr, 0) ||
        !WaitFor(sender, kIdConnectionRequestAccepted) || !WaitFor(receiver, kIdNewIncomingConnection))
    {
        state.SkipWithError("the peers did not connect");
        DestroyPeer(sender);
        DestroyPeer(receiver);
        return;
    }
    const SystemAddress to = receiver->GetInternalID();
    char message[kMessageSize];
    std::memset(message, 'm', sizeof message);
    message[0] = char(200);
    for (auto _ : state)
    {
        for (int i = 0; i < kMessages; ++i)
            sender->Send(message, kMessageSize, kHighPriority, kReliableOrdered, 0, to, false);
        int received = 0;
        while (received < kMessages)
        {
            Packet* packet = receiver->Receive();
            if (packet == nullptr)
                continue;
            received += packet->length == kMessageSize ? 1 : 0;
            receiver->DeallocatePacket(packet);
        }
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
    DestroyPeer(sender);
    DestroyPeer(receiver);
}
BENCHMARK(BM_NetKitReliableOrdered)->Unit(benchmark::kMillisecond)->UseRealTime();

int LoopbackSocket(sockaddr_in& address)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return fd;
}

void BM_RawUdpDatagrams(benchmark::State& state)
{
    sockaddr_in senderAddress{};
    sockaddr_in receiverAddress{};
    const int sender = LoopbackSocket(senderAddress);
    const int receiver = LoopbackSocket(receiverAddress);
    char message[kMessageSize];
    std::memset(message, 'm', sizeof message);
    char buffer[2048];
    for (auto _ : state)
    {
        for (int sent = 0; sent < kMessages; sent += kBurst)
        {
            const int burst = std::min(kBurst, kMessages - sent);
            for (int i = 0; i < burst; ++i)
                sendto(sender, message, sizeof message, 0, reinterpret_cast<const sockaddr*>(&receiverAddress),
                       sizeof receiverAddress);
            for (int i = 0; i < burst; ++i)
                benchmark::DoNotOptimize(recvfrom(receiver, buffer, sizeof buffer, 0, nullptr, nullptr));
        }
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
    close(sender);
    close(receiver);
}
BENCHMARK(BM_RawUdpDatagrams)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
