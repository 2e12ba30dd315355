#pragma once
// MainMenuHooks: what the main menu, its preview and its pages (the widget
// kit's floor) ask of the application above them: games, the pages of the
// floors above, the profile's menu preferences, the screen overlay. App
// installs them while the library loads (App/MainMenuGames.cpp); an unset
// hook answers as if there were nothing to ask (no game, no page, flights
// on, the intro not played, the platform ready) and does nothing.
// Games are plain objects here (game controllers above).
// Main thread only.

#include <cstdint>

#include "Game/App/Data/MapTheme.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class MainMenu;
class MenuPage;

struct MainMenuHooks
{
    using GameRef = quarn::Ref<quarn::Object>;

    // A game controller for the mode on the world, or null while the
    // application cannot make one.
    GameRef (*NewGame)(std::int32_t mode, quarn::Ref<WorldController> world) = nullptr;
    // The introductory game (its map and its scenario), or null.
    GameRef (*NewIntroGame)() = nullptr;
    // Switches the application to the game screen with the game.
    void (*ShowGame)(GameRef game) = nullptr;
    // The page of a slot the menu's own floor cannot build (null: none).
    quarn::Ref<MenuPage> (*NewPage)(std::int32_t slot, quarn::Ref<MainMenu> menu) = nullptr;

    // ---- Profile and platform ----
    bool (*SkipTransitions)() = nullptr;
    bool (*HasPlayedIntro)() = nullptr;
    bool (*IsPlatformReady)() = nullptr;

    // ---- A game the menu flies into or out of ----
    quarn::Ref<SceneContainer> (*GetGameRoot)(GameRef game) = nullptr;
    bool (*IsGameEnded)(GameRef game) = nullptr;
    bool (*IsChallenge)(GameRef game) = nullptr;
    void (*LeaveGame)(GameRef game) = nullptr;
    void (*UpdateGame)(GameRef game, float frameTime) = nullptr;
    std::int32_t (*GetActivePanel)(GameRef game) = nullptr;
    // The id of the game's script, or null for a game without one.
    quarn::Ref<quarn::String> (*GetScriptId)(GameRef game) = nullptr;
    void (*LockGameHud)(GameRef game) = nullptr;
    // The map selection page turns to the map of the game just left.
    void (*FocusLeftGame)(quarn::Ref<MenuPage> page, GameRef game) = nullptr;

    // ---- The screen overlay ----
    void (*OverlayTheme)(quarn::Ref<MapTheme> theme, bool animate) = nullptr;
    // The overlay's effect and fade as a game is left, over the seconds.
    void (*OverlayLeaveGame)(float seconds) = nullptr;
    // The overlay's effect faded (ScreenOverlay::FadeTo's mode, targets and
    // seconds, no delay): a timed page's dim in and out.
    void (*OverlayFade)(std::int32_t mode, float first, float second, float seconds) = nullptr;
};
inline MainMenuHooks g_MainMenuHooks;

}  // namespace Game
