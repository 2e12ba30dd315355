#pragma once
// RemoteFetch: the weekly challenge schedule. It downloads the schedule
// document (a fixed map, a game mode, and per day of the week a challenge
// text and its leaderboard), keeps the seven daily leaderboards, follows
// the state of today's board, records the player's daily results and
// unlocks the two challenge achievements.
//
// Settings (RemoteFetchSettings): the schedule's address from
// OMBRA_SCHEDULE_URL, empty by default. With no address nothing is
// requested: a fetch ends at once in state 3 (offline), nothing waits.
// Otherwise https only (plain http only to 127.0.0.1 while loopback is
// allowed: tests).
//
// Contract:
// - States (set_State raises StateChanged once per different value):
//   0 fetching, 1 today's board loading, 2 it could not load (the
//   service is not ready), 3 failure, 4 the map is not in the catalogue,
//   5 ready with a result today, 6 ready without one.
// - A reply is valid when it is an object of at most kMaxReplyBytes with
//   "day", "version", "map" (an object with "id" and a "displayName"
//   object), "gameMode", "ends", and "leaderboards" and "names", arrays of
//   exactly seven texts, and a day in 0-6 (all read from the week-start
//   object, "sunday" or "monday", when the reply has one for the current
//   locale's week start). Anything else: state 3, one log line.
// - A reply of the version before keeps the service from checking the end
//   of the day again for kHoldOff seconds.
// - Replaced daily boards are detached from the platform.
// - SubmitResult does nothing while the platform state is 0 or without a
//   board.
// The menu's pages read its state and event here; the service itself is
// built with the platform services (Game/Services/RemoteFetch.cpp).
// Main thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "Game/App/Localisation/LocaleChangeListener.h"
#include "Game/App/Localisation/LocalizedString.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class JsonDict;
class Leaderboard;
class MapDefinition;
using LeaderboardHandler = quarn::Delegate<void(quarn::Ref<Leaderboard>)>;

struct RemoteFetchSettings
{
    std::string address;
    bool allowLoopbackHttp = false;
};

class RemoteFetch;
using RemoteFetchHandler = quarn::Delegate<void(quarn::Ref<RemoteFetch>)>;

class RemoteFetch final : public quarn::Object, public LocaleChangeListener
{
public:
    static constexpr std::int32_t kNewContentState = 6;
    static constexpr std::int32_t kDays = 7;
    static constexpr float kHoldOff = 1800.0f;
    static constexpr std::size_t kMaxReplyBytes = 64 * 1024;
    static constexpr const char* kDailyAchievement = "ChallengeDaily";
    static constexpr const char* kWeekdayAchievement = "ChallengeWeekdays";

    using BoardArray = quarn::Array<quarn::Ref<Leaderboard>>;
    using TitleMap = quarn::Dictionary<quarn::Ref<quarn::String>, quarn::Ref<quarn::String>>;

    RemoteFetch();

    quarn::Ref<RemoteFetchHandler> StateChanged;
    std::int32_t State = 0;
    std::int32_t day = 0;
    std::int32_t version = 0;
    std::int64_t endTime = -1;
    float holdOff = -1.0f;
    bool hasSchedule = false;
    quarn::Ref<BoardArray> entries;
    quarn::Ref<Leaderboard> currentEntry;
    quarn::Ref<quarn::String> mapId;
    std::int32_t gameMode = 0;
    quarn::Ref<TitleMap> titles = quarn::New<TitleMap>();
    std::int32_t weekStart = 0;
    bool fetching = false;
    std::int32_t previousVersion = 0;
    quarn::Ref<LeaderboardHandler> TodayHandler;
    quarn::Ref<LeaderboardHandler> EntryHandler;

    static quarn::Ref<RemoteFetch> GetInstance();
    static void ResetInstance() { s_Instance = nullptr; }
    static RemoteFetchSettings LoadSettings();
    // Tests: settings in place of the environment (nullopt: back to it).
    static void SetSettingsOverride(std::optional<RemoteFetchSettings> settings);

    void Start();
    void Update(float deltaTime);
    std::int64_t GetSecondsLeft();
    std::int32_t GetState() { return State; }
    // A different value is stored and StateChanged raised once; an equal one
    // raises nothing.
    void set_State(std::int32_t value);
    std::int32_t GetDay() { return day; }
    void SetDay(std::int32_t value) { day = value; }
    std::int32_t GetVersion() { return version; }
    void SetVersion(std::int32_t value) { version = value; }
    std::int64_t GetEndTime() { return endTime; }
    bool HasSchedule() { return hasSchedule; }
    void SetHasSchedule(bool value) { hasSchedule = value; }
    quarn::Ref<quarn::String> GetMapId() { return mapId; }
    void SetMapId(quarn::Ref<quarn::String> value) { mapId = value; }
    std::int32_t GetGameMode() { return gameMode; }
    void SetGameMode(std::int32_t value) { gameMode = value; }
    float GetHoldOff() { return holdOff; }
    // Outside 0-6, IndexOutOfRangeException.
    quarn::Ref<Leaderboard> GetEntry(std::int32_t index);
    quarn::Ref<Leaderboard> GetTodayEntry();
    quarn::Ref<MapDefinition> GetMap();
    LocalizedString GetTitle();
    void SubmitResult(std::int32_t score, std::int32_t days, quarn::Ref<Leaderboard> entry);
    void add_StateChanged(quarn::Ref<RemoteFetchHandler> handler) { quarn::InterlockedCombine(StateChanged, handler); }
    void remove_StateChanged(quarn::Ref<RemoteFetchHandler> handler)
    {
        quarn::InterlockedRemove(StateChanged, handler);
    }

    void OnLocaleChanged(quarn::Ref<LocaleInfo> locale) override;

    // A fetch's first step: the fields a new schedule replaces are reset.
    void BeginFetch();
    // The reply text of a finished download (null: the download failed).
    void ApplyReply(quarn::Ref<quarn::String> text);
    quarn::Ref<quarn::Enumerator> DownloadRoutine(quarn::Ref<quarn::String> address);

    QUARN_CLASS("Game", RemoteFetch, quarn::Object);

private:
    void LoadToday();
    void OnTodayChanged(quarn::Ref<Leaderboard> board);
    void OnEntryChanged(quarn::Ref<Leaderboard> board);
    void CheckWeekdays();
    std::int32_t CurrentWeekStart();

    static inline quarn::Ref<RemoteFetch> s_Instance;
    static inline std::optional<RemoteFetchSettings> s_SettingsOverride;
};

}  // namespace Game
