// The map tips' texts by the map and the world, the point of a
// repeated-station report on its link, and the hint controller's tip steps:
// one key for the crossing and line count tips, a seen key never builds its
// tip again, one tip at a time for its 6 s of game time. (The line end
// tip's choice needs waiting passengers: MapTipsPlayerTests.)

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Game/App/Control/GameController.h"
#include "Game/App/Hints/HintController.h"
#include "Game/App/Hints/HintKinds.h"
#include "Game/App/Hints/MapTips.h"
#include "Game/App/Json/JsonAccess.h"
#include "Game/Network/Links/LinkReport.h"
#include "Game/Network/World/DrawLayers.h"
#include "Game/Services/PlayerProfile.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Tests/Support/LineTestSupport.h"
#include "Game/Tests/Support/NetworkTestSupport.h"
#include "Game/Tests/Support/TempProfile.h"
#include "Game/Tests/Support/WorldTestSupport.h"
#include "Game/Tests/UI/Tween/TweenTestSupport.h"

namespace GameTests::map_tips_tests
{
namespace
{

using Game::CrossingTip;
using Game::GameController;
using Game::HintController;
using Game::LineCountTip;
using Game::LineEndTip;
using Game::Link;
using Game::MapTip;
using Game::NetworkItemTip;
using Game::RepeatedStationReport;
using Game::Station;
using Game::StationEventTip;
using Game::TextId;
using Game::TimeStep;
using Game::TransitLine;
using Game::WorldController;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

// Stations A (0, 0), B (200, 0), C (400, 0) and D (200, -200), all of
// shape 1; the tests add the unlinked stations and the passengers.
// Stations A (0, 0), B (200, 0), C (400, 0) and D (200, -200).
using MapTipWorld = LineTestMap;

TEST_F(MapTipWorld, TextsByTheMapsItemVariantAndTheWorldsLineCount)
{
    struct Row
    {
        std::int32_t variant;
        TextId text;
    };
    // Only variant 1 gives the bridge text; 0 and 2 both give the tunnel. The tip takes the
    // variant from the map, so it is set before each tip is made.
    for (const Row& row : {Row{0, TextId::HintTunnel}, Row{1, TextId::HintBridge}, Row{2, TextId::HintTunnel}})
    {
        net.world->GetMap()->itemStyle = row.variant;
        EXPECT_EQ(New<CrossingTip>(net.world.Get(), 0.0f, 0.0f)->GetTextId(), row.text) << "variant " << row.variant;
    }
    // The test map has five line colours.
    auto count = New<LineCountTip>(net.world.Get(), 10.0f, 10.0f);
    EXPECT_EQ(count->GetTextId(), TextId::HintNewLine) << "no line yet";
    // The target stands 50 to the right of the reported point and 20 further in y: (10, 10) gives
    // (60, 30). The station tip below uses the same offset, from (200, -200) to (250, -180).
    EXPECT_EQ(count->GetTarget().x, 60.0f);
    EXPECT_EQ(count->GetTarget().y, 30.0f);
    // The same tip is asked again after lines are added, so its text follows the world's line
    // count at the time of the call, not at the time it was made.
    for (std::int32_t slot = 0; slot < 4; ++slot)
        net.NewLine(a, slot);
    EXPECT_EQ(count->GetTextId(), TextId::HintNewLine) << "four lines of five";
    net.NewLine(b, 4);
    EXPECT_EQ(count->GetTextId(), TextId::HintAllLinesUsed) << "five lines of five";

    auto slot = New<Game::StationSlotReport>(d);
    auto station = New<StationEventTip>(net.world.Get(), slot);
    EXPECT_EQ(station->GetTextId(), TextId::HintUnservedStation);
    EXPECT_EQ(station->GetTarget().x, 250.0f);
    EXPECT_EQ(station->GetTarget().y, -180.0f);
    // The keys are C strings, so their text is compared and not their addresses. A shared key
    // means that seeing one of the two tips uses up the other.
    EXPECT_STREQ(New<CrossingTip>(net.world.Get(), 0.0f, 0.0f)->GetKey(), count->GetKey());
    EXPECT_STRNE(station->GetKey(), count->GetKey());
}

TEST_F(MapTipWorld, ARepeatedStationReportStandsOnItsLinkBesideTheStation)
{
    // A straight link from A (0, 0) to B (200, 0), and one from F (0, 400)
    // to G (400, 400), twice as long.
    Ref<Link> shortLink = Build({a, b}, false, 0)->GetLink(0);
    Ref<Station> f = net.AddStation(0.0f, 400.0f);
    Ref<Station> g = net.AddStation(400.0f, 400.0f);
    Ref<Link> longLink = Build({f, g}, false, 1)->GetLink(0);
    // The expected points are worked out from these lengths, so a link of another length has to
    // stop the test here.
    ASSERT_NEAR(shortLink->GetLength(), 200.0f, 1.0f);
    ASSERT_NEAR(longLink->GetLength(), 400.0f, 1.0f);
    struct Row
    {
        const char* name;
        Ref<Link> link;
        Ref<Station> subject;
        Vector2 point;
    };
    // The point lies 0.4 of the length from its end, but at most 100. For the short link that is
    // 0.4 x 200 = 80, so 80 from A and 200 - 80 = 120 from B's side. For the long link 0.4 x 400 =
    // 160 is cut to 100, which gives 100 and 400 - 100 = 300.
    const Row rows[] = {
        {"at end 0: 0.4 L from end 0", shortLink, a, Vector2(80.0f, 0.0f)},
        {"at end 1: 0.4 L from end 1", shortLink, b, Vector2(120.0f, 0.0f)},
        {"at neither end, end 1 at a station: from end 0", shortLink, d, Vector2(80.0f, 0.0f)},
        {"a long link: 100 from end 0", longLink, f, Vector2(100.0f, 400.0f)},
        {"a long link: 100 from end 1", longLink, g, Vector2(300.0f, 400.0f)},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        auto report = New<RepeatedStationReport>(row.subject);
        report->SetLink(row.link);
        const Vector2 point = report->GetPoint();
        EXPECT_NEAR(point.x, row.point.x, 1.0f);
        EXPECT_NEAR(point.y, row.point.y, 1.0f);
    }
    auto loose = New<RepeatedStationReport>(d);
    EXPECT_EQ(loose->GetPoint().x, 200.0f) << "without a link, the station";
    EXPECT_EQ(loose->GetPoint().y, -200.0f);

    // A link whose end 1 follows the finger: from end 1 when the station is
    // at neither end.
    Ref<TransitLine> dragged = net.NewLine(d, 2);
    Ref<Link> free = dragged->GetLink(0);
    // The link is laid by hand as one straight track from D to (200, 0), with end 1 at no station.
    // The length is a field of its own and has to be set to match the new track.
    free->tracks->Clear();
    NetworkScope::AddTrack(free, 200.0f, -200.0f, 200.0f, 0.0f);
    free->length = 200.0f;
    ASSERT_FALSE(free->GetEnd1()->GetStation());
    auto onFree = New<RepeatedStationReport>(a);
    onFree->SetLink(free);
    // A is at neither end and end 1 is free, so the distance counts from end 1 at (200, 0). 0.4 x
    // 200 = 80 back towards D gives (200, -80).
    EXPECT_NEAR(onFree->GetPoint().x, 200.0f, 1.0f);
    EXPECT_NEAR(onFree->GetPoint().y, -80.0f, 1.0f);
}

// ---- The hint controller's tip steps ----

// A tip without its plate: the plate's fonts belong to the running
// application.
class MapTipSteps : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_DrawLayers = Game::g_DrawLayerIndexQuery;
        Game::g_DrawLayerIndexQuery = [](std::int32_t name) { return NetworkScope::kLayerBase + name; };
        auto world = New<WorldController>(NetworkScope::TestMap(), New<Game::SeededRandom>(5), 0, false);
        m_Game = quarn::Handle<GameController>(New<GameController>(0, nullptr, world, nullptr, false, nullptr));
        // The map tips look up their keys when a report arrives, so clearing the marks after the
        // game has been made is early enough.
        Game::ProfileStore::GetInstance()->ClearHints();
    }

