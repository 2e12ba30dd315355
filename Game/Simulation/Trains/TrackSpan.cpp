/*
 * Measures, cuts and combines stretches of a link, each held as two track positions that may lack
 * a piece. Contains and NearestPosition walk the piece chain from the start piece under that
 * piece's walk limit, and both SqrDistanceTo and Split build on the position NearestPosition
 * finds. Merge compares distances along the link instead, and calls Derive for what is left of a
 * span around a cut. Split and Merge change existing spans in place, so a caller that still holds
 * one sees its ends move.
 */
#include "Game/Simulation/Trains/TrackSpan.h"

#include <algorithm>
#include <limits>

#include "Game/Shapes/Geometry2D.h"
#include "Game/Simulation/Tracks/Track.h"

namespace Game
{

using quarn::Ref;

namespace
{

// The next piece of the walk inside the same link, or null at its end (the
// chain's own neighbours cross into the next link of the line).
Ref<Track> SpanStep(const Ref<Track>& piece, bool reverse)
{
    Ref<Track> next = reverse ? piece->GetPrevious() : piece->GetNext();
    return next && next->GetLink() == piece->GetLink() ? next : nullptr;
}

float SpanDistance(const TrackPosition& position)
{
    return position.GetDistanceAlongLink();
}

// Whether a comes before b in travel order.
bool SpanBefore(float a, float b, bool reverse)
{
    // Strict both ways: equal distances count as not before, so spans that merely touch do not
    // overlap in Merge.
    return reverse ? a > b : a < b;
}

// The distance of a span's end in travel order: beyond everything while open.
float SpanEndDistance(const Ref<TrackSpan>& span, bool reverse)
{
    // Against the link's order, travel runs towards falling distances, so "beyond everything" is
    // minus infinity there: a start at 0 is before it because 0 > -infinity.
    if (span->IsOpenEnd())
        return reverse ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    return SpanDistance(span->GetEnd());
}

// The list must not be empty. Removing the head is part of how Merge consumes its inputs.
Ref<TrackSpan> TakeHead(const Ref<TrackSpan::SpanList>& list)
{
    Ref<TrackSpan> head = (*list)[0];
    list->RemoveAt(0);
    return head;
}

}  // namespace

TrackSpan::Vector2 TrackSpan::GetStartPoint()
{
    // The piece wins over startPoint when both are set; startPoint is only the fallback.
    return start.GetTrack() ? start.GetPoint() : startPoint;
}

TrackSpan::Vector2 TrackSpan::GetEndPoint()
{
    return end.GetTrack() ? end.GetPoint() : endPoint;
}

float TrackSpan::GetLength()
{
    if (openEnd)
        return -1.0f;
    return (GetEndPoint() - GetStartPoint()).get_magnitude();
}

TrackSpan::Vector2 TrackSpan::GetMidpoint()
{
    if (openEnd)
        return GetStartPoint();
    return (GetStartPoint() + GetEndPoint()) * 0.5f;
}

// Finds the piece by walking GetNext from the start piece, then checks the offset on the two
// boundary pieces. Both ends are inclusive. With a start at 10 on the first piece and an end at 5
// on a later one, 10 on the first is inside, 8 on it is not, and 6 on the last is not. A span
// whose start has no piece contains nothing.
bool TrackSpan::Contains(Ref<Track> track, float offset)
{
    Ref<Track> piece = start.GetTrack();
    const std::int32_t limit = piece ? piece->GetWalkLimit() : 0;
    bool met = false;
    for (std::int32_t steps = 0; piece && steps <= limit; ++steps)
    {
        if (piece == track)
        {
            met = true;
            break;
        }
        // Tested after the match, so the end piece itself still counts. Without an end piece the
        // walk goes on to the end of the chain or the limit.
        if (end.GetTrack() == piece)
            break;
        piece = piece->GetNext();
    }
    if (!met)
        return false;
    if (track == start.GetTrack() && offset < start.Offset)
        return false;
    // Without an end piece there is no upper bound to check.
    if (end.GetTrack() && track == end.GetTrack() && offset > end.Offset)
        return false;
    return true;
}

TrackPosition TrackSpan::NearestPosition(bool reverse, Vector2 point)
{
    TrackPosition best;
    float bestDistance = std::numeric_limits<float>::infinity();
    Ref<Track> piece = start.GetTrack();
    const std::int32_t limit = piece ? piece->GetWalkLimit() : 0;
    for (std::int32_t steps = 0; piece && steps <= limit; ++steps)
    {
        Segment2D segment = piece->GetSegment();
        // The parameter times the segment's length gives an offset on the piece, the unit the
        // clamps below and TrackPosition use.
        float e = Geometry2D::ClosestPointParameter(segment, point) * segment.GetLength();
        // The start is the lower bound going forward and the upper bound in reverse. On a single
        // piece, a forward span 10 to 30 turns 40 into 30; the reverse span 30 to 10 also gives
        // 30, this time from the start's bound.
        if (piece == start.GetTrack())
            e = reverse ? std::min(e, start.Offset) : std::max(e, start.Offset);
        if (piece == end.GetTrack())
            e = reverse ? std::max(e, end.Offset) : std::min(e, end.Offset);
        const float distance = (segment.PointAt(e) - point).get_sqrMagnitude();
        // The strict comparison keeps the earlier piece on a tie, such as at a joint two pieces
        // share.
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = TrackPosition(piece, e);
        }
        if (piece == end.GetTrack())
            break;
        piece = SpanStep(piece, reverse);
    }
    return best;
}

