/*
 * Checks the counts a tally keeps for each kind of asset: the total granted, the stock still
 * available, and the part that came from the map. What the player earned is the total less the
 * map's part. Grants raise total and stock together, while taking and returning move the stock
 * alone. Each test builds its own tallies without a game, so no counts carry over between tests.
 * The last test lays a map's reward option over a tally to see how earned assets use up its limit.
 */
#include <gtest/gtest.h>

#include "Game/App/Control/KindTally.h"
#include "Game/App/Data/MapRule.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::kind_tally_tests
{

using Game::KindTally;
using quarn::New;
using quarn::Ref;

// A tally without a game: every count still moves (only the HUD's
// notification needs a game with a HUD).
Ref<KindTally> Tally()
{
    return New<KindTally>(nullptr);
}

TEST(KindTally, GrantsCountTowardsTotalStockAndStartAsTheirFlagSays)
{
    Ref<KindTally> tally = Tally();
    tally->Increment(1, true);
    tally->Increment(1, true);
    tally->Increment(6, false);
    tally->Increment(1, false);
    struct Row
    {
        std::int32_t kind;
        std::int32_t total;
        std::int32_t earned;
        std::int32_t available;
    };
    // Kind 1 was granted three times, twice by the map: the total is 3, earned is 3 - 2 = 1, and
    // all 3 are in stock. The flag affects only the earned count.
    const Row rows[] = {{1, 3, 1, 3}, {6, 1, 1, 1}, {2, 0, 0, 0}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.kind);
        EXPECT_EQ(tally->GetCount(row.kind), row.total);
        EXPECT_EQ(tally->GetEarnedCount(row.kind), row.earned);
        EXPECT_EQ(tally->GetAvailable(row.kind), row.available);
    }

    // Only the map's grants: nothing earned.
    Ref<KindTally> mapOnly = Tally();
    mapOnly->Increment(7, true);
    EXPECT_EQ(mapOnly->GetEarnedCount(7), 0);
}

TEST(KindTally, AnAssetActionNeedsStockAndAPlaceableKind)
{
    Ref<KindTally> tally = Tally();
    for (std::int32_t kind : {1, 2, 6, 7, 8})
        tally->Increment(kind, false);
    struct Row
    {
        std::int32_t kind;
        bool made;
    };
    // Kinds 1 and 7 are in stock but make no action. Kinds 3 and 9 were never granted, so they
    // fail for want of stock.
    const Row rows[] = {{1, false}, {7, false}, {2, true}, {6, true}, {8, true}, {3, false}, {9, false}};
    for (const Row& row : rows)
    {
        Ref<Game::AssetAction> action = tally->CreateAssetAction(row.kind);
        EXPECT_EQ(static_cast<bool>(action), row.made) << "kind " << row.kind;
        if (action)
        {
            EXPECT_EQ(action->GetKind(), row.kind);
        }
    }
    EXPECT_EQ(tally->GetAvailable(2), 1) << "making an action takes nothing";
}

TEST(KindTally, TakingFromAnEmptyStockChangesNothing)
{
    Ref<KindTally> tally = Tally();
    tally->Increment(8, false);
    EXPECT_TRUE(tally->TryTake(8));
    // The refused take leaves the stock at 0 instead of going below it, so the one Return that
    // follows brings it back to exactly 1.
    EXPECT_FALSE(tally->TryTake(8));
    EXPECT_EQ(tally->GetAvailable(8), 0);
    EXPECT_EQ(tally->GetCount(8), 1) << "taking leaves the total";
    tally->Return(8);
    EXPECT_EQ(tally->GetAvailable(8), 1);
    EXPECT_EQ(tally->GetCount(8), 1);
}

