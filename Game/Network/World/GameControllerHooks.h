#pragma once
// GameControllerHooks: what a world, its network, the widget kit and the HUD
// ask of the game in progress. The game controller stands on the composition
// floor (App/Control), above them all, so they hold the game as a plain
// object and reach it only through this table, which the game controller
// installs while the library loads.
//
// Contract:
// - A world calls its entries with its game, never with null: a world
//   without a game does not ask (it frames with its own zoom, and its links
//   take and return no crossings). The widgets' and the HUD's entries raise
//   NullReferenceException for a null game.
// - The stock entries (TakeStock, AddStock, GetStock) read the game's kind
//   tally; a kind outside 0-9 raises IndexOutOfRangeException.
// - GetWorld: the game's world. FlyKindToMap: the item's flight from the kind
//   button to the map point.
// - The stations' and line end handles' entries: the game mode and whether
//   it is paused, how early a coming station shows its disc, and the touches
//   and hovers the model's elements hand to the game's line editor.
// - The stations' passenger entries: the station switches (the grace beyond
//   capacity, whether the capacity rule applies, whether passengers spawn
//   where nobody can travel yet), the report of a station whose countdown
//   starts, the record of a spawned passenger, whether the music lets a
//   crowded queue show its urgent look, and the score of a delivery.
// - The link reports' entries: a filed report, and the HUD item bar's
//   highlight of a kind.
// - The lines' entries: the stock's first locomotive type (-1 when none is
//   left), the game's refresh of its network state after a loop closes,
//   the action log's record of a vehicle placed from the stock, the action
//   recorder's line panel, a middle drag the line editor starts on a link,
//   whether the game is audible, and the three line notifications (the
//   line changed, its end changed, it was removed), which the HUD's line
//   buttons follow.
// - The hit test's entry: whether the game is in its passenger-pick mode.
// - The line editor's entries: whether input is blocked or replayed,
//   whether the editor holds a line, and the HUD panels' animations
//   finished when it takes one up.
// - The station spawner's entries: the game's seeded source, its zoom
//   schedule's end time and its spawning switch. The line weights' entry:
//   the line the game's line editor holds.
// - The world's frame entries: whether the game is over and whether it
//   holds the warning pulses back; the grant of an item to the tally.
// - Until the game controller has installed the table, every entry raises
//   InvalidOperationException: a world given a game in a program without the
//   game controller has nobody to answer for it.
// Main thread only.

#include <cstdint>

#include "Game/Foundation/SeededRandom.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class Carriage;
class LineEndLink;
class Link;
class LinkReport;
class Station;
class TransitLine;
class WorldController;

