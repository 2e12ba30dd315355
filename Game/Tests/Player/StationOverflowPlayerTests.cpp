// The overflow countdown in the running player: the countdown ring (its
// alpha table, the triangles drawn for a fill, the fade of a falling fill,
// a hidden ring catching up, its engine mesh destroyed with it), the
// overflow timer (expiry, a restored countdown, the grace a game gives,
// recovery), a station's overflow step in a game (event, report, a train
// calling, game mode 1), and the warning rings' rhythm on and off screen;
// and the picture on OpenGL ES of three rings at fills 0.25, 0.5 and 1.
//
// The picture is Data/CountdownRings.png, compared within one level per
// channel. To draw it anew (after a deliberate change of the ring), run
//   OMBRA_UPDATE_GOLDEN=1 ../../build/Game/GamePlayerTests --gtest_filter='CountdownRingsOnGLES.*'
// in Game/Tests, then look at the picture before committing it.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/Network/GameClock.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/MapView.h"
#include "Game/Network/World/SoundHooks.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/Scene2D/Geometry/MeshData.h"
#include "Game/Simulation/Map/CountdownRing.h"
#include "Game/Simulation/Map/PieCountdown.h"
#include "Game/Simulation/Stations/OverflowTimer.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Stations/StationWarning.h"
#include "Game/Simulation/Trains/Train.h"
#include "Game/Tests/Support/GLESPlayer.h"
#include "Game/Tests/Support/PassengerPlayer.h"
#include "Game/Tests/Support/TweenPlayerTest.h"
#include "Game/UI/Tween/TweenManager.h"
#include "ScriptingApi/Rendering/Mesh.h"

namespace GameTests::passenger_player::overflow_tests
{
namespace
{

namespace fs = std::filesystem;
using Game::CountdownRing;
using Game::GameControllerHooks;
using Game::MapDefinition;
using Game::MapView;
using Game::OverflowTimer;
using Game::SoundHooks;
using Game::Station;
using Game::StationWarning;
using Game::TweenManager;
using Game::TweenPass;
using Game::WorldController;

// SetUp hands this to the map as its station capacity, so the tests can say how far a queue is
// over the limit: kCapacity + 1 is 7 waiting passengers, the smallest overflow.
constexpr std::int32_t kCapacity = 6;
// One hour of the game clock in the units SetTime takes: 20 units make 24 hours, so an hour is
// about 0.833.
constexpr float kHour = 20.0f / 24.0f;

// The hooks are lambdas without captures, so what they answer and record has to live in static
// members. These outlive a test, which is why SetUp clears them each time.
struct Stand
{
    static inline std::int32_t s_Mode = 0;
    static inline std::int32_t s_Reports = 0;
    static inline std::vector<std::uint64_t> s_Heard;

