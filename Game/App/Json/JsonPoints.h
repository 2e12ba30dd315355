#pragma once
// JsonPoints: the 2-D points of the game's data files. A point is a JSON
// list whose elements 0 and 1 are x and y (further elements are ignored),
// each read as JsonList::GetFloat converts it.
//
// Contract: PointOf raises ArgumentException naming `what` for a null list
// or a list of fewer than two elements, so a malformed point in a map
// source is reported by the reader's caller with the record it belongs to;
// the element conversions raise their own errors (a text that is no
// number, a list in place of a number). Main thread only.

#include "Game/App/Json/JsonAccess.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class JsonPoints final : public quarn::Object
{
public:
    static OmbraEngine::Vector2 PointOf(quarn::Ref<JsonList> list, quarn::Ref<quarn::String> what);

    QUARN_CLASS("Game", JsonPoints, quarn::Object) { QUARN_METHOD(PointOf); }
};

}  // namespace Game
