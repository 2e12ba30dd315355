// The board model: the player's score put in at once with an estimated rank
// below the listed rows, the trim of an eleventh row, the refresh and the
// platform's state reports through the loading states, the submission, the
// map boards (one shared per map and mode), and boards nobody holds leaving
// the platform's event.

#include <string>
#include <vector>

#include "Game/Services/Leaderboard.h"
#include "Game/Services/OfflinePlatform.h"
#include "Game/Tests/Services/ServicesTestSupport.h"
#include "Platform/Quarn/QuarnTesting.h"

namespace GameTests::leaderboard_tests
{

using Game::Leaderboard;
using Game::LeaderboardEntry;
using Game::LeaderboardState;
using Game::PlatformState;
using quarn::Ref;
using quarn::Str;

// A platform that counts board requests and records submissions.
class BoardPlatform final : public Game::Platform
{
public:
    // Goes up before the answer is returned, so a refused request counts as well.
    std::int32_t requests = 0;
    bool answer = true;
    // Ends the load while RequestBoard is still running, so a test can see whether Refresh
    // overwrites a state that was set during its own call.
    bool finishInside = false;
    std::vector<std::string> submissions;  // "board:score:time:extra:refresh"

    bool RequestBoard(Ref<Leaderboard> board) override
    {
        ++requests;
        if (finishInside)
            board->Finish(true);
        return answer;
    }
    bool SubmitScore(Ref<Leaderboard> board, std::int32_t score, std::int32_t detail, bool flag,
                     bool refreshAfter) override
    {
        // std::to_string takes a bool as an int, so the flags print as 1 or 0: score 812, detail
        // 37 and both flags true on board "b" give "b:812:37:1:1".
        submissions.push_back(Utf8(board->GetId()) + ":" + std::to_string(score) + ":" + std::to_string(detail) + ":" +
                              std::to_string(flag) + ":" + std::to_string(refreshAfter));
        return true;
    }

    QUARN_CLASS("GameTests", BoardPlatform, Game::Platform) {}
};

// No test hands the platform to a board, yet requests, submissions and state reports run through
// the one made in SetUp. A test that makes another platform afterwards, as the offline one does,
// has its boards served by that one instead.
class LeaderboardTest : public services::ServicesTest
{
protected:
    void SetUp() override
    {
        services::ServicesTest::SetUp();
        platform = quarn::New<BoardPlatform>();
    }

    // Builds a board from score and rank pairs. playerAt is an index into scoreRank, not a rank,
    // and the default -1 matches no index, so no row is the player's. Give distinct ranks in
    // rising order: AddEntry sorts by rank and ignores a rank already present, so otherwise the
    // index in the list and the index on the board drift apart.
    Ref<Leaderboard> Board(const std::vector<std::pair<std::int32_t, std::int32_t>>& scoreRank,
                           std::int32_t playerAt = -1)
    {
        auto board = quarn::New<Leaderboard>(Str("b"), nullptr);
        for (std::size_t i = 0; i < scoreRank.size(); ++i)
        {
            const std::int32_t kind = std::int32_t(i) == playerAt ? LeaderboardEntry::kPlayerRow : 0;
            board->AddEntry(quarn::New<LeaderboardEntry>(Str("p" + std::to_string(i)), kind, scoreRank[i].first,
                                                         scoreRank[i].second));
        }
        return board;
    }

