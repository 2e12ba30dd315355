/*
 * Builds tagged values and gives the Dictionary kind its lookup and editing. Each factory starts
 * from a default Value and fills only the kind, the type code where it has one, and the field for
 * its content. The untouched fields therefore match between values of one kind, which lets
 * operator== compare every field without looking at the kind first.
 */
#include "Platform/Host/Foundation/Value.h"

namespace host
{

Value Value::Integer(int64_t value, char typeCode)
{
    Value result;
    result.m_Kind = Kind::Integer;
    result.m_TypeCode = typeCode;
    result.m_Integer = value;
    return result;
}

Value Value::Real(double value, char typeCode)
{
    Value result;
    result.m_Kind = Kind::Real;
    result.m_TypeCode = typeCode;
    result.m_Real = value;
    return result;
}

Value Value::Boolean(bool value)
{
    Value result;
    result.m_Kind = Kind::Boolean;
    result.m_TypeCode = 'B';
    // Shares m_Integer with the Integer kind; m_Kind keeps true apart from the integer 1.
    result.m_Integer = value ? 1 : 0;
    return result;
}

Value Value::Text(std::string text)
{
    Value result;
    result.m_Kind = Kind::Text;
    result.m_Text = std::move(text);
    return result;
}

Value Value::Data(std::vector<uint8_t> bytes)
{
    Value result;
    result.m_Kind = Kind::Data;
    result.m_Data = std::move(bytes);
    return result;
}

Value Value::Date(double secondsSinceReferenceDate)
{
    Value result;
    result.m_Kind = Kind::Date;
    // Shares m_Real with the Real kind, told apart by m_Kind.
    result.m_Real = secondsSinceReferenceDate;
    return result;
}

Value Value::Pointer(void* pointer)
{
    Value result;
    result.m_Kind = Kind::Pointer;
    result.m_Pointer = pointer;
    return result;
}

Value Value::List(ListItems items)
{
    Value result;
    result.m_Kind = Kind::List;
    result.m_List = std::move(items);
    return result;
}

Value Value::Dictionary(DictionaryItems items)
{
    Value result;
    result.m_Kind = Kind::Dictionary;
    result.m_Dictionary = std::move(items);
    return result;
}

// The pointer leads into this dictionary and holds only until the next Set or Remove. Other kinds
// have no entries and give null.
const Value* Value::Find(const std::string& key) const
{
    for (const auto& [name, value] : m_Dictionary)
        if (name == key)
            return &value;
    return nullptr;
}

// Does nothing on other kinds. An existing key keeps its place, a new one goes to the end.
void Value::Set(const std::string& key, Value value)
{
    if (m_Kind != Kind::Dictionary)
        return;
    for (auto& entry : m_Dictionary)
        if (entry.first == key)
        {
            entry.second = std::move(value);
            return;
        }
    m_Dictionary.emplace_back(key, std::move(value));
}

void Value::Remove(const std::string& key)
{
    std::erase_if(m_Dictionary, [&](const auto& entry) { return entry.first == key; });
}

// Entries are compared in order, so {a, b} differs from {b, a}. A NaN real is unequal even to
// itself, and pointers compare by address.
bool Value::operator==(const Value& other) const
{
    return m_Kind == other.m_Kind && m_TypeCode == other.m_TypeCode && m_Integer == other.m_Integer &&
           m_Real == other.m_Real && m_Pointer == other.m_Pointer && m_Text == other.m_Text && m_Data == other.m_Data &&
           m_List == other.m_List && m_Dictionary == other.m_Dictionary;
}

}  // namespace host
