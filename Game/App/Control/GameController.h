#pragma once
// GameController: the game in progress, one per played game. It owns the
// game's world, the kind tally, the line editor, the interaction panels by
// fixed index, the camera's zoom state, the lock of game time to the music,
// the delivery statistics and the reward bookkeeping; every other object of
// a game reaches the others through it (the world holds it as its game).
//
// Sections: fields; the two constructors (each a list of named private
// steps, run in order; the resume and the saved-game record in
// GameControllerResume.cpp); restart and teardown; modes; the frame
// (GameControllerFrame.cpp: Update, the audio step queue, the hours, the
// speed); the accessor table; the hooks the model, widgets and HUD reach the
// game through (installed in GameController.cpp while the library loads).
//
// Contract:
// - The new-game constructor takes a prepared world (built on the chosen map
//   with `random`, or with none): the controller's source is the world's, so
//   every draw of a game comes from one seeded source. The world's start
//   is the game's: the map's starting assets granted (RestoreInventory),
//   its presets placed and its stations planned (SpawnPresetStations).
// - Restart resets the same world (WorldController::Reset), or, with a
//   restart map the catalogue knows, destroys it and plays a new world on
//   that map from the game's source; Leave destroys the world and deletes
//   the profile store's saved game (the game is over).
// - A resumed game draws from a source seeded by the record's game time:
//   one record always resumes into the same game; the record keeps no
//   state of the source the saved game drew from.
// - The controller subscribes OnAudioStep to the sound director instance
//   when it is built and unsubscribes in Leave; a controller that is never
//   left keeps hearing steps.
// - Update is the one per-frame entry; `replay` frames carry the recorded
//   game delta. Speed changes (SetTargetTimeScale) take effect exactly on a
//   music step, and the game delta is scaled (0.67-1.5) so one game hour
//   lasts one step.
// - Panels: nine slots by fixed index; a slot of a panel this build lacks,
//   or whose class has not landed, is null and keeps its index.
// - The replay log is a part the game gains with its class; until then
//   every step that would call it is skipped. The HUD is made with the
//   game where a scene framework runs (GameControllerHud.cpp); CanSave is
//   false once the game has ended.
// Main thread only.

#include <array>
#include <cstdint>

#include "Game/App/Control/ActionRecord.h"
#include "Game/App/Control/AssetDragController.h"
#include "Game/App/Control/GameInvariants.h"
#include "Game/App/Control/KindTally.h"
#include "Game/App/Control/NetworkHistory.h"
#include "Game/App/Hints/HintController.h"
#include "Game/Audio/MusicSyncGate.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Foundation/SeededRandom.h"
#include "Game/Foundation/TimeStep.h"
#include "Game/Hud/KindButton.h"
#include "Game/Network/Editor/LineEditController.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Input/TouchManager.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/Services/Gameplay/CrowdingSurge.h"
#include "Game/Services/Gameplay/DeliveryStats.h"
#include "Game/Services/Gameplay/ScriptSequence.h"
#include "Game/Services/SavedGame.h"
#include "Game/Simulation/Stats/DailyStats.h"
#include "Game/UI/Screens/ElasticRange.h"
#include "Game/UI/Screens/InGame/HudScreen.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/ValueTypes.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class Leaderboard;
class NetworkRecord;
class PauseOverlay;
class ReplayLog;
class GameTrace;

// The root node of a game's world drawing, attached to the map view.
class WorldRootContainer final : public SceneContainer
{
public:
    // How long a delayed detach waits, so a screen transition still shows
    // the world.
    static constexpr float kDetachDelay = 0.45f;

    WorldRootContainer() = default;

    // Takes the node out of its parent: at once, or with `delayed` after
    // kDetachDelay seconds on the application controller (at once when
    // there is none to wait on).
    void Detach(bool delayed);

    QUARN_CLASS("Game", WorldRootContainer, SceneContainer) { QUARN_METHOD(Detach); }

private:
    static quarn::Ref<quarn::Enumerator> DetachLater(quarn::Ref<WorldRootContainer> root);
};

// What the reward-choice panel tells a save taken while it is open: how
// many assets of a kind it has put into the tally that the player has not
// confirmed yet (the save leaves them out).
class UnconfirmedRewards
{
public:
    virtual std::int32_t CountUnconfirmed(std::int32_t kind) = 0;

protected:
    ~UnconfirmedRewards() = default;
};

class GameController final : public quarn::Object, public SlotTouchTarget, public MultiTouchTarget
{
public:
    using Vector2 = OmbraEngine::Vector2;
    using Rect = OmbraEngine::Rect;
    using PanelList = quarn::List<quarn::Ref<quarn::Object>>;
    using IntList = quarn::List<std::int32_t>;
    using TimeList = quarn::List<double>;
    using RecordRow = quarn::Array<std::int32_t>;
    using RecordTable = quarn::Array<quarn::Ref<RecordRow>>;

