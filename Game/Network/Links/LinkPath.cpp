/*
 * Turns a link's two ends into a chain of straight pieces and answers distance and crossing
 * queries by walking them. Rebuild and SetPreview both reset count and then append from the start
 * towards the end, so each piece begins where the one before it stopped; the first and last point
 * queries depend on that order. The result is a snapshot: later moves of the ends show up only
 * after another Rebuild. CountIntersections also asks the owning link whether its line continues
 * at each end.
 */
#include "Game/Network/Links/LinkPath.h"

#include <algorithm>

#include "Game/Foundation/CompassDirection.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Shapes/Geometry2D.h"
#include "Game/Simulation/Stations/Station.h"
#include "ScriptingApi/Math/Mathf.h"

namespace Game
{

using quarn::Ref;

LinkPath::LinkPath(Ref<Link> owner) : link(owner), pieces(quarn::Array<Segment2D>::New(kPieceCapacity)) {}

// Callers must reset count first; Rebuild's fullest case, a stub, two legs and another stub, fills
// exactly the four entries.
void LinkPath::AddPiece(Vector2 from, Vector2 to)
{
    (*pieces)[count++] = Segment2D(from, to);
}

void LinkPath::Rebuild(Ref<Link> from)
{
    Ref<LinkEnd> end0 = from->GetEnd0();
    Ref<LinkEnd> end1 = from->GetEnd1();
    const Vector2 a = end0->GetAnchorPoint();
    const Vector2 c = end1->GetAnchorPoint();
    count = 0;
    hasStartStub = end0->GetLane() != 0;
    if (hasStartStub)
        AddPiece(end0->GetPosition(), a);
    if (end0->GetSlot() == CompassDirection::Opposite(end1->GetSlot()))
    {
        AddPiece(a, c);
        bendPoint = c;
    }
    else
    {
        // A routed bend leaves one of its ends along an axis, which is the
        // case the octilinear meeting point covers.
        Vector2 k;
        const bool meet = Geometry2D::IntersectOctilinear(end0->GetSlot(), end1->GetSlot(), k, a, c);
        // A meeting point on an anchor would give a leg of no length. Leaving a = (0, 0)
        // horizontally and reaching c = (100, 40) on a 45 degree diagonal puts k at (60, 0) and
        // gives two legs; with c = (40, 40), k falls on a and one piece is enough.
        if (meet && std::min((k - a).get_sqrMagnitude(), (k - c).get_sqrMagnitude()) > 0.0f)
        {
            AddPiece(a, k);
            AddPiece(k, c);
            bendPoint = k;
        }
        else
        {
            AddPiece(a, c);
            bendPoint = c;
        }
    }
    hasEndStub = end1->GetLane() != 0;
    if (hasEndStub)
        AddPiece(c, end1->GetPosition());
    startStation = end0->GetStation();
    startSlot = end0->GetSlot();
    endStation = end1->GetStation();
    endSlot = end1->GetSlot();
}

float LinkPath::DistanceTo(float x, float y)
{
    float best = -1.0f;
    for (std::int32_t i = 0; i < count; ++i)
    {
        const float distance = Geometry2D::PointSegmentDistance((*pieces)[i], Vector2(x, y));
        // Distances are never negative, so -1 marks that nothing has been measured yet.
        if (best < 0.0f || distance < best)
            best = distance;
    }
    return best;
}

bool LinkPath::IsNearerFirstPart(float x, float y)
{
    // With a start stub, pieces 0 and 1 count as the first part; without one, only piece 0 does.
    // On a path with a single leg, an end stub is therefore the part after.
    const std::int32_t firstLeg = hasStartStub ? 1 : 0;
    float before = -1.0f;
    float after = -1.0f;
    for (std::int32_t i = 0; i < count; ++i)
    {
        const float distance = Geometry2D::PointSegmentDistance((*pieces)[i], Vector2(x, y));
        float& best = i <= firstLeg ? before : after;
        if (best < 0.0f || distance < best)
            best = distance;
    }
    return before >= 0.0f && after >= 0.0f && before < after;
}

void LinkPath::SetPreview(Ref<Station> station, float x, float y)
{
    count = 0;
    AddPiece(station->GetPosition(), Vector2(x, y));
    bendPoint = Vector2(x, y);
    hasStartStub = false;
    hasEndStub = false;
    startStation = station;
    endStation = nullptr;
}

void LinkPath::SetPreview(Ref<Station> station, Ref<Station> otherStation)
{
    const Vector2 to = otherStation->GetPosition();
    SetPreview(station, to.x, to.y);
    // The call above clears endStation, so this has to come after it.
    endStation = otherStation;
}

std::int32_t LinkPath::CountIntersections(Ref<LinkPath> other, Ref<quarn::List<Vector2>> points)
{
    constexpr float kNoOpenEnd = 3.4028235e38f;
    constexpr float kOnEnd = 1e-5f;
    // The path ends where a line stops rather than continues.
    Vector2 open[4];
    std::int32_t openCount = 0;
    auto addOpenEnds = [&](LinkPath& path) {
        // An empty path has no last point: GetLastPoint would read index -1.
        if (path.count == 0)
            return;
        Ref<Link> owner = path.link;
        // A path without an owning link counts as open at both ends.
        if (!owner || !owner->GetEnd0()->HasContinuation())
            open[openCount++] = path.GetFirstPoint();
        if (!owner || !owner->GetEnd1()->HasContinuation())
            open[openCount++] = path.GetLastPoint();
    };
    addOpenEnds(*this);
    addOpenEnds(*other);

    std::int32_t found = 0;
    for (std::int32_t i = 0; i < count; ++i)
        for (std::int32_t j = 0; j < other->count; ++j)
        {
            Vector2 x;
            if (!Geometry2D::IntersectSegments((*pieces)[i], (*other->pieces)[j], x, false))
                continue;
            float nearest = kNoOpenEnd;
            for (std::int32_t k = 0; k < openCount; ++k)
                nearest = std::min(nearest, (x - open[k]).get_sqrMagnitude());
            // The distance is squared, so the limit of 1e-5 is about 0.003 units. With no open
            // end, nearest stays at its huge starting value and the point is kept.
            if (nearest <= kOnEnd)
                continue;
            // A crossing at a corner can lie on both legs and turn up twice. Points already in the
            // list when the call starts are filtered in the same way.
            bool listed = false;
            for (const Vector2& point : *points)
                if (OmbraEngine::Mathf::Approximately(point.x, x.x) && OmbraEngine::Mathf::Approximately(point.y, x.y))
                {
                    listed = true;
                    break;
                }
            if (listed)
                continue;
            points->Add(x);
            ++found;
        }
    return found;
}

void LinkPath::QuarnDescribe(quarn::ClassBuilder<LinkPath>& quarnBuilder)
{
    QUARN_FIELD(link);
    QUARN_FIELD(pieces);
    QUARN_FIELD(bendPoint);
    QUARN_FIELD(count);
    QUARN_FIELD(hasStartStub);
    QUARN_FIELD(hasEndStub);
    QUARN_FIELD(startStation);
    QUARN_FIELD(endStation);
    QUARN_FIELD(startSlot);
    QUARN_FIELD(endSlot);
    QUARN_METHOD(Rebuild);
    QUARN_METHOD(DistanceTo);
    QUARN_METHOD(IsNearerFirstPart);
    // SetPreview is overloaded, so the cast is needed to pick the one signature whose address is
    // taken.
    QUARN_METHOD_AS("SetPreview", static_cast<void (LinkPath::*)(Ref<Station>, float, float)>(&LinkPath::SetPreview));
    QUARN_METHOD_AS("SetPreview", static_cast<void (LinkPath::*)(Ref<Station>, Ref<Station>)>(&LinkPath::SetPreview));
    QUARN_METHOD(CountIntersections);
    QUARN_METHOD(GetCount);
    QUARN_METHOD(GetPiece);
    QUARN_METHOD(GetFirstPoint);
    QUARN_METHOD(GetLastPoint);
    QUARN_METHOD(GetBendPoint);
    QUARN_METHOD(HasStartStub);
    QUARN_METHOD(HasEndStub);
    QUARN_METHOD(GetStartStation);
    QUARN_METHOD(GetEndStation);
    QUARN_METHOD(GetStartSlot);
    QUARN_METHOD(GetEndSlot);
    QUARN_METHOD(AddPiece, quarn::MethodFlags::Private);
}

}  // namespace Game

QUARN_DEFINE(Game::LinkPath);
