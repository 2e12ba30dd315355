/*
 * Keeps three counts per kind and tells the game and the HUD's panels when they change. Increment,
 * TryTake and Return all follow one order: change the counts, call Changed, then call
 * TellAvailability if the stock went from 0 to 1 or from 1 to 0. The end of the file uses the same
 * counts to work out how much of a map's reward option is left.
 */
#include "Game/App/Control/KindTally.h"

#include <algorithm>

#include "Game/App/Control/GameController.h"
#include "Game/App/Data/MapRule.h"
#include "Game/Hud/PanelGroup.h"

namespace Game
{

using quarn::Ref;

void KindTally::QuarnDescribe(quarn::ClassBuilder<KindTally>& quarnBuilder)
{
    QUARN_FIELD(game);
    QUARN_FIELD(startCounts);
    QUARN_FIELD(availableCounts);
    QUARN_FIELD(totalCounts);
    QUARN_METHOD(Reset);
    QUARN_METHOD(Increment);
    QUARN_METHOD(GetCount);
    QUARN_METHOD(GetEarnedCount);
    QUARN_METHOD(GetAvailable);
    QUARN_METHOD(TryTake);
    QUARN_METHOD(Return);
    QUARN_METHOD(AnnounceStock);
    QUARN_METHOD(GetFirstLineKind);
    QUARN_METHOD(HasAnyPlaceable);
    QUARN_METHOD(CreateAssetAction);
    QUARN_METHOD(Restore);
}

KindTally::KindTally(Ref<GameController> owner)
    : game(owner), startCounts(Counts::New(kTallyKindCount)), availableCounts(Counts::New(kTallyKindCount)),
      totalCounts(Counts::New(kTallyKindCount))
{
}

// Zeroes the arrays in place and tells nobody, neither the game nor the panels.
void KindTally::Reset()
{
    for (std::int32_t kind = 0; kind < kTallyKindCount; ++kind)
    {
        (*startCounts)[kind] = 0;
        (*availableCounts)[kind] = 0;
        (*totalCounts)[kind] = 0;
    }
}

void KindTally::Increment(std::int32_t kind, bool fromMap)
{
    // Index first, so a bad kind changes nothing.
    std::int32_t& total = (*totalCounts)[kind];
    if (fromMap)
        ++(*startCounts)[kind];
    ++total;
    // The new stock is 1 only when it was 0 before, so the panels hear of the first asset: 0 to 1
    // tells them, 1 to 2 does not.
    const bool gained = ++(*availableCounts)[kind] == 1;
    Changed(kind);
    if (gained)
        TellAvailability(kind, true);
}

bool KindTally::TryTake(std::int32_t kind)
{
    std::int32_t& available = (*availableCounts)[kind];
    if (available < 1)
        return false;
    --available;
    Changed(kind);
    if (available == 0)
        TellAvailability(kind, false);
    return true;
}

// Only the stock grows. Going through Increment instead would raise the total too and count the
// asset as earned a second time.
void KindTally::Return(std::int32_t kind)
{
    const bool gained = ++(*availableCounts)[kind] == 1;
    Changed(kind);
    if (gained)
        TellAvailability(kind, true);
}

void KindTally::Changed(std::int32_t kind)
{
    if (game)
        game->OnTallyChanged(kind);
}

void KindTally::TellAvailability(std::int32_t kind, bool gained)
{
    if (Ref<PanelGroup> panels = HudPanels())
        panels->OnKindAvailability(kind, gained);
}

Ref<PanelGroup> KindTally::HudPanels()
{
    // A missing game or a missing HUD both end in null here, which TellAvailability takes as
    // nobody to tell.
    Ref<HudScreen> hud = game ? game->GetHud() : nullptr;
    return hud ? hud->get_Panels() : nullptr;
}

void KindTally::AnnounceStock()
{
    for (std::int32_t kind = 0; kind < kTallyKindCount; ++kind)
        if (GetAvailable(kind) > 0)
            TellAvailability(kind, true);
}

std::int32_t KindTally::GetFirstLineKind()
{
    for (std::int32_t kind = 2; kind <= 4; ++kind)
        if (GetAvailable(kind) > 0)
            return kind;
    return 0;
}

bool KindTally::HasAnyPlaceable()
{
    for (std::int32_t kind : {2, 3, 4, 6})
        if (GetAvailable(kind) > 0)
            return true;
    return false;
}

Ref<AssetAction> KindTally::CreateAssetAction(std::int32_t kind)
{
    // The stock is read before the kind is tested, so a kind outside the range raises an error
    // instead of giving null.
    const std::int32_t available = GetAvailable(kind);
    if (kind == 1 || kind == 7 || available <= 0)
        return nullptr;
    return quarn::New<AssetAction>(kind);
}

void KindTally::Restore(Ref<quarn::List<std::int32_t>> startingAssets, Ref<Counts> storedTotals)
{
    if (startingAssets)
        for (std::int32_t kind : *startingAssets)
            Increment(kind, true);
    // Example: starting assets 2, 2 and a stored total of 5 for kind 2, on an empty tally. The
    // first loop gives start 2 and total 2, this one adds 3, so 3 count as earned and all 5 are in
    // stock. A total already above the stored one is not lowered.
    for (std::int32_t kind = 0; kind < kTallyKindCount && kind < storedTotals->Length(); ++kind)
        while (GetCount(kind) < (*storedTotals)[kind])
            Increment(kind, false);
}

// ---- What a map's reward option has left (MapRule's, over the tally) ----

std::int32_t MapRule::Remaining(Ref<KindTally> tally, std::int32_t lineColourCount)
{
    const std::int32_t kind = static_cast<std::int32_t>(Kind);
    // No more lines than the map has colours, limited or not.
    if (Kind == TallyKind::Line && tally->GetCount(kind) >= lineColourCount)
        return 0;
    // A Target of 0 means no limit, told to callers as -1. Otherwise assets that came with the map
    // do not use up the limit: with Target 3, a total of 3 and 2 from the start, 2 remain.
    if (Target == 0)
        return -1;
    // An option given beyond its limit (a restored game, a scripted grant)
    // is spent, not unlimited.
    return std::max(0, Target - tally->GetEarnedCount(kind));
}

bool MapRule::IsOpen(Ref<KindTally> tally, std::int32_t lineColourCount)
{
    // Unlimited is -1, so the test must be for not 0 rather than for above 0.
    return Remaining(tally, lineColourCount) != 0;
}

}  // namespace Game

QUARN_DEFINE(Game::KindTally);