TEST(KindTally, TheFirstLineKindPrefersTwoThenThreeThenFour)
{
    struct Row
    {
        const char* name;
        std::vector<std::int32_t> stock;
        std::int32_t firstLineKind;
        bool placeable;
    };
    // The stock is granted in the order 4, 3, 2 to show that the preference does not come from the
    // order of the grants. A first line kind of 0 means none. Kind 6 can be placed without being a
    // line kind, and kind 8 does not count as placeable here although CreateAssetAction makes an
    // action for it.
    const Row rows[] = {
        {"none in stock", {}, 0, false},
        {"a carriage only", {6}, 0, true},
        {"four and three", {4, 3}, 3, true},
        {"all three", {4, 3, 2}, 2, true},
        {"lines and crossings are not placed", {1, 7, 8}, 0, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Ref<KindTally> tally = Tally();
        for (std::int32_t kind : row.stock)
            tally->Increment(kind, false);
        EXPECT_EQ(tally->GetFirstLineKind(), row.firstLineKind);
        EXPECT_EQ(tally->HasAnyPlaceable(), row.placeable);
    }
}

TEST(KindTally, ARestoredTallyRegrantsTheMapsAssetsBeforeToppingUp)
{
    // The map gives two lines and a locomotive; the saved game had received
    // four lines and one locomotive in all.
    auto starting = New<quarn::List<std::int32_t>>();
    for (std::int32_t kind : {1, 1, 2})
        starting->Add(kind);
    auto totals = KindTally::Counts::New(Game::kTallyKindCount);
    (*totals)[1] = 4;
    (*totals)[2] = 1;
    Ref<KindTally> tally = Tally();
    // The starting list is granted first as the map's own, which gives kind 1 a total of 2.
    // Topping up to the saved 4 adds two more as earned. Kind 2 already has its 1 and gets
    // nothing, so its earned count is 0.
    tally->Restore(starting, totals);
    EXPECT_EQ(tally->GetCount(1), 4);
    EXPECT_EQ(tally->GetEarnedCount(1), 2) << "the two granted in play";
    EXPECT_EQ(tally->GetEarnedCount(2), 0);
    EXPECT_EQ(tally->GetAvailable(1), 4);

    tally->Reset();
    for (std::int32_t kind = 0; kind < Game::kTallyKindCount; ++kind)
        EXPECT_EQ(tally->GetCount(kind) + tally->GetAvailable(kind) + (*tally->startCounts)[kind], 0);
}

TEST(KindTally, AKindOutsideTheTenIsAnIndexError)
{
    Ref<KindTally> tally = Tally();
    // The valid kinds are 0 to 9, and these are the nearest values outside on either side. The
    // check after the loop shows that the kinds at both edges were not touched.
    for (std::int32_t kind : {-1, 10})
    {
        SCOPED_TRACE(kind);
        EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { tally->Increment(kind, true); }));
        EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { tally->TryTake(kind); }));
        EXPECT_TRUE(Raises<quarn::IndexOutOfRangeException>([&] { tally->GetEarnedCount(kind); }));
    }
    EXPECT_EQ(tally->GetCount(0) + tally->GetCount(9), 0);
}

// What a map's reward option has left, over the tally of a game on a map of
// three line colours.
TEST(KindTally, ARewardOptionHasItsLimitLessWhatThePlayerEarned)
{
    struct Row
    {
        const char* name;
        Game::TallyKind kind;
        std::int32_t limit;
        std::int32_t fromMap;
        std::int32_t earned;
        std::int32_t remaining;
    };
    // A remainder of -1 means unlimited and 0 means spent. Five earned of three would give -2, so
    // the result stops at 0. Lines have a second bound, the three colours, and there the map's
    // lines count too: 1 + 1 is below 3 and leaves 5 - 1 = 4, while 1 + 2 reaches 3 and leaves 0
    // whatever the limit.
    const Row rows[] = {
        {"no limit", Game::TallyKind::Carriage, 0, 0, 9, -1},
        {"the map's own do not count", Game::TallyKind::Carriage, 3, 2, 1, 2},
        {"spent", Game::TallyKind::Carriage, 3, 0, 3, 0},
        {"given beyond the limit is spent, not unlimited", Game::TallyKind::Carriage, 3, 0, 5, 0},
        {"lines below the colours", Game::TallyKind::Line, 5, 1, 1, 4},
        {"lines at the colours, limited", Game::TallyKind::Line, 5, 1, 2, 0},
        {"lines at the colours, unlimited", Game::TallyKind::Line, 0, 3, 0, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Ref<KindTally> tally = Tally();
        const std::int32_t kind = static_cast<std::int32_t>(row.kind);
        for (std::int32_t i = 0; i < row.fromMap; ++i)
            tally->Increment(kind, true);
        for (std::int32_t i = 0; i < row.earned; ++i)
            tally->Increment(kind, false);
        auto option = New<Game::MapRule>(row.kind, 1, row.limit, 0, 1.0f);
        EXPECT_EQ(option->Remaining(tally, 3), row.remaining);
        // An option is closed only at 0, so the unlimited -1 counts as open.
        EXPECT_EQ(option->IsOpen(tally, 3), row.remaining != 0);
    }
}

}  // namespace GameTests::kind_tally_tests