    quarn::Handle<BoardPlatform> platform;
};

// Reads the rows in board order, so one comparison checks scores, ranks and order together.
std::vector<std::pair<std::int32_t, std::int32_t>> Rows(const Ref<Leaderboard>& board)
{
    std::vector<std::pair<std::int32_t, std::int32_t>> rows;
    for (std::int32_t i = 0; i < board->GetEntryCount(); ++i)
        rows.emplace_back(board->GetEntry(i)->GetScore(), board->GetEntry(i)->GetRank());
    return rows;
}

// A better score replaces the player's old row instead of adding a second one. In "moves up past a
// row" the 300 at rank 3 goes, 800 takes rank 2 and 700 slides to 3. In "moves to the top" only
// 900 shifts, from 1 to 2, because the player's old rank 2 is free again; 300 keeps rank 3. A
// score equal to or below the listed one changes nothing.
TEST_F(LeaderboardTest, InsertPlayerScorePlacesTheRowAndShiftsTheRanksBelow)
{
    using RowList = std::vector<std::pair<std::int32_t, std::int32_t>>;
    struct Case
    {
        const char* name;
        RowList rows;
        // Index of the player's row before the insert, or -1 for none; expectedPlayerAt is the
        // index after it.
        std::int32_t playerAt;
        std::int32_t score;
        RowList expected;
        std::int32_t expectedPlayerAt;
    };
    const std::vector<Case> cases = {
        {"no player row", {{900, 1}, {700, 2}, {300, 3}}, -1, 500, {{900, 1}, {700, 2}, {500, 3}, {300, 4}}, 2},
        {"equal to the listed score", {{900, 1}, {500, 2}, {300, 3}}, 1, 500, {{900, 1}, {500, 2}, {300, 3}}, 1},
        {"below the listed score", {{900, 1}, {500, 2}, {300, 3}}, 1, 400, {{900, 1}, {500, 2}, {300, 3}}, 1},
        {"moves up past a row", {{900, 1}, {700, 2}, {300, 3}}, 2, 800, {{900, 1}, {800, 2}, {700, 3}}, 1},
        {"moves to the top", {{900, 1}, {700, 2}, {300, 3}}, 1, 950, {{950, 1}, {900, 2}, {300, 3}}, 0},
    };
    for (const Case& test : cases)
    {
        Ref<Leaderboard> board = Board(test.rows, test.playerAt);
        board->InsertPlayerScore(test.score);
        EXPECT_EQ(Rows(board), test.expected) << test.name;
        Ref<LeaderboardEntry> own = board->FindPlayerEntry();
        ASSERT_TRUE(own) << test.name;
        // Compares the objects, not their contents: FindPlayerEntry has to return the very row
        // that the board lists at that index.
        EXPECT_EQ(own.Get(), board->GetEntry(test.expectedPlayerAt).Get()) << test.name;
    }
}

TEST_F(LeaderboardTest, InsertedRowIsThePlayersOwnWithNoValue)
{
    // 1000 beats the only listed score, so the new row is expected at index 0.
    Ref<Leaderboard> board = Board({{900, 1}});
    board->InsertPlayerScore(1000);
    Ref<LeaderboardEntry> own = board->GetEntry(0);
    EXPECT_EQ(own->GetKind(), LeaderboardEntry::kPlayerRow);
    EXPECT_EQ(own->value, 0.0f);
}

TEST_F(LeaderboardTest, ARankBelowTheListedRowsIsEstimatedInItsRange)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::int32_t, std::int32_t>> rows;
        std::int32_t playerAt;
        std::int32_t score;
        // Both bounds are inclusive. In the last case t = 0.25 gives 75 + 5 = 80, while t just
        // under 0.75 gives a little more than 25 + 15, which floors to 40.
        std::int32_t low;
        std::int32_t high;
    };
    // Old rank 100 alone: floor(100 * [0.25, 0.5)). Old rank 100 below a last
    // rank of 20: floor(100 * (1 - t) + 20 * t), t in [0.25, 0.75).
    const std::vector<Case> cases = {
        {"empty, no previous row", {}, -1, 10, 0, 3999},
        {"listed rows, no previous row", {{900, 1}, {700, 2}}, -1, 10, 2, 1001},
        {"previous row only", {{5, 100}}, 0, 10, 25, 49},
        {"previous row below the rows", {{900, 20}, {5, 100}}, 1, 10, 40, 80},
    };
    for (const Case& test : cases)
    {
        // The estimate is a random draw, so one pass proves little. Every round needs a new board,
        // because a second insert of 10 would meet the player's row already holding 10 and change
        // nothing.
        for (int round = 0; round < 200; ++round)
        {
            Ref<Leaderboard> board = Board(test.rows, test.playerAt);
            board->InsertPlayerScore(test.score);
            Ref<LeaderboardEntry> own = board->FindPlayerEntry();
            ASSERT_TRUE(own) << test.name;
            EXPECT_EQ(own.Get(), board->GetEntry(board->GetEntryCount() - 1).Get()) << test.name;
            EXPECT_GE(own->GetRank(), test.low) << test.name;
            EXPECT_LE(own->GetRank(), test.high) << test.name;
            // A board joins the platform's event when it is made. Detaching takes it off at once
            // instead of leaving hundreds of handlers for the collector.
            board->Detach();
        }
    }
}