float TrackSpan::SqrDistanceTo(bool reverse, Vector2 point)
{
    TrackPosition nearest = NearestPosition(reverse, point);
    // Infinity makes a span without a start piece lose every comparison for the nearest one.
    if (!nearest.GetTrack())
        return std::numeric_limits<float>::infinity();
    return (nearest.GetPoint() - point).get_sqrMagnitude();
}

Ref<TrackSpan> TrackSpan::Split(bool reverse, Vector2 point)
{
    TrackPosition cut = NearestPosition(reverse, point);
    // No position found is treated like a cut at the start: the span comes back unchanged. This
    // test precedes the end test, so a closed span of zero length also returns itself.
    if (!cut.GetTrack() || cut == start)
        return Ref<TrackSpan>(this);
    if (!openEnd && cut == end)
        return nullptr;
    auto second = quarn::New<TrackSpan>();
    second->SetStartPosition(cut);
    if (openEnd)
        second->SetEndPoint(endPoint.x, endPoint.y);
    else
        second->SetEndPosition(end);
    // Both setters above close the new span, so the flag has to be copied after them or an open
    // span would lose its openness.
    second->openEnd = openEnd;
    second->isCrossing = isCrossing;
    second->passesStation = passesStation;
    // Comes last because the new span has just taken its end from this one; this call overwrites
    // that end and closes the span.
    SetEndPosition(cut);
    return second;
}

Ref<TrackSpan> TrackSpan::Derive(Ref<TrackSpan> source, TrackPosition from, TrackPosition to)
{
    if (!from.GetTrack())
        from = source->GetStart();
    if (!to.GetTrack() && !source->IsOpenEnd())
        to = source->GetEnd();
    auto span = quarn::New<TrackSpan>();
    span->SetStartPosition(from);
    // Only an open source leaves the end missing here, and the new span then stays open as it was
    // constructed.
    if (!to.GetTrack())
        return span;
    if (from == to)
        return nullptr;
    span->SetEndPosition(to);
    return span;
}