    // ---- Modes ----
    static constexpr std::int32_t kModeNormal = 0;
    static constexpr std::int32_t kModeRate = 1;
    static constexpr std::int32_t kModePreview = 2;

    // ---- Panel slots ----
    static constexpr std::int32_t kPanelCount = 9;
    static constexpr std::int32_t kMenuPanel = 0;
    static constexpr std::int32_t kGameOverPanel = 1;
    static constexpr std::int32_t kRewardPanel = 2;
    static constexpr std::int32_t kPicturePanel = 3;
    static constexpr std::int32_t kHistoryPanel = 4;
    static constexpr std::int32_t kStatsPanel = 5;
    static constexpr std::int32_t kOtherBuildPanel = 6;
    static constexpr std::int32_t kSharePanel = 7;
    static constexpr std::int32_t kEffectPanel = 8;

    // ---- Tuning ----
    // A game hour in game time; a day is 24 of them (20 units).
    static constexpr float kHourLength = 0.8333333f;
    static constexpr std::int32_t kHoursPerWeek = 168;
    // How early a coming station shows its disc: a whole day in mode 2.
    static constexpr float kPreviewTime = 1.333f;
    static constexpr float kPreviewTimeModeTwo = 20.0f;
    // The grace beyond a station's capacity in mode 1.
    static constexpr std::int32_t kModeOneStationSwitchValue = 2;
    // The hour synchronisation: the dead band, the multiplier's range and
    // the lead beyond which the first correction after a resume waits a
    // step instead of racing.
    static constexpr float kHourTolerance = 0.1f;
    static constexpr float kMinSpeedMultiplier = 0.67f;
    static constexpr float kMaxSpeedMultiplier = 1.5f;
    static constexpr float kHoldBackLead = 0.7f;
    // The network record table: 7 rows of 5 cells.
    static constexpr std::int32_t kRecordRows = 7;
    static constexpr std::int32_t kRecordCells = 5;
    // Mode 1's rewards: a reward each time the daily delivery rate (rounded
    // up) reaches the next of these, in order.
    static constexpr std::array<std::int32_t, 21> kRewardThresholds = {
        10, 15, 20, 25, 30, 35, 40, 45, 50, 60, 70, 80, 90, 100, 115, 130, 145, 160, 180, 200, 225,
    };
    // Event kinds the controller posts.
    static constexpr std::uint64_t kOverflowEventKind = 0x4000000;
    static constexpr std::uint64_t kRestartEventKind = 0x8000000;
    static constexpr std::uint64_t kRewardOfferEventKind = 0x200000000;
    // Keys of the time control.
    static constexpr std::int32_t kKeyPause = 32;
    static constexpr std::int32_t kKeyFaster = 275;
    static constexpr std::int32_t kKeySlower = 276;

    // Touch timing, seconds.
    static inline float tapMaxDuration = 0.25f;
    static inline float doubleTapInterval = 0.5f;

