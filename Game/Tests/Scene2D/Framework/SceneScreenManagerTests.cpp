// The screen manager against the engine stand-ins: the level and the scale
// values a screen size gives, the orientation it starts in and what it tells
// the engine, the per-frame checks of device turns and size changes, and the
// in-place re-initialisation that keeps subscribers.

#include <string>
#include <vector>

#include "Game/Scene2D/Framework/SceneScreenManager.h"
#include "Game/Tests/Scene2D/Scene2DTestSupport.h"

namespace GameTests::scene2d
{
namespace
{

using Game::SceneFramework;
using Game::SceneParams;
using Game::SceneScreenManager;

// Short names for the tables below. Two more codes appear there as plain numbers: 5 is the
// automatic orientation a manager starts in under auto-rotation, and 0 stands for no fixed
// orientation or no device report.
constexpr std::int32_t kPortrait = SceneScreenManager::kPortrait;
constexpr std::int32_t kUpsideDown = SceneScreenManager::kPortraitUpsideDown;
constexpr std::int32_t kLeft = SceneScreenManager::kLandscapeLeft;
constexpr std::int32_t kRight = SceneScreenManager::kLandscapeRight;

// The game's record: landscape both ways, auto-rotation, levels 1024 and 2048.
Ref<SceneParams> GameParams()
{
    // The flags are landscape left, landscape right, portrait, upside down and auto-rotation, in
    // that order. Each call builds a new record, so a test may change its own without affecting
    // another.
    auto params = New<SceneParams>(true, true, false, false, true);
    params->AddResolutionLevel(quarn::Str("@1x"), 1024.0f, 1.0f, 1.0f);
    params->AddResolutionLevel(quarn::Str("@2x"), 2048.0f, 2.0f, 2.0f);
    return params;
}

class ScreenManagerTest : public ::testing::Test
{
protected:
    // Only the engine side is prepared here. The tests build their managers themselves, because
    // construction is what reads the screen size and orientation and picks the level.
    void SetUp() override
    {
        EngineDouble::Reset();
        SetScreen(1024, 768);
        EngineDouble::s_ScreenOrientation = kLeft;
    }
    // Building a manager writes its scale values and suffix into statics of SceneFramework, and
    // one test raises the half-pixel switch, which later managers would obey. All of it goes back
    // to its initial state here.
    void TearDown() override
    {
        SceneFramework::pixelsPerPoint = SceneFramework::pointsPerPixel = 0.0f;
        SceneFramework::assetPixelsPerPoint = SceneFramework::pointsPerAssetPixel = 0.0f;
        SceneFramework::halfPixelOffset = 0.0f;
        SceneFramework::noHalfPixelOffset = false;
        SceneFramework::assetSuffix = nullptr;
        EngineDouble::Reset();
    }
    // Changes what the engine reports and nothing else. A manager takes the new size in when it is
    // built or re-initialised, or in its next update.
    static void SetScreen(std::int32_t width, std::int32_t height)
    {
        EngineDouble::s_ScreenWidth = width;
        EngineDouble::s_ScreenHeight = height;
    }
};

// The events a manager raises, in order: "o" orientation, "r0"/"r1" resized.
class EventLog final : public quarn::Object
{
public:
    std::string events;
    void Orientation() { events += "o "; }
    void Resized(bool fromOrientation) { events += fromOrientation ? "r1 " : "r0 "; }
    // Called after the manager is built, so the log holds only what happens from then on and
    // nothing from construction.
    void Subscribe(const Ref<SceneScreenManager>& manager)
    {
        manager->add_orientationChanged(quarn::MakeDelegate(Ref<EventLog>(this), &EventLog::Orientation));
        manager->add_resized(quarn::MakeDelegate(Ref<EventLog>(this), &EventLog::Resized));
    }
    QUARN_CLASS("GameTests", EventLog, quarn::Object)
    {
        QUARN_METHOD(Orientation);
        QUARN_METHOD(Resized);
    }
};

// The order matters because the first level long enough for the screen is the one chosen. The
// insertions give b, ab, abc, abcd and finally aebcd: e has the same length as a and goes behind
// it, yet still ahead of the longer b.
TEST(SceneParams, LevelsStayInAscendingLengthWithEqualLengthsInInsertionOrder)
{
    auto params = New<SceneParams>(true, true, false, false, true);
    params->AddResolutionLevel(quarn::Str("b"), 2048.0f, 2.0f, 2.0f);
    params->AddResolutionLevel(quarn::Str("a"), 1024.0f, 1.0f, 1.0f);
    params->AddResolutionLevel(quarn::Str("c"), 2048.0f, 3.0f, 3.0f);
    params->AddResolutionLevel(quarn::Str("d"), 4096.0f, 4.0f, 4.0f);
    params->AddResolutionLevel(quarn::Str("e"), 1024.0f, 5.0f, 5.0f);
    std::string order;
    for (const Ref<Game::ResolutionLevel>& level : *params->resolutionLevels)
        order += Utf8(level->resourceSuffix);
    EXPECT_EQ(order, "aebcd");
    EXPECT_EQ(params->origin, OmbraEngine::Vector2(0.5f, 0.5f));
    EXPECT_TRUE(params->scaleToScreenLength);
    EXPECT_EQ(params->fixedOrientation, 0);
    EXPECT_EQ(params->backgroundColor.a, 1.0f);
}

// The length L that picks the level is the longer side, but at most 4/3 of the shorter one: 1334 x
// 750 gives 750 * 4 / 3 = 1000 and takes level 1024, although its long side exceeds that. The
// first level with a maximum of at least L wins, or the last one if none reaches it.
TEST_F(ScreenManagerTest, AScreenSizeChoosesTheLevelAndTheScaleValues)
{
    struct Case
    {
        const char* name;
        std::int32_t width, height;
        float level;  // the chosen level's maximum length
        float pixelsPerPoint;
        // This is 1024 in every row, because the display scale is the long side divided by 1024
        // whichever level was chosen. The level affects only the asset scale.
        float pointWidth;
    };
    const Case cases[] = {
        {"wider than 4:3 is measured by its height (L 1000)", 1334, 750, 1024, 1334.0f / 1024.0f, 1024},
        {"exactly 4:3 is not clamped (L 2048)", 2048, 1536, 2048, 2, 1024},
        {"the reference screen", 1024, 768, 1024, 1, 1024},
        {"longer than the first level", 1100, 900, 2048, 1100.0f / 1024.0f, 1024},
        {"past every level takes the last", 4000, 3000, 2048, 4000.0f / 1024.0f, 1024},
        {"a tall wide screen (L 1500)", 2436, 1125, 2048, 2436.0f / 1024.0f, 1024},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetScreen(c.width, c.height);
        // A size of -1 makes the manager use the engine's screen size, which was set just above.
        auto manager = New<SceneScreenManager>(GameParams(), -1, -1);
        EXPECT_EQ(manager->level->maxLength, c.level);
        EXPECT_FLOAT_EQ(SceneFramework::pixelsPerPoint, c.pixelsPerPoint);
        EXPECT_FLOAT_EQ(SceneFramework::pointsPerPixel, 1.0f / c.pixelsPerPoint);
        // Exact comparison works here because the levels give only 1, 2 and 0.5. A reciprocal such
        // as 1024 / 1334 has no exact float value, so the display scale and the width in points
        // are compared with a tolerance.
        EXPECT_EQ(SceneFramework::assetPixelsPerPoint, c.level / 1024.0f);
        EXPECT_EQ(SceneFramework::pointsPerAssetPixel, 1024.0f / c.level);
        EXPECT_EQ(Utf8(SceneFramework::assetSuffix), c.level == 1024 ? "@1x" : "@2x");
        EXPECT_NEAR(manager->width, c.pointWidth, 1e-3f);
        EXPECT_FLOAT_EQ(manager->halfHeight, manager->height / 2);
        EXPECT_EQ(manager->pixelWidth, static_cast<float>(c.width));
        EXPECT_EQ(manager->pixelHeight, static_cast<float>(c.height));
    }
}

// Two sizes are at work. The arguments, 2048 x 1536, pick the level and its scale of 2, while the
// engine's 1024 x 768 supplies the pixels, so the width in points is 1024 / 2 = 512. With
// stretching off, the scale comes from the level and not from the screen length.
TEST_F(ScreenManagerTest, TheGivenSizeChoosesTheLevelAndTheEngineScreenGivesThePixels)
{
    SetScreen(1024, 768);
    Ref<SceneParams> params = GameParams();
    params->scaleToScreenLength = false;
    params->origin = OmbraEngine::Vector2(0.25f, 1.0f);
    auto manager = New<SceneScreenManager>(params, 2048, 1536);
    EXPECT_EQ(manager->level->maxLength, 2048.0f);
    EXPECT_EQ(SceneFramework::pixelsPerPoint, 2.0f);  // not stretched
    EXPECT_EQ(manager->pixelWidth, 1024.0f);
    EXPECT_EQ(manager->width, 512.0f);
    EXPECT_EQ(manager->originX, 0.25f);
    EXPECT_EQ(manager->originY, 1.0f);
    EXPECT_EQ(SceneFramework::halfPixelOffset, 0.25f);  // half a pixel in points
    SceneFramework::noHalfPixelOffset = true;
    // The switch is read during construction, so a new manager is needed to see its effect. The
    // object itself is not kept, since the result lands in a static.
    New<SceneScreenManager>(params, 2048, 1536);
    EXPECT_EQ(SceneFramework::halfPixelOffset, 0.0f);
}

// With no levels there is not even a last one to fall back on, so the constructor raises.
// Parameters must have at least one level before they reach a manager.
TEST_F(ScreenManagerTest, AnEmptyLevelListRaisesOutOfRange)
{
    auto params = New<SceneParams>(true, true, false, false, true);
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { New<SceneScreenManager>(params, -1, -1); }));
}

