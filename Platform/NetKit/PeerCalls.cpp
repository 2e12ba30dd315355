// The peer's calls on the caller's thread: Receive with its plug-ins, and
// remote procedure calls (registration, sending, the relayed form, decoding
// and running them).

#include <algorithm>

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/PeerInternal.h"

namespace NetKit
{
namespace
{
// A name from the wire as it may appear in a line of text: printable ASCII,
// at most 64 characters.
std::string PrintableName(const std::string& name)
{
    // A shorter name passes whole, and an empty one stays empty.
    std::string printable = name.substr(0, 64);
    // Where char is signed, bytes above 127 are negative and fall under the first test; where it
    // is unsigned, the second test catches them.
    for (char& c : printable)
        if (c < 32 || c > 126)
            c = '?';
    return printable;
}
}  // namespace

Packet* UdpPeer::Receive()
{
    // Both counts must be zero to leave early: an attached plug-in needs its Update even when no
    // packet waits. A packet queued just after these loads is found by the next call.
    if (m_PluginCount.load(std::memory_order_acquire) == 0 && m_IncomingCount.load(std::memory_order_acquire) == 0)
        return nullptr;
    std::vector<Plugin*> plugins;
    {
        Mutex::AutoLock lock(m_Lock);
        // The callbacks run on a copy, without the lock, so a plug-in may attach or detach
        // plug-ins without changing the vector being walked.
        plugins = m_Plugins;
    }
    for (Plugin* plugin : plugins)
        plugin->Update(*this);
    for (;;)
    {
        Packet* packet = nullptr;
        {
            Mutex::AutoLock lock(m_Lock);
            if (m_Incoming.empty())
                return nullptr;
            packet = m_Incoming.front();
            m_Incoming.pop_front();
            m_IncomingCount.store(m_Incoming.size());
            // Copied afresh for each packet, so a plug-in attached by Update or by an earlier
            // OnReceive already sees this one.
            plugins = m_Plugins;
        }
        // Plug-ins are asked in the order they were attached, and the first Stop ends the round:
        // those after it never see the packet.
        const bool consumed = std::any_of(plugins.begin(), plugins.end(), [&](Plugin* plugin) {
            return plugin->OnReceive(*this, *packet) == PluginResult::Stop;
        });
        if (!consumed)
            return packet;
        // A consumed packet is freed here and the loop takes the next, so one call may use up
        // several packets before it returns one or finds the queue empty.
        DeallocatePacket(packet);
    }
}

void UdpPeer::AttachPlugin(Plugin* plugin)
{
    // Attaching twice to the same peer does nothing, which keeps a plug-in from being listed and
    // called twice.
    if (plugin == nullptr || plugin->AttachedPeer() == this)
        return;
    // A plug-in belongs to one peer at a time. The old peer's OnDetach finishes before the plug-in
    // is listed here.
    if (Peer* other = plugin->AttachedPeer())
        other->DetachPlugin(plugin);
    {
        Mutex::AutoLock lock(m_Lock);
        m_Plugins.push_back(plugin);
        m_PluginCount.store(m_Plugins.size());
    }
    // Set before OnAttach, so that AttachedPeer already names this peer inside the callback.
    PluginAttachment::Set(*plugin, this);
    plugin->OnAttach(*this);
}

void UdpPeer::DetachPlugin(Plugin* plugin)
{
    if (plugin == nullptr || plugin->AttachedPeer() != this)
        return;
    {
        Mutex::AutoLock lock(m_Lock);
        m_Plugins.erase(std::remove(m_Plugins.begin(), m_Plugins.end(), plugin), m_Plugins.end());
        m_PluginCount.store(m_Plugins.size());
    }
    // The plug-in has left the list, but AttachedPeer still names this peer until OnDetach
    // returns.
    plugin->OnDetach(*this);
    PluginAttachment::Set(*plugin, nullptr);
}

void UdpPeer::PushBackPacket(const std::uint8_t* data, std::uint32_t length, SystemAddress sender, Guid guid)
{
    Mutex::AutoLock lock(m_Lock);
    Deliver(sender, guid, data, length);
}

void UdpPeer::RegisterRpc(const char* name, RpcFunction function, void* userData)
{
    if (name == nullptr || function == nullptr)
        return;
    Mutex::AutoLock lock(m_Lock);
    // Registering a name again replaces both its function and its user data.
    m_Rpcs[name] = RpcEntry{function, userData};
}

void UdpPeer::UnregisterRpc(const char* name)
{
    if (name == nullptr)
        return;
    Mutex::AutoLock lock(m_Lock);
    // Removing an unknown name does nothing. A handler already started goes on, since
    // HandleRpcPacket calls a copy of the entry.
    m_Rpcs.erase(name);
}

void UdpPeer::BuildRpc(BitStream& out, const char* name, const BitStream* parameters, const Time* timestamp) const
{
    // The timestamp and its ID come before the call's own ID, the order in which HandleRpcPacket
    // reads them.
    if (timestamp != nullptr)
    {
        out.Write(std::uint8_t(kIdTimestamp));
        out.Write(std::uint64_t(*timestamp));
    }
    out.Write(std::uint8_t(kIdRemoteProcedureCall));
    out.WriteCompressedString(name, std::char_traits<char>::length(name));
    // The length travels in bits, not bytes: a stream of 13 bits is sent as the count 13 and those
    // 13 bits. Without parameters the count is 0 and nothing follows.
    const std::size_t bits = parameters != nullptr ? parameters->GetNumberOfBitsUsed() : 0;
    out.Write(std::uint32_t(bits));
    if (parameters != nullptr)
        out.WriteStreamBits(*parameters, bits);
}

bool UdpPeer::Rpc(const char* name, const BitStream* parameters, Priority priority, Reliability reliability,
                  std::uint8_t orderingChannel, SystemAddress address, bool broadcast, const Time* timestamp)
{
    if (name == nullptr)
        return false;
    BitStream call;
    BuildRpc(call, name, parameters, timestamp);
    return Send(&call, priority, reliability, orderingChannel, address, broadcast);
}

bool UdpPeer::RpcRelayed(const char* name, const BitStream* parameters, Priority priority, Reliability reliability,
                         std::uint8_t orderingChannel, SystemAddress proxy, SystemAddress destination,
                         const Time* timestamp)
{
    if (name == nullptr)
        return false;
    BitStream call;
    // The relay header is written first and an ordinary call, with its timestamp if it has one,
    // follows it unchanged.
    call.Write(std::uint8_t(kIdRelayToDestination));
    // The address travels complemented, so 0x7F000001 goes out as 0x80FFFFFE and the reader must
    // invert it again. The port is sent as it is.
    call.Write(std::uint32_t(~destination.binaryAddress));
    call.Write(std::uint16_t(destination.port));
    BuildRpc(call, name, parameters, timestamp);
    return Send(&call, priority, reliability, orderingChannel, proxy, false);
}

// Returns nullptr once the handler has run, otherwise the reason as text. That text is held in
// m_RpcError, so a later failure replaces it.
const char* UdpPeer::HandleRpcPacket(const std::uint8_t* data, std::uint32_t length, SystemAddress sender)
{
    if (data == nullptr || length == 0)
    {
        m_RpcError = "an empty remote procedure call";
        return m_RpcError.c_str();
    }
    BitStream in(data, length, false);
    std::uint8_t id = 0;
    RpcParameters parameters;
    in.Read(id);
    if (id == kIdTimestamp)
    {
        // Behind a timestamp stands a second ID, the real one. If either read fails, the ID is set
        // to 0 and the message is judged by the test below.
        parameters.hasTimestamp = in.Read(parameters.remoteTimestamp) && in.Read(id);
        if (!parameters.hasTimestamp)
            id = 0;
    }
    if (id != kIdRemoteProcedureCall)
    {
        m_RpcError = "not a remote procedure call (message " + std::to_string(id) + ")";
        return m_RpcError.c_str();
    }
    std::string name;
    std::uint32_t bits = 0;
    // The count is compared with what is left in the message before it sizes the buffer, so a
    // short message that claims 0xFFFFFFFF bits is refused without a large allocation.
    if (!in.ReadCompressedString(name) || !in.Read(bits) || bits > in.GetNumberOfUnreadBits())
    {
        m_RpcError = "a malformed remote procedure call from " + sender.ToString();
        return m_RpcError.c_str();
    }
    // Sized by the bits the message carries, which were counted above.
    std::vector<std::uint8_t> input((std::size_t(bits) + 7) / 8);
    // Bits are copied eight at a time, with a partial last byte aligned to its top. For 13 bits
    // the buffer has 2 bytes: the first takes 8 bits, the second takes 5, shifted left by 3.
    for (std::size_t i = 0; i < input.size(); ++i)
    {
        const int take = int(std::min<std::size_t>(8, bits - i * 8));
        std::uint32_t value = 0;
        in.ReadBits(value, take);
        input[i] = std::uint8_t(value << (8 - take));
    }
    RpcEntry entry{};
    {
        Mutex::AutoLock lock(m_Lock);
        const auto found = m_Rpcs.find(name);
        if (found == m_Rpcs.end())
        {
            m_RpcError = "the remote procedure call \"" + PrintableName(name) + "\" is not registered";
            return m_RpcError.c_str();
        }
        // Copied so that the handler can run after the lock is released and may itself register or
        // remove calls.
        entry = found->second;
    }
    // The name and input pointers refer to locals of this method, so a handler must copy whatever
    // it wants to keep after it returns.
    parameters.functionName = name.c_str();
    parameters.input = input.data();
    parameters.numberOfBitsOfData = bits;
    parameters.sender = sender;
    parameters.recipient = this;
    parameters.userData = entry.userData;
    entry.function(&parameters);
    return nullptr;
}
}  // namespace NetKit
