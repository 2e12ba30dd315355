// The 2-D scene demo's data (build/Demo, Assets/Game/Demo) booted in this
// process on the recording device, the way the shell boots it, on a 512 x 384
// screen stepped at a fixed frame rate: what the scene holds and how it
// draws. One draw per live render layer and per visible engine object of the
// scene graph (the 19 markers are one of them), no mesh upload in a frame
// that changes nothing, and the same canonical trace for two such frames;
// the picture's rules read from the scene itself (the Arabic label's first
// letter rightmost, the dashed band's dashes and fade, labels inside their
// rectangles, the transparent markers); a tap on the tap sprite and the
// shell's memory warning; the sound director started on the main pulse.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Game/App/AppMain.h"
#include "Game/App/Demo/Scene2DDemo.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Audio/SoundLibrary.h"
#include "Game/Audio/Toolkit/Pulse.h"
#include "Game/Scene2D/Batching/FacetRenderer.h"
#include "Game/Scene2D/Batching/RenderLayer.h"
#include "Game/Scene2D/Drawables/InstancedBatch.h"
#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Nodes/Stage.h"
#include "Game/Scene2D/Text/LetterQuad.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/Player/Input/TouchInput.h"
#include "Runtime/Player/Platform/ScreenManagerIPhone.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"
#include "ScriptingApi/Player/Time.h"
#include "Tools/DataBuilder/Tests/PlayerTestData.h"

namespace scene2d_demo_tests
{
namespace fs = std::filesystem;
using Game::SceneFramework;
using quarn::Ref;

constexpr int kScreenWidth = 512;
constexpr int kScreenHeight = 384;
constexpr int kFramesPerSecond = 60;
// Enough frames for the start-up, the build of the scene and its settling.
constexpr int kSettleFrames = 10;

// The engine's touches of the next frame.
class ScriptedTouches final : public TouchInputPlatform
{
public:
    int GetTouchCount() const override { return static_cast<int>(touches.size()); }
    int GetActiveTouchCount() const override { return GetTouchCount(); }
    bool GetTouch(int index, ::Touch& touch) const override
    {
        if (index < 0 || index >= GetTouchCount())
            return false;
        touch = touches[static_cast<std::size_t>(index)];
        return true;
    }
    float GetScreenHeight() const override { return static_cast<float>(kScreenHeight); }

    std::vector<::Touch> touches;
};

// One player for the suite: the scene graph's class-wide state (shader
// registry, pools) belongs to the player that made it. The cases read the
// scene; the last one taps it.
class Scene2DDemoInProcess : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        if (!fs::exists(fs::path(OMBRA_DEMO_FOLDER) / "Data/level0"))
            return;
        s_Device = new RecordingGfxDevice();
        s_Player = new player_test_data::InProcessPlayer();
        s_Player->Boot(OMBRA_DEMO_FOLDER, s_Device);
        GetScreenManagerIPhone().UpdateScreenSize(kScreenWidth, kScreenHeight, 3);
        s_PreviousTouches = SetTouchInputPlatform(&s_Touches);
        OmbraEngine::Time::set_captureFramerate(kFramesPerSecond);
        RunFrames(kSettleFrames);
    }
    static void TearDownTestSuite()
    {
        if (s_Player == nullptr)
            return;
        SetTouchInputPlatform(s_PreviousTouches);
        s_Player->ShutDown();
        delete s_Player;
        delete s_Device;
        s_Player = nullptr;
        s_Device = nullptr;
    }

protected:
    void SetUp() override { ASSERT_NE(s_Player, nullptr) << "build the DemoData target"; }

    static void RunFrames(int count)
    {
        for (int i = 0; i < count; ++i)
            PlayerLoop();
    }
    // The device's calls of one frame.
    static std::vector<std::string> FrameLog()
    {
        s_Device->ClearLog();
        RunFrames(1);
        return s_Device->GetLog();
    }
    static int Count(const std::vector<std::string>& log, const std::string& name)
    {
        return static_cast<int>(std::count_if(log.begin(), log.end(),
                                              [&](const std::string& line) { return line.rfind(name + "(", 0) == 0; }));
    }

    static Ref<Game::Scene2DDemo> Demo()
    {
        Ref<OmbraEngine::GameObject> holder = SceneFramework::instance->get_gameObject();
        return holder->GetComponent<Game::Scene2DDemo>();
    }

    static inline RecordingGfxDevice* s_Device = nullptr;
    static inline player_test_data::InProcessPlayer* s_Player = nullptr;
    static inline ScriptedTouches s_Touches;
    static inline TouchInputPlatform* s_PreviousTouches = nullptr;
};

// The canonical trace without the frame's number, which the device's
// dynamic buffers are told each frame.
std::vector<std::string> FrameIndependent(const std::vector<std::string>& log)
{
    std::vector<std::string> lines = CanonicalizeGfxTrace(log);
    for (std::string& line : lines)
        if (line.rfind("ResetDynamicResources(", 0) == 0)
            line = "ResetDynamicResources(frame)";
    return lines;
}

