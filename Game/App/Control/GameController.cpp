#include "Game/App/Control/GameController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Game/App/AppMain.h"
#include "Game/App/Control/GameTrace.h"
#include "Game/App/Control/ReplayLog.h"
#include "Game/App/Menu/RemoteFetch.h"
#include "Game/Audio/GameEvent.h"
#include "Game/Foundation/AnalyticsLog.h"
#include "Game/Hud/NetworkDebugOverlay.h"
#include "Game/Hud/StationDebugOverlay.h"
#include "Game/Services/Gameplay/Peep.h"
#include "Game/Services/Leaderboard.h"
#include "Game/Services/ProfileStore.h"
#include "ScriptingApi/Core/YieldInstructions.h"

#include "Game/App/Screens/AssetFlight.h"
#include "Game/App/Screens/GameOverPanel.h"
#include "Game/App/Screens/HistoryPanel.h"
#include "Game/App/Screens/InGameMenu.h"
#include "Game/App/Screens/RewardPanel.h"
#include "Game/App/Screens/SnapshotPanel.h"
#include "Game/App/Screens/StatsPanel.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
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
    // A filed link report may bring its one-time map tip; the item bar's
    // highlight comes with the HUD's item bar.
    g_GameControllerHooks.LinkReported = [](Ref<quarn::Object> game, Ref<LinkReport> report) {
        if (Ref<HintController> hints = ControllerOf(game)->GetHintController())
            hints->OnLinkReported(report);
    };
    g_GameControllerHooks.SetItemHighlight = [](Ref<quarn::Object> game, std::int32_t, bool) { ControllerOf(game); };
    g_GameControllerHooks.FirstAvailableLocomotiveType = [](Ref<quarn::Object> game) {
        const std::int32_t kind = ControllerOf(game)->GetKindTally()->GetFirstLineKind();
        return kind == 0 ? -1 : kind;
    };
    // After a loop closes or an edit ends the network's record is taken and
    // every live line lays out its links and caps again.
    g_GameControllerHooks.RefreshNetwork = [](Ref<quarn::Object> game) { ControllerOf(game)->RecordAllNetworkStats(); };
    // The game is heard whenever its world's sound is on; the action log,
    // the action recorder's line panel and the HUD's line buttons come with
    // their screens, and until then a line's placement, selection and
    // notifications concern only the line.
    g_GameControllerHooks.IsAudible = [](Ref<quarn::Object> game) { return bool(ControllerOf(game)); };
    // A vehicle placed from the stock by the player's drag goes to the
    // action log; the lines' own placements (a returned locomotive moving
    // on) happen again in a replay by themselves.
    g_GameControllerHooks.RecordPlacement = [](Ref<quarn::Object> game, Ref<TransitLine> line, std::int32_t type) {
        Ref<GameController> controller = ControllerOf(game);
        if (line && controller->GetAssetDragController() && controller->GetAssetDragController()->IsDragging())
            controller->RecordEvent(ActionRecord::ForVehicleAdded(type, line->GetIndex(), 0));
    };
    g_GameControllerHooks.SelectLine = [](Ref<quarn::Object> game, Ref<TransitLine> line) {
        ControllerOf(game)->HighlightLineButton(line);
    };
    g_GameControllerHooks.DeselectLine = [](Ref<quarn::Object> game, Ref<TransitLine> line) {
        ControllerOf(game)->UnhighlightLineButton(line);
    };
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
    // A loaded action log drives the game: the player's touches do not
    // reach the line editor, the records it plays do.
    g_GameControllerHooks.IsReplaying = [](Ref<quarn::Object> game) {
        return ControllerOf(game)->IsLiveInputRefused();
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
        ControllerOf(game)->OnStationHoverEnter(station);
    };
    g_GameControllerHooks.StationHoverExit = [](Ref<quarn::Object> game, Ref<Station> station) {
        ControllerOf(game)->OnStationHoverExit(station);
    };
    g_GameControllerHooks.LineHoverEnter = [](Ref<quarn::Object> game, Ref<TransitLine> line) {
        ControllerOf(game)->OnLineHoverEnter(line);
    };
    g_GameControllerHooks.LineHoverExit = [](Ref<quarn::Object> game, Ref<TransitLine> line) {
        ControllerOf(game)->OnLineHoverExit(line);
    };
    // The HUD's panels. The action recorder that drags items onto the map
    // and the event log come with the controller: until then no drag is in
    // progress, a press on a kind button starts none and nothing is logged.
    g_GameControllerHooks.GetTallyTotal = [](Ref<quarn::Object> game, std::int32_t kind) {
        return ControllerOf(game)->GetKindTally()->GetCount(kind);
    };
    g_GameControllerHooks.IsItemDragActive = [](Ref<quarn::Object> game) {
        return ControllerOf(game)->GetAssetDragController()->IsDragging();
    };
    g_GameControllerHooks.BeginItemDrag = [](Ref<quarn::Object> game, std::int32_t kind, std::int32_t variant, float x,
                                             float y) { ControllerOf(game)->BeginItemDrag(kind, variant, x, y); };
    g_GameControllerHooks.MoveItemDrag = [](Ref<quarn::Object> game, float x, float y) {
        ControllerOf(game)->MoveItemDrag(x, y);
    };
    g_GameControllerHooks.DropItemDrag = [](Ref<quarn::Object> game, float x, float y) {
        ControllerOf(game)->DropItemDrag(x, y);
    };
    g_GameControllerHooks.CancelItemDrag = [](Ref<quarn::Object> game) { ControllerOf(game)->CancelItemDrag(); };
    g_GameControllerHooks.IsLineEditActive = [](Ref<quarn::Object> game) {
        return ControllerOf(game)->GetLineEditor()->HasLine();
    };
    g_GameControllerHooks.RecordHudEvent = [](Ref<quarn::Object> game, bool expanded) {
        ControllerOf(game)->RecordEvent(ActionRecord::ForSwitch(expanded));
    };
    // The world's framing follows the game's zoom schedule (t below 0: now).
    g_GameControllerHooks.ZoomAt = [](Ref<quarn::Object> game, float t) {
        Ref<GameController> controller = ControllerOf(game);
        return controller->GetScheduledZoom(t < 0.0f ? controller->GetWorld()->GetClock()->GetTime() : t);
    };
    // The game keeps no fixed-aspect switch: it frames the whole stage.
    g_GameControllerHooks.IsFixedAspect = [](Ref<quarn::Object> game) {
        ControllerOf(game);
        return false;
    };
    // The stations' switches, reports and records.
    g_GameControllerHooks.IsGamePaused = [](Ref<quarn::Object> game) { return ControllerOf(game)->IsPaused(); };
    g_GameControllerHooks.GetStationPreviewTime = [](Ref<quarn::Object> game) {
        return ControllerOf(game)->GetStationPreviewTime();
    };
    g_GameControllerHooks.GetStationSwitchValue = [](Ref<quarn::Object> game) {
        return ControllerOf(game)->GetStationSwitchValue();
    };
    g_GameControllerHooks.IsStationSwitchOff = [](Ref<quarn::Object> game) {
        return ControllerOf(game)->IsStationSwitchOff();
    };
    g_GameControllerHooks.IsSpawningSwitchOn = [](Ref<quarn::Object> game) {
        return ControllerOf(game)->GetStationSwitchB();
    };
    g_GameControllerHooks.ReportStation = [](Ref<quarn::Object> game, Ref<Station> station) {
        Ref<GameController> controller = ControllerOf(game);
        if (controller->trace && station)
            controller->trace->OverflowStarted(station, controller->GetWorld()->GetClock()->GetTime());
        controller->ReportStation(station);
    };
    // A spawned passenger is recorded in the game's action log.
    g_GameControllerHooks.RecordPeepSpawned = [](Ref<quarn::Object> game, std::int32_t symbol, Ref<Station> station) {
        Ref<GameController> controller = ControllerOf(game);
        if (station)
            controller->RecordEvent(ActionRecord::ForPassengerSpawned(symbol, station->GetId()));
    };
    // A crowded queue shows its urgent look once the game clock runs with
    // the music.
    g_GameControllerHooks.AllowsUrgentLook = [](Ref<quarn::Object> game) {
        return ControllerOf(game)->IsClockRunning();
    };
    g_GameControllerHooks.PassengerDelivered = [](Ref<quarn::Object> game) {
        Ref<GameController> controller = ControllerOf(game);
        controller->OnPassengerDelivered();
        if (controller->trace)
            controller->trace->Delivery(controller->GetWorld()->GetClock()->GetTime(), controller->GetScore());
    };
    // A vehicle dragged off its train is placed again by the asset drag.
    g_GameControllerHooks.StartVehicleDrag = [](Ref<quarn::Object> game, std::int32_t kind, std::int32_t,
                                                Ref<Carriage> vehicle, float x,
                                                float y) { ControllerOf(game)->BeginVehicleDrag(kind, vehicle, x, y); };
    // The world's frame: an ended game's world stands (until a Continue
    // plays it on) from the hour its overflow ended it, not only once the
    // game-over panel, opening on a later music step, marks it ended; the
    // overlays that quieten it come with the controller's frame, until then
    // a game is heard. A grant is counted in the tally.
    g_GameControllerHooks.IsGameOver = [](Ref<quarn::Object> game) {
        Ref<GameController> controller = ControllerOf(game);
        return controller->IsGameEnded() || static_cast<bool>(controller->GetGameOverStation());
    };
    g_GameControllerHooks.IsSoundSuppressed = [](Ref<quarn::Object>) { return false; };
    // A grant in play (not the map's start) goes to the action log.
    g_GameControllerHooks.GrantItem = [](Ref<quarn::Object> game, std::int32_t kind, bool fromMap) {
        Ref<GameController> controller = ControllerOf(game);
        controller->GetKindTally()->Increment(kind, fromMap);
        if (!fromMap)
            controller->RecordEvent(ActionRecord::ForResourceGranted(kind));
    };
    // The action log's and the trace's station entries. A world whose game
    // is no controller (a test's stand-in) has nothing to record.
    g_GameControllerHooks.RecordStationAdded = [](Ref<quarn::Object> game, Ref<Station> station) {
        if (Ref<GameController> controller = quarn::As<GameController>(game))
            controller->RecordEvent(
                ActionRecord::ForStationAdded(station->GetShape(), station->GetPosition(), station->GetAppearOrder()));
    };
    g_GameControllerHooks.StationAppeared = [](Ref<quarn::Object> game, Ref<Station> station) {
        if (Ref<GameController> controller = quarn::As<GameController>(game))
            if (controller->trace)
                controller->trace->StationAppeared(controller->GetWorld(), station);
    };
    g_GameControllerHooks.RecordShapeChanged = [](Ref<quarn::Object> game, Ref<Station> station, std::int32_t shape) {
        if (Ref<GameController> controller = quarn::As<GameController>(game))
            controller->RecordEvent(ActionRecord::ForShapeChanged(station->GetId(), shape));
    };
    return true;
}();
}  // namespace

