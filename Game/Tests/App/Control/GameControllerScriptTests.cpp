// Scripted sequences: how steps parse (a table of step objects and what
// they give), sequences and the catalogue with their reports, the runner
// over a game (frames -> effects and the times the steps see), and the
// shipped sequences loading whole.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Game/App/Control/GameController.h"
#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/ScriptDataKeys.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Network/World/DrawLayers.h"
#include "Game/Services/Gameplay/PlannedPeep.h"
#include "Game/Services/Gameplay/ScriptSequence.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/NetworkTestSupport.h"
#include "Game/Tests/Support/WorldTestSupport.h"

namespace GameTests::game_controller_script_tests
{

using Game::GameController;
using Game::JsonAccess;
using Game::ScriptCatalog;
using Game::ScriptRunner;
using Game::ScriptSequence;
using Game::ScriptStep;
using Game::WorldController;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

Ref<Game::JsonDict> Json(const std::string& text)
{
    return JsonAccess::AsDict(JsonAccess::TryParse(quarn::Str(text)));
}

// A test that compares `problem` starts with a fresh string, so a report left by an earlier step
// can't be taken for this one's.
Ref<ScriptStep> Step(const std::string& text, std::string& problem)
{
    return ScriptStep::Parse(Json(text), problem);
}

// A step is refused in two ways. A missing or malformed member gives null and an empty report; a
// name that matches no kind, item, shape or panel gives null and a report quoting it. A sequence
// logs only the second sort.
TEST(ScriptStepParse, StepsByKindAndWhatIsLeftOut)
{
    struct Row
    {
        const char* name;
        const char* json;
        bool parses;
        const char* problem;  // the report of a misnamed member, "" for none
    };
    // A kind may be its name or its number as text: "28" parses, while "40" lies above the last
    // kind and is refused without a report, unlike the misspelt "Teleport". Members a kind does
    // not read are ignored, as HudDone shows.
    const Row rows[] = {
        {"no kind", R"({"point": [1, 2]})", false, ""},
        {"an unknown kind", R"({"kind": "Teleport"})", false, "unknown kind \"Teleport\""},
        {"a kind above 34", R"({"kind": "40"})", false, ""},
        {"a kind by its value", R"({"kind": "28", "switch": true})", true, ""},
        {"an event without an action", R"({"kind": "LogEvent", "category": "Game"})", false, ""},
        {"a point of three numbers", R"({"kind": "ViewPoint", "point": [1, 2, 3]})", false, ""},
        {"a point of a text", R"({"kind": "ViewPoint", "point": [1, "2"]})", false, ""},
        {"a zoom schedule without a time", R"({"kind": "ScheduleZoom", "amount": 1})", false, ""},
        {"a tip without a time", R"({"kind": "TipA"})", false, ""},
        {"reward choices without items", R"({"kind": "RewardChoices"})", false, ""},
        {"an unknown item kind", R"({"kind": "RewardChoices", "items": ["Zeppelin"]})", false,
         "unknown item kind \"Zeppelin\""},
        {"HUD values without the second number", R"({"kind": "HudValues", "item": "Line", "first": 1})", false, ""},
        {"a station without a shape", R"({"kind": "AddStation", "point": [0, 0]})", false, ""},
        {"a station of an unknown shape", R"({"kind": "AddStation", "shape": "blob", "point": [0, 0]})", false,
         "unknown shape \"blob\""},
        {"a wait for an unknown panel", R"({"kind": "Wait", "panel": "Lobby"})", false, "unknown panel \"Lobby\""},
        {"a wait with nothing set", R"({"kind": "Wait", "relative": true})", true, ""},
        {"a kind that reads nothing", R"({"kind": "HudDone", "anything": 5})", true, ""},
    };
    for (const Row& row : rows)
    {
        std::string problem;
        Ref<ScriptStep> step = Step(row.json, problem);
        EXPECT_EQ(static_cast<bool>(step), row.parses) << row.name;
        EXPECT_EQ(problem, row.problem) << row.name;
    }
}

TEST(ScriptStepParse, MembersAndTheirDefaults)
{
    std::string problem;
    // With neither label nor value given, the label is an empty string object and not null, so
    // ToUtf8 can be called on it, and the value is -1.
    Ref<ScriptStep> event = Step(R"({"kind": "LogEvent", "category": "Game", "action": "Go"})", problem);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, 0);
    EXPECT_EQ(event->label->ToUtf8(), "");
    EXPECT_EQ(event->value, -1);

