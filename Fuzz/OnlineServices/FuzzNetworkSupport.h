#pragma once
// What the network manager's fuzz targets share: the engine started quietly
// up to the persistent manager (classes registered, so managers can be
// made), and a manager over the kit's null peer with the role and settings
// the input's head byte chooses, to which the rest arrives as one packet.
//
// Head byte: bit 0 server (else client), bit 1 proxy support on, bit 2 the
// packet comes from the configured proxy, bit 3 waiting for an internal
// pong, bits 4-5 the debug level.

#include <cstdint>

#include "Fuzz/FuzzObjectSupport.h"
#include "Platform/NetKit/NetKit.h"
#include "Runtime/OnlineServices/Networking/NetworkManager.h"

namespace fuzz_network
{
inline const NetKit::SystemAddress kProxy{0x0A000003u, 10746};
inline const NetKit::SystemAddress kOther{0x0A000002u, 7000};

inline void StartEngine()
{
    static const bool started = (fuzz_object::StartEngineQuietly(StartupStep::PersistentManager), true);
    (void)started;
}

// One manager per input: made, handed the packet, updated, destroyed.
inline void RunPacket(uint8_t head, const uint8_t* data, size_t size)
{
    StartEngine();
    auto* manager = static_cast<NetworkManager*>(
        Object::Produce(TypeOf<NetworkManager>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    manager->m_PeerType = (head & 1) != 0 ? kNetworkServer : kNetworkClient;
    manager->m_UseProxy = (head & 2) != 0 ? 1 : 0;
    manager->m_ProxyAddress = kProxy;
    manager->m_WaitingForInternalPong = (head & 8) != 0 ? 1 : 0;
    manager->m_DebugLevel = (head >> 4) & 3;
    manager->m_Players.push_back(NetworkPlayer{});
    manager->m_Players.back().address = kOther;
    const NetKit::SystemAddress sender = (head & 4) != 0 ? kProxy : kOther;
    if (size > 0)
        manager->GetPeer()->PushBackPacket(data, uint32_t(size), sender, NetKit::Guid());
    manager->NetworkUpdate();
    DestroySingleObject(manager);
}
}  // namespace fuzz_network