    // ---- Fields, in declaration order ----
    quarn::Ref<TimeStep> timeStep;
    quarn::Ref<WorldController> world;
    std::int32_t gameMode = kModeNormal;
    std::int32_t restartGameMode = kModeNormal;
    bool isChallenge = false;
    // The challenge's day id (the end of its day, UTC seconds); -1 when the
    // game is no challenge.
    std::int32_t challengeId = -1;
    // Today's board of the weekly challenge; null for a resumed challenge
    // until its end looks it up again.
    quarn::Ref<Leaderboard> challengeEntry;
    quarn::Ref<SeededRandom> random;
    std::int32_t lastDay = 0;
    std::int32_t lastWeek = 0;
    quarn::Ref<WorldRootContainer> worldRoot;
    quarn::Ref<LineEditController> lineEditor;
    quarn::Ref<quarn::Object> pressedElement;
    quarn::Ref<quarn::Object> hoverElement;
    quarn::Ref<quarn::Object> tapElement;
    float tapTimer = 0.0f;
    quarn::Ref<KindTally> kindTally;
    quarn::Ref<PanelList> panels;
    std::int32_t activePanel = -1;
    std::int32_t pendingPanel = -1;
    bool hudIntroPending = true;
    bool hudIntroFlag = false;
    // Whole game hours already processed; -1 until construction ends.
    std::int32_t hourCounter = -1;
    std::int32_t rewardsAvailable = 0;
    quarn::Ref<quarn::List<quarn::Ref<quarn::Object>>> scriptedRewardChoices;
    quarn::Ref<CrowdingSurge> stationReport;
    quarn::Ref<ElasticRange> zoom;
    bool zoomScheduleDone = false;
    float zoomStart = -1.0f;
    float zoomEnd = -1.0f;
    float zoomStartTime = -1.0f;
    // The clock time at which the zoom schedule ends; -1 until one is set.
    float zoomEndTime = -1.0f;
    float zoomExponentA = 0.0f;
    float zoomExponentB = 0.0f;
    quarn::Ref<DeliveryStats> scoreCounter;
    quarn::Ref<IntList> rewardThresholds;
    std::int32_t rewardThresholdIndex = 0;
    bool gameEnded = false;
    quarn::Ref<Station> gameOverStation;
    bool stationSwitchA = true;
    bool menuOpen = false;
    bool paused = false;
    bool hourSyncStarted = false;
    bool overlayAShown = false;
    bool overlayBShown = false;
    bool networkViewShown = false;
    quarn::Ref<MusicSyncGate> clockStartGate;
    quarn::Ref<TimeList> audioStepTimes;
    quarn::Ref<IntList> audioStepValues;
    std::int32_t expectedHour = -1;
    quarn::Ref<TimeScale> targetTimeScale;
    quarn::Ref<DailyStats> dailyStats;
    std::int32_t statsDay = 0;
    float playTime = 0.0f;
    quarn::Ref<RecordTable> networkMinima;
    quarn::Ref<RecordTable> networkMaxima;
    quarn::Ref<IntList> activeTouches;
    Vector2 lastTouchPosition;
    quarn::Ref<Station> pressStation;
    quarn::Ref<quarn::Object> pendingPress;
    float pressTravel = 0.0f;
    Vector2 pressPosition;
    Vector2 lastPressPosition;
    Rect viewBounds;
    bool viewSettling = false;
    bool gestureMoved = false;
    bool panGesture = false;
    bool pinching = false;
    bool edgePanning = false;
    float gestureStartTime = 0.0f;
    float lastTapDuration = -1.0f;
    float lastTapEnd = -1.0f;
    quarn::Ref<ElasticRange> panX;
    quarn::Ref<ElasticRange> panY;
    float pinchStartDistance = 0.0f;
    Vector2 pinchStartMidpoint;
    Vector2 pinchStartPan;
    float pinchStartZoom = 0.0f;
    float pinchStartZoomShown = 0.0f;
    quarn::Ref<NetworkHistory> networkHistory;
    bool referenceNetworkFound = false;
    quarn::Ref<quarn::String> restartMapId;
    quarn::Ref<quarn::String> restartScriptId;
    float speedMultiplier = 1.0f;
    float edgePanStrength = 0.0f;
    Vector2 edgePanDirection;
    Vector2 edgePanTouch;
    bool resumeAfterMenu = false;
    bool touchOffsetOn = false;
    bool edgePanArmed = false;
    bool zoomScheduleEnabled = true;
    // The world's station spawner runs.
    bool spawningEnabled = true;
    bool stationSwitchB = true;
    // The director step callback this controller subscribed (removed by
    // Leave).
    quarn::Ref<StepCallback> stepCallback;
    // The player's check of the game's rules after every frame (null unless
    // the environment asks for it: GameInvariants).
    quarn::Ref<GameInvariants> invariants;
    // The scripted sequence that drives the game; null for a free game.
    quarn::Ref<ScriptRunner> script;

    // ---- Construction ----
    // A new game in `mode` on the prepared world. The script and the replay
    // log are parts the game gains with their classes: pass null. A null
    // `source` takes the world's own source, so the game and its world draw
    // from one; `challenge` marks the daily challenge.
    GameController(std::int32_t mode, quarn::Ref<quarn::Object> script, quarn::Ref<WorldController> gameWorld,
                   quarn::Ref<SeededRandom> source, bool challenge, quarn::Ref<quarn::Object> log);

    // A saved game resumed (GameControllerResume.cpp): the world rebuilt
    // from the record, the game's state taken back from it, the clock
    // waiting for the music's next step. A record that cannot become a
    // whole game raises (InvalidOperationException for a record without a
    // world or with malformed tables, the world's own exceptions for a
    // world it refuses) after undoing what was built: nothing of it stays
    // subscribed, drawn or attached.
    explicit GameController(quarn::Ref<SavedGame> record);

    // ---- Saving (GameControllerResume.cpp) ----
    // False once the game has ended, and while a script still has steps.
    bool CanSave();
    // The record of the game now (null while a script has steps left): the
    // line being drawn and an asset being dragged are cancelled first; the
    // tally leaves out the reward choices not yet confirmed.
    quarn::Ref<SavedGame> CreateSavedGame();
    // Today's values of the daily statistics from the world's counters.
    void SnapshotDailyStats();
    quarn::Ref<DailyStats> GetDailyStats() { return dailyStats; }
    quarn::Ref<NetworkHistory> GetNetworkHistory() { return networkHistory; }

