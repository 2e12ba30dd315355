#pragma once
// TimedTwinLayerPanel: a main-menu page shown over the current page (the
// menu's overlay page) that keeps its input locked while it fades in or out
// over kTransitionSeconds, and can close itself at the end of the fade.
//
// Contract:
// - Built inactive (SetActive(false)), Timer -1: no transition.
// - Open: CloseWhenDone false, SetActive(true), the menu shows it as its
//   overlay page (whose Enter runs OpenFrom with the page under it).
// - OpenFrom (page): activated (both layers locked), at the page's stack,
//   position and rotation, shown; the overlay dims (mode 1, 1, 1); the
//   front fades 0 -> 255; Timer = kTransitionSeconds.
// - Close: CloseWhenDone true, then FadeOut: locked, the overlay clears
//   (mode 2, 0, 1), the front fades 255 -> 0 (ease 3); Timer =
//   kTransitionSeconds.
// - Update: while Timer is above 0 it runs down by the real delta (a step
//   longer than what is left ends it that frame); at its end the page
//   closes (the menu shows no overlay page, the page hides, SetActive
//   (false)) when CloseWhenDone, else both layers unlock.
// Needs the main menu's hooks for the overlay (none: no dimming). Main
// thread only.

#include "Game/App/Menu/MenuPage.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class MainMenu;

class TimedTwinLayerPanel : public MenuPage
{
public:
    static constexpr float kTransitionSeconds = 0.2f;
    static constexpr std::int32_t kFadeOutEase = 3;

    float Timer = -1.0f;
    bool CloseWhenDone = false;

    explicit TimedTwinLayerPanel(quarn::Ref<MainMenu> menu);

    void OpenFrom(quarn::Ref<MenuPage> other);
    void Open();
    void Close();
    void FadeOut();
    void Enter(quarn::Ref<MenuPage> previous) override { OpenFrom(previous); }
    void Update(quarn::Ref<TimeStep> step) override;

    bool IsInTransition() { return Timer > 0.0f; }
    float GetTimer() { return Timer; }
    bool GetCloseWhenDone() { return CloseWhenDone; }

    // Described in TimedTwinLayerPanel.cpp.
    QUARN_CLASS("Game", TimedTwinLayerPanel, MenuPage);

private:
    void FadeFront(std::int32_t from, std::int32_t to, std::int32_t ease);
    static void FadeOverlay(std::int32_t mode, float first, float second);
};

}  // namespace Game
