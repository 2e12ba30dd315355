// The kit's process-wide pieces: its clock, addresses and GUIDs as text,
// name resolution, the message and drop-reason tables, the default back end
// and the debug-line path.

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "Platform/NetKit/NetKitInternal.h"
#include "Platform/NetKit/NetKitTesting.h"
#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Threads/Mutex.h"

namespace NetKit
{
namespace
{
// Process-wide state that every peer shares. The clock and the default back end are atomics read
// without a lock; the debug-line handler and the resolver are pairs of function and user data,
// each pair set and used under its own mutex. Text is parsed into locals first, and a caller's
// value is written only on success.
std::atomic<NetKitTesting::ClockFunction> s_Clock{nullptr};
std::atomic<void*> s_ClockUser{nullptr};
std::atomic<Backend> s_DefaultBackend{Backend::Null};

// A function-local static is constructed on first use, so a call made during another source's
// static initialisation still finds a working mutex.
Mutex& DebugLineLock()
{
    static Mutex lock;
    return lock;
}
DebugLineHandler s_DebugLineHandler = nullptr;
void* s_DebugLineUser = nullptr;

Mutex& ResolverLock()
{
    static Mutex lock;
    return lock;
}
NetKitTesting::NameResolver s_Resolver = nullptr;
void* s_ResolverUser = nullptr;

// Digits only, with no sign or space; 20 characters is the length of the largest 64-bit value.
// `limit` must be at least 9, or `limit - digit` below could wrap.
bool ParseDecimal(const char* text, std::size_t length, std::uint64_t limit, std::uint64_t& value)
{
    if (length == 0 || length > 20)
        return false;
    std::uint64_t result = 0;
    for (std::size_t i = 0; i < length; ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return false;
        const std::uint64_t digit = std::uint64_t(text[i] - '0');
        // Tests before multiplying, so the product cannot overflow. With limit 65535 and result
        // 6553, digit 5 passes (65530 / 10 = 6553) and digit 6 fails (65529 / 10 = 6552).
        if (result > (limit - digit) / 10)
            return false;
        result = result * 10 + digit;
    }
    value = result;
    return true;
}

bool ParseDotted(const std::string& text, std::uint32_t& address)
{
    in_addr parsed{};
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1)
        return false;
    // inet_pton writes network order; the kit keeps host order, which the shifts in ToString rely
    // on.
    address = ntohl(parsed.s_addr);
    return true;
}
}  // namespace

Time GetTime()
{
    // Loaded once, so the pointer tested is the pointer called.
    if (NetKitTesting::ClockFunction clock = s_Clock.load())
        return clock(s_ClockUser.load());
    return Time(GetTimeSinceStartup() * 1000.0);
}

void Sleep(unsigned ms)
{
    if (ms == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void SetDefaultBackend(Backend backend)
{
    s_DefaultBackend.store(backend);
}

Backend GetDefaultBackend()
{
    return s_DefaultBackend.load();
}

std::string SystemAddress::ToString(bool withPort) const
{
    char text[32];
    const std::uint32_t a = binaryAddress;
    if (withPort)
        std::snprintf(text, sizeof text, "%u.%u.%u.%u:%u", a >> 24, (a >> 16) & 255, (a >> 8) & 255, a & 255,
                      unsigned(port));
    else
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", a >> 24, (a >> 16) & 255, (a >> 8) & 255, a & 255);
    return text;
}

bool SystemAddress::FromString(const char* text, std::uint16_t givenPort)
{
    if (text == nullptr || text[0] == '\0')
        return false;
    std::string host = text;
    std::uint16_t newPort = givenPort;
    if (const std::size_t colon = host.rfind(':'); colon != std::string::npos)
    {
        std::uint64_t value = 0;
        if (!ParseDecimal(host.c_str() + colon + 1, host.size() - colon - 1, 65535, value))
            return false;
        newPort = std::uint16_t(value);
        host.resize(colon);
    }
    std::uint32_t address = 0;
    // Names are looked up only after the dotted parse fails, so this call can block on the system
    // resolver.
    if (host == "localhost")
        address = 0x7F000001u;
    else if (!ParseDotted(host, address) && !ResolveHostName(host.c_str(), address))
        return false;
    binaryAddress = address;
    port = newPort;
    return true;
}

std::string Guid::ToString() const
{
    return std::to_string(g);
}

bool Guid::FromString(const char* text)
{
    std::uint64_t value = 0;
    if (text == nullptr || !ParseDecimal(text, std::strlen(text), ~std::uint64_t(0), value))
        return false;
    // systemIndex keeps its value; equality ignores it.
    g = value;
    return true;
}

const char* MessageIdMeaning(int id)
{
    switch (id)
    {
#define OMBRA_NETKIT_MESSAGE_CASE(name, value, meaning) \
    case value: return meaning;
        // Two rows with the same id would not compile, as duplicate case labels.
        OMBRA_NETKIT_MESSAGE_IDS(OMBRA_NETKIT_MESSAGE_CASE)
#undef OMBRA_NETKIT_MESSAGE_CASE
    default: return nullptr;
    }
}

const char* DropReasonText(DropReason reason)
{
    // Built from the same rows as DropReason, so each text sits at its enumerator's value.
    static const char* const kTexts[] = {
#define OMBRA_NETKIT_DROP_TEXT(name, text) text,
        OMBRA_NETKIT_DROP_REASONS(OMBRA_NETKIT_DROP_TEXT)
#undef OMBRA_NETKIT_DROP_TEXT
    };
    const int index = int(reason);
    return index >= 0 && index < int(DropReason::Count) ? kTexts[index] : "an unknown reason";
}

void SetDebugLineHandler(DebugLineHandler handler, void* userData)
{
    // Once this returns, the previous handler is no longer running and its user data may go.
    Mutex::AutoLock lock(DebugLineLock());
    s_DebugLineHandler = handler;
    s_DebugLineUser = userData;
}

void EmitDebugLine(const std::string& line)
{
    Mutex::AutoLock lock(DebugLineLock());
    if (s_DebugLineHandler != nullptr)
        s_DebugLineHandler(line.c_str(), s_DebugLineUser);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

bool ResolveHostName(const char* host, std::uint32_t& address)
{
    {
        // An installed resolver runs under the lock and its answer is final, even a failure. The
        // scope ends before getaddrinfo, so a slow system lookup holds up nobody.
        Mutex::AutoLock lock(ResolverLock());
        if (s_Resolver != nullptr)
            return s_Resolver(host, &address, s_ResolverUser);
    }
    addrinfo hints{};
    // IPv4 only, which makes the sockaddr_in cast below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    // Takes the first result, and reads it before freeaddrinfo releases the list.
    const auto* inet = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    address = ntohl(inet->sin_addr.s_addr);
    freeaddrinfo(found);
    return true;
}
}  // namespace NetKit

namespace NetKitTesting
{
void SetClock(ClockFunction clock, void* userData)
{
    // User data goes first, so a thread that already sees the new clock does not call it with the
    // old data.
    NetKit::s_ClockUser.store(userData);
    NetKit::s_Clock.store(clock);
}

void SetNameResolver(NameResolver resolver, void* userData)
{
    Mutex::AutoLock lock(NetKit::ResolverLock());
    NetKit::s_Resolver = resolver;
    NetKit::s_ResolverUser = userData;
}
}  // namespace NetKitTesting
