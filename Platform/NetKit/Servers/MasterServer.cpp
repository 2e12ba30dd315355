// The master server: one table of hosts per game type, kept through the
// lightweight database's requests, and the scripted actions.

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/Datagram.h"
#include "Platform/NetKit/Servers/NetKitServers.h"

namespace NetKitServers
{
namespace
{
using NetKit::ColumnType;

// Keeps tables of hosts in memory and serves them to queries. Handle decodes each database request
// and checks its password before passing it to the query, update or remove handler. A row belongs
// to the host whose address text stands in its first column, and later updates, removals and
// ForgetHost compare that text. Connections and accepted updates also drive RunActions, which
// plays the scripted actions due at that count and may make the server forget the host.
struct MasterColumn
{
    const char* name;
    ColumnType type;
};
// The table every game type gets; an update's cells fill the columns named
// after them, the others are the server's.
constexpr MasterColumn kColumns[] = {
    {"__SystemAddress", ColumnType::Text},
    {"__RowId", ColumnType::Numeric},
    {"__LastUpdate", ColumnType::Numeric},
    {"__ClientTag", ColumnType::Binary},
    {"NAT", ColumnType::Numeric},
    {"Game name", ColumnType::Text},
    {"Connected players", ColumnType::Numeric},
    {"Player limit", ColumnType::Numeric},
    {"Password protected", ColumnType::Numeric},
    {"IP address", ColumnType::Binary},
    {"Port", ColumnType::Numeric},
    {"GUID", ColumnType::Text},
    {"Comment", ColumnType::Text},
};
// These indexes are positions in kColumns and must move with it: a column inserted before "GUID"
// would shift it from 11 to 12 while HandleUpdate still wrote to 11.
constexpr int kAddressColumn = 0;
constexpr int kRowIdColumn = 1;
constexpr int kLastUpdateColumn = 2;
constexpr int kTagColumn = 3;
constexpr int kGuidColumn = 11;

// True for the columns HandleUpdate fills itself, 0 to 3 and 11. A host's cells for them are
// skipped, since overwriting the address cell would break the ownership checks.
bool IsServerColumn(int index)
{
    return index <= kTagColumn || index == kGuidColumn;
}

// Text from the wire as it may appear in a line.
std::string Printable(const std::string& text)
{
    // Cuts to 64 characters and turns everything outside 32 to 126 into '?', so a line break in a
    // table name cannot split a log line. Bytes above 127 are caught whether char is signed (below
    // 32) or unsigned (above 126).
    std::string printable = text.substr(0, 64);
    for (char& c : printable)
        if (c < 32 || c > 126)
            c = '?';
    return printable;
}

// The table with its first `rows` rows.
NetKit::DatabaseTable Prefix(const NetKit::DatabaseTable& table, std::size_t rows)
{
    NetKit::DatabaseTable prefix;
    for (std::size_t c = 0; c < table.GetColumnCount(); ++c)
        prefix.AddColumn(table.GetColumn(c).name, table.GetColumn(c).type);
    // `rows` must not exceed the table's row count. Row ids are carried over, so a shortened reply
    // names its hosts by the same ids as the full table.
    for (std::size_t r = 0; r < rows; ++r)
        prefix.AddRow(table.GetRow(r).rowId)->cells = table.GetRow(r).cells;
    return prefix;
}

// [78] and as many rows as one message holds.
NetKit::BitStream QueryReply(const NetKit::DatabaseTable& table, std::size_t& rowsSent)
{
    auto reply = [](const NetKit::DatabaseTable& t) {
        NetKit::BitStream out;
        out.Write(std::uint8_t(NetKit::kIdDatabaseQueryReply));
        t.Serialize(out);
        return out;
    };
    NetKit::BitStream whole = reply(table);
    rowsSent = table.GetRowCount();
    if (whole.GetNumberOfBytesUsed() <= NetKit::kMaxMessageSize)
        return whole;
    // Binary search for the longest prefix that fits: `fits` is the largest count known to fit (0
    // is assumed), `tooMany` the smallest known not to. With 10 rows of which 6 fit, the middles
    // are 5 (fits), 7 (too many) and 6 (fits), and the loop ends at 6 and 7.
    std::size_t fits = 0;
    std::size_t tooMany = table.GetRowCount();
    while (fits + 1 < tooMany)
    {
        const std::size_t middle = (fits + tooMany) / 2;
        (reply(Prefix(table, middle)).GetNumberOfBytesUsed() <= NetKit::kMaxMessageSize ? fits : tooMany) = middle;
    }
    // May be 0 when the first row alone is too large; the reply then holds the columns and no
    // rows.
    rowsSent = fits;
    return reply(Prefix(table, fits));
}
}  // namespace

bool ParseMasterServerAction(const std::string& text, MasterServerAction& action, std::string& error)
{
    // The colon must follow one to six digits, so stoul below sees digits only and at most 999999.
    // In "12:drop" the first non-digit is the colon itself, at 2, which passes; in "1x:drop" it is
    // at 1, before the colon, and the text is refused.
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || text.find_first_not_of("0123456789") < colon || colon > 6)
    {
        error = "an action is N:ACTION, N the update it follows (0: the connection)";
        return false;
    }
    // Filled locally and copied out at the end, so the caller's `action` is untouched on failure.
    MasterServerAction parsed;
    parsed.afterUpdate = unsigned(std::stoul(text.substr(0, colon)));
    // Only the first colon splits the text; later ones, as in a redirect's ports or a message,
    // stay in `what`.
    const std::string what = text.substr(colon + 1);
    if (what == "disconnect")
        parsed.kind = MasterServerAction::Kind::Disconnect;
    else if (what == "drop")
        parsed.kind = MasterServerAction::Kind::Drop;
    else if (what == "ban")
        parsed.kind = MasterServerAction::Kind::Ban;
    else if (what.rfind("message=", 0) == 0)
    {
        parsed.kind = MasterServerAction::Kind::Message;
        parsed.text = what.substr(8);
    }
    else if (what.rfind("redirect=", 0) == 0)
    {
        parsed.kind = MasterServerAction::Kind::Redirect;
        const std::string addresses = what.substr(9);
        const std::size_t comma = addresses.find(',');
        if (comma == std::string::npos || !parsed.master.FromString(addresses.substr(0, comma).c_str(), 0) ||
            !parsed.facilitator.FromString(addresses.substr(comma + 1).c_str(), 0))
        {
            error = "redirect needs MASTER,FACILITATOR as dotted addresses with ports";
            return false;
        }
    }
    else
    {
        error = "unknown action '" + what + "' (redirect=, message=, disconnect, drop, ban)";
        return false;
    }
    action = parsed;
    return true;
}

