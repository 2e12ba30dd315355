// The map selection's cards in the running player, over the real tween engine
// and the compiled test maps: the appearance the fade distance and the focus
// blend give (scales, blend weights, alphas, swatch layout read back from the
// nodes), the locked look of a map closed in a mode, the mirrored layout of a
// right-to-left language, the focus tweens, the profile's new-mark and the
// listeners a card gives up, and the thumbnail's fit.

#include <cmath>
#include <string>

#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Tests/Support/MapPlayerContent.h"
#include "Game/Tests/Support/WidgetKitPlayer.h"
#include "Game/UI/Widgets/Buttons/MapCard.h"
#include "Game/UI/Widgets/Panels/ScrollPanel.h"

namespace GameTests::widget_kit_player::map_card_tests
{
namespace
{

using Game::MapCard;
using Game::MapCatalog;
using Game::MapDefinition;
using Game::MapThumbnail;
using Game::ProfileStore;
using OmbraEngine::Rect;
using OmbraEngine::Vector2;

// Tolerance for values that come out of float arithmetic or a tween, and for expected numbers
// written to six decimals.
constexpr float kNear = 1e-3f;

// Tells whether a node hangs directly on the card. The card removes some nodes instead of making
// them transparent, and an alpha alone would not show that. The cast brings the card to the
// container's pointer type for the comparison.
bool IsChildOf(const Ref<Game::SceneNode>& node, const Ref<MapCard>& card)
{
    return node->container.Get() == static_cast<Game::SceneContainer*>(card.Get());
}

// Runs the cards over player data that includes the compiled test maps, which River() loads from.
// The locale is set back on both sides of a test because a card lays itself out for the current
// one.
class MapCardsInPlayer : public WidgetKitPlayerTest
{
public:
    static player_test_data::ExtraContent SuiteContent() { return map_player_content::MapContent(); }
    // GoogleTest calls this once before the suite's first test, so the tests share one build of
    // the data.
    static void SetUpTestSuite() { BuildSuiteData(SuiteContent()); }

protected:
    void SetUp() override
    {
        WidgetKitPlayerTest::SetUp();
        Game::LocalisationManager::GetInstance()->SetLocale(quarn::Str("en"));
    }
    void TearDown() override
    {
        Game::LocalisationManager::GetInstance()->SetLocale(quarn::Str("en"));
        WidgetKitPlayerTest::TearDown();
    }

    // A fresh definition of the river test map (five line colours, one area).
    static Ref<MapDefinition> River() { return MapCatalog::LoadMap(quarn::Str("test-river")); }