// ---- WorldRootContainer ----

void WorldRootContainer::Detach(bool delayed)
{
    Ref<OmbraEngine::QuarnBehaviour> application =
        delayed ? quarn::Cast<OmbraEngine::QuarnBehaviour>(AppMain::GetInstance()) : nullptr;
    if (!application)
    {
        RemoveFromContainer();
        return;
    }
    application->StartCoroutine(DetachLater(Ref<WorldRootContainer>(this)));
}

Ref<quarn::Enumerator> WorldRootContainer::DetachLater(Ref<WorldRootContainer> root)
{
    co_yield quarn::New<OmbraEngine::WaitForSeconds>(kDetachDelay);
    root->RemoveFromContainer();
}

// ---- New game ----

GameController::GameController(std::int32_t mode, Ref<quarn::Object> runner, Ref<WorldController> gameWorld,
                               Ref<SeededRandom> source, bool challenge, Ref<quarn::Object> log)
{
    SetUpFields();
    ClearAchievementFlags();
    SetUpChallenge(challenge);
    SetUpRandom(source, gameWorld);
    LogMapScreen(gameWorld);
    CreateRootAndTally(gameWorld);
    SetUpModes(mode, challenge);
    AttachWorld(gameWorld);
    SetUpHud();
    hintController = quarn::New<HintController>(Ref<GameController>(this));
    // The steps before the script's first wait take effect before the first
    // frame.
    script = quarn::Cast<ScriptRunner>(runner);
    RunScript();
    StartZoomSchedule();
    PlaceInitialStations();
    SnapshotDailyStats();
    CreateScoreCounter();
    TakeClockMarks();
    CreateControllers();
    SubscribeToMusic();
    FillRecordTables();
    expectedHour = static_cast<std::int32_t>(std::lround(world->GetClock()->GetHourOfDay()));
    AddFirstSnapshot();
    // Last: the world's start is the same in a replay built from the same
    // seed, so it is not recorded.
    replayLog = quarn::Cast<ReplayLog>(log);
}

