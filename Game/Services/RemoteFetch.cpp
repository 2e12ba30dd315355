/*
 * Downloads the schedule of the weekly challenge as JSON, checks it and turns it into seven
 * leaderboards, a map, a game mode and titles per locale. Start sends the request through a
 * coroutine, ApplyReply takes the reply, or null for a failure, and LoadToday follows the board of
 * the current day. Progress is published as one number, State, whose changes go to the
 * StateChanged handlers. Update starts the next fetch once the schedule has ended, and
 * SubmitResult sends a score to a board and keeps it in the profile.
 */
#include "Game/App/Menu/RemoteFetch.h"

#include "Game/Services/Leaderboard.h"

#include <cstdlib>

#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/JsonDict.h"
#include "Game/App/Json/JsonList.h"
#include "Game/App/Localisation/LocaleInfo.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Foundation/DebugLog.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Scene2D/Framework/ApplicationHooks.h"
#include "Game/Services/NoticeFeed.h"
#include "Game/Services/Platform.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Services/StoreLink.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Core/WWW.h"

namespace Game
{

using quarn::Ref;
using quarn::Str;

void RemoteFetch::QuarnDescribe(quarn::ClassBuilder<RemoteFetch>& quarnBuilder)
{
    QUARN_IMPLEMENTS(LocaleChangeListener);
    QUARN_STATIC_FIELD(s_Instance, quarn::FieldFlags::Private);
    QUARN_FIELD(StateChanged, quarn::FieldFlags::Private);
    QUARN_FIELD(State, quarn::FieldFlags::Private);
    QUARN_FIELD(day);
    QUARN_FIELD(version);
    QUARN_FIELD(endTime);
    QUARN_FIELD(holdOff);
    QUARN_FIELD(hasSchedule);
    QUARN_FIELD(entries);
    QUARN_FIELD(currentEntry);
    QUARN_FIELD(mapId);
    QUARN_FIELD(gameMode);
    QUARN_FIELD(titles);
    QUARN_FIELD(weekStart);
    QUARN_FIELD(fetching);
    QUARN_FIELD(previousVersion);
    QUARN_FIELD(TodayHandler, quarn::FieldFlags::Private);
    QUARN_FIELD(EntryHandler, quarn::FieldFlags::Private);
    QUARN_METHOD(GetInstance);
    QUARN_METHOD(Start);
    QUARN_METHOD(Update);
    QUARN_METHOD(GetSecondsLeft);
    QUARN_METHOD(GetState);
    QUARN_METHOD(set_State);
    QUARN_METHOD(GetDay);
    QUARN_METHOD(SetDay);
    QUARN_METHOD(GetVersion);
    QUARN_METHOD(SetVersion);
    QUARN_METHOD(GetEndTime);
    QUARN_METHOD(HasSchedule);
    QUARN_METHOD(SetHasSchedule);
    QUARN_METHOD(GetMapId);
    QUARN_METHOD(SetMapId);
    QUARN_METHOD(GetGameMode);
    QUARN_METHOD(SetGameMode);
    QUARN_METHOD(GetEntry);
    QUARN_METHOD(GetTodayEntry);
    QUARN_METHOD(GetMap);
    QUARN_METHOD(SubmitResult);
    QUARN_METHOD(add_StateChanged);
    QUARN_METHOD(remove_StateChanged);
    QUARN_METHOD(OnLocaleChanged);
}

namespace
{

void ScheduleLog(const std::string& text)
{
    DebugLog::Log(Str(text));
}

std::int32_t PlatformStateNow()
{
    Ref<Platform> platform = Platform::GetCurrent();
    return platform ? static_cast<std::int32_t>(platform->get_State()) : 0;
}

// Seven texts, or null.
Ref<JsonList> SevenTexts(const Ref<JsonDict>& holder, const char* key)
{
    Ref<JsonList> list = holder ? holder->GetList(Str(key)) : nullptr;
    if (!list || list->Count() != RemoteFetch::kDays)
        return nullptr;
    // One entry without a text refuses the whole list, so ApplyReply can build all seven boards
    // without testing single texts again.
    for (std::int32_t i = 0; i < list->Count(); ++i)
        if (!list->GetString(i))
            return nullptr;
    return list;
}

Ref<JsonDict> ParseSchedule(const Ref<quarn::String>& text)
{
    if (!text)
        return nullptr;
    try
    {
        return JsonAccess::AsDict(JsonAccess::TryParse(text));
    }
    catch (const quarn::ManagedException&)
    {
        return nullptr;
    }
}

}  // namespace

// The two delegates are made once and kept, because the same objects go to add_Changed and later
// to remove_Changed. The places in entries hold no boards until a reply is accepted.
RemoteFetch::RemoteFetch() : entries(BoardArray::New(kDays))
{
    TodayHandler = quarn::MakeDelegate(Ref<RemoteFetch>(this), &RemoteFetch::OnTodayChanged);
    EntryHandler = quarn::MakeDelegate(Ref<RemoteFetch>(this), &RemoteFetch::OnEntryChanged);
    LocalisationManager::GetInstance()->AddListener(Ref<quarn::Object>(this));
}

Ref<RemoteFetch> RemoteFetch::GetInstance()
{
    if (!s_Instance)
        s_Instance = quarn::New<RemoteFetch>();
    return s_Instance;
}

RemoteFetchSettings RemoteFetch::LoadSettings()
{
    if (s_SettingsOverride.has_value())
        return *s_SettingsOverride;
    RemoteFetchSettings settings;
    if (const char* text = std::getenv("OMBRA_SCHEDULE_URL"); text != nullptr)
        settings.address = text;
    return settings;
}

void RemoteFetch::SetSettingsOverride(std::optional<RemoteFetchSettings> settings)
{
    s_SettingsOverride = std::move(settings);
}

// Values of State: 0 a fetch has begun, 1 today's board is loading, 2 the platform service is not
// ready, 3 failure, 4 the map is not in the catalogue, 5 the player has an entry or has just
// submitted a result, 6 no entry, or no service to ask. Setting the value it already has calls
// nobody.
void RemoteFetch::set_State(std::int32_t value)
{
    if (value == State)
        return;
    State = value;
    // State is stored first, so a handler that reads it sees the new value; the local reference
    // keeps the handlers alive if one of them unsubscribes during the call.
    if (Ref<RemoteFetchHandler> handlers = StateChanged)
        handlers->Invoke(this);
}

void RemoteFetch::Start()
{
    if (fetching)
        return;
    // Raised before any state change and lowered after ApplyReply, so a StateChanged handler that
    // calls Start again returns at once.
    fetching = true;
    endTime = -1;
    holdOff = -1.0f;
    const RemoteFetchSettings settings = LoadSettings();
    StoreServiceSettings check;
    check.allowLoopbackHttp = settings.allowLoopbackHttp;
    Ref<OmbraEngine::QuarnBehaviour> application =
        quarn::Cast<OmbraEngine::QuarnBehaviour>(g_ApplicationHooks.GetApplication());
    if (settings.address.empty() || !StoreLink::IsAllowedDocumentAddress(settings.address, check) || !application)
    {
        // Offline, a refused address or no controller to run the request:
        // the challenge fails at once instead of waiting.
        if (!settings.address.empty())
            ScheduleLog("Schedule request not started: refused address or no application controller");
        BeginFetch();
        ApplyReply(nullptr);
        fetching = false;
        return;
    }
    application->StartCoroutine(DownloadRoutine(Str(settings.address)));
}

// Clears what identifies the old schedule but leaves its map, titles and boards until a valid
// reply replaces them. The old version is kept for ApplyReply to compare. A fetch that fails
// leaves endTime at -1, so Update does not start another.
void RemoteFetch::BeginFetch()
{
    previousVersion = version;
    hasSchedule = false;
    day = -1;
    version = 0;
    endTime = -1;
    set_State(0);
}

// Runs on the application controller and goes on after the yield when the request has finished. An
// error or an oversized reply leaves the text null, which ApplyReply turns into State 3.
Ref<quarn::Enumerator> RemoteFetch::DownloadRoutine(Ref<quarn::String> address)
{
    fetching = true;
    BeginFetch();
    auto request = quarn::New<OmbraEngine::WWW>(address);
    co_yield request;
    Ref<quarn::String> text;
    if (Ref<quarn::String> error = request->get_error())
    {
        ScheduleLog("Schedule request failed: " + error->ToUtf8());
    }
    else if (Ref<quarn::Array<std::uint8_t>> bytes = request->get_bytes();
             bytes && std::size_t(bytes->Length()) > kMaxReplyBytes)
    {
        ScheduleLog("Schedule reply is larger than " + std::to_string(kMaxReplyBytes) + " bytes");
    }
    else
    {
        text = request->get_text();
    }
    request->Dispose();
    ApplyReply(text);
    fetching = false;
}

std::int32_t RemoteFetch::CurrentWeekStart()
{
    Ref<LocaleInfo> locale = LocalisationManager::GetInstance()->GetCurrentTable();
    return locale ? static_cast<std::int32_t>(locale->GetWeekStart()) : weekStart;
}

void RemoteFetch::ApplyReply(Ref<quarn::String> text)
{
    Ref<JsonDict> root = ParseSchedule(text);
    if (!root)
    {
        if (text)
            ScheduleLog("Schedule reply is not a JSON object");
        set_State(3);
        return;
    }
    // The reply may hold a block for each week start, because index 0 is a different weekday in
    // each. Without the block, the day and both lists are read from the root.
    const char* weekKey = CurrentWeekStart() == static_cast<std::int32_t>(WeekStart::SundayFirst) ? "sunday" : "monday";
    Ref<JsonDict> week = root->GetDict(Str(weekKey));
    Ref<JsonDict> lists = week ? week : root;
    Ref<JsonDict> map = root->GetDict(Str("map"));
    Ref<JsonDict> names = map ? map->GetDict(Str("displayName")) : nullptr;
    Ref<JsonList> boards = SevenTexts(lists, "leaderboards");
    Ref<JsonList> texts = SevenTexts(lists, "names");
    std::int32_t newDay = -1;
    std::int32_t newVersion = 0;
    std::int32_t newMode = 0;
    std::int32_t newEnd = -1;
    bool numbers = true;
    try
    {
        newDay = lists->GetInt(Str("day"), -1);
        newVersion = root->GetInt(Str("version"), 0);
        newMode = root->GetInt(Str("gameMode"), 0);
        newEnd = root->GetInt(Str("ends"), 0);
    }
    catch (const quarn::ManagedException&)
    {
        numbers = false;
    }
    // The ContainsKey tests tell a missing member from one that holds the default, such as version
    // 0. No member is stored before the whole reply has passed, so a refused one changes no board
    // or title.
    const bool valid = numbers && lists->ContainsKey(Str("day")) && root->ContainsKey(Str("version")) &&
                       root->ContainsKey(Str("gameMode")) && root->ContainsKey(Str("ends")) && map &&
                       map->GetString(Str("id")) && names && boards && texts && newDay >= 0 && newDay < kDays;
    if (!valid)
    {
        ScheduleLog("Schedule reply is not a valid schedule");
        set_State(3);
        return;
    }

    day = newDay;
    version = newVersion;
    gameMode = newMode;
    endTime = newEnd;
    hasSchedule = true;
    // The same version again can be the schedule that has just ended, with an end time already
    // past; without the pause Update would then fetch again on its next call. With version 12
    // before and after, the hold-off is set; with 13 it stays at -1.
    if (version == previousVersion)
        holdOff = kHoldOff;
    mapId = map->GetString(Str("id"));
    titles->Clear();
    for (Ref<quarn::String>& key : *names->GetKeys())
        if (Ref<quarn::String> title = names->GetString(key))
            titles->Set(key, title);

    // The handler leaves the old day's board before that board is replaced, or a late change of it
    // would still set State.
    if (currentEntry)
    {
        currentEntry->remove_Changed(TodayHandler);
        currentEntry = nullptr;
    }
    for (std::int32_t i = 0; i < kDays; ++i)
    {
        if (Ref<Leaderboard> old = (*entries)[i])
        {
            old->remove_Changed(EntryHandler);
            old->Detach();
        }
        auto board = quarn::New<Leaderboard>(boards->GetString(i), texts->GetString(i));
        board->add_Changed(EntryHandler);
        (*entries)[i] = board;
    }

    if (!GetMap())
        set_State(4);
    else if (PlatformStateNow() != 0)
        LoadToday();
    else
        set_State(6);
}

void RemoteFetch::LoadToday()
{
    // Set before Refresh, since a change raised during that call goes through OnTodayChanged and
    // must not be overwritten by 1 afterwards.
    set_State(1);
    currentEntry = (*entries)[day];
    currentEntry->add_Changed(TodayHandler);
    // A refused request of a board that is loading is not a service that is
    // not ready: only a board left waiting for the service counts.
    if (!currentEntry->Refresh() && currentEntry->GetState() == LeaderboardState::WaitingForService)
        set_State(PlatformStateNow() == static_cast<std::int32_t>(PlatformState::StartFailed) ? 3 : 2);
}

void RemoteFetch::OnTodayChanged(Ref<Leaderboard> board)
{
    switch (board->GetState())
    {
    case LeaderboardState::Loaded: set_State(board->HasPlayerEntry() ? 5 : 6); break;
    case LeaderboardState::Loading: set_State(1); break;
    case LeaderboardState::WaitingForService:
        set_State(PlatformStateNow() == static_cast<std::int32_t>(PlatformState::StartFailed) ? 3 : 2);
        break;
    default: set_State(3); break;
    }
}

void RemoteFetch::OnEntryChanged(Ref<Leaderboard> board)
{
    if (board->GetState() == LeaderboardState::Loaded)
        CheckWeekdays();
}

// Completes the weekday achievement when the player has a nonzero score on all five days from
// Monday to Friday. In a Sunday-first week those are the indices 1 to 5, otherwise 0 to 4. The
// first board without such a score ends the check.
void RemoteFetch::CheckWeekdays()
{
    const std::int32_t first = CurrentWeekStart() == static_cast<std::int32_t>(WeekStart::SundayFirst) ? 1 : 0;
    for (std::int32_t i = first; i < first + 5; ++i)
    {
        Ref<Leaderboard> board = (*entries)[i];
        Ref<LeaderboardEntry> own = board ? board->FindPlayerEntry() : nullptr;
        if (!own || own->GetScore() == 0)
            return;
    }
    ProfileStore::GetInstance()->CompleteAchievement(Str(kWeekdayAchievement), true, false);
}

void RemoteFetch::Update(float deltaTime)
{
    if (holdOff > 0.0f)
    {
        holdOff -= deltaTime;
        return;
    }
    // Strictly below zero: an end time of 1000 gives 0 at second 1000 and starts the fetch at
    // 1001. The test for -1 is needed because GetSecondsLeft also answers -1 when there is no end
    // time.
    if (endTime != -1 && GetSecondsLeft() < 0)
        Start();
}

std::int64_t RemoteFetch::GetSecondsLeft()
{
    return endTime == -1 ? -1 : endTime - NoticeFeed::GetUnixTime();
}

Ref<Leaderboard> RemoteFetch::GetEntry(std::int32_t index)
{
    return (*entries)[index];
}

// Null while day is -1, which lasts from BeginFetch until a reply is accepted.
Ref<Leaderboard> RemoteFetch::GetTodayEntry()
{
    if (day < 0 || day >= kDays)
        return nullptr;
    return (*entries)[day];
}

Ref<MapDefinition> RemoteFetch::GetMap()
{
    return mapId ? MapCatalog::GetInstance()->FindById(mapId) : nullptr;
}

// Tries the current locale, then the default one, and pairs the title with the locale it was found
// for; the text is empty when neither has one.
LocalizedString RemoteFetch::GetTitle()
{
    Ref<LocalisationManager> manager = LocalisationManager::GetInstance();
    Ref<quarn::String> current = manager->GetCurrentLocaleName();
    if (current)
        if (Ref<quarn::String>* title = titles->Find(current))
            return LocalizedString(manager->GetCurrentTable(), *title);
    Ref<LocaleInfo> fallback = manager->GetDefaultLocale();
    if (fallback)
        if (Ref<quarn::String>* title = titles->Find(fallback->GetName()))
            return LocalizedString(fallback, *title);
    return LocalizedString(fallback, quarn::String::Empty());
}

// Without a platform service or a board the result is dropped whole, profile included. A score of
// 0 is stored but completes no achievement. SaveProfile comes last, so one write holds the weekly
// result and the achievements.
void RemoteFetch::SubmitResult(std::int32_t score, std::int32_t days, Ref<Leaderboard> entry)
{
    if (PlatformStateNow() == 0 || !entry)
        return;
    entry->SubmitScore(score, days, false);
    set_State(5);
    Ref<ProfileStore> store = ProfileStore::GetInstance();
    store->SetWeeklyResult(entry->GetChallengeText(), score, days);
    if (score > 0)
    {
        store->CompleteAchievement(Str(kDailyAchievement), true, false);
        CheckWeekdays();
    }
    store->SaveProfile();
}

// Only a new week start matters, because it shifts the day index and the order of the boards. With
// version set to 0, BeginFetch keeps 0 for the comparison, so a server that still answers version
// 12 does not set the hold-off.
void RemoteFetch::OnLocaleChanged(Ref<LocaleInfo> locale)
{
    const std::int32_t start = locale ? static_cast<std::int32_t>(locale->GetWeekStart()) : weekStart;
    if (start == weekStart)
        return;
    weekStart = start;
    version = 0;
    Start();
}

}  // namespace Game

QUARN_DEFINE(Game::RemoteFetch);
