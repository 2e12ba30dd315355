#pragma once
// MainMenuScreen: the top-level screen of the main menu (an AppScreen,
// AppScreen.h), which AppMain shows when no game is opened at start-up and
// again when a game is left. It holds one MainMenu and forwards to it; a
// display change throws the menu away and builds a new one.
//
// Construction, given the game just left or null: the menu is made, its
// preview's root goes into the main stack of the stage layers, the menu
// opens (with the game: flying out of it), the sound director plays at
// normal speed and the platform's status text is the menu's; last the
// notice feed is armed (NoticeFeed::Arm: after a game of this run its first
// notice shows a second later).
// - Close: the menu closes and is dropped.
// - Update and FrameworkLateUpdate: the menu's frame and late frame.
// - ApplyAppearance: the menu's theme; OnProfileChanged and
//   OnOrientationChanged: every page's.
// - Resize: a new menu, opened without a game, on slot 1 placed at once.
// - FrameworkUpdate, Resume and Pause do nothing: the menu does not pause.
// Main thread only.

#include <cstdint>

#include "Game/App/Menu/MainMenu.h"
#include "Game/App/Screens/AppScreen.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class MainMenuScreen final : public quarn::Object, public AppScreen
{
public:
    quarn::Ref<MainMenu> menu;

    explicit MainMenuScreen(quarn::Ref<quarn::Object> game);

    quarn::Ref<MainMenu> GetMenu() { return menu; }

    void Close() override;
    void Update(float dt) override;
    void FrameworkUpdate(float dt) override {}
    void FrameworkLateUpdate(float dt) override;
    void ApplyAppearance() override;
    void OnProfileChanged() override;
    void OnOrientationChanged() override;
    void Resize(std::int32_t width, std::int32_t height) override;
    void Resume() override {}
    void Pause() override {}

    QUARN_CLASS("Game", MainMenuScreen, quarn::Object);

private:
    void OpenMenu(quarn::Ref<quarn::Object> game);
};

}  // namespace Game
