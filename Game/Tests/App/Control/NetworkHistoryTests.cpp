// The network history of a game on the lines' test map: which snapshots it
// keeps and how it thins them, snapshot equality, the stored form and its
// reader, and the replay world a snapshot is shown in (stations that did not
// exist yet, symbols that changed later, the framing).

#include <gtest/gtest.h>

#include <vector>

#include "Game/App/Control/GameController.h"
#include "Game/App/Control/NetworkHistory.h"
#include "Game/Network/Lines/StoredLine.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Services/StoredHistory.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Tests/Support/LineTestSupport.h"
#include "Game/Tests/Support/RecordBytes.h"

namespace GameTests::network_history_tests
{
namespace
{

using Game::NetworkHistory;
using Game::NetworkSnapshot;
using Game::Station;
using Game::StoredHistory;
using Game::TransitLine;
using Game::WorldController;
using quarn::New;
using quarn::Ref;

// Changes the lines of a test world, hands that world to a NetworkHistory together with a time,
// and checks what was kept. Line data goes from the world into a NetworkSnapshot, on to a
// StoredHistory and its bytes, and back through the reader into a second history. ReplayTest adds
// a game and a fixed zoom function, has ShowSnapshot fill the history's own replay world and
// compares that with the live one. Snapshot times are passed in by hand and need not match the
// world's clock.
class NetworkHistoryTest : public LineTestMap
{
public:
    Ref<WorldController> World() { return net.world.Get(); }
    quarn::Handle<NetworkHistory> history{New<NetworkHistory>(NetworkScope::TestMap())};
};

TEST_F(NetworkHistoryTest, ASnapshotEqualInItsLinesToTheLastIsNotKept)
{
    // With nothing kept before it there is no last snapshot to match, so even a world without
    // lines goes in. The count then runs 1, 2, 2, 3: the call at 9.0 finds the line unchanged and
    // is dropped, and the kept entry retains its time of 2.0.
    history->AddSnapshot(World(), 1.0f);
    EXPECT_EQ(history->GetCount(), 1) << "an empty network is a first snapshot";
    Ref<TransitLine> line = Build({a, b, c}, false, 0);
    history->AddSnapshot(World(), 2.0f);
    history->AddSnapshot(World(), 9.0f);
    ASSERT_EQ(history->GetCount(), 2);
    EXPECT_EQ(history->GetSnapshot(1)->GetTime(), 2.0f);
    EXPECT_EQ(history->GetSnapshot(1)->GetLineCount(), 1);

    line->GetLink(0)->zone = 1;
    history->AddSnapshot(World(), 10.0f);
    EXPECT_EQ(history->GetCount(), 3) << "a link that changed makes the lines differ";
}

TEST_F(NetworkHistoryTest, SnapshotEqualityPairsLinesByIndexNotByOrderOrTime)
{
    Build({a, b}, false, 0);
    Build({c, d}, false, 2);
    auto first = New<NetworkSnapshot>(World(), 1.0f);
    auto later = New<NetworkSnapshot>(World(), 50.0f);
    EXPECT_TRUE(NetworkSnapshot::AreEqual(first, later));
    EXPECT_EQ(first->GetHashCode(), later->GetHashCode());

    // The frame holds the same two records in the opposite order. Pairing by position would set
    // the line of index 0 against the line of index 2 and report a difference.
    auto reversed = New<Game::ReplayFrame>();
    reversed->AddLineRecord(first->GetLineState(1));
    reversed->AddLineRecord(first->GetLineState(0));
    EXPECT_TRUE(NetworkSnapshot::AreEqual(first, New<NetworkSnapshot>(reversed)));

    auto fewer = New<Game::ReplayFrame>();
    fewer->AddLineRecord(first->GetLineState(0));
    EXPECT_FALSE(NetworkSnapshot::AreEqual(first, New<NetworkSnapshot>(fewer)));
    EXPECT_FALSE(NetworkSnapshot::AreEqual(first, nullptr));
    EXPECT_FALSE(NetworkSnapshot::AreEqual(nullptr, nullptr));
}

TEST_F(NetworkHistoryTest, The129thDifferentSnapshotThinsTheListTo97KeepingTheFirstAndTheNewest)
{
    Ref<TransitLine> line = Build({a, b}, false, 0);
    for (std::int32_t n = 0; n < NetworkHistory::kSnapshotLimit; ++n)
    {
        // A new zone on each pass keeps neighbouring snapshots different; with a constant zone
        // only the first pass would add one and the list would not fill up.
        line->GetLink(0)->zone = n;
        history->AddSnapshot(World(), static_cast<float>(n));
    }
    ASSERT_EQ(history->GetCount(), 128);
    line->GetLink(0)->zone = 128;
    history->AddSnapshot(World(), 128.0f);
    ASSERT_EQ(history->GetCount(), 97);

    // Of the times 0..128, those at indices 127, 123, ..., 3 went.
    std::vector<float> expected;
    // Index 3 goes since 127 - 3 = 124 divides by 4, while index 4 stays since 123 does not. That
    // drops 32 entries, and 129 - 32 leaves 97. Time equals index because snapshot n was added at
    // time n.
    for (std::int32_t i = 0; i <= 128; ++i)
        if (i == 0 || i == 128 || (127 - i) % 4 != 0)
            expected.push_back(static_cast<float>(i));
    ASSERT_EQ(expected.size(), 97u);
    for (std::int32_t i = 0; i < 97; ++i)
        ASSERT_EQ(history->GetSnapshot(i)->GetTime(), expected[static_cast<std::size_t>(i)]) << i;
}

TEST_F(NetworkHistoryTest, TheStoredFormKeepsEverySnapshotAndReadsBackEqual)
{
    history->AddSnapshot(World(), 0.5f);
    // The line is built with a train, so the empty train list in the stored record shows that the
    // snapshot left the train out, not that there was none.
    Build({a, b, c}, true, 1);
    history->AddSnapshot(World(), 4.25f);
    Ref<StoredHistory> stored = history->ToStored();
    ASSERT_EQ(stored->GetCount(), 2);
    EXPECT_EQ(stored->Get(1)->GetCount(), 1);
    EXPECT_EQ(quarn::Cast<Game::StoredLine>(stored->Get(1)->GetLineRecord(0))->trains->Count(), 0)
        << "a snapshot keeps the lines, not their trains";

    const Bytes bytes = Written([&](auto w) { EXPECT_TRUE(stored->Write(w)); });
    // The form opens with the snapshot count, and each snapshot starts with its time and line
    // count: 2, 0.5 and 0 here, four bytes apiece. The first snapshot has no lines, so the second
    // starts at byte 12.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 12), Cat({I32(2), F32(0.5f), I32(0)}));
    Ref<quarn::BinaryReader> reader = ReaderOver(bytes);
    Ref<StoredHistory> back = StoredHistory::Read(reader);
    EXPECT_EQ(BytesLeft(reader), 0);
    auto rebuilt = New<NetworkHistory>(NetworkScope::TestMap(), back);
    ASSERT_EQ(rebuilt->GetCount(), 2);
    for (std::int32_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(rebuilt->GetSnapshot(i)->GetTime(), history->GetSnapshot(i)->GetTime());
        EXPECT_TRUE(NetworkSnapshot::AreEqual(rebuilt->GetSnapshot(i), history->GetSnapshot(i))) << i;
    }
    EXPECT_EQ(Written([&](auto w) { back->Write(w); }), bytes);
}

TEST(StoredHistoryTest, ACountBelowOneIsAnEmptyHistoryAndAnImpossibleCountIsRefused)
{
    for (std::int32_t count : {0, -4})
    {
        Ref<quarn::BinaryReader> reader = ReaderOver(I32(count));
        EXPECT_EQ(StoredHistory::Read(reader)->GetCount(), 0) << count;
        EXPECT_EQ(BytesLeft(reader), 0);
    }
    // The first input claims three snapshots but holds the data of one; the second claims two
    // lines but has a single number after that count.
    EXPECT_THROW(StoredHistory::Read(ReaderOver(Cat({I32(3), F32(1), I32(0)}))), quarn::ManagedException);
    EXPECT_THROW(StoredHistory::Read(ReaderOver(Cat({I32(1), F32(1), I32(2), I32(0)}))), quarn::ManagedException);
}

// Puts a known zoom function in place of a global hook for the length of a test. The hook outlives
// the fixture, so its old value is saved before the overwrite and put back in TearDown; otherwise
// later tests in the same run would get this zoom.
class ReplayTest : public NetworkHistoryTest
{
public:
    void SetUp() override
    {
        m_ZoomAt = Game::g_GameControllerHooks.ZoomAt;
        Game::g_GameControllerHooks.ZoomAt = [](Ref<quarn::Object>, float t) { return 1.0f + t / 100.0f; };
        game = New<Game::GameController>(0, nullptr, World(), New<Game::SeededRandom>(5), false, nullptr);
        World()->SetGame(nullptr);
    }
    void TearDown() override { Game::g_GameControllerHooks.ZoomAt = m_ZoomAt; }
    quarn::Handle<Game::GameController> game;
    decltype(Game::g_GameControllerHooks.ZoomAt) m_ZoomAt;
};

TEST_F(ReplayTest, ShowingNoSnapshotOnlyFramesTheReplayWorld)
{
    World()->clock->time = 50.0f;
    World()->SetFocus(0.25f, -0.5f);
    Build({a, b}, false, 0);
    history->AddSnapshot(World(), 10.0f);
    // Index -1 selects no snapshot even though one exists at 0. The zoom follows the live world's
    // clock, not the snapshot's time of 10: 1 + 50 / 100 = 1.5.
    history->ShowSnapshot(game.Get(), -1);
    Ref<WorldController> replay = history->GetReplayWorld();
    EXPECT_EQ(replay->GetZoom(), 1.5f);
    EXPECT_EQ(replay->GetFocus(), World()->GetFocus());
    EXPECT_EQ(replay->GetLineCount(), 0);
    EXPECT_EQ(replay->stations->Count(), 0);
    history->ShowSnapshot(game.Get(), 1);
    EXPECT_EQ(replay->GetLineCount(), 0) << "past the end: framing only";
    history->ShowSnapshot(nullptr, 0);
    EXPECT_EQ(replay->GetLineCount(), 0) << "no game: nothing";
}

TEST_F(ReplayTest, AShownSnapshotHasTheStationsOfItsTimeWithTheirSymbolsThen)
{
    Build({a, b}, false, 0);
    history->AddSnapshot(World(), 2.0f);
    // A station appears at time 30 and a symbol changes at time 40.
    Ref<Station> late = World()->AddStation(2, 36, false, -1, true, OmbraEngine::Vector2(600, 0));
    late->appeared = true;
    late->appearTime = 30.0f;
    b->pendingShape = 4;
    b->pendingShapeTime = 40.0f;
    b->ChangeShape(4, false);
    ASSERT_EQ(b->GetPendingShape(), 4);
    Build({b, late}, false, 1);
    history->AddSnapshot(World(), 45.0f);

    Ref<WorldController> replay = history->GetReplayWorld();
    // The later snapshot is shown first, so showing index 0 afterwards has to undo the added line,
    // the new station and the changed symbol in the same replay world.
    history->ShowSnapshot(game.Get(), 1);
    EXPECT_EQ(replay->GetLineCount(), 2);
    ASSERT_TRUE(replay->GetStationById(late->GetId()));
    EXPECT_EQ(replay->GetStationById(b->GetId())->GetShape(), 4);

    history->ShowSnapshot(game.Get(), 0);
    EXPECT_EQ(replay->GetLineCount(), 1) << "the lines of the earlier time only";
    EXPECT_EQ(replay->GetStationById(b->GetId())->GetShape(), b->GetInitialShape())
        << "a symbol that changed later shows as it was made";
    EXPECT_FALSE(replay->GetStationById(late->GetId())->IsShown()) << "a station of a later time is hidden";
    EXPECT_EQ(replay->GetStationById(a->GetId())->GetPosition(), a->GetPosition());

    history->Clear();
    EXPECT_EQ(replay->GetLineCount(), 0);
    history->Restart(NetworkScope::TestMap());
    EXPECT_EQ(history->GetCount(), 0);
    // Restart replaces the replay world, while Clear only empties the lines of the one in use, so
    // a Ref taken before Restart must be fetched again.
    EXPECT_NE(history->GetReplayWorld(), replay);
}

}  // namespace
}  // namespace GameTests::network_history_tests
