// libFuzzer target: one hostile packet from the master server through the
// master-server client's handler, as a server or a client (head byte, bit
// 0), with the network manager in its entry. The host-list reply (78: a
// table of rows whose cells become hosts), the row id (200), the
// redirection (201) and the text (202) are read from the bytes.
// Any crash, leak, hang or sanitizer report is a fault.

#include <vector>

#include "Fuzz/OnlineServices/FuzzNetworkSupport.h"
#include "Runtime/OnlineServices/Networking/MasterServerInterface.h"

namespace fuzz_master_server_packet
{
size_t NoAddresses(AddressSlots& slots)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    fuzz_network::StartEngine();
    auto* network = static_cast<NetworkManager*>(
        Object::Produce(TypeOf<NetworkManager>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    auto* master = static_cast<MasterServerInterface*>(
        Object::Produce(TypeOf<MasterServerInterface>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    SetGameManager(ManagerIndex::NetworkManager, network);
    SetGameManager(ManagerIndex::MasterServerInterface, master);
    master->m_CollectAddresses = &NoAddresses;
    network->m_PeerType = (data[0] & 1) != 0 ? kNetworkServer : kNetworkClient;
    network->m_DebugLevel = (data[0] >> 1) & 3;
    std::vector<uint8_t> bytes(data + 1, data + size);
    NetKit::Packet packet;
    packet.systemAddress = fuzz_network::kOther;
    packet.length = uint32_t(bytes.size());
    packet.bitSize = packet.length * 8;
    packet.data = bytes.data();
    master->HandleMasterServerPacket(packet);
    master->NetworkUpdate();
    SetGameManager(ManagerIndex::MasterServerInterface, nullptr);
    SetGameManager(ManagerIndex::NetworkManager, nullptr);
    DestroySingleObject(master);
    DestroySingleObject(network);
    return 0;
}

}  // namespace fuzz_master_server_packet