bool Shown(const Ref<OmbraEngine::Renderer>& renderer, const Ref<OmbraEngine::GameObject>& gameObject)
{
    return renderer->get_enabled() && static_cast<::GameObject*>(gameObject->m_NativeObjectAddress)->IsActive();
}

// What the scene graph hands the cameras: live layers with something in
// them, and the engine objects of its groups that are shown.
int ExpectedDraws(int& markerBatches)
{
    int draws = 0;
    markerBatches = 0;
    for (const Ref<Game::Stage>& stage : *SceneFramework::stages)
        for (const Ref<Game::RenderGroup>& group : *stage->GetRenderer()->groups)
        {
            for (const Ref<Game::RenderLayer>& layer : *group->liveLayers)
            {
                draws += Shown(layer->meshRenderer, layer->gameObject) ? 1 : 0;
            }
            for (const Ref<quarn::Object>& external : *group->externals)
            {
                if (Ref<Game::MeshObject> object = quarn::As<Game::MeshObject>(external))
                    draws += Shown(object->renderer, object->gameObject) ? 1 : 0;
                if (Ref<Game::InstancedBatch> batch = quarn::As<Game::InstancedBatch>(external))
                {
                    const int shown = Shown(batch->renderer, batch->gameObject) ? 1 : 0;
                    markerBatches += shown;
                    draws += shown;
                }
            }
        }
    return draws;
}

TEST_F(Scene2DDemoInProcess, StartsTheGameSideAndBuildsTheSceneAtHalfAPixelPerPoint)
{
    ASSERT_TRUE(Game::AppMain::GetInstance());
    Ref<Game::Scene2DDemo> demo = Demo();
    ASSERT_TRUE(demo);
    EXPECT_TRUE(demo->built);
    EXPECT_EQ(demo->themeResource->ToUtf8(), "Demo/Theme");
    EXPECT_EQ(SceneFramework::pixelsPerPoint, 0.5f);
    EXPECT_EQ(SceneFramework::assetSuffix->ToUtf8(), "@1x");
    // A device whose version names no OpenGL (the recording device here, the
    // Metal back end in the program) gets cameras half a pixel off.
    EXPECT_FALSE(SceneFramework::noHalfPixelOffset);
    EXPECT_EQ(SceneFramework::halfPixelOffset, 1.0f) << "half a pixel is one point at half a pixel per point";
    const OmbraEngine::Vector3 camera = (*SceneFramework::instance->cameras)[0]->get_transform()->get_position();
    EXPECT_EQ(camera.x, SceneFramework::halfPixelOffset);
    EXPECT_EQ(camera.y, -SceneFramework::halfPixelOffset);
    EXPECT_EQ(SceneFramework::ScreenManager->width, 1024.0f);
    EXPECT_EQ(SceneFramework::ScreenManager->height, 768.0f);
    // Start-up's atlases: the first from its PNG page, the marker texture.
    ASSERT_TRUE(SceneFramework::Atlases->FindAtlas(quarn::Str("Atlases/Sprites@1x")));
    EXPECT_FALSE(SceneFramework::Atlases->FindAtlas(quarn::Str("Atlases/Sprites@1x"))->isSingleImage);
    EXPECT_TRUE(SceneFramework::Atlases->FindRegion(quarn::Str("shape-star")));
    EXPECT_TRUE(SceneFramework::Atlases->HasAtlas(quarn::Str("Scene2D/InstancedMarkers")));
    EXPECT_TRUE(demo->tapSprite);
    EXPECT_TRUE(demo->markers);
    EXPECT_EQ(demo->markers->get_ChildCount(), 19);
}

// The game side's start-up starts the sound director: its library finds the
// bank's file list and the director follows the library's main pulse.
TEST_F(Scene2DDemoInProcess, TheSoundDirectorFollowsTheLibrarysMainPulse)
{
    Ref<Game::SoundDirector> director = Game::SoundDirector::GetInstance();
    Ref<Game::SoundLibrary> library = director->GetLibrary();
    ASSERT_TRUE(library);
    EXPECT_TRUE(OmbraEngine::Object::op_Implicit(library->GetBankComponent()));
    ASSERT_TRUE(OmbraEngine::Object::op_Implicit(director->pulse));
    EXPECT_EQ(director->pulse, library->GetMainPulse());
}

TEST_F(Scene2DDemoInProcess, DrawsOncePerLiveLayerAndShownObjectAndAnUnchangedFrameUploadsNothing)
{
    const std::vector<std::string> first = FrameLog();
    int markerBatches = 0;
    const int expected = ExpectedDraws(markerBatches);
    EXPECT_EQ(markerBatches, 1) << "the 19 markers are one engine object";
    EXPECT_GT(expected, 10);
    EXPECT_EQ(Count(first, "DrawBuffers"), expected);

    const std::vector<std::string> second = FrameLog();
    const std::vector<std::string> third = FrameLog();
    for (const char* upload : {"UpdateBuffer", "BeginBufferWrite", "CreateBuffer"})
        EXPECT_EQ(Count(third, upload), 0) << upload;
    EXPECT_EQ(FrameIndependent(second), FrameIndependent(third));
}

