#pragma once
// JsonList: a parsed JSON list with the typed getters of JsonDict by index.
//
// Contract:
// - The wrapper shares its list, as JsonDict shares its table.
// - Get (i) gives element i wrapped (JsonAccess::Wrap); an index outside
//   [0, Count) raises ArgumentOutOfRangeException: there is no default.
// - The getters convert as JsonDict's do, with 0 as the default of GetInt
//   and GetFloat.

#include <cstdint>

#include "Game/App/Json/JsonValue.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"

namespace Game
{

class JsonDict;

class JsonList final : public quarn::Object
{
public:
    explicit JsonList(quarn::Ref<RawList> wrapped) : list(wrapped) {}

    quarn::Ref<RawList> list;

    std::int32_t Count() { return list->Count(); }
    quarn::Ref<quarn::Object> Get(std::int32_t index);
    bool GetBool(std::int32_t index);
    std::int32_t GetInt(std::int32_t index);
    float GetFloat(std::int32_t index);
    quarn::Ref<quarn::String> GetString(std::int32_t index);
    OmbraEngine::Color32 GetColour(std::int32_t index);
    quarn::Ref<JsonList> GetList(std::int32_t index);
    quarn::Ref<JsonDict> GetDict(std::int32_t index);

    QUARN_CLASS("Game", JsonList, quarn::Object)
    {
        QUARN_FIELD(list);
        QUARN_METHOD(Count);
        QUARN_METHOD(Get);
        QUARN_METHOD(GetBool);
        QUARN_METHOD(GetInt);
        QUARN_METHOD(GetFloat);
        QUARN_METHOD(GetString);
        QUARN_METHOD(GetColour);
        QUARN_METHOD(GetList);
        QUARN_METHOD(GetDict);
    }
};

}  // namespace Game
