#pragma once
// What tests (and benchmarks) use of the networking kit beyond its API: a
// clock they drive, a network that loses, delays and reorders, a wait for a
// peer's thread, a name resolver of their own.
//
// Contract:
// - SetClock replaces the kit's clock for every peer of the process (and for
//   GetTime); the function must be safe to call from any thread. Null
//   restores the engine's clock. A VirtualClock is such a clock; it starts at
//   1 s so that no time of the kit is 0.
// - SetNetworkConditions puts a seeded injector between a peer's reliability
//   layer and its socket: every datagram the peer sends is lost with
//   `lossPercent` probability, else held for a delay drawn between
//   `minimumDelayMs` and `maximumDelayMs` (on the kit's clock), and with
//   `reorderPercent` probability held `reorderDelayMs` longer, so later ones
//   overtake it. The same seed draws the same fates for the same sends.
//   Default conditions pass every datagram on at once.
// - WaitForUpdate returns once the peer's thread has begun and finished one
//   whole pass after the call (a pass reads the socket, then runs the
//   timers); false after `timeoutMs` of real time or when the peer does not
//   run.
// - SetNameResolver replaces the system resolver for names that are not
//   dotted addresses or "localhost" (null restores it); tests resolve no
//   public name.

#include <atomic>
#include <cstdint>

#include "Platform/NetKit/NetKit.h"

namespace NetKitTesting
{
using ClockFunction = NetKit::Time (*)(void* userData);
void SetClock(ClockFunction clock, void* userData);

class VirtualClock
{
public:
    VirtualClock() { SetClock(&VirtualClock::Now, this); }
    ~VirtualClock() { SetClock(nullptr, nullptr); }
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    NetKit::Time Get() const { return m_Now.load(); }
    void Advance(NetKit::Time ms) { m_Now.fetch_add(ms); }

private:
    static NetKit::Time Now(void* self) { return static_cast<VirtualClock*>(self)->m_Now.load(); }
    std::atomic<NetKit::Time> m_Now{1000};
};

struct NetworkConditions
{
    int lossPercent = 0;
    NetKit::Time minimumDelayMs = 0;
    NetKit::Time maximumDelayMs = 0;
    int reorderPercent = 0;
    NetKit::Time reorderDelayMs = 0;
    std::uint32_t seed = 1;
};
void SetNetworkConditions(NetKit::Peer* peer, const NetworkConditions& conditions);

bool WaitForUpdate(NetKit::Peer* peer, int timeoutMs = 2000);

using NameResolver = bool (*)(const char* host, std::uint32_t* address, void* userData);
void SetNameResolver(NameResolver resolver, void* userData);
}  // namespace NetKitTesting
