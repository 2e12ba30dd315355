// The engine's splash on a virtual clock stepped at 60 frames a second: the
// sequence's states for logo lists, pauses, the settings that switch it
// off, the colours and the layout of its frame, the frame's device calls on
// the recording device, and a missing engine logo.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/MeshRendering/Drawing/SplashScreen.h"
#include "Runtime/MeshRendering/Tests/RendererTestSupport.h"
#include "Runtime/MeshRendering/Tests/SplashTestSupport.h"

namespace splash_screen_tests
{
using namespace splash_test_support;
using Ombra::SplashScreen;

// Each test gets a fresh SplashWorld and moves the time by setting g_SplashNow. The splash itself
// is static state, so a test that runs several sequences changes the settings first, then calls
// Reset and Begin; the time at Begin is the start of the first step.
class SplashScreenTest : public renderer_test_support::RendererFixture
{
protected:
    // SplashWorld::Create asks the persistent manager for the engine logo's instance ID, so
    // start-up must have come that far.
    SplashScreenTest() : RendererFixture(StartupStep::PersistentManager) {}
    void SetUp() override
    {
        RendererFixture::SetUp();
        world.Create();
    }
    void TearDown() override
    {
        // The world goes before the base fixture, since its Destroy still uses the built-in
        // resource table and the manager slots.
        world.Destroy();
        RendererFixture::TearDown();
    }

    // Frames at 60 per second from frame 0 (time 0) on, each an update;
    // the frames at which each state began.
    struct Timeline
    {
        // -1 means that the state was not reached within the run; 0 is a real answer, for a fade
        // that starts on the first update.
        int fadeFrame = -1;
        int finishFrame = -1;
        std::vector<int> logoChanges;  // frames at which the next logo began
    };
    // Begin is left to the caller, at time 0. Each frame sets the clock, updates and only then
    // reads the state, so a recorded frame is the first one whose update saw the change.
    static Timeline Run(int frames)
    {
        Timeline timeline;
        int logoIndex = 0;
        for (int frame = 0; frame <= frames; ++frame)
        {
            // Computed from the frame number instead of adding up steps, so no rounding gathers:
            // frame 120 is exactly 2.0 s and the expected frames can be compared exactly.
            g_SplashNow = frame / 60.0;
            SplashScreen::Update();
            const Ombra::SplashScreenState& state = SplashScreen::GetState();
            if (state.state == Ombra::kSplashFadingOut && timeline.fadeFrame < 0)
                timeline.fadeFrame = frame;
            if (state.state == Ombra::kSplashFinished && timeline.finishFrame < 0)
                timeline.finishFrame = frame;
            // An index that changes while the state is no longer showing logos is not a new logo
            // and is not recorded. The index is still remembered below, so each change is seen
            // once.
            if (state.logoIndex != logoIndex && state.state == Ombra::kSplashShowingLogos)
                timeline.logoChanges.push_back(frame);
            logoIndex = state.logoIndex;
        }
        return timeline;
    }

    SplashWorld world;
};

// In pixels for rectangles and in channel units for colours; wide enough for the rounding of the
// expected decimals.
const float kSplashTolerance = 1e-3f;

void ExpectRect(const Rectf& actual, const Rectf& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, kSplashTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kSplashTolerance) << what;
    EXPECT_NEAR(actual.width, expected.width, kSplashTolerance) << what;
    EXPECT_NEAR(actual.height, expected.height, kSplashTolerance) << what;
}

void ExpectColor(const ColorRGBAf& actual, const ColorRGBAf& expected, const char* what)
{
    EXPECT_NEAR(actual.r, expected.r, kSplashTolerance) << what;
    EXPECT_NEAR(actual.g, expected.g, kSplashTolerance) << what;
    EXPECT_NEAR(actual.b, expected.b, kSplashTolerance) << what;
    EXPECT_NEAR(actual.a, expected.a, kSplashTolerance) << what;
}
}  // namespace splash_screen_tests
using namespace splash_screen_tests;