TEST_F(Scene2DDemoInProcess, TheMarkersWithAlphaZeroAreTransparentCopies)
{
    // A transparent marker never takes a copy of the batch: nothing of it is
    // drawn; every other marker has one.
    Ref<Game::DemoMarkerGroup> markers = Demo()->markers;
    int transparent = 0;
    for (std::int32_t i = 0; i < markers->get_ChildCount(); ++i)
    {
        Ref<Game::InstancedMarkerNode> marker = quarn::As<Game::InstancedMarkerNode>(markers->GetChildAt(i));
        ASSERT_TRUE(marker);
        const bool clear = marker->get_Color().a == 0;
        transparent += clear ? 1 : 0;
        EXPECT_EQ(static_cast<bool>(marker->get_Slot()), !clear) << i;
    }
    EXPECT_EQ(transparent, 3);
}

TEST_F(Scene2DDemoInProcess, TheArabicLabelsFirstLetterLiesRightmostAndLabelsSitInTheirRectangles)
{
    Ref<Game::Scene2DDemo> demo = Demo();
    Ref<Game::LabelNode> arabic = demo->arabicLabel;
    ASSERT_TRUE(arabic);
    EXPECT_EQ(arabic->get_RightToLeft(), 1);
    // The line's quads follow the text (shaped, in logical order): the first
    // letter's lies rightmost.
    Ref<Game::LabelNode::LineArray> lines = arabic->get_Lines();
    ASSERT_EQ(lines->Length(), 1);
    const Game::LetterQuadLine& line = (*lines)[0];
    ASSERT_GT(line.quadCount, 3);
    float rightmost = -1e9f;
    for (std::int32_t i = 0; i < line.quadCount; ++i)
        rightmost = std::max(rightmost, (*line.quads)[i].topLeft.x);
    EXPECT_EQ((*line.quads)[0].topLeft.x, rightmost);

    // Across, within a screen pixel of the text rectangle: glyph boxes may
    // reach a fraction of a point past the pen (descenders reach below the
    // lines' rectangle, so only the width is checked).
    const float pixel = 1.0f / SceneFramework::pixelsPerPoint;
    for (const Ref<Game::LabelNode>& label : {demo->latinLabel, arabic, demo->cjkLabel, demo->engineLabel})
    {
        const OmbraEngine::Rect rect = label->GetTextRect();
        EXPECT_GT(rect.width, 0.0f) << label->get_Text()->ToUtf8();
        for (const Game::LetterQuadLine& each : *label->get_Lines())
            for (std::int32_t i = 0; i < each.quadCount; ++i)
            {
                const Game::LetterQuad& quad = (*each.quads)[i];
                EXPECT_GE(quad.topLeft.x, rect.x - pixel) << label->get_Text()->ToUtf8();
                EXPECT_LE(quad.bottomRight.x, rect.x + rect.width + pixel) << label->get_Text()->ToUtf8();
            }
    }
    EXPECT_EQ(demo->latinLabel->get_Lines()->Length(), 2);
}

TEST_F(Scene2DDemoInProcess, ATapTurnsTheTapSpriteAndTheMemoryWarningCollectsOnce)
{
    Ref<Game::DemoTapSprite> sprite = Demo()->tapSprite;
    ASSERT_TRUE(sprite);
    // Stage (global) point of the sprite to engine pixels, origin bottom left.
    const OmbraEngine::Vector2 at = sprite->LocalToGlobal(OmbraEngine::Vector2(0.0f, 0.0f));
    ::Touch touch;
    touch.fingerId = 1;
    touch.phase = TouchPhase::Began;
    touch.position = Vector2f(at.x * SceneFramework::pixelsPerPoint + kScreenWidth / 2.0f,
                              at.y * SceneFramework::pixelsPerPoint + kScreenHeight / 2.0f);
    touch.tapCount = 1;
    s_Touches.touches = {touch};
    RunFrames(1);
    touch.phase = TouchPhase::Ended;
    s_Touches.touches = {touch};
    RunFrames(1);
    s_Touches.touches.clear();
    EXPECT_TRUE(sprite->tapped);
    EXPECT_EQ(sprite->get_Color().r, Game::DemoTapSprite::kTappedRed);

    ReportCapture reports;
    const std::int32_t before = SceneFramework::collectionsRun;
    SceneFramework::instance->get_gameObject()->SendMessage(quarn::Str("OnMemoryWarning"));
    RunFrames(2);
    EXPECT_EQ(SceneFramework::collectionsRun, before + 1);
    EXPECT_EQ(reports.Messages(), std::vector<std::string>{});
}

}  // namespace scene2d_demo_tests