    Ref<ScriptStep> station =
        Step(R"({"kind": "AddStation", "station": 7, "shape": "Square", "point": [12.5, -3], "burst": true})", problem);
    ASSERT_TRUE(station);
    EXPECT_EQ(station->stationId, 7);
    EXPECT_EQ(station->shape, 4) << "shape names ignore case";
    EXPECT_EQ(station->point, Vector2(12.5f, -3.0f));
    EXPECT_TRUE(station->burst);

    Ref<ScriptStep> items = Step(R"({"kind": "HudItems", "on": true})", problem);
    ASSERT_TRUE(items);
    EXPECT_TRUE(items->itemValue) << "true when missing";
    EXPECT_FALSE(items->items);

    Ref<ScriptStep> wait = Step(R"({"kind": "Wait", "score": 12, "lines": 2, "linkedStations": 3, "weeks": 1,
                                    "locomotives": 2, "panel": "GameOver"})",
                                problem);
    ASSERT_TRUE(wait);
    EXPECT_FLOAT_EQ(wait->minScore, 12.0f);
    EXPECT_FLOAT_EQ(wait->minLines, 2.0f);
    EXPECT_FLOAT_EQ(wait->minLinkedStations, 3.0f);
    EXPECT_EQ(wait->minWeek, 1);
    EXPECT_EQ(wait->minKindTwo, 2);
    EXPECT_EQ(wait->requiredPanel, GameController::kGameOverPanel);
    // -1 stands for no time given. 0 could not, because a relative wait of 0 is a valid step that
    // finishes in the frame that reaches it.
    EXPECT_FLOAT_EQ(wait->time, -1.0f);
    EXPECT_FLOAT_EQ(wait->amount, 0.0f) << "0 when missing";

    Ref<ScriptStep> fixed = Step(R"({"kind": "FixZoom"})", problem);
    ASSERT_TRUE(fixed);
    EXPECT_FLOAT_EQ(fixed->amount, 0.0f);
}

TEST(ScriptSequenceParse, NamesStepsAndReports)
{
    EXPECT_FALSE(ScriptSequence::Parse(Json(R"({"steps": []})"))) << "a name is required";
    Ref<ScriptSequence> bare = ScriptSequence::Parse(Json(R"({"name": "bare"})"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->GetStepCount(), 0);
    EXPECT_FALSE(New<ScriptRunner>(bare)->IsRunning());

    LogCapture log;
    // Two of the four steps are kept. Step 1 has a misspelt kind and is logged; step 2 has a point
    // of one number and is dropped without a message. NextWeek, written fourth, moves up to index
    // 1.
    Ref<ScriptSequence> mixed = ScriptSequence::Parse(Json(R"({"name": "mixed", "steps": [
        {"kind": "Spawning", "switch": true},
        {"kind": "Spwaning", "switch": true},
        {"kind": "ViewPoint", "point": [1]},
        {"kind": "NextWeek"}]})"));
    ASSERT_TRUE(mixed);
    ASSERT_EQ(mixed->GetStepCount(), 2);
    EXPECT_EQ(mixed->GetStep(1)->kind, 29);
    // The number in the message counts from 0 in the written list. The whole log is compared, so a
    // message about the short point would fail here too.
    EXPECT_EQ(log.Texts(),
              (std::vector<std::string>{"Script \"mixed\": step 1 is left out: unknown kind \"Spwaning\""}));
}

