#pragma once
// LinkJoint: holds two ends of consecutive links of a line together at a
// station; the joints make a line's chain. A joint is the own joint of at
// least one of its ends; the other end holds it as its own joint too (a
// mutual joint) or as a secondary joint (the end of a built link that an end
// cap or a link of the current edit was joined to).
//
// Contract:
// - A new joint is known to neither end: the caller hands it to them
//   (LinkEnd::SetJoint, AddSecondaryJoint or AttachJoint). JoinLinks makes
//   and hands out the joint of two links that meet at a station.
// - Detach makes both ends forget the joint and clears both entries.
// - The curve geometry: each end has a cut segment (SetSegment, set by the
//   link's layout; empty until then), from which BuildCurve makes the
//   Bézier curve a train follows through the station.
// - The end list has two entries; `ends` out of range raises
//   IndexOutOfRangeException.
// Main thread only.

#include <cstdint>

#include "Game/Foundation/Segment2D.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class BezierCurve;
class Link;
class LinkEnd;

class LinkJoint final : public quarn::Object
{
public:
    using EndArray = quarn::Array<quarn::Ref<LinkEnd>>;

    quarn::Ref<EndArray> ends;
    bool noBend = false;
    quarn::Ref<quarn::Array<Segment2D>> bendPoints;

    LinkJoint(quarn::Ref<LinkEnd> endA, quarn::Ref<LinkEnd> endB);

    // Joins two links that meet at a station: end 0 of linkA with end 1 of
    // linkB, else end 1 of linkA with end 0 of linkB, at a shared station.
    // A Built linkA keeps the joint as a secondary joint of a Dangling or
    // Pending linkB's; likewise the other way round; otherwise the joint is
    // both ends' own. False, and no joint, when they share no station.
    static bool JoinLinks(quarn::Ref<Link> linkA, quarn::Ref<Link> linkB);

    quarn::Ref<LinkEnd> GetEnd(std::int32_t i) { return (*ends)[i]; }
    void SetBendAllowed(bool allowed) { noBend = !allowed; }
    bool IsBendAllowed() { return !noBend; }
    // 0, 1 or -1.
    std::int32_t IndexOf(quarn::Ref<LinkEnd> end);
    // The entry other than `end`; null when `end` is not in the joint.
    quarn::Ref<LinkEnd> GetOther(quarn::Ref<LinkEnd> end);
    // The joint is the own joint of both ends.
    bool IsMutual();
    // The line turns at the joint by more than one step of the eight
    // directions (never with noBend).
    bool NeedsBend();
    void Detach();

    // How far from the station each joined link's own tracks stop short,
    // leaving room for the joint's curve: 30 where two Built or Retired
    // links turn by more than one step (0 where they meet head on at one
    // point), at least the corner of the joint the other end owns.
    float GetCornerLength();

    // The cut segment stored for an end; empty for an end not in the joint.
    void SetSegment(quarn::Ref<LinkEnd> end, Segment2D segment);
    Segment2D GetSegment(quarn::Ref<LinkEnd> end);
    // The curve through the joint as seen from `end`; null while a cut
    // segment is empty or when `end` is not in the joint.
    quarn::Ref<BezierCurve> BuildCurve(quarn::Ref<LinkEnd> end);

    quarn::Ref<quarn::String> ToString() override;

    // Described in LinkJoint.cpp.
    QUARN_CLASS("Game", LinkJoint, quarn::Object);

private:
    float CornerLengthBounded(std::int32_t depth);
};

}  // namespace Game