    // Makes a card and adds it to the main stack. The card listens to the profile store, which
    // outlives the test, so whoever calls this must end the card with Unsubscribe().
    static Ref<MapCard> Card(const Ref<MapDefinition>& map)
    {
        Ref<MapCard> card = New<MapCard>(map->GetTheme(), map, nullptr);
        Layers()->GetMainStack()->AddChild(card);
        return card;
    }
};

// Two limits are at work: the blend runs out at distance 40, while opacity, saturation and weights
// reach their ends at 35.
TEST_F(MapCardsInPlayer, FadeDistanceAndFocusBlendDriveTheLook)
{
    struct Row
    {
        const char* name;
        float blendBefore;
        bool enabled;
        float distance;
        float blend;
        bool needsLayout;
        // Follows 1 + 0.05 x (1 - distance / 100) + 0.05 x blend, the distance held between 0 and
        // 100. At distance 20 with blend 0.5 that is 1 + 0.04 + 0.025 = 1.065.
        float titleScale;
        // Falls to half over 35 units: at 20 it is 255 x (1 - 0.5 x 20 / 35) = 182, the fraction
        // dropped. The text's weight falls all the way to 0 and stands at 109 there.
        std::int32_t titleWeight;
        std::int32_t textWeight;
        std::int32_t textAlpha;
        // 1 - 20 / 35 = 0.428571 at distance 20. Saturation loses only three quarters over the
        // same way: 1 - 0.75 x 20 / 35 = 0.571428.
        float opacity;
        float saturation;
        // On the card it is 255 x (0.75 + 0.25 x blend) x opacity: at distance 20 with blend 0.5,
        // 255 x 0.875 x 0.428571 gives 95.
        std::int32_t swatchAlpha;  // -1: the swatches are off the card
    };
    const Row rows[] = {
        {"no distance shows it whole at base scale", 0.0f, true, -1.0f, 0.0f, true, 1.05f, 255, 255, 255, 1.0f, 1.0f,
         191},
        {"at the card: nothing fades", 1.0f, true, 0.0f, 1.0f, true, 1.1f, 255, 255, 255, 1.0f, 1.0f, 255},
        {"halfway to the blend limit halves the blend", 1.0f, true, 20.0f, 0.5f, true, 1.065f, 182, 109, 255, 0.428571f,
         0.571428f, 95},
        {"at 40 an enabled card loses its focus", 1.0f, true, 40.0f, 0.0f, false, 1.03f, 127, 0, 0, 0.0f, 0.25f, -1},
        {"a disabled card keeps its blend", 1.0f, false, 40.0f, 1.0f, true, 1.08f, 127, 0, 0, 0.0f, 0.25f, -1},
        {"past 100 the title rests at 1", 0.0f, true, 150.0f, 0.0f, false, 1.0f, 127, 0, 0, 0.0f, 0.25f, -1},
    };
    Ref<MapDefinition> map = River();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A new card for each row, so that no blend or detached swatch carries over from the row
        // before.
        Ref<MapCard> card = Card(map);
        // Must be settled before the distance is set: at 40 an enabled card drops its blend to 0
        // and a disabled one keeps it.
        card->set_IsEnabled(row.enabled);
        // Raised by hand, so that the false two rows expect can only come from the calls after it.
        card->set_NeedsLayout(true);
        card->set_FocusBlend(row.blendBefore);
        // Comes after the blend because it acts on the blend already there: 1 becomes 0.5 at
        // distance 20.
        card->set_FadeDistance(row.distance);
        EXPECT_NEAR(card->get_FocusBlend(), row.blend, kNear);
        EXPECT_EQ(card->get_NeedsLayout(), row.needsLayout);
        EXPECT_NEAR(card->get_Title()->get_ScaleX(), row.titleScale, kNear);
        EXPECT_EQ(card->get_Title()->GetBlendWeight(), row.titleWeight);
        EXPECT_EQ(card->get_Description()->GetBlendWeight(), row.textWeight);
        EXPECT_EQ(card->get_Description()->get_Alpha(), row.textAlpha);
        EXPECT_NEAR(card->get_Thumbnail()->get_Opacity(), row.opacity, kNear);
        EXPECT_NEAR(card->get_Thumbnail()->get_Saturation(), row.saturation, kNear);
        EXPECT_EQ(card->get_NewMark()->get_Alpha(), row.titleWeight);
        // Fatal, because the loop over an empty list would check nothing and pass.
        ASSERT_EQ(card->get_Swatches()->Count(), 5);
        for (const Ref<Game::MeshNode>& swatch : *card->get_Swatches())
        {
            // Swatches that have faded out are taken off the card, so their alpha no longer
            // matters.
            if (row.swatchAlpha < 0)
            {
                EXPECT_FALSE(IsChildOf(swatch, card));
                continue;
            }
            EXPECT_TRUE(IsChildOf(swatch, card));
            EXPECT_EQ(swatch->get_Alpha(), row.swatchAlpha);
        }
        card->Unsubscribe();
    }
}

TEST_F(MapCardsInPlayer, SwatchesLineUpNinePerRowAndMirrorForRightToLeft)
{
    // Ten line colours: a full row of nine and one below it.
    Ref<MapDefinition> map = River();
    // The count and the theme's colour list are raised together, so that each of the ten swatches
    // has a colour.
    map->lineColourCount = 10;
    auto colours = quarn::Array<Ref<Game::ColorPair>>::New(10);
    for (std::int32_t i = 0; i < 10; ++i)
        (*colours)[i] = New<Game::ColorPair>(Color32(200, 100, 50, 255), Color32(200, 100, 50, 255));
    // A map's theme can be the theme catalogue's own object, shared by other maps, so the colours
    // are changed on a copy.
    Ref<Game::MapTheme> theme = New<Game::MapTheme>(*map->GetTheme());
    theme->lineColours = colours;
    map->theme = theme;

    // No distance, no blend: scale 0.97 of radius 11.5, a step of
    // 2 x 11.155 + 4.75, each swatch pushed 0.345 right and down.
    const float step = 2.0f * 11.155f + 4.75f;
    struct Row
    {
        const char* locale;
        float originX;
        float direction;
    };
    for (const Row& row : {Row{"en", -2.0f, 1.0f}, Row{"ar", 213.0f, -1.0f}})
    {
        SCOPED_TRACE(row.locale);
        Game::LocalisationManager::GetInstance()->SetLocale(quarn::Str(row.locale));
        Ref<MapCard> card = Card(map);
        for (std::int32_t i = 0; i < 10; ++i)
        {
            Ref<Game::MeshNode> swatch = (*card->get_Swatches())[i];
            EXPECT_NEAR(swatch->get_ScaleX(), 11.155f, kNear) << i;
            // The columns run away from the origin in the reading direction, but the push of 0.345
            // keeps its sign. With a step of 27.06 the ninth swatch stands at -2 + 216.48 + 0.345
            // = 214.825 in English and at 213 - 216.48 + 0.345 = -3.135 in Arabic.
            EXPECT_NEAR(swatch->get_X(), row.originX + row.direction * static_cast<float>(i % 9) * step + 0.345f, kNear)
                << i;
            // The tenth swatch (i = 9) opens the second row at -4 - 27.06 - 0.345 = -31.405.
            EXPECT_NEAR(swatch->get_Y(), -4.0f - static_cast<float>(i / 9) * step - 0.345f, kNear) << i;
        }
        card->Unsubscribe();
    }
}

TEST_F(MapCardsInPlayer, RightToLeftMirrorsTheTitleMarkAndLock)
{
    struct Row
    {
        const char* locale;
        float titleAnchorX;
        Vector2 title;
        Vector2 mark;
        Vector2 lock;
    };
    // The lock at rest is pushed by (-20, 20) x 0.03 x 2.26.
    const float push = 20.0f * (1.0f - 0.97f) * 2.26f;
    // Mirroring moves the title's anchor to its right edge, at x 223. The lock's push of 1.356 is
    // not mirrored: its x is 28.644 in one direction and 178.644 in the other.
    const Row rows[] = {
        {"en", 0.0f, Vector2(-14, 14), Vector2(-35, 38), Vector2(30 - push, -85 + push)},
        {"ar", 1.0f, Vector2(-14 + 215 + 22, 14), Vector2(247, 38), Vector2(180 - push, -85 + push)},
    };
    Ref<MapDefinition> map = River();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.locale);
        Game::LocalisationManager::GetInstance()->SetLocale(quarn::Str(row.locale));
        Ref<MapCard> card = Card(map);
        EXPECT_EQ(card->get_Title()->get_AnchorX(), row.titleAnchorX);
        EXPECT_NEAR(card->get_Title()->get_X(), row.title.x, kNear);
        EXPECT_NEAR(card->get_Title()->get_Y(), row.title.y, kNear);
        EXPECT_NEAR(card->get_NewMark()->get_X(), row.mark.x, kNear);
        EXPECT_NEAR(card->get_NewMark()->get_Y(), row.mark.y, kNear);
        // An open map's card does not carry the lock icon, yet the icon's place is laid out all
        // the same and can be read.
        EXPECT_NEAR(card->get_LockIcon()->get_X(), row.lock.x, kNear);
        EXPECT_NEAR(card->get_LockIcon()->get_Y(), row.lock.y, kNear);
        card->Unsubscribe();
    }
}