// The row at index 10 survives only if the row after it has exactly the next rank. In "rank 13
// follows" the new top score turns ranks 1 to 10 into 2 to 11 and 12 into 13; rank 11 is then
// followed by 13, not 12, so it is dropped and 13 stays. With nothing behind it, the row is
// dropped too.
TEST_F(LeaderboardTest, AnEleventhRowStaysOnlyBeforeARowOfTheNextRank)
{
    struct Case
    {
        const char* name;
        std::vector<std::int32_t> ranks;  // of the listed rows, scores falling
        std::int32_t score;
        std::vector<std::int32_t> expectedRanks;
    };
    const std::vector<Case> cases = {
        // A new top score pushes the tenth row to rank 11 at index 10.
        {"nothing follows", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 5000, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"rank 12 follows", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 5000, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"rank 13 follows", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}, 5000, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13}},
        {"rank 20 follows", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 19}, 5000, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20}},
        // The player's row itself lands at index 10 with rank 11.
        {"own row before rank 12", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 15, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    };
    for (const Case& test : cases)
    {
        std::vector<std::pair<std::int32_t, std::int32_t>> rows;
        // Ranks 1 to 10 score 1900 down to 1000, and rank 11 scores 2000 - 1100 - 1000 = -100. The
        // extra drop leaves a gap in which the score 15 lands right behind the tenth row, while
        // 5000 beats every row.
        for (std::int32_t rank : test.ranks)
            rows.emplace_back(2000 - rank * 100 + (rank > 10 ? -1000 : 0), rank);
        auto board = Board(rows);
        board->InsertPlayerScore(test.score);
        std::vector<std::int32_t> ranks;
        for (const auto& row : Rows(board))
            ranks.push_back(row.second);
        EXPECT_EQ(ranks, test.expectedRanks) << test.name;
        // The trim must not take the player's own row, even when that is the row at index 10.
        EXPECT_TRUE(board->HasPlayerEntry()) << test.name;
        board->Detach();
    }
}

// A signed-in platform gets a request only from an idle, stale or failed board. A waiting, loading
// or loaded board answers true and stays as it is, so a waiting board moves on through the
// platform's report and not through Refresh. Without a signed-in service, the idle and failed
// boards are parked and the answer is false.
TEST_F(LeaderboardTest, RefreshFollowsTheStateAndThePlatform)
{
    struct Case
    {
        LeaderboardState from;
        PlatformState service;
        bool expectedAnswer;
        LeaderboardState expected;
        std::int32_t expectedRequests;
    };
    const std::vector<Case> cases = {
        {LeaderboardState::WaitingForService, PlatformState::SignedIn, true, LeaderboardState::WaitingForService, 0},
        {LeaderboardState::Loading, PlatformState::SignedIn, true, LeaderboardState::Loading, 0},
        {LeaderboardState::Loaded, PlatformState::SignedIn, true, LeaderboardState::Loaded, 0},
        {LeaderboardState::Idle, PlatformState::Starting, false, LeaderboardState::WaitingForService, 0},
        {LeaderboardState::Failed, PlatformState::None, false, LeaderboardState::WaitingForService, 0},
        {LeaderboardState::Idle, PlatformState::SignedIn, true, LeaderboardState::Loading, 1},
        {LeaderboardState::Stale, PlatformState::SignedIn, true, LeaderboardState::Loading, 1},
        {LeaderboardState::Failed, PlatformState::SignedIn, true, LeaderboardState::Loading, 1},
    };
    for (const Case& test : cases)
    {
        platform->set_State(test.service);
        // Cleared after set_State and before the board exists, so the count covers this board's
        // Refresh alone.
        platform->requests = 0;
        auto board = Board({});
        // Set directly, and only after the platform's state, so that no report can move the board
        // out of the state under test.
        board->state = test.from;
        EXPECT_EQ(board->Refresh(), test.expectedAnswer) << int(test.from) << " " << int(test.service);
        EXPECT_EQ(board->GetState(), test.expected) << int(test.from) << " " << int(test.service);
        EXPECT_EQ(platform->requests, test.expectedRequests) << int(test.from) << " " << int(test.service);
        board->Detach();
    }
}

