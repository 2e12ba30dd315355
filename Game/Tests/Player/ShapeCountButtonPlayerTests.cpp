// The side panels' kind button in the running player: its count shown as
// a row of icons before the button's disc (n items: n - 1 icons, at most
// 3, 12 units apart into the screen), the icons' colours fading away from
// the disc, and a count that falls sending its last icon off: faded out at
// the disc's old place, flown to the map, or, after the player took the
// item out of the button, none at all.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Hud/ShapeCountButton.h"
#include "Game/Tests/Support/HudPanelPlayer.h"

namespace GameTests::hud_panel_player::shape_count_button_tests
{
namespace
{

using Game::ShapeCountButton;
using Game::ShapeCountIcon;
using OmbraEngine::Vector2;

using ShapeCountButtonTest = HudPanelPlayerTest;

constexpr std::int32_t kKind = 3;

// The indices of the row's icons in the button, in drawing order.
std::vector<std::int32_t> IconsIn(const Ref<ShapeCountButton>& button)
{
    std::vector<std::int32_t> in;
    for (std::int32_t i = 0; i < ShapeCountButton::kIconCount; ++i)
        if (button->GetIcon(i)->get_Container() == button->get_Row())
            in.push_back(i);
    return in;
}

TEST_F(ShapeCountButtonTest, ASidePanelShowsItsCountsAsRowsOfIconsBeforeTheDisc)
{
    Ref<HudPanel> panel = KindsPanel();
    Ref<ShapeCountButton> button = quarn::As<ShapeCountButton>(panel->FindKindButton(kKind));
    ASSERT_TRUE(button) << "the side panel's factory builds the icon-row button";
    EXPECT_FALSE(quarn::As<ShapeCountButton>(
        New<HudPanel>(GameInProgress(), HudPanel::kRoleKinds | HudPanel::kRoleLines, HudPanel::kEdgeBottom, false)
            ->FindKindButton(kKind)))
        << "the bottom panel shows numbers";
    EXPECT_EQ(button->Spacing, Vector2(1.0f, 0.0f)) << "the left panel's row runs right, into the screen";

    const struct
    {
        std::int32_t count;
        std::vector<std::int32_t> icons;
        float discX;  // units along the row
        bool interactable;
    } rows[] = {
        {0, {}, 0.0f, false},     {1, {}, 0.0f, true},         {2, {0}, 12.0f, true},
        {3, {0, 1}, 24.0f, true}, {6, {0, 1, 2}, 36.0f, true}, {4, {0, 1, 2}, 36.0f, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE("count " + std::to_string(row.count));
        button->SetCount(row.count);
        button->RefreshRow();
        EXPECT_EQ(IconsIn(button), row.icons);
        EXPECT_FLOAT_EQ(button->get_DiscPoint().x, row.discX);
        EXPECT_FLOAT_EQ(button->get_DiscPoint().y, 0.0f);
        EXPECT_EQ(button->get_Interactable(), row.interactable);
        // The disc is drawn over the row; icon i stands 12 x i along it
        // and is last - i from the disc.
        EXPECT_EQ(button->topChild.Get(), static_cast<Game::SceneNode*>(button->Body.Get()));
        for (std::int32_t i : row.icons)
        {
            EXPECT_FLOAT_EQ(button->GetIcon(i)->GetPosition().x, 12.0f * static_cast<float>(i));
            EXPECT_EQ(button->GetIcon(i)->GetRowPosition(), static_cast<std::int32_t>(row.icons.size()) - i);
        }
    }

    // Further from the disc, less of the kind's colour.
    button->SetCount(4);
    button->RefreshRow();
    const Color32 near = button->GetIcon(2)->Plate->get_Color();
    const Color32 far = button->GetIcon(0)->Plate->get_Color();
    EXPECT_NE(near.r, far.r);
    // A special kind's button never takes touches.
    Ref<Game::KindButton> special = panel->FindKindButton(7);
    if (special)
    {
        special->SetCount(3);
        quarn::As<ShapeCountButton>(special)->RefreshRow();
        EXPECT_FALSE(special->get_Interactable());
    }
}

TEST_F(ShapeCountButtonTest, AFallingCountFadesItsLastIconAtTheDiscsOldPlaceFliesItOrAfterADropShowsNone)
{
    Grant(kKind, 4);
    Ref<HudPanel> panel = KindsPanel();
    Stage()->AddChild(panel);
    panel->Reset();
    panel->Show(true);
    Ref<ShapeCountButton> button = quarn::As<ShapeCountButton>(panel->FindKindButton(kKind));
    ASSERT_TRUE(button);
    button->SetRevealed(true);
    for (int frame = 0; frame < 120 && !button->IsFullyIn(); ++frame)
        RunFrames(1);
    ASSERT_TRUE(button->IsFullyIn()) << "a button out of sight never animates";

    enum class Leave
    {
        Fade,
        Fly,
        Dropped
    };
    const struct
    {
        const char* name;
        Leave leave;
    } rows[] = {{"fades", Leave::Fade}, {"flies to the map", Leave::Fly}, {"after a drop", Leave::Dropped}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A rising count shows at the added item's pulse.
        button->SetCount(4);
        for (int frame = 0; frame < 10; ++frame)
            button->Update(Step(0.1f));
        RunFrames(30);
        ASSERT_EQ(button->get_DisplayedCount(), 4);
        ASSERT_EQ(IconsIn(button), (std::vector<std::int32_t>{0, 1, 2}));
        ASSERT_FLOAT_EQ(button->get_DiscPoint().x, 36.0f);
        // The row and the disc's place scale with the disc's drawn radius.
        button->SnapAll();
        button->Update(Step(0.0f));
        const float scale = button->Body->get_Scale() / button->get_RadiusNormal();
        EXPECT_GT(scale, 0.5f);
        EXPECT_FLOAT_EQ(button->get_Row()->get_Scale(), scale);
        EXPECT_FLOAT_EQ(button->Body->GetPosition().x, 36.0f * scale);

        if (row.leave == Leave::Fly)
            button->SetFlyTarget(20.0f, 30.0f);
        if (row.leave == Leave::Dropped)
            button->MarkItemTaken();
        button->SetCount(3);
        button->Update(Step(0.0f));
        // Icons 0 and 1 laid out again, the disc over icon 2, which stays.
        EXPECT_FLOAT_EQ(button->get_DiscPoint().x, 24.0f);
        EXPECT_EQ(button->GetIcon(0)->GetRowPosition(), 2);
        EXPECT_EQ(button->GetIcon(1)->GetRowPosition(), 1);
        const Ref<ShapeCountIcon> leaving = button->GetIcon(3);
        switch (row.leave)
        {
        case Leave::Fade:
            EXPECT_EQ(IconsIn(button), (std::vector<std::int32_t>{0, 1, 2, 3}));
            EXPECT_FLOAT_EQ(leaving->GetPosition().x, 36.0f) << "at the disc's old place";
            EXPECT_EQ(leaving->GetRowPosition(), 0);
            RunFrames(40);
            EXPECT_EQ(leaving->get_Alpha(), 0) << "faded out within 0.3 s";
            break;
        case Leave::Fly:
            EXPECT_EQ(IconsIn(button), (std::vector<std::int32_t>{0, 1, 2}));
            EXPECT_FALSE(button->HasFlyTarget) << "one flight per target";
            break;
        case Leave::Dropped:
            EXPECT_EQ(IconsIn(button), (std::vector<std::int32_t>{0, 1, 2})) << "no icon fades where the item left";
            EXPECT_FALSE(button->CountDropped);
            break;
        }
    }
}

}  // namespace
}  // namespace GameTests::hud_panel_player::shape_count_button_tests
