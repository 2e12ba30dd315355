#include "Game/App/Hints/MapTips.h"

#include <cmath>

#include "Game/App/Hints/HintNode.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Links/LinkKind.h"
#include "Game/Network/Links/LinkPath.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Scene2D/Framework/ApplicationHooks.h"
#include "Game/Scene2D/Nodes/NodeTweens.h"
#include "Game/Simulation/Tracks/Track.h"

namespace Game
{

using OmbraEngine::Vector2;
using quarn::Ref;

namespace
{

float MapTipDistance(Vector2 a, Vector2 b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Whether a straight trial link between the two stations is one the player
// could build: water blocks it unless the game's stock holds a crossing.
bool MapTipTrialBlocked(const Ref<WorldController>& world, const Ref<Station>& from, const Ref<Station>& to)
{
    auto path = quarn::New<LinkPath>(nullptr);
    path->SetPreview(from, to);
    if (!world->IsOverWater(path))
        return false;
    Ref<quarn::Object> game = world->GetGame();
    return !game || g_GameControllerHooks.GetStock(game, Link::kCrossingKind) < 1;
}

}  // namespace

void MapTip::QuarnDescribe(quarn::ClassBuilder<MapTip>& quarnBuilder)
{
    QUARN_FIELD(target);
    QUARN_METHOD(ShowLabel, quarn::MethodFlags::Virtual);
    QUARN_METHOD(Tick);
    QUARN_METHOD(Hide);
    QUARN_METHOD(GetTarget);
}

void StationEventTip::QuarnDescribe(quarn::ClassBuilder<StationEventTip>& quarnBuilder) {}
void NetworkItemTip::QuarnDescribe(quarn::ClassBuilder<NetworkItemTip>& quarnBuilder) {}
void CrossingTip::QuarnDescribe(quarn::ClassBuilder<CrossingTip>& quarnBuilder) {}
void LineCountTip::QuarnDescribe(quarn::ClassBuilder<LineCountTip>& quarnBuilder) {}

void LineEndTip::QuarnDescribe(quarn::ClassBuilder<LineEndTip>& quarnBuilder)
{
    QUARN_FIELD(cap);
    QUARN_FIELD(station);
    QUARN_FIELD(from);
    QUARN_METHOD(Find);
    QUARN_METHOD(CanServe);
    QUARN_METHOD(GetCap);
    QUARN_METHOD(GetStation);
    QUARN_METHOD(GetFrom);
}

// ---- The tip base ----

bool MapTip::Tick(Ref<TimeStep> step)
{
    remaining -= step->GetScaledDelta();
    return remaining >= 0.0f;
}

// As the bubbles (ShowHintPlate).
void MapTip::ShowLabel()
{
    ShowHintPlate(Ref<SceneContainer>(this), StringKey::FromTextId(GetTextId()), world, "MapTip");
}

void MapTip::Hide()
{
    NodeTweens::TweenValueProperty(Ref<MapTip>(this), kFadeSeconds, 0.0f);
}

// ---- The tips ----

StationEventTip::StationEventTip(Ref<WorldController> shownIn, Ref<StationSlotReport> report)
    : MapTip(shownIn, report->GetPoint() + Vector2(StationSlotReport::kTipOffsetX, StationSlotReport::kTipOffsetY))
{
}

TextId CrossingTip::GetTextId()
{
    return world->GetMap()->GetItemStyle() == kBridgeVariant ? TextId::HintBridge : TextId::HintTunnel;
}

TextId LineCountTip::GetTextId()
{
    return world->GetLineCount() < world->GetMap()->GetLineColourCount() ? TextId::HintNewLine
                                                                         : TextId::HintAllLinesUsed;
}

LineEndTip::LineEndTip(Ref<WorldController> shownIn, Ref<LineEndLink> endLink, Ref<Station> unlinked)
    : MapTip(shownIn, unlinked->GetPosition()), cap(endLink), station(unlinked)
{
    if (Ref<Track> first = cap->GetFirstTrack())
    {
        Segment2D piece = first->GetSegment();
        from = piece.PointAt(piece.GetLength() * 0.5f);
    }
    else if (Ref<LinkEnd> end = cap->GetStationEnd())
    {
        from = end->GetStation()->GetPosition();
    }
}

// A line can serve the station when the station's waiting passengers want a
// shape the line calls at, or when a station along the line, from the head
// link's end 0 on through each link's end 1, has passengers waiting for the
// station's shape. The walk visits each link once: a loop ends where it
// comes round again.
bool LineEndTip::CanServe(Ref<TransitLine> line, Ref<Station> station)
{
    for (std::int32_t i = 0; i < line->GetLinkCount(); ++i)
    {
        Ref<Link> link = line->GetLink(i);
        if (link->GetKind() == LinkKind::Retired)
            continue;
        for (std::int32_t e = 0; e < 2; ++e)
            if (Ref<Station> at = link->GetEnd(e)->GetStation())
                if (station->HasPeepFor(at->GetShape()))
                    return true;
    }
    Ref<Link> link = line->GetHeadLink();
    if (!link)
        return false;
    const std::int32_t shape = station->GetShape();
    if (Ref<Station> first = link->GetEnd0()->GetStation())
        if (first->HasPeepFor(shape))
            return true;
    auto visited = quarn::New<quarn::List<Ref<Link>>>();
    while (link && !visited->Contains(link))
    {
        visited->Add(link);
        if (Ref<Station> at = link->GetEnd1()->GetStation())
            if (at->HasPeepFor(shape))
                return true;
        link = link->NextLink();
    }
    return false;
}

// For each visible station without a link end, in the world's order: of
// every line end (lines in order, end 0 before end 1) whose cap stands at a
// station, whose trial link to the station is not blocked and whose line
// can serve the station, the one whose station is nearest; an end only
// strictly nearer replaces an earlier one. The first station with such an
// end gives the tip.
Ref<LineEndTip> LineEndTip::Find(Ref<WorldController> world)
{
    if (world->GetLineCount() == 0)
        return nullptr;
    for (std::int32_t n = 0; n < world->CountVisibleStations(); ++n)
    {
        Ref<Station> station = world->GetVisibleStation(n);
        if (station->GetLinkEnds()->Count() > 0)
            continue;
        Ref<LineEndLink> best;
        float bestDistance = 0.0f;
        for (std::int32_t i = 0; i < world->GetLineCount(); ++i)
        {
            Ref<TransitLine> line = world->GetLine(i);
            if (line->IsRetiring())
                continue;
            for (std::int32_t e = 0; e < 2; ++e)
            {
                Ref<LineEndLink> cap = line->GetCap(e);
                Ref<LinkEnd> end = cap ? cap->GetStationEnd() : nullptr;
                if (!end)
                    continue;
                Ref<Station> at = end->GetStation();
                if (MapTipTrialBlocked(world, station, at) || !CanServe(line, station))
                    continue;
                const float distance = MapTipDistance(at->GetPosition(), station->GetPosition());
                if (!best || distance < bestDistance)
                {
                    best = cap;
                    bestDistance = distance;
                }
            }
        }
        if (best)
            return quarn::New<LineEndTip>(world, best, station);
    }
    return nullptr;
}

}  // namespace Game

QUARN_DEFINE(Game::MapTip);
QUARN_DEFINE(Game::StationEventTip);
QUARN_DEFINE(Game::NetworkItemTip);
QUARN_DEFINE(Game::CrossingTip);
QUARN_DEFINE(Game::LineCountTip);
QUARN_DEFINE(Game::LineEndTip);