void GameController::SetUpFields()
{
    timeStep = quarn::New<TimeStep>();
    panels = quarn::New<PanelList>();
    activePanel = -1;
    pendingPanel = -1;
    hourCounter = -1;
    zoom = quarn::New<ElasticRange>(0.0f, 1.0f, 0.5f);
    zoom->set_Value(0.0f);
    zoomStart = zoomEnd = zoomStartTime = zoomEndTime = -1.0f;
    rewardThresholds = quarn::New<IntList>();
    stationSwitchA = true;
    clockStartGate = quarn::New<MusicSyncGate>();
    audioStepTimes = quarn::New<TimeList>();
    audioStepValues = quarn::New<IntList>();
    expectedHour = -1;
    targetTimeScale = TimeScale::get_Normal();
    dailyStats = quarn::New<DailyStats>();
    networkMinima = RecordTable::New(kRecordRows);
    networkMaxima = RecordTable::New(kRecordRows);
    activeTouches = quarn::New<IntList>();
    lastTouchPosition = Vector2();
    lastTapDuration = -1.0f;
    lastTapEnd = -1.0f;
    panX = quarn::New<ElasticRange>(0.0f, 0.0f, 150.0f);
    panY = quarn::New<ElasticRange>(0.0f, 0.0f, 150.0f);
    speedMultiplier = 1.0f;
    if (GameInvariants::IsEnabledByEnvironment())
        invariants = quarn::New<GameInvariants>();
}

void GameController::SetUpChallenge(bool challenge)
{
    isChallenge = challenge;
    challengeEntry = nullptr;
    challengeId = -1;
    if (!challenge)
        return;
    // The day's board and its end, which names the day the game belongs to.
    Ref<RemoteFetch> fetch = RemoteFetch::GetInstance();
    challengeEntry = fetch->GetTodayEntry();
    challengeId = static_cast<std::int32_t>(fetch->GetEndTime());
}

