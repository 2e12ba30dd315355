/*
 * Turns JSON text into values and reads those values as plain types. LoadResource takes its text
 * from a data file or an engine text asset, chosen by the name's suffix, while TryParse takes it
 * from the caller; both pass the parsed root through Wrap. The As readers then work on such
 * values, and differ in what they do with a wrong type: some answer a default or null, others
 * throw.
 */
#include "Game/App/Json/JsonAccess.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "Game/App/Json/JsonDataFiles.h"
#include "Game/App/Json/JsonNumberText.h"
#include "Game/App/Json/JsonReader.h"
#include "Game/App/Json/JsonWriter.h"
#include "Game/Foundation/DataFileReader.h"
#include "Game/Foundation/DebugLog.h"
#include "ScriptingApi/Core/EngineCallbacks.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Loading/Resources.h"

namespace Game
{

namespace
{

const OmbraEngine::Color32 kOpaqueWhite(255, 255, 255, 255);

// Compares one UTF-16 unit with one suffix character, so the suffix must be plain ASCII. The
// length test comes first because the subtraction below would wrap on a shorter text.
bool EndsWith(const quarn::Ref<quarn::String>& text, std::string_view suffix)
{
    std::u16string_view units = text->View();
    if (units.size() < suffix.size())
        return false;
    units.remove_prefix(units.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i)
        if (units[i] != static_cast<char16_t>(suffix[i]))
            return false;
    return true;
}

// A folder as a resolved absolute path without a trailing separator; empty
// when there is none.
std::filesystem::path ResolvedFolder(const quarn::Ref<quarn::String>& folder)
{
    if (quarn::String::IsNullOrEmpty(folder))
        return {};
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(folder->ToUtf8(), error);
    if (error || !resolved.is_absolute())
        return {};
    // A trailing separator would add an empty last element to the path, and IsInside could then
    // never match the whole folder.
    if (!resolved.has_filename())
        resolved = resolved.parent_path();
    return resolved;
}

// Compares whole path elements, not characters: /data/game2/a is not inside /data/game, though the
// text begins alike. The folder itself does not count as inside, since the path must have an
// element left over. Both paths must already be resolved.
bool IsInside(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    if (folder.empty())
        return false;
    auto [inFolder, inPath] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return inFolder == folder.end() && inPath != path.end();
}

}  // namespace

// Answers the reader's value as it is, without Wrap, so a root table or list is still raw and must
// be wrapped before AsDict or AsList can match it. Reader exceptions reach the caller.
quarn::Ref<quarn::Object> JsonAccess::Parse(quarn::Ref<quarn::String> text)
{
    if (!text)
        return nullptr;
    return JsonReader::Parse(text);
}

quarn::Ref<quarn::Object> JsonAccess::TryParse(quarn::Ref<quarn::String> text)
{
    if (!text)
        return nullptr;
    try
    {
        return Wrap(JsonReader::Parse(text));
    }
    catch (const quarn::ManagedException& e)
    {
        // Only text that ends too early becomes a logged null; other parse errors go on to the
        // caller.
        if (!e.Is<quarn::EndOfStreamException>())
            throw;
    }
    static const quarn::Ref<quarn::String> s_Message = quarn::Str("JSON text ended too early: {0}");
    auto arguments = quarn::Array<quarn::Ref<quarn::Object>>::New(1);
    (*arguments)[0] = text;
    DebugLog::LogFormat(s_Message, arguments);
    return nullptr;
}

quarn::Ref<quarn::String> JsonAccess::Serialize(quarn::Ref<quarn::Object> value)
{
    return JsonWriter::Serialize(value);
}

// The name must not be null; LoadResource checks that before calling. A relative name is joined to
// the data folder only, so a file in the persistent folder has to be named by its absolute path.
quarn::Ref<quarn::String> JsonAccess::DataFilePath(const quarn::Ref<quarn::String>& name)
{
    std::filesystem::path data = ResolvedFolder(OmbraEngine::Application::get_dataPath());
    std::filesystem::path persistent = ResolvedFolder(OmbraEngine::Application::get_persistentDataPath());
    std::filesystem::path given(name->ToUtf8());
    std::filesystem::path path;
    std::error_code error;
    // Resolving before the folder test removes ".." steps and links, so the test sees where the
    // path really leads. A relative name without a data folder leaves the path empty, which is
    // refused below.
    if (given.is_absolute())
        path = std::filesystem::weakly_canonical(given, error);
    else if (!data.empty())
        path = std::filesystem::weakly_canonical(data / given, error);
    if (error || path.empty() || (!IsInside(path, data) && !IsInside(path, persistent)))
        quarn::Throw<quarn::UnauthorizedAccessException>("Access to the path '" + name->ToUtf8() +
                                                         "' is denied: data files are read from the data and "
                                                         "persistent data folders only.");
    return quarn::Str(path.string());
}

quarn::Ref<quarn::Object> JsonAccess::LoadResource(quarn::Ref<quarn::String> name)
{
    if (!name)
        quarn::Throw<quarn::ArgumentNullException>("Value cannot be null.\nParameter name: name");
    quarn::Ref<quarn::String> text;
    quarn::Ref<OmbraEngine::TextAsset> asset;
    if (EndsWith(name, JsonDataFiles::kDataFileSuffix))
    {
        // The path is checked before the file is opened, and the reader is given the size limit.
        // The asset stays null on this branch, so the unload below is skipped.
        text = DataFileReader::ReadAllText(DataFilePath(name)->ToUtf8(), kMaxDataFileBytes);
    }
    else
    {
        asset = quarn::As<OmbraEngine::TextAsset>(
            OmbraEngine::Resources::Load(name, quarn::TypeOf<OmbraEngine::TextAsset>()));
        // A missing asset is answered with null, not an exception.
        if (OmbraEngine::Object::op_Equality(asset, nullptr))
            return nullptr;
        text = asset->get_text();
    }
    quarn::Ref<quarn::Object> value;
    if (text)
        value = JsonReader::Parse(text);
    // The asset is released only after its text has been parsed.
    if (OmbraEngine::Object::op_Inequality(asset, nullptr))
        OmbraEngine::Resources::UnloadAsset(asset);
    return Wrap(value);
}

// Only the value passed in is wrapped, not the items inside it. Numbers, text and null come back
// unchanged.
quarn::Ref<quarn::Object> JsonAccess::Wrap(quarn::Ref<quarn::Object> value)
{
    if (quarn::Ref<RawTable> table = quarn::As<RawTable>(value))
        return quarn::New<JsonDict>(table);
    if (quarn::Ref<RawList> list = quarn::As<RawList>(value))
        return quarn::New<JsonList>(list);
    return value;
}

// A value that is no boolean reads as false, without an error.
bool JsonAccess::AsBool(quarn::Ref<quarn::Object> value)
{
    bool result = false;
    return JsonValue::IsBoolean(value, result) && result;
}

std::int32_t JsonAccess::AsInt(quarn::Ref<quarn::Object> value, std::int32_t defaultValue)
{
    std::int64_t integer = 0;
    bool tooLarge = false;
    // The default covers values that are not integers. An integer that does not fit is an error
    // instead: 3000000000 throws rather than giving the default.
    if (!JsonValue::IsInteger(value, integer, tooLarge) && !tooLarge)
        return defaultValue;
    if (tooLarge || integer < INT32_MIN || integer > INT32_MAX)
        quarn::Throw<quarn::OverflowException>("Value was either too large or too small for an Int32.");
    return static_cast<std::int32_t>(integer);
}

// The default stands in for null only; a value of an unsuitable type throws. Large integers may be
// rounded, since a float holds about seven digits.
float JsonAccess::AsFloat(quarn::Ref<quarn::Object> value, float defaultValue)
{
    if (!value)
        return defaultValue;
    std::int64_t integer = 0;
    bool tooLarge = false;
    if (JsonValue::IsInteger(value, integer, tooLarge))
        return static_cast<float>(integer);
    // IsInteger has refused the value as too large for its signed 64-bit result, so it is unboxed
    // as unsigned.
    if (tooLarge)
        return static_cast<float>(quarn::Unbox<std::uint64_t>(value));
    double number = 0;
    if (JsonValue::IsFloat(value, number))
        return static_cast<float>(number);
    bool flag = false;
    if (JsonValue::IsBoolean(value, flag))
        return flag ? 1.0f : 0.0f;
    if (quarn::Ref<quarn::String> text = quarn::As<quarn::String>(value))
    {
        float parsed = 0;
        // Text is accepted as a number too, and the two ways it can fail raise different
        // exceptions.
        switch (JsonNumberText::ParseSingle(text->View(), parsed))
        {
        case JsonNumberText::Result::Parsed: return parsed;
        case JsonNumberText::Result::OutOfRange:
            quarn::Throw<quarn::OverflowException>("Value was either too large or too small for a Single.");
        case JsonNumberText::Result::NotANumber:
            quarn::Throw<quarn::FormatException>("Input string was not in a correct format.");
        }
    }
    quarn::Throw<quarn::InvalidCastException>("A list, table or other object cannot be read as a number.");
}

quarn::Ref<quarn::String> JsonAccess::AsString(quarn::Ref<quarn::Object> value)
{
    return quarn::As<quarn::String>(value);
}

// Anything but a wrapped list of three or four items gives opaque white.
OmbraEngine::Color32 JsonAccess::AsColour(quarn::Ref<quarn::Object> value)
{
    quarn::Ref<JsonList> list = quarn::As<JsonList>(value);
    if (!list || (list->Count() != 3 && list->Count() != 4))
        return kOpaqueWhite;
    // Channels keep their low eight bits and are not clamped: 300 becomes 44 and -1 becomes 255.
    // An item that is no integer reads as 0, while one beyond the Int32 range throws from AsInt.
    auto channel = [&](std::int32_t index) { return static_cast<std::uint8_t>(AsInt(list->Get(index), 0) & 0xFF); };
    // Index 3 is read only when the list has it; otherwise alpha is 255.
    return OmbraEngine::Color32(channel(0), channel(1), channel(2), list->Count() == 4 ? channel(3) : 255);
}

// Matches the wrapper type only, and gives null for other values.
quarn::Ref<JsonList> JsonAccess::AsList(quarn::Ref<quarn::Object> value)
{
    return quarn::As<JsonList>(value);
}

quarn::Ref<JsonDict> JsonAccess::AsDict(quarn::Ref<quarn::Object> value)
{
    return quarn::As<JsonDict>(value);
}

}  // namespace Game

QUARN_DEFINE(Game::JsonAccess);
