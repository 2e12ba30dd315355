/*
 * Times one ICMP echo and hands the result over through a shared, reference-counted record.
 * PingRoutine copies the address out of the record, resolves it, connects a datagram ICMP socket,
 * lets Echo time one send and one receive, then stores the time and the done flag together. The
 * record's mutex is held just while fields are copied or set, not during network calls, so a
 * thread polling GetPingTime or IsPingDone does not wait for the echo. PingRoutine gives up one
 * reference at its end, so a caller that goes on reading the record needs a reference of its own.
 */
#include "Runtime/OnlineServices/Networking/NetworkPing.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Platform/NetKit/NetKit.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"

namespace
{
std::atomic<PingResolver> s_Resolver{nullptr};

constexpr int kReceiveBufferBytes = 61440;
constexpr uint8_t kEchoRequestV4 = 8;
constexpr uint8_t kEchoRequestV6 = 128;

// The text and the system's description of the last error, on stderr.
void SystemErrorLine(const char* text)
{
    std::perror(text);
}

void Report(const char* text)
{
    ReportMessage(text, 0, "", __LINE__, kModeError, 0);
}

void Store(PingRecord& record, int32_t time)
{
    // Both fields change under one lock: a reader that has seen IsPingDone return true then gets
    // the finished time from GetPingTime.
    Mutex::AutoLock lock(record.mutex);
    record.time = time;
    record.isDone = 1;
}

bool IsMappedIPv4(const sockaddr* address)
{
    if (address->sa_family != AF_INET6)
        return false;
    const in6_addr& ip = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    return IN6_IS_ADDR_V4MAPPED(&ip);
}

// One echo over an open socket connected to the address; the time in ms,
// -1 without an answer, -2 when nothing is to be stored.
int32_t Echo(int socketHandle, bool ipv6)
{
    uint8_t packet[kPingPacketSize];
    BuildEchoRequest(packet, ipv6, uint16_t(::getpid() & 0xFFFF), 1);
    const NetKit::Time start = NetKit::GetTime();
    if (::send(socketHandle, packet, sizeof packet, 0) != ssize_t(sizeof packet))
    {
        SystemErrorLine("Ping: Error sending ICMP packet");
        return -2;
    }
    uint8_t answer[kPingPacketSize];
    const ssize_t received = ::recv(socketHandle, answer, sizeof answer, 0);
    if (received < 0)
    {
        SystemErrorLine("Ping: Error receiving ICMP packet response. Possibly a timeout.");
        return -1;
    }
    if (received == 0)
    {
        std::printf("Ping: Nothing to receive\n");
        return -2;
    }
    return int32_t(NetKit::GetTime() - start);
}
}  // namespace

PingRecord* NewPingRecord(const char* address)
{
    PingRecord* record = OMBRA_NEW(PingRecord, kMemNetwork)();
    record->ip = address != nullptr ? address : "";
    return record;
}

void AcquirePingRecord(PingRecord* record)
{
    // Relaxed order is enough because the caller already holds a reference, so the count cannot
    // reach zero meanwhile.
    record->references.fetch_add(1, std::memory_order_relaxed);
}

void ReleasePingRecord(PingRecord* record)
{
    // fetch_sub returns the count before the decrement, so 1 marks the last holder. The
    // acquire-release order makes the other holders' writes visible before the record is
    // destroyed.
    if (record != nullptr && record->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        OMBRA_DELETE(record, kMemNetwork);
}

int32_t GetPingTime(PingRecord* record)
{
    Mutex::AutoLock lock(record->mutex);
    return record->time;
}

bool IsPingDone(PingRecord* record)
{
    Mutex::AutoLock lock(record->mutex);
    return record->isDone != 0;
}

uint16_t InternetChecksum(const uint8_t* data, size_t length)
{
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < length; i += 2)
        sum += uint32_t(data[i]) << 8 | data[i + 1];
    if (length % 2 != 0)
        sum += uint32_t(data[length - 1]) << 8;
    // Folds the carries back into the low 16 bits until none is left: 0xFFFF + 0x0002 = 0x10001
    // becomes 0x0002, and the complement returned is 0xFFFD.
    while (sum >> 16 != 0)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return uint16_t(~sum);
}