TEST_F(MapCardsInPlayer, AMapClosedInTheModeShowsTheLockInsteadOfTheThumbnail)
{
    // The unlock lists are indexed by mode. An id that belongs to no achievement counts as not
    // earned, so adding it to list 1 closes the map in mode 1 and leaves mode 0 open.
    Ref<MapDefinition> map = River();
    (*map->unlockLists)[1]->Add(quarn::Str("no-such-achievement"));
    Ref<MapCard> card = Card(map);
    // The rectangle spans x from -35 to 245 and y from -390 to 160 in the card's own units.
    EXPECT_EQ(card->get_HitRect().x, -35.0f);
    EXPECT_EQ(card->get_HitRect().y, -390.0f);
    EXPECT_EQ(card->get_HitRect().width, 280.0f);
    EXPECT_EQ(card->get_HitRect().height, 550.0f);

    struct Row
    {
        std::int32_t mode;
        bool locked;
        // 153 is 255 x 0.75 x 0.8; 191 is 255 x 0.75 with the fraction dropped. A locked swatch
        // has the full radius of 11.5, an open one 0.97 of it.
        std::int32_t swatchAlpha;
        float swatchScale;
    };
    // Locked: weight 0.75 at alpha factor 0.8, growth 0.15.
    for (const Row& row : {Row{1, true, 153, 11.5f}, Row{0, false, 191, 11.155f}})
    {
        SCOPED_TRACE(row.mode);
        // The store and the card are given the same mode. Going from locked to open on one card
        // also shows that the lock and the rule text come off again and the thumbnail returns.
        ProfileStore::GetInstance()->SetMode(row.mode);
        card->ApplyMode(row.mode);
        EXPECT_EQ(IsChildOf(card->get_LockIcon(), card), row.locked);
        EXPECT_EQ(IsChildOf(card->get_RuleText(), card), row.locked);
        EXPECT_EQ(IsChildOf(card->get_ThumbnailScroll(), card), !row.locked);
        EXPECT_EQ(card->get_Description()->get_IsVisible(), !row.locked);
        Ref<Game::MeshNode> swatch = (*card->get_Swatches())[0];
        EXPECT_EQ(swatch->get_Alpha(), row.swatchAlpha);
        EXPECT_NEAR(swatch->get_ScaleX(), row.swatchScale, kNear);
    }
    // The store is shared by the process, and tests that do not set a mode count on 0.
    ProfileStore::GetInstance()->SetMode(0);
    card->Unsubscribe();
}

