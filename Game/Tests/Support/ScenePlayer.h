#pragma once
// The player booted for the scene framework's tests: the engine's screen
// set by the test (1334 x 750 pixels, landscape, unless a test changes it),
// the engine's touches scripted through a touch platform the test fills,
// and, after each test, the framework's class-wide state and registries
// cleared again (the process runs one player after another).

#include <vector>

#include "Game/App/AppMain.h"
#include "Game/App/Menu/RemoteFetch.h"
#include "Game/Hud/GameTuning.h"
#include "Game/Scene2D/Atlas/AtlasRegistry.h"
#include "Game/Scene2D/Batching/FacetRenderer.h"
#include "Game/Scene2D/Batching/RenderLayer.h"
#include "Game/Scene2D/Batching/SceneShader.h"
#include "Game/Scene2D/Drawables/InstancedBatch.h"
#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/Scene2D/Drawables/SpriteObjectNode.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Nodes/Stage.h"
#include "Game/Scene2D/Text/EngineFontFace.h"
#include "Game/Scene2D/Text/FontRegistry.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/Tests/Support/GamePlayer.h"
#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Input/TouchInput.h"
#include "Runtime/Player/Platform/ScreenManagerIPhone.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"

namespace GameTests
{

// The engine's touches of the next frame, as the platform layer hands them.
class ScriptedTouches final : public TouchInputPlatform
{
public:
    int GetTouchCount() const override { return static_cast<int>(touches.size()); }
    int GetActiveTouchCount() const override
    {
        int active = 0;
        for (const ::Touch& touch : touches)
            active += touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled ? 0 : 1;
        return active;
    }
    bool GetTouch(int index, ::Touch& touch) const override
    {
        if (index < 0 || index >= GetTouchCount())
            return false;
        touch = touches[static_cast<std::size_t>(index)];
        return true;
    }
    float GetScreenHeight() const override { return 750.0f; }

    std::vector<::Touch> touches;
};

inline ::Touch ScriptedFinger(std::int32_t id, std::int32_t phase, float x = 667, float y = 375)
{
    ::Touch touch;
    touch.fingerId = id;
    touch.phase = phase;
    touch.position = Vector2f(x, y);
    touch.tapCount = 1;
    return touch;
}

class ScenePlayerTest : public GamePlayerTest
{
protected:
    void SetUp() override
    {
        GamePlayerTest::SetUp();
        Game::SceneShader::ResetRegistry();
        SetScreen(1334, 750);
        m_PreviousTouches = SetTouchInputPlatform(&m_Touches);
    }
    void TearDown() override
    {
        SetTouchInputPlatform(m_PreviousTouches);
        // Engine-font faces listen to the engine's font event: not into the
        // next boot.
        if (Game::SceneFramework::Atlases)
            for (const quarn::Ref<Game::FontFace>& face : *Game::SceneFramework::Atlases->fonts)
                if (quarn::Ref<Game::EngineFontFace> engineFace = quarn::As<Game::EngineFontFace>(face))
                    engineFace->Unsubscribe();
        Game::FontSlots::specs = nullptr;
        GamePlayerTest::TearDown();
        Game::TouchManager::emulateTouchWithMouse = false;
        Game::SceneFramework::instance = nullptr;
        Game::SceneFramework::ScreenManager = nullptr;
        Game::SceneFramework::Touches = nullptr;
        Game::SceneFramework::Atlases = nullptr;
        Game::SceneFramework::stages = nullptr;
        Game::SceneFramework::whiteRegion = nullptr;
        Game::SceneFramework::assetSuffix = nullptr;
        Game::SceneFramework::stagesChanged = false;
        Game::SceneFramework::pixelsPerPoint = Game::SceneFramework::pointsPerPixel = 0.0f;
        Game::SceneFramework::assetPixelsPerPoint = Game::SceneFramework::pointsPerAssetPixel = 0.0f;
        Game::SceneFramework::halfPixelOffset = 0.0f;
        Game::AppMain::instance = nullptr;
        // The weekly challenge lives for the whole process: its fetch and
        // the pages following it belong to the player that just stopped.
        Game::RemoteFetch::ResetInstance();
        // The controller's start-up loads the profile store; its answers
        // (sound switch, palette) are not the next test's.
        Game::ProfileStore::ResetInstance();
        Game::SceneShader::ResetRegistry();
        Game::QuadRenderLayer::pool = nullptr;
        Game::TriangleRenderLayer::pool = nullptr;
        Game::MeshObject::ResetPool();
        Game::SpriteObject::ResetPool();
        Game::InstancedBatch::ResetShader();
        Game::GameTuning::CircleSegments = 32;
        // Its meshes and nodes belong to the player that just stopped.
        Game::ShapeLibrary::ResetInstance();
        s_Holder = nullptr;
    }

    // The engine's screen, in pixels, turned to landscape.
    static void SetScreen(int width, int height) { GetScreenManagerIPhone().UpdateScreenSize(width, height, 3); }

    // The framework's behaviour on a GameObject of its own, awake.
    static quarn::Ref<Game::SceneFramework> Wake()
    {
        s_Holder = quarn::New<OmbraEngine::GameObject>(quarn::Str("Holder"));
        return s_Holder->AddComponent<Game::SceneFramework>();
    }
    static quarn::Ref<Game::SceneFramework> Start()
    {
        quarn::Ref<Game::SceneFramework> framework = Wake();
        framework->Init(Game::AppMain::MakeSceneParams());
        return framework;
    }

    // A stage on the running framework with one render group.
    static quarn::Ref<Game::Stage> AddStage(const char* name)
    {
        auto stage = quarn::New<Game::Stage>(quarn::Str(name));
        stage->GetRenderer()->AddGroup(quarn::Str("only"), false, -1);
        Game::SceneFramework::instance->AddStage(stage);
        return stage;
    }

    // One frame with these touches; the engine's mouse follows them first, as
    // the shell's end of a touch frame makes it.
    void Frame(std::vector<::Touch> touches)
    {
        m_Touches.touches = std::move(touches);
        SimulateMouseWithTouches(0);
        RunFrames(1);
    }

    static ::Camera& NativeCamera(std::int32_t index)
    {
        return *static_cast<::Camera*>((*Game::SceneFramework::instance->cameras)[index]->m_NativeObjectAddress);
    }

    static inline quarn::Handle<OmbraEngine::GameObject> s_Holder;

private:
    ScriptedTouches m_Touches;
    TouchInputPlatform* m_PreviousTouches = nullptr;
};

}  // namespace GameTests
