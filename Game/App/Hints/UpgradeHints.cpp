/*
 * Builds the hint that points from a HUD button to a place on a line, or answers null when no such
 * hint fits. TryCreate drives the work: it checks the HUD's kinds panel, then tries the kinds in
 * rising order, asking Qualifies about the holdings and FindTarget for the place. The first kind
 * to pass with a button ends the search. Holdings, lines and the visible rectangle are read afresh
 * at each call, so the answer follows the game as it stands.
 */
#include "Game/App/Hints/UpgradeHints.h"

#include <algorithm>
#include <limits>

#include "Game/App/Control/AssetAction.h"
#include "Game/App/Control/GameController.h"
#include "Game/App/Data/TallyKind.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/World/MapView.h"
#include "Game/Simulation/Tracks/TrackPosition.h"

namespace Game
{

using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

namespace
{
// These numbers are passed to the tally, to AssetAction and to the button lookup alike, so they
// must agree with the numbering used there. TryCreate reaches a kind only while its number is
// below kTallyKindCount.
constexpr std::int32_t kLocomotiveKind = 2;
constexpr std::int32_t kCarriageKind = 6;
constexpr std::int32_t kLineKind = 1;

// The two kinds are combined into one mask, which needs their values to be separate bits. Two
// Built links and one Pending link count 3.
std::int32_t CountLiveLinks(const Ref<TransitLine>& line)
{
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < line->GetLinkCount(); ++i)
        count += IsKindIn(line->GetLink(i)->GetKind(),
                          static_cast<std::int32_t>(LinkKind::Pending) | static_cast<std::int32_t>(LinkKind::Built));
    return count;
}

// The straight mean of the ends: (0, 0) and (10, 4) give (5, 2). On a bent link this can lie off
// the track.
Vector2 Midpoint(const Ref<Link>& link)
{
    return (link->GetEnd0()->GetPosition() + link->GetEnd1()->GetPosition()) * 0.5f;
}

// The kinds panel's value: the larger of its reveal timer and the number
// of kinds it shows as held.
float PanelValue(const Ref<HudPanel>& panel)
{
    std::int32_t held = 0;
    for (const Ref<KindButton>& button : *panel->KindButtons)
        held += button->get_Count() > 0;
    // A timer of 0.5 with two held kinds gives 2, and a timer of 2.3 with none held gives 2.3;
    // both reach kMinPanelValue.
    return std::max(panel->get_RevealTimer(), static_cast<float>(held));
}
}  // namespace

void UpgradeDragHint::QuarnDescribe(quarn::ClassBuilder<UpgradeDragHint>& quarnBuilder)
{
    QUARN_FIELD(kind);
}

// The kind stays 0 here; TryCreate sets it after construction.
UpgradeDragHint::UpgradeDragHint(Ref<quarn::Object> manager, float startX, float startY, float endX, float endY)
    : MapElement(manager)
{
    PlaceBetween(Vector2(startX, startY), Vector2(endX, endY));
}

void UpgradeHints::QuarnDescribe(quarn::ClassBuilder<UpgradeHints>& quarnBuilder)
{
    QUARN_METHOD(TryCreate);
    QUARN_METHOD(Qualifies);
    QUARN_METHOD(FindTarget);
}

bool UpgradeHints::Qualifies(Ref<GameController> game, std::int32_t kind)
{
    Ref<KindTally> tally = game->GetKindTally();
    if (kind == kCarriageKind)
        return tally->GetAvailable(kCarriageKind) >= 1;
    // Two held against one of kind 1 qualifies; two against two does not.
    if (kind == kLocomotiveKind)
        return tally->GetAvailable(kLocomotiveKind) >= 1 &&
               tally->GetAvailable(kLineKind) < tally->GetAvailable(kLocomotiveKind);
    return false;
}

// The target is written only on success, so a caller must not read it after false.
bool UpgradeHints::FindTarget(Ref<WorldController> world, std::int32_t kind, Vector2 p, Vector2& target)
{
    auto filter = New<AssetAction>(kind);
    Ref<TransitLine> best;
    // Starting below zero lets a line with no live links be chosen when it is the only one that
    // takes the kind.
    std::int32_t bestLinks = -1;
    for (std::int32_t i = 0; i < world->GetLineCount(); ++i)
    {
        Ref<TransitLine> line = world->GetLine(i);
        if (!filter->CanApplyToLine(line))
            continue;
        const std::int32_t links = CountLiveLinks(line);
        if (links > bestLinks)
        {
            best = line;
            bestLinks = links;
        }
    }
    if (!best)
        return false;

    // Along the chain from the head; a loop stops where it began.
    Ref<Link> nearest;
    float nearestDistance = std::numeric_limits<float>::infinity();
    const std::int32_t guard = best->GetLinkCount();
    std::int32_t walked = 0;
    // The walk may visit one link more than the line's count, so a loop of three reaches its head
    // again at walked 3. The bound also ends a chain that circles without passing the head.
    for (Ref<Link> link = best->GetHeadLink(); link && walked <= guard; link = link->NextLink(), ++walked)
    {
        const float distance = Vector2::Distance(Midpoint(link), p);
        if (distance < nearestDistance)
        {
            nearest = link;
            nearestDistance = distance;
        }
        // Without the walked test the first step would stop at once. Measuring the head twice
        // changes nothing, as only a strictly smaller distance replaces the nearest.
        if (walked > 0 && link == best->GetHeadLink())
            break;
    }
    // Reached when the chosen line has no head link; the next best line is not tried.
    if (!nearest)
        return false;
    Ref<Track> track = nearest->GetFirstTrack();
    target = track ? TrackPosition::Advance(track, nearest->GetLength() * 0.5f).GetPoint() : Midpoint(nearest);
    return true;
}

Ref<UpgradeDragHint> UpgradeHints::TryCreate(Ref<quarn::Object> manager, Ref<GameController> game)
{
    Ref<HudScreen> hud = game ? game->GetHud() : nullptr;
    Ref<PanelGroup> panels = hud ? hud->get_Panels() : nullptr;
    if (!panels)
        return nullptr;
    Ref<HudPanel> kinds;
    for (const Ref<HudPanel>& panel : *panels->Panels)
        if ((panel->get_Roles() & HudPanel::kRoleKinds) != 0)
        {
            kinds = panel;
            break;
        }
    if (!kinds || !kinds->get_IsActive() || PanelValue(kinds) < kMinPanelValue)
        return nullptr;

    Ref<WorldController> world = game->GetWorld();
    Ref<MapView> view = world->GetView();
    const OmbraEngine::Rect visible = world->VisibleRectAt(-1.0f);
    // A rectangle at (10, 20) with height 40 gives (10, 40).
    const Vector2 p(visible.x, visible.y + visible.height * 0.5f);
    for (std::int32_t kind = 0; kind < kTallyKindCount; ++kind)
    {
        if (!Qualifies(game, kind))
            continue;
        Ref<KindButton> button = game->FindKindButton(kind);
        Vector2 target;
        // A kind that fails here only passes the turn on: when kind 2 has no target, kind 6 can
        // still give the hint.
        if (!button || !FindTarget(world, kind, p, target))
            continue;
        const Vector2 at = button->GetGlobalPosition();
        // Without a view the button's position is used unconverted.
        const Vector2 start = view ? view->ScreenToMap(at.x, at.y) : at;
        auto hint = New<UpgradeDragHint>(manager, start.x, start.y, target.x, target.y);
        hint->kind = kind;
        return hint;
    }
    return nullptr;
}

}  // namespace Game

QUARN_DEFINE(Game::UpgradeDragHint);
QUARN_DEFINE(Game::UpgradeHints);