// Loading has to be set before the platform is asked. If Refresh set it afterwards, the quick
// board, finished inside the call, would go back from Loaded to Loading. A refused request still
// leaves the board in Loading; only the return value tells of the refusal.
TEST_F(LeaderboardTest, RefreshReturnsThePlatformsAnswerAndKeepsALoadThatEndedInside)
{
    platform->set_State(PlatformState::SignedIn);
    platform->answer = false;
    auto refused = Board({});
    EXPECT_FALSE(refused->Refresh());
    EXPECT_EQ(refused->GetState(), LeaderboardState::Loading);

    platform->answer = true;
    platform->finishInside = true;
    auto quick = Board({});
    EXPECT_TRUE(quick->Refresh());
    EXPECT_EQ(quick->GetState(), LeaderboardState::Loaded);
}

TEST_F(LeaderboardTest, TheOfflinePlatformFillsARefreshedBoardAndFinishesItAtItsUpdate)
{
    for (LeaderboardState from : {LeaderboardState::Idle, LeaderboardState::Stale, LeaderboardState::Failed})
    {
        auto offline = quarn::New<Game::OfflinePlatform>();
        // Init signs the platform in. Without that, Refresh would park the board and request
        // nothing.
        offline->Init();
        auto board = Board({});
        board->state = from;
        EXPECT_TRUE(board->Refresh()) << int(from);
        EXPECT_EQ(board->GetState(), LeaderboardState::Loading) << int(from);
        // The rows are there while the board is still Loading, so a row count above zero does not
        // mean that the load has ended.
        EXPECT_EQ(board->GetEntryCount(), 10) << int(from) << ": filled at the request";
        offline->Update();
        EXPECT_EQ(board->GetState(), LeaderboardState::Loaded) << int(from);
        board->Detach();
    }
}

// A sign-in report wakes only a waiting board, which then makes its request. Any other report
// parks a loading or failed board. An idle board stays idle on SignedOut but still raises Changed
// once, so a listener cannot take the event as proof of a new state.
TEST_F(LeaderboardTest, ServiceReportsParkAndResumeTheBoard)
{
    struct Case
    {
        LeaderboardState from;
        PlatformState service;
        LeaderboardState expected;
        std::int32_t expectedChanges;
        std::int32_t expectedRequests;
    };
    const std::vector<Case> cases = {
        {LeaderboardState::WaitingForService, PlatformState::SignedIn, LeaderboardState::Loading, 1, 1},
        {LeaderboardState::Loaded, PlatformState::SignedIn, LeaderboardState::Loaded, 0, 0},
        {LeaderboardState::Idle, PlatformState::SignedIn, LeaderboardState::Idle, 0, 0},
        {LeaderboardState::Loading, PlatformState::SignedOut, LeaderboardState::WaitingForService, 1, 0},
        {LeaderboardState::Failed, PlatformState::Starting, LeaderboardState::WaitingForService, 1, 0},
        {LeaderboardState::Idle, PlatformState::SignedOut, LeaderboardState::Idle, 1, 0},
    };
    for (const Case& test : cases)
    {
        // From a state different from the report, so that set_State raises.
        platform->set_State(test.service == PlatformState::SignedIn ? PlatformState::None : PlatformState::SignedIn);
        platform->requests = 0;
        auto board = Board({});
        // The board is made and given its state between the two set_State calls, so only the
        // second report reaches it in that state.
        board->state = test.from;
        std::int32_t changes = 0;
        board->AddChanged(quarn::MakeDelegate<void(Ref<Leaderboard>)>([&changes](Ref<Leaderboard>) { ++changes; }));
        platform->set_State(test.service);
        EXPECT_EQ(board->GetState(), test.expected) << int(test.from) << " " << int(test.service);
        EXPECT_EQ(changes, test.expectedChanges) << int(test.from) << " " << int(test.service);
        EXPECT_EQ(platform->requests, test.expectedRequests) << int(test.from) << " " << int(test.service);
        // The delegate writes to this round's local counter. A board left attached would hear the
        // next round's set_State and could call it after the counter is gone.
        board->Detach();
    }
}