// Four entries give two sequences. The nameless one is skipped in silence, the second "a" with a
// message, and "b" is kept although it has no steps.
TEST(ScriptCatalogLoad, ADuplicateNameLeavesOutOnlyTheSecond)
{
    LogCapture log;
    auto catalog = New<ScriptCatalog>();
    catalog->LoadDocument(JsonAccess::TryParse(quarn::Str(R"({"sequences": [
        {"name": "a", "steps": [{"kind": "NextWeek"}]},
        {"steps": []},
        {"name": "a", "steps": []},
        {"name": "b"}]})")));
    EXPECT_EQ(catalog->GetCount(), 2);
    ASSERT_TRUE(catalog->Find(quarn::Str("a")));
    EXPECT_EQ(catalog->Find(quarn::Str("a"))->GetStepCount(), 1) << "the first one stays";
    EXPECT_TRUE(catalog->Find(quarn::Str("b")));
    EXPECT_FALSE(catalog->Find(quarn::Str("c")));
    EXPECT_FALSE(catalog->Find(nullptr));
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Script \"a\" is defined twice: the second is left out"}));

    // Both go into the catalogue that already holds two sequences and must leave them in place, so
    // nothing may be cleared before the document is known to be an object.
    catalog->LoadDocument(JsonAccess::TryParse(quarn::Str("[1, 2]")));
    catalog->LoadDocument(nullptr);
    EXPECT_EQ(catalog->GetCount(), 2) << "a document that is no object loads nothing";
}

