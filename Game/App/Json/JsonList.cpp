/*
 * Reads list elements by position: a typed getter wraps the element through Get and hands it to
 * the matching JsonAccess conversion.
 */
#include "Game/App/Json/JsonList.h"

#include "Game/App/Json/JsonAccess.h"

namespace Game
{

quarn::Ref<quarn::Object> JsonList::Get(std::int32_t index)
{
    // No check here: the raw list's own indexer raises on a bad index, before any conversion runs.
    return JsonAccess::Wrap((*list)[index]);
}

bool JsonList::GetBool(std::int32_t index)
{
    return JsonAccess::AsBool(Get(index));
}

std::int32_t JsonList::GetInt(std::int32_t index)
{
    // The 0 stands in for a mistyped element, not for a missing one.
    return JsonAccess::AsInt(Get(index), 0);
}

float JsonList::GetFloat(std::int32_t index)
{
    return JsonAccess::AsFloat(Get(index), 0.0f);
}

quarn::Ref<quarn::String> JsonList::GetString(std::int32_t index)
{
    return JsonAccess::AsString(Get(index));
}

OmbraEngine::Color32 JsonList::GetColour(std::int32_t index)
{
    return JsonAccess::AsColour(Get(index));
}

quarn::Ref<JsonList> JsonList::GetList(std::int32_t index)
{
    return JsonAccess::AsList(Get(index));
}

quarn::Ref<JsonDict> JsonList::GetDict(std::int32_t index)
{
    return JsonAccess::AsDict(Get(index));
}

}  // namespace Game

QUARN_DEFINE(Game::JsonList);
