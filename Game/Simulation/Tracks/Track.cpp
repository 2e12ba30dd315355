/*
 * Joins the straight pieces of neighbouring links into one chain that can be walked along a line.
 * Inside a link the stored neighbours are followed; at its first or last piece GetNext and
 * GetPrevious ask the link for the adjoining one and choose a piece there, afresh on each call.
 * The bounded variants put a test of the joint before that crossing, and Walk repeats the
 * unbounded step while it uses up a distance. Every crossing depends on the link's first and last
 * pieces matching the stored chain.
 */
#include "Game/Simulation/Tracks/Track.h"

#include <algorithm>
#include <string>

#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Links/LinkJoint.h"
#include "Game/Simulation/Map/LineEndLink.h"

namespace Game
{

using quarn::Ref;

namespace
{

// The engine's vector equality: closer than 1e-5.
bool SamePoint(OmbraEngine::Vector2 a, OmbraEngine::Vector2 b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    // Comparing squares saves a root: 0.000006 apart on both axes gives 7.2e-11 and matches,
    // 0.00002 on one axis gives 4e-10 and does not.
    return dx * dx + dy * dy < 1e-10f;
}

// Whether the joint at `end` is held by both its ends: the neighbour's
// pieces then continue this link's without a search.
bool JointHeldByBoth(const Ref<LinkEnd>& end)
{
    Ref<LinkJoint> joint = end->GetJoint();
    return joint && joint->IsMutual();
}

// Whether a train may run smoothly through the joint at `end`.
bool JointIsSmooth(const Ref<LinkEnd>& end)
{
    Ref<LinkJoint> joint = end->GetJoint();
    return joint && joint->NeedsBend();
}

}  // namespace

// Ids must stay above 0, as DirectedTrack negates them to tell the two directions apart.
Track::Track(Ref<Link> owner, bool curve, float x0, float y0, float x1, float y1)
    : link(owner), segment(x0, y0, x1, y1), id(nextId++), flag(curve)
{
}

void Track::ClearNeighbours()
{
    previous = nullptr;
    next = nullptr;
}

Ref<Track> Track::GetNext()
{
    if (next)
        return next;
    // Only the link's last piece may cross the joint; a middle piece whose neighbours were cleared
    // ends the chain here instead of jumping to the next link.
    if (link->GetLastTrack() != this)
        return nullptr;
    Ref<Link> following = link->NextLink();
    if (!following)
        return nullptr;
    if (!JointHeldByBoth(link->GetEnd1()))
    {
        const OmbraEngine::Vector2 end = segment.GetEnd();
        // Follows the stored next, not GetNext, so the search ends with that link. If no piece
        // starts at this end point, the link's first piece is used.
        for (Ref<Track> piece = following->GetFirstTrack(); piece; piece = piece->next)
            if (SamePoint(piece->segment.GetStart(), end))
                return piece;
    }
    return following->GetFirstTrack();
}

Ref<Track> Track::GetPrevious()
{
    if (previous)
        return previous;
    if (link->GetFirstTrack() != this)
        return nullptr;
    Ref<Link> before = link->PrevLink();
    if (!before)
        return nullptr;
    if (!JointHeldByBoth(link->GetEnd0()))
    {
        const OmbraEngine::Vector2 start = segment.GetStart();
        // The mirror of GetNext: starts at the piece nearest the joint and works back, matching
        // ends against this start.
        for (Ref<Track> piece = before->GetLastTrack(); piece; piece = piece->previous)
            if (SamePoint(piece->segment.GetEnd(), start))
                return piece;
    }
    return before->GetLastTrack();
}

Ref<Track> Track::GetNextBounded()
{
    if (next)
        return next;
    // An end without a joint does not count as smooth, so a bounded walk stops there too.
    if (link->GetLastTrack() == this && JointIsSmooth(link->GetEnd1()))
        return GetNext();
    return nullptr;
}

Ref<Track> Track::GetPreviousBounded()
{
    if (previous)
        return previous;
    if (link->GetFirstTrack() == this && JointIsSmooth(link->GetEnd0()))
        return GetPrevious();
    return nullptr;
}

std::int32_t Track::GetWalkLimit()
{
    Ref<TransitLine> line = link ? link->GetLine() : nullptr;
    if (!line)
        return link ? std::max(1, link->GetTrackCount()) : 1;
    // Links of 12 and 8 pieces with end caps of 3 and 2 add up to 25, and the limit returned is
    // 26.
    std::int32_t count = 0;
    for (Ref<Link> each : *line->links)
        count += each->GetTrackCount();
    for (std::int32_t i = 0; i < line->caps->Length(); ++i)
        if (Ref<LineEndLink> cap = line->GetCap(i))
            count += cap->GetTrackCount();
    // A link not (or no longer) in its line's list still walks its own.
    return std::max(count, link->GetTrackCount()) + 1;
}

Ref<Track> Track::Walk(float& distance)
{
    Ref<Track> piece(this);
    WalkBound bound(this, 1, 0);
    if (distance < 0.0f)
    {
        for (std::int32_t steps = 0; bound.Allows(steps); ++steps)
        {
            Ref<Track> before = piece->GetPrevious();
            if (!before)
                return nullptr;
            piece = before;
            // From -15 with pieces of 10 and then 8 behind, the distance becomes -5, then 3:
            // offset 3 on the second piece back.
            distance += piece->GetLength();
            if (distance >= 0.0f)
                return piece;
        }
        return nullptr;
    }
    for (std::int32_t steps = 0;; ++steps)
    {
        const float length = piece->GetLength();
        // A distance equal to the length stays on this piece, so the exact end of the line is
        // reached without needing a next piece.
        if (length >= distance)
            break;
        if (!bound.Allows(steps))
            return nullptr;
        // Taken off before the neighbour is looked up, so at the line's end the remainder is the
        // overshoot past the last piece. TrackPosition::Advance relies on this.
        distance -= length;
        Ref<Track> after = piece->GetNext();
        if (!after)
            return nullptr;
        piece = after;
    }
    return piece;
}

Ref<quarn::String> Track::ToString()
{
    const OmbraEngine::Vector2 a = segment.GetStart();
    const OmbraEngine::Vector2 b = segment.GetEnd();
    return quarn::Str("Track " + std::to_string(id) + " (" + std::to_string(a.x) + ", " + std::to_string(a.y) +
                      ") -> (" + std::to_string(b.x) + ", " + std::to_string(b.y) + ")");
}

void Track::QuarnDescribe(quarn::ClassBuilder<Track>& quarnBuilder)
{
    QUARN_STATIC_FIELD(nextId);
    QUARN_FIELD(link);
    QUARN_FIELD(segment);
    QUARN_FIELD(previous);
    QUARN_FIELD(next);
    QUARN_FIELD(startLinkEnd);
    QUARN_FIELD(endLinkEnd);
    QUARN_FIELD(id);
    QUARN_FIELD(flag);
    QUARN_METHOD(GetLink);
    QUARN_METHOD(GetSegment);
    QUARN_METHOD(GetLength);
    QUARN_METHOD(GetId);
    QUARN_METHOD(GetFlag);
    QUARN_METHOD(SetFlag);
    QUARN_METHOD(SetPrevious);
    QUARN_METHOD(SetNext);
    QUARN_METHOD(GetStartLinkEnd);
    QUARN_METHOD(SetStartLinkEnd);
    QUARN_METHOD(GetEndLinkEnd);
    QUARN_METHOD(SetEndLinkEnd);
    QUARN_METHOD(ClearNeighbours);
    QUARN_METHOD(GetNext);
    QUARN_METHOD(GetPrevious);
    QUARN_METHOD(GetNextBounded);
    QUARN_METHOD(GetPreviousBounded);
    QUARN_METHOD(GetWalkLimit);
    QUARN_METHOD(ResetIds);
    QUARN_METHOD(ToString, quarn::MethodFlags::Virtual);
}

}  // namespace Game

QUARN_DEFINE(Game::Track);
