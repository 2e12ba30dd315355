#pragma once
// TallyKind: the ten counted kinds of a game's tally (0-9). Data files name
// them by MapDataKeys::kTallyKindNames, in value order: no asset, a line,
// the three locomotives (the plain one, the long one, the fast one), a
// coach, a carriage, a crossing (drawn as a tunnel, or as a bridge on maps
// without tunnels), an interchange and a bridge.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

enum class TallyKind : std::int32_t
{
    None = 0,
    Line = 1,
    Locomotive = 2,
    LongLocomotive = 3,
    FastLocomotive = 4,
    Coach = 5,
    Carriage = 6,
    Crossing = 7,
    Interchange = 8,
    Bridge = 9,
};
QUARN_ENUM("Game", TallyKind);

inline constexpr std::int32_t kTallyKindCount = 10;

}  // namespace Game
