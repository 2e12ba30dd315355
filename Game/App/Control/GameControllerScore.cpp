// The game's score, its rewards and its end: a delivered passenger, the
// thresholds of mode 1's delivery rate, the reward of overflow grace, the
// end-of-game flag with the one submission of the result, and the network
// record with the achievement checks it feeds (GameController's members of
// those sections, in that order).
//
// The result of a game goes into the profile store once, on the first
// SetGameEnded(true): the map's score record and progress (RecordMapResult,
// which also saves the profile). Achievements unlock during the game, on
// each delivery (score kind) and each new day (day kind), through the
// profile; a newly unlocked one saves the profile at once, so it survives a
// run that ends without a result.

#include <algorithm>
#include <string>
#include <string_view>

#include "Game/App/Control/GameController.h"
#include "Game/App/Control/NetworkRecord.h"
#include "Game/App/Control/ReferenceNetwork.h"
#include "Game/App/Data/AchievementCatalogue.h"
#include "Game/App/Menu/RemoteFetch.h"
#include "Game/Audio/GameEvent.h"
#include "Game/Foundation/DebugLog.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Services/Leaderboard.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Simulation/Stations/Station.h"

namespace Game
{

using quarn::Ref;

// ---- Score ----

void GameController::OnPassengerDelivered()
{
    if (gameEnded)
        return;
    // Mode 1's first delivery queues the rate hints once the hint
    // controller is the game's.
    scoreCounter->RecordDelivery();
    // Mode 1 is silent here: its HUD shows the rate, which the frame's score
    // step refreshes, and it keeps no achievements.
    if (gameMode != kModeRate)
    {
        ShowScoreOnHud();
        Director()->PostEvent(
            GameEvent::Create(kDeliveryEventKind, world->GetClock(), nullptr, Director()->GetDspTime(), 0.5f, 1.0f));
    }
    CheckAchievements(static_cast<std::int32_t>(AchievementKind::Score));
}

std::int32_t GameController::GetScore()
{
    return scoreCounter->GetCount();
}

// ---- Rewards ----

std::int32_t GameController::GetNextThreshold()
{
    if (rewardThresholdIndex < 0 || rewardThresholdIndex >= rewardThresholds->Count())
        return -1;
    return (*rewardThresholds)[rewardThresholdIndex];
}

std::int32_t GameController::GetPreviousThreshold()
{
    const std::int32_t count = rewardThresholds->Count();
    if (rewardThresholdIndex <= 0 || count == 0)
        return 0;
    return (*rewardThresholds)[std::min(count - 1, rewardThresholdIndex - 1)];
}

std::int32_t GameController::GetThresholdsLeft()
{
    if (rewardThresholdIndex < 0)
        return 0;
    return rewardThresholds->Count() - rewardThresholdIndex;
}

std::int32_t GameController::GetRewardsAvailable()
{
    if (gameMode != kModeRate)
        return rewardsAvailable;
    // Mode 1's rewards are the thresholds reached less the vehicles already
    // earned with them.
    std::int32_t taken = 0;
    for (std::int32_t kind : kVehicleKinds)
        taken += kindTally->GetEarnedCount(kind);
    return rewardThresholdIndex - taken;
}

void GameController::GrantThresholdReward()
{
    ++rewardThresholdIndex;
    ++rewardsAvailable;
}

void GameController::ApplyOverflowGraceToAll()
{
    rewardsAvailable = 0;
    for (const Ref<Station>& station : *world->stations)
        if (station->HasAppeared())
            station->ApplyOverflowGrace(kOverflowGrace);
}

// ---- The end of a game ----

void GameController::SetGameEnded(bool value)
{
    if (value == gameEnded)
        return;
    gameEnded = value;
    if (gameEnded)
        SubmitResult();
    else
        gameOverStation = nullptr;
}

void GameController::SubmitResult()
{
    // The profile keeps the result; the map's board of the mode, when it
    // has one, gets the score and the day, and a challenge game its day's
    // board.
    Ref<MapDefinition> map = world->GetMap();
    ProfileStore::GetInstance()->RecordMapResult(map->GetId(), gameMode, GetScore(), scoreCounter->GetBestRate(),
                                                 world->GetClock()->GetDay(), static_cast<std::int32_t>(playTime));
    if (Ref<Leaderboard> board = Leaderboard::ForMap(map, gameMode))
        board->SubmitScore(GetScore(), world->GetClock()->GetDay(), false);
    if (isChallenge)
        SubmitChallengeResult();
}

void GameController::SubmitChallengeResult()
{
    // A resumed challenge has no board: it takes today's only while the
    // service still holds the day the game was played on.
    Ref<RemoteFetch> fetch = RemoteFetch::GetInstance();
    if (!challengeEntry && fetch->GetEndTime() == challengeId)
        challengeEntry = fetch->GetTodayEntry();
    fetch->SubmitResult(GetScore(), world->GetClock()->GetDay(), challengeEntry);
}

// ---- The network record ----

Ref<NetworkRecord> GameController::GetNetworkRecord()
{
    return quarn::New<NetworkRecord>(networkMinima, networkMaxima);
}

void GameController::UpdateNetworkRecord(std::int32_t subject, std::int32_t variant, std::int32_t value)
{
    GetNetworkRecord()->Update(subject, variant, value);
}

void GameController::RecordTrainStats()
{
    if (!paused)
        GetNetworkRecord()->RecordTrainStats(world->lines);
}

void GameController::RecordLineStats1()
{
    if (!paused)
        GetNetworkRecord()->RecordFlaggedLinks(world->lines);
}

void GameController::RecordSharedStations()
{
    if (!paused)
        GetNetworkRecord()->RecordSharedStations(world->lines, world->stations);
}

void GameController::RecordLinkKinds()
{
    if (!paused)
        GetNetworkRecord()->RecordLineKinds(world->lines);
}

void GameController::RecordLineStats4()
{
    if (!paused)
        GetNetworkRecord()->RecordRunningTrains(world->lines);
}

void GameController::RecordLoops()
{
    if (!paused)
        GetNetworkRecord()->RecordLoops(world->lines);
}

void GameController::RecordLineStats6()
{
    if (!paused)
        GetNetworkRecord()->RecordLineStops(world->lines);
}

void GameController::RecordAllNetworkStats()
{
    RecordLineStats1();
    RecordSharedStations();
    RecordLinkKinds();
    RecordLineStats4();
    RecordLoops();
    RecordLineStats6();
    // Every live line lays out its caps and links again after the change.
    for (std::int32_t i = 0; i < world->GetLineCount(); ++i)
    {
        Ref<TransitLine> line = world->GetLine(i);
        if (NetworkRecord::IsClosing(line))
            continue;
        line->RefreshCaps();
        line->RefreshLinks();
    }
}

void GameController::RecordNetworkStat(std::int32_t kind)
{
    if (kind == kRecordCarriageKind)
        RecordTrainStats();
    else if (kind == kRecordLocomotiveKind)
        RecordLineStats4();
}

void GameController::RecordEveryNetworkStat()
{
    RecordTrainStats();
    RecordLineStats1();
    RecordSharedStations();
    RecordLinkKinds();
    RecordLineStats4();
    RecordLoops();
    RecordLineStats6();
}

// ---- Achievements ----

void GameController::ClearAchievementFlags()
{
    Ref<AchievementCatalogue> catalogue = AchievementCatalogue::GetInstance();
    for (std::int32_t i = 0; i < catalogue->GetCount(); ++i)
        catalogue->GetAt(i)->SetFailed(false);
}

void GameController::CheckAchievements(std::int32_t trigger)
{
    if (gameMode == kModeRate)
        return;
    Ref<ProfileStore> store = ProfileStore::GetInstance();
    Ref<NetworkRecord::IdList> unlocked =
        GetNetworkRecord()->CheckAchievements(static_cast<AchievementKind>(trigger), world->GetMap()->GetId(),
                                              GetScore(), world->GetClock()->GetDay(), store->profile);
    for (const Ref<quarn::String>& id : *unlocked)
        DebugLog::LogFormat(quarn::Str("Achievement unlocked: {0}"), quarn::Array<Ref<quarn::Object>>::From({id}));
    if (unlocked->Count() > 0)
        store->SaveProfile();
}

bool GameController::MatchesReferenceNetwork()
{
    return ReferenceNetwork::Matches(world->lines);
}

void GameController::CheckReferenceNetwork()
{
    if (referenceNetworkFound || menuOpen || !world->GetMap())
        return;
    // Compared without a copy: the check runs every frame.
    Ref<quarn::String> mapId = world->GetMap()->GetId();
    constexpr std::string_view reference = ReferenceNetwork::kMapId;
    if (!mapId || !std::ranges::equal(mapId->View(), reference) || !MatchesReferenceNetwork())
        return;
    SetActiveMode(kSharePanel);
    referenceNetworkFound = true;
    CheckAchievements(static_cast<std::int32_t>(AchievementKind::Network));
}

}  // namespace Game