    void TearDown() override
    {
        if (m_Game.Get()->GetWorld())
            m_Game.Get()->Leave();
        // The global query is put back only after the game has left, so no later test inherits
        // this one's layers.
        Game::g_DrawLayerIndexQuery = m_DrawLayers;
    }

    Ref<HintController> Hints() { return m_Game.Get()->GetHintController(); }
    Ref<WorldController> World() { return m_Game.Get()->GetWorld(); }
    static bool Pending(const char* key) { return HintController::IsPending(key); }

    Ref<TimeStep> Step(float seconds, bool paused = false)
    {
        auto step = New<TimeStep>();
        step->SetRealDelta(seconds);
        // A paused step still carries real time but no game time.
        step->SetGameDelta(paused ? 0.0f : seconds);
        step->SetPaused(paused);
        m_Steps.push_back(quarn::Handle<TimeStep>(step));
        return step;
    }

    TempProfile m_Profile;
    WorldScope m_Scope;
    tween::TweenScope m_Tweens{true};
    Game::DrawLayerIndexQuery m_DrawLayers = nullptr;
    quarn::Handle<GameController> m_Game;
    std::vector<quarn::Handle<TimeStep>> m_Steps;
};

TEST_F(MapTipSteps, TheCrossingAndLineCountTipsShareOneKey)
{
    struct Row
    {
        const char* name;
        bool crossingFirst;
    };
    // Both orders are tried, because whichever tip comes first must use up the key for the other.
    // The second row reuses the same controller, which is free again since the first row ends
    // without a tip.
    for (const Row& row : {Row{"crossing first", true}, Row{"line count first", false}})
    {
        SCOPED_TRACE(row.name);
        Game::ProfileStore::GetInstance()->ClearHints();
        // Both are held as the base type so that the choice in the call below has one type.
        Ref<Game::LinkReport> crossing = New<Game::CrossingReport>(10.0f, 20.0f);
        Ref<Game::LinkReport> noLine = New<Game::NoLineReport>(10.0f, 20.0f);
        Hints()->OnLinkReported(row.crossingFirst ? crossing : noLine);
        Ref<MapTip> tip = Hints()->GetMapTip();
        ASSERT_TRUE(tip);
        EXPECT_EQ(quarn::Is<CrossingTip>(tip), row.crossingFirst);
        EXPECT_EQ(quarn::Is<LineCountTip>(tip), !row.crossingFirst);
        // The key is marked as soon as the tip is put up, not when its time is over.
        EXPECT_FALSE(Pending(NetworkItemTip::kKey));
        EXPECT_EQ(tip->get_Container(), World()->GetView()->GetPanelLayer());

        // This frees the single place for a tip. Without it the next report would be refused
        // because a tip is up, and the test would say nothing about the shared key.
        Hints()->ClearMarker();
        EXPECT_FALSE(Hints()->GetMapTip());
        Hints()->OnLinkReported(row.crossingFirst ? noLine : crossing);
        EXPECT_FALSE(Hints()->GetMapTip()) << "the other one is marked seen with it";
    }
}

