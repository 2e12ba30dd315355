#pragma once
// What the kit's sources share beyond the public headers: the debug-line
// path with its rate limit, the name resolution seam and plug-in attachment.
// Internal to the kit.

#include <array>
#include <cstdint>
#include <string>

#include "Platform/NetKit/NetKit.h"

namespace NetKit
{
// Hands one line to the installed debug-line handler (serialised: the
// handler never runs twice at once). The handler must not call the kit.
void EmitDebugLine(const std::string& line);

// At most one line per key a second; the lines held back in between are
// counted and named by the next line printed. The caller serialises calls.
template <std::size_t Keys>
class RateLimitedLines
{
public:
    void Report(std::size_t key, Time now, const std::string& line)
    {
        Slot& slot = m_Slots[key];
        if (slot.printed && now < slot.lastPrinted + 1000)
        {
            ++slot.heldBack;
            return;
        }
        std::string text = line;
        if (slot.heldBack != 0)
            text += " (" + std::to_string(slot.heldBack) + " more since the last line)";
        slot.printed = true;
        slot.lastPrinted = now;
        slot.heldBack = 0;
        EmitDebugLine(text);
    }

private:
    struct Slot
    {
        bool printed = false;
        Time lastPrinted = 0;
        std::uint64_t heldBack = 0;
    };
    std::array<Slot, Keys> m_Slots{};
};

// Resolves a host name (not a dotted address) to an IPv4 address in host
// order through the system resolver, or the resolver a test installed.
bool ResolveHostName(const char* host, std::uint32_t& address);

class PluginAttachment
{
public:
    static void Set(Plugin& plugin, Peer* peer) { plugin.m_Peer = peer; }
};
}  // namespace NetKit
