#pragma once
// The lightweight database: tables of numeric, text and binary cells, the
// client plug-in that queries a table, updates or adds a row and removes one
// at a server, and the requests and table replies as they travel.
//
// Contract:
// - Requests, one message each, sent with high priority, reliable and
//   ordered on channel 0, strings as compressed strings (BitStream.h):
//     75 query   [75][tag (3)][table][password]
//     76 update  [76][tag (3)][table][password][mode (8 bits)][has row id
//                (1 bit)][row id (32) when set][cell count (8)] then per
//                cell [column name][column type (8)][cell]
//     77 remove  [77][table][password][row id (32)]
//   Passwords travel in clear.
// - Replies: [78] followed by the table (Serialize), [79] when the server has
//   no table of that name, [80] when the password is wrong; the client hands
//   them on to the caller unchanged.
// - A table as it travels: column count (16 bits), per column its name and
//   type (8 bits); row count (32 bits), per row its id (32 bits) and per
//   column a cell. A cell: one bit set when it is empty, else a numeric
//   cell's double (64 bits), or a text or binary cell's length (32 bits) and
//   bytes.
// - Deserialize and DecodeDatabaseRequest bound every count by the bits that
//   are left before they size anything (at most kMaxColumns columns,
//   kMaxRows rows, column names of kMaxColumnNameLength bytes); a table that
//   does not decode leaves the table empty, is counted (GetRejectedCount)
//   and reported as a rate-limited debug line.

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/NetKit/NetKit.h"

namespace NetKit
{
class BitStream;

enum class ColumnType : std::uint8_t
{
    Numeric = 0,
    Text = 1,
    Binary = 2,
};

struct CellValue
{
    bool isEmpty = true;
    double numeric = 0.0;
    std::string bytes;  // a text or binary cell's bytes

    void Set(double value);
    void Set(const char* text);
    void SetBinary(const void* data, std::size_t size);
    void Clear();
    friend bool operator==(const CellValue& a, const CellValue& b)
    {
        return a.isEmpty == b.isEmpty && a.numeric == b.numeric && a.bytes == b.bytes;
    }
};

// One cell of a row update: its value, its column's type and name.
struct RowCell
{
    CellValue value;
    ColumnType columnType = ColumnType::Numeric;
    std::string columnName;
};

enum RowUpdateMode : std::uint8_t
{
    kUpdateExistingRow = 0,
    kUpdateOrAddRow = 1,
    kAddNewRow = 2,
};

class DatabaseTable
{
public:
    static constexpr std::size_t kMaxColumns = 64;
    static constexpr std::size_t kMaxRows = 1000;
    static constexpr std::size_t kMaxColumnNameLength = 64;

    struct Column
    {
        std::string name;
        ColumnType type;
    };
    struct Row
    {
        std::uint32_t rowId = 0;
        std::vector<CellValue> cells;  // one per column
    };

    // The new column's index; -1 when the name is empty, too long, taken, or
    // the table is full. Rows get an empty cell for it.
    int AddColumn(const std::string& name, ColumnType type);
    int ColumnIndex(const std::string& name) const;
    std::size_t GetColumnCount() const { return m_Columns.size(); }
    const Column& GetColumn(std::size_t index) const { return m_Columns[index]; }

    // Null when the id is taken or the table has kMaxRows rows.
    Row* AddRow(std::uint32_t rowId);
    Row* GetRowById(std::uint32_t rowId);
    bool RemoveRow(std::uint32_t rowId);
    std::size_t GetRowCount() const { return m_Rows.size(); }
    const Row& GetRow(std::size_t index) const { return m_Rows[index]; }
    void Clear();

    void Serialize(BitStream& out) const;
    bool Deserialize(BitStream& in);
    // Tables that did not decode, in this process.
    static std::uint64_t GetRejectedCount();

private:
    std::vector<Column> m_Columns;
    std::vector<Row> m_Rows;
};

void WriteCell(BitStream& out, ColumnType type, const CellValue& value);
bool ReadCell(BitStream& in, ColumnType type, CellValue& value);

// A request as a server reads it.
struct DatabaseRequest
{
    std::uint8_t id = 0;  // 75, 76 or 77
    std::uint8_t tag[3] = {};
    std::string tableName;
    std::string password;
    std::uint8_t mode = kUpdateOrAddRow;
    bool hasRowId = false;
    std::uint32_t rowId = 0;
    std::vector<RowCell> cells;
};
// False (with the request left partly filled) when the message is no
// well-formed request.
bool DecodeDatabaseRequest(const std::uint8_t* data, std::size_t length, DatabaseRequest& request);

class LightweightDatabaseClient final : public Plugin
{
public:
    // Each false when the client is not attached, or the peer refuses the
    // message (not connected to `server`, too long).
    bool QueryTable(const std::uint8_t tag[3], const char* tableName, const char* password, SystemAddress server,
                    bool broadcast = false);
    bool UpdateRow(const std::uint8_t tag[3], const char* tableName, const char* password, RowUpdateMode mode,
                   bool hasRowId, std::uint32_t rowId, const RowCell* cells, std::uint8_t cellCount,
                   SystemAddress server, bool broadcast = false);
    bool RemoveRow(const char* tableName, const char* password, std::uint32_t rowId, SystemAddress server,
                   bool broadcast = false);
};
}  // namespace NetKit