// The choice goes down a ladder: automatic under auto-rotation, then a fixed orientation, then the
// current one if allowed, then a fallback order that depends on the current one. From landscape
// left that order is right, portrait, upside down; each such row disallows the earlier candidates
// to expose the next. If nothing is allowed, the current orientation stays.
TEST_F(ScreenManagerTest, TheStartOrientationAndTheEnginesAutorotationFlags)
{
    struct Case
    {
        const char* name;
        bool left, right, portrait, upsideDown, autoRotate;
        std::int32_t fixed;
        std::int32_t current;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"auto-rotation starts automatic", true, true, false, false, true, 0, kLeft, 5},
        {"a fixed orientation", true, true, false, false, false, kRight, kLeft, kRight},
        {"the current one when allowed", true, true, false, false, false, 0, kRight, kRight},
        {"portrait: upside down first", true, true, false, true, false, 0, kPortrait, kUpsideDown},
        {"portrait: then landscape left", true, true, false, false, false, 0, kPortrait, kLeft},
        {"portrait: then landscape right", false, true, false, false, false, 0, kPortrait, kRight},
        {"upside down: portrait first", true, true, true, false, false, 0, kUpsideDown, kPortrait},
        {"upside down: then landscape left", true, false, false, false, false, 0, kUpsideDown, kLeft},
        {"landscape left: right first", false, true, true, true, false, 0, kLeft, kRight},
        {"landscape left: then portrait", false, false, true, true, false, 0, kLeft, kPortrait},
        {"landscape left: then upside down", false, false, false, true, false, 0, kLeft, kUpsideDown},
        {"landscape right: left first", true, false, true, false, false, 0, kRight, kLeft},
        {"landscape right: then portrait", false, false, true, true, false, 0, kRight, kPortrait},
        {"nothing allowed: it stays", false, false, false, false, false, 0, kRight, kRight},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EngineDouble::s_ScreenOrientation = c.current;
        auto params = New<SceneParams>(c.left, c.right, c.portrait, c.upsideDown, c.autoRotate);
        params->fixedOrientation = c.fixed;
        params->AddResolutionLevel(quarn::Str(""), 1024.0f, 1.0f, 1.0f);
        auto manager = New<SceneScreenManager>(params, -1, -1);
        EXPECT_EQ(manager->orientation, c.expected);
        // The engine may rotate only while auto-rotation is on.
        const bool flags[] = {c.left, c.right, c.portrait, c.upsideDown};
        // The engine's flags are indexed in the order left, right, portrait, upside down. With
        // auto-rotation off all four must be false, even for orientations the parameters allow.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(EngineDouble::s_Autorotate[i], c.autoRotate && flags[i]) << "flag " << i;
    }
}