TEST(ScriptCatalogLoad, TheShippedSequencesLoadWhole)
{
    std::ifstream file(std::string(OMBRA_ASSETS_FOLDER) + "/Game/Sequences/sequences.json", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    LogCapture log;
    auto catalog = New<ScriptCatalog>();
    catalog->LoadDocument(JsonAccess::TryParse(quarn::Str(text.str())));
    // An empty log does not prove that every step loaded, because a step with a missing or
    // malformed member is dropped without a message. The step counts below catch that, so they
    // have to change together with the shipped sequences.
    EXPECT_EQ(log.Texts(), std::vector<std::string>{});
    ASSERT_TRUE(catalog->Find(quarn::Str("intro")));
    ASSERT_TRUE(catalog->Find(quarn::Str("acceptance")));
    EXPECT_EQ(catalog->Find(quarn::Str("intro"))->GetStepCount(), 21) << "every step parsed";
    EXPECT_EQ(catalog->Find(quarn::Str("acceptance"))->GetStepCount(), 19);
}

// A game on the network tests' map driven by a sequence.
class ScriptedGameTest : public ::testing::Test
{
protected:
    // The draw layer query is a global that outlives the test, so the former one is kept for
    // TearDown. The replacement numbers the layers from kLayerBase.
    void SetUp() override
    {
        m_DrawLayers = Game::g_DrawLayerIndexQuery;
        Game::g_DrawLayerIndexQuery = [](std::int32_t name) { return NetworkScope::kLayerBase + name; };
    }
    void TearDown() override
    {
        // Leave clears a game's world, so a game without one has left already and is skipped. The
        // query is put back last, so the games leave under the same one they were built with.
        for (quarn::Handle<GameController>& game : m_Games)
            if (game.Get()->GetWorld())
                game.Get()->Leave();
        Game::g_DrawLayerIndexQuery = m_DrawLayers;
    }

    // `steps` is the JSON array alone; the name that the parser requires is added here. The
    // constructor runs the script up to its first unmet wait, so the game may come back with
    // effects already applied.
    Ref<GameController> NewGame(const std::string& steps)
    {
        Ref<Game::MapDefinition> map = NetworkScope::TestMap();
        map->startZoom = 1.0f;
        map->endZoom = 0.5f;
        map->zoomStartDay = 1;
        map->zoomDays = 2;
        auto world = New<WorldController>(map, New<Game::SeededRandom>(5), 0, false);
        world->AddStation(1, 0, false, 10, true, Vector2(-100, 0));
        Ref<ScriptSequence> sequence = ScriptSequence::Parse(Json(R"({"name": "test", "steps": )" + steps + "}"));
        auto game = New<GameController>(0, New<ScriptRunner>(sequence), world, nullptr, false, nullptr);
        m_Games.push_back(quarn::Handle<GameController>(game));
        return game;
    }
    // Moves the clock alone. The script reacts when the test calls RunScript, which leaves out the
    // music and the rest of Update.
    static void SetTime(const Ref<GameController>& game, float t) { game->GetWorld()->GetClock()->SetTime(t); }

    WorldScope m_Scope;
    Game::DrawLayerIndexQuery m_DrawLayers = nullptr;
    std::vector<quarn::Handle<GameController>> m_Games;
};

TEST_F(ScriptedGameTest, StepsBeforeTheFirstWaitRunAtConstruction)
{
    Ref<GameController> game = NewGame(R"([
        {"kind": "StationSwitchA", "switch": false},
        {"kind": "FixZoom", "amount": 1.5},
        {"kind": "Wait", "time": 10},
        {"kind": "StationSwitchB", "switch": false}])");
    // The constructor has done the first two steps; RunScript has not been called yet. FixZoom
    // switches the map's schedule off and sets both the minimum and the world's zoom to 1.5, above
    // the map's start zoom of 1.
    EXPECT_FALSE(game->stationSwitchA);
    EXPECT_FALSE(game->IsZoomScheduleEnabled());
    EXPECT_FLOAT_EQ(game->zoom->get_Min(), 1.5f);
    EXPECT_FLOAT_EQ(game->GetWorld()->GetZoom(), 1.5f);
    EXPECT_TRUE(game->GetStationSwitchB()) << "behind the wait";
    EXPECT_EQ(game->GetScript()->GetIndex(), 2);
    EXPECT_FALSE(game->IsPlainGame()) << "a scripted game";

    // Frames -> effects: the wait holds until the clock reaches 10 (the game
    // starts at 5 o'clock, 4.17).
    for (float t : {6.0f, 9.9f})
    {
        SetTime(game, t);
        game->RunScript();
        EXPECT_TRUE(game->GetStationSwitchB()) << t;
    }
    // The limit itself counts: 9.9 holds and 10.0 passes. The step behind the wait runs in the
    // same call, and with none left the runner stops.
    SetTime(game, 10.0f);
    game->RunScript();
    EXPECT_FALSE(game->GetStationSwitchB());
    EXPECT_FALSE(game->GetScript()->IsRunning());
}

TEST_F(ScriptedGameTest, ARelativeWaitCountsFromThePreviousStep)
{
    Ref<GameController> game = NewGame(R"([
        {"kind": "Wait", "time": 10},
        {"kind": "StationSwitchA", "switch": false},
        {"kind": "Wait", "time": 3, "relative": true},
        {"kind": "StationSwitchB", "switch": false}])");
    // The clock jumps past the first wait's 10 to 12. The relative wait counts from 12, when that
    // wait was really passed, and ends at 12 + 3 = 15. Counted from 10 it would be over at 13, and
    // the check at 14.9 would fail.
    SetTime(game, 12.0f);
    game->RunScript();
    EXPECT_FALSE(game->stationSwitchA);
    EXPECT_FLOAT_EQ(game->GetScript()->GetStepTime(), 12.0f) << "the time the step before the wait finished";
    SetTime(game, 14.9f);
    game->RunScript();
    EXPECT_TRUE(game->GetStationSwitchB()) << "2.9 after, not 14.9 since the start";
    SetTime(game, 15.0f);
    game->RunScript();
    EXPECT_FALSE(game->GetStationSwitchB());
}