TEST_F(MapTipSteps, ASeenKeyNeverBuildsItsTipAndOneTipShowsAtATime)
{
    Ref<Station> station = World()->AddStation(1, 0, false, -1, true, Vector2(100.0f, 50.0f));
    // The mark is set before the report, so the tip must be refused although no other tip is up.
    HintController::MarkSeen(StationEventTip::kKey);
    Hints()->OnLinkReported(New<Game::StationSlotReport>(station));
    EXPECT_FALSE(Hints()->GetMapTip()) << "seen before";
    Hints()->OnLinkReported(New<Game::SpotReport>(0.0f, 0.0f));
    EXPECT_FALSE(Hints()->GetMapTip()) << "a report without a tip";

    // With the mark gone, the same kind of report now builds its tip, which shows that the key
    // alone stopped it before.
    Game::ProfileStore::GetInstance()->ClearHints();
    Hints()->OnLinkReported(New<Game::StationSlotReport>(station));
    Ref<MapTip> tip = Hints()->GetMapTip();
    ASSERT_TRUE(quarn::Is<StationEventTip>(tip));
    // The tip's own position has the offset of (50, 20) from the station at (100, 50).
    EXPECT_EQ(tip->GetPosition().x, 150.0f);
    EXPECT_EQ(tip->GetPosition().y, 70.0f);
    // The crossing tip's key was unseen, so only the tip already on screen can refuse it. Its key
    // stays pending and the tip can come with a later report.
    Hints()->OnLinkReported(New<Game::CrossingReport>(0.0f, 0.0f));
    EXPECT_EQ(Hints()->GetMapTip(), tip) << "one tip at a time";
    EXPECT_TRUE(Pending(NetworkItemTip::kKey)) << "a refused tip marks nothing";
}

