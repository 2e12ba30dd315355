/*
 * Keeps small typed tables in memory, moves them to and from a bit stream, and builds and reads
 * the requests a client sends about them. The client calls share one path: a common header, then
 * the fields of that request, then a hand-off to the attached peer. The decoder reads the same
 * fields in the same order, so writer and reader must change together. A cell does not state its
 * type on the stream; the column, or the type written before it in an update, decides how its bits
 * are read.
 */
#include "Platform/NetKit/LightweightDatabase.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/NetKitInternal.h"
#include "Runtime/CoreServices/Threads/Mutex.h"

namespace NetKit
{
namespace
{
// The fewest bits a column, a row of `columns` empty cells and a request's
// cell take: what counts are checked against before anything is sized.
constexpr std::size_t kMinColumnBits = 17 + 8;
// The 8 is the type byte and the 1 the empty flag. An update's cell names its own column, so it
// costs more than a cell inside a table, which can be a single bit.
constexpr std::size_t kMinCellBits = 17 + 8 + 1;

bool ReadName(BitStream& in, std::string& name)
{
    return in.ReadCompressedString(name) && name.size() <= DatabaseTable::kMaxColumnNameLength;
}

bool ReadType(BitStream& in, ColumnType& type)
{
    std::uint8_t value = 0;
    // Tested before the cast, so only the three enumerators get through: 2 is Binary, 3 is
    // refused.
    if (!in.Read(value) || value > std::uint8_t(ColumnType::Binary))
        return false;
    type = ColumnType(value);
    return true;
}

std::atomic<std::uint64_t> s_RejectedTables{0};

void ReportBadTable(const char* why)
{
    // Counted before the rate limiter has its say, so the count also covers tables whose line is
    // held back.
    s_RejectedTables.fetch_add(1);
    static Mutex lock;
    static RateLimitedLines<1> lines;
    // The limiter is shared by all callers in the process, so it is used only under the lock; the
    // atomic counter needs none.
    Mutex::AutoLock hold(lock);
    lines.Report(0, GetTime(), std::string("NetKit: a database table that does not decode: ") + why);
}

bool SendRequest(Plugin& plugin, const BitStream& message, SystemAddress server, bool broadcast)
{
    Peer* peer = plugin.AttachedPeer();
    return peer != nullptr && peer->Send(&message, kHighPriority, kReliableOrdered, 0, server, broadcast);
}

// A null tag leaves the three bytes out altogether, which is the layout of a remove request; the
// decoder expects them for the other two ids. A null table name or password travels as an empty
// string.
void WriteHeader(BitStream& out, std::uint8_t id, const std::uint8_t* tag, const char* tableName, const char* password)
{
    out.Write(id);
    if (tag != nullptr)
        out.WriteBytes(tag, 3);
    out.WriteCompressedString(tableName != nullptr ? std::string(tableName) : std::string());
    out.WriteCompressedString(password != nullptr ? std::string(password) : std::string());
}
}  // namespace

void CellValue::Set(double value)
{
    // Each setter resets the member it does not use, because equality compares all three: a cell
    // that held text and is then set to 5 equals a fresh cell set to 5.
    isEmpty = false;
    numeric = value;
    bytes.clear();
}

void CellValue::Set(const char* text)
{
    isEmpty = false;
    numeric = 0.0;
    // Null text gives a cell of zero length, which is still not an empty cell.
    bytes = text != nullptr ? text : "";
}

void CellValue::SetBinary(const void* data, std::size_t size)
{
    isEmpty = false;
    numeric = 0.0;
    // The explicit size keeps zero bytes inside the data.
    bytes.assign(static_cast<const char*>(data), size);
}

void CellValue::Clear()
{
    *this = CellValue();
}

void WriteCell(BitStream& out, ColumnType type, const CellValue& value)
{
    out.Write(value.isEmpty);
    if (value.isEmpty)
        return;
    // The column's type picks the member, not what was last set: a text value under a numeric
    // column goes out as 0.0. Three bytes of text take 1 + 32 + 24 = 57 bits.
    if (type == ColumnType::Numeric)
    {
        out.Write(value.numeric);
        return;
    }
    out.Write(std::uint32_t(value.bytes.size()));
    out.WriteBytes(value.bytes.data(), value.bytes.size());
}

// Builds the cell in a local and assigns it only on success, so the caller's value is untouched
// when the read fails.
bool ReadCell(BitStream& in, ColumnType type, CellValue& value)
{
    bool empty = true;
    if (!in.Read(empty))
        return false;
    CellValue read;
    if (empty)
    {
        value = read;
        return true;
    }
    read.isEmpty = false;
    if (type == ColumnType::Numeric)
    {
        if (!in.Read(read.numeric))
            return false;
        value = read;
        return true;
    }
    std::uint32_t size = 0;
    // The division rounds down to whole bytes: with 20 bits left a size of 2 passes and 3 fails.
    // Checking first keeps a forged size from causing a huge allocation.
    if (!in.Read(size) || size > in.GetNumberOfUnreadBits() / 8)
        return false;
    read.bytes.resize(size);
    in.ReadBytes(read.bytes.data(), size);
    value = std::move(read);
    return true;
}

int DatabaseTable::AddColumn(const std::string& name, ColumnType type)
{
    if (name.empty() || name.size() > kMaxColumnNameLength || ColumnIndex(name) >= 0 || m_Columns.size() >= kMaxColumns)
        return -1;
    m_Columns.push_back({name, type});
    // Rows must hold exactly one cell per column, since Serialize indexes their cells by column
    // number.
    for (Row& row : m_Rows)
        row.cells.emplace_back();
    return int(m_Columns.size() - 1);
}

int DatabaseTable::ColumnIndex(const std::string& name) const
{
    for (std::size_t i = 0; i < m_Columns.size(); ++i)
        if (m_Columns[i].name == name)
            return int(i);
    return -1;
}

// The pointer leads into the row vector, so adding or removing rows later can invalidate it.
DatabaseTable::Row* DatabaseTable::AddRow(std::uint32_t rowId)
{
    if (GetRowById(rowId) != nullptr || m_Rows.size() >= kMaxRows)
        return nullptr;
    m_Rows.push_back({rowId, std::vector<CellValue>(m_Columns.size())});
    return &m_Rows.back();
}

DatabaseTable::Row* DatabaseTable::GetRowById(std::uint32_t rowId)
{
    const auto found = std::find_if(m_Rows.begin(), m_Rows.end(), [&](const Row& row) { return row.rowId == rowId; });
    return found != m_Rows.end() ? &*found : nullptr;
}

bool DatabaseTable::RemoveRow(std::uint32_t rowId)
{
    const auto found = std::find_if(m_Rows.begin(), m_Rows.end(), [&](const Row& row) { return row.rowId == rowId; });
    if (found == m_Rows.end())
        return false;
    // Later rows move down one place, so their indexes change while their ids stay.
    m_Rows.erase(found);
    return true;
}

void DatabaseTable::Clear()
{
    m_Columns.clear();
    m_Rows.clear();
}

void DatabaseTable::Serialize(BitStream& out) const
{
    // The 16 bits suffice because neither AddColumn nor Deserialize lets a table grow past
    // kMaxColumns.
    out.Write(std::uint16_t(m_Columns.size()));
    for (const Column& column : m_Columns)
    {
        out.WriteCompressedString(column.name);
        out.Write(std::uint8_t(column.type));
    }
    out.Write(std::uint32_t(m_Rows.size()));
    for (const Row& row : m_Rows)
    {
        out.Write(row.rowId);
        for (std::size_t i = 0; i < m_Columns.size(); ++i)
            WriteCell(out, m_Columns[i].type, row.cells[i]);
    }
}

std::uint64_t DatabaseTable::GetRejectedCount()
{
    return s_RejectedTables.load();
}

bool DatabaseTable::Deserialize(BitStream& in)
{
    // The old contents go first, so they are lost even when the new table turns out malformed.
    Clear();
    auto fail = [this](const char* why) {
        Clear();
        ReportBadTable(why);
        return false;
    };
    std::uint16_t columnCount = 0;
    if (!in.Read(columnCount))
        return fail("no column count");
    if (columnCount > kMaxColumns || columnCount > in.GetNumberOfUnreadBits() / kMinColumnBits)
        return fail("a column count beyond the bytes");
    std::vector<Column> columns(columnCount);
    for (Column& column : columns)
        if (!ReadName(in, column.name) || !ReadType(in, column.type))
            return fail("a malformed column");
    std::uint32_t rowCount = 0;
    if (!in.Read(rowCount))
        return fail("no row count");
    // A row takes at least its 32-bit id and one empty flag per column. With 8 columns that is 40
    // bits, so 400 unread bits allow at most 10 rows.
    const std::size_t rowBits = 32 + std::size_t(columnCount);
    if (rowCount > kMaxRows || rowCount > in.GetNumberOfUnreadBits() / rowBits)
        return fail("a row count beyond the bytes");
    std::vector<Row> rows(rowCount);
    for (Row& row : rows)
    {
        row.cells.resize(columnCount);
        if (!in.Read(row.rowId))
            return fail("a cut row");
        for (std::size_t i = 0; i < columnCount; ++i)
            if (!ReadCell(in, columns[i].type, row.cells[i]))
                return fail("a cell beyond the bytes");
    }
    // Reached only after the last cell has been read, so a table cut short never shows up half
    // filled.
    m_Columns = std::move(columns);
    m_Rows = std::move(rows);
    return true;
}

bool DecodeDatabaseRequest(const std::uint8_t* data, std::size_t length, DatabaseRequest& request)
{
    if (data == nullptr || length == 0)
        return false;
    BitStream in(data, length, false);
    // The length check above guarantees this byte.
    in.Read(request.id);
    if (request.id != kIdDatabaseQueryRequest && request.id != kIdDatabaseUpdateRow &&
        request.id != kIdDatabaseRemoveRow)
        return false;
    if (request.id != kIdDatabaseRemoveRow && !in.ReadBytes(request.tag, 3))
        return false;
    if (!in.ReadCompressedString(request.tableName) || !in.ReadCompressedString(request.password))
        return false;
    // A remove request ends with the row id, and a query ends with the password; only an update
    // goes on to the fields below.
    if (request.id == kIdDatabaseRemoveRow)
        return in.Read(request.rowId);
    if (request.id == kIdDatabaseQueryRequest)
        return true;
    // The conditions run in stream order and stop at the first failure; the row id is read only
    // when its flag is set. The count is bounded last, against the bits then left: 52 bits admit
    // two cells of 26.
    std::uint8_t cellCount = 0;
    if (!in.Read(request.mode) || request.mode > kAddNewRow || !in.Read(request.hasRowId) ||
        (request.hasRowId && !in.Read(request.rowId)) || !in.Read(cellCount) ||
        cellCount > in.GetNumberOfUnreadBits() / kMinCellBits)
        return false;
    request.cells.resize(cellCount);
    for (RowCell& cell : request.cells)
        if (!ReadName(in, cell.columnName) || !ReadType(in, cell.columnType) ||
            !ReadCell(in, cell.columnType, cell.value))
            return false;
    return true;
}

// True means that the peer took the message, not that the table exists; the server's answer
// arrives later as a packet.
bool LightweightDatabaseClient::QueryTable(const std::uint8_t tag[3], const char* tableName, const char* password,
                                           SystemAddress server, bool broadcast)
{
    BitStream message;
    WriteHeader(message, kIdDatabaseQueryRequest, tag, tableName, password);
    return SendRequest(*this, message, server, broadcast);
}

bool LightweightDatabaseClient::UpdateRow(const std::uint8_t tag[3], const char* tableName, const char* password,
                                          RowUpdateMode mode, bool hasRowId, std::uint32_t rowId, const RowCell* cells,
                                          std::uint8_t cellCount, SystemAddress server, bool broadcast)
{
    // A null cell array is accepted with a count of zero, which sends an update without cells.
    if (cellCount != 0 && cells == nullptr)
        return false;
    BitStream message;
    WriteHeader(message, kIdDatabaseUpdateRow, tag, tableName, password);
    message.Write(std::uint8_t(mode));
    message.Write(hasRowId);
    // Without the flag rowId is ignored and takes no bits, as the decoder expects.
    if (hasRowId)
        message.Write(rowId);
    message.Write(cellCount);
    for (std::uint8_t i = 0; i < cellCount; ++i)
    {
        const RowCell& cell = cells[i];
        // Cut to the longest name ReadName accepts, since one longer name would make the decoder
        // refuse the whole request: 70 bytes go out as the first 64.
        message.WriteCompressedString(cell.columnName.substr(0, DatabaseTable::kMaxColumnNameLength));
        message.Write(std::uint8_t(cell.columnType));
        WriteCell(message, cell.columnType, cell.value);
    }
    return SendRequest(*this, message, server, broadcast);
}

bool LightweightDatabaseClient::RemoveRow(const char* tableName, const char* password, std::uint32_t rowId,
                                          SystemAddress server, bool broadcast)
{
    BitStream message;
    WriteHeader(message, kIdDatabaseRemoveRow, nullptr, tableName, password);
    message.Write(rowId);
    return SendRequest(*this, message, server, broadcast);
}
}  // namespace NetKit