    static GameControllerHooks GameHooks()
    {
        // Works on a copy of the table now installed, so a hook that is not replaced below keeps
        // the function it had.
        GameControllerHooks hooks = Game::g_GameControllerHooks;
        hooks.GetGameMode = [](Ref<quarn::Object>) { return s_Mode; };
        hooks.IsGamePaused = [](Ref<quarn::Object>) { return false; };
        hooks.GetStationPreviewTime = [](Ref<quarn::Object>) { return 0.0f; };
        hooks.GetStationSwitchValue = [](Ref<quarn::Object>) { return -1; };
        hooks.IsStationSwitchOff = [](Ref<quarn::Object>) { return false; };
        hooks.IsSpawningSwitchOn = [](Ref<quarn::Object>) { return true; };
        // The spawner's demand factor stays 1: the rates here are the map's.
        hooks.IsSpawningOn = [](Ref<quarn::Object>) { return false; };
        hooks.ReportStation = [](Ref<quarn::Object>, Ref<Station>) { ++s_Reports; };
        hooks.AllowsUrgentLook = [](Ref<quarn::Object>) { return true; };
        return hooks;
    }
    static SoundHooks Sounds()
    {
        SoundHooks hooks = Game::g_SoundHooks;
        // Only the kind of event is kept, in order of arrival. Tests count kinds through Heard and
        // do not learn which station posted them.
        hooks.PostStationEvent = [](std::uint64_t kind, Ref<Station>, std::int32_t, double) {
            s_Heard.push_back(kind);
        };
        // Swallowed without a record, so s_Heard holds station events alone.
        hooks.PostPassengerEvent = [](std::uint64_t, Ref<Peep>, Ref<Station>, Ref<Game::TransitLine>, double) {};
        return hooks;
    }
    static std::int32_t Heard(std::uint64_t kind)
    {
        return static_cast<std::int32_t>(std::count(s_Heard.begin(), s_Heard.end(), kind));
    }
};

// The application started (its data holds the game's textures, the ring's
// grain) and a world on a map of capacity 6 whose view is on the main stage.
class OverflowInPlayer : public PassengersInPlayer
{
protected:
    void SetUp() override
    {
        ResetTweenManager();
        PassengersInPlayer::SetUp();
        // Taken after the base SetUp and before the replacement, so TearDown puts back exactly the
        // tables the base fixture left in place.
        m_GameHooks = Game::g_GameControllerHooks;
        m_SoundHooks = Game::g_SoundHooks;
        // The hooks go in before the world is built below, so whatever its construction asks is
        // already answered by Stand.
        Game::g_GameControllerHooks = Stand::GameHooks();
        Game::g_SoundHooks = Stand::Sounds();
        Stand::s_Mode = 0;
        Stand::s_Reports = 0;
        Stand::s_Heard.clear();
        // One colour pair is enough because lineColourCount below is 1; the two must be kept in
        // step.
        theme->lineColours = quarn::Array<Ref<ColorPair>>::New(1);
        (*theme->lineColours)[0] = New<ColorPair>(Color32(218, 52, 44, 255), Color32(218, 52, 44, 255));
        auto map = New<MapDefinition>();
        map->SetTheme(theme);
        map->lineColourCount = 1;
        map->stationCapacity = kCapacity;
        map->interchangeCapacity = 9;
        map->elementSize = 1.0f;
        // The fixed seed makes each run draw the same random numbers.
        world = New<WorldController>(map, New<Game::SeededRandom>(5), 0, false);
        Ref<MapView> view = world->GetView();
        view->AttachTo(Layers()->GetMainStack());
        view->SetPosition(0.0f, 0.0f);
    }
    void TearDown() override
    {
        // The world goes first, while Stand's hooks are still installed, so nothing its release
        // calls reaches the restored ones. It is a static member and would otherwise live on into
        // the next test.
        world = nullptr;
        Game::g_GameControllerHooks = m_GameHooks;
        Game::g_SoundHooks = m_SoundHooks;
        PassengersInPlayer::TearDown();
        ResetTweenManager();
    }