TEST_F(MapTipSteps, ATipStandsForSixSecondsOfGameTime)
{
    Hints()->OnLinkReported(New<Game::CrossingReport>(0.0f, 0.0f));
    ASSERT_TRUE(Hints()->GetMapTip());
    // Ten paused seconds are more than the tip's whole time, and none of it may count.
    Hints()->Update(Step(10.0f, true), true);
    EXPECT_TRUE(Hints()->GetMapTip()) << "paused";
    // Twelve steps of 0.5 s use up exactly 6 s. A tip with nothing left stays for that frame, and
    // the thirteenth step takes it down.
    for (std::int32_t i = 0; i < 12; ++i)
        Hints()->Update(Step(0.5f), true);
    EXPECT_TRUE(Hints()->GetMapTip()) << "6 s: none left, still shown";
    Hints()->Update(Step(0.5f), true);
    EXPECT_FALSE(Hints()->GetMapTip());
}

// Every key a hint or tip is marked under comes back from the saved
// profile: a key the profile does not read would bring its hint again in
// the next session.
TEST(MapTipKeys, EveryHintAndTipKeySurvivesTheSavedProfile)
{
    namespace kinds = Game::HintKinds;
    // This list is kept by hand. A new hint or tip key has to be added here, or its way through
    // the saved profile is not checked.
    const char* const keys[] = {
        kinds::kTipA,
        kinds::kTipB,
        kinds::kTipC,
        kinds::kHintD,
        kinds::kHintE,
        kinds::kLineStarted,
        kinds::kLineExtended,
        kinds::kEditRefused,
        kinds::kItemDropped,
        LineEndTip::kKey,
        StationEventTip::kKey,
        NetworkItemTip::kKey,
        Game::RendererTip::kKey,
        Game::SecondaryTip::kKey,
    };
    for (const char* key : keys)
    {
        SCOPED_TRACE(key);
        // Each key gets a fresh profile, so a key that is lost cannot be hidden by another one's
        // mark.
        auto profile = New<Game::PlayerProfile>();
        profile->SetHintShown(quarn::Str(key), false);
        // The profile goes through real JSON text and is parsed again, so both the writing and the
        // reading side have to know the key. The flag false means not to show the hint, and that
        // is what must come back.
        Ref<quarn::String> text = Game::JsonAccess::Serialize(profile->ToJson());
        Ref<Game::PlayerProfile> back =
            Game::PlayerProfile::FromJson(Game::JsonAccess::AsDict(Game::JsonAccess::TryParse(text)));
        EXPECT_FALSE(back->ShouldShowHint(quarn::Str(key)));
    }
}

}  // namespace
}  // namespace GameTests::map_tips_tests
