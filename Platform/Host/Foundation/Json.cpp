// JSON text ⇄ host Values, over RapidJSON (used by the bundle's Info.json
// and the user defaults' file).

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <cmath>

#include "Platform/Host/Foundation/Bundle.h"

namespace host
{
namespace
{
constexpr int kMaxDepth = 64;

bool FromJson(const rapidjson::Value& json, Value& out, int depth)
{
    if (depth > kMaxDepth)
        return false;
    switch (json.GetType())
    {
    case rapidjson::kNullType: out = Value(); return true;
    case rapidjson::kFalseType: out = Value::Boolean(false); return true;
    case rapidjson::kTrueType: out = Value::Boolean(true); return true;
    case rapidjson::kStringType: out = Value::Text(std::string(json.GetString(), json.GetStringLength())); return true;
    case rapidjson::kNumberType:
        if (json.IsInt64())
            out = Value::Integer(json.GetInt64());
        else
            out = Value::Real(json.GetDouble());
        return true;
    case rapidjson::kArrayType: {
        Value::ListItems items;
        items.reserve(json.Size());
        for (const rapidjson::Value& item : json.GetArray())
        {
            Value value;
            if (!FromJson(item, value, depth + 1))
                return false;
            items.push_back(std::move(value));
        }
        out = Value::List(std::move(items));
        return true;
    }
    case rapidjson::kObjectType: {
        out = Value::Dictionary();
        for (const auto& member : json.GetObject())
        {
            Value value;
            if (!FromJson(member.value, value, depth + 1))
                return false;
            out.Set(std::string(member.name.GetString(), member.name.GetStringLength()), std::move(value));
        }
        return true;
    }
    }
    return false;
}

template <class Writer>
void ToJson(const Value& value, Writer& writer)
{
    switch (value.GetKind())
    {
    case Value::Kind::Null:
    case Value::Kind::Pointer: writer.Null(); break;
    case Value::Kind::Integer: writer.Int64(value.AsInteger()); break;
    case Value::Kind::Real:
        if (std::isfinite(value.AsReal()))
            writer.Double(value.AsReal());
        else
            writer.Null();
        break;
    case Value::Kind::Boolean: writer.Bool(value.AsBoolean()); break;
    case Value::Kind::Text: writer.String(value.AsText().data(), rapidjson::SizeType(value.AsText().size())); break;
    case Value::Kind::List:
        writer.StartArray();
        for (const Value& item : value.AsList())
            ToJson(item, writer);
        writer.EndArray();
        break;
    case Value::Kind::Dictionary:
        writer.StartObject();
        for (const auto& [key, item] : value.AsDictionary())
        {
            writer.Key(key.data(), rapidjson::SizeType(key.size()));
            ToJson(item, writer);
        }
        writer.EndObject();
        break;
    }
}
}  // namespace

bool ParseJsonValue(const std::string& text, Value& out, std::string& error)
{
    rapidjson::Document document;
    // Iterative: deeply nested input cannot exhaust the stack.
    rapidjson::MemoryStream stream(text.data(), text.size());
    document.ParseStream<rapidjson::kParseIterativeFlag>(stream);
    if (document.HasParseError())
    {
        error = std::string(rapidjson::GetParseError_En(document.GetParseError())) + " (at byte " +
                std::to_string(document.GetErrorOffset()) + ")";
        return false;
    }
    // The parser stops at a NUL as at the end: the whole text is the value.
    if (stream.Tell() < text.size())
    {
        error = std::string(rapidjson::GetParseError_En(rapidjson::kParseErrorDocumentRootNotSingular)) + " (at byte " +
                std::to_string(stream.Tell()) + ")";
        return false;
    }
    if (!FromJson(document, out, 0))
    {
        error = "values nested more than " + std::to_string(kMaxDepth) + " levels deep";
        return false;
    }
    return true;
}

std::string WriteJsonValue(const Value& value)
{
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.SetIndent(' ', 2);
    ToJson(value, writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace host
