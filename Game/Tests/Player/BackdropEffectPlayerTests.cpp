// The backdrop effect in the running player: the blur buffers' sizes, the
// device models that may blur, installing and removing it by strength with
// its trial state, the veil's values, the theme's darkness, and what
// Render asks of the device (on the recording device) and draws (on
// OpenGL ES, against golden pictures).

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Game/Hud/BackdropEffect.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Services/Presentation/ScreenOverlay.h"
#include "Game/Tests/Support/GLESPlayer.h"
#include "Game/Tests/Support/OverlayPlayer.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "ScriptingApi/Rendering/Camera.h"

namespace GameTests::overlay_player
{
namespace
{

using Game::BackdropEffect;
using Game::ImageEffectState;
using Game::ProfileStore;

// The recording device as the player's, beside an OpenGL ES device (on a
// surfaceless context) whose capabilities and program factory make the
// effect's shaders supported, so that their passes show in the trace.
class BackdropOnRecordingDevice : public GLESPlayerTest<OverlayInPlayer>
{
protected:
    BackdropOnRecordingDevice() : GLESPlayerTest(1024, 768) {}
    GfxDevice* PlayerDevice() override { return &m_Device; }

    RecordingGfxDevice m_Device{kGfxRendererOpenGLES3x};
};

// One draw of the trace: the colour target it went to and the program it ran.
struct TracedDraw
{
    std::string target;
    std::string program;
};

std::string Between(const std::string& line, const std::string& open, char close)
{
    const std::size_t start = line.find(open);
    if (start == std::string::npos)
        return std::string();
    const std::size_t from = start + open.size();
    return line.substr(from, line.find(close, from) - from);
}

std::vector<TracedDraw> Draws(const std::vector<std::string>& trace)
{
    std::vector<TracedDraw> draws;
    std::string target;
    std::string program;
    for (const std::string& line : trace)
        if (line.starts_with("SetRenderTargetsImpl("))
            target = Between(line, "color=", ' ');
        else if (line.starts_with("SetShadersThreadable("))
            program = Between(line, "(", ',');
        else if (line.starts_with("DrawBuffers("))
            draws.push_back({target, program});
    return draws;
}

TEST_F(BackdropOnRecordingDevice, RenderCopiesThenBlursAcrossDownAndAcrossAgainAndCompositesIntoTheScreen)
{
    Ref<BackdropEffect> effect = Overlay()->GetImageEffect();
    ASSERT_EQ(effect->UsesFallback, 0) << "the blur shader runs here";
    Ref<OmbraEngine::RenderTexture> source = Game::SceneFramework::instance->screenTexture;
    RunFrames(1);
    m_Device.ClearLog();
    effect->Render(source, nullptr);
    const std::vector<TracedDraw> draws = Draws(CanonicalizeGfxTrace(m_Device.GetLog()));
    ASSERT_EQ(draws.size(), 5u);
    // The temporaries A and B: copy into A; pass 0 into B, pass 1 into A,
    // pass 0 into B, pass 2 into the screen.
    const std::string a = draws[0].target;
    const std::string b = draws[1].target;
    EXPECT_NE(a, b);
    EXPECT_EQ(draws[2].target, a);
    EXPECT_EQ(draws[3].target, b);
    EXPECT_NE(draws[4].target, a);
    EXPECT_NE(draws[4].target, b);
    const std::string copy = draws[0].program;
    const std::string across = draws[1].program;
    const std::string down = draws[2].program;
    const std::string composite = draws[4].program;
    EXPECT_EQ(draws[3].program, across) << "the same horizontal pass twice";
    const std::vector<std::string> programs = {copy, across, down, composite};
    for (std::size_t i = 0; i < programs.size(); ++i)
        for (std::size_t j = i + 1; j < programs.size(); ++j)
            EXPECT_NE(programs[i], programs[j]) << "programs " << i << " and " << j;
    // The temporaries for the 1024 x 768 screen texture.
    EXPECT_EQ(effect->BufferSize, OmbraEngine::Vector2(256.0f, 192.0f));
}

TEST_F(BackdropOnRecordingDevice, ASourceOfNoSizeDrawsTheFallbackAndIsReportedOnce)
{
    Ref<BackdropEffect> effect = Overlay()->GetImageEffect();
    ASSERT_EQ(effect->UsesFallback, 0);
    LogLines log;
    m_Device.ClearLog();
    effect->Render(nullptr, nullptr);
    effect->Render(nullptr, nullptr);
    const std::vector<TracedDraw> draws = Draws(CanonicalizeGfxTrace(m_Device.GetLog()));
    // Twice the fallback's veil and texture passes, nothing blurred.
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_NE(draws[0].program, draws[1].program);
    EXPECT_EQ(draws[2].program, draws[0].program);
    EXPECT_EQ(log.Count("The backdrop is drawn without its blur: the screen texture has no size."), 1);
    EXPECT_EQ(effect->BufferSize, OmbraEngine::Vector2(0.0f, 0.0f)) << "no division by a size of 0";
}

using BackdropTests = OverlayInPlayer;

TEST_F(BackdropTests, TheBlurBuffersAre256OnTheLongerSide)
{
    struct Case
    {
        std::int32_t width, height;
        float bufferWidth, bufferHeight;
    };
    const Case cases[] = {
        {2048, 1536, 256.0f, 192.0f},
        {1536, 2048, 192.0f, 256.0f},
        {1000, 1000, 256.0f, 256.0f},
        {1334, 750, 256.0f, 750.0f / 1334.0f * 256.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BackdropEffect::BufferSizeFor(c.width, c.height), OmbraEngine::Vector2(c.bufferWidth, c.bufferHeight))
            << c.width << " x " << c.height;
}

TEST_F(BackdropTests, OnlyTheSlowModelsKeepTheBlurOff)
{
    struct Case
    {
        const char* model;
        bool capable;
    };
    const Case cases[] = {
        {"iPhone4,1", false},   {"iPad2,5", false}, {"iPod5,1", false},
        {"iPhone10,3", true},   {"iPad2", true},  // the prefixes end in a comma
        {"Linux x86_64", true}, {"", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BackdropEffect::IsCapableModel(quarn::Str(c.model)), c.capable) << c.model;
}

TEST_F(BackdropTests, StrengthInstallsAboveZeroAndRemovesAtZero)
{
    enum Outcome
    {
        kNothing,
        kInstalls,
        kRemoves
    };
    struct Case
    {
        float from, to;
        Outcome outcome;
    };
    const Case cases[] = {
        {0.5f, 0.8f, kNothing},  {0.8f, 0.0f, kRemoves},  {0.0f, 0.01f, kInstalls},
        {0.0f, -1.0f, kNothing}, {0.3f, -0.5f, kRemoves}, {0.4f, 0.4f, kNothing},
    };
    Ref<BackdropEffect> effect = Overlay()->GetImageEffect();
    Ref<Game::SceneFramework> framework = Game::SceneFramework::instance;
    for (const Case& c : cases)
    {
        effect->set_Strength(c.from);
        // A marker in the framework's hook shows whether the step handed
        // anything over.
        auto marker = quarn::New<Game::PostEffect>();
        framework->SetPostEffect(marker);
        effect->set_Strength(c.to);
        EXPECT_EQ(effect->get_Strength(), c.to);
        Game::PostEffect* expected = c.outcome == kInstalls  ? effect.Get()
                                     : c.outcome == kRemoves ? nullptr
                                                             : marker.Get();
        EXPECT_EQ(framework->get_PostEffect().Get(), expected) << c.from << " -> " << c.to;
    }
    // Installed, the main camera draws into the screen texture; removed, to
    // the screen.
    effect->set_Strength(0.0f);
    effect->set_Strength(1.0f);
    EXPECT_TRUE(framework->get_MainCamera()->get_targetTexture());
    effect->set_Strength(0.0f);
    EXPECT_FALSE(framework->get_MainCamera()->get_targetTexture());
}

TEST_F(BackdropTests, TheFirstInstallPutsTheEffectOnTrialOnDiskAndTheNextFrameConfirmsIt)
{
    struct Case
    {
        ImageEffectState before;
        ImageEffectState afterInstall;
        ImageEffectState afterFrame;
    };
    const Case cases[] = {
        {ImageEffectState::Untested, ImageEffectState::Testing, ImageEffectState::Passed},
        {ImageEffectState::Passed, ImageEffectState::Passed, ImageEffectState::Passed},
        {ImageEffectState::Failed, ImageEffectState::Failed, ImageEffectState::Failed},
    };
    for (const Case& c : cases)
    {
        Ref<ProfileStore> store = ProfileStore::GetInstance();
        store->LoadPreferences();
        store->effectState = c.before;
        Ref<BackdropEffect> effect = Overlay()->GetImageEffect();
        effect->set_Strength(0.0f);
        effect->set_Strength(1.0f);
        EXPECT_EQ(store->GetEffectState(), c.afterInstall) << static_cast<int>(c.before);
        if (c.before == ImageEffectState::Untested)
        {
            EXPECT_NE(PreferencesText().find("\"Testing\""), std::string::npos)
                << "written before the first frame is drawn: " << PreferencesText();
        }
        RunFrames(1);
        EXPECT_EQ(store->GetEffectState(), c.afterFrame) << static_cast<int>(c.before);
        effect->set_Strength(0.0f);
    }
}

TEST_F(BackdropTests, TheVeilFollowsTheDarknessAndTheDivisor)
{
    struct Case
    {
        float darkness, divisor, level, opacity;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 0.6f, 0.4f},            // light
        {1.0f, 1.0f, 0.0f, 0.5f},            // dark
        {0.0f, 3.0f, 0.866667f, 0.133333f},  // light, divisor 3
        {0.5f, 1.0f, 0.3f, 0.45f},           // halfway
        {1.0f, 3.0f, 0.0f, 0.333333f},       // dark, divisor 3: (0.5 / 3 + 0.5) / 2
    };
    Ref<BackdropEffect> effect = Overlay()->GetImageEffect();
    EXPECT_EQ(effect->get_OpacityDivisor(), 1.0f) << "after construction";
    for (const Case& c : cases)
    {
        effect->set_Darkness(c.darkness);
        effect->set_OpacityDivisor(c.divisor);
        EXPECT_NEAR(effect->get_VeilLevel(), c.level, 1e-5f) << c.darkness << " / " << c.divisor;
        EXPECT_NEAR(effect->get_VeilOpacity(), c.opacity, 1e-5f) << c.darkness << " / " << c.divisor;
    }
}

TEST_F(BackdropTests, AnAnimatedThemeTweensTheDarknessAndReplacesARunningTween)
{
    Ref<BackdropEffect> effect = Overlay()->GetImageEffect();
    effect->ApplyTheme(ThemeOf(true), true);
    Ref<Game::Tween> first = effect->ThemeTween;
    ASSERT_TRUE(first);
    EXPECT_FLOAT_EQ(first->GetDuration(), 0.2f);
    EXPECT_EQ(first->get_EaseType(), 6);
    effect->ApplyTheme(ThemeOf(false), true);
    EXPECT_EQ(first->GetState(), Game::TweenState::Destroyed);
    ASSERT_TRUE(effect->ThemeTween);
    effect->ApplyTheme(ThemeOf(true), true);
    RunFrames(3);
    EXPECT_EQ(effect->get_Darkness(), 1.0f);
}

// ---- The pictures ----

// Strengths 0, 0.5 and 1 from left to right, a light map theme above a dark
// one, over a map of coloured bars; the grain at full texture alpha.
class BackdropOnGLES : public GLESPlayerTest<OverlayInPlayer>
{
protected:
    static constexpr int kWidth = 96;
    static constexpr int kHeight = 64;
    // Map units per pixel of this small screen.
    static constexpr float kUnit = 10.0f;

    BackdropOnGLES() : GLESPlayerTest(kWidth, kHeight)
    {
        m_ScreenWidth = kWidth;
        m_ScreenHeight = kHeight;
    }

    void AddBars()
    {
        const Color32 colours[] = {Color32(220, 60, 50, 255), Color32(40, 120, 220, 255), Color32(250, 200, 40, 255),
                                   Color32(30, 30, 36, 255)};
        Ref<Game::Stage> map = Layers()->GetMainStack();
        for (std::int32_t i = 0; i < 8; ++i)
        {
            auto bar = New<MeshObjectNode>(Library()->GetUnitSquare(), Layers()->GetLayer1Index(), 0);
            bar->set_ScaleX(kUnit * 4.0f);
            bar->set_ScaleY(kUnit * (24.0f - 2.0f * static_cast<float>(i)));
            bar->SetPosition(kUnit * (-42.0f + 12.0f * static_cast<float>(i)),
                             kUnit * (4.0f * static_cast<float>(i % 3) - 4.0f));
            bar->set_Color(colours[i % 4]);
            map->AddChild(bar);
        }
    }

    // One tile per strength and theme, into a sheet of three by two.
    void DrawSheet(const Ref<BackdropEffect>& effect, Image& sheet)
    {
        sheet.ReformatImage(3 * kWidth, 2 * kHeight, kTexFormatRGBA32);
        const float strengths[] = {0.0f, 0.5f, 1.0f};
        for (std::int32_t row = 0; row < 2; ++row)
        {
            const bool dark = row == 1;
            Overlay()->ApplyTheme(ThemeOf(dark), false);
            effect->ApplyTheme(ThemeOf(dark), false);
            for (std::int32_t column = 0; column < 3; ++column)
            {
                effect->set_TextureAlpha(1.0f);
                effect->set_Strength(strengths[column]);
                RunFrames(2);
                Image tile;
                ReadBack(tile);
                // Read-backs have row 0 at the bottom: the light row goes on top.
                sheet.BlitImageAt(column * kWidth, (1 - row) * kHeight, tile);
            }
            effect->set_Strength(0.0f);
        }
    }
};

TEST_F(BackdropOnGLES, TheBlurredBackdropAtThreeStrengthsOnLightAndDarkThemes)
{
    AddBars();
    Ref<BackdropEffect> effect = Overlay()->GetImageEffect();
    ASSERT_EQ(effect->UsesFallback, 0);
    Image sheet;
    DrawSheet(effect, sheet);
    png_file_test_support::ExpectMatchesGoldenPNG(sheet, "Player/Data/BackdropBlur.png");
}

TEST_F(BackdropOnGLES, TheFallbackAtThreeStrengthsOnLightAndDarkThemes)
{
    AddBars();
    // A run after a trial that did not come back: the fallback.
    ProfileStore::GetInstance()->LoadPreferences();
    ProfileStore::GetInstance()->effectState = ImageEffectState::Failed;
    auto effect = New<BackdropEffect>();
    ASSERT_EQ(effect->UsesFallback, 1);
    Image sheet;
    DrawSheet(effect, sheet);
    png_file_test_support::ExpectMatchesGoldenPNG(sheet, "Player/Data/BackdropFallback.png");
}

}  // namespace
}  // namespace GameTests::overlay_player
