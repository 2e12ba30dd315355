#include "Game/Network/Links/LinkPath.h"

#include <algorithm>

#include "Game/Foundation/CompassDirection.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Shapes/Geometry2D.h"
#include "Game/Simulation/Stations/Station.h"

namespace Game
{

using quarn::Ref;

LinkPath::LinkPath(Ref<Link> owner) : link(owner), pieces(quarn::Array<Segment2D>::New(kPieceCapacity)) {}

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
