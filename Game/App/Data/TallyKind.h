#pragma once
// TallyKind: the ten counted kinds of a game's tally (0-9). Data files name
// them by MapDataKeys::kTallyKindNames, in value order.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

enum class TallyKind : std::int32_t
{
    Kind0 = 0,
    Kind1 = 1,
    Kind2 = 2,
    Kind3 = 3,
    Kind4 = 4,
    Kind5 = 5,
    Kind6 = 6,
    Kind7 = 7,
    Kind8 = 8,
    Kind9 = 9,
};
QUARN_ENUM("Game", TallyKind);

inline constexpr std::int32_t kTallyKindCount = 10;

}  // namespace Game
