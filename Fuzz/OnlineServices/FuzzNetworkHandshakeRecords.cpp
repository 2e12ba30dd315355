// libFuzzer target: the handshake's readers of the client initialisation
// (129), the relayed message (135) and the proxy's answer (136). Byte 0 is
// the head byte of FuzzNetworkSupport.h, byte 1 chooses the record (its
// value modulo 3), the rest follows the record's id.
// Any crash, leak, hang or sanitizer report is a fault.

#include <vector>

#include "Fuzz/OnlineServices/FuzzNetworkSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static const uint8_t kRecords[3] = {kNetClientInit, kNetProxyRelayedMessage, kNetProxyServerInit};
    std::vector<uint8_t> packet;
    packet.push_back(kRecords[data[1] % 3]);
    packet.insert(packet.end(), data + 2, data + size);
    fuzz_network::RunPacket(data[0], packet.data(), packet.size());
    return 0;
}
