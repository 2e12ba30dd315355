#pragma once
// Value: the property-list value of the host — what user defaults store,
// what the bundle's information dictionary holds and what a notification
// carries as user info. Null, integer, real, boolean, text, data (bytes), a
// date (seconds since 2001-01-01 00:00:00 UTC, the platform's reference
// date), an opaque pointer, a list, or a dictionary of named values.
//
// An integer remembers the width and signedness it was stored with as a
// type code ('c' 8-bit, 's' 16-bit, 'i' 32-bit, 'q' 64-bit; upper case for
// unsigned), so a reader can tell an integer of any width from a real ('f',
// 'd'). Plain values; copy freely; any thread (no shared state).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace host
{

class Value
{
public:
    enum class Kind : uint8_t
    {
        Null,
        Integer,
        Real,
        Boolean,
        Text,
        Data,
        Date,
        Pointer,
        List,
        Dictionary,
    };
    using ListItems = std::vector<Value>;
    using DictionaryItems = std::vector<std::pair<std::string, Value>>;

    Value() = default;
    static Value Integer(int64_t value, char typeCode = 'q');
    static Value Real(double value, char typeCode = 'd');
    static Value Boolean(bool value);
    static Value Text(std::string text);
    static Value Data(std::vector<uint8_t> bytes);
    static Value Date(double secondsSinceReferenceDate);
    static Value Pointer(void* pointer);
    static Value List(ListItems items);
    static Value Dictionary(DictionaryItems items = {});

    Kind GetKind() const { return m_Kind; }
    bool IsNull() const { return m_Kind == Kind::Null; }
    // The stored type code: 'q', 'i', ... for integers, 'd' or 'f' for reals,
    // 'B' for booleans, 0 otherwise.
    char TypeCode() const { return m_TypeCode; }

    int64_t AsInteger() const { return m_Integer; }
    double AsReal() const { return m_Real; }
    bool AsBoolean() const { return m_Integer != 0; }
    const std::string& AsText() const { return m_Text; }
    const std::vector<uint8_t>& AsData() const { return m_Data; }
    // A date's seconds since the reference date.
    double AsDate() const { return m_Real; }
    void* AsPointer() const { return m_Pointer; }
    const ListItems& AsList() const { return m_List; }
    const DictionaryItems& AsDictionary() const { return m_Dictionary; }

    // Dictionary access: the value under a key, null when absent (or when this
    // is no dictionary).
    const Value* Find(const std::string& key) const;
    // Sets (or replaces) a key of a dictionary; a no-op on other kinds.
    void Set(const std::string& key, Value value);
    void Remove(const std::string& key);

    bool operator==(const Value& other) const;

private:
    Kind m_Kind = Kind::Null;
    char m_TypeCode = 0;
    int64_t m_Integer = 0;
    double m_Real = 0.0;
    void* m_Pointer = nullptr;
    std::string m_Text;
    std::vector<uint8_t> m_Data;
    ListItems m_List;
    DictionaryItems m_Dictionary;
};

}  // namespace host
