// The master server: host rows kept through the database client, the
// answers 78, 79, 80 and 200, and the scripted redirection, message,
// disconnection, silent drop and ban.

#include "Platform/NetKit/Datagram.h"
#include "Platform/NetKit/Servers/Tests/ServerTestSupport.h"

namespace netkit_master
{
using namespace netkit_servers_test;

// Runs a MasterServer on this machine and checks it from outside, by the packets its hosts receive
// and the lines it logs. Host pairs a peer with the database client: a request goes out through
// the client, and Next or QueryTable then waits for the answer on the peer. Where the server
// answers with nothing, the tests poll ServerLines instead before they take the next step. The
// lines are declared before the server, so they outlive the thread that logs to them.
const std::uint8_t kTag[3] = {2, 0, 0};

// Builds the eight cells a host sends; name, type and value belong together by index. The reply
// has other positions, as the server puts four columns in front and GUID before the comment: "Game
// name" is cell 1 here and cell 5 there, "Comment" is 7 here and 12 there.
std::vector<RowCell> HostRow(const char* name, double players)
{
    std::vector<RowCell> cells(8);
    const char* names[8] = {
        "NAT", "Game name", "Connected players", "Player limit", "Password protected", "IP address", "Port", "Comment"};
    const ColumnType types[8] = {ColumnType::Numeric, ColumnType::Text,   ColumnType::Numeric, ColumnType::Numeric,
                                 ColumnType::Numeric, ColumnType::Binary, ColumnType::Numeric, ColumnType::Text};
    for (int i = 0; i < 8; ++i)
        cells[std::size_t(i)].columnName = names[i], cells[std::size_t(i)].columnType = types[i];
    cells[0].value.Set(0.0);
    cells[1].value.Set(name);
    cells[2].value.Set(players);
    cells[3].value.Set(8.0);
    cells[4].value.Set(0.0);
    // The whole array is sent, nine characters and seven zero bytes, which is why the reply's
    // address cell is expected to hold 16 bytes.
    char slots[16] = "127.0.0.1";
    cells[5].value.SetBinary(slots, sizeof slots);
    cells[6].value.Set(25000.0);
    cells[7].value.Set("a comment");
    return cells;
}

class Host
{
public:
    explicit Host(const Server& master) : m_Master(master.Address())
    {
        m_Peer = StartPeer();
        m_Peer->AttachPlugin(&m_Database);
        // A constructor cannot use ASSERT_TRUE, so the result is kept for the test to check.
        connected = ConnectTo(m_Peer.get(), master);
    }
    Peer* peer() const { return m_Peer.get(); }
    // Without a row id this asks for a new row, with one for a change to that row. True says only
    // that the request went out: a wrong password still gives true here, and the refusal comes as
    // a packet.
    bool Register(const char* name, double players, const std::uint32_t* rowId = nullptr, const char* password = "")
    {
        const std::vector<RowCell> cells = HostRow(name, players);
        return m_Database.UpdateRow(kTag, "MetroGame", password, kUpdateOrAddRow, rowId != nullptr,
                                    rowId != nullptr ? *rowId : 0, cells.data(), 8, m_Master);
    }
    bool Query(const char* table = "MetroGame", const char* password = "")
    {
        return m_Database.QueryTable(kTag, table, password, m_Master);
    }
    bool Remove(std::uint32_t rowId) { return m_Database.RemoveRow("MetroGame", "", rowId, m_Master); }
    // The next packet of the master server with an id of `ids`.
    Received Next(std::initializer_list<std::uint8_t> ids, int timeoutMs = 5000)
    {
        std::vector<std::uint8_t> wanted(ids);
        // The lambda refers to `wanted`, which lives until WaitFor has returned. When no such
        // packet comes in time the result tests as false, which the tests also use to show that
        // nothing was sent.
        return WaitFor(
            m_Peer.get(), [&](const Packet& p) { return std::count(wanted.begin(), wanted.end(), IdOf(&p)) != 0; },
            timeoutMs);
    }
    // The table of a query reply.
    bool QueryTable(DatabaseTable& table)
    {
        Received reply = Next({kIdDatabaseQueryReply});
        if (!reply)
            return false;
        // The table starts after the message id, hence one byte further and one byte less.
        BitStream in(reply->data + 1, reply->length - 1, false);
        return table.Deserialize(in);
    }
    bool connected = false;

private:
    SystemAddress m_Master;
    PeerPtr m_Peer;
    LightweightDatabaseClient m_Database;
};

// The answer is five bytes, the message id and a 32-bit row id. A missing packet or one of another
// length gives 0, which the tests take as "no row id".
std::uint32_t RowIdOf(const Received& packet)
{
    return packet && packet->length == 5 ? NetKit::Wire::GetU32(packet->data + 1) : 0;
}

TEST(NetKitMasterServer, KeepsOneTableOfHostsPerGameType)
{
    ServerLines lines;
    auto master = StartServer<MasterServer>(lines, ServerLimits{}, MasterServerScript{});
    ASSERT_TRUE(master);
    Host host(*master);
    ASSERT_TRUE(host.connected);
    // Nothing has registered yet, so the table itself does not exist; the first registration below
    // creates it.
    ASSERT_TRUE(host.Query());
    EXPECT_TRUE(host.Next({kIdDatabaseUnknownTable}));

    ASSERT_TRUE(host.Register("Line 1", 1));
    Received id = host.Next({kIdMasterRowId});
    const std::uint32_t rowId = RowIdOf(id);
    ASSERT_NE(rowId, 0u);
    // An update of the row it got adds none and is answered with nothing.
    ASSERT_TRUE(host.Register("Line 1", 3, &rowId));
    ASSERT_TRUE(host.Query());
    DatabaseTable table;
    ASSERT_TRUE(host.QueryTable(table));
    // The eight columns sent and five the server adds: the four that begin with "__", and GUID.
    ASSERT_EQ(table.GetColumnCount(), 13u);
    const std::vector<std::string> names = {"__SystemAddress",
                                            "__RowId",
                                            "__LastUpdate",
                                            "__ClientTag",
                                            "NAT",
                                            "Game name",
                                            "Connected players",
                                            "Player limit",
                                            "Password protected",
                                            "IP address",
                                            "Port",
                                            "GUID",
                                            "Comment"};
    for (std::size_t c = 0; c < names.size(); ++c)
        EXPECT_EQ(table.GetColumn(c).name, names[c]);
    ASSERT_EQ(table.GetRowCount(), 1u);
    const DatabaseTable::Row& row = table.GetRow(0);
    EXPECT_EQ(row.rowId, rowId);
    EXPECT_EQ(row.cells[0].bytes, host.peer()->GetInternalID().ToString());
    // The length is given because the tag holds zero bytes; from the bare literal the string would
    // end after its first byte.
    EXPECT_EQ(row.cells[3].bytes, std::string("\x02\x00\x00", 3));
    EXPECT_EQ(row.cells[5].bytes, "Line 1");
    // Three players, not the one first registered: together with the single row this shows that
    // the update changed the row in place.
    EXPECT_EQ(row.cells[6].numeric, 3.0);
    EXPECT_EQ(row.cells[9].bytes.size(), 16u);
    EXPECT_EQ(row.cells[10].numeric, 25000.0);
    EXPECT_EQ(row.cells[11].bytes, host.peer()->GetGuid().ToString());
    EXPECT_EQ(row.cells[12].bytes, "a comment");
    // Comes after the query's reply, so that the update sent before that query has had its chance
    // to be answered.
    EXPECT_FALSE(host.Next({kIdMasterRowId}, 100)) << "a second row id";

    // Another game type is another table.
    ASSERT_TRUE(host.Query("OtherGame"));
    EXPECT_TRUE(host.Next({kIdDatabaseUnknownTable}));
    // Removed, the row is gone.
    ASSERT_TRUE(host.Remove(rowId));
    ASSERT_TRUE(host.Query());
    // An emptied table still exists: the answer is a table with no rows, not the unknown-table
    // message of the start.
    ASSERT_TRUE(host.QueryTable(table));
    EXPECT_EQ(table.GetRowCount(), 0u);
}

TEST(NetKitMasterServer, AHostsRowsGoWithItsConnectionAndAreItsOwn)
{
    ServerLines lines;
    auto master = StartServer<MasterServer>(lines, ServerLimits{}, MasterServerScript{});
    ASSERT_TRUE(master);
    // Held by pointer so that this host can be destroyed halfway through the test.
    auto leaving = std::make_unique<Host>(*master);
    Host staying(*master);
    ASSERT_TRUE(leaving->connected && staying.connected);
    ASSERT_TRUE(leaving->Register("Leaving", 1));
    std::uint32_t theirs = RowIdOf(leaving->Next({kIdMasterRowId}));
    ASSERT_TRUE(staying.Register("Staying", 1));
    ASSERT_NE(RowIdOf(staying.Next({kIdMasterRowId})), 0u);
    // Nobody updates another's row.
    ASSERT_TRUE(staying.Register("Taken over", 1, &theirs));
    leaving->peer()->CloseConnection(master->Address(), true);
    leaving.reset();
    // Waits up to a second (500 times 2 ms) for the server to notice. A query sent sooner could
    // still find the row of the host that left.
    for (int i = 0; i < 500 && lines.CountContaining("disconnected") == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(staying.Query());
    DatabaseTable table;
    ASSERT_TRUE(staying.QueryTable(table));
    // One row under its old name shows three things: the leaving host's row is gone, the refused
    // update did not rename a row, and it did not add one either.
    ASSERT_EQ(table.GetRowCount(), 1u);
    EXPECT_EQ(table.GetRow(0).cells[5].bytes, "Staying");
    EXPECT_EQ(lines.CountContaining("not its own"), 1u);
}

TEST(NetKitMasterServer, AWrongPasswordIsRefused)
{
    ServerLines lines;
    MasterServerScript script;
    script.password = "table secret";
    auto master = StartServer<MasterServer>(lines, ServerLimits{}, script);
    ASSERT_TRUE(master);
    Host host(*master);
    ASSERT_TRUE(host.Register("Line 1", 1));
    EXPECT_TRUE(host.Next({kIdDatabaseIncorrectPassword}));
    ASSERT_TRUE(host.Query("MetroGame", "guess"));
    EXPECT_TRUE(host.Next({kIdDatabaseIncorrectPassword}));
    // The same request as the first, now with the right password, so the refusals above were about
    // the password and nothing else.
    ASSERT_TRUE(host.Register("Line 1", 1, nullptr, "table secret"));
    EXPECT_TRUE(host.Next({kIdMasterRowId}));
    // Part of the password is enough to look for: a line that held "table secret" would also hold
    // "secret".
    for (const std::string& line : lines.Lines())
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;
}

TEST(NetKitMasterServer, AQueryReplyHoldsTheRowsThatFit)
{
    ServerLines lines;
    auto master = StartServer<MasterServer>(lines, ServerLimits{}, MasterServerScript{});
    ASSERT_TRUE(master);
    Host host(*master);
    // Each update from the same host without a row id adds a row.
    for (int i = 0; i < 20; ++i)
    {
        ASSERT_TRUE(host.Register("A game with a long name to fill the message", i));
        ASSERT_TRUE(host.Next({kIdMasterRowId}));
    }
    ASSERT_TRUE(host.Query());
    DatabaseTable table;
    ASSERT_TRUE(host.QueryTable(table));
    // How many rows fit depends on their size, so only bounds are checked here. The log line below
    // then ties the count the client read to the count the server says it sent.
    EXPECT_GT(table.GetRowCount(), 2u);
    EXPECT_LT(table.GetRowCount(), 20u);
    EXPECT_EQ(lines.CountContaining("sent " + std::to_string(table.GetRowCount()) + " of 20 hosts"), 1u);
}

// `action` is the text form of a scripted action, and `outcome` is the id of the message the host
// must get because of it.
struct ScriptCase
{
    const char* name;
    const char* action;
    std::uint8_t outcome;
};

TEST(NetKitMasterServer, ScriptedActions)
{
    // The number before the colon becomes afterUpdate: 1 acts on the host's first update, 0 as
    // soon as it connects.
    const std::vector<ScriptCase> cases = {
        {"Redirect", "1:redirect=127.0.0.1:23467,10.0.0.1:50005", kIdMasterRedirect},
        {"MessageAfterTheUpdate", "1:message=Maintenance at noon", kIdMasterText},
        {"MessageOnConnecting", "0:message=Welcome", kIdMasterText},
        {"Disconnect", "1:disconnect", kIdDisconnectionNotification},
        {"Ban", "1:ban", kIdConnectionBanned},
    };
    for (const ScriptCase& c : cases)
    {
        MasterServerScript script;
        MasterServerAction action;
        std::string error;
        ASSERT_TRUE(ParseMasterServerAction(c.action, action, error)) << c.name << ": " << error;
        script.actions.push_back(action);
        ServerLines lines;
        auto master = StartServer<MasterServer>(lines, ServerLimits{}, script);
        ASSERT_TRUE(master) << c.name;
        Host host(*master);
        ASSERT_TRUE(host.connected) << c.name;
        // With afterUpdate 0 no row is registered, so the message can only come from the
        // connection itself.
        if (action.afterUpdate == 1)
        {
            ASSERT_TRUE(host.Register("Line 1", 1)) << c.name;
        }
        Received outcome = host.Next({c.outcome});
        ASSERT_TRUE(outcome) << c.name;
        EXPECT_EQ(outcome->systemAddress, master->Address()) << c.name;
        const Bytes bytes = outcome.Bytes();
        if (c.outcome == kIdMasterRedirect)
        {
            // One byte of id and two addresses of six bytes each, four for the IP and two for the
            // port: 1 + 2 * 6 = 13. The second address therefore starts at byte 7 and its port at
            // 11.
            ASSERT_EQ(bytes.size(), 13u) << c.name;
            EXPECT_EQ(~NetKit::Wire::GetU32(bytes.data() + 1), 0x7F000001u);
            EXPECT_EQ(NetKit::Wire::GetU16(bytes.data() + 5), 23467);
            EXPECT_EQ(~NetKit::Wire::GetU32(bytes.data() + 7), 0x0A000001u);
            EXPECT_EQ(NetKit::Wire::GetU16(bytes.data() + 11), 50005);
        }
        if (c.outcome == kIdMasterText)
        {
            // The id and a 32-bit length come before the text. The check must stop the test on a
            // shorter message, as begin() + 5 would lie past its end.
            ASSERT_GE(bytes.size(), 5u) << c.name;
            const std::uint32_t length = NetKit::Wire::GetU32(bytes.data() + 1);
            EXPECT_EQ(std::string(bytes.begin() + 5, bytes.end()), action.text) << c.name;
            EXPECT_EQ(length, action.text.size()) << c.name;
        }
        if (c.outcome == kIdConnectionBanned)
        {
            // And again when it comes back.
            ASSERT_TRUE(host.peer()->Connect("127.0.0.1", master->Address().port, nullptr, 0));
            EXPECT_TRUE(host.Next({kIdConnectionBanned})) << c.name;
        }
    }
}

TEST(NetKitMasterServer, ADropWithoutAWordLosesTheConnection)
{
    MasterServerScript script;
    MasterServerAction action;
    std::string error;
    ASSERT_TRUE(ParseMasterServerAction("1:drop", action, error));
    script.actions.push_back(action);
    ServerLines lines;
    auto master = StartServer<MasterServer>(lines, ServerLimits{}, script);
    ASSERT_TRUE(master);
    Host host(*master);
    ASSERT_TRUE(host.Register("Line 1", 1));
    ASSERT_TRUE(host.Next({kIdMasterRowId}));
    // The row id leaves before the server forgets the host: a request sent
    // once the server has said so is never acknowledged, and the connection
    // is lost after its retransmissions. (Should the server still hear it,
    // the silence that follows loses the connection after 10 s.)
    for (int i = 0; i < 2500 && lines.CountContaining("without a word") == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(host.Query());
    // Waits longer than the 10 s named above. The polite notification is accepted too, so that a
    // server which does say goodbye fails the check on the id below instead of running into the
    // timeout.
    Received lost = host.Next({kIdConnectionLost, kIdDisconnectionNotification}, 12000);
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost.Id(), kIdConnectionLost);
}

TEST(NetKitMasterServer, ActionsAsTheProgramTakesThem)
{
    struct Case
    {
        const char* text;
        bool parses;
        // This and afterUpdate are compared only when the text parses; the refused cases fill them
        // with placeholders.
        MasterServerAction::Kind kind;
        unsigned afterUpdate;
    };
    // Accepted are an empty message text and a count of 0. Refused are a redirect with one address
    // or with a name that does not resolve, a count that is missing, not a number or seven digits
    // long, and an unknown action.
    for (const Case& c :
         {Case{"2:ban", true, MasterServerAction::Kind::Ban, 2},
          Case{"0:drop", true, MasterServerAction::Kind::Drop, 0},
          Case{"1:message=", true, MasterServerAction::Kind::Message, 1},
          Case{"1:redirect=127.0.0.1:1,127.0.0.1:2", true, MasterServerAction::Kind::Redirect, 1},
          Case{"1:redirect=127.0.0.1:1", false, {}, 0}, Case{"1:redirect=nowhere:1,127.0.0.1:2", false, {}, 0},
          Case{"ban", false, {}, 0}, Case{"x:ban", false, {}, 0}, Case{"1234567:ban", false, {}, 0},
          Case{"1:explode", false, {}, 0}})
    {
        // Every name fails to resolve while the text is parsed, so "nowhere" does not depend on
        // the network of the machine. The resolver is put back before the checks, ahead of the
        // `continue`, so no later test inherits it.
        NetKitTesting::SetNameResolver([](const char*, std::uint32_t*, void*) { return false; }, nullptr);
        MasterServerAction action;
        std::string error;
        EXPECT_EQ(ParseMasterServerAction(c.text, action, error), c.parses) << c.text;
        NetKitTesting::SetNameResolver(nullptr, nullptr);
        if (!c.parses)
        {
            EXPECT_FALSE(error.empty()) << c.text;
            continue;
        }
        EXPECT_EQ(action.kind, c.kind) << c.text;
        EXPECT_EQ(action.afterUpdate, c.afterUpdate) << c.text;
    }
}
}  // namespace netkit_master