TEST_F(ScriptedGameTest, ThreeStepsInOneFrameSeeThatFramesTime)
{
    Ref<GameController> game = NewGame(R"([
        {"kind": "Wait", "time": 6},
        {"kind": "StationSwitchA", "switch": false},
        {"kind": "StationSwitchB", "switch": false},
        {"kind": "Wait", "relative": true, "time": 0}])");
    EXPECT_EQ(game->GetScript()->GetIndex(), 0);
    // One call does all four steps. The step time becomes 7, the clock in this frame, not the 6
    // the wait asked for; the last wait then compares 7 - 7 = 0 with its 0 and passes.
    SetTime(game, 7.0f);
    game->RunScript();
    EXPECT_FALSE(game->GetScript()->IsRunning()) << "a wait of no time finishes in the same frame";
    EXPECT_FALSE(game->GetStationSwitchB());
    EXPECT_FLOAT_EQ(game->GetScript()->GetStepTime(), 7.0f);
}

TEST_F(ScriptedGameTest, AFixedZoomThenAScheduleFromTheCurrentMinimum)
{
    // FixZoom drops the map's schedule. ScheduleZoom builds a new one from where the zoom stands:
    // 2 at time 6 down to 1 at time 6 + 10 = 16. Its `time` is a length, while in a plain wait it
    // is a point on the clock.
    Ref<GameController> game = NewGame(R"([
        {"kind": "FixZoom", "amount": 2},
        {"kind": "Wait", "time": 6},
        {"kind": "ScheduleZoom", "amount": 1, "time": 10}])");
    EXPECT_FLOAT_EQ(game->GetZoomEndTime(), -1.0f) << "no schedule";
    SetTime(game, 6.0f);
    game->RunScript();
    EXPECT_FLOAT_EQ(game->GetScheduledZoom(6.0f), 2.0f) << "from the fixed zoom";
    EXPECT_FLOAT_EQ(game->GetScheduledZoom(16.0f), 1.0f);
    EXPECT_FLOAT_EQ(game->GetZoomEndTime(), 16.0f);
}

// Stations the script adds are drawn, so their step runs in the player
// (ScriptedGamePlayerTests.cpp).
TEST_F(ScriptedGameTest, APassengerTakesTheHourAfterNext)
{
    // No station has the id 99. That step does nothing and the script goes on, so the runner still
    // finishes.
    Ref<GameController> game = NewGame(R"([
        {"kind": "Wait", "time": 6},
        {"kind": "AddPassenger", "station": 10, "shape": "square", "highlight": true},
        {"kind": "AddPassenger", "station": 99, "shape": "square"}])");
    // 6.25 units: 7.5 hours, rounded up to 8.
    SetTime(game, 6.25f);
    // A day is 20 clock units, so 6.25 / 20 * 24 = 7.5 hours. Rounding up before adding 2 keeps
    // the planned hour at least two hours ahead of the clock.
    game->RunScript();
    Ref<Game::Station> first = game->GetWorld()->GetStationById(10);
    ASSERT_EQ(first->pendingSpawns->Count(), 1) << "an unknown station gets nothing";
    Ref<Game::PlannedPeep> plan = (*first->pendingSpawns)[0];
    EXPECT_EQ(plan->GetSymbol(), 4);
    EXPECT_TRUE(plan->GetScripted());
    EXPECT_TRUE(plan->GetHighlighted());
    EXPECT_FLOAT_EQ(plan->GetHourTime(), 10.0f * WorldController::kHourLength) << "hour ceil(7.5) + 2";
    EXPECT_FALSE(game->GetScript()->IsRunning());
}

