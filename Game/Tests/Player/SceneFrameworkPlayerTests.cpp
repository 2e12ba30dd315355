// The scene framework in the running player: its wake and start-up (cameras
// read back from the engine's cameras, the screen manager for a screen size
// the test sets, the white region), the per-frame order through the engine's
// messages, the screen-size change that keeps subscribers, the seven stage
// hook kinds and the screen conversions through the running managers, and
// touches scripted through the engine's touch input and input manager.

#include <string>
#include <vector>

#include "Game/Scene2D/Drawables/SpriteNode.h"
#include "Game/Scene2D/Nodes/StageHook.h"
#include "Game/Tests/Support/ScenePlayer.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Input/KeyCodes.h"
#include "ScriptingApi/Player/PlayerPrefs.h"

namespace GameTests
{
namespace
{

using Game::SceneFramework;
using Game::SceneNode;
using Game::SceneTouch;
using Game::Stage;
using OmbraEngine::Vector2;
using OmbraEngine::Vector3;
using quarn::New;
using quarn::Ref;

// One log shared by all nodes of a test, so the order of calls between different nodes can be
// checked as well. The fixture empties it before each test.
std::vector<std::string> s_Deliveries;

// A node that logs every touch call "label:phase@finger" and the multi-touch
// arrays "label:allN", takes new touches while `takes`, and counts the calls
// of its hooks.
class HookedNode final : public SceneNode, public Game::SingleTouchTarget, public Game::MultiTouchTarget
{
public:
    // The label tells nodes apart in the shared log. `takes` can be changed while a test runs, to
    // turn a taker into a node that refuses.
    HookedNode(char label, bool takes) : label(label), takes(takes) {}

    // Logs the offer before answering, so refused touches appear too. True claims the finger, and
    // its later phases then come to this node; false passes the offer on to the next target.
    bool TouchBegan(Ref<SceneTouch> touch) override
    {
        Log("began", touch);
        return takes;
    }
    void TouchMoved(Ref<SceneTouch> touch) override { Log("moved", touch); }
    void TouchEnded(Ref<SceneTouch> touch) override { Log("ended", touch); }
    void TouchCanceled(Ref<SceneTouch> touch) override { Log("canceled", touch); }
    // Records how many touches the array held and not which, so one entry stands for one delivered
    // array.
    void ReceiveTouches(Ref<quarn::Array<Ref<SceneTouch>>> touches) override
    {
        s_Deliveries.push_back(std::string(1, label) + ":all" + std::to_string(touches->Length()));
    }

    void OnUpdate() { ++updates; }
    void OnLateUpdate() { ++lateUpdates; }
    void OnFixedUpdate() { ++fixedUpdates; }
    // Adds a letter per call, which keeps number, order and argument together: "ft" is a plain
    // size change followed by one caused by an orientation change.
    void OnResize(bool fromOrientation) { resizes += fromOrientation ? "t" : "f"; }
    void OnOrientation() { ++orientations; }

    // Every hook kind: the three signals, resize, orientation, both touches.
    void HookEverything()
    {
        // The delegates need a Ref to their target, so the node wraps itself once and the five
        // signal callbacks share it.
        Ref<HookedNode> self(this);
        SetUpdateCallback(quarn::MakeDelegate(self, &HookedNode::OnUpdate));
        SetLateUpdateCallback(quarn::MakeDelegate(self, &HookedNode::OnLateUpdate));
        SetFixedUpdateCallback(quarn::MakeDelegate(self, &HookedNode::OnFixedUpdate));
        SetResizeCallback(quarn::MakeDelegate(self, &HookedNode::OnResize));
        SetOrientationCallback(quarn::MakeDelegate(self, &HookedNode::OnOrientation));
        // The touch hooks need no delegate: the node is itself the target through its two
        // interfaces.
        AttachSingleTouch();
        AttachMultiTouch();
    }

    char label;
    bool takes;
    std::int32_t updates = 0;
    std::int32_t lateUpdates = 0;
    std::int32_t fixedUpdates = 0;
    std::string resizes;
    std::int32_t orientations = 0;