TEST_F(SplashScreenTest, LogoListsGiveTheirStepsOnTheVirtualClock)
{
    struct Row
    {
        const char* name;
        std::vector<float> durations;  // project logos; a negative entry is the engine logo of -duration
        bool showEngineLogo;
        int fadeFrame;
        int finishFrame;
        std::vector<int> logoChanges;
        // Whether the engine logo accompanies the project logos: expected when it is switched on,
        // the list has entries and it is not itself one of them.
        bool beneath;
        float sequenceDuration;
    };
    // A step lasts at least 2 s and the fade half a second, which is 30 frames. For logos of 3 s
    // and 1 s the second starts at frame 180, its 1 s becomes 2 s, the fade starts at 300 and ends
    // at 330, and the sequence is 5 s long. With nothing to show the fade starts at frame 0, yet
    // the sequence duration is still 2 s.
    const Row rows[] = {
        {"no logos: the engine logo alone for 2 s", {}, true, 120, 150, {}, false, 2.0f},
        {"a logo of 0.5 s is shown for 2 s", {0.5f}, true, 120, 150, {}, true, 2.0f},
        {"logos of 3 s and 1 s", {3.0f, 1.0f}, true, 300, 330, {180}, true, 5.0f},
        {"the engine logo listed for 2.5 s", {-2.5f}, true, 150, 180, {}, false, 2.5f},
        {"no logos and no engine logo: the fade at once", {}, false, 0, 30, {}, false, 2.0f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        world.Splash().m_SplashScreenLogos.clear();
        world.Splash().m_ShowOmbraSplashLogo = row.showEngineLogo;
        // The sign only chooses the sprite; the stored duration is the absolute value.
        for (float duration : row.durations)
            world.AddLogo(duration < 0.0f ? world.engineLogo : SplashWorld::MakeLogo(16, 16), std::abs(duration));
        // The row before has run to its finish, so the sequence has to be put back before it can
        // begin with the new list.
        SplashScreen::Reset();
        g_SplashNow = 0.0;
        SplashScreen::Begin();
        EXPECT_EQ(SplashScreen::GetState().engineLogoBeneath, row.beneath);
        EXPECT_FLOAT_EQ(SplashScreen::GetState().sequenceDuration, row.sequenceDuration);
        // 400 frames are about 6.7 s, beyond the latest expected finish at frame 330.
        const Timeline timeline = Run(400);
        EXPECT_EQ(timeline.fadeFrame, row.fadeFrame);
        EXPECT_EQ(timeline.finishFrame, row.finishFrame);
        EXPECT_EQ(timeline.logoChanges, row.logoChanges);
    }
}

TEST_F(SplashScreenTest, ThePlayerSettingsSwitchItOffBeforeAnythingIsDrawn)
{
    world.Splash().m_ShowOmbraSplashScreen = false;
    EXPECT_FALSE(SplashScreen::IsEnabled());
    EXPECT_TRUE(SplashScreen::IsFinished());
    // Drops what set-up has traced, so that the empty trace below speaks for the overlay alone.
    TakeTrace();
    DrawFrameOverlay();
    // A splash that is switched off counts as finished although its state never leaves the start;
    // callers that wait for IsFinished are not held up.
    EXPECT_EQ(SplashScreen::GetState().state, Ombra::kSplashNotStarted);
    EXPECT_TRUE(TakeTrace().empty());

    // Shown, but nobody began it: the first overlay does.
    world.Splash().m_ShowOmbraSplashScreen = true;
    EXPECT_TRUE(SplashScreen::IsEnabled());
    EXPECT_FALSE(SplashScreen::IsFinished());
    EXPECT_FALSE(SplashScreen::IsFadingOrFinished());
    DrawFrameOverlay();
    EXPECT_EQ(SplashScreen::GetState().state, Ombra::kSplashShowingLogos);

    // Without player settings there is no splash.
    SetGameManager(ManagerIndex::PlayerSettings, nullptr);
    EXPECT_FALSE(SplashScreen::IsEnabled());
}

// The logo's step would end at 2 s. A pause from 1 s to 11 s moves that end by 10 s to 12 s, so
// 11.999 still shows the logo and 12.0 starts the fade.
TEST_F(SplashScreenTest, APauseKeepsTheLogosRemainingTime)
{
    g_SplashNow = 0.0;
    SplashScreen::Begin();
    g_SplashNow = 1.0;
    SplashScreen::SetPaused(true);
    // Ten seconds of pause: nothing advances, not even on updates.
    for (double t : {2.5, 6.0, 11.0})
    {
        // The last of these times, 11.0, is also the time at which the pause is lifted below.
        g_SplashNow = t;
        SplashScreen::Update();
        EXPECT_EQ(SplashScreen::GetState().state, Ombra::kSplashShowingLogos) << t;
    }
    SplashScreen::SetPaused(false);
    g_SplashNow = 11.999;
    SplashScreen::Update();
    EXPECT_EQ(SplashScreen::GetState().state, Ombra::kSplashShowingLogos);
    // The logo is as visible as it was before the pause.
    const std::vector<Ombra::SplashQuad> quads = SplashScreen::ComputeFrame(1024, 768);
    // The background and the logo. With 0.001 s of the step left, the logo's opacity is about
    // 0.001 / 0.8, small but still above zero.
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_GT(quads[1].color.a, 0.0f);
    g_SplashNow = 12.0;
    SplashScreen::Update();
    EXPECT_EQ(SplashScreen::GetState().state, Ombra::kSplashFadingOut);

    // The shell's fade-out: half a second from the call, whatever remained.
    SplashScreen::Reset();
    g_SplashNow = 0.0;
    SplashScreen::Begin();
    g_SplashNow = 0.5;
    // The logo still had 1.5 s to go. The fade runs from this call at 0.5 s and is over at 1.0 s.
    SplashScreen::BeginFadeOut();
    EXPECT_TRUE(SplashScreen::IsFadingOrFinished());
    g_SplashNow = 0.999;
    // No update comes between setting the clock and asking, so the answer has to follow the clock
    // by itself.
    EXPECT_FALSE(SplashScreen::IsFinished());
    g_SplashNow = 1.0;
    EXPECT_TRUE(SplashScreen::IsFinished());
}

TEST_F(SplashScreenTest, TheLogoStyleChoosesTheEngineLogosColour)
{
    struct Row
    {
        int32_t style;
        ColorRGBAf color;
    };
    // Style 0 is the dark logo; 1 and 2 both give white.
    const Row rows[] = {
        {0, ColorRGBAf(34.0f / 255.0f, 44.0f / 255.0f, 54.0f / 255.0f, 1.0f)},
        {1, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f)},
        {2, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f)},
    };
    for (const Row& row : rows)
    {
        world.Splash().m_SplashScreenLogoStyle = row.style;
        SplashScreen::Reset();
        EXPECT_EQ(SplashScreen::GetState().logoUV, Rectf(0, 0, 0, 0)) << "no logo is current yet";
        SplashScreen::Begin();
        EXPECT_EQ(SplashScreen::GetState().logoColor, row.color) << row.style;
    }
    // The same 34, 44 and 54 over 255 as in the table, written out as decimals.
    EXPECT_FLOAT_EQ(Ombra::kSplashDarkLogoColor.r, 0.13333334f);
    EXPECT_FLOAT_EQ(Ombra::kSplashDarkLogoColor.g, 0.17254902f);
    EXPECT_FLOAT_EQ(Ombra::kSplashDarkLogoColor.b, 0.21176471f);
}

