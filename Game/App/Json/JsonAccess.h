#pragma once
// JsonAccess: the game's entry to its JSON data. Every reader of a data
// table, locale table, catalogue or downloaded reply starts here:
//
//   quarn::Ref<JsonDict> atlas = JsonAccess::AsDict(JsonAccess::LoadResource(quarn::Str("Atlases/menu")));
//   if (!atlas) return;                       // no such resource, or not a table
//   quarn::Ref<JsonList> frames = atlas->GetList(quarn::Str("frames"));
//
// Contract:
// - Parse gives the raw tree of a text (JsonReader.h has the reading rules
//   and its two errors, which pass through); a null text gives null.
// - TryParse gives the tree wrapped, or null for a null text and for a text
//   that ends too early (the end-of-text error, after a debug log line); the
//   reader's other error (a bad \u escape) passes through.
// - Serialize gives the compact text of a raw tree (JsonWriter.h).
// - LoadResource (name): a name ending in JsonDataFiles::kDataFileSuffix is
//   a file path: relative to the data folder, or absolute; either way it
//   must lie inside the data folder or the persistent data folder
//   (OmbraEngine.Application), after "..", "." and symbolic links are
//   resolved, or UnauthorizedAccessException is raised without the file
//   being opened. The file is read as text (UTF-8, a byte-order mark
//   honoured); a missing one raises FileNotFoundException, one that is no
//   regular file or holds more than kMaxDataFileBytes IOException
//   (DataFileReader.h: nothing blocks, nothing beyond the bound is read). Any other name
//   loads the engine's text resource of that name: null when there is none,
//   and the asset is unloaded after its text was parsed. Parse errors pass
//   through. The result is wrapped; callers test for JsonDict or JsonList.
// - Wrap: a RawTable becomes a new JsonDict, a RawList a new JsonList,
//   anything else (null included) comes back unchanged.
// - The conversions take one wrapped value, as the getters give it:
//     AsBool    a Boolean: its value; anything else false.
//     AsInt     an integer (any boxed integer kind): the value, or
//               OverflowException outside int32; anything else (a float
//               such as 3.0 included) the default.
//     AsFloat   null: the default; an integer or float: the nearest single;
//               a Boolean: 1 or 0; a text: parsed culture-invariantly
//               (FormatException when it is no number, OverflowException
//               beyond the single's range); anything else
//               InvalidCastException.
//     AsString  a text, else null.
//     AsColour  a JsonList of exactly 3 or 4 elements: the low 8 bits of
//               AsInt (element, 0) for red, green, blue and (4 elements)
//               alpha, else alpha 255; no clamping (256 gives 0, -1 gives
//               255); anything else opaque white.
//     AsList, AsDict  the wrapper itself when it is one, else null.
// Main thread, as every caller of the engine's resources.

#include <cstddef>
#include <cstdint>

#include "Game/App/Json/JsonDict.h"
#include "Game/App/Json/JsonList.h"
#include "Game/App/Json/JsonValue.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"

namespace Game
{

class JsonAccess final : public quarn::Object
{
public:
    // The largest data file LoadResource reads.
    static constexpr std::size_t kMaxDataFileBytes = std::size_t(16) << 20;
    static quarn::Ref<quarn::Object> Parse(quarn::Ref<quarn::String> text);
    static quarn::Ref<quarn::Object> TryParse(quarn::Ref<quarn::String> text);
    static quarn::Ref<quarn::String> Serialize(quarn::Ref<quarn::Object> value);
    static quarn::Ref<quarn::Object> LoadResource(quarn::Ref<quarn::String> name);
    static quarn::Ref<quarn::Object> Wrap(quarn::Ref<quarn::Object> value);

    static bool AsBool(quarn::Ref<quarn::Object> value);
    static std::int32_t AsInt(quarn::Ref<quarn::Object> value, std::int32_t defaultValue);
    static float AsFloat(quarn::Ref<quarn::Object> value, float defaultValue);
    static quarn::Ref<quarn::String> AsString(quarn::Ref<quarn::Object> value);
    static OmbraEngine::Color32 AsColour(quarn::Ref<quarn::Object> value);
    static quarn::Ref<JsonList> AsList(quarn::Ref<quarn::Object> value);
    static quarn::Ref<JsonDict> AsDict(quarn::Ref<quarn::Object> value);

    QUARN_CLASS("Game", JsonAccess, quarn::Object)
    {
        QUARN_METHOD(Parse);
        QUARN_METHOD(TryParse);
        QUARN_METHOD(Serialize);
        QUARN_METHOD(LoadResource);
        QUARN_METHOD(Wrap);
        QUARN_METHOD(AsBool);
        QUARN_METHOD(AsInt);
        QUARN_METHOD(AsFloat);
        QUARN_METHOD(AsString);
        QUARN_METHOD(AsColour);
        QUARN_METHOD(AsList);
        QUARN_METHOD(AsDict);
    }

private:
    // The file a data-file name stands for, checked to lie inside the data
    // or persistent data folder.
    static quarn::Ref<quarn::String> DataFilePath(const quarn::Ref<quarn::String>& name);
};

}  // namespace Game
