// WorldController: the world's lines as the routing of links sees them
// (where a path crosses them) and the map's water outline (the map's water
// BarrierIndex; a map without one has no water).

#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Links/LinkPath.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Services/Gameplay/BarrierIndex.h"
#include "Game/Simulation/Tracks/Track.h"
#include "Game/Simulation/Trains/TrackSpan.h"

namespace Game
{

using quarn::Ref;

namespace
{

Ref<BarrierIndex> WaterOf(const Ref<MapDefinition>& map)
{
    return map ? map->GetWater() : nullptr;
}

// A crossing of the water shorter than this is no crossing to draw.
constexpr float kShortestCrossing = 12.0f;

}  // namespace

Ref<TransitLine> WorldController::FindLineByColour(std::int32_t slot)
{
    for (const Ref<TransitLine>& line : *lines)
        if (!line->IsRetiring() && line->GetColorSlot() == slot)
            return line;
    return nullptr;
}

std::int32_t WorldController::PickLineColour(std::int32_t preferred)
{
    // In a game, a line colour is free only while the stock holds a line.
    if (game && g_GameControllerHooks.GetStock(game, TransitLine::kLineItem) < 1)
        return preferred;
    const std::int32_t count = GetLineColourCount();
    std::int32_t first = -1;
    bool preferredFree = false;
    for (std::int32_t slot = 0; slot < count; ++slot)
    {
        if (FindLineByColour(slot))
            continue;
        if (first == -1)
            first = slot;
        preferredFree = preferredFree || slot == preferred;
    }
    if (first == -1 || preferredFree)
        return preferred;
    return first;
}

Ref<TransitLine> WorldController::CreateLine(Ref<Station> firstStation, std::int32_t preferredColour, bool byPlayer)
{
    std::int32_t slot = PickLineColour(preferredColour);
    // The colour is used only when the stock grants the line.
    if (slot != -1 && game && !g_GameControllerHooks.TakeStock(game, TransitLine::kLineItem))
        slot = -1;
    auto line = quarn::New<TransitLine>(Ref<WorldController>(this), slot, firstStation, byPlayer);
    lines->Add(line);
    return line;
}

void WorldController::RemoveLine(Ref<TransitLine> line)
{
    lines->Remove(line);
    line->Destroy();
}

void WorldController::NotifyLineChanged(Ref<TransitLine> line)
{
    if (game)
        g_GameControllerHooks.LineChanged(game, line);
}

void WorldController::NotifyLineEndChanged(Ref<TransitLine> line)
{
    if (game)
        g_GameControllerHooks.LineEndChanged(game, line);
}

void WorldController::NotifyLineRemoved(Ref<TransitLine> line)
{
    if (game)
        g_GameControllerHooks.LineRemoved(game, line);
}

bool WorldController::TryGetLinePoint(Vector2& point)
{
    for (const Ref<TransitLine>& line : *lines)
        if (line->FindLinePoint(point))
            return true;
    point = Vector2(0.0f, 0.0f);
    return false;
}

bool WorldController::IsAudible()
{
    if (!soundEnabled)
        return false;
    return !game || g_GameControllerHooks.IsAudible(game);
}

Ref<WorldController::PointList> WorldController::CollectLineCandidates(Ref<LinkPath> path)
{
    candidateBuffer->Clear();
    for (Ref<TransitLine> line : *lines)
        line->CountCrossings(path, candidateBuffer);
    return candidateBuffer;
}

std::int32_t WorldController::GetZoneAt(float x, float y)
{
    Ref<BarrierIndex> water = WaterOf(map);
    return water && water->ContainsPoint(x, y) ? 1 : 0;
}

bool WorldController::IsOverWater(Ref<LinkPath> path)
{
    Ref<BarrierIndex> water = WaterOf(map);
    return water && water->Crosses(path);
}

bool WorldController::FindWaterCrossing(Ref<LinkPath> path, bool fromEnd, Vector2& point)
{
    point = Vector2(0.0f, 0.0f);
    Ref<BarrierIndex> water = WaterOf(map);
    return water && water->FirstCrossingPoint(path, fromEnd, point);
}

Ref<TrackSpan> WorldController::CreateCrossing(Ref<Track> first, Ref<Track> last, bool backward)
{
    Ref<BarrierIndex> water = WaterOf(map);
    Ref<BarrierIndex::PositionList> points = water ? water->CrossingsAlongTracks(first, last) : nullptr;
    if (!points || points->Count() == 0)
        return nullptr;
    const std::int32_t count = points->Count();
    auto span = quarn::New<TrackSpan>();
    span->SetCrossing(true);
    span->SetStartPosition(backward ? (*points)[count - 1] : (*points)[0]);
    if (count % 2 == 1)
        return span;
    span->SetEndPosition(backward ? (*points)[0] : (*points)[count - 1]);
    return span->GetLength() < kShortestCrossing ? nullptr : span;
}

Ref<WorldController::SpanList> WorldController::CollectStationDetours(Ref<Track> first, Ref<Track> last, bool backward)
{
    Ref<Link> link = first->GetLink();
    Ref<TransitLine> line = link->GetLine();
    Ref<Station> end0 = link->GetEnd0()->GetStation();
    Ref<Station> end1 = link->GetEnd1()->GetStation();
    Ref<SpanList> merged;
    for (Ref<Station> station : *stations)
    {
        if (!station->HasAppeared() || station == end0 || station == end1 || (line && station->ServesLine(line)))
            continue;
        Ref<SpanList> spans = Station::FindPassBySpans(station, first, last, backward);
        if (!spans || spans->Count() == 0)
            continue;
        merged = merged ? TrackSpan::Merge(merged, spans, backward) : spans;
    }
    return merged;
}

}  // namespace Game
