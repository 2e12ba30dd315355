// libFuzzer target: one hostile packet through the network manager's packet
// switch, as a client or a server, with or without proxy support, from the
// configured proxy or another system (FuzzNetworkSupport.h has the head
// byte). Every engine record (127-136), the kit's ids the manager reads
// (28, 69-74) and remote procedure calls (11) come this way.
// Any crash, leak, hang or sanitizer report is a fault.

#include "Fuzz/OnlineServices/FuzzNetworkSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    fuzz_network::RunPacket(data[0], data + 1, size - 1);
    return 0;
}