// The engine still reports 1024 x 768 here, so the pixel sizes are not simply copied: in portrait
// the shorter side, 768, becomes the width and the longer one the height.
TEST_F(ScreenManagerTest, PortraitTakesTheShorterSideAsItsWidth)
{
    SetScreen(1024, 768);
    EngineDouble::s_ScreenOrientation = kPortrait;
    auto params = New<SceneParams>(false, false, true, false, false);
    params->AddResolutionLevel(quarn::Str(""), 1024.0f, 1.0f, 1.0f);
    auto manager = New<SceneScreenManager>(params, 768, 1024);
    EXPECT_EQ(manager->pixelWidth, 768.0f);
    EXPECT_EQ(manager->pixelHeight, 1024.0f);
    EXPECT_FALSE(manager->IsLandscape());
}

TEST_F(ScreenManagerTest, DeviceTurnsAreCheckedLeftRightPortraitUpsideDownAndOnlyAllowedOnesSwitch)
{
    struct Case
    {
        const char* name;
        std::int32_t device;
        std::int32_t expected;  // the orientation after the check
        const char* events;
    };
    const Case cases[] = {
        {"landscape left", kLeft, kLeft, "o r1 "},
        {"landscape right", kRight, kRight, "o r1 "},
        {"portrait is not allowed", kPortrait, 5, ""},
        {"upside down is not allowed", kUpsideDown, 5, ""},
        {"no report", 0, 5, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The device report of the previous row is still set while this manager is built. That
        // does no harm, as the automatic start does not look at it: the portrait row follows a
        // report of landscape right and still ends at 5.
        auto manager = New<SceneScreenManager>(GameParams(), -1, -1);
        auto log = New<EventLog>();
        log->Subscribe(manager);
        EngineDouble::s_DeviceOrientation = c.device;
        manager->Update();
        EXPECT_EQ(manager->orientation, c.expected);
        EXPECT_EQ(log->events, c.events);
        // Auto-rotation turns the screen itself: nothing is set on it.
        EXPECT_TRUE(EngineDouble::s_RequestedOrientations.empty());
    }
}

TEST_F(ScreenManagerTest, ASwitchIsFollowedByNoSecondResizeThenSizeChangesResize)
{
    auto manager = New<SceneScreenManager>(GameParams(), -1, -1);
    auto log = New<EventLog>();
    log->Subscribe(manager);
    // The device turns, and the screen turns with it, between two frames:
    // the frame's check switches, then only records the new size.
    SetScreen(1334, 750);
    EngineDouble::s_DeviceOrientation = kLeft;
    manager->Update();
    EXPECT_EQ(log->events, "o r1 ");
    EXPECT_EQ(manager->pixelWidth, 1334.0f);
    manager->Update();
    EXPECT_EQ(log->events, "o r1 ");

    // A switch the game asks for: the next frame records the size only.
    EngineDouble::s_DeviceOrientation = kRight;
    // The device report was turned to the right just before. With the left one still reported, the
    // next frame's check would find an allowed orientation other than the current one and switch
    // back.
    manager->set_Orientation(kRight);
    EXPECT_TRUE(manager->justSwitched);
    EXPECT_EQ(log->events, "o r1 o r1 ");
    SetScreen(1024, 768);
    // This update uses up the mark left by the switch: the change from 1334 x 750 to 1024 x 768 is
    // recorded as part of the turn, without a resize event.
    manager->Update();
    EXPECT_FALSE(manager->justSwitched);
    EXPECT_EQ(log->events, "o r1 o r1 ");

    // Now a size change is one.
    SetScreen(1334, 750);
    const float pixelsPerPoint = SceneFramework::pixelsPerPoint;
    // No switch is pending now, so the same kind of change raises a resize with the flag false.
    // The scale saved above must survive it: a larger window shows more points and does not
    // stretch them.
    manager->Update();
    EXPECT_EQ(log->events, "o r1 o r1 r0 ");
    EXPECT_EQ(manager->pixelWidth, 1334.0f);
    EXPECT_EQ(manager->longSide, 1334.0f);
    EXPECT_EQ(manager->shortSide, 750.0f);
    EXPECT_EQ(SceneFramework::pixelsPerPoint, pixelsPerPoint);  // the display scale stays
    EXPECT_EQ(manager->width, 1334.0f * SceneFramework::pointsPerPixel);
    // The new size was recorded by the previous update, so an unchanged screen raises nothing
    // more.
    manager->Update();
    manager->set_Orientation(kRight);  // already current: nothing
    EXPECT_EQ(log->events, "o r1 o r1 r0 ");
}

// The manager starts in landscape left, which the fixture sets and the parameters allow, so asking
// for the right is a real change. Without auto-rotation the engine will not turn by itself, and
// the manager has to request it.
TEST_F(ScreenManagerTest, WithoutAutoRotationASwitchTurnsTheEngineScreenAndAFixedOneOnlyTellsItsListeners)
{
    auto params = New<SceneParams>(true, true, false, false, false);
    params->AddResolutionLevel(quarn::Str(""), 1024.0f, 1.0f, 1.0f);
    auto manager = New<SceneScreenManager>(params, -1, -1);
    auto log = New<EventLog>();
    log->Subscribe(manager);
    manager->set_Orientation(kRight);
    EXPECT_EQ(EngineDouble::s_RequestedOrientations, std::vector<std::int32_t>{kRight});
    EXPECT_EQ(log->events, "o r1 ");

    params->fixedOrientation = kLeft;
    auto fixed = New<SceneScreenManager>(params, -1, -1);
    auto fixedLog = New<EventLog>();
    fixedLog->Subscribe(fixed);
    // With a fixed orientation the manager changes its own value and raises the orientation event,
    // but neither resizes nor asks the engine to turn. The single request counted below is the one
    // from the first manager.
    fixed->SwitchOrientation(kRight);
    EXPECT_EQ(fixed->orientation, kRight);
    EXPECT_EQ(fixedLog->events, "o ");
    EXPECT_EQ(EngineDouble::s_RequestedOrientations.size(), 1u);
}

TEST_F(ScreenManagerTest, ReinitialisingKeepsSubscribersAndTheFollowedOrientation)
{
    auto manager = New<SceneScreenManager>(GameParams(), -1, -1);
    auto log = New<EventLog>();
    log->Subscribe(manager);
    EngineDouble::s_DeviceOrientation = kRight;
    manager->Update();
    manager->Update();
    SetScreen(2048, 1536);
    // Works on the same object, so the level and the scale are chosen afresh (2048 / 1024 = 2)
    // while the handlers stay attached. The orientation stays at landscape right and does not fall
    // back to the automatic 5 that a newly built manager would start in.
    manager->Reinitialise(2048, 1536);
    EXPECT_EQ(manager->level->maxLength, 2048.0f);
    EXPECT_EQ(SceneFramework::pixelsPerPoint, 2.0f);
    EXPECT_EQ(manager->orientation, kRight);
    EXPECT_EQ(manager->width, 1024.0f);
    manager->Update();  // records the new size
    manager->Update();
    EXPECT_EQ(log->events, "o r1 ");  // no second switch, no resize

    // A real size change after re-initialising proves that the earlier silence was not caused by
    // lost handlers.
    SetScreen(1024, 768);
    manager->Update();
    EXPECT_EQ(log->events, "o r1 r0 ");  // the same subscribers still hear it
}

}  // namespace
}  // namespace GameTests::scene2d

QUARN_DEFINE(GameTests::scene2d::EventLog);