// A signed-out report would park a loaded board that still listens, so staying Loaded shows that
// the handler is gone. The second Detach checks that repeating it does no harm.
TEST_F(LeaderboardTest, ADetachedBoardHearsNoMoreReports)
{
    platform->set_State(PlatformState::SignedIn);
    auto board = Board({});
    board->state = LeaderboardState::Loaded;
    board->Detach();
    platform->set_State(PlatformState::SignedOut);
    EXPECT_EQ(board->GetState(), LeaderboardState::Loaded);
    board->Detach();
}

// Only Loaded turns into Stale, a state from which Refresh asks again; a loading or idle board
// keeps its state. The last 1 in the recorded line is the refresh flag, which the board adds
// itself.
TEST_F(LeaderboardTest, SubmitScoreMarksALoadedBoardStaleAndAsksForARefresh)
{
    for (const auto& [from, expected] : std::vector<std::pair<LeaderboardState, LeaderboardState>>{
             {LeaderboardState::Loaded, LeaderboardState::Stale},
             {LeaderboardState::Loading, LeaderboardState::Loading},
             {LeaderboardState::Idle, LeaderboardState::Idle}})
    {
        // One platform serves all three rounds, so earlier lines would spoil the comparison.
        platform->submissions.clear();
        auto board = Board({});
        board->state = from;
        board->SubmitScore(812, 37, true);
        EXPECT_EQ(board->GetState(), expected) << int(from);
        EXPECT_EQ(platform->submissions, std::vector<std::string>{"b:812:37:1:1"}) << int(from);
    }
}

// A failed load drops the score of 640 back to -1, the value for no score, but the old rows stay
// listed.
TEST_F(LeaderboardTest, AFailedLoadKeepsTheRowsAndClearsThePlayersScore)
{
    auto board = Board({{900, 1}, {700, 2}});
    board->SetPlayerScore(640);
    board->Finish(false);
    EXPECT_EQ(board->GetState(), LeaderboardState::Failed);
    EXPECT_EQ(board->GetPlayerScore(), -1);
    EXPECT_EQ(board->GetEntryCount(), 2);
}

// The line break becomes a space in the title only; the challenge text keeps it.
TEST_F(LeaderboardTest, AChallengeTitleHasNoLineBreaks)
{
    auto board = quarn::New<Leaderboard>(Str("week-3"), Str("Carry\n500 passengers"));
    EXPECT_TRUE(board->IsChallenge());
    EXPECT_EQ(Utf8(board->GetTitle()), "Carry 500 passengers");
    EXPECT_EQ(Utf8(board->GetChallengeText()), "Carry\n500 passengers");
}

