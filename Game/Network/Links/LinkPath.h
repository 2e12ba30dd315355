#pragma once
// LinkPath: the ideal path of a link between its two stations, up to four
// straight pieces (a lane stub at either end and the two legs of the bend),
// of which the first `count` are valid. The link's router rebuilds it from
// the ends' slots and lanes; crossing and water queries walk its pieces.
//
// Built ahead of the link and its router: this holds the pieces and their
// accessors; the owning link, the bend point, the end stations and slots,
// Rebuild, SetPreview, DistanceTo and CountIntersections come with them.
//
// GetPiece raises IndexOutOfRangeException beyond the four entries (an
// entry at or past `count` is a stale or empty piece). Main thread only.

#include <cstdint>

#include "Game/Foundation/Segment2D.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class LinkPath final : public quarn::Object
{
public:
    static constexpr std::int32_t kPieceCapacity = 4;

    quarn::Ref<quarn::Array<Segment2D>> pieces;
    std::int32_t count = 0;

    // Four empty pieces, none valid.
    LinkPath() : pieces(quarn::Array<Segment2D>::New(kPieceCapacity)) {}

    std::int32_t GetCount() { return count; }
    Segment2D GetPiece(std::int32_t index) { return (*pieces)[index]; }

    QUARN_CLASS("Game", LinkPath, quarn::Object)
    {
        QUARN_FIELD(pieces);
        QUARN_FIELD(count);
        QUARN_METHOD(GetCount);
        QUARN_METHOD(GetPiece);
    }
};

}  // namespace Game
