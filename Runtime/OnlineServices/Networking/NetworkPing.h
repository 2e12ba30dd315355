#pragma once
// One ICMP echo to an address, measured on the network manager's ping
// thread, and the record it reports into.
//
// Contract:
// - A PingRecord is shared by the main thread and the ping thread and counted
//   atomically: NewPingRecord gives one reference, each holder releases its
//   own (ReleasePingRecord); the last release destroys it. The three fields
//   are read and written under its mutex (GetPingTime, IsPingDone).
// - PingRoutine is the thread's entry (its user data a PingRecord whose
//   reference it takes over): it sends one 64-byte echo request (an 8-byte
//   header, then 56 'X') over a datagram ICMP socket (ICMPv6 for an IPv6
//   address), waits at most 1 s for the answer and stores the time in
//   milliseconds (-1 without an answer) and done 1. An empty address, one
//   that does not resolve, an IPv4-mapped IPv6 address, or a socket that
//   cannot be opened is reported and sends nothing; "Nothing to receive"
//   stores nothing.
// - The IPv4 checksum is the Internet checksum of RFC 1071 over the 64
//   bytes; for IPv6 the system fills it.
// - Name resolution goes through the resolver installed with
//   SetPingResolver (the system's getaddrinfo by default).

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/CoreServices/Threads/Mutex.h"

struct addrinfo;

struct PingRecord
{
    std::atomic<int32_t> references{1};
    Mutex mutex;
    int32_t time = -1;
    int32_t isDone = 0;
    core::string ip;
};

inline constexpr size_t kPingPacketSize = 64;
inline constexpr size_t kPingHeaderSize = 8;
inline constexpr int kPingTimeoutSeconds = 1;

PingRecord* NewPingRecord(const char* address);
void AcquirePingRecord(PingRecord* record);
void ReleasePingRecord(PingRecord* record);
int32_t GetPingTime(PingRecord* record);
bool IsPingDone(PingRecord* record);

// The thread entry; `userData` is a PingRecord.
void* PingRoutine(void* userData);

// RFC 1071: the ones' complement of the ones' complement sum of the 16-bit
// words (network order), an odd last byte padded with zero.
uint16_t InternetChecksum(const uint8_t* data, size_t length);
// The echo request for IPv4 (type 8, the checksum over the 64 bytes) or
// IPv6 (type 128, checksum 0).
void BuildEchoRequest(uint8_t (&packet)[kPingPacketSize], bool ipv6, uint16_t identifier, uint16_t sequence);

// getaddrinfo's shape; null restores the system's.
using PingResolver = int (*)(const char* node, const char* service, const struct addrinfo* hints,
                             struct addrinfo** result);
void SetPingResolver(PingResolver resolver);
