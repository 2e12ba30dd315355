#pragma once
// JsonHelpers: the game's JSON text of a value, and a parse that expects one
// kind of node.
//
// Contract:
// - ToJson (value) is JsonAccess::Serialize (value).
// - ParseAs<T> (text), for T JsonDict or JsonList: null for a null text;
//   otherwise the parsed node, wrapped (JsonAccess::Wrap), as a T (a text that does not parse raises the
//   reader's exception, JsonAccess::Parse); a node of another kind raises
//   InvalidCastException.
// Main thread only.

#include "Game/App/Json/JsonAccess.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class JsonHelpers final : public quarn::Object
{
public:
    static quarn::Ref<quarn::String> ToJson(quarn::Ref<quarn::Object> value) { return JsonAccess::Serialize(value); }

    template <class T>
    static quarn::Ref<T> ParseAs(quarn::Ref<quarn::String> text)
    {
        if (!text)
            return nullptr;
        return quarn::Cast<T>(JsonAccess::Wrap(JsonAccess::Parse(text)));
    }
    static quarn::Ref<JsonDict> ParseDict(quarn::Ref<quarn::String> text) { return ParseAs<JsonDict>(text); }
    static quarn::Ref<JsonList> ParseList(quarn::Ref<quarn::String> text) { return ParseAs<JsonList>(text); }

    QUARN_CLASS("Game", JsonHelpers, quarn::Object)
    {
        QUARN_METHOD(ToJson);
        QUARN_METHOD(ParseDict);
        QUARN_METHOD(ParseList);
    }
};

}  // namespace Game
