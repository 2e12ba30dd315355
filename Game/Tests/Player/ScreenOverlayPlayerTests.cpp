// The screen overlay in the running player: the tint's alpha for a level,
// the screen-filling scales, the image effect's fades (what tweens, for how
// long, with which ease and delay), the grain sprite's theme alpha, the
// cover, the flash and showing and hiding the sprites.

#include <cmath>

#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Nodes/Stage.h"
#include "Game/Services/Presentation/ScreenOverlay.h"
#include "Game/Tests/Support/OverlayPlayer.h"
#include "Game/UI/Tween/FloatPropertyTween.h"
#include "Game/UI/Tween/TweenManager.h"
#include "Platform/Quarn/Collector/GcAllocator.h"

namespace GameTests::overlay_player
{
namespace
{

using Game::BackdropEffect;
using Game::ScreenOverlay;
using Game::Tween;
using Game::TweenManager;

// The overlay's children in order, as what they are.
quarn::GcVector<Ref<Game::SceneNode>> OverlayChildren()
{
    // Filled bottom to top, so back() is the topmost child and a node added last to the stage is
    // expected there. The tests for the cover, the sprites and the flash rely on this order.
    quarn::GcVector<Ref<Game::SceneNode>> children;
    Ref<Game::Stage> stage = AppMain::GetInstance()->GetStageLayers()->GetOverlayStack();
    // Follows the stage's own links: bottomChild, then above until it is null. An empty stage
    // gives an empty vector.
    for (Ref<Game::SceneNode> child = stage->bottomChild; child; child = child->above)
        children.push_back(child);
    return children;
}

bool OnOverlayStage(const Ref<Game::SceneNode>& node)
{
    const quarn::GcVector<Ref<Game::SceneNode>> children = OverlayChildren();
    // Exactly one, so a node linked into the stage twice fails just as a missing one does.
    return std::count(children.begin(), children.end(), node) == 1;
}

// The names of a tween's by-name properties, in order.
std::vector<std::string> PropertyNames(const Ref<Tween>& tween)
{
    std::vector<std::string> names;
    // A property that isn't a FloatPropertyTween still adds an entry, "(other)". Comparing the
    // whole vector therefore checks the number, order and kind of the properties as well as their
    // names.
    for (const Ref<Game::TweenProperty>& property : *tween->AllProperties())
        if (Ref<Game::FloatPropertyTween> named = quarn::As<Game::FloatPropertyTween>(property))
            names.push_back(named->GetPropertyName()->ToUtf8());
        else
            names.push_back("(other)");
    return names;
}

using OverlayTests = OverlayInPlayer;

TEST_F(OverlayTests, ConstructionLeavesTheTintClearAndBothSpritesOnTheOverlayStage)
{
    Ref<ScreenOverlay> overlay = Overlay();
    ASSERT_TRUE(overlay);
    // Level 1 is the neutral value: the tint's alpha comes from the part of the level above 1, so
    // here it is 0.
    EXPECT_EQ(overlay->GetLevel(), 1.0f);
    EXPECT_EQ(overlay->tintSprite->get_Alpha(), 0);
    ASSERT_TRUE(overlay->textureSprite) << "the grain texture is in the data";
    EXPECT_EQ(overlay->textureSprite->get_Alpha(), 0) << "clear until the first theme";
    EXPECT_TRUE(OnOverlayStage(overlay->tintSprite));
    EXPECT_TRUE(OnOverlayStage(overlay->textureSprite));
    // The flash rectangle exists from construction but has no container until Flash() puts it on
    // the stage.
    EXPECT_FALSE(overlay->flashRectangle->get_Container());
    EXPECT_FALSE(overlay->IsCoverShown());
    // The tint lies under the grain, both on their own layers of the overlay stage.
    Ref<Game::StageLayers> layers = AppMain::GetInstance()->GetStageLayers();
    EXPECT_EQ(overlay->tintSprite->get_RenderGroup(), layers->GetLayer28Index());
    EXPECT_EQ(overlay->textureSprite->get_RenderGroup(), layers->GetLayer29Index());
    // The cover has its render group, colour and scale while it is still off the stage, so showing
    // it needs no further setup.
    EXPECT_EQ(overlay->cover->get_RenderGroup(), layers->GetLayer30Index());
    EXPECT_EQ(overlay->cover->get_Color(), Color32(0, 0, 0, 255));
    EXPECT_EQ(overlay->cover->get_ScaleX(), 9999999.0f);
}

// The alpha is ceil((level - 1) * 255) held to 0..255. Rounding up means that even a tiny excess
// shows: 1.002 gives 0.51 and so alpha 1, where rounding down would leave it clear.
TEST_F(OverlayTests, TheTintAlphaIsTheCeilingOfTheLevelsExcessTimes255)
{
    struct Case
    {
        float level;
        std::int32_t alpha;
    };
    const Case cases[] = {
        {1.5f, 128},                          // ceil(127.5)
        {2.0f, 255}, {1.0f, 0}, {1.002f, 1},  // ceil(0.51)
        {0.25f, 0},                           // below 1 clamps to clear
        {3.0f, 255},                          // above 2 clamps to opaque
    };
    Ref<ScreenOverlay> overlay = Overlay();
    for (const Case& c : cases)
    {
        overlay->SetLevel(c.level);
        // The clamp applies to the alpha alone. A level of 3.0 reads back as 3.0 although the tint
        // stops at 255.
        EXPECT_EQ(overlay->GetLevel(), c.level);
        EXPECT_EQ(overlay->tintSprite->get_Alpha(), c.alpha) << "level " << c.level;
    }
}

TEST_F(OverlayTests, FadeLevelSetsAtOnceWithoutADurationAndTweensTheLevelOtherwise)
{
    Ref<ScreenOverlay> overlay = Overlay();
    // The arguments are level, duration and delay. With duration 0 the level must read back in the
    // same frame, in spite of the 3 second delay.
    overlay->FadeLevel(1.5f, 0.0f, 3.0f);
    EXPECT_EQ(overlay->GetLevel(), 1.5f) << "no duration: at once, the delay ignored";
    overlay->FadeLevel(2.0f, 0.4f, 0.2f);
    // The tween's target is the overlay itself, through its Level property, not the tint sprite.
    // The sprite's alpha has to follow from setting the level, which the last check of this test
    // confirms.
    Ref<TweenManager::TargetTweenList> tweens = TweenManager::TweensWithTarget(overlay, false);
    ASSERT_EQ(tweens->Count(), 1);
    Ref<Tween> fade = (*tweens)[0];
    EXPECT_EQ(PropertyNames(fade), (std::vector<std::string>{"Level"}));
    EXPECT_EQ(fade->GetDuration(), 0.4f);
    EXPECT_EQ(fade->GetDelay(), 0.2f);
    EXPECT_EQ(fade->get_EaseType(), 6);
    // A frame here is a tenth of a second, so 8 frames are 0.8 s, past the 0.2 s delay plus the
    // 0.4 s fade.
    RunFrames(8);
    EXPECT_EQ(overlay->GetLevel(), 2.0f);
    EXPECT_EQ(overlay->tintSprite->get_Alpha(), 255);
}

// Mode 0 takes the texture alpha to 1 and mode 1 takes it to 0. Other modes, 2 and 7 here, leave
// it as it was, while strength and opacity divisor are set in every mode.
TEST_F(OverlayTests, FadeToWithoutADurationSetsTheThirdParameterByMode)
{
    struct Case
    {
        std::int32_t mode;
        float textureAlpha;
    };
    // The third parameter starts at 0.25 in every case.
    const Case cases[] = {{0, 1.0f}, {1, 0.0f}, {2, 0.25f}, {7, 0.25f}};
    Ref<ScreenOverlay> overlay = Overlay();
    Ref<BackdropEffect> effect = overlay->GetImageEffect();
    for (const Case& c : cases)
    {
        // Put back for each case, since modes 0 and 1 overwrite it and modes 2 and 7 would
        // otherwise inherit the previous result.
        overlay->SetEffectValue(0.25f);
        overlay->FadeTo(c.mode, 0.75f, 3.0f, 0.0f, 1.0f);
        EXPECT_EQ(effect->get_Strength(), 0.75f) << "mode " << c.mode;
        EXPECT_EQ(effect->get_OpacityDivisor(), 3.0f) << "mode " << c.mode;
        EXPECT_EQ(effect->get_TextureAlpha(), c.textureAlpha) << "mode " << c.mode;
        // A duration of 0 must not leave a tween behind, even with a delay of 1 given.
        EXPECT_EQ(TweenManager::TweensWithTarget(effect, false)->Count(), 0);
    }
    // Ends with strength 0, so the effect isn't left at 0.75 from the last case.
    overlay->FadeTo(0, 0.0f, 1.0f, 0.0f, 0.0f);
}

TEST_F(OverlayTests, FadeToTweensTheFirstTwoOverTheDurationAndTheThirdOverThreeTenthsOfIt)
{
    Ref<ScreenOverlay> overlay = Overlay();
    Ref<BackdropEffect> effect = overlay->GetImageEffect();
    // Mode 0, strength 1, divisor 3, over 2 s after 0.5 s. The third parameter gets three tenths
    // of the duration, 0.3 * 2.0 = 0.6 s, but the same delay.
    overlay->FadeTo(0, 1.0f, 3.0f, 2.0f, 0.5f);
    // Slot 0 holds the tween of strength and divisor, slot 1 that of the texture alpha. These
    // local references keep both tweens readable after the next FadeTo has replaced them in the
    // slots.
    Ref<Tween> both = (*overlay->effectTweens)[0];
    Ref<Tween> third = (*overlay->effectTweens)[1];
    ASSERT_TRUE(both);
    ASSERT_TRUE(third);
    struct Expected
    {
        Ref<Tween> tween;
        std::vector<std::string> properties;
        float duration;
    };
    const Expected expected[] = {{both, {"Strength", "OpacityDivisor"}, 2.0f}, {third, {"TextureAlpha"}, 0.6f}};
    for (const Expected& e : expected)
    {
        EXPECT_EQ(e.tween->get_Target().Get(), effect.Get());
        EXPECT_EQ(PropertyNames(e.tween), e.properties);
        EXPECT_FLOAT_EQ(e.tween->GetDuration(), e.duration);
        EXPECT_EQ(e.tween->GetDelay(), 0.5f);
        EXPECT_EQ(e.tween->get_EaseType(), 6);
    }
    // A second fade ends both before it starts its own.
    overlay->FadeTo(1, 0.0f, 1.0f, 1.0f, 0.0f);
    EXPECT_EQ(both->GetState(), Game::TweenState::Destroyed);
    EXPECT_EQ(third->GetState(), Game::TweenState::Destroyed);
    // SetEffectValue ends only the third's tween.
    Ref<Tween> secondBoth = (*overlay->effectTweens)[0];
    Ref<Tween> secondThird = (*overlay->effectTweens)[1];
    // Must end the running texture alpha tween and empty its slot, or the next frame would
    // overwrite the 0.5 set here. The tween in slot 0 goes on undisturbed.
    overlay->SetEffectValue(0.5f);
    EXPECT_EQ(secondThird->GetState(), Game::TweenState::Destroyed);
    EXPECT_FALSE((*overlay->effectTweens)[1]);
    EXPECT_NE(secondBoth->GetState(), Game::TweenState::Destroyed);
    EXPECT_EQ(effect->get_TextureAlpha(), 0.5f);
    // The remaining fade runs the strength down to 0, which removes the effect.
    RunFrames(12);
    // 12 frames are 1.2 s, enough for the second fade's 1 s without delay.
    EXPECT_EQ(effect->get_Strength(), 0.0f);
    EXPECT_FALSE(Game::SceneFramework::instance->get_PostEffect());
}

TEST_F(OverlayTests, SpritesFillTheScreenWithOnePixelToSpareOnEveryEdge)
{
    // One pixel on each side adds 2 to the screen size: (1024 + 2) / 512, about 2.004.
    EXPECT_FLOAT_EQ(ScreenOverlay::FillScale(1024, 512.0f), 1026.0f / 512.0f) << "at display scale 1";
    Ref<ScreenOverlay> overlay = Overlay();
    struct Case
    {
        std::int32_t width;
        std::int32_t height;
    };
    const Case cases[] = {{1024, 768}, {1334, 750}, {320, 480}};
    // The expected scales below contain no display scale factor, so they hold for a value of 1
    // alone.
    ASSERT_EQ(Game::SceneFramework::pixelsPerPoint, 1.0f);
    for (const Case& c : cases)
    {
        overlay->OnResize(c.width, c.height);
        for (const Ref<Game::SpriteNode>& sprite : {overlay->tintSprite, overlay->textureSprite})
        {
            // Each sprite is measured by its own texture rectangle, so the tint and the grain may
            // have textures of different sizes.
            const OmbraEngine::Rect bounds = sprite->get_TextureRect();
            EXPECT_FLOAT_EQ(sprite->get_ScaleX(), (c.width + 2.0f) / bounds.width) << c.width;
            EXPECT_FLOAT_EQ(sprite->get_ScaleY(), (c.height + 2.0f) / bounds.height) << c.height;
        }
        // The divisor is a constant 2 here, not a texture size: 1024 by 768 gives scales of 513
        // and 385.
        EXPECT_FLOAT_EQ(overlay->flashRectangle->get_ScaleX(), (c.width + 2.0f) / 2.0f);
        EXPECT_FLOAT_EQ(overlay->flashRectangle->get_ScaleY(), (c.height + 2.0f) / 2.0f);
    }
}

// A dark theme means grain alpha 0 and effect darkness 1, a light one 255 and 0. The grain is
// tweened when its alpha has to change, whereas the effect starts its tween on any animated call
// after the first.
TEST_F(OverlayTests, TheFirstThemeSetsTheGrainAtOnceAndLaterOnesTweenOnlyAChange)
{
    Ref<ScreenOverlay> overlay = Overlay();
    Ref<Game::SpriteNode> grain = overlay->textureSprite;
    Ref<BackdropEffect> effect = overlay->GetImageEffect();

    Ref<Game::MapTheme> dark = ThemeOf(true);
    ASSERT_TRUE(dark);
    overlay->ApplyTheme(dark, true);
    EXPECT_EQ(grain->get_Alpha(), 0) << "the first call never animates";
    EXPECT_FALSE(TweenManager::IsTweening(grain, false));
    EXPECT_EQ(effect->get_Darkness(), 1.0f);
    EXPECT_FALSE(effect->ThemeTween);

    overlay->ApplyTheme(dark, true);
    EXPECT_FALSE(TweenManager::IsTweening(grain, false)) << "the same darkness: only the effect";
    ASSERT_TRUE(effect->ThemeTween);

    Ref<Game::MapTheme> light = ThemeOf(false);
    ASSERT_TRUE(light);
    overlay->ApplyTheme(light, true);
    Ref<TweenManager::TargetTweenList> fades = TweenManager::TweensWithTarget(grain, false);
    ASSERT_EQ(fades->Count(), 1);
    EXPECT_FLOAT_EQ((*fades)[0]->GetDuration(), 0.2f);
    EXPECT_EQ((*fades)[0]->get_EaseType(), 6);
    // 0.3 s, past the 0.2 s fade.
    RunFrames(3);
    EXPECT_EQ(grain->get_Alpha(), 255);
    EXPECT_EQ(effect->get_Darkness(), 0.0f);

    overlay->ApplyTheme(ThemeOf(true), false);
    EXPECT_EQ(grain->get_Alpha(), 0) << "not animated: at once";
    EXPECT_EQ(effect->get_Darkness(), 1.0f);
}

TEST_F(OverlayTests, TheCoverIsOnTheStageOnceHoweverOftenItIsShown)
{
    Ref<ScreenOverlay> overlay = Overlay();
    // Counted beforehand because the stage already holds other children, at least the two sprites.
    const std::size_t before = OverlayChildren().size();
    overlay->SetCoverShown(true);
    overlay->SetCoverShown(true);
    EXPECT_TRUE(overlay->IsCoverShown());
    EXPECT_EQ(OverlayChildren().size(), before + 1);
    EXPECT_EQ(OverlayChildren().back().Get(), overlay->cover.Get()) << "the last child";
    overlay->SetCoverShown(false);
    overlay->SetCoverShown(false);
    EXPECT_FALSE(overlay->IsCoverShown());
    EXPECT_EQ(OverlayChildren().size(), before);
}

TEST_F(OverlayTests, HidingTakesBothSpritesOffAndShowingPutsThemBackLast)
{
    Ref<ScreenOverlay> overlay = Overlay();
    overlay->SetShown(false);
    EXPECT_FALSE(overlay->IsShown());
    EXPECT_FALSE(overlay->tintSprite->get_Container());
    EXPECT_FALSE(overlay->textureSprite->get_Container());
    // Added while the sprites are off, so the cover is on the stage before they return. Finding
    // the sprites in the last two places then proves that showing appends them, tint first, rather
    // than restoring their old positions.
    overlay->SetCoverShown(true);
    overlay->SetShown(true);
    const quarn::GcVector<Ref<Game::SceneNode>> children = OverlayChildren();
    ASSERT_GE(children.size(), 3u);
    EXPECT_EQ(children[children.size() - 2].Get(), overlay->tintSprite.Get());
    EXPECT_EQ(children.back().Get(), overlay->textureSprite.Get());
    const std::size_t count = children.size();
    overlay->SetShown(true);
    EXPECT_EQ(OverlayChildren().size(), count) << "showing again changes nothing";
}

TEST_F(OverlayTests, AFlashFadesOverTwoSecondsAfterAQuarterAndLeavesTheStage)
{
    Ref<ScreenOverlay> overlay = Overlay();
    overlay->Flash();
    Ref<Game::MeshNode> flash = overlay->flashRectangle;
    EXPECT_EQ(flash->get_Alpha(), 255);
    EXPECT_TRUE(flash->get_IsVisible());
    // Flash() adds the rectangle on top of whatever the stage holds and makes it fully opaque at
    // once; the fade comes later.
    EXPECT_EQ(OverlayChildren().back().Get(), flash.Get());
    Ref<TweenManager::TargetTweenList> tweens = TweenManager::TweensWithTarget(flash, false);
    ASSERT_EQ(tweens->Count(), 1);
    EXPECT_EQ((*tweens)[0]->GetDuration(), 2.0f);
    EXPECT_EQ((*tweens)[0]->GetDelay(), 0.25f);
    // Differs from the level, effect and grain fades, which use ease 6.
    EXPECT_EQ((*tweens)[0]->get_EaseType(), 5);
    RunFrames(12);
    EXPECT_TRUE(flash->get_Container()) << "1.2 s in";
    // 0.25 s of delay and about 0.95 s of the fade have passed, so the rectangle is partly faded
    // but still on the stage.
    EXPECT_LT(flash->get_Alpha(), 255);
    RunFrames(12);
    // 24 frames are 2.4 s, past the end at 0.25 + 2.0 = 2.25 s. Finishing the fade also takes the
    // rectangle off the stage.
    EXPECT_FALSE(flash->get_Container());
    EXPECT_EQ(flash->get_Alpha(), 0);
}

}  // namespace
}  // namespace GameTests::overlay_player