// Takes the span that starts first as p and resolves it against the heads of the other list until
// p ends before the next one or is used up. The result holds the input span objects themselves,
// some with moved ends, besides new ones from Derive. Both lists must already be in travel order.
Ref<TrackSpan::SpanList> TrackSpan::Merge(Ref<SpanList> first, Ref<SpanList> second, bool reverse)
{
    auto result = quarn::New<SpanList>();
    for (;;)
    {
        if (first->Count() == 0 || second->Count() == 0)
        {
            Ref<SpanList> rest = first->Count() == 0 ? second : first;
            // With one list empty nothing can overlap any more, so the remainder is appended
            // unchanged.
            for (Ref<TrackSpan> span : *rest)
                result->Add(span);
            rest->Clear();
            return result;
        }
        const bool firstLeads =
            SpanBefore(SpanDistance((*first)[0]->GetStart()), SpanDistance((*second)[0]->GetStart()), reverse);
        Ref<SpanList> others = firstLeads ? second : first;
        Ref<TrackSpan> p = TakeHead(firstLeads ? first : second);
        bool restart = false;
        while (others->Count() > 0)
        {
            Ref<TrackSpan> d = (*others)[0];
            const float dStart = SpanDistance(d->GetStart());
            // d starts at or past p's end, so p is finished and is added after the loop.
            if (!p->IsOpenEnd() && !SpanBefore(dStart, SpanEndDistance(p, reverse), reverse))
                break;
            // d lies wholly inside p. An open p takes in every later d, even an open one; a closed
            // p never holds an open d.
            if (p->IsOpenEnd() ||
                (!d->IsOpenEnd() && !SpanBefore(SpanEndDistance(p, reverse), SpanEndDistance(d, reverse), reverse)))
            {
                others->RemoveAt(0);
                // A crossing swallows whatever lies inside it, and a d that is no crossing is
                // dropped too; only a crossing inside a non-crossing goes on to the cut below.
                if (p->IsCrossing() || !d->IsCrossing())
                    continue;
                // A crossing inside a stretch of another kind cuts it in two.
                if (Ref<TrackSpan> before = Derive(p, TrackPosition(), d->GetStart()))
                    result->Add(before);
                if (p->PassesStation())
                    d->SetPassesStation(true);
                result->Add(d);
                // A pass-by 0 to 100 with a crossing 40 to 60 gives 0 to 40, then the crossing,
                // and p goes on as 60 to 100 against the next d. Nothing remains if d is open or
                // ends exactly where p does.
                p = d->IsOpenEnd() ? nullptr : Derive(p, d->GetEnd(), TrackPosition());
                if (!p)
                {
                    restart = true;
                    break;
                }
                continue;
            }
            // d begins inside p and runs on past it.
            if (p->IsCrossing() != d->IsCrossing() || p->PassesStation() != d->PassesStation())
            {
                // The crossing keeps its full length. A plain p 0 to 50 and a crossing d 30 to 80
                // give 0 to 30 and 30 to 80; with the kinds swapped they give 0 to 50 and 50 to
                // 80. Here d stays in its list for the next round.
                if (!p->IsCrossing())
                {
                    p->SetEndPosition(d->GetStart());
                    result->Add(p);
                }
                else
                {
                    result->Add(p);
                    d->SetStartPosition(p->GetEnd());
                }
            }
            else
            {
                // Equal flags join into one span: 0 to 50 and 30 to 80 become d as 0 to 80, and p
                // is dropped without being added.
                d->SetStartPosition(p->GetStart());
            }
            restart = true;
            break;
        }
        // On a restart p was already added, used up or absorbed into d, so adding it here would
        // duplicate it.
        if (!restart)
            result->Add(p);
    }
}

void TrackSpan::QuarnDescribe(quarn::ClassBuilder<TrackSpan>& quarnBuilder)
{
    QUARN_FIELD(startPoint);
    QUARN_FIELD(start);
    QUARN_FIELD(endPoint);
    QUARN_FIELD(end);
    QUARN_FIELD(openEnd);
    QUARN_FIELD(active);
    QUARN_FIELD(isCrossing);
    QUARN_FIELD(passesStation);
    QUARN_METHOD(SetStart);
    QUARN_METHOD(SetEnd);
    QUARN_METHOD(SetStartPosition);
    QUARN_METHOD(SetEndPosition);
    QUARN_METHOD(GetStart);
    QUARN_METHOD(GetEnd);
    QUARN_METHOD(GetStartPoint);
    QUARN_METHOD(GetEndPoint);
    QUARN_METHOD(SetStartPoint);
    QUARN_METHOD(SetEndPoint);
    QUARN_METHOD(IsOpenEnd);
    QUARN_METHOD(IsActive);
    QUARN_METHOD(SetActive);
    QUARN_METHOD(IsCrossing);
    QUARN_METHOD(SetCrossing);
    QUARN_METHOD(PassesStation);
    QUARN_METHOD(SetPassesStation);
    QUARN_METHOD(GetLength);
    QUARN_METHOD(GetMidpoint);
    QUARN_METHOD(Contains);
    QUARN_METHOD(NearestPosition);
    QUARN_METHOD(SqrDistanceTo);
    QUARN_METHOD(Split);
    QUARN_METHOD(Derive);
    QUARN_METHOD(Merge);
}

}  // namespace Game

QUARN_DEFINE(Game::TrackSpan);
