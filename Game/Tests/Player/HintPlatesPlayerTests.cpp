// Hint bubbles and timed tips in the running player, with the game's
// locale and fonts: a tip that comes while a bubble shows (the line
// editor's note of a line just drawn, say) stands below the bubble, so both
// texts can be read.

#include <string>

#include "Game/App/Control/GameController.h"
#include "Game/App/Hints/HintController.h"
#include "Game/App/Hints/HintNode.h"
#include "Game/Simulation/Hints/HintPlate.h"
#include "Game/Tests/Support/GameScreenPlayer.h"

namespace GameTests::game_screen_player
{
namespace
{

using Game::GameController;
using Game::HintController;
using Game::HintPlate;

class HintPlatesInPlayer : public GameScreenInPlayer
{
};

// The vertical extent of a hint's plate in its layer's points.
struct Span
{
    float bottom = 0.0f;
    float top = 0.0f;
};

// The plate's span, or nothing when the hint shows no plate.
bool PlateSpan(const Ref<Game::SceneContainer>& hint, Span& span)
{
    for (Ref<Game::SceneNode> child = hint->bottomChild; child; child = child->above)
        if (Ref<HintPlate> plate = quarn::As<HintPlate>(child))
        {
            const OmbraEngine::Rect bounds = plate->GetBounds();
            const float scale = hint->get_Scale();
            span.bottom = hint->GetPosition().y + bounds.y * scale;
            span.top = hint->GetPosition().y + (bounds.y + bounds.height) * scale;
            return bounds.height > 0.0f;
        }
    return false;
}

TEST_F(HintPlatesInPlayer, ATipThatComesWhileABubbleShowsStandsBelowIt)
{
    Ref<AppMain> app;
    Ref<GameController> game = StartGame(app);
    ASSERT_TRUE(game);
    Ref<HintController> hints = game->GetHintController();
    hints->ClearAll();
    ASSERT_TRUE(hints->Show(quarn::New<Game::TextHintNode>(game->GetWorld(), Game::TextId::HintShapes)));
    hints->tipATimer = 0.01f;
    for (int frame = 0; frame < 120 && !hints->GetCurrentTip(); ++frame)
        Rest(1);
    ASSERT_TRUE(hints->GetCurrentTip()) << "tip A is due";
    ASSERT_EQ(hints->GetActiveHints()->Count(), 1) << "the bubble still shows";

    Ref<Game::HintNode> bubble = (*hints->GetActiveHints())[0];
    Ref<Game::TipNode> tip = hints->GetCurrentTip();
    ASSERT_EQ(bubble->get_Container().Get(), tip->get_Container().Get()) << "both on the overlay stage";
    Span bubbleSpan;
    Span tipSpan;
    ASSERT_TRUE(PlateSpan(bubble, bubbleSpan));
    ASSERT_TRUE(PlateSpan(tip, tipSpan));
    EXPECT_LT(tipSpan.top, bubbleSpan.bottom)
        << "the tip's plate (" << tipSpan.bottom << " to " << tipSpan.top << ") lies below the bubble's ("
        << bubbleSpan.bottom << " to " << bubbleSpan.top << ")";
    EXPECT_FLOAT_EQ(bubble->GetPosition().y, HintController::kBubbleY * bubble->get_Scale())
        << "the bubble keeps its place";
}

}  // namespace
}  // namespace GameTests::game_screen_player