void GameController::SetUpRandom(Ref<SeededRandom> source, const Ref<WorldController>& gameWorld)
{
    // One source per game: the world's unless one is given, and then the
    // world draws from it too.
    random = source ? source : gameWorld->random;
    if (!random)
        random = quarn::New<SeededRandom>();
    gameWorld->random = random;
    // The replay log comes with action recording.
}

void GameController::LogMapScreen(const Ref<WorldController>& gameWorld)
{
    if (AnalyticsLog::instance)
        AnalyticsLog::LogScreen(gameWorld->GetMap()->GetId());
}

void GameController::CreateRootAndTally(const Ref<WorldController>& gameWorld)
{
    worldRoot = quarn::New<WorldRootContainer>();
    kindTally = quarn::New<KindTally>(Ref<GameController>(this));
    networkHistory = quarn::New<NetworkHistory>(gameWorld->GetMap());
}

void GameController::SetUpModes(std::int32_t mode, bool challenge)
{
    gameMode = mode;
    restartGameMode = challenge ? ProfileStore::GetInstance()->GetMode() : mode;
}

void GameController::AttachWorld(Ref<WorldController> gameWorld)
{
    world = gameWorld;
    world->SetGame(Ref<quarn::Object>(this));
    world->GetView()->AttachTo(worldRoot);
    // The world's start: the map's starting assets into the tally. The
    // replay log that would keep the music's weights off comes with action
    // recording.
    world->RestoreInventory(nullptr);
    world->CreateLineWeights(nullptr);
}

void GameController::SetUpHud()
{
    if (SceneFramework::Touches)
    {
        hud = quarn::New<HudScreen>(Ref<quarn::Object>(this));
        hud->EnsureCounter();
        CreatePauseOverlay();
    }
    hudIntroPending = true;
    hudIntroFlag = false;
    zoomScheduleEnabled = true;
    spawningEnabled = true;
    stationSwitchB = true;
}

void GameController::StartZoomSchedule()
{
    // A script that fixed the zoom keeps it, and keeps a schedule it set
    // since.
    if (!zoomScheduleEnabled)
        return;
    Ref<MapDefinition> map = world->GetMap();
    zoomScheduleDone = false;
    zoom->set_Min(map->GetStartZoom());
    zoom->set_Value(map->GetStartZoom());
    zoom->set_Max(map->GetStartZoomRange().y);
    ScheduleZoom(map->GetEndZoom(), static_cast<float>(map->GetZoomDays()) * DeliveryStats::kDayLength,
                 static_cast<float>(map->GetZoomStartDay()) * DeliveryStats::kDayLength, map->GetZoomCurveA(),
                 map->GetZoomCurveB());
}

// The map's preset stations, then the spawner's schedule of the rest: a game
// that skipped this opened on an empty map that never gained a station. A
// world that comes with stations (rebuilt from a record, or given its own by
// whoever prepared it) keeps them and is not given the presets a second
// time. No replay log records yet, so nothing else asks to skip them.
void GameController::PlaceInitialStations()
{
    if (world->stations->Count() == 0)
        world->SpawnPresetStations(false, 0);
}

void GameController::AddFirstSnapshot()
{
    if (world->CountVisibleStations() > 0)
        networkHistory->AddSnapshot(world, world->GetClock()->GetTime());
}

void GameController::CreateScoreCounter()
{
    scoreCounter = quarn::New<DeliveryStats>(world->GetClock(), nullptr);
    // The HUD's refresh comes with the HUD.
}

void GameController::TakeClockMarks()
{
    Ref<GameClock> clock = world->GetClock();
    hourCounter = static_cast<std::int32_t>(std::floor(clock->GetTotalHoursAt(0.0f)));
    lastDay = clock->GetDay();
    lastWeek = clock->GetWeek();
}

void GameController::CreateControllers()
{
    lineEditor = quarn::New<LineEditController>(Ref<quarn::Object>(this));
    assetDrag = quarn::New<AssetDragController>(Ref<GameController>(this));
    BuildPanels();
    stationReport = quarn::New<CrowdingSurge>(Ref<quarn::Object>(this));
}

void GameController::SubscribeToMusic()
{
    // The debug views are made the first time they show (they draw on the
    // stage); those made already take the new world.
    if (StationDebugOverlay::instance)
        StationDebugOverlay::instance->SetWorld(world);
    if (NetworkDebugOverlay::instance)
        NetworkDebugOverlay::instance->SetWorld(world);
    Ref<GameController> self(this);
    stepCallback = StepCallback::FromCallable(
        [self](std::int32_t stepInBar, std::int32_t step, double time) { self->OnAudioStep(stepInBar, step, time); });
    Director()->add_Step(stepCallback);
}

void GameController::FillRecordTables()
{
    rewardThresholds->Clear();
    for (std::int32_t threshold : kRewardThresholds)
        rewardThresholds->Add(threshold);
    for (std::int32_t row = 0; row < kRecordRows; ++row)
    {
        Ref<RecordRow> maxima = RecordRow::New(kRecordCells);
        Ref<RecordRow> minima = RecordRow::New(kRecordCells);
        for (std::int32_t cell = 0; cell < kRecordCells; ++cell)
            (*minima)[cell] = std::numeric_limits<std::int32_t>::max();
        (*networkMaxima)[row] = maxima;
        (*networkMinima)[row] = minima;
    }
}