struct GameControllerHooks
{
    // The zoom of the game's zoom schedule at game time t.
    float (*ZoomAt)(quarn::Ref<quarn::Object> game, float t);
    // The game's fixed-aspect flag: its framing keeps to the 4:3 view area
    // instead of the whole stage.
    bool (*IsFixedAspect)(quarn::Ref<quarn::Object> game);
    // The player's stock of network items (the game's kind tally, kinds
    // 0-9; 7 is the crossings): take one (false, and nothing taken, when
    // none is left), give one back, count them.
    bool (*TakeStock)(quarn::Ref<quarn::Object> game, std::int32_t kind);
    void (*AddStock)(quarn::Ref<quarn::Object> game, std::int32_t kind);
    std::int32_t (*GetStock)(quarn::Ref<quarn::Object> game, std::int32_t kind);
    quarn::Ref<WorldController> (*GetWorld)(quarn::Ref<quarn::Object> game);
    void (*FlyKindToMap)(quarn::Ref<quarn::Object> game, quarn::Ref<quarn::Object> kindButton, float x, float y);
    // The game mode (0, 1 or 2), and whether the game is paused.
    std::int32_t (*GetGameMode)(quarn::Ref<quarn::Object> game);
    bool (*IsGamePaused)(quarn::Ref<quarn::Object> game);
    // How long before its appearance a station shows its growing disc, game
    // time (0: no disc).
    float (*GetStationPreviewTime)(quarn::Ref<quarn::Object> game);
    // A station's touch and hover, handed to the game's line editor and
    // asset dragging; a line end handle's touch at map point (x, y).
    void (*StationTouchDown)(quarn::Ref<quarn::Object> game, quarn::Ref<Station> station, float x, float y);
    void (*StationHoverEnter)(quarn::Ref<quarn::Object> game, quarn::Ref<Station> station);
    void (*StationHoverExit)(quarn::Ref<quarn::Object> game, quarn::Ref<Station> station);
    void (*LineEndTouchDown)(quarn::Ref<quarn::Object> game, quarn::Ref<LineEndLink> handle, float x, float y);
    // How many passengers beyond its capacity a station may still take (2
    // in game mode 1; -1 while the game's first station switch is set, else
    // 0), and whether the capacity rule applies (game mode 1, or that switch
    // cleared).
    std::int32_t (*GetStationSwitchValue)(quarn::Ref<quarn::Object> game);
    bool (*IsStationSwitchOff)(quarn::Ref<quarn::Object> game);
    // The second station switch: passengers spawn only while it is set.
    bool (*IsSpawningSwitchOn)(quarn::Ref<quarn::Object> game);
    // A station's overflow countdown started: the game's crowding surge.
    void (*ReportStation)(quarn::Ref<quarn::Object> game, quarn::Ref<Station> station);
    // A passenger for `symbol` was placed at the station (the game's log).
    void (*RecordPeepSpawned)(quarn::Ref<quarn::Object> game, std::int32_t symbol, quarn::Ref<Station> station);
    // Whether the music state lets a crowded queue switch its urgent look on.
    bool (*AllowsUrgentLook)(quarn::Ref<quarn::Object> game);
    // A passenger was delivered (the game's score).
    void (*PassengerDelivered)(quarn::Ref<quarn::Object> game);
    // A vehicle dragged off its train from map point (x, y): the game's
    // asset placement moves an item of `kind` with `capacity` seats (not
    // installed yet).
    void (*StartVehicleDrag)(quarn::Ref<quarn::Object> game, std::int32_t kind, std::int32_t capacity,
                             quarn::Ref<Carriage> vehicle, float x, float y);
    // A link report was filed (the game may show a one-time hint for its
    // class), and the HUD's item bar shows or stops showing the highlight
    // of a tally kind while a report about it is shown.
    void (*LinkReported)(quarn::Ref<quarn::Object> game, quarn::Ref<LinkReport> report);
    void (*SetItemHighlight)(quarn::Ref<quarn::Object> game, std::int32_t kind, bool on);
    // The lines.
    std::int32_t (*FirstAvailableLocomotiveType)(quarn::Ref<quarn::Object> game);
    void (*RefreshNetwork)(quarn::Ref<quarn::Object> game);
    void (*RecordPlacement)(quarn::Ref<quarn::Object> game, quarn::Ref<TransitLine> line, std::int32_t type);
    void (*SelectLine)(quarn::Ref<quarn::Object> game, quarn::Ref<TransitLine> line);
    void (*DeselectLine)(quarn::Ref<quarn::Object> game, quarn::Ref<TransitLine> line);
    void (*BeginOnLink)(quarn::Ref<quarn::Object> game, quarn::Ref<Link> link, float x, float y);
    bool (*IsAudible)(quarn::Ref<quarn::Object> game);
    void (*LineChanged)(quarn::Ref<quarn::Object> game, quarn::Ref<TransitLine> line);
    void (*LineEndChanged)(quarn::Ref<quarn::Object> game, quarn::Ref<TransitLine> line);
    void (*LineRemoved)(quarn::Ref<quarn::Object> game, quarn::Ref<TransitLine> line);
    // The game's passenger-pick mode: a world's hit test then picks
    // passengers only.
    bool (*IsPassengerPickMode)(quarn::Ref<quarn::Object> game);
    // The game holds a blocking step (the player's touches wait), or its
    // action recorder replays a game (the player's touches would disturb it).
    bool (*IsInputBlocked)(quarn::Ref<quarn::Object> game);
    bool (*IsReplaying)(quarn::Ref<quarn::Object> game);
    // The game's line editor is editing the line (a line taken out of edit
    // keeps its station marks until the editor lets it go).
    bool (*IsLineHeldByEditor)(quarn::Ref<quarn::Object> game, quarn::Ref<TransitLine> line);
    // The HUD's panels finish their running animations (a line the editor
    // takes up is shown at once).
    void (*FinishPanelAnimations)(quarn::Ref<quarn::Object> game);
    // The HUD's panels: how many items of a kind the player received in all
    // (the tally's total), whether an item is being dragged from the HUD
    // onto the map and the drag of one starting at screen point (x, y),
    // whether a line is in edit, and the record of a panel's expansion (or
    // collapse) in the game's action log.
    std::int32_t (*GetTallyTotal)(quarn::Ref<quarn::Object> game, std::int32_t kind);
    bool (*IsItemDragActive)(quarn::Ref<quarn::Object> game);
    void (*BeginItemDrag)(quarn::Ref<quarn::Object> game, std::int32_t kind, std::int32_t setting, float x, float y);
    bool (*IsLineEditActive)(quarn::Ref<quarn::Object> game);
    void (*RecordHudEvent)(quarn::Ref<quarn::Object> game, bool expanded);
    // The station spawner: the game's seeded source (every placement and
    // wave draw), the game time at which its zoom schedule ends (-1 before
    // a schedule is set), and whether its spawner runs.
    quarn::Ref<SeededRandom> (*GetRandom)(quarn::Ref<quarn::Object> game);
    float (*GetZoomEndTime)(quarn::Ref<quarn::Object> game);
    bool (*IsSpawningOn)(quarn::Ref<quarn::Object> game);
    // The line the game's line editor holds (null when none): the music
    // weights raise it.
    quarn::Ref<TransitLine> (*GetEditorLine)(quarn::Ref<quarn::Object> game);
    // The world's frame: the game is over (its clock stands), and the game
    // holds back the stations' warning pulses (an overlay is up, or its
    // state asks for quiet).
    bool (*IsGameOver)(quarn::Ref<quarn::Object> game);
    bool (*IsSoundSuppressed)(quarn::Ref<quarn::Object> game);
    // One item of `kind` granted to the tally (`fromMap`: counted as one the
    // map gave at the start) and noted in the game's log.
    void (*GrantItem)(quarn::Ref<quarn::Object> game, std::int32_t kind, bool fromMap);
    // A drag moved onto or off a line: the game's asset drag may target it.
    void (*LineHoverEnter)(quarn::Ref<quarn::Object> game, quarn::Ref<TransitLine> line);
    void (*LineHoverExit)(quarn::Ref<quarn::Object> game, quarn::Ref<TransitLine> line);
    // The touch that started an item drag on the HUD moved to stage point
    // (x, y), was let go there, or was cancelled: the game's asset drag
    // follows it, drops the item or ends without placing it.
    void (*MoveItemDrag)(quarn::Ref<quarn::Object> game, float x, float y);
    void (*DropItemDrag)(quarn::Ref<quarn::Object> game, float x, float y);
    void (*CancelItemDrag)(quarn::Ref<quarn::Object> game);
    // The game's action log and event trace: a station the world added (at
    // its appearance hour), a station that appeared on the map, and a shape
    // change a station scheduled.
    void (*RecordStationAdded)(quarn::Ref<quarn::Object> game, quarn::Ref<Station> station);
    void (*StationAppeared)(quarn::Ref<quarn::Object> game, quarn::Ref<Station> station);
    void (*RecordShapeChanged)(quarn::Ref<quarn::Object> game, quarn::Ref<Station> station, std::int32_t shape);
};

