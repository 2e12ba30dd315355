// Items dragged from the game's HUD onto the map in the running player: a
// finger pressed on a kind button takes the item up, its moves carry the
// dragged icon over the map and its release drops it there. Let go over a
// line, a train joins the line and leaves the stock; let go where nothing
// takes it, the drag ends and the item flies back into its button.

#include <cmath>
#include <string>

#include "Game/App/Control/GameController.h"
#include "Game/App/Hints/HintController.h"
#include "Game/App/Hints/UpgradeHints.h"
#include "Game/App/Screens/GameScreen.h"
#include "Game/Network/Hud/LineButton.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/World/MapView.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Tests/Support/GameScreenPlayer.h"

namespace GameTests::game_screen_player
{
namespace
{

using Game::GameController;
using Game::KindButton;

constexpr std::int32_t kLocomotive = 2;

class HudItemDragInPlayer : public GameScreenInPlayer
{
protected:
    // A game on Vessmouth with one straight line between two new stations
    // 300 map units apart on y = 0.
    Ref<GameController> StartWithLine(Ref<AppMain>& app)
    {
        Ref<GameController> game = StartGame(app);
        if (!game)
            return nullptr;
        Ref<Game::WorldController> world = game->GetWorld();
        Ref<Game::MapView> view = world->GetView();
        Ref<Game::Station> west = world->AddStation(1, 0, false, -1, false, Vector2(-150.0f, 0.0f));
        Ref<Game::Station> east = world->AddStation(2, 0, false, -1, false, Vector2(150.0f, 0.0f));
        Rest(2);
        Drag(view->MapToScreen(west->GetPosition().x, west->GetPosition().y),
             view->MapToScreen(east->GetPosition().x, east->GetPosition().y), 12.0f);
        return world->GetLineCount() == 1 ? game : nullptr;
    }

