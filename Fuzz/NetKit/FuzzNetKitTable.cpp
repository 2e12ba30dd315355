// Fuzzes the readers of the lightweight database's messages: a table as a
// query reply carries it, and a request as a server reads it.
// Input: a reply's or a request's bytes after their id; the first byte
// chooses which (even: a table, odd: a request, whose id it becomes).

#include "Fuzz/FuzzSupport.h"
#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/LightweightDatabase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Quiet();
    NetKit::SetDebugLineHandler([](const char*, void*) {}, nullptr);
    if (size == 0)
        return 0;
    if (data[0] % 2 == 0)
    {
        NetKit::BitStream in(data + 1, size - 1, false);
        NetKit::DatabaseTable table;
        if (table.Deserialize(in))
        {
            NetKit::BitStream out;
            table.Serialize(out);
        }
        return 0;
    }
    std::vector<std::uint8_t> request(data, data + size);
    request[0] = std::uint8_t(NetKit::kIdDatabaseQueryRequest + (data[0] / 2) % 3);
    NetKit::DatabaseRequest decoded;
    NetKit::DecodeDatabaseRequest(request.data(), request.size(), decoded);
    return 0;
}
