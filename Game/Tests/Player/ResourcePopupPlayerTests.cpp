// The resource popup of a bonus item, in the booted player: it starts as an
// asset flight of the item's kind on the item's stage position, at the
// item's scale times its size factor, on the HUD layer.

#include <cstdint>

#include "Game/App/Util/ResourcePopup.h"
#include "Game/Hud/AssetIcon.h"
#include "Game/Tests/Support/HudPlayer.h"

namespace GameTests::hud_player::resource_popup_tests
{
namespace
{

TEST_F(HudPlayerTest, AResourcePopupStartsAsAFlightFromItsItem)
{
    auto holder = New<Game::SceneContainer>();
    holder->SetPosition(100.0f, 40.0f);
    Stage()->AddChild(holder);
    auto item = New<Game::BonusItem>(3, 0.5f);
    item->SetPosition(20.0f, 10.0f);
    item->set_Scale(2.0f);
    holder->AddChild(item);

    auto popup = New<Game::ResourcePopup>(GameInProgress(), item, 1.5f, 2.5f);
    EXPECT_EQ(item->GetResourceKind(), 3);
    EXPECT_EQ(popup->get_Icon()->get_Kind(), 3);
    EXPECT_FLOAT_EQ(popup->get_Remaining(), Game::AssetFlight::kFlightSeconds);
    const OmbraEngine::Vector2 origin = item->LocalToGlobal(OmbraEngine::Vector2(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(popup->get_X(), origin.x);
    EXPECT_FLOAT_EQ(popup->get_Y(), origin.y);
    EXPECT_EQ(popup->get_Container().Get(), Layers()->GetOverlayStack().Get()) << "on the HUD layer";
    EXPECT_EQ(popup->valueA, 1.5f);
    EXPECT_EQ(popup->valueB, 2.5f);
    EXPECT_FALSE(popup->shown);
    EXPECT_TRUE(popup->content);

    // The icon's disc is drawn at the item's scale times its size factor.
    EXPECT_FLOAT_EQ(popup->get_Icon()->bottomChild->get_ScaleX(), 1.0f);
}

}  // namespace
}  // namespace GameTests::hud_player::resource_popup_tests
