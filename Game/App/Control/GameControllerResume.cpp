// The game controller's saved game: the record of a game in progress
// (CanSave, CreateSavedGame) and the constructor that resumes one, with the
// daily statistics' snapshot both share with the new game.

#include <bit>
#include <cmath>
#include <string>

#include "Game/App/Control/GameController.h"
#include "Game/Foundation/AnalyticsLog.h"

namespace Game
{

using quarn::Ref;

namespace
{

// The network history's animated image carries the game's saved record as
// its comment (the record of the moment the export finishes).
[[maybe_unused]] const bool s_SavedRecordSourceInstalled = [] {
    NetworkHistory::SavedRecordSource = [](Ref<GameController> game) { return game->CreateSavedGame(); };
    return true;
}();

// The resumed game's one source: seeded from the record's game time, so a
// record always resumes into the same draws.
std::int32_t SeedOf(float clockTime)
{
    return std::bit_cast<std::int32_t>(clockTime);
}

bool IsWholeTable(const Ref<SavedGame::Table>& table)
{
    if (!table || table->Length() != GameController::kRecordRows)
        return false;
    for (std::int32_t row = 0; row < table->Length(); ++row)
        if (!(*table)[row] || (*table)[row]->Length() != GameController::kRecordCells)
            return false;
    return true;
}

Ref<GameController::RecordTable> CopyTable(const Ref<SavedGame::Table>& table)
{
    auto copy = GameController::RecordTable::New(GameController::kRecordRows);
    for (std::int32_t row = 0; row < GameController::kRecordRows; ++row)
    {
        auto cells = GameController::RecordRow::New(GameController::kRecordCells);
        for (std::int32_t cell = 0; cell < GameController::kRecordCells; ++cell)
            (*cells)[cell] = (*(*table)[row])[cell];
        (*copy)[row] = cells;
    }
    return copy;
}

}  // namespace

// ---- Resume ----

GameController::GameController(Ref<SavedGame> record)
{
    // Refused before anything is built or subscribed.
    CheckResumable(record);
    try
    {
        ResumeSteps(record);
    }
    catch (...)
    {
        AbandonResume();
        throw;
    }
}

void GameController::CheckResumable(const Ref<SavedGame>& record)
{
    if (!record || !record->GetWorld())
        quarn::Throw<quarn::InvalidOperationException>("The saved game holds no world; it cannot be resumed");
    if (!record->GetWorld()->GetMap())
        quarn::Throw<quarn::InvalidOperationException>(
            "The saved game's world names a map this game does not have; it cannot be resumed");
    if (!IsWholeTable(record->GetNetworkMinima()) || !IsWholeTable(record->GetNetworkMaxima()))
        quarn::Throw<quarn::InvalidOperationException>(
            "The saved game's network records are not 7 rows of 5; it cannot be resumed");
    Ref<SavedGame::IntList> counts = record->GetKindCounts();
    for (std::int32_t i = 0; counts && i < counts->Count(); ++i)
        if ((*counts)[i] < 0)
            quarn::Throw<quarn::InvalidOperationException>("The saved game's asset count of kind " + std::to_string(i) +
                                                           " is below 0; it cannot be resumed");
}

void GameController::ResumeSteps(const Ref<SavedGame>& record)
{
    // 1.
    SetUpFields();
    ClearAchievementFlags();
    // 2.
    Ref<StoredWorld> stored = record->GetWorld();
    random = quarn::New<SeededRandom>(SeedOf(stored->GetClockTime()));
    worldRoot = quarn::New<WorldRootContainer>();
    kindTally = quarn::New<KindTally>(Ref<GameController>(this));
    networkHistory = quarn::New<NetworkHistory>(stored->GetMap(), record->GetNetworkHistory());
    // 3.
    gameMode = restartGameMode = record->GetGameMode();
    // 4.
    RebuildWorld(record);
    // 5. The challenge's leaderboard entry is fetched again at the game's
    // end.
    challengeId = record->GetChallengeId();
    isChallenge = challengeId >= 0;
    // 6.
    SetUpHud();
    hudIntroPending = true;
    // 7.
    RestoreInventory(record);
    // 8.
    hintController = quarn::New<HintController>(Ref<GameController>(this));
    LogMapScreen(world);
    zoomScheduleEnabled = spawningEnabled = stationSwitchB = true;
    // 9.
    RestoreZoomSchedule(record);
    // 10. The HUD's refresh comes with the HUD.
    TakeClockMarks();
    // 11.
    CreateControllers();
    SubscribeToMusic();
    // 12-15.
    RestoreRecords(record);
    ShowScoreOnHud();
    // 16. The clock waits for the music's next step.
    expectedHour = static_cast<std::int32_t>(std::ceil(world->GetClock()->GetHourOfDay()));
    clockStartGate->Reset(MusicSyncGate::kAligningPhase);
}

void GameController::RebuildWorld(const Ref<SavedGame>& record)
{
    Ref<StoredWorld> stored = record->GetWorld();
    world = quarn::New<WorldController>(Ref<quarn::Object>(this), stored);
    // One source per game: the world draws from the controller's.
    world->random = random;
    world->GetView()->AttachTo(worldRoot);
    // The rebuilt world leaves the centroid to the game: the stored one.
    world->SetStationCentroid(stored->GetStationCentroid());
}

void GameController::RestoreInventory(const Ref<SavedGame>& record)
{
    Ref<SavedGame::IntList> counts = record->GetKindCounts();
    auto totals = quarn::Array<std::int32_t>::New(counts ? counts->Count() : 0);
    for (std::int32_t i = 0; counts && i < counts->Count(); ++i)
        (*totals)[i] = (*counts)[i];
    // The world's start with the record: the map's assets as the map's,
    // topped up to the stored totals, less what the network holds.
    world->RestoreInventory(totals);
    world->CreateLineWeights(nullptr);
    world->SetLineWeightValue(0, record->GetLineWeightA());
    world->SetLineWeightValue(1, record->GetLineWeightB());
}

void GameController::RestoreZoomSchedule(const Ref<SavedGame>& record)
{
    if (!zoomScheduleEnabled)
        return;
    Ref<MapDefinition> map = world->GetMap();
    zoomScheduleDone = record->GetZoomScheduleDone();
    zoom->set_Min(record->GetZoomStart());
    zoom->set_Value(record->GetZoomStart());
    zoom->set_Max(map->GetStartZoomRange().y);
    const float endZoom = record->GetZoomEnd() > 0.0f ? record->GetZoomEnd() : map->GetEndZoom();
    ScheduleZoom(endZoom, static_cast<float>(map->GetZoomDays()) * DeliveryStats::kDayLength,
                 static_cast<float>(map->GetZoomStartDay()) * DeliveryStats::kDayLength, record->GetZoomExponentA(),
                 record->GetZoomExponentB());
    // ScheduleZoom starts a schedule: the saved one keeps its flag and times.
    zoomScheduleDone = record->GetZoomScheduleDone();
    zoomStartTime = record->GetZoomStartTime();
    zoomEndTime = record->GetZoomEndTime();
    const float now = GetScheduledZoom(world->GetClock()->GetTime());
    zoom->set_Min(now);
    zoom->set_Value(now);
    world->SetZoom(now);
}

void GameController::RestoreRecords(const Ref<SavedGame>& record)
{
    // 12.
    FillRecordTables();
    rewardThresholdIndex = record->GetRewardThresholdIndex();
    rewardsAvailable = record->GetRewardsAvailable();
    networkMaxima = CopyTable(record->GetNetworkMaxima());
    networkMinima = CopyTable(record->GetNetworkMinima());
    // 13.
    if (Ref<DailyStatsRecord> stats = record->GetDailyStats())
        dailyStats->Restore(stats);
    statsDay = world->GetClock()->GetDay();
    // 14. The HUD's score, thresholds, rate and line buttons come with the
    // HUD.
    auto delivered = quarn::New<DeliveryStatsRecord>();
    delivered->count = record->GetScore();
    delivered->bestRate = record->GetPeakRate();
    if (Ref<SavedGame::FloatList> times = record->GetDeliveryTimes())
        for (float time : *times)
            delivered->times->Add(time);
    scoreCounter = quarn::New<DeliveryStats>(world->GetClock(), delivered);
    // 15.
    Ref<quarn::String> mapId = record->GetRestartMapId();
    restartMapId = quarn::String::IsNullOrEmpty(mapId) ? nullptr : mapId;
}

void GameController::AbandonResume()
{
    ReleaseWorld();
    if (worldRoot)
        worldRoot->Detach(false);
}

// ---- Saving ----

bool GameController::CanSave()
{
    return !gameEnded && !HasScriptStepsLeft();
}

bool GameController::HasScriptStepsLeft()
{
    // Scripted games come with the script runner: until then no game has a
    // script.
    return false;
}

std::int32_t GameController::CountUnconfirmedChoices(std::int32_t kind)
{
    if (activePanel != kRewardPanel || !panels || panels->Count() <= kRewardPanel)
        return 0;
    auto* choices = dynamic_cast<UnconfirmedRewards*>((*panels)[kRewardPanel].Get());
    return choices ? choices->CountUnconfirmed(kind) : 0;
}

Ref<SavedGame> GameController::CreateSavedGame()
{
    if (HasScriptStepsLeft())
        return nullptr;
    // A half-drawn line is not saved; the asset drag's cancel comes with
    // asset placement.
    if (lineEditor->HasLine())
        lineEditor->EndDrag();
    auto record = quarn::New<SavedGame>();
    record->SetGameMode(gameMode);
    record->SetChallengeId(challengeId);
    record->SetWorld(world->BuildStoredWorld());
    record->SetNetworkHistory(networkHistory->ToStored());
    record->SetScore(scoreCounter->GetCount());
    record->SetPeakRate(scoreCounter->GetBestRate());
    auto times = quarn::New<SavedGame::FloatList>();
    for (float time : *scoreCounter->GetTimes())
        times->Add(time);
    record->SetDeliveryTimes(times);
    record->SetRewardThresholdIndex(rewardThresholdIndex);
    record->SetRewardsAvailable(rewardsAvailable);
    record->SetRestartMapId(restartMapId ? restartMapId : quarn::Str(""));
    record->SetZoomScheduleDone(zoomScheduleDone);
    record->SetZoomStart(zoomStart);
    record->SetZoomEnd(zoomEnd);
    record->SetZoomStartTime(zoomStartTime);
    record->SetZoomEndTime(zoomEndTime);
    record->SetZoomExponentA(zoomExponentA);
    record->SetZoomExponentB(zoomExponentB);
    auto counts = quarn::New<SavedGame::IntList>();
    for (std::int32_t kind = 0; kind < kTallyKindCount; ++kind)
        counts->Add(kindTally->GetCount(kind) - CountUnconfirmedChoices(kind));
    record->SetKindCounts(counts);
    record->SetDailyStats(dailyStats->Store());
    record->SetNetworkMinima(CopyTable(networkMinima));
    record->SetNetworkMaxima(CopyTable(networkMaxima));
    record->SetLineWeightA(world->GetLineWeightValue(0));
    record->SetLineWeightB(world->GetLineWeightValue(1));
    return record;
}

void GameController::SnapshotDailyStats()
{
    // The statistics panel, which would start its graphs again, is built
    // only off mobile builds.
    dailyStats->SnapshotDailyStats(world);
}

}  // namespace Game