// The expected colours follow from laying black or white over the background until it reaches 0.5.
// For a light logo the brightest channel counts: 0.8 needs black at 1 - 0.5 / 0.8 = 0.375, which
// leaves 0.625 of each channel. For a dark logo the darkest counts: 0.2 needs white at 0.375, so
// 0.3 becomes 0.3 + 0.375 * 0.7 = 0.5625. A background already on the right side of 0.5 is kept.
TEST_F(SplashScreenTest, TheOverlayOpacityMovesTheBackgroundAwayFromTheLogo)
{
    struct Row
    {
        const char* name;
        int32_t style;
        ColorRGBAf background;
        float opacity;
        ColorRGBAf expected;
    };
    // In the second row the opacity halves the overlay to 0.1875: 0.8 * 0.8125 = 0.65, and the
    // background's alpha of 0.5 becomes 0.1875 + 0.5 * 0.8125 = 0.59375.
    const Row rows[] = {
        {"light logo on a bright background: darkened", 1, {0.8f, 0.6f, 0.4f, 1.0f}, 1.0f, {0.5f, 0.375f, 0.25f, 1.0f}},
        {"light logo, half the opacity", 1, {0.8f, 0.6f, 0.4f, 0.5f}, 0.5f, {0.65f, 0.4875f, 0.325f, 0.59375f}},
        {"light logo on a dark background: kept", 1, {0.2f, 0.2f, 0.2f, 1.0f}, 1.0f, {0.2f, 0.2f, 0.2f, 1.0f}},
        {"dark logo on a dark background: lightened", 0, {0.2f, 0.3f, 0.4f, 1.0f}, 1.0f, {0.5f, 0.5625f, 0.625f, 1.0f}},
        {"dark logo on a light background: kept", 0, {0.6f, 0.7f, 0.8f, 1.0f}, 1.0f, {0.6f, 0.7f, 0.8f, 1.0f}},
        {"no opacity", 1, {0.8f, 0.6f, 0.4f, 1.0f}, 0.0f, {0.8f, 0.6f, 0.4f, 1.0f}},
    };
    for (const Row& row : rows)
    {
        world.Splash().m_SplashScreenLogoStyle = row.style;
        world.Splash().m_SplashScreenBackgroundColor = row.background;
        world.Splash().m_SplashScreenOverlayOpacity = row.opacity;
        SplashScreen::Reset();
        SplashScreen::Begin();
        // The background is the first quad, whatever logos follow it, and covers the whole screen.
        const std::vector<Ombra::SplashQuad> quads = SplashScreen::ComputeFrame(1024, 768);
        ASSERT_FALSE(quads.empty()) << row.name;
        ExpectColor(quads[0].color, row.expected, row.name);
        EXPECT_EQ(quads[0].uv, Rectf(0.0f, 0.0f, 1.0f, 1.0f)) << row.name;
        ExpectRect(quads[0].screen, Rectf(0.0f, 0.0f, 1024.0f, 768.0f), row.name);
    }
}