MasterServer::MasterServer(const ServerLimits& limits, MasterServerScript script)
    : Server("master", limits), m_Script(std::move(script))
{
}

NetKit::DatabaseTable& MasterServer::TableFor(const std::string& name)
{
    // try_emplace creates a table only for a new name, so the columns are added exactly once. The
    // returned reference stays valid when further tables are added, as std::map does not move its
    // elements.
    auto [it, added] = m_Tables.try_emplace(name);
    if (added)
        for (const MasterColumn& column : kColumns)
            it->second.AddColumn(column.name, column.type);
    return it->second;
}

void MasterServer::SendId(NetKit::SystemAddress to, std::uint8_t id)
{
    NetKit::BitStream message;
    message.Write(id);
    SendTo(to, message);
}

void MasterServer::Handle(const NetKit::Packet& packet)
{
    const NetKit::SystemAddress from = packet.systemAddress;
    const std::uint8_t id = packet.data[0];
    switch (id)
    {
    case NetKit::kIdNewIncomingConnection:
        Log("host " + from.ToString() + " connected");
        RunActions(from, 0);
        return;
    case NetKit::kIdDisconnectionNotification:
    case NetKit::kIdConnectionLost:
        Log("host " + from.ToString() + (id == NetKit::kIdConnectionLost ? " was lost" : " disconnected"));
        ForgetHost(from);
        return;
    case NetKit::kIdDatabaseQueryRequest:
    case NetKit::kIdDatabaseUpdateRow:
    case NetKit::kIdDatabaseRemoveRow: break;
    default: Log("ignored message " + std::to_string(id) + " from " + from.ToString()); return;
    }
    NetKit::DatabaseRequest request;
    if (!NetKit::DecodeDatabaseRequest(packet.data, packet.length, request))
    {
        Log("a malformed request " + std::to_string(id) + " from " + from.ToString());
        return;
    }
    // Checked before any table is looked up: a wrong password gets the same answer whether or not
    // the table exists, and cannot create one.
    if (request.password != m_Script.password)
    {
        Log("wrong password from " + from.ToString());
        SendId(from, NetKit::kIdDatabaseIncorrectPassword);
        return;
    }
    if (id == NetKit::kIdDatabaseQueryRequest)
        HandleQuery(packet, request);
    else if (id == NetKit::kIdDatabaseUpdateRow)
        HandleUpdate(packet, request);
    else
        HandleRemove(packet, request);
}

