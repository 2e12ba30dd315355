// JSON text ⇄ host Values, over RapidJSON: plain JSON (the bundle's
// Info.json, the user defaults' file, scripted payloads) and the typed form
// that keeps every kind and type code (the scheduled notifications' file).

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>

#include "Platform/Host/Foundation/Bundle.h"

namespace host
{
namespace
{
// Limits the recursion of FromJson and FromTypedJson. The root has depth 0, so a value at depth 64
// is still accepted and, in plain JSON, one at 65 is refused.
constexpr int kMaxDepth = 64;

// Copies a parsed plain JSON tree into host values, one call per value. Too much nesting is what
// makes it fail. A failure inside an object leaves out partly filled, so use out only after true.
bool FromJson(const rapidjson::Value& json, Value& out, int depth)
{
    if (depth > kMaxDepth)
        return false;
    switch (json.GetType())
    {
    case rapidjson::kNullType: out = Value(); return true;
    case rapidjson::kFalseType: out = Value::Boolean(false); return true;
    case rapidjson::kTrueType: out = Value::Boolean(true); return true;
    // The explicit length keeps a NUL inside the text, here and for the keys below.
    case rapidjson::kStringType: out = Value::Text(std::string(json.GetString(), json.GetStringLength())); return true;
    case rapidjson::kNumberType:
        // 5 becomes an integer and 5.0 a real. A whole number too large for 64 signed bits also
        // becomes a real and may lose its last digits.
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

// Encodes three bytes as four digits, without line breaks, and pads the last group with "=".
std::string Base64(const std::vector<uint8_t>& bytes)
{
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3)
    {
        const size_t left = bytes.size() - i;
        // Packs the bytes into 24 bits, first byte highest, with zeros for the absent ones. The
        // two bytes 0x4D 0x61 give 0x4D6100, whose digits 19, 22 and 4 and one pad make "TWE=".
        const uint32_t group = uint32_t(bytes[i]) << 16 | (left > 1 ? uint32_t(bytes[i + 1]) << 8 : 0) |
                               (left > 2 ? uint32_t(bytes[i + 2]) : 0);
        text += kDigits[group >> 18];
        text += kDigits[(group >> 12) & 63];
        text += left > 1 ? kDigits[(group >> 6) & 63] : '=';
        text += left > 2 ? kDigits[group & 63] : '=';
    }
    return text;
}

// The bytes of Base64 text; false for text that is not Base64.
bool FromBase64(const std::string& text, std::vector<uint8_t>& bytes)
{
    // Unpadded text is refused here; empty text passes and gives no bytes.
    if (text.size() % 4 != 0)
        return false;
    bytes.clear();
    bytes.reserve(text.size() / 4 * 3);
    uint32_t group = 0;
    int digits = 0, padding = 0;
    for (char c : text)
    {
        int digit;
        if (c >= 'A' && c <= 'Z')
            digit = c - 'A';
        else if (c >= 'a' && c <= 'z')
            digit = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            digit = c - '0' + 52;
        else if (c == '+' || c == '/')
            digit = c == '+' ? 62 : 63;
        else if (c == '=' && digits >= 2)
            digit = 0, ++padding;
        else
            return false;
        // Padding is never reset, so it can only end the text: after "=" another digit fails here,
        // and a further "=" in a new group fails the test for two digits above.
        if (padding > 0 && c != '=')
            return false;
        group = group << 6 | uint32_t(digit);
        if (++digits == 4)
        {
            // "TWE=" arrives as 0x4D6100 with one pad, so 0x4D and 0x61 are kept and the last byte
            // is dropped. Spare bits under the padding are ignored: "TR==" reads like "TQ==".
            bytes.push_back(uint8_t(group >> 16));
            if (padding < 2)
                bytes.push_back(uint8_t(group >> 8));
            if (padding < 1)
                bytes.push_back(uint8_t(group));
            group = 0;
            digits = 0;
        }
    }
    // The length check at the top ensures that no group is left half read here.
    return true;
}

// Writes the plain form, which drops what JSON can't express: type codes, and the difference
// between data and text or between a date and a real.
template <class Writer>
void ToJson(const Value& value, Writer& writer)
{
    switch (value.GetKind())
    {
    case Value::Kind::Null:
    case Value::Kind::Pointer: writer.Null(); break;
    case Value::Kind::Integer: writer.Int64(value.AsInteger()); break;
    case Value::Kind::Real:
        // By default RapidJSON writes no number for NaN or infinity, which would leave a key
        // without a value.
        if (std::isfinite(value.AsReal()))
            writer.Double(value.AsReal());
        else
            writer.Null();
        break;
    case Value::Kind::Boolean: writer.Bool(value.AsBoolean()); break;
    case Value::Kind::Text: writer.String(value.AsText().data(), rapidjson::SizeType(value.AsText().size())); break;
    case Value::Kind::Data: {
        const std::string text = Base64(value.AsData());
        writer.String(text.data(), rapidjson::SizeType(text.size()));
        break;
    }
    case Value::Kind::Date:
        if (std::isfinite(value.AsDate()))
            writer.Double(value.AsDate());
        else
            writer.Null();
        break;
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
// The typed form: every value is an array whose first element names its
// kind: ["int", "<type code>", n], ["real", "<type code>", x],
// ["bool", b], ["text", "..."], ["data", "<Base64>"], ["date", seconds],
// ["list", [values]], ["dict", [["key", value], ...]] (entries in order);
// null (and a pointer, which cannot be kept) is null.
template <class Writer>
void ToTypedJson(const Value& value, Writer& writer)
{
    const auto text = [&](const std::string& string) {
        writer.String(string.data(), rapidjson::SizeType(string.size()));
    };
    // A real that is not finite has no JSON number: null stands for it.
    const auto real = [&](double number) { std::isfinite(number) ? writer.Double(number) : writer.Null(); };
    // Must come before StartArray: a null is a bare null in this form, not an array.
    if (value.IsNull() || value.GetKind() == Value::Kind::Pointer)
    {
        writer.Null();
        return;
    }
    writer.StartArray();
    switch (value.GetKind())
    {
    case Value::Kind::Integer:
        text("int");
        // The code is written as a text of one character, the shape IsTypeCode demands on reading.
        // The integer 5 with code "q" becomes ["int","q",5].
        text(std::string(1, value.TypeCode()));
        writer.Int64(value.AsInteger());
        break;
    case Value::Kind::Real:
        text("real");
        text(std::string(1, value.TypeCode()));
        // Infinity is written as null too, so it reads back as NaN.
        real(value.AsReal());
        break;
    case Value::Kind::Boolean:
        text("bool");
        writer.Bool(value.AsBoolean());
        break;
    case Value::Kind::Text:
        text("text");
        text(value.AsText());
        break;
    case Value::Kind::Data:
        text("data");
        text(Base64(value.AsData()));
        break;
    case Value::Kind::Date:
        text("date");
        real(value.AsDate());
        break;
    case Value::Kind::List:
        text("list");
        writer.StartArray();
        for (const Value& item : value.AsList())
            ToTypedJson(item, writer);
        writer.EndArray();
        break;
    case Value::Kind::Dictionary:
        text("dict");
        writer.StartArray();
        for (const auto& [key, item] : value.AsDictionary())
        {
            // Each entry is a pair in an array, not a member of a JSON object, which keeps the
            // order explicit.
            writer.StartArray();
            text(key);
            ToTypedJson(item, writer);
            writer.EndArray();
        }
        writer.EndArray();
        break;
    // Already handled by the early return; listed so that the switch names each kind.
    case Value::Kind::Null:
    case Value::Kind::Pointer: break;
    }
    writer.EndArray();
}

// Ensures that the caller can take the first character as the code.
bool IsTypeCode(const rapidjson::Value& json)
{
    return json.IsString() && json.GetStringLength() == 1;
}

// Reverses ToTypedJson and accepts just the shapes it describes: an unknown kind, a wrong element
// count or a wrong payload type fails. Out is assigned only once a value is complete, so a failure
// leaves it as it was.
bool FromTypedJson(const rapidjson::Value& json, Value& out, int depth)
{
    if (json.IsNull())
    {
        out = Value();
        return true;
    }
    // The array test must come before Size and the indexing, which RapidJSON allows on arrays
    // only. Depth counts nested values, not JSON brackets: a dictionary's entry is one level
    // deeper, although it sits inside two more arrays.
    if (depth > kMaxDepth || !json.IsArray() || json.Size() < 2 || !json[0].IsString())
        return false;
    const std::string kind = json[0].GetString();
    // The payload is the last element: index 2 after a type code, index 1 otherwise. Each branch
    // therefore checks the exact size as well.
    const rapidjson::Value& payload = json[json.Size() - 1];
    // The payload's type is tested before it is read, because RapidJSON's getters require the
    // matching type. A payload of 5.0 isn't an integer and is refused.
    if (kind == "int" && json.Size() == 3 && IsTypeCode(json[1]) && payload.IsInt64())
        out = Value::Integer(payload.GetInt64(), json[1].GetString()[0]);
    else if (kind == "real" && json.Size() == 3 && IsTypeCode(json[1]) && (payload.IsNumber() || payload.IsNull()))
        out = Value::Real(payload.IsNull() ? std::nan("") : payload.GetDouble(), json[1].GetString()[0]);
    else if (kind == "bool" && json.Size() == 2 && payload.IsBool())
        out = Value::Boolean(payload.GetBool());
    else if (kind == "text" && json.Size() == 2 && payload.IsString())
        out = Value::Text(std::string(payload.GetString(), payload.GetStringLength()));
    else if (kind == "data" && json.Size() == 2 && payload.IsString())
    {
        std::vector<uint8_t> bytes;
        if (!FromBase64(std::string(payload.GetString(), payload.GetStringLength()), bytes))
            return false;
        out = Value::Data(std::move(bytes));
    }
    else if (kind == "date" && json.Size() == 2 && (payload.IsNumber() || payload.IsNull()))
        out = Value::Date(payload.IsNull() ? std::nan("") : payload.GetDouble());
    else if (kind == "list" && json.Size() == 2 && payload.IsArray())
    {
        Value::ListItems items;
        // Each item is read straight into its new place; if one fails, the whole local list is
        // discarded.
        for (const rapidjson::Value& item : payload.GetArray())
            if (!FromTypedJson(item, items.emplace_back(), depth + 1))
                return false;
        out = Value::List(std::move(items));
    }
    else if (kind == "dict" && json.Size() == 2 && payload.IsArray())
    {
        Value::DictionaryItems entries;
        for (const rapidjson::Value& entry : payload.GetArray())
        {
            // An entry must be exactly a text key and a value.
            if (!entry.IsArray() || entry.Size() != 2 || !entry[0].IsString())
                return false;
            Value item;
            if (!FromTypedJson(entry[1], item, depth + 1))
                return false;
            entries.emplace_back(std::string(entry[0].GetString(), entry[0].GetStringLength()), std::move(item));
        }
        out = Value::Dictionary(std::move(entries));
    }
    else
        return false;
    return true;
}
}  // namespace

std::string WriteTypedJsonValue(const Value& value)
{
    // The plain Writer adds no spaces or line breaks, unlike the indented text of WriteJsonValue.
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    ToTypedJson(value, writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

namespace
{
// Iterative: deeply nested input cannot exhaust the stack.
bool ParseDocument(const std::string& text, rapidjson::Document& document, std::string& error)
{
    // Reads by length, so the text needs no terminator and a NUL inside it can be detected below.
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
        // Borrows RapidJSON's own message, so this error reads like the others. For "{}" followed
        // by a NUL and more text, the stream stands at 2 and the error names byte 2.
        error = std::string(rapidjson::GetParseError_En(rapidjson::kParseErrorDocumentRootNotSingular)) + " (at byte " +
                std::to_string(stream.Tell()) + ")";
        return false;
    }
    return true;
}
}  // namespace

// Fails in two stages: bad JSON gives the parser's reason and byte offset, while valid JSON of the
// wrong shape gives a general message without a position.
bool ParseTypedJsonValue(const std::string& text, Value& out, std::string& error)
{
    rapidjson::Document document;
    if (!ParseDocument(text, document, error))
        return false;
    if (!FromTypedJson(document, out, 0))
    {
        error = "not a typed value (or nested more than " + std::to_string(kMaxDepth) + " levels deep)";
        return false;
    }
    return true;
}

bool ParseJsonValue(const std::string& text, Value& out, std::string& error)
{
    rapidjson::Document document;
    if (!ParseDocument(text, document, error))
        return false;
    // FromJson has a place for each JSON type, so its failure can be reported as nesting.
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
