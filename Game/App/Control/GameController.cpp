#include "Game/App/Control/GameController.h"

#include "Game/App/Screens/AssetFlight.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Simulation/Map/LineEndLink.h"
#include "Game/Simulation/Stations/Station.h"

namespace Game
{

using quarn::Ref;

namespace
{
Ref<GameController> ControllerOf(const Ref<quarn::Object>& game)
{
    Ref<GameController> controller = quarn::Cast<GameController>(game);
    if (!controller)
        quarn::Throw<quarn::NullReferenceException>("no game controller");
    return controller;
}

// The network, the widget kit and the HUD reach the game through
// GameControllerHooks;
// installed while the library is loaded. The world's entries (zoom schedule,
// fixed aspect) come with the controller's camera.
[[maybe_unused]] const bool s_GameControllerHooksInstalled = [] {
    g_GameControllerHooks.GetWorld = [](Ref<quarn::Object> game) { return ControllerOf(game)->GetWorld(); };
    g_GameControllerHooks.TakeStock = [](Ref<quarn::Object> game, std::int32_t kind) {
        return ControllerOf(game)->GetKindTally()->TryTake(kind);
    };
    g_GameControllerHooks.AddStock = [](Ref<quarn::Object> game, std::int32_t kind) {
        ControllerOf(game)->GetKindTally()->Return(kind);
    };
    g_GameControllerHooks.GetStock = [](Ref<quarn::Object> game, std::int32_t kind) {
        return ControllerOf(game)->GetKindTally()->GetAvailable(kind);
    };
    g_GameControllerHooks.FlyKindToMap = [](Ref<quarn::Object> game, Ref<quarn::Object> button, float x, float y) {
        AssetFlight::FlyToMap(ControllerOf(game), quarn::Cast<KindButton>(button), x, y);
    };
    // The one-time hints for a class of link report and the item bar's
    // highlight come with the game's hint controller and HUD; until then a
    // report is only shown on the map.
    g_GameControllerHooks.LinkReported = [](Ref<quarn::Object> game, Ref<LinkReport>) { ControllerOf(game); };
    g_GameControllerHooks.SetItemHighlight = [](Ref<quarn::Object> game, std::int32_t, bool) { ControllerOf(game); };
    g_GameControllerHooks.FirstAvailableLocomotiveType = [](Ref<quarn::Object> game) {
        return ControllerOf(game)->GetKindTally()->FirstAvailableLocomotiveType();
    };
    // After a loop closes every live line lays out its links and caps again.
    g_GameControllerHooks.RefreshNetwork = [](Ref<quarn::Object> game) {
        Ref<WorldController> world = ControllerOf(game)->GetWorld();
        for (std::int32_t i = 0; world && i < world->GetLineCount(); ++i)
        {
            Ref<TransitLine> line = world->GetLine(i);
            if (line->IsRetiring())
                continue;
            line->RefreshCaps();
            line->RefreshLinks();
        }
    };
    // The game is heard whenever its world's sound is on; the action log,
    // the action recorder's line panel and the HUD's line buttons come with
    // their screens, and until then a line's placement, selection and
    // notifications concern only the line.
    g_GameControllerHooks.IsAudible = [](Ref<quarn::Object> game) { return bool(ControllerOf(game)); };
    g_GameControllerHooks.RecordPlacement = [](Ref<quarn::Object> game, Ref<TransitLine>, std::int32_t) {
        ControllerOf(game);
    };
    g_GameControllerHooks.SelectLine = [](Ref<quarn::Object> game, Ref<TransitLine>) { ControllerOf(game); };
    g_GameControllerHooks.DeselectLine = [](Ref<quarn::Object> game, Ref<TransitLine>) { ControllerOf(game); };
    g_GameControllerHooks.LineChanged = [](Ref<quarn::Object> game, Ref<TransitLine>) { ControllerOf(game); };
    g_GameControllerHooks.LineEndChanged = [](Ref<quarn::Object> game, Ref<TransitLine>) { ControllerOf(game); };
    g_GameControllerHooks.LineRemoved = [](Ref<quarn::Object> game, Ref<TransitLine>) { ControllerOf(game); };
    // The passenger-pick mode comes with the screen that asks for it; until
    // then a touch never picks passengers.
    g_GameControllerHooks.IsPassengerPickMode = [](Ref<quarn::Object> game) {
        ControllerOf(game);
        return false;
    };
    // Blocking steps come with the tutorial's steps and replays with the
    // action recorder; until then the player's touches always reach the map.
    g_GameControllerHooks.IsInputBlocked = [](Ref<quarn::Object> game) {
        ControllerOf(game);
        return false;
    };
    g_GameControllerHooks.IsReplaying = [](Ref<quarn::Object> game) {
        ControllerOf(game);
        return false;
    };
    // The station spawner's draws, its zoom-schedule end and its switch;
    // the stations' and the lines' mode tests.
    g_GameControllerHooks.GetGameMode = [](Ref<quarn::Object> game) { return ControllerOf(game)->GetGameMode(); };
    g_GameControllerHooks.GetRandom = [](Ref<quarn::Object> game) { return ControllerOf(game)->GetRandom(); };
    g_GameControllerHooks.GetZoomEndTime = [](Ref<quarn::Object> game) { return ControllerOf(game)->GetZoomEndTime(); };
    g_GameControllerHooks.IsSpawningOn = [](Ref<quarn::Object> game) { return ControllerOf(game)->IsSpawningOn(); };
    g_GameControllerHooks.GetEditorLine = [](Ref<quarn::Object> game) {
        return ControllerOf(game)->GetLineEditor()->GetLine();
    };
    g_GameControllerHooks.IsLineHeldByEditor = [](Ref<quarn::Object> game, Ref<TransitLine> line) {
        return line && ControllerOf(game)->GetLineEditor()->GetLine() == line;
    };
    // The HUD's panels come with the HUD; until then there is nothing to
    // finish.
    g_GameControllerHooks.FinishPanelAnimations = [](Ref<quarn::Object> game) { ControllerOf(game); };
    // A touch on a station, on a line's end cap or on the middle of a
    // built link starts an edit; a drag entering a station hands it to
    // the edit, and leaving it lets the edit meet it again.
    g_GameControllerHooks.StationTouchDown = [](Ref<quarn::Object> game, Ref<Station> station, float x, float y) {
        ControllerOf(game)->GetLineEditor()->BeginAtStation(station, x, y);
    };
    g_GameControllerHooks.LineEndTouchDown = [](Ref<quarn::Object> game, Ref<LineEndLink> cap, float x, float y) {
        ControllerOf(game)->GetLineEditor()->BeginAtCap(cap, x, y);
    };
    g_GameControllerHooks.BeginOnLink = [](Ref<quarn::Object> game, Ref<Link> link, float x, float y) {
        ControllerOf(game)->GetLineEditor()->BeginOnLink(link, true, x, y);
    };
    g_GameControllerHooks.StationHoverEnter = [](Ref<quarn::Object> game, Ref<Station> station) {
        ControllerOf(game)->GetLineEditor()->DragOverStation(station);
    };
    g_GameControllerHooks.StationHoverExit = [](Ref<quarn::Object> game, Ref<Station> station) {
        ControllerOf(game)->GetLineEditor()->StationGone(station);
    };
    // The HUD's panels. The action recorder that drags items onto the map
    // and the event log come with the controller: until then no drag is in
    // progress, a press on a kind button starts none and nothing is logged.
    g_GameControllerHooks.GetTallyTotal = [](Ref<quarn::Object> game, std::int32_t kind) {
        return ControllerOf(game)->GetKindTally()->GetCount(kind);
    };
    g_GameControllerHooks.IsItemDragActive = [](Ref<quarn::Object> game) {
        ControllerOf(game);
        return false;
    };
    g_GameControllerHooks.BeginItemDrag = [](Ref<quarn::Object> game, std::int32_t, std::int32_t, float, float) {
        ControllerOf(game);
    };
    g_GameControllerHooks.IsLineEditActive = [](Ref<quarn::Object> game) {
        return ControllerOf(game)->GetLineEditor()->HasLine();
    };
    g_GameControllerHooks.RecordHudEvent = [](Ref<quarn::Object> game) { ControllerOf(game); };
    // The world's frame: the end of a game and the overlays that quieten it
    // come with the controller's frame; until then a game runs on and is
    // heard. A grant is counted in the tally.
    g_GameControllerHooks.IsGameOver = [](Ref<quarn::Object>) { return false; };
    g_GameControllerHooks.IsSoundSuppressed = [](Ref<quarn::Object>) { return false; };
    g_GameControllerHooks.GrantItem = [](Ref<quarn::Object> game, std::int32_t kind, bool fromMap) {
        ControllerOf(game)->GetKindTally()->Increment(kind, fromMap);
    };
    return true;
}();
}  // namespace

GameController::GameController(Ref<WorldController> gameWorld, Ref<SeededRandom> source, std::int32_t mode)
    : world(gameWorld), gameMode(mode)
{
    random = source ? source : quarn::New<SeededRandom>();
    kindTally = quarn::New<KindTally>(Ref<GameController>(this));
    lineEditor = quarn::New<LineEditController>(Ref<quarn::Object>(this));
}

}  // namespace Game

QUARN_DEFINE(Game::GameController);