// ---- Restart and teardown ----

void GameController::Restart()
{
    SetGameMode(restartGameMode);
    ResetMusicLock(MusicSyncGate::kCatchingUp);
    gameOverStation = nullptr;
    pendingPress = nullptr;
    SwitchToRestartMap();
    // Panels are told of the restart when they land.
    world->Reset();
    networkHistory->Restart(world->GetMap());
    kindTally->Reset();
    world->RestoreInventory(nullptr);
    viewSettling = gestureMoved = panGesture = pinching = edgePanning = false;
    zoom->Stop();
    panX->Stop();
    panY->Stop();
    StartZoomSchedule();
    if (hud)
        hud->Reset(world->GetClock());
    hudIntroPending = true;
    hudIntroFlag = false;
    scriptedRewardChoices = nullptr;
    PlaceInitialStations();
    dailyStats->Restart();
    statsDay = 0;
    playTime = 0.0f;
    SnapshotDailyStats();
    ResetGameState();
    AddFirstSnapshot();
    // The script starts over once the game's switches are back at their
    // start, so its first steps set them again.
    if (script)
    {
        script->Reset();
        RunScript();
    }
    expectedHour = static_cast<std::int32_t>(std::lround(world->GetClock()->GetHourOfDay())) + 1;
    Director()->PostEvent(
        GameEvent::Create(kRestartEventKind, world->GetClock(), nullptr, Director()->GetDspTime(), 0.5f, 1.0f));
}

void GameController::ResetMusicLock(std::int32_t nextGateState)
{
    audioStepTimes->Clear();
    audioStepValues->Clear();
    speedMultiplier = 1.0f;
    clockStartGate->Reset(nextGateState);
    targetTimeScale = TimeScale::get_Normal();
    Director()->SetTimeScale(targetTimeScale);
}

bool GameController::SwitchToRestartMap()
{
    Ref<MapDefinition> map = restartMapId ? MapCatalog::GetInstance()->FindById(restartMapId) : nullptr;
    if (!map)
        return false;
    // The HUD's own parts are shown again when the HUD lands; the script of
    // the restart comes with scripted games (none until then).
    zoomScheduleEnabled = spawningEnabled = stationSwitchB = stationSwitchA = true;
    // The debug views' marks show the old world: they go with it, and the
    // views are handed the new one.
    SetNetworkView(false);
    SetOverlayB(false);
    world->Destroy();
    // The new world draws from the game's one source.
    world = quarn::New<WorldController>(map, random, 0, false);
    world->SetGame(Ref<quarn::Object>(this));
    world->GetView()->AttachTo(worldRoot);
    // A game on screen keeps its view's transform on the stage; one not on
    // a stage yet moves it there when its screen shows it.
    if (worldRoot->get_Stage())
        world->GetView()->SetStageTransform(true);
    world->CreateLineWeights(nullptr);
    if (NetworkDebugOverlay::instance)
        NetworkDebugOverlay::instance->SetWorld(world);
    if (StationDebugOverlay::instance)
        StationDebugOverlay::instance->SetWorld(world);
    // The panels in the game's view move into the new one; the asset drag
    // icon and the HUD hear of the new world when they land.
    for (const Ref<quarn::Object>& panel : *panels)
        if (Ref<ViewAnchoredPanel> anchored = quarn::As<ViewAnchoredPanel>(panel))
            anchored->Rebind();
    return true;
}

void GameController::ResetGameState()
{
    TakeClockMarks();
    hintController->ResetTimers();
    rewardThresholdIndex = 0;
    rewardsAvailable = 0;
    scoreCounter->Reset();
    gameEnded = false;
    stationSwitchA = true;
    FillRecordTables();
    ClearAchievementFlags();
}

void GameController::Leave()
{
    ReleaseWorld();
    // A game left is over: the record it saved when it last paused goes.
    if (ProfileStore::HasInstance() && ProfileStore::GetInstance()->GetSavedGame())
        ProfileStore::GetInstance()->DeleteSavedGame();
    worldRoot->Detach(true);
    CloseHud();
    if (replayLog)
        replayLog->Close();
    // The panels are closed when they land.
}

void GameController::ReleaseWorld()
{
    if (stepCallback)
        Director()->remove_Step(stepCallback);
    stepCallback = nullptr;
    // The debug views' marks stand on the stage's debug layers, not in the
    // world: they go with the game rather than stay over the next screen.
    SetOverlayB(false);
    SetNetworkView(false);
    if (StationDebugOverlay::instance)
        StationDebugOverlay::instance->SetWorld(nullptr);
    if (NetworkDebugOverlay::instance)
        NetworkDebugOverlay::instance->SetWorld(nullptr);
    if (hintController)
        hintController->ClearAll();
    if (world)
    {
        world->Destroy();
        world->SetGame(nullptr);
    }
    world = nullptr;
    if (networkHistory)
        networkHistory->Clear();
    networkHistory = nullptr;
}

// ---- Modes and panels ----