    // Restarts in place (the same controller): the restart map's new world
    // when one is set, else the same world reset.
    void Restart();
    // Tears the game down when its screen goes away.
    void Leave();
    void SetGameMode(std::int32_t mode);
    // Nine slots in index order; null for the panels absent from this build
    // or not built yet, and every one in a game without the application's
    // stage (headless).
    void BuildPanels();

    // ---- The frame (GameControllerFrame.cpp) ----
    void Update(bool replay, float frameTime);
    void OnAudioStep(std::int32_t stepInBar, std::int32_t step, double dspTime);
    void ProcessHours(quarn::Ref<TimeStep> step);
    quarn::Ref<TimeScale> GetTargetTimeScale() { return targetTimeScale; }
    void SetTargetTimeScale(quarn::Ref<TimeScale> scale);
    bool IsClockStarted() { return clockStartGate->GetState() != MusicSyncGate::kWaitingForStart; }
    bool IsClockRunning() { return clockStartGate->GetState() == MusicSyncGate::kOpen; }
    void OnClockStarted();
    // The signed distance from hour of day `h` to hour `m` on the 24-hour
    // circle (positive when `h` is behind), and the speed multiplier for it.
    static float HourDistance(float m, float h);
    static float MultiplierFor(float u);

    // ---- Zoom schedule ----
    void ScheduleZoom(float endZoom, float duration, float delay, float exponentA, float exponentB);
    float GetScheduledZoom(float t);

    // ---- Passengers ----
    void OnPassengerDelivered();
    // Unless the game has ended, the station report hears of the station.
    void ReportStation(quarn::Ref<Station> station);
    void NoteStation(quarn::Ref<Station>) {}

    // ---- The camera (GameControllerCamera.cpp) ----
    // Gestures of the map view: a one-finger pan of the empty map, a
    // two-finger pinch that may become a pan, a double tap that zooms out;
    // the zoom and both pans settle back into their limits afterwards.
    // Screen points have their origin at the screen's centre; pans are map
    // units (the map point in the middle of the screen).
    void BeginViewGesture(Vector2 screenPoint);
    void UpdatePinch(Vector2 screenPoint);
    void EndViewGesture();
    void BeginPinch(Vector2 screenPoint);
    // The pan limits: the view pans only within what the whole screen shows
    // when fully zoomed out.
    void UpdateViewBounds();
    void StopViewMotion(bool snapWorld);
    float GetZoomMin() { return zoom->get_Min(); }
    float GetZoomValue() { return zoom->get_Value(); }
    void GetViewCentreOffset(Vector2& offset, float& zoomMin);
    Vector2 GetUiScaleOffset();
    Rect GetViewBounds() { return viewBounds; }
    quarn::Ref<ElasticRange> GetZoom() { return zoom; }
    quarn::Ref<ElasticRange> GetPanX() { return panX; }
    quarn::Ref<ElasticRange> GetPanY() { return panY; }
    bool IsViewSettling() { return viewSettling; }
    bool IsPanGesture() { return panGesture; }
    bool IsPinching() { return pinching; }
    bool IsEdgePanning() { return edgePanning; }
    bool IsEdgePanArmed() { return edgePanArmed; }
    // Real seconds since start-up, the clock of taps and gestures: the
    // engine's unless a test sets its own.
    static inline float (*realTimeSource)() = nullptr;
    static float GetRealTime();
    // Whether the primary pointer button is held: the engine's unless a
    // test sets its own.
    static inline bool (*pointerHeldSource)() = nullptr;
    static bool IsPointerHeld();

    // ---- Touches (GameControllerTouch.cpp) ----
    // The touch manager's calls (the game screen registers the controller
    // as a capture target of every slot and as a multi-touch target).
    bool SlotTouchBegan(std::int32_t slotIndex, quarn::Ref<SceneTouch> touch) override;
    void SlotTouchMoved(std::int32_t slotIndex, quarn::Ref<SceneTouch> touch) override;
    void SlotTouchEnded(std::int32_t slotIndex, quarn::Ref<SceneTouch> touch) override;
    void SlotTouchCanceled(std::int32_t slotIndex, quarn::Ref<SceneTouch> touch) override;
    void ReceiveTouches(quarn::Ref<quarn::Array<quarn::Ref<SceneTouch>>> touches) override;
    // The five handlers. A null touch ending means every touch ended.
    bool OnTouchBegan(quarn::Ref<SceneTouch> touch);
    void OnTouchMoved(quarn::Ref<SceneTouch> touch);
    void OnTouchEnded(quarn::Ref<SceneTouch> touch);
    void OnTouchCancelled(quarn::Ref<SceneTouch> touch);
    void OnTouchesChanged(quarn::Ref<quarn::Array<quarn::Ref<SceneTouch>>> touches);
    // Map actions at screen points.
    void PressMap(float x, float y);
    void DragMap(float x, float y);
    void ReleaseMap(float x, float y);
    void CancelPress();
    quarn::Ref<quarn::Object> PickElement(float x, float y);
    void BeginElementDrag(quarn::Ref<quarn::Object> element, float x, float y);
    bool IsTouchOffsetActive() { return touchOffsetOn; }
    void SetTouchOffset(bool on) { touchOffsetOn = on; }
    static Vector2 GetTouchOffset() { return Vector2(25.0f, 50.0f); }
    quarn::Ref<IntList> GetActiveTouches() { return activeTouches; }
    quarn::Ref<quarn::Object> GetPressedElement() { return pressedElement; }
    quarn::Ref<quarn::Object> GetHoverElement() { return hoverElement; }
    quarn::Ref<quarn::Object> GetTapElement() { return tapElement; }
    // Panels: switches the open one (-1 none); an absent slot opens
    // nothing. The relays reach every panel there is.
    void SetActiveMode(std::int32_t index);
    void SetAllPanelsVisible(bool value);
    void OnProfileChanged();
    // The late per-frame step, after Update.
    void LateUpdate();