TEST_F(MapCardsInPlayer, ALockedSwatchIsItsGreyBlendedTowardTheColour)
{
    // Grey of (200, 100, 50): 42 + 71 + 3 = 116; three quarters toward the
    // colour in every channel, alpha kept.
    Ref<MapDefinition> map = River();
    // Both halves of each pair are the same colour, so the result does not depend on which half
    // the pair resolves to.
    auto colours = quarn::Array<Ref<Game::ColorPair>>::New(map->GetLineColourCount());
    for (std::int32_t i = 0; i < colours->Length(); ++i)
        (*colours)[i] = New<Game::ColorPair>(Color32(200, 100, 50, 255), Color32(200, 100, 50, 255));
    Ref<Game::MapTheme> theme = New<Game::MapTheme>(*map->GetTheme());
    theme->lineColours = colours;
    map->theme = theme;
    (*map->unlockLists)[0]->Add(quarn::Str("no-such-achievement"));
    // The lock is in the list of mode 0, so the card is locked only while the store is in that
    // mode; the tests that change the mode put it back.
    Ref<MapCard> card = Card(map);
    // Red is 116 + 0.75 x (200 - 116) = 179, green 116 - 12 = 104, and blue 116 - 49.5 = 66.5, cut
    // to 66.
    const Color32 colour = (*card->get_Swatches())[0]->get_Color();
    EXPECT_EQ(colour.r, 179);
    EXPECT_EQ(colour.g, 104);
    EXPECT_EQ(colour.b, 66);
    card->Unsubscribe();
}

TEST_F(MapCardsInPlayer, FocusPopsTheCardAndReleaseReturnsIt)
{
    Ref<MapCard> card = Card(River());
    card->OnFocusChanged(true);
    // The scale is moved by a tween, which advances only as frames run; six are enough for the pop
    // and two for the way back.
    RunFrames(6);
    EXPECT_NEAR(card->get_ScaleX(), 1.05f, kNear);
    card->OnFocusChanged(false);
    RunFrames(2);
    EXPECT_NEAR(card->get_ScaleX(), 1.0f, kNear);

    // The card is back at scale 1 by now, so a pop would show; it gets the same six frames the
    // enabled card had.
    card->set_IsEnabled(false);
    card->OnFocusChanged(true);
    RunFrames(6);
    EXPECT_NEAR(card->get_ScaleX(), 1.0f, kNear) << "a disabled card does not pop";
    card->Unsubscribe();
}

TEST_F(MapCardsInPlayer, PlayFocusEndsTheNewMarkAndTheMapsNewFlag)
{
    Ref<ProfileStore> store = ProfileStore::GetInstance();
    Ref<MapDefinition> map = River();
    store->SetMode(0);
    // The flag is set before the card is made, because a new card reads it to decide whether it
    // carries the mark.
    store->GetOrCreateEntry(map->GetId())->SetModeNew(0, true);

    Ref<MapCard> revealed = Card(map);
    EXPECT_TRUE(IsChildOf(revealed->get_NewMark(), revealed));
    revealed->PlayFocus(true);
    // The flag is cleared by the call itself, before a frame has run; only the blend and the
    // mark's removal wait for the tween.
    EXPECT_FALSE(store->GetOrCreateEntry(map->GetId())->IsModeNew(0));
    RunFrames(3);
    EXPECT_NEAR(revealed->get_FocusBlend(), 1.0f, kNear);
    EXPECT_TRUE(revealed->IsFullyFocused());
    EXPECT_FALSE(IsChildOf(revealed->get_NewMark(), revealed));
    revealed->Unsubscribe();

    // The first card's focus cleared the flag, so it is set again for the second.
    store->GetOrCreateEntry(map->GetId())->SetModeNew(0, true);
    Ref<MapCard> atOnce = Card(map);
    // Without the animation the end state must be there at once, so no frames run before the
    // checks and the blend is compared exactly.
    atOnce->PlayFocus(false);
    EXPECT_EQ(atOnce->get_FocusBlend(), 1.0f);
    EXPECT_NEAR(atOnce->get_NewMark()->get_ScaleX(), 0.0f, kNear);
    EXPECT_FALSE(IsChildOf(atOnce->get_NewMark(), atOnce));
    atOnce->Unsubscribe();
}

