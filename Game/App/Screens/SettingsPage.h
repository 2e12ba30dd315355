#pragma once
// SettingsPage: the options page of the main menu (slot 1). Four switches
// bound to the profile's options (the alternate palette, the theme override,
// skipped transitions and the sound), the rows the current platform adds,
// and the tutorial button; closing the page writes the profile and the
// preferences, changed or not.
//
// Contract:
// - Built (menu, x, y, scale) with selection 0; the switches in the order
//   4021, 4022, 4023, 4024, each in its option's state; then the platform's
//   rows (Platform::AddSettingsItems). The option list stands at x = 80 +
//   (content width - w) when its content is wider than w = (screen width /
//   UI scale) x 0.5 x 0.9, else at 80; the page is scaled by `scale` and
//   moved to (x, y + min(screen height / scale, -550)).
// - Buttons (a second list, aligned by (0.5, 0.5), in the screen's
//   top-right corner): 1000 runs the tutorial (hints cleared, a new game on
//   the tutorial map with its sequence, started by the menu); 4028, only
//   where the platform supports reviews, asks to reset the progress (a
//   ChoicePage over this page: the tick resets the profile's progress, the
//   other answer only closes the question).
// - Switch handlers: 1 and 2 go through the store's setters (which refresh
//   the screen); 3 sets SkipTransitions and, turned on, clears the toggle
//   groups of the menu's first page's front layer; 4 sets SoundOn and,
//   turned off, resets the line weights of the menu's background world.
// - SyncToggles sets the four switches from the profile without animation.
// Needs AppMain's instance (UI scale, stage layers) and the scene
// framework's screen manager. Main thread only.

#include <cstdint>

#include "Game/App/Menu/MainMenu.h"
#include "Game/App/Menu/MenuPage.h"
#include "Game/UI/Widgets/Panels/ChoicePage.h"
#include "Game/UI/Widgets/Panels/ScrollPanel.h"
#include "Game/UI/Widgets/Switches/CheckSwitch.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class SettingsPage final : public MenuPage
{
public:
    static constexpr float kListX = 80.0f;
    static constexpr float kListShare = 0.5f * 0.9f;
    static constexpr float kPageDrop = -550.0f;

    quarn::Ref<ScrollPanel> options;
    quarn::Ref<ScrollPanel> buttons;
    quarn::Ref<CheckSwitch> paletteToggle;
    quarn::Ref<CheckSwitch> themeToggle;
    quarn::Ref<CheckSwitch> transitionsToggle;
    quarn::Ref<CheckSwitch> soundToggle;
    quarn::Ref<ChoicePage> confirmation;

    SettingsPage(quarn::Ref<MainMenu> menu, float x, float y, float scale);

    void SyncToggles();
    void Open();
    void Close();
    void Enter(quarn::Ref<MenuPage> previous) override { Open(); }
    void Leave(quarn::Ref<MenuPage> next) override { Close(); }
    void OnProfileChanged() override { SyncToggles(); }

    // ---- Handlers ----
    void OnPaletteToggle(quarn::Ref<SwitchButton> toggle);
    void OnThemeToggle(quarn::Ref<SwitchButton> toggle);
    void OnTransitionsToggle(quarn::Ref<SwitchButton> toggle);
    void OnSoundToggle(quarn::Ref<SwitchButton> toggle);
    void RunTutorial(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch);
    void AskReset(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch);
    void OnResetConfirmed();
    void OnResetCancelled();

    // Where the option list stands for a content `contentWidth` wide on a
    // screen `screenWidth` wide at `uiScale`.
    static float ListX(float contentWidth, float screenWidth, float uiScale);

    quarn::Ref<ScrollPanel> GetOptions() { return options; }
    quarn::Ref<ScrollPanel> GetButtons() { return buttons; }
    quarn::Ref<ChoicePage> GetConfirmation() { return confirmation; }

    // Described in SettingsPage.cpp.
    QUARN_CLASS("Game", SettingsPage, MenuPage);

private:
    void BuildOptions();
    void BuildButtons();
};

}  // namespace Game