void MasterServer::HandleQuery(const NetKit::Packet& packet, const NetKit::DatabaseRequest& request)
{
    const auto table = m_Tables.find(request.tableName);
    // Uses find rather than TableFor, so that asking for an unknown name does not create its
    // table.
    if (table == m_Tables.end())
    {
        Log("no game type \"" + Printable(request.tableName) + "\" for " + packet.systemAddress.ToString());
        SendId(packet.systemAddress, NetKit::kIdDatabaseUnknownTable);
        return;
    }
    std::size_t rows = 0;
    const NetKit::BitStream reply = QueryReply(table->second, rows);
    Log("sent " + std::to_string(rows) + " of " + std::to_string(table->second.GetRowCount()) + " hosts of \"" +
        Printable(request.tableName) + "\" to " + packet.systemAddress.ToString());
    SendTo(packet.systemAddress, reply);
}

void MasterServer::HandleUpdate(const NetKit::Packet& packet, const NetKit::DatabaseRequest& request)
{
    const NetKit::SystemAddress from = packet.systemAddress;
    // Creates the table on first use of the name, even if the update is refused further down; a
    // later query then gets a table without rows instead of the unknown-table answer.
    NetKit::DatabaseTable& table = TableFor(request.tableName);
    // A missing or unknown row id leaves `row` null, which means an addition unless the mode
    // demands an existing row. The added row gets the server's next id, not the one in the
    // request.
    NetKit::DatabaseTable::Row* row = request.hasRowId ? table.GetRowById(request.rowId) : nullptr;
    if (row != nullptr && row->cells[kAddressColumn].bytes != from.ToString())
    {
        Log("refused " + from.ToString() + " an update of row " + std::to_string(request.rowId) + ", not its own");
        return;
    }
    const bool add = row == nullptr;
    if (add && request.mode == NetKit::kUpdateExistingRow)
    {
        Log("no row " + std::to_string(request.rowId) + " to update for " + from.ToString());
        return;
    }
    // One counter serves all tables, so a row id is not reused between them. It advances only
    // after AddRow succeeds, so a refused row uses up no id.
    if (add && (row = table.AddRow(m_NextRowId)) == nullptr)
    {
        Log("refused a row of " + from.ToString() + ": the table is full");
        return;
    }
    if (add)
        ++m_NextRowId;
    // The server's own cells are rewritten on every accepted update, which also refreshes the
    // last-update time.
    row->cells[kAddressColumn].Set(from.ToString().c_str());
    row->cells[kRowIdColumn].Set(double(row->rowId));
    row->cells[kLastUpdateColumn].Set(double(NetKit::GetTime()) / 1000.0);
    row->cells[kTagColumn].SetBinary(request.tag, sizeof request.tag);
    row->cells[kGuidColumn].Set(packet.guid.ToString().c_str());
    for (const NetKit::RowCell& cell : request.cells)
    {
        const int column = table.ColumnIndex(cell.columnName);
        // The test for a negative index comes first because the last one uses it to fetch the
        // column. A mismatch drops this cell alone: the rest of the update still applies, and
        // columns the request does not name keep their values.
        if (column < 0 || IsServerColumn(column) || table.GetColumn(std::size_t(column)).type != cell.columnType)
        {
            Log("ignored the cell \"" + Printable(cell.columnName) + "\" from " + from.ToString());
            continue;
        }
        row->cells[std::size_t(column)] = cell.value;
    }
    const std::uint32_t rowId = row->rowId;
    Log(std::string(add ? "added" : "updated") + " row " + std::to_string(rowId) + " of \"" +
        Printable(request.tableName) + "\" for " + from.ToString());
    if (add)
    {
        NetKit::BitStream reply;
        reply.Write(std::uint8_t(kIdMasterRowId));
        reply.Write(rowId);
        SendTo(from, reply);
    }
    // Refused updates return earlier and do not count, so an action numbered 2 follows the host's
    // second accepted update. This stays last because an action may call ForgetHost, which removes
    // the row that `row` points to.
    RunActions(from, ++m_Updates[from]);
}