void BuildEchoRequest(uint8_t (&packet)[kPingPacketSize], bool ipv6, uint16_t identifier, uint16_t sequence)
{
    std::memset(packet, 'X', sizeof packet);
    packet[0] = ipv6 ? kEchoRequestV6 : kEchoRequestV4;
    packet[1] = 0;
    // The checksum field is part of the summed bytes, so it has to be zero while InternetChecksum
    // runs.
    packet[2] = packet[3] = 0;
    packet[4] = uint8_t(identifier >> 8);
    packet[5] = uint8_t(identifier);
    packet[6] = uint8_t(sequence >> 8);
    packet[7] = uint8_t(sequence);
    if (!ipv6)
    {
        const uint16_t checksum = InternetChecksum(packet, sizeof packet);
        packet[2] = uint8_t(checksum >> 8);
        packet[3] = uint8_t(checksum);
    }
}

void SetPingResolver(PingResolver resolver)
{
    s_Resolver.store(resolver);
}

void* PingRoutine(void* userData)
{
    PingRecord& record = *static_cast<PingRecord*>(userData);
    core::string ip;
    {
        // Resets the result of an earlier run and copies the address, so that everything after
        // this block works without the lock.
        Mutex::AutoLock lock(record.mutex);
        record.time = -1;
        record.isDone = 0;
        ip = record.ip;
    }
    // The lambda lets each failure return early and still reach the ReleasePingRecord below it.
    [&] {
        if (ip.empty())
            return Report("No IP present in PingTime structure.");
        addrinfo hints = {};
        hints.ai_family = AF_UNSPEC;
        // Accepts numeric addresses only; a host name fails here instead of starting a lookup.
        hints.ai_flags = AI_NUMERICHOST;
        addrinfo* found = nullptr;
        // Loaded once, so the null test and the call use the same pointer even if SetPingResolver
        // runs in between.
        const PingResolver resolver = s_Resolver.load();
        const int resolved = resolver != nullptr ? resolver(ip.c_str(), nullptr, &hints, &found)
                                                 : ::getaddrinfo(ip.c_str(), nullptr, &hints, &found);
        if (resolved != 0 || found == nullptr)
            return Report("Incorrectly formatted IP address.");
        // Frees the list on every return below. An installed resolver must therefore return a list
        // that freeaddrinfo can free.
        struct Release
        {
            addrinfo* list;
            ~Release() { ::freeaddrinfo(list); }
        } release{found};
        if (IsMappedIPv4(found->ai_addr))
            return Report("Ping address is IPv4 mapped to IPv6, but we do not handle mapped addresses.");
        const bool ipv6 = found->ai_family == AF_INET6;
        const int socketHandle = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC,
                                          ipv6 ? int(IPPROTO_ICMPV6) : int(IPPROTO_ICMP));
        if (socketHandle < 0)
            return Report("Cannot open socket");
        const int bufferBytes = kReceiveBufferBytes;
        // The receive timeout is what ends recv in Echo when no answer comes; recv then fails and
        // the time becomes -1.
        timeval timeout = {kPingTimeoutSeconds, 0};
        if (::setsockopt(socketHandle, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes) != 0 ||
            ::setsockopt(socketHandle, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0)
            Report("Ping: Error setting socket options");
        int32_t time = -2;
        if (::connect(socketHandle, found->ai_addr, found->ai_addrlen) != 0)
            SystemErrorLine("Ping: Error during connect");
        else
            time = Echo(socketHandle, ipv6);
        if (::close(socketHandle) != 0)
            SystemErrorLine("Ping: Error closing socket");
        if (time != -2)
            Store(record, time);
    }();
    // Must stay last: this may destroy the record, so nothing may touch it afterwards.
    ReleasePingRecord(&record);
    return nullptr;
}