void GameController::SetGameMode(std::int32_t mode)
{
    if (mode == gameMode)
        return;
    const std::int32_t old = gameMode;
    gameMode = mode;
    // The world hears of mode 2 coming or going with the world's mode
    // switch.
    Ref<GameClock> clock = world->GetClock();
    if (mode == kModeRate && old != kModeRate)
        rewardThresholdIndex = clock->GetWeek();
    const float now = clock->GetTime();
    for (std::int32_t i = 0; i < world->CountVisibleStations(); ++i)
    {
        Ref<Station> station = world->GetVisibleStation(i);
        station->SetControllerFlag(true);
        for (std::int32_t n = 0; n < station->GetWaitingCount(); ++n)
            station->GetPeepAt(n)->RestartWait(now);
    }
    // The HUD takes the read-out of the new mode (mode 1's badge, the
    // others' counter); the panels hear of the change when they land.
    if (hud)
    {
        hud->EnsureCounter();
        ShowScoreOnHud();
    }
}

void GameController::BuildPanels()
{
    if (!panels)
        panels = quarn::New<PanelList>();
    panels->Clear();
    // Every slot's panel comes with its own class: the
    // picture and share panels; the statistics panel (5) is built
    // only off mobile builds (this build leaves it null), and 6 and 8
    // belong to other builds.
    for (std::int32_t slot = 0; slot < kPanelCount; ++slot)
        panels->Add(nullptr);
    // Panels are drawn on the application's stage: a headless game (no
    // stage layers) keeps every slot empty.
    Ref<AppMain> app = AppMain::GetInstance();
    if (!app || !app->GetStageLayers())
        return;
    (*panels)[kMenuPanel] = quarn::New<InGameMenu>(Ref<GameController>(this));
    (*panels)[kGameOverPanel] = quarn::New<GameOverPanel>(Ref<GameController>(this));
    (*panels)[kHistoryPanel] = quarn::New<HistoryPanel>(Ref<GameController>(this));
    (*panels)[kRewardPanel] = quarn::New<RewardPanel>(Ref<GameController>(this));
    (*panels)[kPicturePanel] = quarn::New<SnapshotPanel>(Ref<GameController>(this));
    if constexpr (!AppMain::IsMobileBuild())
        (*panels)[kStatsPanel] = quarn::New<StatsPanel>(Ref<GameController>(this));
}

// ---- Zoom schedule ----

void GameController::ScheduleZoom(float endZoom, float duration, float delay, float exponentA, float exponentB)
{
    zoomScheduleDone = false;
    zoomStartTime = world->GetClock()->GetTime() + delay;
    zoomEndTime = zoomStartTime + duration;
    zoomStart = zoom->get_Min();
    zoomEnd = endZoom;
    zoomExponentA = exponentA;
    zoomExponentB = exponentB;
    world->SetZoom(zoomStart);
}

float GameController::GetScheduledZoom(float t)
{
    const float span = zoomEndTime - zoomStartTime;
    if (span <= 0.0f)
        return zoomEnd;
    const float c = std::clamp((t - zoomStartTime) / span, 0.0f, 1.0f);
    const float e = -0.5f * (zoomEnd - zoomStart);
    constexpr float kPi = 3.1415927f;
    const float f = std::cos(std::pow(c, zoomExponentA) * kPi);
    const float g = std::cos(std::pow(c, zoomExponentB) * kPi);
    const float w = std::min(c / 0.1f, 1.0f);
    return (zoomStart + e * (f - 1.0f)) * (1.0f - w) + w * (zoomStart + e * (g - 1.0f));
}

// ---- Passengers ----

void GameController::ReportStation(Ref<Station> station)
{
    if (gameEnded)
        return;
    stationReport->Trigger(station);
}