void MasterServer::HandleRemove(const NetKit::Packet& packet, const NetKit::DatabaseRequest& request)
{
    const auto table = m_Tables.find(request.tableName);
    // An unknown table, an unknown row and another host's row all end in the same log line, and
    // the sender gets no reply.
    NetKit::DatabaseTable::Row* row = table != m_Tables.end() ? table->second.GetRowById(request.rowId) : nullptr;
    if (row == nullptr || row->cells[kAddressColumn].bytes != packet.systemAddress.ToString())
    {
        Log("no row " + std::to_string(request.rowId) + " of " + packet.systemAddress.ToString() + " to remove");
        return;
    }
    table->second.RemoveRow(request.rowId);
    Log("removed row " + std::to_string(request.rowId) + " of \"" + Printable(request.tableName) + "\"");
}

void MasterServer::ForgetHost(NetKit::SystemAddress host)
{
    const std::string address = host.ToString();
    // Rows are walked from the last to the first, so removing one does not make the loop skip a
    // row it has yet to check.
    for (auto& [name, table] : m_Tables)
        for (std::size_t r = table.GetRowCount(); r-- > 0;)
            if (table.GetRow(r).cells[kAddressColumn].bytes == address)
                table.RemoveRow(table.GetRow(r).rowId);
    // With its count gone, a host that connects again from the same address starts over at update
    // 1.
    m_Updates.erase(host);
}

void MasterServer::RunActions(NetKit::SystemAddress host, unsigned update)
{
    NetKit::Peer& peer = GetPeer();
    // Actions with the same number run in script order until one disconnects, drops or bans the
    // host. Those return, so actions listed after them are not run for this event.
    for (const MasterServerAction& action : m_Script.actions)
    {
        if (action.afterUpdate != update)
            continue;
        NetKit::BitStream message;
        switch (action.kind)
        {
        case MasterServerAction::Kind::Redirect:
            message.Write(std::uint8_t(kIdMasterRedirect));
            // Addresses travel with their bits inverted: 0x7F000001 is sent as 0x80FFFFFE. Ports
            // are sent as they are.
            message.Write(std::uint32_t(~action.master.binaryAddress));
            message.Write(action.master.port);
            message.Write(std::uint32_t(~action.facilitator.binaryAddress));
            message.Write(action.facilitator.port);
            Log("redirecting " + host.ToString() + " to " + action.master.ToString() + ", facilitator " +
                action.facilitator.ToString());
            SendTo(host, message);
            break;
        case MasterServerAction::Kind::Message: {
            // Leaves room for the id byte and the 32-bit length, 5 bytes, so the whole message
            // stays within the limit. The length sent is that of the cut text.
            const std::string text = action.text.substr(0, NetKit::kMaxMessageSize - 5);
            message.Write(std::uint8_t(kIdMasterText));
            message.Write(std::int32_t(text.size()));
            message.WriteBytes(text.data(), text.size());
            Log("sent a message to " + host.ToString());
            SendTo(host, message);
            break;
        }
        case MasterServerAction::Kind::Disconnect:
            Log("disconnecting " + host.ToString());
            peer.CloseConnection(host, true);
            ForgetHost(host);
            return;
        case MasterServerAction::Kind::Drop:
            Log("dropping " + host.ToString() + " without a word");
            peer.CloseConnection(host, false);
            ForgetHost(host);
            return;
        case MasterServerAction::Kind::Ban:
            Log("banning " + host.ToString(false));
            peer.AddToBanList(host.ToString(false).c_str());
            ForgetHost(host);
            return;
        }
    }
}
}  // namespace NetKitServers