    // The kind's button in the HUD once it takes touches (the panels
    // expanded as a hold on the selector expands them, the button in and
    // interactable), within some seconds of frames.
    Ref<KindButton> WaitForButton(const Ref<GameController>& game, std::int32_t kind)
    {
        for (const Ref<Game::HudPanel>& panel : *game->GetHud()->get_Panels()->Panels)
            panel->SetExpanded(true);
        for (int frame = 0; frame < 600; ++frame)
        {
            Ref<KindButton> button = game->FindKindButton(kind);
            if (button && button->get_Interactable() && button->get_IsVisibleInHierarchy())
                return button;
            Rest(1);
        }
        return nullptr;
    }
};

TEST_F(HudItemDragInPlayer, ATrainDraggedFromItsButtonRunsOnTheLineItIsLetGoOverAndOneLetGoElsewhereFliesBack)
{
    Ref<AppMain> app;
    Ref<GameController> game = StartWithLine(app);
    ASSERT_TRUE(game);
    Ref<Game::WorldController> world = game->GetWorld();
    Ref<Game::MapView> view = world->GetView();
    Ref<Game::TransitLine> line = world->GetLine(0);
    Ref<Game::KindTally> tally = game->GetKindTally();
    // Two locomotives in stock, so the button stays after the first drop.
    while (tally->GetAvailable(kLocomotive) < 2)
        tally->Increment(kLocomotive, false);
    Ref<KindButton> button = WaitForButton(game, kLocomotive);
    ASSERT_TRUE(button);

    const struct
    {
        const char* name;
        Vector2 mapTarget;  // where the dragged icon is let go
        bool placed;
    } rows[] = {
        {"over the line", Vector2(30.0f, 0.0f), true},
        {"over empty water", Vector2(0.0f, -160.0f), false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::int32_t trains = line->GetTrainCount();
        const std::int32_t stock = tally->GetAvailable(kLocomotive);
        const Vector2 start = button->LocalToGlobal(Vector2(0.0f, 0.0f));
        // The icon stands the touch offset away from the finger: the
        // finger goes to where the icon is to land less that offset.
        const Vector2 target = view->MapToScreen(row.mapTarget.x, row.mapTarget.y);
        const Vector2 finger = target - GameController::GetTouchOffset();
        if (!row.placed)
        {
            ASSERT_FALSE(game->PickElement(target.x, target.y)) << "nothing to take the item there";
        }

        Frame({FingerAtGlobal(0, start, TouchPhase::Began)});
        ASSERT_TRUE(game->GetAssetDragController()->IsDragging()) << "the press took the item up";
        EXPECT_EQ(game->GetAssetDragController()->GetAction()->GetKind(), kLocomotive);
        EXPECT_TRUE(button->IsPressed);
        constexpr int kSteps = 12;
        for (int s = 1; s <= kSteps; ++s)
            Frame({FingerAtGlobal(0, start + (finger - start) * (static_cast<float>(s) / kSteps), TouchPhase::Moved)});
        Frame({FingerAtGlobal(0, finger, TouchPhase::Stationary)});
        const Vector2 dragged = game->GetAssetDragController()->GetDragPosition();
        EXPECT_NEAR(dragged.x, target.x, 0.5f) << "the drag follows the finger with its offset";
        EXPECT_NEAR(dragged.y, target.y, 0.5f);
        EXPECT_EQ(game->GetAssetDragController()->GetAction()->GetLine() == line, row.placed);

        Frame({FingerAtGlobal(0, finger, TouchPhase::Ended)});
        EXPECT_FALSE(game->GetAssetDragController()->IsDragging()) << "the release ends the drag";
        EXPECT_FALSE(button->IsPressed);
        EXPECT_EQ(line->GetTrainCount(), trains + (row.placed ? 1 : 0));
        EXPECT_EQ(tally->GetAvailable(kLocomotive), stock - (row.placed ? 1 : 0));
        // A refused item flies into its button, highlighting it until it
        // arrives (0.3 s).
        EXPECT_EQ(button->IsHighlighted, !row.placed);
        Rest(40);
        EXPECT_FALSE(button->IsHighlighted);
        EXPECT_EQ(button->get_Count(), tally->GetAvailable(kLocomotive)) << "the button shows the stock";
    }
}

TEST_F(HudItemDragInPlayer, ACancelledTouchEndsTheDragWithoutPlacingAndAnEmptyStockStartsNone)
{
    Ref<AppMain> app;
    Ref<GameController> game = StartWithLine(app);
    ASSERT_TRUE(game);
    Ref<Game::MapView> view = game->GetWorld()->GetView();
    Ref<Game::TransitLine> line = game->GetWorld()->GetLine(0);
    Ref<Game::KindTally> tally = game->GetKindTally();
    while (tally->GetAvailable(kLocomotive) < 1)
        tally->Increment(kLocomotive, false);
    Ref<KindButton> button = WaitForButton(game, kLocomotive);
    ASSERT_TRUE(button);
    const std::int32_t trains = line->GetTrainCount();
    const std::int32_t stock = tally->GetAvailable(kLocomotive);

    const Vector2 start = button->LocalToGlobal(Vector2(0.0f, 0.0f));
    const Vector2 over = view->MapToScreen(30.0f, 0.0f) - GameController::GetTouchOffset();
    Frame({FingerAtGlobal(0, start, TouchPhase::Began)});
    ASSERT_TRUE(game->GetAssetDragController()->IsDragging());
    for (int s = 1; s <= 8; ++s)
        Frame({FingerAtGlobal(0, start + (over - start) * (static_cast<float>(s) / 8.0f), TouchPhase::Moved)});
    ASSERT_EQ(game->GetAssetDragController()->GetAction()->GetLine(), line);
    EXPECT_TRUE(line->IsInEdit()) << "the line under the train shows its highlight";
    Frame({FingerAtGlobal(0, over, TouchPhase::Canceled)});
    EXPECT_FALSE(game->GetAssetDragController()->IsDragging());
    EXPECT_FALSE(line->IsInEdit()) << "the cancel took the highlight away";
    EXPECT_FALSE(game->IsTouchOffsetOn());
    EXPECT_EQ(line->GetTrainCount(), trains);
    EXPECT_EQ(tally->GetAvailable(kLocomotive), stock);

    // With the stock taken away the press starts nothing, and the touch's
    // later phases reach no drag.
    while (tally->GetAvailable(kLocomotive) > 0)
        tally->TryTake(kLocomotive);
    Rest(2);
    game->BeginItemDrag(kLocomotive, 0, start.x, start.y);
    EXPECT_FALSE(game->GetAssetDragController()->IsDragging());
    game->MoveItemDrag(over.x, over.y);
    game->DropItemDrag(over.x, over.y);
    EXPECT_EQ(line->GetTrainCount(), trains);
}

// Locomotives held beyond the lines bring the drag
// hint: when its period runs out it stands on the map from the
// locomotive's button to the line, for its 6 s of game time, then goes and
// the period starts again.
TEST_F(HudItemDragInPlayer, HeldUpgradesBringADragHintFromTheirButtonToTheLineForItsTime)
{
    Ref<AppMain> app;
    Ref<GameController> game = StartWithLine(app);
    ASSERT_TRUE(game);
    Ref<Game::KindTally> tally = game->GetKindTally();
    while (tally->GetAvailable(kLocomotive) <= tally->GetAvailable(1))
        tally->Increment(kLocomotive, false);
    // A second kind in the panel: the hint waits for a panel showing two.
    constexpr std::int32_t kInterchange = 8;
    tally->Increment(kInterchange, false);
    ASSERT_TRUE(WaitForButton(game, kLocomotive));
    for (int frame = 0; frame < 600; ++frame)
    {
        Ref<KindButton> second = game->FindKindButton(kInterchange);
        if (second && second->get_Count() > 0)
            break;
        Rest(1);
    }
    Ref<Game::HintController> hints = game->GetHintController();
    ASSERT_FALSE(hints->GetMapHint());

    hints->mapHintTimer = 0.05f;
    for (int frame = 0; frame < 120 && !hints->GetMapHint(); ++frame)
        Rest(1);
    auto hint = quarn::As<Game::UpgradeDragHint>(hints->GetMapHint());
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->kind, kLocomotive) << "kind 2 comes before kind 6";
    EXPECT_EQ(hint->get_Container().Get(), game->GetWorld()->GetView()->GetPanelLayer().Get());
    EXPECT_NEAR(hint->GetEnd().y, 0.0f, 1.0f) << "the end on the line between the two stations";
    EXPECT_LE(std::fabs(hint->GetEnd().x), 150.0f);
    EXPECT_FLOAT_EQ(hints->mapHintTimer, Game::HintController::kMapHintPeriod);

    const float shown = game->GetWorld()->GetClock()->GetTime();
    for (int frame = 0; frame < 900 && hints->GetMapHint(); ++frame)
        Rest(1);
    EXPECT_FALSE(hints->GetMapHint());
    EXPECT_FALSE(hint->get_Container()) << "taken off the map";
    EXPECT_NEAR(game->GetWorld()->GetClock()->GetTime() - shown, 6.0f, 0.2f);
    EXPECT_GT(hints->mapHintTimer, Game::HintController::kMapHintPeriod - 0.1f) << "the period starts again";
}

// The line panel's selection of a line, asked for by the line itself,
// selects and deselects the HUD's button of the line's index.
TEST_F(HudItemDragInPlayer, ALineSelectedInItsPanelSelectsItsHudButton)
{
    Ref<AppMain> app;
    Ref<GameController> game = StartWithLine(app);
    ASSERT_TRUE(game);
    Ref<Game::TransitLine> line = game->GetWorld()->GetLine(0);
    Ref<Game::LineButton> button = game->GetHud()->get_Panels()->FindLineButton(line->GetIndex());
    ASSERT_TRUE(button);
    ASSERT_FALSE(button->get_IsSelected());
    line->SelectInPanel(game);
    EXPECT_TRUE(button->get_IsSelected());
    line->DeselectInPanel(game);
    EXPECT_FALSE(button->get_IsSelected());
}

}  // namespace
}  // namespace GameTests::game_screen_player
