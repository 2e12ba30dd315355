#pragma once
// KindTally: the game's count of assets per kind (0-9): how many the player
// received in total, how many of those came with the map at the start, and
// how many are in stock to be placed now.
//
// Contract:
// - Every kind outside 0-9 raises IndexOutOfRangeException.
// - Increment (kind, fromMap): the kind's start count grows when fromMap is
//   set; its total and its stock always grow by one. The world grants a
//   map's starting assets with fromMap set, once per entry of the map's
//   list; a restored game first grants them the same way and then raises
//   each kind to its stored total with fromMap clear, so the assets earned
//   in play (GetEarnedCount) survive a save.
// - GetCount: the total received; GetEarnedCount: the total less what came
//   with the map; GetAvailable: the stock.
// - TryTake: one asset of the kind leaves the stock; false, and nothing
//   changes, when the stock is empty. Return: one asset back into stock.
// - GetFirstLineKind: the lowest of the train kinds 2, 3, 4 in stock, 0
//   when none is. HasAnyPlaceable: kind 2, 3, 4 or 6 in stock.
//   CreateAssetAction: a new drag of the kind (AssetAction); null for
//   kinds 1 and 7 and for an empty stock. It takes nothing: the line or
//   station the asset lands on takes it.
// - Every change is told to the game (GameController::OnTallyChanged),
//   whose HUD shows the kind's new count; a stock that becomes non-empty
//   or empty is told to the HUD's panels (OnKindAvailability), and
//   AnnounceStock tells them of every kind in stock (the HUD's intro). A
//   game without a HUD still counts.
// Main thread only.

#include <cstdint>

#include "Game/App/Control/AssetAction.h"
#include "Game/App/Data/TallyKind.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class GameController;
class PanelGroup;

class KindTally final : public quarn::Object
{
public:
    using Counts = quarn::Array<std::int32_t>;

    quarn::Ref<GameController> game;
    quarn::Ref<Counts> startCounts;
    quarn::Ref<Counts> availableCounts;
    quarn::Ref<Counts> totalCounts;

    explicit KindTally(quarn::Ref<GameController> owner);

    void Reset();
    void Increment(std::int32_t kind, bool fromMap);
    std::int32_t GetCount(std::int32_t kind) { return (*totalCounts)[kind]; }
    std::int32_t GetEarnedCount(std::int32_t kind) { return (*totalCounts)[kind] - (*startCounts)[kind]; }
    std::int32_t GetAvailable(std::int32_t kind) { return (*availableCounts)[kind]; }
    bool TryTake(std::int32_t kind);
    void Return(std::int32_t kind);
    void AnnounceStock();
    std::int32_t GetFirstLineKind();
    bool HasAnyPlaceable();
    quarn::Ref<AssetAction> CreateAssetAction(std::int32_t kind);
    // Grants the map's starting assets (from-map), then raises every kind to
    // its stored total: the order a restored game relies on.
    void Restore(quarn::Ref<quarn::List<std::int32_t>> startingAssets, quarn::Ref<Counts> storedTotals);

    // Described in KindTally.cpp, where the controller is complete.
    QUARN_CLASS("Game", KindTally, quarn::Object);

private:
    void Changed(std::int32_t kind);
    void TellAvailability(std::int32_t kind, bool gained);
    quarn::Ref<PanelGroup> HudPanels();
};

}  // namespace Game
