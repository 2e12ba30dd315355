// AppMain's frame update in the running player: the sound director's clock
// follows the engine's frame time, and the keys handled in a frame are
// forgotten at its end.

#include "Game/App/AppMain.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Tests/Support/GamePlayer.h"
#include "Game/UI/Widgets/FocusGroup.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"

namespace GameTests
{
namespace
{

using OmbraEngine::GameObject;
using quarn::Ref;

using AppMainInPlayer = GamePlayerTest;

TEST_F(AppMainInPlayer, UpdateAdvancesTheSoundDirectorAndForgetsHandledKeys)
{
    auto holder = quarn::New<GameObject>(quarn::Str("App"));
    Ref<Game::AppMain> app = holder->AddComponent<Game::AppMain>();
    ASSERT_TRUE(OmbraEngine::Object::op_Implicit(app));
    Ref<Game::SoundDirector> director = Game::SoundDirector::GetInstance();
    double start = director->GetDspTime();
    Game::FocusGroup::GetHandledKeys()->Add(49);

    RunFrames(3);
    // Ten frames a second: three frames are 0.3 s of audio clock.
    EXPECT_NEAR(director->GetDspTime() - start, 0.3, 1e-6);
    EXPECT_EQ(Game::FocusGroup::GetHandledKeys()->Count(), 0);
}

}  // namespace
}  // namespace GameTests