    // ---- Accessors and predicates ----
    quarn::Ref<WorldController> GetWorld() { return world; }
    quarn::Ref<KindTally> GetKindTally() { return kindTally; }
    quarn::Ref<SeededRandom> GetRandom() { return random; }
    quarn::Ref<LineEditController> GetLineEditor() { return lineEditor; }
    quarn::Ref<WorldRootContainer> GetWorldRoot() { return worldRoot; }
    quarn::Ref<DeliveryStats> GetScoreCounter() { return scoreCounter; }
    quarn::Ref<TimeStep> GetTimeStep() { return timeStep; }
    quarn::Ref<PanelList> GetPanels() { return panels; }
    bool IsChallenge() { return isChallenge; }
    bool IsNotChallenge() { return !isChallenge; }
    void SetChallenge(bool value) { isChallenge = value; }
    std::int32_t GetChallengeId() { return challengeId; }
    std::int32_t GetGameMode() { return gameMode; }
    std::int32_t GetRestartGameMode() { return restartGameMode; }
    bool IsModeOne() { return gameMode == kModeRate; }
    bool IsNotModeOne() { return gameMode != kModeRate; }
    bool IsNotModeTwo() { return gameMode != kModePreview; }
    bool IsPaused() { return paused; }
    // Pauses or resumes the game (GameControllerPause.cpp).
    void SetPaused(bool value);
    bool IsMenuOpen() { return menuOpen; }
    bool IsGameEnded() { return gameEnded; }
    quarn::Ref<Station> GetGameOverStation() { return gameOverStation; }
    std::int32_t GetActivePanel() { return activePanel; }
    bool HasPendingPanel() { return pendingPanel != -1; }
    bool IsBlockedByPanel() { return paused || pendingPanel == kGameOverPanel; }
    // Nothing records while the game has no recording log.
    bool IsNotRecording();
    void SetRewardsAvailable(std::int32_t value) { rewardsAvailable = value; }
    quarn::Ref<quarn::List<quarn::Ref<quarn::Object>>> GetScriptedRewardChoices() { return scriptedRewardChoices; }
    void SetScriptedRewardChoices(quarn::Ref<quarn::List<quarn::Ref<quarn::Object>>> value)
    {
        scriptedRewardChoices = value;
    }
    bool IsZoomScheduleEnabled() { return zoomScheduleEnabled; }
    void SetZoomScheduleEnabled(bool value) { zoomScheduleEnabled = value; }
    bool IsSpawningEnabled() { return spawningEnabled; }
    void SetSpawningEnabled(bool on) { spawningEnabled = on; }
    // The same switch, as the world's update reads it.
    bool IsSpawningOn() { return spawningEnabled; }
    bool GetStationSwitchB() { return stationSwitchB; }
    void SetStationSwitchB(bool value) { stationSwitchB = value; }
    float GetZoomEndTime() { return zoomEndTime; }
    std::int32_t GetLastWeek() { return lastWeek; }
    static bool AlwaysFalse() { return false; }
    float GetStationPreviewTime() { return gameMode == kModePreview ? kPreviewTimeModeTwo : kPreviewTime; }
    float GetModeRate() { return gameMode == kModeRate ? 0.01f : 0.05f; }
    bool IsStationSwitchOff() { return gameMode == kModeRate || !stationSwitchA; }
    std::int32_t GetStationSwitchValue()
    {
        if (gameMode == kModeRate)
            return kModeOneStationSwitchValue;
        return stationSwitchA ? -1 : 0;
    }
    bool IsPlainGame() { return gameMode != kModeRate && !script && !isChallenge; }
    static std::int32_t GetIdForType(std::int32_t type)
    {
        switch (type)
        {
        case 0: return 4011;
        case 1: return 4012;
        case 2: return 4013;
        default: return -1;
        }
    }
    std::int32_t GetExpectedHour() { return expectedHour; }
    float GetSpeedMultiplier() { return speedMultiplier; }
    std::int32_t GetHourCounter() { return hourCounter; }
    quarn::Ref<MusicSyncGate> GetClockStartGate() { return clockStartGate; }

