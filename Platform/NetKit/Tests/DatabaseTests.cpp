// The lightweight database: tables through their wire form, tables and
// requests that do not decode, and the client's requests as a server reads
// them.

#include "Platform/NetKit/LightweightDatabase.h"
#include "Platform/NetKit/Tests/NetKitTestSupport.h"

namespace netkit_database
{
using namespace netkit_test;
using Bytes = std::vector<std::uint8_t>;

// A table with one full row and one mostly empty: row 8 sets only its first cell, so the empty
// flag is covered for text and binary too. AddColumn() returns the index of the new column, and
// the columns come first so that a new row's cells match them.
DatabaseTable HostTable()
{
    DatabaseTable table;
    EXPECT_EQ(table.AddColumn("NAT", ColumnType::Numeric), 0);
    EXPECT_EQ(table.AddColumn("Game name", ColumnType::Text), 1);
    EXPECT_EQ(table.AddColumn("IP address", ColumnType::Binary), 2);
    DatabaseTable::Row* row = table.AddRow(7);
    row->cells[0].Set(1.0);
    row->cells[1].Set("Metro");
    // The array is 20 bytes with zeros after the address, and SetBinary() is given its full size,
    // so the zeros belong to the value. TablesTravelWhole expects 20 bytes back, not 9.
    const char slots[20] = "127.0.0.1";
    row->cells[2].SetBinary(slots, sizeof slots);
    DatabaseTable::Row* empty = table.AddRow(8);
    empty->cells[0].Set(-2.5);
    return table;
}

TEST(NetKitDatabase, TablesTravelWhole)
{
    const DatabaseTable table = HostTable();
    BitStream wire;
    table.Serialize(wire);
    DatabaseTable read;
    ASSERT_TRUE(read.Deserialize(wire));
    EXPECT_EQ(wire.GetNumberOfUnreadBits(), 0u);
    ASSERT_EQ(read.GetColumnCount(), 3u);
    EXPECT_EQ(read.GetColumn(1).name, "Game name");
    EXPECT_EQ(read.GetColumn(2).type, ColumnType::Binary);
    ASSERT_EQ(read.GetRowCount(), 2u);
    for (std::size_t r = 0; r < 2; ++r)
    {
        EXPECT_EQ(read.GetRow(r).rowId, table.GetRow(r).rowId);
        for (std::size_t c = 0; c < 3; ++c)
            EXPECT_EQ(read.GetRow(r).cells[c], table.GetRow(r).cells[c]) << r << "," << c;
    }
    EXPECT_TRUE(read.GetRow(1).cells[1].isEmpty);
    EXPECT_EQ(read.GetRow(0).cells[2].bytes.size(), 20u);
}

TEST(NetKitDatabase, TableRules)
{
    DatabaseTable table;
    EXPECT_EQ(table.AddColumn("", ColumnType::Text), -1);
    EXPECT_EQ(table.AddColumn(std::string(65, 'c'), ColumnType::Text), -1);
    EXPECT_EQ(table.AddColumn(std::string(64, 'c'), ColumnType::Text), 0);
    EXPECT_EQ(table.AddColumn(std::string(64, 'c'), ColumnType::Numeric), -1) << "taken";
    ASSERT_NE(table.AddRow(1), nullptr);
    EXPECT_EQ(table.AddRow(1), nullptr) << "taken";
    // A column added after a row exists gives that row a further cell, so cells and columns stay
    // equal in number.
    EXPECT_EQ(table.AddColumn("later", ColumnType::Numeric), 1);
    EXPECT_EQ(table.GetRowById(1)->cells.size(), 2u);
    // Row 1 exists already, so ids 2 to kMaxRows fill the table exactly. 5000 is an unused id:
    // only the full table can refuse it.
    for (std::uint32_t id = 2; id <= DatabaseTable::kMaxRows; ++id)
        ASSERT_NE(table.AddRow(id), nullptr);
    EXPECT_EQ(table.AddRow(5000), nullptr) << "full";
    EXPECT_TRUE(table.RemoveRow(3));
    EXPECT_FALSE(table.RemoveRow(3));
    EXPECT_EQ(table.GetRowCount(), DatabaseTable::kMaxRows - 1);
}

// Writes a broken wire form by hand. A table goes as a 16-bit column count, then name and 8-bit
// type per column, a 32-bit row count, and per row a 32-bit id and its cells. A cell starts with
// an empty flag; a text cell then has a 32-bit length and its bytes.
struct BadTable
{
    const char* name;
    std::function<void(BitStream&)> write;
};

TEST(NetKitDatabase, TablesThatDoNotDecodeLeaveNothing)
{
    DebugLines lines;
    const std::vector<BadTable> cases = {
        {"Nothing", [](BitStream&) {}},
        {"ColumnCountBeyondTheBytes", [](BitStream& s) { s.Write(std::uint16_t(60)); }},
        {"ColumnCountBeyondTheLimit",
         [](BitStream& s) {
             s.Write(std::uint16_t(65));
             for (int i = 0; i < 65; ++i)
                 s.WriteCompressedString(std::string("c")), s.Write(std::uint8_t(0));
             s.Write(std::uint32_t(0));
         }},
        {"ColumnNameTooLong",
         [](BitStream& s) {
             s.Write(std::uint16_t(1)), s.WriteCompressedString(std::string(65, 'n')), s.Write(std::uint8_t(0));
         }},
        {"UnknownColumnType",
         [](BitStream& s) {
             s.Write(std::uint16_t(1)), s.WriteCompressedString(std::string("c")), s.Write(std::uint8_t(3));
         }},
        {"RowCountBeyondTheBytes",
         [](BitStream& s) {
             s.Write(std::uint16_t(1)), s.WriteCompressedString(std::string("c")), s.Write(std::uint8_t(0));
             s.Write(std::uint32_t(0xFFFFFFFFu));
             s.Write(std::uint32_t(1)), s.Write(true);
         }},
        {"MoreRowsThanATableHolds",
         [](BitStream& s) {
             // With no columns a row is only its id, so 1001 rows fit in 4004 bytes and the count
             // agrees with the data. What refuses it is the row limit.
             s.Write(std::uint16_t(0)), s.Write(std::uint32_t(1001));
             for (int i = 0; i < 1001; ++i)
                 s.Write(std::uint32_t(i));
         }},
        {"TextCellLongerThanTheBytes",
         [](BitStream& s) {
             s.Write(std::uint16_t(1)), s.WriteCompressedString(std::string("c")), s.Write(std::uint8_t(1));
             s.Write(std::uint32_t(1)), s.Write(std::uint32_t(1)), s.Write(false), s.Write(std::uint32_t(65535));
             s.WriteBytes("abc", 3);
         }},
        {"NumericCellCut",
         [](BitStream& s) {
             s.Write(std::uint16_t(1)), s.WriteCompressedString(std::string("c")), s.Write(std::uint8_t(0));
             s.Write(std::uint32_t(1)), s.Write(std::uint32_t(1)), s.Write(false), s.Write(std::uint16_t(0));
         }},
    };
    // The counter is static and other tests may have raised it, so only the difference is checked:
    // one for each case.
    const std::uint64_t rejected = DatabaseTable::GetRejectedCount();
    for (const BadTable& c : cases)
    {
        // Starts filled, so counts of 0 afterwards prove that a failed Deserialize() clears old
        // columns and rows and keeps no half-read ones.
        DatabaseTable table = HostTable();
        BitStream wire;
        c.write(wire);
        EXPECT_FALSE(table.Deserialize(wire)) << c.name;
        EXPECT_EQ(table.GetColumnCount(), 0u) << c.name;
        EXPECT_EQ(table.GetRowCount(), 0u) << c.name;
    }
    EXPECT_EQ(DatabaseTable::GetRejectedCount() - rejected, cases.size());
    // Reported, at most once a second.
    ASSERT_GE(lines.Lines().size(), 1u);
    EXPECT_EQ(lines.Lines()[0].rfind("NetKit: a database table that does not decode: ", 0), 0u);
    // A second line is allowed because the cases may run across the border of a second.
    EXPECT_LE(lines.Lines().size(), 2u);
}

TEST(NetKitDatabase, TheClientsRequestsAsAServerReadsThem)
{
    PeerPtr server = StartPeer();
    PeerPtr client = StartPeer();
    ASSERT_TRUE(server && client);
    LightweightDatabaseClient database;
    const std::uint8_t tag[3] = {2, 0, 0};
    // A query is refused until the plugin is attached and its peer is connected to the receiver.
    EXPECT_FALSE(database.QueryTable(tag, "Metro", "", server->GetInternalID())) << "not attached";
    client->AttachPlugin(&database);
    EXPECT_EQ(database.AttachedPeer(), client.get());
    EXPECT_FALSE(database.QueryTable(tag, "Metro", "", server->GetInternalID())) << "not connected";
    ASSERT_TRUE(ConnectPair(client.get(), server.get()));
    const SystemAddress to = server->GetInternalID();

    ASSERT_TRUE(database.QueryTable(tag, "Metro", "pw", to));
    RowCell cells[2];
    cells[0].columnName = "Game name";
    cells[0].columnType = ColumnType::Text;
    cells[0].value.Set("Line 1");
    cells[1].columnName = "Port";
    cells[1].columnType = ColumnType::Numeric;
    cells[1].value.Set(23466.0);
    ASSERT_TRUE(database.UpdateRow(tag, "Metro", nullptr, kUpdateOrAddRow, false, 0, cells, 2, to));
    // This time the row id counts: true says that 12 names a row. In the call above the flag is
    // false and the 0 means nothing.
    ASSERT_TRUE(database.UpdateRow(tag, "Metro", nullptr, kUpdateOrAddRow, true, 12, cells, 1, to));
    ASSERT_TRUE(database.RemoveRow("Metro", nullptr, 12, to));

    std::vector<DatabaseRequest> requests;
    while (requests.size() < 4)
    {
        // Only ids 75 to 77 match, so the notice of the new connection (17) is not taken for a
        // request. The checks below rely on the four arriving in the order sent.
        Received packet = WaitFor(server.get(), [](const Packet& p) { return p.data[0] >= 75 && p.data[0] <= 77; });
        ASSERT_TRUE(packet);
        DatabaseRequest request;
        ASSERT_TRUE(DecodeDatabaseRequest(packet->data, packet->length, request));
        requests.push_back(request);
    }
    EXPECT_EQ(requests[0].id, kIdDatabaseQueryRequest);
    EXPECT_EQ(Bytes(requests[0].tag, requests[0].tag + 3), (Bytes{2, 0, 0}));
    EXPECT_EQ(requests[0].tableName, "Metro");
    EXPECT_EQ(requests[0].password, "pw");
    EXPECT_EQ(requests[1].id, kIdDatabaseUpdateRow);
    EXPECT_EQ(requests[1].mode, kUpdateOrAddRow);
    EXPECT_FALSE(requests[1].hasRowId);
    ASSERT_EQ(requests[1].cells.size(), 2u);
    EXPECT_EQ(requests[1].cells[0].columnName, "Game name");
    EXPECT_EQ(requests[1].cells[0].value.bytes, "Line 1");
    EXPECT_EQ(requests[1].cells[1].value.numeric, 23466.0);
    EXPECT_TRUE(requests[2].hasRowId);
    EXPECT_EQ(requests[2].rowId, 12u);
    EXPECT_EQ(requests[3].id, kIdDatabaseRemoveRow);
    EXPECT_EQ(requests[3].rowId, 12u);
    // database was declared after client and is destroyed before it, so it is detached while both
    // exist.
    client->DetachPlugin(&database);
    EXPECT_EQ(database.AttachedPeer(), nullptr);
}

TEST(NetKitDatabase, RequestsThatDoNotDecode)
{
    // cellCount is what the request claims and cellBytes is how many zero bytes really follow, so
    // the two can disagree. GetNumberOfBytesUsed() rounds up, so the last byte may hold padding
    // bits.
    auto request = [](std::uint8_t mode, std::uint8_t cellCount, int cellBytes) {
        BitStream s;
        s.Write(std::uint8_t(kIdDatabaseUpdateRow));
        s.WriteBytes("\x02\x00\x00", 3);
        s.WriteCompressedString(std::string("t"));
        s.WriteCompressedString(std::string(""));
        s.Write(mode);
        s.Write(false);
        s.Write(cellCount);
        for (int i = 0; i < cellBytes; ++i)
            s.Write(std::uint8_t(0));
        return Bytes(s.GetData(), s.GetData() + s.GetNumberOfBytesUsed());
    };
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"NotARequest", {kIdDatabaseQueryReply}},
        {"TagCut", {kIdDatabaseQueryRequest, 2}},
        {"UnknownMode", request(3, 0, 0)},
        {"CellCountBeyondTheBytes", request(1, 255, 8)},
        {"CellCut", request(1, 1, 4)},
    };
    for (const auto& [name, bytes] : cases)
    {
        DatabaseRequest decoded;
        EXPECT_FALSE(DecodeDatabaseRequest(bytes.data(), bytes.size(), decoded)) << name;
        // A claim of 255 cells must not leave 255 cells behind when the bytes run out.
        EXPECT_LE(decoded.cells.size(), 1u) << name;
    }
    DatabaseRequest decoded;
    // Mode 2 without cells is a complete request, which shows that the builder's form decodes and
    // that its cases above fail for what was changed in them.
    const Bytes empty = request(2, 0, 0);
    EXPECT_TRUE(DecodeDatabaseRequest(empty.data(), empty.size(), decoded));
    EXPECT_EQ(decoded.mode, kAddNewRow);
}
}  // namespace netkit_database
