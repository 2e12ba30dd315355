#pragma once
// LinkPath: the ideal path of a link between its two stations, up to four
// straight pieces (a lane stub at either end and the one or two legs
// between the ends' anchor points), of which the first `count` are valid.
// The link rebuilds it from its ends' positions, slots and lanes while its
// path is stale (Link::GetPath); crossing and water queries walk its pieces.
//
// Rebuild: a stub from end 0's position to its anchor when its lane is not
// 0; then one piece between the anchors when the slots are opposite, else
// two meeting where the lines along the two slots cross (one piece when
// they do not cross or cross at an anchor); then a stub from end 1's anchor
// to its position when its lane is not 0. The bend point is the corner, or
// end 1's anchor for a single piece.
//
// Crossings (CountIntersections): every point where a piece of this path
// meets a piece of the other is counted once, unless it lies on an open end
// of either path (an end point whose link end does not continue the line):
// lines that merely touch where one of them ends do not cross.
//
// GetPiece raises IndexOutOfRangeException beyond the four entries (an
// entry at or past `count` is a stale or empty piece). Main thread only.

#include <cstdint>

#include "Game/Foundation/Segment2D.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class Link;
class Station;

class LinkPath final : public quarn::Object
{
public:
    using Vector2 = OmbraEngine::Vector2;

    static constexpr std::int32_t kPieceCapacity = 4;

    quarn::Ref<Link> link;
    quarn::Ref<quarn::Array<Segment2D>> pieces;
    Vector2 bendPoint;
    std::int32_t count = 0;
    bool hasStartStub = false;
    bool hasEndStub = false;
    quarn::Ref<Station> startStation;
    quarn::Ref<Station> endStation;
    std::int32_t startSlot = 0;
    std::int32_t endSlot = 0;

    // Four empty pieces, none valid.
    explicit LinkPath(quarn::Ref<Link> owner);

    void Rebuild(quarn::Ref<Link> from);
    // The distance from the point to the nearest valid piece; -1 without one.
    float DistanceTo(float x, float y);
    // The point is strictly nearer the pieces up to the bend point (the
    // start stub and the first leg) than to those after it; false for a
    // path without a part after its bend.
    bool IsNearerFirstPart(float x, float y);
    // One piece from the station to the point (or to the other station,
    // which becomes the end station); no stubs.
    void SetPreview(quarn::Ref<Station> station, float x, float y);
    void SetPreview(quarn::Ref<Station> station, quarn::Ref<Station> otherStation);
    // The number of new crossing points with the other path, each appended
    // to `points` (a point already listed is not counted again).
    std::int32_t CountIntersections(quarn::Ref<LinkPath> other, quarn::Ref<quarn::List<Vector2>> points);

    std::int32_t GetCount() { return count; }
    Segment2D GetPiece(std::int32_t index) { return (*pieces)[index]; }
    Vector2 GetFirstPoint() { return (*pieces)[0].GetStart(); }
    Vector2 GetLastPoint() { return (*pieces)[count - 1].GetEnd(); }
    Vector2 GetBendPoint() { return bendPoint; }
    bool HasStartStub() { return hasStartStub; }
    bool HasEndStub() { return hasEndStub; }
    quarn::Ref<Station> GetStartStation() { return startStation; }
    quarn::Ref<Station> GetEndStation() { return endStation; }
    std::int32_t GetStartSlot() { return startSlot; }
    std::int32_t GetEndSlot() { return endSlot; }

    // Described in LinkPath.cpp.
    QUARN_CLASS("Game", LinkPath, quarn::Object);

private:
    void AddPiece(Vector2 from, Vector2 to);
};

}  // namespace Game
