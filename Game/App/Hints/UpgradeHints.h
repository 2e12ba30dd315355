#pragma once
// UpgradeHints and UpgradeDragHint: the hint that shows a player who holds
// a locomotive (kind 2) or a carriage (kind 6) and has not placed it where
// to drag it: a map element from the kind's HUD button to a place on a
// line that takes it.
//
// Contract:
// - TryCreate (manager, game): null unless the game's HUD has a kinds
//   panel (role bit 1) that is active and whose value, the larger of its
//   reveal timer and the number of kinds it shows as held, is at least 2.
//   Then the kinds in order: 6 qualifies with one held; 2 with one held
//   and more held than of kind 1; any other kind never. The first
//   qualifying kind with a target (FindTarget) and a HUD button gives the
//   hint, from the button's place on the map to the target.
// - FindTarget (world, kind, p): among the world's lines that take the
//   kind (AssetAction::CanApplyToLine), the one with the most Pending or
//   Built links (the first wins ties); along its chain from the head, the
//   link whose midpoint (the mean of its two ends) is nearest p (the first
//   wins ties); the target is the point half its length along its track
//   (its midpoint while it has no track). False without such a line.
// - p is the left-middle point of the world's visible rectangle now.
// Main thread only.

#include <cstdint>

#include "Game/Network/World/WorldController.h"
#include "Game/Simulation/Hints/MapElement.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class GameController;

// The hint element: it appears between the button's place and the target
// (MapElement::PlaceBetween), both in map coordinates.
class UpgradeDragHint final : public MapElement
{
public:
    std::int32_t kind = 0;

    UpgradeDragHint(quarn::Ref<quarn::Object> manager, float startX, float startY, float endX, float endY);

    QUARN_CLASS("Game", UpgradeDragHint, MapElement);
};

class UpgradeHints final : public quarn::Object
{
public:
    static constexpr float kMinPanelValue = 2.0f;

    static quarn::Ref<UpgradeDragHint> TryCreate(quarn::Ref<quarn::Object> manager, quarn::Ref<GameController> game);
    // Whether the tally's holdings make the kind worth a hint.
    static bool Qualifies(quarn::Ref<GameController> game, std::int32_t kind);
    static bool FindTarget(quarn::Ref<WorldController> world, std::int32_t kind, OmbraEngine::Vector2 p,
                           OmbraEngine::Vector2& target);

    QUARN_CLASS("Game", UpgradeHints, quarn::Object);
};

}  // namespace Game