    // ---- Score, rewards, the end of a game and the network record
    // (GameControllerScore.cpp); the pause and the menu
    // (GameControllerPause.cpp) ----
    // A delivered passenger's sound event; the grace every station's
    // overflow countdown gets back from the overflow reward; the item kinds
    // that are vehicles (the locomotives); the placed kinds whose record
    // RecordNetworkStat takes (a carriage, a locomotive).
    static constexpr std::uint64_t kDeliveryEventKind = 1024;
    static constexpr float kOverflowGrace = 5.0f;
    static constexpr std::array<std::int32_t, 3> kVehicleKinds = {2, 3, 4};
    static constexpr std::int32_t kRecordCarriageKind = 6;
    static constexpr std::int32_t kRecordLocomotiveKind = 2;
    std::int32_t GetScore();
    // Mode 1's delivery-rate thresholds: the next (-1 after the last), the
    // one reached last (0 before the first) and how many are left.
    std::int32_t GetNextThreshold();
    std::int32_t GetPreviousThreshold();
    std::int32_t GetThresholdsLeft();
    // Modes 0 and 2: the weekly rewards not yet taken; mode 1: thresholds
    // reached less the vehicles earned.
    std::int32_t GetRewardsAvailable();
    void GrantThresholdReward();
    // The overflow reward: no rewards left, every appeared station's
    // countdown rewound by kOverflowGrace.
    void ApplyOverflowGraceToAll();
    // The first SetGameEnded(true) submits the result; false forgets the
    // station that ended the game.
    void SetGameEnded(bool value);
    void SubmitResult();
    // The challenge's part of a result: today's board, or the day's again
    // for a resumed challenge.
    void SubmitChallengeResult();
    // A station's overflow ends the game (the frame's hour step): the line
    // edit and the asset drag end, every panel hears of it and the
    // game-over panel waits for the next music step.
    void EndGameAt(quarn::Ref<Station> station);
    // The game's record tables as a NetworkRecord (updated in place).
    quarn::Ref<NetworkRecord> GetNetworkRecord();
    void UpdateNetworkRecord(std::int32_t subject, std::int32_t variant, std::int32_t value);
    // One subject each; nothing while paused.
    void RecordTrainStats();
    void RecordLineStats1();
    void RecordSharedStations();
    void RecordLinkKinds();
    void RecordLineStats4();
    void RecordLoops();
    void RecordLineStats6();
    // Subjects 1-6 and every live line's caps and links laid out again:
    // after a line changed or an edit ended.
    void RecordAllNetworkStats();
    // After a vehicle was placed: carriages (kind 6) or locomotives (2).
    void RecordNetworkStat(std::int32_t kind);
    // All seven subjects, as on resuming from a pause.
    void RecordEveryNetworkStat();
    // `trigger`: 1 after a delivery (score kind), 2 on a new day (day kind),
    // 3 when the reference network is first built (network kind); nothing in
    // mode 1.
    void CheckAchievements(std::int32_t trigger);
    bool MatchesReferenceNetwork();
    // The frame's check: on the reference map, with the menu closed, the
    // first match opens the share screen and unlocks the map's network
    // achievements.
    void CheckReferenceNetwork();
    void PauseForMenu();
    void ResumeAfterMenu();
    void SetMenuOpen(bool open);
    // Back to play from a menu over the map: the touches and the press
    // from before it forgotten, the director at the running form of its
    // speed (its paused preset gives way to the running one).
    void RestorePlayState();
    bool IsResumeAfterMenu() { return resumeAfterMenu; }
    // The two overlays over the game, never both shown (the world's pick
    // reads A): A the pause overlay, B the station view
    // (StationDebugOverlay, made the first time it shows; it labels the
    // stations on the stage and goes when the game is left).
    void SetOverlayA(bool shown);
    void SetOverlayB(bool shown);
    bool IsOverlayAShown() { return overlayAShown; }
    bool IsOverlayBShown() { return overlayBShown; }
    // The network debug view (NetworkDebugOverlay, made the first time it
    // shows where the stage layers are): never shown with overlay B, the
    // station view; resuming from a pause and leaving the game switch it
    // off.
    void SetNetworkView(bool shown);
    bool IsNetworkViewShown() { return networkViewShown; }
    // The debug views' toggle key ("=" or "-", NetworkDebugOverlay::
    // IsToggleKeyDown) steps from no view to the network view, to the
    // station view and back to none; keys are ignored while a menu is open.
    void ToggleDebugViews();
    void HandleDebugViewKeys();

