#pragma once
// KindTally: the game's count of items per kind (0-9): how many the player
// received in total, how many of those came with the map at the start, and
// how many are in stock to be placed now.
//
// Built ahead of the tally: the three counters, granting (Increment),
// taking and returning stock and the two readings the HUD takes; the HUD's
// notification comes with the tally and the HUD's panels.
//
// Contract:
// - Every kind outside 0-9 raises IndexOutOfRangeException.
// - Increment (kind, fromMap): the kind's start count grows when fromMap is
//   set; its total and its stock always grow by one.
// - GetCount: the total received; GetAvailable: the stock.
// - TryTake: one item of the kind leaves the stock; false, and nothing
//   changes, when the stock is empty. Return: one item back into stock.
// Main thread only.

#include <cstdint>

#include "Game/App/Data/TallyKind.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class GameController;

class KindTally final : public quarn::Object
{
public:
    quarn::Ref<GameController> game;
    quarn::Ref<quarn::Array<std::int32_t>> startCounts;
    quarn::Ref<quarn::Array<std::int32_t>> availableCounts;
    quarn::Ref<quarn::Array<std::int32_t>> totalCounts;

    explicit KindTally(quarn::Ref<GameController> owner);

    void Increment(std::int32_t kind, bool fromMap);
    bool TryTake(std::int32_t kind);
    void Return(std::int32_t kind) { ++(*availableCounts)[kind]; }
    std::int32_t GetCount(std::int32_t kind) { return (*totalCounts)[kind]; }
    std::int32_t GetAvailable(std::int32_t kind) { return (*availableCounts)[kind]; }
    // The first of the locomotive kinds 2, 3 and 4 with one available; -1
    // when none is.
    std::int32_t FirstAvailableLocomotiveType()
    {
        for (std::int32_t kind = 2; kind <= 4; ++kind)
            if (GetAvailable(kind) > 0)
                return kind;
        return -1;
    }

    // Described in KindTally.cpp, where the controller is complete.
    QUARN_CLASS("Game", KindTally, quarn::Object);
};

}  // namespace Game