TEST_F(LeaderboardTest, AMapBoardTakesTheMapsBoardOfTheMode)
{
    auto map = quarn::New<Game::MapDefinition>();
    // The id and the board name differ, so a board id built from the wrong one would show. "Salt
    // Mere" becomes "salt_mere", mode 2 appends "_expert", and GetMapId still returns "saltmere".
    map->id = Str("saltmere");
    map->leaderboardName = Str("Salt Mere");
    map->FinishLoading();
    struct Case
    {
        std::int32_t mode;
        const char* id;
        const char* title;
    };
    for (const Case& test : {Case{0, "salt_mere", "Salt Mere"}, Case{2, "salt_mere_expert", "Salt Mere (Expert)"}})
    {
        auto board = quarn::New<Leaderboard>(map, test.mode);
        EXPECT_EQ(Utf8(board->GetId()), test.id);
        EXPECT_EQ(Utf8(board->GetTitle()), test.title);
        EXPECT_EQ(Utf8(board->GetMapId()), "saltmere");
        EXPECT_EQ(board->GetMode(), test.mode);
        EXPECT_FALSE(board->IsChallenge());
        EXPECT_EQ(board->GetState(), LeaderboardState::Idle);
        EXPECT_EQ(board->GetEntryCount(), 0);
        board->Detach();
    }

    Ref<Leaderboard> shared = Leaderboard::ForMap(map, 2);
    ASSERT_TRUE(shared);
    // Compares addresses: the second call must return the same board, not an equal one. Building a
    // Leaderboard directly, as in the loop above, bypasses this sharing.
    EXPECT_EQ(shared.Get(), Leaderboard::ForMap(map, 2).Get()) << "one board per map and mode";
    EXPECT_EQ(Utf8(shared->GetId()), "salt_mere_expert");
    EXPECT_NE(shared.Get(), Leaderboard::ForMap(map, 0).Get());
    EXPECT_FALSE(Leaderboard::ForMap(map, 1)) << "the mode without a score";
    EXPECT_FALSE(Leaderboard::ForMap(nullptr, 0));
    // leaderboardName is left unset here, which makes ForMap return null, as it does for a null
    // map or for mode 1.
    auto unnamed = quarn::New<Game::MapDefinition>();
    unnamed->FinishLoading();
    EXPECT_FALSE(Leaderboard::ForMap(unnamed, 0)) << "a map that names no boards";
}

// Boards made and dropped in a function of their own, so that no word of
// this test's frame keeps one.
[[gnu::noinline]] void AddForgottenBoards(int count)
{
    for (int i = 0; i < count; ++i)
        quarn::New<Leaderboard>(Str("gone-" + std::to_string(i)), nullptr);
}

// The event must not keep its boards alive, or the forgotten ones could never be collected. The
// handler count stands in for the number of living boards.
TEST_F(LeaderboardTest, ABoardNobodyHoldsLeavesThePlatformsEvent)
{
    // The event can be null, which counts as no handlers.
    auto handlers = [this] { return platform->StateChanged ? platform->StateChanged->InvocationCount() : 0; };
    auto kept = Board({});
    kept->state = LeaderboardState::Loaded;
    constexpr int kForgotten = 8;
    AddForgottenBoards(kForgotten);
    // Taken before any forced collection: one handler for the kept board and eight for the
    // forgotten ones.
    EXPECT_EQ(handlers(), 1 + kForgotten);
    // The collector is conservative: a stray word may keep one or two.
    ASSERT_TRUE(quarn::testing::CollectUntil([&] { return handlers() <= 1 + 2; }));

    platform->set_State(PlatformState::SignedOut);
    // The count alone could be met by strays even if the held board had been dropped; its change
    // of state proves that it is still attached.
    EXPECT_EQ(kept->GetState(), LeaderboardState::WaitingForService) << "the held board still hears the reports";
    EXPECT_LE(handlers(), 1 + 2);
    kept->Detach();
    // With the kept board detached, at most the two strays are left.
    EXPECT_LE(handlers(), 2);
}

}  // namespace GameTests::leaderboard_tests

QUARN_DEFINE(GameTests::leaderboard_tests::BoardPlatform);
