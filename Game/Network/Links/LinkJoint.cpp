/*
 * Ties two link ends together at a station and works out the corner and curve that carry the line
 * across. JoinLinks picks the pair of ends that share a station and decides which end takes the
 * joint as its own and which only as a secondary. SetSegment stores the cuts that BuildCurve
 * reads, so there is no curve until both are filled. When one end owns a different joint, the
 * corner length and the curve may both recurse into that joint, up to kCurveLeanDepth steps.
 */
#include "Game/Network/Links/LinkJoint.h"

#include <algorithm>
#include <string>

#include "Game/Foundation/BezierCurve.h"
#include "Game/Foundation/Direction8.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Simulation/Stations/Station.h"

namespace Game
{

using quarn::Ref;

namespace
{

// A joint whose curve leans on the curve of its secondary end's own joint
// asks that joint in turn; chains of such joints are short (a cap on a
// built link's end), so a few steps bound a malformed cycle.
constexpr std::int32_t kCurveLeanDepth = 4;

Ref<BezierCurve> CurveThrough(OmbraEngine::Vector2 a, OmbraEngine::Vector2 b, OmbraEngine::Vector2 c,
                              OmbraEngine::Vector2 d)
{
    auto curve = quarn::New<BezierCurve>();
    curve->AddPoint(a.x, a.y);
    curve->AddPoint(b.x, b.y);
    curve->AddPoint(c.x, c.y);
    curve->AddPoint(d.x, d.y);
    return curve;
}

// The depth cap only stops a joint that has to lean on another: a joint at depth 4 that bends or
// is mutual still returns its curve. A null from a joint further down the chain travels back up
// and makes the whole result null.
Ref<BezierCurve> BuildCurveBounded(const Ref<LinkJoint>& joint, const Ref<LinkEnd>& end, std::int32_t depth)
{
    const std::int32_t g = joint->IndexOf(end);
    Segment2D first = (*joint->bendPoints)[0];
    Segment2D second = (*joint->bendPoints)[1];
    if (g < 0 || first.IsZero() || second.IsZero())
        return nullptr;
    if (!joint->NeedsBend() && !joint->IsMutual())
    {
        // The owner's cut runs into the curve of the other end's own joint,
        // which the other end's link draws; this curve meets it half-way.
        const std::int32_t owner = joint->GetEnd(0)->GetJoint() == joint ? 0 : 1;
        Ref<LinkEnd> other = joint->GetEnd(1 - owner);
        Ref<LinkJoint> otherJoint = other ? other->GetJoint() : nullptr;
        if (!otherJoint || depth >= kCurveLeanDepth)
            return nullptr;
        Ref<BezierCurve> lean = BuildCurveBounded(otherJoint, other, depth + 1);
        if (!lean)
            return nullptr;
        const OmbraEngine::Vector2 m = lean->Evaluate(0.5f);
        Segment2D q = (*joint->bendPoints)[owner];
        const float b = q.GetLength();
        // The handle sits b away from m towards the owner's cut point: with m at (0, 0), a cut
        // starting at (30, 0) and b = 15, it is (15, 0).
        const OmbraEngine::Vector2 e = (q.GetStart() - m).get_normalized();
        const OmbraEngine::Vector2 handle = m + e * b;
        if (g == owner)
            return CurveThrough(q.GetStart(), q.GetEnd(), handle, m);
        return CurveThrough(m, handle, q.GetEnd(), q.GetStart());
    }
    Segment2D own = (*joint->bendPoints)[g];
    Segment2D far = (*joint->bendPoints)[1 - g];
    return CurveThrough(own.GetStart(), own.GetEnd(), far.GetEnd(), far.GetStart());
}

Ref<Station> SharedStation(const Ref<LinkEnd>& a, const Ref<LinkEnd>& b)
{
    Ref<Station> station = a->GetStation();
    // Two ends without a station would compare equal, so the null test keeps them from counting as
    // a match.
    return station && station == b->GetStation() ? station : nullptr;
}

}  // namespace

LinkJoint::LinkJoint(Ref<LinkEnd> endA, Ref<LinkEnd> endB)
    : ends(EndArray::New(2)), bendPoints(quarn::Array<Segment2D>::New(2))
{
    (*ends)[0] = endA;
    (*ends)[1] = endB;
}

bool LinkJoint::JoinLinks(Ref<Link> linkA, Ref<Link> linkB)
{
    Ref<LinkEnd> endOfA;
    Ref<LinkEnd> endOfB;
    // When two links form a loop between the same two stations, both tests hold and only this
    // first pair is joined; a second call with the links swapped joins the other pair.
    if (SharedStation(linkA->GetEnd0(), linkB->GetEnd1()))
    {
        endOfA = linkA->GetEnd0();
        endOfB = linkB->GetEnd1();
    }
    else if (SharedStation(linkA->GetEnd1(), linkB->GetEnd0()))
    {
        endOfA = linkA->GetEnd1();
        endOfB = linkB->GetEnd0();
    }
    else
    {
        return false;
    }
    auto joint = quarn::New<LinkJoint>(endOfA, endOfB);
    const auto editing = [](LinkKind kind) { return kind == LinkKind::Dangling || kind == LinkKind::Pending; };
    // The built end's own joint is not replaced; the new one is only added beside it, while the
    // end being edited takes it as its own.
    if (linkA->GetKind() == LinkKind::Built && editing(linkB->GetKind()))
    {
        endOfB->SetJoint(joint);
        endOfA->AddSecondaryJoint(joint);
        return true;
    }
    endOfA->SetJoint(joint);
    if (linkB->GetKind() == LinkKind::Built && editing(linkA->GetKind()))
        endOfB->AddSecondaryJoint(joint);
    else
        endOfB->SetJoint(joint);
    return true;
}

std::int32_t LinkJoint::IndexOf(Ref<LinkEnd> end)
{
    // Detach leaves null entries, and a null argument would otherwise match one of them.
    if (!end)
        return -1;
    if ((*ends)[0] == end)
        return 0;
    if ((*ends)[1] == end)
        return 1;
    return -1;
}

Ref<LinkEnd> LinkJoint::GetOther(Ref<LinkEnd> end)
{
    const std::int32_t i = IndexOf(end);
    return i < 0 ? Ref<LinkEnd>() : Ref<LinkEnd>((*ends)[1 - i]);
}

bool LinkJoint::IsMutual()
{
    Ref<LinkEnd> a = (*ends)[0];
    Ref<LinkEnd> b = (*ends)[1];
    return a && b && a->GetJoint() == this && b->GetJoint() == this;
}

bool LinkJoint::NeedsBend()
{
    Ref<LinkEnd> a = (*ends)[0];
    Ref<LinkEnd> b = (*ends)[1];
    if (noBend || !a || !b)
        return false;
    return Direction8::Distance(a->GetSlot(), b->GetSlot()) > 1;
}

// Once both entries are null, IndexOf finds nothing, so SetSegment is ignored, GetSegment gives
// Zero and BuildCurve null, although bendPoints keeps its old values. A second call changes
// nothing more.
void LinkJoint::Detach()
{
    Ref<LinkJoint> self(this);
    for (std::int32_t i = 0; i < 2; ++i)
    {
        Ref<LinkEnd> end = (*ends)[i];
        if (end)
            end->ForgetJoint(self);
        (*ends)[i] = nullptr;
    }
}

void LinkJoint::SetSegment(Ref<LinkEnd> end, Segment2D segment)
{
    const std::int32_t i = IndexOf(end);
    if (i >= 0)
        (*bendPoints)[i] = segment;
}

Segment2D LinkJoint::GetSegment(Ref<LinkEnd> end)
{
    const std::int32_t i = IndexOf(end);
    return i < 0 ? Segment2D::Zero : (*bendPoints)[i];
}

float LinkJoint::GetCornerLength()
{
    return CornerLengthBounded(0);
}

float LinkJoint::CornerLengthBounded(std::int32_t depth)
{
    constexpr float kCorner = 30.0f;
    Ref<LinkEnd> a = (*ends)[0];
    Ref<LinkEnd> b = (*ends)[1];
    auto settled = [](const Ref<LinkEnd>& end) {
        Ref<Link> link = end ? end->GetLink() : nullptr;
        return link && (link->GetKind() == LinkKind::Built || link->GetKind() == LinkKind::Retired);
    };
    // While either link is Dangling or Pending the corner is 0, so this joint asks for no cut
    // during an edit. Passing the test also proves both ends non-null for the code below.
    if (!settled(a) || !settled(b))
        return 0.0f;
    const std::int32_t apart = Direction8::Distance(a->GetSlot(), b->GetSlot());
    const bool headOn = a->GetAnchorPoint() == b->GetAnchorPoint() && (apart == 3 || apart == 4);
    const float r = NeedsBend() && !headOn ? kCorner : 0.0f;
    if (IsMutual())
        return r;
    // The end that does not own this joint may own one that needs more room. If this joint gives 0
    // and that one 30, the result is 30, so both corners agree. At the depth cap the joint's own r
    // stands.
    Ref<LinkEnd> other = a->GetJoint() == this ? b : a;
    Ref<LinkJoint> otherJoint = other->GetJoint();
    if (!otherJoint || otherJoint == this || depth >= kCurveLeanDepth)
        return r;
    return std::max(r, otherJoint->CornerLengthBounded(depth + 1));
}

Ref<BezierCurve> LinkJoint::BuildCurve(Ref<LinkEnd> end)
{
    return BuildCurveBounded(Ref<LinkJoint>(this), end, 0);
}

Ref<quarn::String> LinkJoint::ToString()
{
    // End 0 of link 12 joined to end 1 of link 15 reads "Joint(12.0 - 15.1)", with ", mutual"
    // before the closing bracket when both own it; a detached joint shows "none" twice.
    auto describe = [](const Ref<LinkEnd>& end) -> std::string {
        if (!end)
            return "none";
        Ref<Link> link = end->GetLink();
        return (link ? std::to_string(link->GetId()) : std::string("?")) + "." + std::to_string(end->GetIndex());
    };
    return quarn::Str("Joint(" + describe((*ends)[0]) + " - " + describe((*ends)[1]) + (IsMutual() ? ", mutual" : "") +
                      ")");
}

void LinkJoint::QuarnDescribe(quarn::ClassBuilder<LinkJoint>& quarnBuilder)
{
    QUARN_FIELD(ends);
    QUARN_FIELD(noBend);
    QUARN_FIELD(bendPoints);
    QUARN_METHOD(JoinLinks);
    QUARN_METHOD(GetEnd);
    QUARN_METHOD(SetBendAllowed);
    QUARN_METHOD(IsBendAllowed);
    QUARN_METHOD(IndexOf);
    QUARN_METHOD(GetOther);
    QUARN_METHOD(IsMutual);
    QUARN_METHOD(NeedsBend);
    QUARN_METHOD(Detach);
    QUARN_METHOD(GetCornerLength);
    QUARN_METHOD(SetSegment);
    QUARN_METHOD(GetSegment);
    QUARN_METHOD(BuildCurve);
    QUARN_METHOD(ToString, quarn::MethodFlags::Virtual);
    QUARN_METHOD(CornerLengthBounded, quarn::MethodFlags::Private);
}

}  // namespace Game

QUARN_DEFINE(Game::LinkJoint);
