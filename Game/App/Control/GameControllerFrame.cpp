// The game's frame: the time step locked to the music, the hours, the
// calendar, the zoom schedule and the score (GameController::Update and its
// parts, in the order Update runs them).

#include <algorithm>
#include <cmath>
#include <string>

#include "Game/App/Control/GameController.h"
#include "Game/App/Control/GameTrace.h"
#include "Game/App/Control/InteractionPanel.h"
#include "Game/Audio/GameEvent.h"
#include "Game/Foundation/AnalyticsLog.h"
#include "Game/Foundation/DebugLog.h"

namespace Game
{

using quarn::Ref;

void GameController::Update(bool replay, float frameTime)
{
    // The HUD's intro plays on the first running frame once the HUD lands.
    if (frameTime > 0.0f && !paused && hudIntroPending)
    {
        if (hud)
        {
            hud->get_Panels()->Show(false);
            kindTally->AnnounceStock();
        }
        hudIntroPending = false;
    }
    AdvanceTime(replay, frameTime);
    // A replayed frame keeps the recorded delta and speed, which already
    // hold the speed change at a step and the hour multiplier.
    const float recordedDelta = timeStep->GetGameDelta();
    const Ref<TimeScale> recordedSpeed = timeStep->GetSpeed();
    if (!timeStep->IsPaused())
        playTime += timeStep->GetRealDelta();
    double stepTime = 0.0;
    std::int32_t stepValue = 0;
    const std::int32_t reached = TakeReachedSteps(stepTime, stepValue);
    if (reached >= 1)
        OnStepsReached(reached, stepTime, stepValue);
    const bool frameStepped = reached >= 1;
    if (replay)
    {
        timeStep->SetGameDelta(recordedDelta);
        timeStep->SetSpeed(recordedSpeed);
    }
    else
    {
        timeStep->SetGameDelta(timeStep->GetGameDelta() * speedMultiplier);
        RecordFrameStep();
    }
    if (IsClockStarted())
        ProcessHours(timeStep);
    // A line edit whose pointer is no longer held (its end went unseen)
    // ends with every touch.
    if (!replay && lineEditor->HasLine() && !IsPointerHeld())
        OnTouchEnded(nullptr);
    UpdatePanels();
    RunScript();
    world->Update(timeStep, replay);
    if (!replay)
        ProcessCalendar(frameStepped);
    ApplyZoomSchedule();
    if (edgePanning)
        UpdateEdgePanning();
    // The game-over panel frames the end station itself: its reveal owns
    // the view while it is open.
    if (!menuOpen && activePanel != kGameOverPanel)
        UpdateCamera();
    UpdateScore();
    UpdateHud();
    if (!replay)
        hintController->Update(timeStep, gameEnded);
    assetDrag->Update();
    if (!gameEnded)
        stationReport->Update();
    CheckReferenceNetwork();
    lineEditor->FrameEnd(timeStep);
    ClearHighlightedLine();
    if (invariants)
        invariants->Check(Ref<GameController>(this));
}

void GameController::UpdatePanels()
{
    // Every panel there is, open or not: a closed one has nothing to run.
    for (const Ref<quarn::Object>& panel : *panels)
        if (Ref<TwinLayerPanel> screen = quarn::As<TwinLayerPanel>(panel))
            screen->Update(timeStep);
}

// ---- Time ----

void GameController::AdvanceTime(bool replay, float frameTime)
{
    if (replay)
    {
        clockStartGate->SetState(MusicSyncGate::kOpen);
        timeStep->SetRealDelta(frameTime);
        timeStep->SetGameDelta(frameTime);
        return;
    }
    const bool wasStarted = IsClockStarted();
    const double lastStep = audioStepTimes->Count() > 0 ? (*audioStepTimes)[audioStepTimes->Count() - 1] : -1.0;
    clockStartGate->Advance(world->GetClock(), timeStep, frameTime, lastStep);
    if (!wasStarted && IsClockStarted())
        OnClockStarted();
}

std::int32_t GameController::TakeReachedSteps(double& stepTime, std::int32_t& stepValue)
{
    const double now = Director()->GetDspTime();
    std::int32_t reached = 0;
    while (audioStepTimes->Count() > 0 && now >= (*audioStepTimes)[0])
    {
        stepTime = (*audioStepTimes)[0];
        stepValue = (*audioStepValues)[0];
        audioStepTimes->RemoveAt(0);
        audioStepValues->RemoveAt(0);
        ++reached;
    }
    return reached;
}

void GameController::OnStepsReached(std::int32_t reached, double stepTime, std::int32_t stepValue)
{
    // The HUD clock's tick comes with the HUD; the stations' step on the
    // beat with the world's frame.
    ApplySpeedChangeAtStep(stepTime);
    world->SetBeatReference(stepValue, static_cast<float>(expectedHour) * kHourLength);
    const std::int32_t state = clockStartGate->GetState();
    if ((state == MusicSyncGate::kMatchingSpeed || state == MusicSyncGate::kOpen) && !paused)
        SynchroniseHour(reached);
}

void GameController::ApplySpeedChangeAtStep(double stepTime)
{
    Ref<TimeScale> current = timeStep->GetSpeed();
    if (current == targetTimeScale || targetTimeScale != Director()->GetEffectiveTimeScale())
        return;
    // The part of the frame since the step runs at the new speed.
    const float late = static_cast<float>(Director()->GetDspTime() - stepTime);
    const float delta = timeStep->GetGameDelta();
    const float gameTime = current->ToGameTime(std::max(0.0f, delta - late)) + targetTimeScale->ToGameTime(late);
    timeStep->SetGameDelta(gameTime / targetTimeScale->GetFactor());
    timeStep->SetSpeed(targetTimeScale);
}

float GameController::HourDistance(float m, float h)
{
    float u = m - h;
    for (float candidate : {m + 24.0f - h, m - 24.0f - h})
        if (std::fabs(candidate) < std::fabs(u))
            u = candidate;
    return u;
}

float GameController::MultiplierFor(float u)
{
    return std::clamp(1.0f + u, kMinSpeedMultiplier, kMaxSpeedMultiplier);
}

void GameController::SynchroniseHour(std::int32_t reached)
{
    if (reached > 1)
        expectedHour += reached - 1;
    const std::int32_t m = ((expectedHour % 24) + 24) % 24;
    const float h = world->GetClock()->GetHourOfDay();
    const float u = HourDistance(static_cast<float>(m), h);
    if (std::fabs(u) > kHourTolerance)
    {
        if (u > kHoldBackLead && !hourSyncStarted)
        {
            // The music waits a step rather than the game racing to catch
            // up right after a resume.
            --expectedHour;
        }
        else
        {
            speedMultiplier = MultiplierFor(u);
            DebugLog::LogFormat(
                quarn::Str("Hour sync: multiplier {0}, expected {1}, clock {2}"),
                quarn::Array<Ref<quarn::Object>>::From({quarn::Box(speedMultiplier), quarn::Box(m), quarn::Box(h)}));
        }
    }
    else
    {
        speedMultiplier = 1.0f;
    }
    hourSyncStarted = true;
    ++expectedHour;
}

void GameController::OnAudioStep(std::int32_t, std::int32_t step, double dspTime)
{
    audioStepTimes->Add(dspTime);
    audioStepValues->Add(step);
}

void GameController::SetTargetTimeScale(Ref<TimeScale> scale)
{
    if (scale == targetTimeScale)
        return;
    targetTimeScale = scale;
    Director()->SetTimeScale(scale);
}

void GameController::OnClockStarted()
{
    // The stations' start steps and the lines' start events come with the
    // world's clock start.
}

// ---- Hours ----

void GameController::ProcessHours(Ref<TimeStep> step)
{
    if (step->IsPaused())
        return;
    Ref<GameClock> clock = world->GetClock();
    // Hours are processed as soon as their sound would be heard.
    const float lead = step->GetSpeed()->ToGameTime(Director()->GetLeadTime());
    const std::int32_t target = static_cast<std::int32_t>(std::floor(clock->GetTotalHoursAt(lead)));
    while (hourCounter < target)
    {
        ++hourCounter;
        // The HUD clock advances with the HUD.
        if (hourCounter % kHoursPerWeek == 0 && !clock->get_IsWeekFixed() && gameMode != kModeRate)
            ++rewardsAvailable;
        // With the menu open the rest of the hours wait for a later frame.
        if (menuOpen)
            return;
        if (gameMode != kModeRate && !gameOverStation)
        {
            Ref<Station> overflowing = FindOverflowingStation();
            if (overflowing)
                EndGameAt(overflowing);
        }
        if (!lineEditor->HasLine() && !assetDrag->IsDragging() && pendingPanel == -1 && rewardsAvailable > 0)
        {
            Director()->PostEvent(
                GameEvent::Create(kRewardOfferEventKind, clock, nullptr, Director()->GetDspTime(), 0.5f, 1.0f));
            pendingPanel = kRewardPanel;
        }
    }
    world->UpdateSounds(lead);
}

Ref<Station> GameController::FindOverflowingStation()
{
    for (const Ref<Station>& station : *world->stations)
        if (station->IsOverflowExpired())
            return station;
    return nullptr;
}

void GameController::EndGameAt(Ref<Station> station)
{
    gameOverStation = station;
    DebugLog::LogFormat(quarn::Str("Game over at a station of shape {0}"),
                        quarn::Array<Ref<quarn::Object>>::From({quarn::Box(station->GetShape())}));
    // Its passengers no longer board.
    station->SetControllerFlag(false);
    // A half-drawn line ends as if the finger had lifted and an asset on its
    // way to the map goes back; then every panel hears of the end.
    if (lineEditor->HasLine())
        lineEditor->EndDrag();
    assetDrag->CancelDrag();
    for (const Ref<quarn::Object>& panel : *panels)
        if (InteractionPanel* target = panel ? quarn::AsInterface<InteractionPanel>(panel) : nullptr)
            target->OnGameOver();
    pendingPanel = kGameOverPanel;
    if (trace)
        trace->GameOver(station, world->GetClock()->GetTime(), pendingPanel);
    Director()->PostEvent(GameEvent::CreateForStation(kOverflowEventKind, station, 0, Director()->GetDspTime()));
    networkHistory->AddSnapshot(world, world->GetClock()->GetTime());
}

// ---- Calendar ----

void GameController::ProcessCalendar(bool frameStepped)
{
    Ref<GameClock> clock = world->GetClock();
    HandleTimeKeys();
    HandleDebugViewKeys();
    if (clock->GetDay() > lastDay)
    {
        // The day's keyframe: a replay checks its trains against it.
        if (!IsNotRecording())
            RecordEvent(ActionRecord::ForKeyframe(world));
        lastDay = clock->GetDay();
        CheckAchievements(static_cast<std::int32_t>(AchievementKind::Day));
        networkHistory->AddSnapshot(world, clock->GetTime());
    }
    if (clock->GetWeek() > lastWeek && !menuOpen)
    {
        lastWeek = clock->GetWeek();
        if (AnalyticsLog::instance)
            AnalyticsLog::LogEvent(quarn::Str("Game"), quarn::Str("Week " + std::to_string(lastWeek)), quarn::Str(""),
                                   0);
    }
    while (statsDay < clock->GetDay())
    {
        ++statsDay;
        dailyStats->AdvanceDay();
        SnapshotDailyStats();
    }
    if (frameStepped && activePanel == -1 && pendingPanel != -1)
    {
        SetActiveMode(pendingPanel);
        pendingPanel = -1;
    }
    if (tapTimer > 0.0f)
    {
        tapTimer -= timeStep->GetGameDelta();
        if (tapTimer <= 0.0f)
        {
            tapTimer = 0.0f;
            tapElement = nullptr;
        }
    }
}

// ---- Zoom and score ----

void GameController::ApplyZoomSchedule()
{
    if (zoomScheduleDone)
        return;
    const float z = GetScheduledZoom(world->GetClock()->GetTime());
    if (z == zoom->get_Min())
        return;
    const bool follow = std::fabs(zoom->get_Value() - zoom->get_Min()) < 0.001f && !pinching;
    zoom->set_Min(z);
    if (follow)
        zoom->set_Value(z);
    if (z <= zoomEnd)
        zoomScheduleDone = true;
}

void GameController::UpdateScore()
{
    scoreCounter->Update();
    if (gameMode != kModeRate)
        return;
    // The HUD's badge: the next and the last threshold around today's rate.
    if (hud)
        hud->SetBadge(GetNextThreshold(), GetPreviousThreshold(), scoreCounter->GetRate());
    const std::int32_t rate = scoreCounter->GetRateRounded();
    while (rewardThresholdIndex < rewardThresholds->Count() && rate >= (*rewardThresholds)[rewardThresholdIndex])
    {
        ++rewardThresholdIndex;
        ++rewardsAvailable;
    }
}

void GameController::ClearHighlightedLine()
{
    // A line keeps its highlight while the editor holds it or an asset is
    // dragged over it; a drop or a release leaves it on, and it ends here,
    // one line a frame.
    if (lineEditor->HasLine() || (assetDrag && assetDrag->IsDragging()))
        return;
    Ref<TransitLine> line = world->GetEditedLine();
    if (!line)
        return;
    DebugLog::LogFormat(quarn::Str("Line {0} loses its highlight"),
                        quarn::Array<Ref<quarn::Object>>::From({quarn::Box(line->GetIndex())}));
    line->SetInEdit(false);
}

}  // namespace Game