// The engine logo's texture is 64 by 32. On 1024 by 768 it gets 0.7 of the width, 716.8, and at
// its aspect half of that in height, centred at (512, 384). With a project logo, the square one is
// 0.6 of the height, 460.8, and the engine logo shrinks to 153.6 by 76.8, both centred at x = 512.
TEST_F(SplashScreenTest, LogosAreFittedIntoTheirAreaAndFadeInOverEightTenths)
{
    world.Splash().m_SplashScreenAnimation = 0;
    struct Row
    {
        const char* name;
        bool projectLogo;
        double time;
        std::vector<Rectf> logos;  // after the background, in drawing order
        std::vector<float> alphas;
    };
    // Opacity is the time from the nearer end of the 2 s step over 0.8 s: 0.4 s after the start
    // and 0.4 s before the end both give 0.5. At time 0 it is zero, and the logo's quad is left
    // out instead of being drawn invisibly.
    const Row rows[] = {
        {"the engine logo alone", false, 1.0, {Rectf(153.6f, 204.8f, 716.8f, 358.4f)}, {1.0f}},
        {"fading in", false, 0.4, {Rectf(153.6f, 204.8f, 716.8f, 358.4f)}, {0.5f}},
        {"fading away", false, 1.6, {Rectf(153.6f, 204.8f, 716.8f, 358.4f)}, {0.5f}},
        {"its first frame draws no logo", false, 0.0, {}, {}},
        {"a project logo over the engine logo beneath",
         true,
         1.0,
         {Rectf(281.6f, 249.6f, 460.8f, 460.8f), Rectf(435.2f, 115.2f, 153.6f, 76.8f)},
         {1.0f, 1.0f}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        world.Splash().m_SplashScreenLogos.clear();
        if (row.projectLogo)
            world.AddLogo(SplashWorld::MakeLogo(32, 32), 2.0f);
        SplashScreen::Reset();
        g_SplashNow = 0.0;
        SplashScreen::Begin();
        g_SplashNow = row.time;
        const std::vector<Ombra::SplashQuad> quads = SplashScreen::ComputeFrame(1024, 768);
        // One more than the logos, for the background in front of them in the list.
        ASSERT_EQ(quads.size(), 1 + row.logos.size());
        for (size_t i = 0; i < row.logos.size(); ++i)
        {
            ExpectRect(quads[i + 1].screen, row.logos[i], "logo");
            EXPECT_NEAR(quads[i + 1].color.a, row.alphas[i], kSplashTolerance);
            EXPECT_EQ(quads[i + 1].uv, Rectf(0.0f, 0.0f, 1.0f, 1.0f));
        }
    }

    // The dolly animation zooms the current logo towards its step's end.
    world.Splash().m_SplashScreenLogos.clear();
    world.Splash().m_SplashScreenAnimation = 1;
    SplashScreen::Reset();
    g_SplashNow = 0.0;
    SplashScreen::Begin();
    g_SplashNow = 1.0;
    const std::vector<Ombra::SplashQuad> zoomed = SplashScreen::ComputeFrame(1024, 768);
    ASSERT_EQ(zoomed.size(), 2u);
    // Halfway through the 2 s step the logo is 1 / 1.03 of its fitted size: 716.8 / 1.03 = 695.92,
    // still centred at (512, 384).
    ExpectRect(zoomed[1].screen, Rectf(164.03883f, 210.01942f, 695.92233f, 347.96117f), "zoomed");
}

TEST_F(SplashScreenTest, BackgroundImagesCoverTheScreenAtTheirAspect)
{
    Texture2D* landscape = SplashWorld::MakeTexture(32, 16);
    Texture2D* portrait = SplashWorld::MakeTexture(16, 32);
    world.Splash().m_SplashScreenAnimation = 0;
    // The aspects are settings of their own beside the images; here they agree with the 32 by 16
    // and 16 by 32 textures.
    world.Splash().m_SplashScreenBackgroundLandscapeAspect = 2.0f;
    world.Splash().m_SplashScreenBackgroundPortraitAspect = 0.5f;
    struct Row
    {
        const char* name;
        bool withLandscape;
        bool withPortrait;
        int width;
        int height;
        Texture* image;  // null: the colour
        Rectf uv;
    };
    // The image is cropped evenly on the sides that overhang. A 768 by 1024 screen has aspect
    // 0.75, so of an image of aspect 2 it shows 0.75 / 2 = 0.375 of the width, starting at (1 -
    // 0.375) / 2 = 0.3125. Of an image of aspect 0.5 it shows 0.5 / 0.75 = 2/3 of the height. The
    // landscape image serves a portrait screen that has none of its own, but not the other way
    // round: the last row falls back to the colour.
    const Row rows[] = {
        {"a portrait screen with only the landscape image", true, false, 768, 1024, landscape,
         Rectf(0.3125f, 0.0f, 0.375f, 1.0f)},
        {"a portrait screen with both", true, true, 768, 1024, portrait, Rectf(0.0f, 1.0f / 6.0f, 1.0f, 2.0f / 3.0f)},
        {"a landscape screen with both", true, true, 1024, 768, landscape, Rectf(1.0f / 6.0f, 0.0f, 2.0f / 3.0f, 1.0f)},
        {"a landscape screen with only the portrait image", false, true, 1024, 768, nullptr,
         Rectf(0.0f, 0.0f, 1.0f, 1.0f)},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        world.Splash().m_SplashScreenBackgroundLandscape = PPtr<Object>(row.withLandscape ? landscape : nullptr);
        world.Splash().m_SplashScreenBackgroundPortrait = PPtr<Object>(row.withPortrait ? portrait : nullptr);
        SplashScreen::Reset();
        SplashScreen::Begin();
        const std::vector<Ombra::SplashQuad> quads = SplashScreen::ComputeFrame(row.width, row.height);
        ASSERT_FALSE(quads.empty());
        if (row.image != nullptr)
        {
            EXPECT_EQ(quads[0].texture, row.image);
            // White, so the image is drawn in its own colours and not tinted by the background
            // colour.
            EXPECT_EQ(quads[0].color, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
        }
        else
        {
            // Only that neither image is used; which texture carries the plain colour is left
            // open.
            EXPECT_NE(quads[0].texture, landscape);
            EXPECT_NE(quads[0].texture, portrait);
        }
        ExpectRect(quads[0].uv, row.uv, "uv");
    }

    // The custom animation zooms the image in about its centre over the sequence.
    world.Splash().m_SplashScreenBackgroundLandscape = PPtr<Object>(landscape);
    world.Splash().m_SplashScreenAnimation = 2;
    world.Splash().m_SplashScreenBackgroundAnimationZoom = 1.0f;
    SplashScreen::Reset();
    g_SplashNow = 0.0;
    SplashScreen::Begin();
    g_SplashNow = 1.0;
    // With no logo list the sequence lasts 2 s, so 1 s is its middle. The visible part of the
    // image is then 1.05 / 1.1, about 0.955 of each side.
    const float scale = 1.05f / 1.1f;
    // 1024 by 512 has the image's own aspect of 2, so nothing is cropped and the rectangle shows
    // the zoom alone.
    ExpectRect(SplashScreen::ComputeFrame(1024, 512)[0].uv,
               Rectf(0.5f - 0.5f * scale, 0.5f - 0.5f * scale, scale, scale), "zoomed");
}

TEST_F(SplashScreenTest, TheFadeOutTakesTheBackgroundAwayWithoutLogos)
{
    struct Row
    {
        double timeInFade;
        bool paused;
        float alpha;
    };
    // The fade is linear over half a second. In the last row the pause begins together with the
    // fade, so a quarter of a second later the background is still fully there.
    const Row rows[] = {{0.0, false, 1.0f}, {0.25, false, 0.5f}, {0.5, false, 0.0f}, {0.25, true, 1.0f}};
    for (const Row& row : rows)
    {
        SplashScreen::Reset();
        g_SplashNow = 0.0;
        SplashScreen::Begin();
        g_SplashNow = 10.0;
        SplashScreen::BeginFadeOut();
        if (row.paused)
            SplashScreen::SetPaused(true);
        g_SplashNow = 10.0 + row.timeInFade;
        const std::vector<Ombra::SplashQuad> quads = SplashScreen::ComputeFrame(1024, 768);
        // One quad is the background; the logos are gone from the first moment of the fade.
        ASSERT_EQ(quads.size(), 1u) << row.timeInFade;
        EXPECT_NEAR(quads[0].color.a, row.alpha, kSplashTolerance) << row.timeInFade << " paused " << row.paused;
    }
}

TEST_F(SplashScreenTest, AFrameClearsSetsThePixelProjectionAndPutsTheMatricesBack)
{
    // The splash draws on the global device, so this one takes its place until the previous device
    // is put back at the end; it must not stay set once the local device is gone.
    RecordingGfxDevice device(kGfxRendererOpenGLES3x);
    device.SetBackBufferSize(320, 200);
    device.SetViewport(RectInt{0, 0, 320, 200});
    GfxDevice* previous = SetGfxDevice(&device);
    world.Splash().m_SplashScreenBackgroundColor = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    // Unlike any projection in pixels for this viewport, so finding the 2 again after the draw
    // shows that the matrix was put back.
    Matrix4x4f projection;
    projection.SetScale(Vector3f(2.0f, 3.0f, 4.0f));
    device.SetProjectionMatrix(projection);
    device.ClearLog();

    // Nobody has called Begin: Draw starts the sequence itself, as the state checked below shows.
    SplashScreen::Draw(true);
    std::vector<std::string> calls;
    for (const std::string& line : device.GetLog())
        calls.push_back(line.substr(0, line.find('(')));
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls.front(), "BeginFrame");
    EXPECT_EQ(calls.back(), "EndFrame");
    EXPECT_EQ(device.CountCalls("Clear"), 1);
    EXPECT_EQ(device.GetViewport(), (RectInt{0, 0, 320, 200}));
    EXPECT_EQ(device.GetProjectionMatrix().Get(0, 0), 2.0f);
    EXPECT_EQ(SplashScreen::GetState().state, Ombra::kSplashShowingLogos);

    // Without the clear; inside an open frame no frame of its own.
    device.BeginFrame();
    device.ClearLog();
    // The frame opened above belongs to the caller, so Draw must neither begin another nor end
    // this one.
    SplashScreen::Draw(false);
    EXPECT_EQ(device.CountCalls("Clear"), 0);
    EXPECT_EQ(device.CountCalls("BeginFrame") + device.CountCalls("EndFrame"), 0);
    device.EndFrame();

    // A lost device gets its recovery and nothing else; the null device
    // draws nothing.
    struct LostDevice : RecordingGfxDevice
    {
        LostDevice() : RecordingGfxDevice(kGfxRendererOpenGLES3x) {}
        bool IsValidState() override { return false; }
    } lost;
    SetGfxDevice(&lost);
    SplashScreen::Draw(true);
    ASSERT_EQ(lost.GetLog().size(), 1u);
    // A position of 0 means that the line starts with this name; its arguments do not matter.
    EXPECT_EQ(lost.GetLog()[0].rfind("HandleInvalidState", 0), 0u);
    SetGfxDevice(&m_Device);
    m_Device.ClearLog();
    SplashScreen::Draw(true);
    EXPECT_TRUE(m_Device.GetLog().empty());
    SetGfxDevice(previous);
}

TEST_F(SplashScreenTest, WithoutTheEngineLogoTheSequenceStillRunsAndFinishes)
{
    // The built-in row is there, its object is not: said once, at the start.
    DestroySingleObject(world.engineLogo);
    world.engineLogo = nullptr;
    // Starts listening after the sprite is gone and before Begin, so it counts the splash's own
    // reports.
    ReportCapture capture;
    SplashScreen::Begin();
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message,
              "The resource OmbraSplash-cube.png could not be loaded from the resource file!");
    EXPECT_EQ(SplashScreen::ComputeFrame(1024, 768).size(), 1u);
    // The engine logo's 2 s step is kept without a picture: the fade still starts at frame 120.
    // The updates on the way must not repeat the report, which the count after the run checks.
    const Timeline timeline = Run(200);
    EXPECT_EQ(timeline.fadeFrame, 120);
    EXPECT_EQ(timeline.finishFrame, 150);
    EXPECT_EQ(capture.Reports().size(), 1u);

    // A project logo whose sprite is gone shows nothing for its time.
    world.AddLogo(nullptr, 3.0f);
    SplashScreen::Reset();
    g_SplashNow = 0.0;
    SplashScreen::Begin();
    // The middle of the 3 s step, where a logo would be fully opaque, so a single quad means that
    // only the background is drawn.
    g_SplashNow = 1.5;
    EXPECT_EQ(SplashScreen::ComputeFrame(1024, 768).size(), 1u);
    // Run sets the clock back to 0, the time at which Begin was called, so the 3 s step ends at
    // frame 180.
    EXPECT_EQ(Run(400).fadeFrame, 180);
}
