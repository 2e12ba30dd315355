#pragma once
// Raw JSON trees for the tests of the game's JSON layer: built in one line
// and described as text, so a test states a whole tree as one expected
// string.
//
//   Describe(Table({{"a", List({I(1), D(2.5), nullptr})}}))   ==   {"a":[1,2.5d,null]}
//
// Descriptions: null, true, false, an int64 in decimal, a double with "d"
// after its shortest text, a string quoted (UTF-8; ", \ and control codes as
// \xNN), [lists] and {"key":tables} in their order; any other object as
// <its class name>.

#include <charconv>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>

#include "Game/App/Json/JsonValue.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests
{

using RawEntry = std::pair<const char*, quarn::Ref<quarn::Object>>;

inline quarn::Ref<quarn::Object> I(std::int64_t value)
{
    return Game::JsonValue::Integer(value);
}
inline quarn::Ref<quarn::Object> D(double value)
{
    return Game::JsonValue::Float(value);
}
inline quarn::Ref<quarn::Object> B(bool value)
{
    return Game::JsonValue::Boolean(value);
}
inline quarn::Ref<quarn::Object> S(const char* utf8)
{
    return quarn::Str(utf8);
}
inline quarn::Ref<Game::RawList> List(std::initializer_list<quarn::Ref<quarn::Object>> values)
{
    auto list = quarn::New<Game::RawList>();
    for (const quarn::Ref<quarn::Object>& value : values)
        list->Add(value);
    return list;
}
inline quarn::Ref<Game::RawTable> Table(std::initializer_list<RawEntry> entries)
{
    auto table = quarn::New<Game::RawTable>();
    for (const RawEntry& entry : entries)
        table->Set(quarn::Str(entry.first), entry.second);
    return table;
}

inline std::string QuoteForDescription(const std::string& utf8)
{
    std::string out = "\"";
    for (unsigned char c : utf8)
    {
        if (c == '"' || c == '\\' || c < 0x20)
        {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            out += escape;
        }
        else
            out += static_cast<char>(c);
    }
    return out + "\"";
}

inline std::string Describe(const quarn::Ref<quarn::Object>& value)
{
    if (!value)
        return "null";
    if (auto text = quarn::As<quarn::String>(value))
        return QuoteForDescription(text->ToUtf8());
    if (auto list = quarn::As<Game::RawList>(value))
    {
        std::string out = "[";
        for (std::int32_t i = 0; i < list->Count(); ++i)
            out += (i > 0 ? "," : "") + Describe((*list)[i]);
        return out + "]";
    }
    if (auto table = quarn::As<Game::RawTable>(value))
    {
        std::string out = "{";
        for (std::int32_t i = 0; i < table->Count(); ++i)
            out +=
                (i > 0 ? "," : "") + QuoteForDescription(table->KeyAt(i)->ToUtf8()) + ":" + Describe(table->ValueAt(i));
        return out + "}";
    }
    if (value->GetClass() == quarn::ClassOf<bool>())
        return quarn::Unbox<bool>(value) ? "true" : "false";
    if (value->GetClass() == quarn::ClassOf<std::int64_t>())
        return std::to_string(quarn::Unbox<std::int64_t>(value));
    if (value->GetClass() == quarn::ClassOf<double>())
    {
        char buffer[32];
        auto end = std::to_chars(buffer, buffer + sizeof buffer, quarn::Unbox<double>(value)).ptr;
        return std::string(buffer, end) + "d";
    }
    return "<" + value->ToString()->ToUtf8() + ">";
}

}  // namespace GameTests