    // Lists both touch interfaces and the five methods that HookEverything binds as delegates. The
    // touch methods are overrides and are not listed.
    QUARN_CLASS("GameTests", HookedNode, SceneNode)
    {
        QUARN_IMPLEMENTS(Game::SingleTouchTarget);
        QUARN_IMPLEMENTS(Game::MultiTouchTarget);
        QUARN_METHOD(OnUpdate);
        QUARN_METHOD(OnLateUpdate);
        QUARN_METHOD(OnFixedUpdate);
        QUARN_METHOD(OnResize);
        QUARN_METHOD(OnOrientation);
    }

private:
    // Writes entries such as "N:began@7": label, phase, then the finger's id.
    void Log(const char* phase, const Ref<SceneTouch>& touch)
    {
        s_Deliveries.push_back(std::string(1, label) + ":" + phase + "@" + std::to_string(touch->fingerId));
    }
};

// An effect that asks for the render target or not.
class TargetEffect final : public Game::PostEffect
{
public:
    // The answer is fixed at construction, so a test can swap one effect for another and see the
    // main camera's target follow.
    explicit TargetEffect(bool target) : target(target) {}
    bool UsesRenderTarget() override { return target; }
    bool target;
    QUARN_CLASS("GameTests", TargetEffect, Game::PostEffect) {}
};

// Adds no set-up of its own beyond an empty log. Tests call Wake or Start themselves, because one
// of them checks the state between the two.
class FrameworkInPlayer : public ScenePlayerTest
{
protected:
    void SetUp() override
    {
        ScenePlayerTest::SetUp();
        s_Deliveries.clear();
    }
};

using Deliveries = std::vector<std::string>;

TEST_F(FrameworkInPlayer, WakeNamesTheObjectAndWaitsDisabledForInit)
{
    Ref<SceneFramework> framework = Wake();
    EXPECT_EQ(SceneFramework::instance, framework);
    EXPECT_EQ(s_Holder->get_name()->ToUtf8(), "Vorlix");
    EXPECT_FALSE(framework->get_enabled());
    const std::string version = OmbraEngine::SystemInfo::get_graphicsDeviceVersion()->ToUtf8();
    // The flag must be set exactly when the device's version text contains "OpenGL", so the test
    // holds on whichever graphics device runs it.
    EXPECT_EQ(SceneFramework::noHalfPixelOffset, version.find("OpenGL") != std::string::npos) << version;

    auto ran = New<quarn::List<std::int32_t>>();
    // With a delay of 0 the action is due at the first update. That it has not run after two
    // frames shows that the disabled framework gets none.
    framework->AddDelayedAction(quarn::MakeDelegate<void()>([ran] { ran->Add(1); }), 0.0f);
    RunFrames(2);
    EXPECT_EQ(ran->Count(), 0);  // no update before Init
    framework->Init(Game::AppMain::MakeSceneParams());
    EXPECT_TRUE(framework->get_enabled());
    // The action queued before Init is kept, and the first update after it runs it.
    RunFrames(1);
    EXPECT_EQ(ran->Count(), 1);

    // The static instance must be cleared along with the object, or later code would find a
    // destroyed framework.
    OmbraEngine::Object::DestroyImmediate(framework);
    EXPECT_FALSE(SceneFramework::instance);
}

TEST_F(FrameworkInPlayer, InitPlacesTwoOrthographicCamerasForTheScreen)
{
    Ref<SceneFramework> framework = Start();
    Ref<Game::SceneScreenManager> screen = SceneFramework::ScreenManager;
    EXPECT_EQ(screen->level->maxLength, 1024.0f);  // 1334 x 750: L 1000
    // The 1334 pixel width is laid out as 1024 points, about 1.303 pixels to a point.
    EXPECT_FLOAT_EQ(SceneFramework::pixelsPerPoint, 1334.0f / 1024.0f);
    EXPECT_FLOAT_EQ(screen->width, 1024.0f);
    EXPECT_EQ(screen->pixelHeight, 750.0f);
    EXPECT_EQ(SceneFramework::assetSuffix->ToUtf8(), "@1x");

    const float offset = SceneFramework::halfPixelOffset;
    // Of the settings checked here, the two cameras differ in depth, clear flags and culling mask;
    // the rest must match.
    for (std::int32_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        ::Camera& camera = NativeCamera(i);
        EXPECT_EQ(camera.GetDepth(), 100.0f + static_cast<float>(i));
        EXPECT_EQ(camera.GetClearFlags(), i == 0 ? 2u : 4u);
        EXPECT_EQ(camera.GetNear(), 0.0f);
        EXPECT_EQ(camera.GetFar(), 500.0f);
        EXPECT_TRUE(camera.GetOrthographic());
        // The size is half the screen's height in points: 750 × 1024 / 1334 / 2, about 287.9.
        EXPECT_FLOAT_EQ(camera.GetOrthographicSize(), SceneFramework::pointsPerPixel * 750.0f * 0.5f);
        // Camera 0 draws layer 0 (mask 1) and camera 1 draws layer 1 (mask 2), so neither draws
        // what belongs to the other.
        EXPECT_EQ(camera.GetCullingMask(), 1u << i);
        EXPECT_FALSE(camera.GetOcclusionCulling());
        EXPECT_EQ(camera.GetNormalizedViewportRect().width, 1.0f);
        EXPECT_EQ(camera.GetNormalizedViewportRect().height, 1.0f);
        EXPECT_EQ(camera.GetBackgroundColor().r, 1.0f);  // the game's white
        Ref<OmbraEngine::Transform> place = (*framework->cameras)[i]->get_transform();
        // Compares the engine's own objects, so the parent link is proven in the engine and not
        // just in the script wrappers.
        EXPECT_EQ(static_cast<::Transform*>(place->m_NativeObjectAddress)->GetParent(),
                  framework->get_transform()->m_NativeObjectAddress);
        EXPECT_EQ(place->get_position(), Vector3(offset, -offset, -10.0f));
    }
    // The effect camera holds the screen texture the main camera may draw into.
    Ref<Game::PostEffectHolder> holder = framework->postEffectHolder;
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->get_gameObject(), (*framework->cameras)[1]->get_gameObject());
    // Both must refer to the same texture, or the effect would read from one the main camera does
    // not draw into.
    EXPECT_EQ(holder->screenTexture, framework->screenTexture);
    EXPECT_EQ(framework->screenTexture->get_width(), 1334);
    EXPECT_EQ(framework->screenTexture->get_height(), 750);
    // With no post effect set, the main camera has no target texture and draws straight to the
    // screen.
    EXPECT_FALSE(framework->get_MainCamera()->get_targetTexture());