    // ---- Asset placement (GameControllerAssets.cpp) ----
    // The drag of assets from the HUD (or off a line) onto lines and
    // stations; made with the line editor.
    quarn::Ref<AssetDragController> assetDrag;
    quarn::Ref<AssetDragController> GetAssetDragController() { return assetDrag; }
    bool IsTouchOffsetOn() { return touchOffsetOn; }
    // A drag from the HUD's kind button at stage point (x, y).
    void BeginItemDrag(std::int32_t kind, std::int32_t variant, float x, float y);
    // The HUD's touch that started it, at stage point (x, y): the drag
    // follows it over the map (its hovers, the touch offset, edge panning),
    // is dropped where it lifts, or ends without placing when cancelled.
    // Nothing while no drag is held.
    void MoveItemDrag(float x, float y);
    void DropItemDrag(float x, float y);
    void CancelItemDrag();
    // A vehicle lifted off its train at map point (x, y).
    void BeginVehicleDrag(std::int32_t kind, quarn::Ref<Carriage> vehicle, float x, float y);
    void OnStationHoverEnter(quarn::Ref<Station> station);
    void OnStationHoverExit(quarn::Ref<Station> station);
    void OnLineHoverEnter(quarn::Ref<TransitLine> line);
    void OnLineHoverExit(quarn::Ref<TransitLine> line);
    // The HUD's kind button shows or stops showing its pressed state, and
    // the HUD's panels finish their animations (both nothing without a HUD).
    void SetKindButtonPressed(std::int32_t kind, bool pressed);
    void FinishHudAnimations();
    // The HUD's button of the line's index is selected or deselected
    // (nothing without a HUD or such a button).
    void HighlightLineButton(quarn::Ref<TransitLine> line);
    void UnhighlightLineButton(quarn::Ref<TransitLine> line);
    // The HUD's button of the kind; null while the game shows no HUD.
    quarn::Ref<KindButton> FindKindButton(std::int32_t kind);
    // The tally's count of the kind changed: the HUD shows it.
    void OnTallyChanged(std::int32_t kind);
    // A dragged train was let go after a line refused it, and an asset was
    // placed.
    void OnAssetRefused(quarn::Ref<TransitLine> line);
    void OnAssetPlaced(std::int32_t kind);

    // ---- Hints (GameControllerAssets.cpp) ----
    // The game's tips and hint bubbles, made before the line editor.
    quarn::Ref<HintController> hintController;
    quarn::Ref<HintController> GetHintController() { return hintController; }
    // ---- Script (GameControllerScript.cpp) ----
    // Runs one step of the game's script for this game; true when it is
    // done, false while a wait (kind 32) is not satisfied. `previousStepTime`
    // is the clock time at which the step before it finished.
    bool ExecuteScriptStep(quarn::Ref<ScriptStep> step, float previousStepTime);
    // Whether every condition a wait step sets holds now.
    bool IsScriptWaitOver(quarn::Ref<ScriptStep> step, float previousStepTime);
    // The runner's walk for this frame (nothing without a script).
    void RunScript();
    quarn::Ref<ScriptRunner> GetScript() { return script; }
    bool HasScript() { return static_cast<bool>(script); }

    // ---- The HUD (GameControllerHud.cpp) ----
    // The game's HUD screen, made with the game on its map view's panel
    // layer; null where no scene framework runs (the model's headless
    // tests), and after Leave.
    quarn::Ref<HudScreen> hud;
    quarn::Ref<HudScreen> GetHud() { return hud; }
    // Overlay A: the pause overlay over the game, made with the HUD where
    // the application's overlay stack is (null otherwise, and after Leave).
    // SetOverlayA opens and closes it; a pause the player asks for in the
    // HUD shows it, resuming (its resume button, a speed key) hides it.
    quarn::Ref<PauseOverlay> pauseOverlay;
    quarn::Ref<PauseOverlay> GetPauseOverlay() { return pauseOverlay; }
    // The action bar's counts: the days the daily statistics hold, the
    // snapshots of the network history.
    std::int32_t GetStatsDayCount() { return dailyStats ? dailyStats->GetDay() + 1 : 0; }
    std::int32_t GetHistoryCount() { return networkHistory ? networkHistory->GetCount() : 0; }
    // The HUD's counter shows the score (modes 0 and 2).
    void ShowScoreOnHud();
    // The map theme's background colour on the camera, then the theme on
    // the world and the HUD.
    void ApplyTheme();
    // Space toggles the pause, the right and left arrows step the speed up
    // and down (the HUD clock's key operations); only while the menu is
    // closed and the clock has started with the music.
    void HandleTimeKeys();
    // The HUD's frame with the game's time step.
    void UpdateHud();
    // The HUD leaves the touch manager and the map view: it ends with its
    // game.
    void CloseHud();
    // The value of the zoom range back to its minimum; `apply` also sets
    // the world view to it.
    void ResetZoomRange(bool apply);