TEST_F(ScriptedGameTest, WaitConditionsEachHoldTheStep)
{
    struct Row
    {
        const char* name;
        const char* wait;
        // True when the wait is met in the frame that reaches it, so the runner has finished after
        // one RunScript.
        bool before;
    };
    // A score of 0 is met with no deliveries. A zoom is reached at or below `amount`: at zoom 1.0
    // an amount of 1.0 passes and 0.9 holds. A missing amount is 0 and counts as no condition, or
    // the row with nothing set would hold too.
    const Row rows[] = {
        {"nothing set", R"({"kind": "Wait"})", true},
        {"a score", R"({"kind": "Wait", "score": 1})", false},
        {"a score of 0", R"({"kind": "Wait", "score": 0})", true},
        {"a line", R"({"kind": "Wait", "lines": 1})", false},
        {"linked stations", R"({"kind": "Wait", "linkedStations": 1})", false},
        {"locomotives", R"({"kind": "Wait", "locomotives": 1})", false},
        {"a zoom reached", R"({"kind": "Wait", "amount": 1.0})", true},
        {"a zoom not reached", R"({"kind": "Wait", "amount": 0.9})", false},
        {"a panel", R"({"kind": "Wait", "panel": "GameOver"})", false},
        {"a week", R"({"kind": "Wait", "weeks": 1})", false},
    };
    for (const Row& row : rows)
    {
        // The leading wait stops the constructor, so the wait under test is reached by RunScript,
        // in each row at time 6.
        Ref<GameController> game = NewGame(std::string(R"([{"kind": "Wait", "time": 6}, )") + row.wait + "]");
        SetTime(game, 6.0f);
        game->RunScript();
        EXPECT_EQ(game->GetScript()->IsRunning(), !row.before) << row.name;
    }
    Ref<GameController> game = NewGame(R"([{"kind": "Wait", "panel": "GameOver"}])");
    game->activePanel = GameController::kGameOverPanel;
    game->RunScript();
    EXPECT_FALSE(game->GetScript()->IsRunning());
    game = NewGame(R"([{"kind": "Wait", "weeks": 1}])");
    // 140 / 20 is day 7, the first day of week 1, so the week is met at its lower edge.
    SetTime(game, 140.0f);
    game->RunScript();
    EXPECT_FALSE(game->GetScript()->IsRunning());
}

TEST_F(ScriptedGameTest, ARestartRunsTheScriptFromItsFirstStep)
{
    Ref<GameController> game = NewGame(R"([
        {"kind": "StationSwitchB", "switch": false},
        {"kind": "Wait", "time": 100}])");
    EXPECT_FALSE(game->GetStationSwitchB());
    // Undoes the first step's effect by hand, so the value after Restart shows whether that step
    // ran again. Restart runs the script itself, with no RunScript, and stops at the wait, index
    // 1.
    game->SetStationSwitchB(true);
    game->Restart();
    EXPECT_FALSE(game->GetStationSwitchB());
    EXPECT_EQ(game->GetScript()->GetIndex(), 1);
}

TEST_F(ScriptedGameTest, TheNextGameAndTheRewardChoices)
{
    Ref<GameController> game = NewGame(R"([
        {"kind": "NextGame", "nextMap": "vessmouth", "nextScript": "intro"},
        {"kind": "RewardChoices", "items": ["Locomotive", "Carriage"]}])");
    EXPECT_EQ(game->restartMapId->ToUtf8(), "vessmouth");
    EXPECT_EQ(game->restartScriptId->ToUtf8(), "intro");
    ASSERT_TRUE(game->GetScriptedRewardChoices());
    ASSERT_EQ(game->GetScriptedRewardChoices()->Count(), 2);
    // The names are kept as boxed kind numbers in the order the script lists them: Locomotive is
    // 2, Carriage is 6.
    EXPECT_EQ(quarn::Unbox<std::int32_t>((*game->GetScriptedRewardChoices())[0]), 2);
    EXPECT_EQ(quarn::Unbox<std::int32_t>((*game->GetScriptedRewardChoices())[1]), 6);
}

}  // namespace GameTests::game_controller_script_tests
