#pragma once
// MainMenu: the screen of pages the player sees outside a game, laid out over
// the live map preview. What stands here is what the pages call: the page
// list with page switching (placed at once; the camera flights between pages
// come with the preview's paths), the preview, the start of a game, the
// colour of a game mode, the transition test and the scores page's map.
//
// - ShowPage (index, animate, arrive): nothing for the current index or a
//   null slot; otherwise the old page's Leave (with the next page) and the
//   next page's Enter (with the old one); the preview goes to the page at
//   once; both of the next page's layers unlock; the old page's front layer
//   drops its focus groups and gets SetPeerState (0); with arrive, the next
//   page's Arrive. GoToPage (index) is ShowPage (index, true, true).
// - StartGame (game): hands the prepared game controller to the application
//   (MainMenuHooks::ShowGame, which the application installs); with no
//   hook, nothing happens.
// - GetModeColour (mode): the colour pair of a game mode, the theme's line
//   colour of that index (the mode page shows each mode on one line).
// Main thread only.

#include <cstdint>

#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/MapTheme.h"
#include "Game/App/Menu/MapPreview.h"
#include "Game/App/Menu/MenuPage.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/World/WorldController.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

// What the menu asks of the application above it; App installs it.
struct MainMenuHooks
{
    // A game controller for the mode on the world (as a plain object), or
    // null while the application cannot make one.
    quarn::Ref<quarn::Object> (*NewGame)(std::int32_t mode, quarn::Ref<WorldController> world) = nullptr;
    // Switches the application to the game screen with the game.
    void (*ShowGame)(quarn::Ref<quarn::Object> game) = nullptr;
};
inline MainMenuHooks g_MainMenuHooks;

class MainMenu final : public quarn::Object
{
public:
    using PageList = quarn::List<quarn::Ref<MenuPage>>;

    static constexpr std::int32_t kPageCount = 10;
    static constexpr std::int32_t kScoresPage = 4;

    quarn::Ref<MapPreview> Preview;
    quarn::Ref<MapTheme> Theme;
    std::int32_t CurrentPage = -1;
    quarn::Ref<PageList> Pages;
    bool InTransition = false;
    // The map the scores page shows.
    quarn::Ref<MapDefinition> ScoresMap;

    // The menu over the preview (its world's theme), or over a theme alone
    // where no preview is shown.
    MainMenu(quarn::Ref<MapPreview> preview, quarn::Ref<MapTheme> theme);

    quarn::Ref<MapPreview> GetPreview() { return Preview; }
    quarn::Ref<MapTheme> GetTheme() { return Theme; }
    // Puts the page in its slot (the list grows with null slots up to it).
    void SetPage(std::int32_t index, quarn::Ref<MenuPage> page);
    quarn::Ref<MenuPage> GetPage(std::int32_t index);
    quarn::Ref<MenuPage> GetCurrentPage();
    std::int32_t GetCurrentPageIndex() { return CurrentPage; }
    void ShowPage(std::int32_t index, bool animate, bool arrive);
    void GoToPage(std::int32_t index) { ShowPage(index, true, true); }
    bool IsInTransition() { return InTransition; }
    void SetInTransition(bool value) { InTransition = value; }
    void StartGame(quarn::Ref<quarn::Object> game);
    quarn::Ref<ColorPair> GetModeColour(std::int32_t mode);
    void ShowScores(quarn::Ref<MapDefinition> map);
    quarn::Ref<MapDefinition> GetScoresMap() { return ScoresMap; }

    QUARN_CLASS("Game", MainMenu, quarn::Object);
};

}  // namespace Game