TEST_F(MapCardsInPlayer, ACardFollowsTheModeUntilItUnsubscribes)
{
    Ref<ProfileStore> store = ProfileStore::GetInstance();
    Ref<MapDefinition> map = River();
    store->SetMode(0);
    // The map is new in mode 2 only, so the mark must come and go with the mode.
    store->GetOrCreateEntry(map->GetId())->SetModeNew(2, true);
    Ref<MapCard> card = Card(map);
    EXPECT_FALSE(IsChildOf(card->get_NewMark(), card));
    store->SetMode(2);
    EXPECT_TRUE(IsChildOf(card->get_NewMark(), card)) << "the card heard of mode 2, new on its map";
    store->SetMode(0);
    EXPECT_FALSE(IsChildOf(card->get_NewMark(), card));

    card->Unsubscribe();
    // Mode 2 gave the card its mark while it listened, so a missing mark now shows that the
    // listener is gone.
    store->SetMode(2);
    EXPECT_FALSE(IsChildOf(card->get_NewMark(), card)) << "an unsubscribed card hears nothing";
    store->SetMode(0);
    // The profile's entries outlive the test, so the flag is taken back for the tests that follow.
    store->GetOrCreateEntry(map->GetId())->SetModeNew(2, false);
}

TEST_F(MapCardsInPlayer, TheThumbnailFitsTheMapsBoundsIntoItsWidth)
{
    struct Row
    {
        const char* name;
        float boundsWidth;
        float scale;
    };
    const Row rows[] = {
        {"twice as wide", 466.0f, 0.5f},
        {"as wide", 233.0f, 1.0f},
        {"zero width is drawn unscaled", 0.0f, 1.0f},
        {"no number is drawn unscaled", std::nanf(""), 1.0f},
    };
    // The scale is the width divided by the bounds' width, 233 / 466 = 0.5. Zero and NaN cannot
    // give a usable quotient and fall back to 1.
    for (const Row& row : rows)
        EXPECT_EQ(MapThumbnail::FitScale(233.0f, row.boundsWidth), row.scale) << row.name;

    // The river map's area spans its bounds: the content is scaled to fit
    // and centred on the bounds' centre.
    Ref<MapDefinition> map = River();
    const Rect bounds = map->get_Bounds();
    // Fatal, because the width is the divisor below.
    ASSERT_GT(bounds.width, 0.0f);
    auto thumbnail = New<MapThumbnail>(map, 233.0f, 233.0f);
    const float scale = 233.0f / bounds.width;
    EXPECT_NEAR(thumbnail->get_Content()->get_ScaleX(), scale, kNear);
    // Scaling happens about the content's origin, so the centre is scaled before it is subtracted.
    // Bounds from x 100 with width 466 have their centre at 333 and would give -333 x 0.5 =
    // -166.5.
    EXPECT_NEAR(thumbnail->get_Content()->get_X(), -(bounds.x + bounds.width / 2) * scale, kNear);
    EXPECT_EQ(thumbnail->get_Areas()->Count(), map->get_AreaCount());
    EXPECT_TRUE(thumbnail->get_Outline()) << "the areas' combined outline";
}

TEST_F(MapCardsInPlayer, AScrollPanelAddsACardInItsGroupWithTheHandler)
{
    Ref<MapDefinition> map = River();
    auto panel = New<Game::ScrollPanel>(map->GetTheme(), false, nullptr, 0.0f);
    // The handler holds this counter by reference, so the card must not be activated after the
    // test has returned.
    std::int32_t activations = 0;
    Ref<Game::MapCard> card =
        panel->AddMapCard(map, quarn::MakeDelegate<void(Ref<Game::Button>, Ref<Game::SceneTouch>)>(
                                   [&activations](Ref<Game::Button>, Ref<Game::SceneTouch>) { ++activations; }));
    EXPECT_TRUE(card->Group);
    EXPECT_EQ(panel->GetCursor(), 0.0f) << "the card is placed by its owner";
    // The count of exactly 1 shows that the handler was attached once and not a second time by the
    // panel.
    card->Activate();
    EXPECT_EQ(activations, 1);
    card->Unsubscribe();
}

}  // namespace
}  // namespace GameTests::widget_kit_player::map_card_tests
