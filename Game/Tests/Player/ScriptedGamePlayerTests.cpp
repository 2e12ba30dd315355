// The shipped acceptance sequence driving a game on the playable map in
// the running player: what it does at construction (stations drawn in the
// map's theme, a passenger planned, the reward choices), the zoom wait
// released by the schedule's frames, and the end of the sequence.

#include <fstream>
#include <sstream>
#include <string>

#include "Game/App/Control/GameController.h"
#include "Game/App/Json/JsonAccess.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Services/Gameplay/ScriptSequence.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Tests/Support/MapPlayerContent.h"
#include "Game/Tests/Support/ShapePlayer.h"
#include "Game/Tests/Support/TweenPlayerTest.h"

namespace GameTests::shape_player::scripted_game_player_tests
{
namespace
{

using Game::GameController;
using Game::ScriptCatalog;
using Game::ScriptRunner;

class ScriptedGameInPlayer : public ShapeLibraryInPlayer
{
public:
    static player_test_data::ExtraContent SuiteContent() { return map_player_content::GameContent(); }
    static void SetUpTestSuite() { BuildSuiteData(SuiteContent()); }

protected:
    void SetUp() override
    {
        ResetTweenManager();
        ShapeLibraryInPlayer::SetUp();
    }
    void TearDown() override
    {
        if (m_Game.Get() && m_Game.Get()->GetWorld())
            m_Game.Get()->Leave();
        ShapeLibraryInPlayer::TearDown();
        ResetTweenManager();
    }

    static Ref<Game::ScriptSequence> Shipped(const char* name)
    {
        std::ifstream file(std::string(OMBRA_ASSETS_FOLDER) + "/Game/Sequences/sequences.json", std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        auto catalog = New<ScriptCatalog>();
        catalog->LoadDocument(Game::JsonAccess::TryParse(quarn::Str(text.str())));
        return catalog->Find(quarn::Str(name));
    }

    quarn::Handle<GameController> m_Game;
};

TEST_F(ScriptedGameInPlayer, TheAcceptanceSequenceRunsToItsEnd)
{
    Ref<Game::MapDefinition> map = Game::MapCatalog::LoadMap(quarn::Str("vessmouth"));
    ASSERT_TRUE(map);
    Ref<Game::ScriptSequence> sequence = Shipped("acceptance");
    ASSERT_TRUE(sequence);
    auto world = New<Game::WorldController>(map, New<Game::SeededRandom>(3), 0, false);
    Ref<GameController> game = New<GameController>(0, New<ScriptRunner>(sequence), world, nullptr, false, nullptr);
    m_Game = quarn::Handle<GameController>(game);
    Ref<Game::GameClock> clock = world->GetClock();

    // Up to the zoom wait at once: the first wait's time (1) has passed at
    // the game's start (5 o'clock).
    EXPECT_EQ(game->GetScript()->GetIndex(), 13);
    EXPECT_FALSE(game->IsSpawningEnabled());
    EXPECT_FALSE(game->stationSwitchA);
    EXPECT_FALSE(game->IsZoomScheduleEnabled());
    Ref<Game::Station> left = world->GetStationById(200);
    Ref<Game::Station> right = world->GetStationById(201);
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->GetShape(), 1);
    EXPECT_EQ(right->GetShape(), 4);
    EXPECT_EQ(left->GetAppearOrder(), 6) << "5 hours in: ceil(5) + 1";
    EXPECT_EQ(left->GetPendingSpawns()->Count(), 1);
    ASSERT_TRUE(game->GetScriptedRewardChoices());
    EXPECT_EQ(game->GetScriptedRewardChoices()->Count(), 2);
    EXPECT_FLOAT_EQ(game->GetZoomEndTime(), clock->GetTime() + 10.0f);

    // The schedule's frames bring the zoom down to 0.9.
    const float start = clock->GetTime();
    clock->SetTime(start + 9.0f);
    game->Update(false, 1.0f / 60.0f);
    game->Update(false, 1.0f / 60.0f);
    EXPECT_EQ(game->GetScript()->GetIndex(), 15) << "released, the week skipped, the next wait holds";
    const float skipped = game->GetScript()->GetStepTime();
    clock->SetTime(skipped + 0.5f);
    game->RunScript();
    EXPECT_FALSE(game->GetScript()->IsRunning());
    EXPECT_TRUE(game->stationSwitchA);
    EXPECT_TRUE(game->IsSpawningEnabled());
}

}  // namespace
}  // namespace GameTests::shape_player::scripted_game_player_tests
