// The offline platform: signed in at once, ready after a second, boards
// filled with ten rows from falling score bands and finished at the flush,
// loaded boards left alone unless forced; and the board operations it
// relies on (rank order, a rank already present ignored, the local row).

#include <string>
#include <vector>

#include "Game/Services/OfflinePlatform.h"
#include "Game/Tests/Services/ServicesTestSupport.h"

namespace GameTests::offline_platform_tests
{

using Game::Leaderboard;
using Game::LeaderboardEntry;
using Game::LeaderboardState;
using Game::OfflinePlatform;
using Game::PlatformState;
using quarn::Ref;
using quarn::Str;

// Adds nothing to the shared fixture; it only gives these tests a suite name. Each test makes its
// own platform.
class OfflineTest : public services::ServicesTest
{
};

std::vector<std::int32_t> Ranks(const Ref<Leaderboard>& board)
{
    std::vector<std::int32_t> ranks;
    for (std::int32_t i = 0; i < board->GetEntryCount(); ++i)
        ranks.push_back(board->GetEntry(i)->GetRank());
    return ranks;
}

TEST_F(OfflineTest, SignsInAtOnceAndIsReadyAfterOneSecond)
{
    // Set before Init, because the second is counted from the time at which the platform starts.
    // At 11.0 exactly one second has passed and the platform is not ready yet; it takes more than
    // that, as at 11.25.
    EngineDouble::s_RealTime = 10.0f;
    auto platform = quarn::New<OfflinePlatform>();
    EXPECT_TRUE(platform->Init());
    EXPECT_EQ(platform->get_State(), PlatformState::SignedIn);
    EXPECT_EQ(Utf8(platform->get_PlayerName()), OfflinePlatform::kPlayerName);
    for (const auto& [time, ready] :
         std::vector<std::pair<float, bool>>{{10.5f, false}, {11.0f, false}, {11.25f, true}})
    {
        EngineDouble::s_RealTime = time;
        EXPECT_EQ(platform->IsReady(), ready) << time;
    }
}

// Scores are random draws, so the bands are checked over 300 boards. A band is half open: first
// can be drawn, end cannot.
TEST_F(OfflineTest, FilledBoardsHoldTenRowsInTheirBandsAndFinishAtTheFlush)
{
    auto platform = quarn::New<OfflinePlatform>();
    // Highest score seen at each rank over all rounds.
    std::vector<std::int32_t> seenHigh(10, 0);
    for (int round = 0; round < 300; ++round)
    {
        auto board = quarn::New<Leaderboard>(Str("b"), nullptr);
        std::int32_t finished = 0;
        board->add_Changed(quarn::MakeDelegate<void(Ref<Leaderboard>)>([&finished](Ref<Leaderboard>) { ++finished; }));
        ASSERT_TRUE(platform->RequestBoard(board));
        // Stops the test on a short board, since the loop below reads ten entries.
        ASSERT_EQ(Ranks(board), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        EXPECT_EQ(finished, 0);
        for (std::int32_t i = 0; i < 10; ++i)
        {
            const OfflinePlatform::ScoreBand band = OfflinePlatform::kScoreBands[std::size_t(i)];
            const std::int32_t score = board->GetEntry(i)->GetScore();
            ASSERT_GE(score, band.first) << "rank " << i + 1;
            ASSERT_LT(score, band.end) << "rank " << i + 1;
            if (i > 0)
            {
                // Strictly falling: two neighbouring rows never tie.
                ASSERT_LT(score, board->GetEntry(i - 1)->GetScore());
            }
            seenHigh[std::size_t(i)] = std::max(seenHigh[std::size_t(i)], score);
            EXPECT_EQ(board->GetEntry(i)->GetKind(), 0);
        }
        // Changed has not been raised up to here. Update finishes the board and raises it exactly
        // once.
        platform->Update();
        ASSERT_EQ(board->GetState(), LeaderboardState::Loaded);
        ASSERT_EQ(finished, 1);
    }
    // Draws stuck at the low end of the band would pass the range checks above but fail here.
    EXPECT_GE(seenHigh[0], 2900) << "the draws spread over the band";
    EXPECT_LE(seenHigh[1], 2498) << "upper ends are exclusive";
}

// Idle, stale and failed boards are filled, and force overrides the state, as the last case shows
// for a loaded board. A state outside the named ones is left alone too.
TEST_F(OfflineTest, OnlyBoardsThatNeedARefreshAreFilledUnlessForced)
{
    struct Case
    {
        LeaderboardState state;
        bool forced;
        bool filled;
    };
    const Case cases[] = {
        {LeaderboardState::Idle, false, true},     {LeaderboardState::WaitingForService, false, false},
        {LeaderboardState::Loading, false, false}, {LeaderboardState::Loaded, false, false},
        {LeaderboardState::Stale, false, true},    {LeaderboardState::Failed, false, true},
        {LeaderboardState(6), false, false},       {LeaderboardState::Loaded, true, true},
    };
    for (const Case& test : cases)
    {
        // A new platform for each case, so Pending can hold no board but this one.
        auto platform = quarn::New<OfflinePlatform>();
        auto board = quarn::New<Leaderboard>(Str("b"), nullptr);
        board->state = test.state;
        // The answer is true whether or not rows were added, so the fill shows only in the row
        // count and in Pending, where a filled board waits for Update.
        EXPECT_TRUE(platform->FillScores(board, test.forced));
        EXPECT_EQ(board->GetEntryCount(), test.filled ? 10 : 0) << static_cast<int>(test.state);
        EXPECT_EQ(platform->Pending->Count(), test.filled ? 1 : 0) << static_cast<int>(test.state);
    }
}

TEST_F(OfflineTest, BoardRowsStayInRankOrderAndTheLocalRowCanBeRemoved)
{
    auto board = quarn::New<Leaderboard>(Str("b"), nullptr);
    // Scores are 100 - rank, so ranks 2, 5, 7 and 9 hold 98, 95, 93 and 91.
    for (std::int32_t rank : {5, 2, 9, 2, 7})
        board->AddEntry(quarn::New<LeaderboardEntry>(Str("p" + std::to_string(rank)), 0, 100 - rank, rank));
    EXPECT_EQ(Ranks(board), (std::vector<std::int32_t>{2, 5, 7, 9})) << "a rank already present is ignored";
    EXPECT_EQ(Utf8(board->GetEntry(0)->GetPlayerName()), "p2");
    board->AddEntry(quarn::New<LeaderboardEntry>(Str("me"), LeaderboardEntry::kPlayerRow, 10, 12));
    auto platform = quarn::New<OfflinePlatform>();
    // This platform has no entry to fetch for the player, so the request takes the local row off
    // the board and succeeds even if there is none.
    EXPECT_TRUE(platform->RequestLocalEntry(board, false));
    EXPECT_EQ(Ranks(board), (std::vector<std::int32_t>{2, 5, 7, 9}));
    EXPECT_TRUE(platform->RequestLocalEntry(board, false)) << "no local row: nothing to remove";
    // 94 lies between 95 at rank 5 and 93 at rank 7, so the row takes rank 5 + 1 = 6. That rank
    // was free, and the rows below keep theirs.
    board->PutLocalScore(94);
    EXPECT_EQ(Ranks(board), (std::vector<std::int32_t>{2, 5, 6, 7, 9})) << "just below the rows that score more";
    board->Finish(false);
    EXPECT_EQ(board->GetState(), LeaderboardState::Failed);
    // After the failed load the total reads -1.
    EXPECT_EQ(board->GetTotal(), -1);
}

}  // namespace GameTests::offline_platform_tests