    // Static, as are the other helpers that reach the world through the static member, so it can
    // only be called between SetUp and TearDown.
    static Ref<Station> AddStation(float x, float y, std::int32_t shape = 1)
    {
        return world->AddStation(shape, 0, false, -1, true, OmbraEngine::Vector2(x, y));
    }
    // Adds n passengers to those already waiting; it does not set the queue's length. Each
    // passenger takes a fresh id from the world.
    static void Fill(const Ref<Station>& station, std::int32_t n)
    {
        for (std::int32_t i = 0; i < n; ++i)
            station->GetQueue()->Add(New<Peep>(theme, 4, world->TakePeepId()), -1);
    }
    static void RunTweens(float seconds)
    {
        // Time moves in whole passes of 0.05 s, so a length is rounded up: 0.665 s runs 14 passes,
        // which is 0.70 s. The small slack stops a rounding error in the summed t from adding one
        // pass too many when the length is a multiple of 0.05.
        for (float t = 0.0f; t < seconds - 1e-4f; t += 0.05f)
            TweenManager::RunPass(TweenPass::Frame, 0.05f);
    }
    // Each call adds a station of its own at (x, 0) and ties the ring to it, so several rings can
    // stand side by side without an overflow timer.
    static Ref<CountdownRing> NewRing(float x = 0.0f)
    {
        auto ring = New<CountdownRing>();
        ring->Init(AddStation(x, 0.0f));
        return ring;
    }
    static std::int32_t MeshTriangles(const Ref<CountdownRing>& ring)
    {
        // Counts the indices in the engine's mesh, three to a triangle, so it tells what is really
        // drawn and not what the ring has stored.
        return ring->GetRingNode()->get_Mesh()->GetEngineMesh()->get_triangles()->Length() / 3;
    }
    // One frame of the station: `delta` game units.
    void Frame(const Ref<Station>& station, float delta)
    {
        // The delta must be in the step before Update, which gets its time from there.
        step->SetGameDelta(delta);
        station->Update(step, false);
    }

