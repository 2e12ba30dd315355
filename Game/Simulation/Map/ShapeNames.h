#pragma once
// ShapeNames: the station shapes by name, as the map data spells them
// (MapDataKeys::kShapeNames, looked up ignoring case): twelve names, ten of
// single shapes and two of groups (7 the three basic shapes, 1016 the seven
// special ones). A text that names no shape gives 0; a missing text (null)
// raises ArgumentException naming `what`, so the reader's caller reports the
// record it belongs to. Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class ShapeNames final : public quarn::Object
{
public:
    static std::int32_t FromName(quarn::Ref<quarn::String> name, quarn::Ref<quarn::String> what);

    QUARN_CLASS("Game", ShapeNames, quarn::Object) { QUARN_METHOD(FromName); }
};

}  // namespace Game
