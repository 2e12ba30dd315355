// The main menu's side of the application: the menu (on the widget kit's
// floor) reaches games, the pages of the floors above it, the profile's menu
// preferences and the screen overlay through MainMenuHooks, installed here
// while the library loads.
// - Pages: slot 0 the root page, slot 1 the settings page, slot 2 the map
//   selection page, slot 3 the mode page, slot 4 the map's leaderboards,
//   slot 5 the challenge page, slot 6 the weekly challenge page, slot 7 the
//   credits page; the other slots the menu builds itself or leaves empty.
// - The introductory game: mode 0 on the intro map (no game while the
//   catalogue lacks it).
// - ShowGame: AppMain's game screen with the game.

#include "Game/App/AppMain.h"
#include "Game/App/Control/GameController.h"
#include "Game/App/Json/MapDataKeys.h"
#include "Game/App/Menu/MainMenu.h"
#include "Game/App/Screens/ChallengePage.h"
#include "Game/App/Screens/CreditsPage.h"
#include "Game/App/Screens/LeaderboardMenuPage.h"
#include "Game/App/Screens/ModePage.h"
#include "Game/App/Screens/SettingsPage.h"
#include "Game/App/Screens/WeeklyChallengePage.h"
#include "Game/Hud/MapSelectPage.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Services/Platform.h"
#include "Game/Services/ProfileStore.h"
#include "Game/UI/Screens/MainMenuRootPage.h"

namespace Game
{
namespace
{

using quarn::Ref;

Ref<GameController> AsGame(const Ref<quarn::Object>& game)
{
    return quarn::As<GameController>(game);
}

Ref<ScreenOverlay> Overlay()
{
    Ref<AppMain> app = AppMain::GetInstance();
    return app ? app->GetScreenOverlay() : nullptr;
}

const bool s_MainMenuGamesInstalled = [] {
    MainMenuHooks& hooks = g_MainMenuHooks;
    hooks.NewGame = [](std::int32_t mode, Ref<WorldController> world) -> Ref<quarn::Object> {
        return world ? quarn::New<GameController>(mode, nullptr, world, nullptr, false, nullptr) : nullptr;
    };
    hooks.NewIntroGame = []() -> Ref<quarn::Object> {
        Ref<MapDefinition> map = MapCatalog::GetInstance()->FindById(quarn::Str(MapDataKeys::kTutorialMapId));
        if (!map)
            return nullptr;
        auto world = quarn::New<WorldController>(map, nullptr, 0, false);
        return quarn::New<GameController>(0, nullptr, world, nullptr, false, nullptr);
    };
    hooks.ShowGame = [](Ref<quarn::Object> game) {
        Ref<AppMain> app = AppMain::GetInstance();
        if (Ref<GameController> controller = AsGame(game); controller && app)
            app->ShowGame(controller);
    };
    hooks.NewPage = [](std::int32_t slot, Ref<MainMenu> menu) -> Ref<MenuPage> {
        switch (slot)
        {
        case MainMenu::kRootPage: return quarn::New<MainMenuRootPage>(menu);
        case MainMenu::kMapPage: return quarn::New<MapSelectPage>(menu);
        case MainMenu::kModePage: return quarn::New<ModePage>(menu);
        case MainMenu::kRebuiltPage: return quarn::New<SettingsPage>(menu, 0.0f, 0.0f, 1.0f);
        case MainMenu::kScoresPage: return quarn::New<LeaderboardMenuPage>(menu);
        case MainMenu::kChallengePage: {
            // Built at the first page's position and scale.
            Ref<MenuPage> first = menu->GetPage(MainMenu::kRootPage);
            const OmbraEngine::Vector2 at = first ? first->GetPosition() : OmbraEngine::Vector2(0.0f, 0.0f);
            return quarn::New<ChallengePage>(menu, at.x, at.y, first ? first->GetScaleX() : 1.0f);
        }
        case MainMenu::kWeeklyPage: return quarn::New<WeeklyChallengePage>(menu);
        case MainMenu::kCreditsPage: {
            // At the settings page's place and scale: at the first page's
            // the credits would lie over the intro page, which stands there.
            Ref<MenuPage> settings = menu->GetPage(MainMenu::kRebuiltPage);
            const OmbraEngine::Vector2 at = settings ? settings->GetPosition() : OmbraEngine::Vector2(0.0f, 0.0f);
            return quarn::New<CreditsPage>(menu, at.x, at.y, settings ? settings->GetScaleX() : 1.0f);
        }
        default: return nullptr;
        }
    };
    hooks.SkipTransitions = [] {
        return ProfileStore::HasInstance() && ProfileStore::GetInstance()->GetSkipTransitions();
    };
    hooks.HasPlayedIntro = [] { return ProfileStore::HasInstance() && ProfileStore::GetInstance()->HasPlayed(); };
    hooks.IsPlatformReady = [] {
        Ref<Platform> platform = Platform::GetCurrent();
        return !platform || platform->IsReady();
    };
    hooks.GetGameRoot = [](Ref<quarn::Object> game) -> Ref<SceneContainer> {
        Ref<GameController> controller = AsGame(game);
        return controller ? controller->GetWorldRoot() : nullptr;
    };
    hooks.IsGameEnded = [](Ref<quarn::Object> game) {
        Ref<GameController> controller = AsGame(game);
        return controller && controller->IsGameEnded();
    };
    hooks.IsChallenge = [](Ref<quarn::Object> game) {
        Ref<GameController> controller = AsGame(game);
        return controller && controller->IsChallenge();
    };
    hooks.LeaveGame = [](Ref<quarn::Object> game) {
        if (Ref<GameController> controller = AsGame(game))
            controller->Leave();
    };
    hooks.UpdateGame = [](Ref<quarn::Object> game, float frameTime) {
        if (Ref<GameController> controller = AsGame(game))
            controller->Update(false, frameTime);
    };
    hooks.GetActivePanel = [](Ref<quarn::Object> game) {
        Ref<GameController> controller = AsGame(game);
        return controller ? controller->GetActivePanel() : -1;
    };
    hooks.FocusLeftGame = [](Ref<MenuPage> page, Ref<quarn::Object> game) {
        Ref<MapSelectPage> select = quarn::As<MapSelectPage>(page);
        Ref<GameController> controller = AsGame(game);
        if (select && controller && controller->GetWorld())
            select->GoToMap(controller->GetWorld()->GetMap(), false);
    };
    hooks.OverlayTheme = [](Ref<MapTheme> theme, bool animate) {
        if (Ref<ScreenOverlay> overlay = Overlay())
            overlay->ApplyTheme(theme, animate);
    };
    hooks.OverlayLeaveGame = [](float seconds) {
        if (Ref<ScreenOverlay> overlay = Overlay())
            overlay->FadeTo(1, 0.0f, 1.0f, seconds, 0.0f);
    };
    hooks.OverlayFade = [](std::int32_t mode, float first, float second, float seconds) {
        if (Ref<ScreenOverlay> overlay = Overlay())
            overlay->FadeTo(mode, first, second, seconds, 0.0f);
    };
    return true;
}();

}  // namespace
}  // namespace Game