    // Static so that the static helpers above can use it; SetUp fills it and TearDown empties it.
    static inline Ref<WorldController> world;

private:
    GameControllerHooks m_GameHooks{};
    SoundHooks m_SoundHooks{};
};

// ---- The ring ----

TEST_F(OverflowInPlayer, TheRingsAlphaRisesWithItsFill)
{
    struct Row
    {
        float fill;
        std::int32_t alpha;
    };
    // The rows fit an opacity that climbs from 0.3 to 0.5 over the first half and from 0.5 to 0.9
    // over the second, times 255 and cut to a whole number. At 0.75 that is 0.7 x 255 = 178.5,
    // hence 178; rounding to nearest would break several rows.
    for (Row row : {Row{0.0f, 76}, Row{0.25f, 102}, Row{0.5f, 127}, Row{0.75f, 178}, Row{1.0f, 229}})
        EXPECT_EQ(CountdownRing::RingAlpha(row.fill), row.alpha) << row.fill;
}

TEST_F(OverflowInPlayer, AFillDrawsAPrefixOfTheFan)
{
    Ref<CountdownRing> ring = NewRing();
    RunFrames(1);
    EXPECT_EQ(ring->segmentCount, 64);
    // The full list of 64 triangles is kept aside, and a fill copies only its beginning into the
    // mesh.
    EXPECT_EQ(ring->savedTriangles->Count(), 64 * 3);
    EXPECT_EQ(ring->GetRingNode()->get_Container(), ring);
    EXPECT_EQ(ring->get_Container(), world->GetView()->GetLayer(MapView::kTimerLayer));
    EXPECT_FLOAT_EQ(ring->get_X(), 0.0f);
    ring->SetFill(0.5f);
    // The extra triangle is the segment the fill has just entered. The same rule gives 17 at a
    // quarter and 49 at three quarters.
    EXPECT_EQ(MeshTriangles(ring), 33) << "int(32) + 1";
    EXPECT_EQ(ring->GetFade(), 1.0f);
    EXPECT_FALSE(ring->IsFadingOut());
    // At a full ring the rule would give 64 + 1 = 65, so the count has to be held at the 64
    // triangles there are.
    ring->SetFill(1.0f);
    EXPECT_EQ(MeshTriangles(ring), 64);
    EXPECT_EQ(ring->GetRingNode()->get_Color(), Game::ColorPair::ResolveCurrent(Game::UiPalette::Get(2)));
    Ref<OmbraEngine::Mesh> mesh = ring->GetRingNode()->get_Mesh()->GetEngineMesh();
    EXPECT_EQ(mesh->get_vertices()->Length(), 65) << "the centre and 64 rim vertices, built once";
}

TEST_F(OverflowInPlayer, AFallingFillFadesOutOnceAndARisingOneFadesBackIn)
{
    Ref<CountdownRing> ring = NewRing();
    RunFrames(1);
    ring->SetFill(0.6f);
    // The first drop below the last value starts the fade; the rise to 0.6 before it must not.
    ring->SetFill(0.5f);
    EXPECT_TRUE(ring->IsFadingOut());
    ring->SetFill(0.4f);
    // The 14 passes make 0.70 s of the 1.33 s, so an even fade stands near 0.47, which the
    // tolerance of 0.05 allows for.
    RunTweens(0.665f);
    EXPECT_NEAR(ring->GetFade(), 0.5f, 0.05f) << "one fade over 1.33 s, not restarted";
    ring->SetFill(0.4f);
    EXPECT_TRUE(ring->IsFadingOut()) << "an equal value changes nothing";
    // The direction is judged against the last value, 0.4, and not against the highest one. So
    // 0.45 counts as rising although the ring once stood at 0.6.
    ring->SetFill(0.45f);
    EXPECT_FALSE(ring->IsFadingOut());
    // The way back starts from the fade reached so far, near 0.47, and has to be complete within
    // this second.
    RunTweens(1.0f);
    EXPECT_NEAR(ring->GetFade(), 1.0f, 1e-4f);
}

TEST_F(OverflowInPlayer, AHiddenRingCatchesUpWhenShown)
{
    Ref<CountdownRing> ring = NewRing();
    RunFrames(1);
    ring->SetFill(0.25f);
    EXPECT_EQ(MeshTriangles(ring), 17);
    ring->GetRingNode()->set_IsVisible(false);
    // The new fill is remembered but the mesh is left alone, so a hidden ring costs no mesh
    // update.
    ring->SetFill(0.75f);
    EXPECT_EQ(MeshTriangles(ring), 17) << "nothing while hidden";
    ring->GetRingNode()->set_IsVisible(true);
    // The mesh is checked only after a frame has run with the node visible again; int(0.75 x 64) +
    // 1 is the 49 expected.
    RunFrames(1);
    EXPECT_EQ(MeshTriangles(ring), 49);
}

TEST_F(OverflowInPlayer, ADetachedRingDestroysItsEngineMesh)
{
    Ref<CountdownRing> ring = NewRing();
    Ref<Game::MeshData> mesh = ring->GetRingNode()->get_Mesh();
    // Both references are taken before Detach, while the ring still leads to them.
    Ref<OmbraEngine::Mesh> engineMesh = mesh->GetEngineMesh();
    ring->Detach();
    RunFrames(1);
    EXPECT_FALSE(ring->get_Container());
    // The test still holds a reference, so the collector cannot have taken the mesh. Comparing
    // equal to null therefore means the engine object was destroyed explicitly.
    EXPECT_TRUE(OmbraEngine::Object::op_Equality(engineMesh, nullptr)) << "not left to the collector";
}

TEST_F(OverflowInPlayer, APieCountdownBuildsItsShapesForFillAndFade)
{
    struct Case
    {
        const char* name;
        float fill;
        float fade;
        bool disc, arc, ring;
    };
    // Together the rows give the rule: the disc needs a fill above 0 and either some fade left or
    // a full pie, while the arc and the ring need a fill strictly between 0 and 1 and a fade below
    // 1.
    const Case cases[] = {
        {"empty: nothing", 0.0f, 1.0f, false, false, false},
        {"running: the pie alone", 0.5f, 1.0f, true, false, false},
        {"fading: a smaller pie, the arc and the ring", 0.5f, 0.5f, true, true, true},
        {"faded out: arc and ring only", 0.5f, 0.0f, false, true, true},
        {"run out: one disc", 1.0f, 0.5f, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto pie = New<Game::PieCountdown>(100.0f, 50.0f, 30.0f);
        pie->SetFillImmediate(c.fill);
        // The fade is written straight to its field, past the tween, so the shapes have to be
        // rebuilt by hand before they are looked at.
        pie->fade = c.fade;
        pie->Rebuild();
        EXPECT_EQ(bool(pie->GetDisc()), c.disc);
        EXPECT_EQ(bool(pie->GetArc()), c.arc);
        EXPECT_EQ(bool(pie->GetRing()), c.ring);
        if (c.fill >= 1.0f)
        {
            // The alpha is cut to a whole number here too: 229 x 0.5 = 114.5 gives 114.
            EXPECT_EQ(pie->GetDisc()->get_Alpha(), int(229 * 0.5f)) << "fade x RingAlpha";
            EXPECT_FLOAT_EQ(pie->GetDisc()->get_ScaleX(), 30.0f);
        }
    }
    // A new pie starts full, so the first SetFill(0.5) below already counts as a fall.
    auto pie = New<Game::PieCountdown>(0.0f, 0.0f, 30.0f);
    EXPECT_EQ(pie->GetFill(), 1.0f);
    pie->SetFill(0.5f);
    EXPECT_TRUE(pie->fadingOut) << "a falling fill fades out, as the ring's";
    // Runs 28 passes, 1.40 s, enough for the fade to reach 0.
    RunTweens(1.4f);
    EXPECT_NEAR(pie->GetFade(), 0.0f, 1e-4f);
    EXPECT_EQ(pie->GetDisc()->get_Alpha(), 0) << "the fade dims the pie; the next fill rebuilds";
    EXPECT_TRUE(pie->GetArc());
    // This fill rebuilds the shapes with the fade at 0, which drops the disc and leaves the arc
    // and the ring, as in the faded-out row above.
    pie->SetFill(0.4f);
    EXPECT_FALSE(pie->GetDisc());
    EXPECT_TRUE(pie->GetRing());
}

// ---- The timer ----

TEST_F(OverflowInPlayer, TheCountdownRunsOutAtMinusItsGrace)
{
    Ref<Station> station = AddStation(0, 0);
    // The arguments are the full time, the grace past zero and the time remaining at the start.
    // Starting at the full 45 makes this a fresh countdown.
    auto timer = New<OverflowTimer>(station, 45.0f, 2.0f, 45.0f);
    float elapsed = 0.0f;
    // The bound on elapsed ends the loop if the timer never expires, so a failure shows as a wrong
    // number and not as a hang.
    while (!timer->IsExpired() && elapsed < 100.0f)
    {
        // Advance takes the new remaining time, not a step, so the caller does the subtraction.
        // Steps of 0.5 are exact in floating point, and 94 of them make the 47 expected.
        timer->Advance(timer->GetRemaining() - 0.5f);
        elapsed += 0.5f;
    }
    EXPECT_FLOAT_EQ(elapsed, 47.0f) << "from 45 down to -2";
    EXPECT_FLOAT_EQ(timer->GetRemaining(), -2.0f);
    // The fill stops at 1 during the grace; (45 + 2) / 45 would be about 1.04.
    EXPECT_FLOAT_EQ(timer->GetFill(), 1.0f);

    auto restored = New<OverflowTimer>(station, 45.0f, 2.0f, 30.0f);
    EXPECT_FLOAT_EQ(restored->GetRemaining(), 30.0f);
    // The fill is the part already used up: (45 - 30) / 45 is one third.
    EXPECT_NEAR(restored->GetFill(), 1.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(restored->GetRing()->GetFill(), 1.0f / 3.0f, 1e-6f) << "shown at once";

    auto late = New<OverflowTimer>(station, 45.0f, 2.0f, 1.0f);
    // Rewind guarantees a total time until expiry by changing the grace: with 1 remaining, 5 in
    // all needs a grace of 4.
    late->Rewind(5.0f);
    EXPECT_FLOAT_EQ(late->GetGrace(), 4.0f);
    late->Advance(-3.9f);
    EXPECT_FALSE(late->IsExpired());
    // A value far past the end is held at minus the grace, here -4, and reaching that point is
    // what expires the timer.
    late->Advance(-10.0f);
    EXPECT_FLOAT_EQ(late->GetRemaining(), -4.0f);
    EXPECT_TRUE(late->IsExpired());
    // Recovery: first back to 0 + delta, then the grace returns.
    auto recovering = New<OverflowTimer>(station, 45.0f, 2.0f, -1.5f);
    EXPECT_FLOAT_EQ(recovering->GetRemaining(), -1.5f);
    // The max skips the part below zero, so a station recovering at -1.5 goes straight to 0.1
    // without climbing through its grace.
    recovering->Advance(std::max(0.0f, recovering->GetRemaining()) + 0.1f);
    EXPECT_FLOAT_EQ(recovering->GetRemaining(), 0.1f);
    recovering->Rewind(5.0f);
    EXPECT_FLOAT_EQ(recovering->GetGrace(), 4.9f);
    // From 0.1 to 0.2 is a rise above zero, so the extended grace of 4.9 falls back to the 2 given
    // at construction.
    recovering->Advance(0.2f);
    EXPECT_FLOAT_EQ(recovering->GetGrace(), 2.0f) << "positive and rising";
}

TEST_F(OverflowInPlayer, AnOverflowingStationCountsDownExceptWhileATrainCalls)
{
    // A plain object will do as the game, since Stand's hooks ignore the argument they are given.
    world->SetGame(New<quarn::Object>());
    Ref<Station> station = AddStation(0, 0);
    Fill(station, kCapacity + 1);
    // The frame that finds the overflow only creates the timer; its own 0.5 is not taken off, so
    // the full 45 remain.
    Frame(station, 0.5f);
    ASSERT_TRUE(station->GetOverflowTimer());
    EXPECT_EQ(Stand::Heard(Station::kOverflowEvent), 1);
    EXPECT_EQ(Stand::s_Reports, 1);
    EXPECT_TRUE(station->GetQueue()->IsHighlighted()) << "the urgent look";
    EXPECT_FLOAT_EQ(station->GetOverflowTimer()->GetRemaining(), 45.0f) << "started this frame";
    Frame(station, 0.5f);
    EXPECT_FLOAT_EQ(station->GetOverflowTimer()->GetRemaining(), 44.5f);
    EXPECT_EQ(Stand::Heard(Station::kOverflowEvent), 1) << "once per overflow";

    // A train of its line stopped at the station holds the countdown.
    Ref<Station> other = AddStation(100, 0);
    auto line = New<Game::TransitLine>(world, 0, station, true);
    // The line starts with its link at the station; the far end is moved to the other one so that
    // only End0 belongs to the station under test.
    line->GetLink(0)->GetEnd1()->SetStation(other);
    auto train = New<Game::Train>(0, nullptr);
    // A train counts as calling when it is stopped and its target end is at the station. Both are
    // set by hand, since this train is never run.
    train->stopped = true;
    train->targetEnd = line->GetLink(0)->GetEnd0();
    line->trains->Add(train);
    ASSERT_TRUE(station->IsTrainCalling());
    // The countdown is held, not turned back: the overflow is still there, so 44.5 neither falls
    // nor rises.
    Frame(station, 0.5f);
    EXPECT_FLOAT_EQ(station->GetOverflowTimer()->GetRemaining(), 44.5f);
    train->stopped = false;
    Frame(station, 0.5f);
    EXPECT_FLOAT_EQ(station->GetOverflowTimer()->GetRemaining(), 44.0f);

    // Back within capacity it runs up again and goes when full.
    station->GetQueue()->Remove(station->GetPeepAt(0));
    // Six passengers equal the capacity, which is no longer an overflow, so the same 0.5 is now
    // added: 44.0 becomes 44.5.
    Frame(station, 0.5f);
    EXPECT_FLOAT_EQ(station->GetOverflowTimer()->GetRemaining(), 44.5f);
    EXPECT_FALSE(station->GetQueue()->IsHighlighted());
    // 44.5 + 1.0 passes the full 45, and reaching it removes the timer altogether.
    Frame(station, 1.0f);
    EXPECT_FALSE(station->GetOverflowTimer()) << "full again: removed";
}

TEST_F(OverflowInPlayer, GameModeOneShowsTheUrgentLookWithoutACountdown)
{
    // Set after SetUp, which resets the mode to 0, and before the station's first frame reads it.
    Stand::s_Mode = 1;
    world->SetGame(New<quarn::Object>());
    Ref<Station> station = AddStation(0, 0);
    Fill(station, kCapacity + 2);
    // One frame is enough to prove the absence: in mode 0 the timer, the event and the report all
    // come with the first frame of an overflow.
    Frame(station, 0.5f);
    EXPECT_FALSE(station->GetOverflowTimer());
    EXPECT_EQ(Stand::Heard(Station::kOverflowEvent), 0);
    EXPECT_TRUE(station->GetQueue()->IsHighlighted());
    EXPECT_FALSE(station->GetWarning()) << "no warning in game mode 1";
}

// ---- The warning ----

TEST_F(OverflowInPlayer, WarningsPulseOnTheirHourlyRhythm)
{
    struct Case
    {
        const char* name;
        bool overflowing;
        std::vector<std::int32_t> pulseHours;  // look-ahead hours after switching on
    };
    const Case cases[] = {
        {"overflowing: the first hour, then every two", true, {1, 3, 5, 7, 9, 11, 13, 15, 17, 19}},
        {"neglected: the sixth hour, then every twelve", false, {6, 18}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases share one world and one list of events, so sounds from the case before must
        // not be counted.
        Stand::s_Heard.clear();
        Ref<Station> station = AddStation(0, 0);
        if (c.overflowing)
        {
            Fill(station, kCapacity + 1);
        }
        else
        {
            Fill(station, 1);
            // The flag is set by hand and a single passenger stays far below the capacity, so this
            // case shows the neglected rhythm with no overflow mixed in.
            station->neglected = true;
        }
        // The extra 0.1 puts the clock inside hour 100, at about 100.12 hours, so a rounding error
        // at the boundary cannot turn it into hour 99.
        world->GetClock()->SetTime(100.0f * kHour + 0.1f);
        // Marks the current hour as already scheduled, so the first hour that can bring a pulse is
        // 101, counted as 1 below.
        station->lastScheduledHour = 100;
        station->UpdateWarning();
        ASSERT_TRUE(station->GetWarning());
        EXPECT_TRUE(station->GetWarning()->IsActive());
        std::vector<std::int32_t> pulses;
        for (std::int32_t h = 1; h <= 20; ++h)
        {
            world->GetClock()->SetTime((100.0f + static_cast<float>(h)) * kHour + 0.1f);
            // Events pile up through the loop, so a pulse in this hour shows only as a rise over
            // the count taken just before scheduling.
            const std::int32_t before = Stand::Heard(Station::kWarningPulseEvent);
            station->ScheduleAhead(true, true, 0.0f);
            if (Stand::Heard(Station::kWarningPulseEvent) > before)
                pulses.push_back(h);
            // The pulse plays when its beat comes, and asks for the next
            // when its timeline has run.
            station->Update(step, false);
            // Long enough for a pulse started in this round to end before the next hour; one still
            // running would hold back the following request.
            RunTweens(2.1f);
        }
        EXPECT_EQ(pulses, c.pulseHours);
    }
}

TEST_F(OverflowInPlayer, AStationOffScreenSpreadsItsRingsFromTheView)
{
    Ref<Station> near = AddStation(0, 0);
    // Far outside the view, which SetUp placed at the map's origin, while the other station stands
    // at that origin.
    Ref<Station> far = AddStation(4000, 0);
    for (const Ref<Station>& station : {near, far})
    {
        Fill(station, kCapacity + 1);
        station->UpdateWarning();
    }
    EXPECT_FALSE(near->GetWarning()->IsOffScreen());
    EXPECT_FLOAT_EQ(near->GetWarning()->GetReach(), StationWarning::kDefaultReach);
    ASSERT_TRUE(far->GetWarning()->IsOffScreen());
    const OmbraEngine::Rect view = world->GetVisibleMapRect();
    // The reach follows the distance from the view's centre. With the centre at the origin it
    // would be 0.75 x 4000 = 3000, so the rings spread most of the way towards the player's view.
    EXPECT_NEAR(far->GetWarning()->GetReach(),
                0.75f * OmbraEngine::Vector2::Distance(view.get_center(), far->GetPosition()), 1e-2f);
    // The off-screen pulse spreads rings 1 and 2 to the reach.
    EXPECT_TRUE(far->GetWarning()->ConsumePulse()) << "the first period counted";
    far->GetWarning()->Pulse();
    // Outlasts the pulse, so the scales read below are the end values and not a moment on the way.
    RunTweens(2.5f);
    EXPECT_FALSE(far->GetWarning()->IsPlaying());
    EXPECT_EQ(far->GetWarning()->GetPulsesPending(), 2);
    EXPECT_NEAR(far->GetWarning()->GetRing1Scale(), far->GetWarning()->GetReach(), 1e-2f);
    EXPECT_NEAR(far->GetWarning()->GetRing2Scale(), far->GetWarning()->GetReach(), 1e-2f);
    // The station object is still held by this test, so its warning has to be let go by Remove
    // itself and not by the station's destruction.
    far->Remove();
    EXPECT_FALSE(far->GetWarning());
    EXPECT_FALSE(far->GetOverflowTimer());
}

// ---- The picture ----

class CountdownRingsOnGLES : public GLESPlayerTest<OverflowInPlayer>
{
protected:
    static constexpr int kWidth = 384;
    static constexpr int kHeight = 128;

    CountdownRingsOnGLES() : GLESPlayerTest(kWidth, kHeight)
    {
        // Set in the constructor, which GoogleTest runs before SetUp, so the size is in place when
        // the fixtures start up.
        m_ScreenWidth = kWidth;
        m_ScreenHeight = kHeight;
    }
};

TEST_F(CountdownRingsOnGLES, RingsAtAQuarterAHalfAndFull)
{
    auto backdrop = New<MeshObjectNode>(Library()->GetUnitSquare(), Layers()->GetLayer1Index(), 0);
    // Twice the picture's size each way, so the backdrop covers all of it with room to spare.
    backdrop->set_ScaleX(2.0f * static_cast<float>(kWidth));
    backdrop->set_ScaleY(2.0f * static_cast<float>(kHeight));
    backdrop->set_Color(kBackdrop);
    Layers()->GetMainStack()->AddChildAtBack(backdrop);
    // Close up: a ring of 45 map units about 45 pixels in radius.
    Ref<MapView> view = world->GetView();
    // At this scale a map unit is about a pixel. Rings of radius 45 set 120 apart leave gaps of
    // about 30, and the three span about 330 of the 384 pixels.
    view->SetScaleX(view->GetScaleX() * 6.25f);
    view->SetScaleY(view->GetScaleY() * 6.25f);
    const float fills[] = {0.25f, 0.5f, 1.0f};
    for (std::int32_t i = 0; i < 3; ++i)
    {
        Ref<CountdownRing> ring = NewRing(-120.0f + 120.0f * static_cast<float>(i));
        // Sets the fill without any tween, so the picture does not depend on how much time the
        // frames below take.
        ring->SetFillImmediate(fills[i]);
    }
    RunFrames(2);
    Image image;
    ReadBack(image);
    png_file_test_support::ExpectMatchesGoldenPNG(image, "Player/Data/CountdownRings.png");
}

}  // namespace
}  // namespace GameTests::passenger_player::overflow_tests
