// Link: the drawing of a link. Its path is cut into sections in travel order
// (the water crossing, the stretches past stations it does not serve, plain
// stretches between them, and a cut at a problem spot of a dragged link),
// and the view strokes each section in its style.

#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Links/LinkReport.h"
#include "Game/Network/Links/LinkView.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Geometry/PointPath.h"
#include "Game/Simulation/Tracks/Track.h"
#include "Game/Simulation/Trains/TrackSpan.h"

namespace Game
{

using quarn::Ref;
using SpanList = quarn::List<Ref<TrackSpan>>;

namespace
{

// A Dangling link shorter than this is drawn as one straight piece.
constexpr float kShortDanglingChord = 30.0f;

// Travel runs from end 0 when it is at a station, else from end 1.
bool RunsForward(Link& link)
{
    // Only end 0 is looked at, so a link with neither end at a station also counts as running from
    // end 1.
    return bool(link.GetEnd0()->GetStation());
}

// Needs at least one track, because the last one is asked for its length; the callers in this file
// test GetFirstTrack before they come here. Distances grow from the first track's start, so
// backward travel begins at the full length of the last track.
TrackPosition TravelStart(Link& link, bool forward)
{
    if (forward)
        return TrackPosition(link.GetFirstTrack(), 0.0f);
    Ref<Track> last = link.GetLastTrack();
    return TrackPosition(last, last->GetLength());
}

TrackPosition TravelEnd(Link& link, bool forward)
{
    // Where one direction ends the other begins: forward travel ends at the last track's full
    // length, backward travel at distance 0 of the first track.
    return TravelStart(link, !forward);
}

Ref<TrackSpan> PlainSpan(const TrackPosition& from, const TrackPosition& to)
{
    auto span = quarn::New<TrackSpan>();
    span->SetStartPosition(from);
    span->SetEndPosition(to);
    return span;
}

// Gives -1 for a track that is not in the link, which SpanPath tests for before it walks.
std::int32_t IndexOfTrack(Link& link, const Ref<Track>& track)
{
    for (std::int32_t i = 0; i < link.GetTrackCount(); ++i)
        if (link.GetTrack(i) == track)
            return i;
    return -1;
}

// Compares with the last point only, and exactly. A section that ends right on a track joint would
// otherwise get that point twice; a path that returns to an earlier point still keeps both visits.
void AddDistinct(const Ref<PointPath>& path, OmbraEngine::Vector2 point)
{
    const std::int32_t count = path->get_Count();
    if (count > 0 && path->GetPoint(count - 1) == point)
        return;
    path->AddPoint(point.x, point.y);
}

// The section's points: its start, the far point of every track from its
// start track up to its end track, and its end.
Ref<PointPath> SpanPath(Link& link, const Ref<TrackSpan>& span, bool forward)
{
    auto path = quarn::New<PointPath>(false);
    const OmbraEngine::Vector2 first = span->GetStartPoint();
    path->AddPoint(first.x, first.y);
    const std::int32_t from = IndexOfTrack(link, span->GetStart().GetTrack());
    const std::int32_t to = IndexOfTrack(link, span->GetEnd().GetTrack());
    // If either track is not in the link, the walk is left out and the path is the straight line
    // from start to end.
    if (from >= 0 && to >= 0)
    {
        const std::int32_t step = forward ? 1 : -1;
        // The end track's own far point is left out, because the section stops somewhere on that
        // track. Forward from track 0 to track 2 this adds the ends of tracks 0 and 1; backward
        // from 2 to 0 it adds the starts of 2 and 1. The index bounds stop the walk when the end
        // track lies behind the start track in travel order.
        for (std::int32_t i = from; i != to && i >= 0 && i < link.GetTrackCount(); i += step)
        {
            Segment2D segment = link.GetTrack(i)->GetSegment();
            AddDistinct(path, forward ? segment.GetEnd() : segment.GetStart());
        }
    }
    AddDistinct(path, span->GetEndPoint());
    return path;
}

}  // namespace

// A null result means there is nothing special along the link, and Redraw then draws it as one
// path. Otherwise the special spans are laid out in travel order and the gaps around them filled
// with plain ones.
Ref<SpanList> Link::ComputeSections()
{
    Ref<Track> first = GetFirstTrack();
    Ref<Track> last = GetLastTrack();
    if (!first)
        return nullptr;
    const bool forward = RunsForward(*this);
    Ref<WorldController> world = GetWorld();
    Ref<TrackSpan> crossing = world->CreateCrossing(first, last, !forward);
    Ref<SpanList> detours = kind != LinkKind::Dangling ? world->CollectStationDetours(first, last, !forward) : nullptr;
    Ref<SpanList> specials;
    if (crossing)
    {
        specials = quarn::New<SpanList>();
        specials->Add(crossing);
        if (detours)
            specials = TrackSpan::Merge(specials, detours, !forward);
    }
    else
    {
        // Without a crossing the detours serve as they are, and the list may be null, hence the
        // test below.
        specials = detours;
    }
    if (!specials || specials->Count() == 0)
        return nullptr;

    const TrackPosition begin = TravelStart(*this, forward);
    const TrackPosition finish = TravelEnd(*this, forward);
    auto sections = quarn::New<SpanList>();
    if ((*specials)[0]->GetStart() != begin)
        sections->Add(PlainSpan(begin, (*specials)[0]->GetStart()));
    const std::int32_t count = specials->Count();
    for (std::int32_t i = 0; i < count; ++i)
    {
        Ref<TrackSpan> special = (*specials)[i];
        // An open span is closed at the end of travel, so nothing is left to fill behind it and
        // the filler step is skipped.
        if (special->IsOpenEnd())
        {
            special->SetEndPosition(finish);
            sections->Add(special);
            continue;
        }
        sections->Add(special);
        // The gap runs to the next special span or to the end of travel. With specials at 20-40
        // and 60-80 on a link of length 100, the sections become 0-20, 20-40, 40-60, 60-80 and
        // 80-100. Spans that touch get no filler between them.
        const TrackPosition next = i + 1 < count ? (*specials)[i + 1]->GetStart() : finish;
        if (next != special->GetEnd())
            sections->Add(PlainSpan(special->GetEnd(), next));
    }
    return sections;
}

Ref<SpanList> Link::ComputeDrawSections()
{
    Ref<SpanList> sections = ComputeSections();
    Ref<LinkReport> spot = FindReportOfType(quarn::TypeOf<SpotReport>());
    // Only an active report is found here, so a dismissed spot no longer cuts the link.
    if (!spot || !GetFirstTrack())
        return sections;
    const bool forward = RunsForward(*this);
    // The cut needs a section to work on, so a link without special spans becomes one plain
    // section from end to end.
    if (!sections)
    {
        sections = quarn::New<SpanList>();
        sections->Add(PlainSpan(TravelStart(*this, forward), TravelEnd(*this, forward)));
    }
    const OmbraEngine::Vector2 point = spot->GetPoint();
    std::int32_t nearest = 0;
    float best = (*sections)[0]->SqrDistanceTo(!forward, point);
    for (std::int32_t i = 1; i < sections->Count(); ++i)
    {
        const float distance = (*sections)[i]->SqrDistanceTo(!forward, point);
        // The strict comparison lets the earlier section in travel order win a tie, as at the
        // joint of two sections.
        if (distance < best)
        {
            best = distance;
            nearest = i;
        }
    }
    Ref<TrackSpan> cut = (*sections)[nearest];
    Ref<TrackSpan> after = cut->Split(!forward, point);
    // Cut at the section's start: the section itself lies after the point.
    std::int32_t faded = nearest + 1;
    // With four sections and nearest at 1, a cut at that section's start fades 1 to 3. A new rear
    // part goes in at 2, and 2 to 4 fade. If Split gives null, section 1 stays whole and only 2
    // and 3 fade.
    if (after == cut)
        faded = nearest;
    else if (after)
        sections->Insert(nearest + 1, after);
    for (std::int32_t i = faded; i < sections->Count(); ++i)
        (*sections)[i]->SetActive(false);
    return sections;
}

// Also repairs the tracks' neighbour links and sums the length afresh, so it has to run after the
// track list changes, even when no sections are wanted.
void Link::Redraw(bool withSections)
{
    const std::int32_t count = tracks->Count();
    length = 0.0f;
    for (std::int32_t i = 0; i < count; ++i)
    {
        Ref<Track> piece = (*tracks)[i];
        if (i > 0)
            piece->SetPrevious((*tracks)[i - 1]);
        if (i < count - 1)
            piece->SetNext((*tracks)[i + 1]);
        length += piece->GetLength();
    }
    // Cleared before the test for an empty link, so that a link which has lost its tracks leaves
    // no old stroke or label point behind.
    view->ClearSections();
    hasLabelPoint = false;
    needsRedraw = false;
    if (count == 0)
        return;
    const bool coloured = line && line->GetIndex() >= 0;

    // This short form is drawn solid whatever the line's index is, and without sections, so it
    // never sets a label point.
    if (kind == LinkKind::Dangling && GetChordLength() < kShortDanglingChord)
    {
        auto path = quarn::New<PointPath>(false);
        const OmbraEngine::Vector2 a = GetFirstTrack()->GetSegment().GetStart();
        const OmbraEngine::Vector2 b = GetLastTrack()->GetSegment().GetEnd();
        path->AddPoint(a.x, a.y);
        path->AddPoint(b.x, b.y);
        view->AddSection(path, true, false, false);
        return;
    }

    Ref<SpanList> sections = withSections ? ComputeDrawSections() : nullptr;
    if (sections)
    {
        const bool forward = RunsForward(*this);
        const bool crossingRefused = HasReportOfType(quarn::TypeOf<CrossingReport>());
        bool beforeRefusedWater = true;
        for (Ref<TrackSpan> section : *sections)
        {
            if (section->GetLength() <= 0.0f)
                continue;
            if (section->IsCrossing())
            {
                hasLabelPoint = true;
                labelPoint = section->GetMidpoint();
                // The flag falls before the crossing itself is added: with plain, water, plain and
                // a refused crossing, only the first section can be solid.
                if (crossingRefused)
                    beforeRefusedWater = false;
            }
            Ref<PointPath> path = SpanPath(*this, section, forward);
            // Equal points were merged in SpanPath, so a single remaining point leaves no line to
            // stroke.
            if (path->get_Count() < 2)
                continue;
            view->AddSection(path, beforeRefusedWater && section->IsActive() && coloured, section->IsCrossing(),
                             section->PassesStation());
        }
        return;
    }

    auto path = quarn::New<PointPath>(false);
    const OmbraEngine::Vector2 a = GetFirstTrack()->GetSegment().GetStart();
    path->AddPoint(a.x, a.y);
    for (Ref<Track> piece : *tracks)
    {
        const OmbraEngine::Vector2 b = piece->GetSegment().GetEnd();
        path->AddPoint(b.x, b.y);
    }
    view->AddSection(path, coloured, false, false);
}

}  // namespace Game