    // ---- Action recording and replay (GameControllerReplay.cpp) ----
    // The game's action log: a recording one takes every record the game
    // makes (RecordEvent), a loaded one drives the game (the game screen
    // steps it instead of Update). Given to the new-game constructor, it
    // takes over once the game is built, so the world's start (its preset
    // and planned stations, the map's items) is not recorded: a replay
    // builds the same start from the same seed.
    quarn::Ref<ReplayLog> replayLog;
    // The game's event trace (null without one).
    quarn::Ref<GameTrace> trace;
    // Set while ReplayAction plays a record: the replayed presses reach the
    // map and the line editor, the player's own touches do not.
    bool playingRecord = false;
    quarn::Ref<ReplayLog> GetReplayLog() { return replayLog; }
    // A loaded log drives the game.
    bool IsReplaying();
    // The player's touches are refused: a log drives the game and no
    // record is being played.
    bool IsLiveInputRefused() { return IsReplaying() && !playingRecord; }
    // A kind-0 record is taken at once; otherwise the recording log writes
    // it. False when there is no log or it does not record.
    bool RecordEvent(const ActionRecord& record);
    // Plays one record into the game (the kinds' effects: ActionRecord.h).
    void ReplayAction(const ActionRecord& record);
    // The frame's time step (paused frames at factor 0), into the log.
    void RecordFrameStep();

    // Described in GameController.cpp.
    QUARN_CLASS("Game", GameController, quarn::Object);

private:
    // ---- New game, in order ----
    void SetUpFields();
    void ClearAchievementFlags();
    void SetUpChallenge(bool challenge);
    void SetUpRandom(quarn::Ref<SeededRandom> source, const quarn::Ref<WorldController>& gameWorld);
    void LogMapScreen(const quarn::Ref<WorldController>& gameWorld);
    void CreateRootAndTally(const quarn::Ref<WorldController>& gameWorld);
    void SetUpModes(std::int32_t mode, bool challenge);
    void AttachWorld(quarn::Ref<WorldController> gameWorld);
    void SetUpHud();
    void CreatePauseOverlay();
    void StartZoomSchedule();
    void PlaceInitialStations();
    void CreateScoreCounter();
    void TakeClockMarks();
    void CreateControllers();
    void SubscribeToMusic();
    void FillRecordTables();

    // ---- Resume, in order (GameControllerResume.cpp) ----
    static void CheckResumable(const quarn::Ref<SavedGame>& record);
    void ResumeSteps(const quarn::Ref<SavedGame>& record);
    void RebuildWorld(const quarn::Ref<SavedGame>& record);
    void RestoreInventory(const quarn::Ref<SavedGame>& record);
    void RestoreZoomSchedule(const quarn::Ref<SavedGame>& record);
    void RestoreRecords(const quarn::Ref<SavedGame>& record);
    // Undoes a resume that failed part-way.
    void AbandonResume();
    // The asset kinds of the reward choice on screen the player has not
    // confirmed (0 unless that panel is active).
    std::int32_t CountUnconfirmedChoices(std::int32_t kind);
    // Whether a script drives the game and has steps left.
    bool HasScriptStepsLeft();
    void AddFirstSnapshot();

    // The music's steps unsubscribed, the world destroyed, the history
    // cleared (Leave, and a resume that failed).
    void ReleaseWorld();

    // ---- Restart, in order ----
    void ResetMusicLock(std::int32_t nextGateState);
    bool SwitchToRestartMap();
    void ResetGameState();

    // The director this game follows (the instance).
    static quarn::Ref<SoundDirector> Director() { return SoundDirector::GetInstance(); }

    // ---- The frame's parts (GameControllerFrame.cpp) ----
    void AdvanceTime(bool replay, float frameTime);
    void UpdatePanels();
    std::int32_t TakeReachedSteps(double& stepTime, std::int32_t& stepValue);
    void OnStepsReached(std::int32_t reached, double stepTime, std::int32_t stepValue);
    void ApplySpeedChangeAtStep(double stepTime);
    void SynchroniseHour(std::int32_t reached);
    void ProcessCalendar(bool frameStepped);
    void ApplyZoomSchedule();
    void UpdateScore();
    void ClearHighlightedLine();
    quarn::Ref<Station> FindOverflowingStation();

    // ---- The camera's and the touches' parts ----
    void UpdateEdgePanning();
    void UpdateCamera();
    void ArmEdgePanning(float x, float y);
    void EndEdgePanning();
};

}  // namespace Game
