#pragma once
// LinkKind: the state of a link within its line, as bit values so that a
// test for several states is one mask (Pending | Built is 6, Built | Retired
// 12):
// - Dangling: made by the current drag; one end at a station, the other
//   following the finger;
// - Pending: made during the current edit; built on commit, destroyed on
//   cancel;
// - Built: finished, trains run on it (line end caps are always Built);
// - Retired: removed by the player; kept while a train still has to run
//   over it.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

enum class LinkKind : std::int32_t
{
    Dangling = 1,
    Pending = 2,
    Built = 4,
    Retired = 8,
};
QUARN_ENUM("Game", LinkKind);

// Whether `kind` is one of the kinds in `mask`.
constexpr bool IsKindIn(LinkKind kind, std::int32_t mask)
{
    return (static_cast<std::int32_t>(kind) & mask) != 0;
}

}  // namespace Game
