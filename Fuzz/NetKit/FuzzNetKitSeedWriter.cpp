// Writes the seed corpora of the networking kit's fuzz targets:
//   FuzzNetKitSeedWriter <corpus folder>   (Fuzz/NetKit/Corpus)
// One datagram of every type made by the kit's encoders, and a table and
// requests made by its writers.

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/Datagram.h"
#include "Platform/NetKit/LightweightDatabase.h"

namespace
{
using Bytes = std::vector<std::uint8_t>;
namespace Wire = NetKit::Wire;

// True only when every byte reached the file and it closed without error; an older seed of the
// same name is replaced.
bool Write(const std::string& path, const Bytes& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The close comes first in the test, so the file is closed even after a short write, and
    // buffered bytes that fail to go out at the close count as a failure too.
    return std::fclose(file) == 0 && ok;
}

// The datagram target's input: how many messages were sent, the datagram.
Bytes Datagram(std::uint8_t sent, const std::uint8_t* bytes, std::size_t size)
{
    // Braces make one byte holding the value: {3} is the single byte 3, where parentheses would
    // make three zero bytes.
    Bytes input = {sent};
    input.insert(input.end(), bytes, bytes + size);
    return input;
}

// Puts the target's choosing byte before the stream's bytes from `skip` on; `skip` must not exceed
// the bytes used, or the range runs backwards.
Bytes Stream(std::uint8_t first, const NetKit::BitStream& stream, std::size_t skip)
{
    Bytes input = {first};
    input.insert(input.end(), stream.GetData() + skip, stream.GetData() + stream.GetNumberOfBytesUsed());
    return input;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: FuzzNetKitSeedWriter <corpus folder>\n");
        return 2;
    }
    const std::string root = argv[1];
    // The root comes first because mkdir makes one level only. Its result is not looked at: a
    // folder may already exist, and one that could not be made shows up as a failed Write.
    for (const char* folder : {"", "/Datagram", "/Table"})
        mkdir((root + folder).c_str(), 0755);
    // &= does not short-circuit, so one failed seed does not stop the others from being written.
    bool ok = true;
    std::uint8_t out[NetKit::kMaxDatagramSize];
    const std::uint8_t payload[] = {27, 0, 0, 0, 0, 0, 0, 3, 232, 11, 7};
    // Each encoder fills `out` and returns the size while the arguments are evaluated; Datagram
    // then copies the bytes, so the next call may reuse the buffer.
    ok &= Write(root + "/Datagram/data-ordered",
                Datagram(3, out, Wire::EncodeData(out, 9, 3, 1, 0, 0, payload, sizeof payload)));
    ok &= Write(root + "/Datagram/data-sequenced",
                Datagram(0, out, Wire::EncodeData(out, 9, 1, 0, 0, 4, payload, sizeof payload)));
    ok &= Write(root + "/Datagram/data-reliable-ahead",
                Datagram(0, out, Wire::EncodeData(out, 9, 2, 0, 40, 0, payload, 1)));
    // With 40 messages sent first, the target's channels (i % 32) wrap: messages 32 to 39 use
    // channels 0 to 7 again. The mask 0xA has bits 1 and 3 set.
    ok &= Write(root + "/Datagram/ack", Datagram(40, out, Wire::EncodeAck(out, 9, 5, 0x0000000Au)));
    ok &= Write(root + "/Datagram/connect",
                Datagram(0, out, Wire::EncodeConnect(out, 9, NetKit::Guid{42, 0}, 1000, "pw", 2)));
    ok &= Write(root + "/Datagram/accept",
                Datagram(0, out, Wire::EncodeAccept(out, 9, NetKit::Guid{42, 0}, 1, 2, {0x7F000001u, 5000})));
    ok &= Write(root + "/Datagram/refuse", Datagram(0, out, Wire::EncodeRefuse(out, 9, 23)));
    ok &= Write(root + "/Datagram/disconnect", Datagram(0, out, Wire::EncodeDisconnect(out, 9)));
    ok &= Write(root + "/Datagram/ping", Datagram(0, out, Wire::EncodePing(out, 0, 77)));
    ok &= Write(root + "/Datagram/pong", Datagram(0, out, Wire::EncodePong(out, 9, 77, 78)));

    NetKit::DatabaseTable table;
    table.AddColumn("NAT", NetKit::ColumnType::Numeric);
    table.AddColumn("Game name", NetKit::ColumnType::Text);
    table.AddColumn("IP address", NetKit::ColumnType::Binary);
    NetKit::DatabaseTable::Row* row = table.AddRow(1);
    row->cells[0].Set(1.0);
    row->cells[1].Set("Metro");
    // The length is explicit because the value holds zeros: 9 characters, 6 written zeros and the
    // literal's own terminator make 16.
    row->cells[2].SetBinary("127.0.0.1\0\0\0\0\0\0", 16);
    table.AddRow(2);
    NetKit::BitStream reply;
    table.Serialize(reply);
    ok &= Write(root + "/Table/host-list", Stream(0, reply, 0));
    NetKit::BitStream update;
    // This id is dropped by the skip of 1 below; the target puts its own id in that place.
    update.Write(std::uint8_t(NetKit::kIdDatabaseUpdateRow));
    update.WriteBytes("\x02\x00\x00", 3);
    update.WriteCompressedString(std::string("MetroGame"));
    update.WriteCompressedString(std::string(""));
    update.Write(std::uint8_t(NetKit::kUpdateOrAddRow));
    update.Write(true);
    update.Write(std::uint32_t(7));
    update.Write(std::uint8_t(1));
    update.WriteCompressedString(std::string("Game name"));
    update.Write(std::uint8_t(NetKit::ColumnType::Text));
    NetKit::CellValue name;
    name.Set("Line 1");
    NetKit::WriteCell(update, NetKit::ColumnType::Text, name);
    // First byte 3: a request, read as 76 ((3 / 2) % 3 = 1 after 75).
    ok &= Write(root + "/Table/update-request", Stream(3, update, 1));
    if (!ok)
        std::fprintf(stderr, "FuzzNetKitSeedWriter: could not write every seed under %s\n", root.c_str());
    return ok ? 0 : 1;
}