    // A new origin re-places both cameras.
    screen->set_OriginX(0.0f);
    // With the origin at 0 the cameras move right by half the screen: 667 pixels × 1024 / 1334 =
    // 512 points, plus the half-pixel offset.
    EXPECT_FLOAT_EQ((*framework->cameras)[1]->get_transform()->get_position().x,
                    offset + 1334.0f * 0.5f * SceneFramework::pointsPerPixel);
}

TEST_F(FrameworkInPlayer, TheWhiteRegionIsASixteenPixelSquareInTheRegistry)
{
    Start();
    ASSERT_TRUE(SceneFramework::whiteRegion);
    // The lookup must return the very region the static field holds, not a second one like it.
    EXPECT_EQ(SceneFramework::Atlases->FindRegion(quarn::Str("Vorlix White")), SceneFramework::whiteRegion);
    Ref<OmbraEngine::Texture2D> texture = SceneFramework::whiteRegion->atlas->texture;
    EXPECT_EQ(texture->get_width(), 16);
    EXPECT_EQ(texture->get_height(), 16);
    // The last pixel of a 16 × 16 texture, since coordinates run from 0 to 15. White here shows
    // that the fill reached the far corner.
    const OmbraEngine::Color corner = texture->GetPixel(15, 15);
    EXPECT_EQ(corner.r, 1.0f);
    EXPECT_EQ(corner.a, 1.0f);
    EXPECT_EQ(SceneFramework::instance->get_StageCount(), 0);
}

TEST_F(FrameworkInPlayer, APostEffectThatUsesATargetSendsTheMainCameraIntoTheScreenTexture)
{
    Ref<SceneFramework> framework = Start();
    auto withTarget = New<TargetEffect>(true);
    framework->SetPostEffect(withTarget);
    EXPECT_EQ(framework->get_PostEffect(), withTarget);
    EXPECT_EQ(framework->get_MainCamera()->get_targetTexture(), framework->screenTexture);
    // Replacing the effect must also undo the redirect, as the new one does not use the texture.
    framework->SetPostEffect(New<TargetEffect>(false));
    EXPECT_FALSE(framework->get_MainCamera()->get_targetTexture());
    // Null is a valid argument and removes the current effect.
    framework->SetPostEffect(nullptr);
    EXPECT_FALSE(framework->get_PostEffect());
}

TEST_F(FrameworkInPlayer, FramesRunActionsSignalsRedrawsAndRenderQueuesThroughTheEngine)
{
    Ref<SceneFramework> framework = Start();
    auto log = New<quarn::List<std::int32_t>>();
    // Frames last 0.1 s here, so a delay of 0.25 s is still pending after two of them and over in
    // the third.
    framework->AddDelayedAction(quarn::MakeDelegate<void()>([log] { log->Add(SceneFramework::collectionsRun); }),
                                0.25f);
    // This stage stays empty. It is there to take index 0, so that the overlay gets index 1.
    AddStage("main");
    Ref<Stage> overlay = AddStage("overlay");
    auto sprite = New<Game::SpriteNode>(SceneFramework::whiteRegion, 0, 0);
    overlay->AddChild(sprite);
    auto node = New<HookedNode>('N', false);
    node->HookEverything();
    overlay->AddChild(node);

    RunFrames(2);  // 0.2 s: not yet
    EXPECT_EQ(log->Count(), 0);
    RunFrames(1);
    EXPECT_EQ(log->Count(), 1);
    EXPECT_EQ(node->updates, 3);
    EXPECT_EQ(node->lateUpdates, 3);
    // The number of fixed updates depends on the fixed time step and not on the frame count, so
    // just their presence is checked.
    EXPECT_GT(node->fixedUpdates, 0);
    // Stage 1 numbers its depths and queues from 10000.
    EXPECT_EQ(overlay->get_Depth(), 10000);
    ASSERT_TRUE(sprite->layer);
    // The material's queue lies 3000 above the 10000 at which stage 1 starts.
    EXPECT_EQ(sprite->layer->GetMaterial()->get_renderQueue(), 13000);
}

TEST_F(FrameworkInPlayer, AnExceptionEndsThatFramesUpdateAndTheNextFrameRunsNormally)
{
    Ref<SceneFramework> framework = Start();
    auto node = New<HookedNode>('N', false);
    node->HookEverything();
    AddStage("main")->AddChild(node);
    // Due in the first frame, where it raises before the update signals go out. The zero update
    // count below depends on that order.
    framework->AddDelayedAction(
        quarn::MakeDelegate<void()>([] { quarn::Throw<quarn::InvalidOperationException>("a delayed action failed"); }),
        0.0f);
    // Must exist before the frame runs, as the exception ends up in the engine's report and does
    // not reach the test.
    ReportCapture capture;
    RunFrames(1);
    EXPECT_TRUE(capture.Contains("a delayed action failed"));
    EXPECT_EQ(node->updates, 0);
    EXPECT_EQ(node->get_Depth(), 0);  // the stages were not redrawn
    EXPECT_EQ(node->lateUpdates, 1);  // the late update is a message of its own

    RunFrames(1);
    // Still one report after the second frame: the failed action was taken off the list and is not
    // tried again.
    EXPECT_EQ(capture.Count("a delayed action failed"), 1);
    EXPECT_EQ(node->updates, 1);
    // The redraw skipped before now takes place, and the node gets the number after its stage's 0.
    EXPECT_EQ(node->get_Depth(), 1);
}

TEST_F(FrameworkInPlayer, LowMemoryReportsSentToTheFrameworkObjectCollectOnce)
{
    Ref<SceneFramework> framework = Start();
    // The counter is static and may already have counted, so the test compares with its value at
    // this point.
    const std::int32_t before = SceneFramework::collectionsRun;
    framework->SendMessage(quarn::Str("OnMemoryWarning"), quarn::Str(""));
    framework->SendMessage(quarn::Str("OnMemoryWarning"), quarn::Str(""));
    // A message merely asks for a collection. Two requests before the next frame are answered by
    // one, and the second frame run below shows that it is not repeated.
    EXPECT_EQ(SceneFramework::collectionsRun, before);
    RunFrames(2);
    EXPECT_EQ(SceneFramework::collectionsRun, before + 1);
}

TEST_F(FrameworkInPlayer, AScreenSizeChangeKeepsTheManagerAndItsSubscribers)
{
    Ref<SceneFramework> framework = Start();
    Ref<Game::SceneScreenManager> screen = SceneFramework::ScreenManager;
    auto node = New<HookedNode>('N', false);
    node->HookEverything();
    AddStage("main")->AddChild(node);
    RunFrames(1);
    // Held so that the comparison after the change is with the real old texture.
    Ref<OmbraEngine::RenderTexture> oldTexture = framework->screenTexture;

    SetScreen(2048, 1536);
    // Calls the handler directly instead of leaving it to a frame to notice the new size. That is
    // why no resize reaches the node for this change.
    framework->HandleScreenSizeChange(2048, 1536);
    EXPECT_EQ(SceneFramework::ScreenManager, screen);
    EXPECT_EQ(screen->level->maxLength, 2048.0f);
    // 2048 pixels over 1024 points gives 2 pixels a point, so the width in points stays the same
    // and the camera size is 1536 / 2 / 2 = 384.
    EXPECT_EQ(SceneFramework::pixelsPerPoint, 2.0f);
    EXPECT_EQ(screen->width, 1024.0f);
    EXPECT_EQ(NativeCamera(0).GetOrthographicSize(), 384.0f);
    EXPECT_EQ(NativeCamera(1).GetOrthographicSize(), 384.0f);
    EXPECT_NE(framework->screenTexture, oldTexture);
    EXPECT_EQ(framework->screenTexture->get_width(), 2048);
    // The holder must be handed the new texture too, or the effect would go on showing the one of
    // the old size.
    EXPECT_EQ(framework->postEffectHolder->screenTexture, framework->screenTexture);
    RunFrames(1);  // the size is recorded, nothing raised
    EXPECT_EQ(node->resizes, "");

    SetScreen(1334, 750);
    // This time the frame itself finds the new size and raises the resize, with false because no
    // orientation change caused it.
    RunFrames(1);
    EXPECT_EQ(node->resizes, "f");  // the node's hook still hears the manager
}

TEST_F(FrameworkInPlayer, StageHooksOfEveryKindRunThroughTheFrameworkOnlyWhileOnAStage)
{
    Start();
    Ref<Stage> stage = AddStage("main");
    auto node = New<HookedNode>('N', true);
    // The hooks are set while the node is off stage, and the frame that follows shows that this
    // alone starts none of them.
    node->HookEverything();
    RunFrames(1);
    EXPECT_EQ(node->updates + node->lateUpdates + node->fixedUpdates, 0);  // off stage

    stage->AddChild(node);
    Frame({});
    EXPECT_EQ(node->updates, 1);
    EXPECT_EQ(node->lateUpdates, 1);
    const std::int32_t fixed = node->fixedUpdates;
    EXPECT_GT(fixed, 0);
    Frame({ScriptedFinger(7, TouchPhase::Began)});
    Frame({ScriptedFinger(7, TouchPhase::Ended)});
    // Within a frame the single target is served before the array. The array comes in the Ended
    // frame as well, still holding the finger that lifts.
    EXPECT_EQ(s_Deliveries, (Deliveries{"N:began@7", "N:all1", "N:ended@7", "N:all1"}));
    SetScreen(1024, 768);
    RunFrames(1);
    // Raises both the resize hook, with true, and the orientation hook at once, with no frame in
    // between.
    SceneFramework::ScreenManager->set_Orientation(Game::SceneScreenManager::kLandscapeRight);
    EXPECT_EQ(node->resizes, "ft");
    EXPECT_EQ(node->orientations, 1);

    stage->RemoveChild(node);
    // The log still holds the deliveries from before the removal, so it is emptied to make the
    // later check mean something.
    s_Deliveries.clear();
    const std::int32_t updates = node->updates;
    Frame({ScriptedFinger(8, TouchPhase::Began)});
    SetScreen(1334, 750);
    RunFrames(1);
    // Size, orientation and touch are all changed again after the removal, so each hook that stays
    // silent had a reason to run.
    SceneFramework::ScreenManager->set_Orientation(Game::SceneScreenManager::kLandscapeLeft);
    EXPECT_EQ(node->updates, updates);
    EXPECT_EQ(node->resizes, "ft");
    EXPECT_EQ(node->orientations, 1);
    EXPECT_TRUE(s_Deliveries.empty());
    // Removal also takes the node out of the touch manager's lists, so they keep no entry for a
    // node that is off stage.
    EXPECT_EQ(SceneFramework::Touches->captureTargets->Count(), 0);
    EXPECT_EQ(SceneFramework::Touches->multiTouchTargets->Count(), 0);
}

TEST_F(FrameworkInPlayer, ScreenConversionsGoThroughTheRunningScreenManager)
{
    Start();
    auto node = New<HookedNode>('N', false);
    AddStage("main")->AddChild(node);
    node->SetPosition(100, 50);
    const float ppp = SceneFramework::pixelsPerPoint;  // 1334 / 1024
    // The local point (4, -2) is (104, 48) on the stage. Pixels count from the middle of the
    // screen, so x is 667 + 104 × 1.303, about 802.5.
    const Vector2 pixels = node->LocalToScreen(Vector2(4, -2));
    EXPECT_FLOAT_EQ(pixels.x, 667 + 104 * ppp);
    EXPECT_FLOAT_EQ(pixels.y, 375 + 48 * ppp);
    // The way back must undo the node's position and the scale, with a tolerance for rounding in
    // both directions.
    const Vector2 back = node->ScreenToLocal(pixels);
    EXPECT_NEAR(back.x, 4, 1e-3f);
    EXPECT_NEAR(back.y, -2, 1e-3f);
    // True converts a point, measured from the screen's middle. False converts a distance, which
    // is scaled without that shift: 1334 pixels become 1024 points.
    EXPECT_EQ(Game::TouchManager::ScreenToGlobal(true, 667, 375), Vector2(0, 0));
    const Vector2 delta = Game::TouchManager::ScreenToGlobal(false, 1334, 0);
    EXPECT_FLOAT_EQ(delta.x, 1024);

    // The mouse through the engine's input manager (at the origin of the screen).
    const Vector2 mouse = node->GetLocalMousePosition();
    const Vector2f engineMouse = GetInputManager().GetMousePosition();
    // The expected value is worked out from what the engine reports, so the check does not assume
    // a mouse position.
    EXPECT_NEAR(mouse.x, (engineMouse.x - 667) / ppp - 100, 1e-3f);
    EXPECT_NEAR(mouse.y, (engineMouse.y - 375) / ppp - 50, 1e-3f);
}

TEST_F(FrameworkInPlayer, TheTopmostTakerKeepsATouchAndAnUntakenTouchIsNeverOfferedAgain)
{
    Start();
    Ref<Stage> stage = AddStage("main");
    auto below = New<HookedNode>('B', true);
    auto above = New<HookedNode>('A', true);
    below->AttachSingleTouch();
    above->AttachSingleTouch();
    stage->AddChild(below);
    stage->AddChild(above);
    RunFrames(1);  // the stage numbers the depths; the targets sort by them
    // The child added later lies higher, which is why it is offered the touch first.
    EXPECT_GT(above->get_Depth(), below->get_Depth());

    Frame({ScriptedFinger(1, TouchPhase::Began)});
    Frame({ScriptedFinger(1, TouchPhase::Moved)});
    Frame({ScriptedFinger(1, TouchPhase::Ended)});
    // The lower node also takes touches but has no entry at all: once the upper one has claimed
    // the finger, the offer goes no further.
    EXPECT_EQ(s_Deliveries, (Deliveries{"A:began@1", "A:moved@1", "A:ended@1"}));

    // Nobody takes finger 2; a target that arrives meanwhile never sees it.
    s_Deliveries.clear();
    above->takes = below->takes = false;
    Frame({ScriptedFinger(2, TouchPhase::Began)});
    // Would take the touch and lies on top, yet arrives after the Began frame, the one in which a
    // finger is offered.
    auto late = New<HookedNode>('L', true);
    late->AttachSingleTouch();
    stage->AddChild(late);
    Frame({ScriptedFinger(2, TouchPhase::Moved)});
    Frame({ScriptedFinger(2, TouchPhase::Moved)});
    Frame({ScriptedFinger(2, TouchPhase::Ended)});
    // Both refused, so each was asked once, from the top down, and the later phases of the finger
    // reached no single target.
    EXPECT_EQ(s_Deliveries, (Deliveries{"A:began@2", "B:began@2"}));
}

TEST_F(FrameworkInPlayer, OtherFingersSkipSingleTargetsAndFreedSlotsWaitAFrame)
{
    Start();
    Ref<Stage> stage = AddStage("main");
    auto node = New<HookedNode>('N', true);
    node->AttachSingleTouch();
    node->AttachMultiTouch();
    stage->AddChild(node);
    RunFrames(1);

    // A second finger lands in slot 1: single targets are never offered it.
    Frame({ScriptedFinger(1, TouchPhase::Began)});
    Frame({ScriptedFinger(1, TouchPhase::Moved), ScriptedFinger(2, TouchPhase::Began)});
    // Finger 1 lifts as finger 3 lands: slot 0 is not reused in that frame,
    // so finger 3 goes to slot 2 and is not offered either.
    Frame({ScriptedFinger(1, TouchPhase::Ended), ScriptedFinger(2, TouchPhase::Moved),
           ScriptedFinger(3, TouchPhase::Began)});
    // Slot 1 still belongs to finger 2 and slot 0 was given up in this very frame, so the next
    // free one is slot 2.
    EXPECT_EQ((*SceneFramework::Touches->slots)[2]->touch->fingerId, 3);
    EXPECT_FALSE((*SceneFramework::Touches->slots)[0]->isActive);
    Frame({});
    // Fingers 2 and 3 show up in the array counts alone. The empty frame adds nothing, so the log
    // still ends with the array of three.
    EXPECT_EQ(s_Deliveries, (Deliveries{"N:began@1", "N:all1", "N:moved@1", "N:all2", "N:ended@1", "N:all3"}));

    // Thirteen fingers: twelve slots, the thirteenth only in the array.
    s_Deliveries.clear();
    std::vector<::Touch> fingers;
    // Ids 10 to 22 make thirteen fingers, one more than there are slots.
    for (std::int32_t finger = 10; finger < 23; ++finger)
        fingers.push_back(ScriptedFinger(finger, TouchPhase::Began));
    Frame(fingers);
    EXPECT_EQ(s_Deliveries, (Deliveries{"N:began@10", "N:all13"}));
    // Fingers 10 to 21 fill the twelve slots. An id of 22 in one of them would mean that the extra
    // finger had pushed out an earlier one.
    for (const Ref<Game::TouchSlot>& slot : *SceneFramework::Touches->slots)
        EXPECT_TRUE(slot->isActive && slot->touch->fingerId < 22) << slot->index;
}

TEST_F(FrameworkInPlayer, AClickWithinOneFrameIsBeganAndEndedWithTheArrayTwice)
{
    Start();
    auto node = New<HookedNode>('N', true);
    node->AttachSingleTouch();
    node->AttachMultiTouch();
    AddStage("main")->AddChild(node);
    RunFrames(1);
    // From here on the mouse button counts as a finger with id 0.
    Game::TouchManager::emulateTouchWithMouse = true;

    const std::int32_t button = KeyCode::Mouse0;
    // Pressed and released before a single frame runs, so the manager sees both in the same update
    // and must not lose the click.
    GetInputManager().SetKeyState(button, true);
    GetInputManager().SetKeyState(button, false);
    Frame({});
    // Both phases go to the single target first. Then the array is sent once for each of them,
    // with one touch in it each time.
    EXPECT_EQ(s_Deliveries, (Deliveries{"N:began@0", "N:ended@0", "N:all1", "N:all1"}));
    EXPECT_FALSE((*SceneFramework::Touches->slots)[0]->isActive);

    // Held across frames: began, moved, then ended; engine fingers count from 1.
    s_Deliveries.clear();
    GetInputManager().SetKeyState(button, true);
    Frame({});
    // The button is still held and an engine finger joins it, so the array has two touches. That
    // finger is not offered to the single target, which keeps following the mouse.
    Frame({ScriptedFinger(0, TouchPhase::Began)});
    GetInputManager().SetKeyState(button, false);
    // Without a scripted finger the array is back to one touch, the mouse's, in its Ended phase.
    Frame({});
    EXPECT_EQ(s_Deliveries, (Deliveries{"N:began@0", "N:all1", "N:moved@0", "N:all2", "N:ended@0", "N:all1"}));
}

}  // namespace
}  // namespace GameTests

// Stands outside the namespaces and names the class in full. The class sits in an unnamed
// namespace, so this can be written in no other source file.
QUARN_DEFINE(GameTests::HookedNode);
QUARN_DEFINE(GameTests::TargetEffect);