namespace game_controller_hooks
{
[[noreturn]] inline void NotInstalled()
{
    quarn::Throw<quarn::InvalidOperationException>("a world asked its game before the game controller was installed");
}
}  // namespace game_controller_hooks

inline GameControllerHooks g_GameControllerHooks = {
    [](quarn::Ref<quarn::Object>, float) -> float { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>) -> bool { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>, std::int32_t) -> bool { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>, std::int32_t) { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>, std::int32_t) -> std::int32_t { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>) -> quarn::Ref<WorldController> { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>, quarn::Ref<quarn::Object>, float, float) { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>) -> std::int32_t { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>) -> bool { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>) -> float { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>, quarn::Ref<Station>, float, float) { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>, quarn::Ref<Station>) { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>, quarn::Ref<Station>) { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>, quarn::Ref<LineEndLink>, float, float) { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>) -> std::int32_t { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>) -> bool { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>) -> bool { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>, quarn::Ref<Station>) { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>, std::int32_t, quarn::Ref<Station>) { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>) -> bool { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>) { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>, std::int32_t, std::int32_t, quarn::Ref<Carriage>, float, float) {
        game_controller_hooks::NotInstalled();
    },
    [](quarn::Ref<quarn::Object>, quarn::Ref<LinkReport>) { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>, std::int32_t, bool) { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>) -> std::int32_t { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>) { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>, quarn::Ref<TransitLine>, std::int32_t) { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>, quarn::Ref<TransitLine>) { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>, quarn::Ref<TransitLine>) { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>, quarn::Ref<Link>, float, float) { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>) -> bool { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>, quarn::Ref<TransitLine>) { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>, quarn::Ref<TransitLine>) { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>, quarn::Ref<TransitLine>) { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>) -> bool { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>) -> bool { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>) -> bool { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>, quarn::Ref<TransitLine>) -> bool { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>) { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>, std::int32_t) -> std::int32_t { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>) -> bool { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>, std::int32_t, std::int32_t, float, float) { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>) -> bool { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>, bool) { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>) -> quarn::Ref<SeededRandom> { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>) -> float { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>) -> bool { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>) -> quarn::Ref<TransitLine> { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>) -> bool { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>) -> bool { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>, std::int32_t, bool) { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>, quarn::Ref<TransitLine>) { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>, quarn::Ref<TransitLine>) { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>, float, float) { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>, float, float) { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>) { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>, quarn::Ref<Station>) { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>, quarn::Ref<Station>) { game_controller_hooks::NotInstalled(); },
    [](quarn::Ref<quarn::Object>, quarn::Ref<Station>, std::int32_t) { game_controller_hooks::NotInstalled(); },
};

}  // namespace Game