void GameController::QuarnDescribe(quarn::ClassBuilder<GameController>& quarnBuilder)
{
    QUARN_IMPLEMENTS(SlotTouchTarget);
    QUARN_IMPLEMENTS(MultiTouchTarget);
    QUARN_FIELD(timeStep);
    QUARN_FIELD(world);
    QUARN_FIELD(gameMode);
    QUARN_FIELD(restartGameMode);
    QUARN_FIELD(isChallenge);
    QUARN_FIELD(challengeId);
    QUARN_FIELD(challengeEntry);
    QUARN_FIELD(random);
    QUARN_FIELD(lastDay);
    QUARN_FIELD(lastWeek);
    QUARN_FIELD(worldRoot);
    QUARN_FIELD(lineEditor);
    QUARN_FIELD(pressedElement);
    QUARN_FIELD(hoverElement);
    QUARN_FIELD(tapElement);
    QUARN_FIELD(tapTimer);
    QUARN_FIELD(kindTally);
    QUARN_FIELD(panels);
    QUARN_FIELD(activePanel);
    QUARN_FIELD(pendingPanel);
    QUARN_FIELD(hudIntroPending);
    QUARN_FIELD(hudIntroFlag);
    QUARN_FIELD(hourCounter);
    QUARN_FIELD(rewardsAvailable);
    QUARN_FIELD(scriptedRewardChoices);
    QUARN_FIELD(stationReport);
    QUARN_FIELD(zoom);
    QUARN_FIELD(zoomScheduleDone);
    QUARN_FIELD(zoomStart);
    QUARN_FIELD(zoomEnd);
    QUARN_FIELD(zoomStartTime);
    QUARN_FIELD(zoomEndTime);
    QUARN_FIELD(zoomExponentA);
    QUARN_FIELD(zoomExponentB);
    QUARN_FIELD(scoreCounter);
    QUARN_FIELD(rewardThresholds);
    QUARN_FIELD(rewardThresholdIndex);
    QUARN_FIELD(gameEnded);
    QUARN_FIELD(gameOverStation);
    QUARN_FIELD(stationSwitchA);
    QUARN_FIELD(menuOpen);
    QUARN_FIELD(paused);
    QUARN_FIELD(hourSyncStarted);
    QUARN_FIELD(overlayAShown);
    QUARN_FIELD(overlayBShown);
    QUARN_FIELD(networkViewShown);
    QUARN_FIELD(clockStartGate);
    QUARN_FIELD(audioStepTimes);
    QUARN_FIELD(audioStepValues);
    QUARN_FIELD(expectedHour);
    QUARN_FIELD(targetTimeScale);
    QUARN_FIELD(dailyStats);
    QUARN_FIELD(statsDay);
    QUARN_FIELD(playTime);
    QUARN_FIELD(networkMinima);
    QUARN_FIELD(networkMaxima);
    QUARN_FIELD(activeTouches);
    QUARN_FIELD(lastTouchPosition);
    QUARN_FIELD(pressStation);
    QUARN_FIELD(pendingPress);
    QUARN_FIELD(pressTravel);
    QUARN_FIELD(pressPosition);
    QUARN_FIELD(lastPressPosition);
    QUARN_FIELD(viewBounds);
    QUARN_FIELD(viewSettling);
    QUARN_FIELD(gestureMoved);
    QUARN_FIELD(panGesture);
    QUARN_FIELD(pinching);
    QUARN_FIELD(edgePanning);
    QUARN_FIELD(gestureStartTime);
    QUARN_FIELD(lastTapDuration);
    QUARN_FIELD(lastTapEnd);
    QUARN_FIELD(panX);
    QUARN_FIELD(panY);
    QUARN_FIELD(pinchStartDistance);
    QUARN_FIELD(pinchStartMidpoint);
    QUARN_FIELD(pinchStartPan);
    QUARN_FIELD(pinchStartZoom);
    QUARN_FIELD(pinchStartZoomShown);
    QUARN_FIELD(networkHistory);
    QUARN_FIELD(referenceNetworkFound);
    QUARN_FIELD(restartMapId);
    QUARN_FIELD(restartScriptId);
    QUARN_FIELD(speedMultiplier);
    QUARN_FIELD(edgePanStrength);
    QUARN_FIELD(edgePanDirection);
    QUARN_FIELD(edgePanTouch);
    QUARN_FIELD(resumeAfterMenu);
    QUARN_FIELD(touchOffsetOn);
    QUARN_FIELD(assetDrag);
    QUARN_FIELD(hintController);
    QUARN_FIELD(edgePanArmed);
    QUARN_FIELD(zoomScheduleEnabled);
    QUARN_FIELD(spawningEnabled);
    QUARN_FIELD(stationSwitchB);
    QUARN_FIELD(stepCallback);
    QUARN_FIELD(script);
    QUARN_FIELD(invariants);
    QUARN_FIELD(replayLog);
    QUARN_FIELD(trace);
    QUARN_FIELD(hud);
    QUARN_FIELD(pauseOverlay);
    QUARN_METHOD(GetHud);
    QUARN_METHOD(LateUpdate);
    QUARN_METHOD(ApplyTheme);
    QUARN_METHOD(OnProfileChanged);
    QUARN_METHOD(CloseHud);
    QUARN_METHOD(ResetZoomRange);
    QUARN_METHOD(Restart);
    QUARN_METHOD(Leave);
    QUARN_METHOD(SetGameMode);
    QUARN_METHOD(BuildPanels);
    QUARN_METHOD(Update);
    QUARN_METHOD(OnAudioStep);
    QUARN_METHOD(ProcessHours);
    QUARN_METHOD(GetTargetTimeScale);
    QUARN_METHOD(SetTargetTimeScale);
    QUARN_METHOD(IsClockStarted);
    QUARN_METHOD(IsClockRunning);
    QUARN_METHOD(OnClockStarted);
    QUARN_METHOD(ScheduleZoom);
    QUARN_METHOD(GetScheduledZoom);
    QUARN_METHOD(OnPassengerDelivered);
    QUARN_METHOD(ReportStation);
    QUARN_METHOD(GetWorld);
    QUARN_METHOD(GetKindTally);
    QUARN_METHOD(GetRandom);
    QUARN_METHOD(GetLineEditor);
    QUARN_METHOD(GetWorldRoot);
    QUARN_METHOD(GetScoreCounter);
    QUARN_METHOD(IsChallenge);
    QUARN_METHOD(IsNotChallenge);
    QUARN_METHOD(SetChallenge);
    QUARN_METHOD(GetGameMode);
    QUARN_METHOD(IsModeOne);
    QUARN_METHOD(IsNotModeOne);
    QUARN_METHOD(IsNotModeTwo);
    QUARN_METHOD(IsPaused);
    QUARN_METHOD(IsMenuOpen);
    QUARN_METHOD(IsGameEnded);
    QUARN_METHOD(GetGameOverStation);
    QUARN_METHOD(GetActivePanel);
    QUARN_METHOD(HasPendingPanel);
    QUARN_METHOD(IsBlockedByPanel);
    QUARN_METHOD(IsNotRecording);
    QUARN_METHOD(GetRewardsAvailable);
    QUARN_METHOD(SetRewardsAvailable);
    QUARN_METHOD(GetScriptedRewardChoices);
    QUARN_METHOD(SetScriptedRewardChoices);
    QUARN_METHOD(IsZoomScheduleEnabled);
    QUARN_METHOD(SetZoomScheduleEnabled);
    QUARN_METHOD(IsSpawningEnabled);
    QUARN_METHOD(SetSpawningEnabled);
    QUARN_METHOD(IsSpawningOn);
    QUARN_METHOD(GetStationSwitchB);
    QUARN_METHOD(SetStationSwitchB);
    QUARN_METHOD(GetZoomEndTime);
    QUARN_METHOD(GetLastWeek);
    QUARN_METHOD(AlwaysFalse);
    QUARN_METHOD(GetStationPreviewTime);
    QUARN_METHOD(GetModeRate);
    QUARN_METHOD(IsStationSwitchOff);
    QUARN_METHOD(GetStationSwitchValue);
    QUARN_METHOD(IsPlainGame);
    QUARN_METHOD(GetIdForType);
    QUARN_METHOD(GetScore);
    QUARN_METHOD(GetNextThreshold);
    QUARN_METHOD(GetPreviousThreshold);
    QUARN_METHOD(GetThresholdsLeft);
    QUARN_METHOD(GrantThresholdReward);
    QUARN_METHOD(ApplyOverflowGraceToAll);
    QUARN_METHOD(SetPaused);
    QUARN_METHOD(PauseForMenu);
    QUARN_METHOD(ResumeAfterMenu);
    QUARN_METHOD(SetMenuOpen);
    QUARN_METHOD(RestorePlayState);
    QUARN_METHOD(SetOverlayA);
    QUARN_METHOD(SetOverlayB);
    QUARN_METHOD(HighlightLineButton);
    QUARN_METHOD(UnhighlightLineButton);
    QUARN_METHOD(IsOverlayAShown);
    QUARN_METHOD(IsOverlayBShown);
    QUARN_METHOD(SetNetworkView);
    QUARN_METHOD(IsNetworkViewShown);
    QUARN_METHOD(ToggleDebugViews);
    QUARN_METHOD(HandleDebugViewKeys);
    QUARN_METHOD(SetGameEnded);
    QUARN_METHOD(SubmitResult);
    QUARN_METHOD(SubmitChallengeResult);
    QUARN_METHOD(RecordAllNetworkStats);
    QUARN_METHOD(RecordNetworkStat);
    QUARN_METHOD(CheckAchievements);
    QUARN_METHOD(MatchesReferenceNetwork);
    QUARN_METHOD(NoteStation);
    QUARN_METHOD(BeginViewGesture);
    QUARN_METHOD(UpdatePinch);
    QUARN_METHOD(EndViewGesture);
    QUARN_METHOD(BeginPinch);
    QUARN_METHOD(UpdateViewBounds);
    QUARN_METHOD(StopViewMotion);
    QUARN_METHOD(GetZoomMin);
    QUARN_METHOD(GetZoomValue);
    QUARN_METHOD(GetUiScaleOffset);
    QUARN_METHOD(SlotTouchBegan);
    QUARN_METHOD(SlotTouchMoved);
    QUARN_METHOD(SlotTouchEnded);
    QUARN_METHOD(SlotTouchCanceled);
    QUARN_METHOD(ReceiveTouches);
    QUARN_METHOD(OnTouchBegan);
    QUARN_METHOD(OnTouchMoved);
    QUARN_METHOD(OnTouchEnded);
    QUARN_METHOD(OnTouchCancelled);
    QUARN_METHOD(OnTouchesChanged);
    QUARN_METHOD(PressMap);
    QUARN_METHOD(DragMap);
    QUARN_METHOD(ReleaseMap);
    QUARN_METHOD(CancelPress);
    QUARN_METHOD(PickElement);
    QUARN_METHOD(BeginElementDrag);
    QUARN_METHOD(IsTouchOffsetActive);
    QUARN_METHOD(SetTouchOffset);
    QUARN_METHOD(GetTouchOffset);
    QUARN_METHOD(SetActiveMode);
    QUARN_METHOD(SetAllPanelsVisible);
}

}  // namespace Game

QUARN_DEFINE(Game::WorldRootContainer);
QUARN_DEFINE(Game::GameController);
