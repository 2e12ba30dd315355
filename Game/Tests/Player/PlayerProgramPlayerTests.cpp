// The player the game's tests boot carries the engine the program carries:
// the internal calls of the camera and render-loop libraries are bound, so a
// frame's mouse-event pass and the game's camera queries reach the engine
// instead of raising a missing-method error every frame.

#include "Game/Tests/Support/GamePlayer.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"
#include "ScriptingApi/Rendering/Camera.h"

namespace GameTests
{
namespace
{

using OmbraEngine::Camera;
using OmbraEngine::GameObject;
using quarn::Ref;

using PlayerProgramInPlayer = GamePlayerTest;

TEST_F(PlayerProgramInPlayer, CameraCallsReachTheEngine)
{
    const std::int32_t before = Camera::get_allCamerasCount();
    auto holder = quarn::New<GameObject>(quarn::Str("Camera"));
    Ref<Camera> camera = holder->AddComponent<Camera>();
    ASSERT_TRUE(OmbraEngine::Object::op_Implicit(camera));

    RunFrames(2);
    EXPECT_EQ(Camera::get_allCamerasCount(), before + 1);
}

}  // namespace
}  // namespace GameTests
