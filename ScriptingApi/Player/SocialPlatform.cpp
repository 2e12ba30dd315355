#include "ScriptingApi/Player/SocialPlatform.h"

#include <vector>

#include "ScriptingApi/Core/InternalCallFrame.h"
#include "ScriptingApi/Core/Logging.h"
#include "ScriptingApi/Player/SocialTexts.h"

// Index:
//   internal calls      the thin wrappers over the back end's calls
//   records             their conversions into the API's objects
//   GcLeaderboard       one score load and its answer
//   static state        set-up on first use, the guard, the live loaders
//   operations          what scripts call
//   entry points        what the back end calls with its answers

namespace OmbraEngine::SocialPlatforms::GameCenter
{
namespace
{
// --- internal calls ------------------------------------------------------------------------------------------

#define OMBRA_GAME_CENTER_CALL(NAME) "OmbraEngine.SocialPlatforms.GameCenter.GameCenterPlatform::" NAME
#define OMBRA_GC_LEADERBOARD_CALL(NAME) "OmbraEngine.SocialPlatforms.GameCenter.GcLeaderboard::" NAME

void Internal_Authenticate()
{
    OMBRA_INTERNAL_CALL(void(), OMBRA_GAME_CENTER_CALL("Internal_Authenticate()"));
    call();
}

bool Internal_Authenticated()
{
    OMBRA_INTERNAL_CALL(ScriptingBool(), OMBRA_GAME_CENTER_CALL("Internal_Authenticated()"));
    return call() != 0;
}

quarn::Ref<quarn::String> Internal_UserName()
{
    OMBRA_INTERNAL_CALL(quarn::String * (), OMBRA_GAME_CENTER_CALL("Internal_UserName()"));
    return call();
}

quarn::Ref<quarn::String> Internal_UserID()
{
    OMBRA_INTERNAL_CALL(quarn::String * (), OMBRA_GAME_CENTER_CALL("Internal_UserID()"));
    return call();
}

bool Internal_Underage()
{
    OMBRA_INTERNAL_CALL(ScriptingBool(), OMBRA_GAME_CENTER_CALL("Internal_Underage()"));
    return call() != 0;
}

quarn::Ref<Texture2D> Internal_UserImage()
{
    OMBRA_INTERNAL_CALL(quarn::Object * (), OMBRA_GAME_CENTER_CALL("Internal_UserImage()"));
    return quarn::Cast<Texture2D>(quarn::Ref<quarn::Object>(call()));
}

void Internal_LoadFriends(const quarn::Ref<quarn::Object>& callback)
{
    OMBRA_INTERNAL_CALL(void(quarn::Object*), OMBRA_GAME_CENTER_CALL("Internal_LoadFriends(System.Object)"));
    call(callback.Get());
}

void Internal_LoadAchievementDescriptions(const quarn::Ref<quarn::Object>& callback)
{
    OMBRA_INTERNAL_CALL(void(quarn::Object*),
                        OMBRA_GAME_CENTER_CALL("Internal_LoadAchievementDescriptions(System.Object)"));
    call(callback.Get());
}

void Internal_LoadAchievements(const quarn::Ref<quarn::Object>& callback)
{
    OMBRA_INTERNAL_CALL(void(quarn::Object*), OMBRA_GAME_CENTER_CALL("Internal_LoadAchievements(System.Object)"));
    call(callback.Get());
}

void Internal_ReportProgress(const quarn::Ref<quarn::String>& id, double progress,
                             const quarn::Ref<quarn::Object>& callback)
{
    OMBRA_INTERNAL_CALL(void(quarn::String*, double, quarn::Object*),
                        OMBRA_GAME_CENTER_CALL("Internal_ReportProgress(System.String,System.Double,System.Object)"));
    call(id.Get(), progress, callback.Get());
}

void Internal_ReportScore(std::int64_t score, const quarn::Ref<quarn::String>& category,
                          const quarn::Ref<quarn::Object>& callback)
{
    OMBRA_INTERNAL_CALL(void(std::int64_t, quarn::String*, quarn::Object*),
                        OMBRA_GAME_CENTER_CALL("Internal_ReportScore(System.Int64,System.String,System.Object)"));
    call(score, category.Get(), callback.Get());
}

void Internal_LoadScores(const quarn::Ref<quarn::String>& category, const quarn::Ref<quarn::Object>& callback)
{
    OMBRA_INTERNAL_CALL(void(quarn::String*, quarn::Object*),
                        OMBRA_GAME_CENTER_CALL("Internal_LoadScores(System.String,System.Object)"));
    call(category.Get(), callback.Get());
}

void Internal_ShowAchievementsUI()
{
    OMBRA_INTERNAL_CALL(void(), OMBRA_GAME_CENTER_CALL("Internal_ShowAchievementsUI()"));
    call();
}

void Internal_ShowLeaderboardUI()
{
    OMBRA_INTERNAL_CALL(void(), OMBRA_GAME_CENTER_CALL("Internal_ShowLeaderboardUI()"));
    call();
}

void Internal_LoadUsers(const quarn::Ref<Texts>& userIDs, const quarn::Ref<quarn::Object>& callback)
{
    OMBRA_INTERNAL_CALL(void(quarn::ArrayBase*, quarn::Object*),
                        OMBRA_GAME_CENTER_CALL("Internal_LoadUsers(System.String[],System.Object)"));
    call(userIDs.Get(), callback.Get());
}

void Internal_ResetAllAchievements()
{
    OMBRA_INTERNAL_CALL(void(), OMBRA_GAME_CENTER_CALL("Internal_ResetAllAchievements()"));
    call();
}

void Internal_ShowDefaultAchievementBanner(bool value)
{
    OMBRA_INTERNAL_CALL(void(ScriptingBool),
                        OMBRA_GAME_CENTER_CALL("Internal_ShowDefaultAchievementBanner(System.Boolean)"));
    call(value ? 1 : 0);
}

void Internal_ShowSpecificLeaderboardUI(const quarn::Ref<quarn::String>& leaderboardID, std::int32_t timeScope)
{
    OMBRA_INTERNAL_CALL(void(quarn::String*, std::int32_t),
                        OMBRA_GAME_CENTER_CALL("Internal_ShowSpecificLeaderboardUI(System.String,System.Int32)"));
    call(leaderboardID.Get(), timeScope);
}

// --- records ---------------------------------------------------------------------------------------------------

// 1970-01-01 00:00:00 plus the seconds, as the service's records count dates.
quarn::DateTime RecordDate(std::int32_t seconds)
{
    return quarn::DateTime(1970, 1, 1, 0, 0, 0).AddSeconds(double(seconds));
}

// --- static state -------------------------------------------------------------------------------------------------

// The GcLeaderboards that loads were started with, oldest first, held
// weakly: a loader lives while its load runs and while scripts hold it.
std::vector<quarn::WeakHandle<GcLeaderboard>>& Loaders()
{
    static auto* loaders = new std::vector<quarn::WeakHandle<GcLeaderboard>>();
    return *loaders;
}

void AddLoader(const quarn::Ref<GcLeaderboard>& loader)
{
    std::vector<quarn::WeakHandle<GcLeaderboard>>& loaders = Loaders();
    std::erase_if(loaders, [](const quarn::WeakHandle<GcLeaderboard>& entry) { return !entry.Get(); });
    loaders.emplace_back(loader);
}

template <class Callback, class... Args>
void CallIfSet(const quarn::Ref<Callback>& callback, Args... args)
{
    if (callback)
        callback->Invoke(args...);
}

// The callback object the back end handed back, as the delegate the
// operation was given (null stays null).
template <class Callback>
quarn::Ref<Callback> CallbackOf(const quarn::Ref<quarn::Object>& callback)
{
    return quarn::Cast<Callback>(callback);
}

void ClearProfiles(quarn::Ref<UserProfiles>& profiles, std::int32_t size)
{
    if (!profiles || profiles->Length() != size)
        profiles = UserProfiles::New(size);
}
}  // namespace

// --- records -------------------------------------------------------------------------------------------------------

quarn::Ref<UserProfile> GcUserProfileData::ToUserProfile() const
{
    return quarn::New<UserProfile>(userName, userID, isFriend == 1, UserState::Offline, image);
}

void GcUserProfileData::AddToArray(quarn::Ref<UserProfiles> array, std::int32_t number) const
{
    if (number < 0 || number >= array->Length())
    {
        Debug::Log(quarn::Str(SocialTexts::kProfileOutsideArrayMessage));
        return;
    }
    (*array)[number] = ToUserProfile();
}

quarn::Ref<Achievement> GcAchievementData::ToAchievement() const
{
    return quarn::New<Achievement>(m_Identifier, m_PercentCompleted, m_Completed != 0, m_Hidden != 0,
                                   RecordDate(m_LastReportedDate));
}

quarn::Ref<AchievementDescription> GcAchievementDescriptionData::ToAchievementDescription() const
{
    return quarn::New<AchievementDescription>(m_Identifier, m_Title, m_Image, m_AchievedDescription,
                                              m_UnachievedDescription, m_Hidden != 0, m_Points);
}

quarn::Ref<Score> GcScoreData::ToScore() const
{
    const std::int64_t value =
        std::int64_t((std::uint64_t(std::uint32_t(m_ValueHigh)) << 32) | std::uint64_t(std::uint32_t(m_ValueLow)));
    return quarn::New<Score>(m_Category, value, m_PlayerID, RecordDate(m_Date), m_FormattedValue, m_Rank);
}

// --- GcLeaderboard ------------------------------------------------------------------------------------------------

GcLeaderboard::~GcLeaderboard() noexcept(false)
{
    Dispose();
}

void GcLeaderboard::SetScores(quarn::Ref<quarn::Array<GcScoreData>> scoreDatas)
{
    if (!m_GenericLeaderboard)
        return;
    auto scores = Scores::New(scoreDatas->Length());
    for (std::int32_t i = 0; i < scoreDatas->Length(); ++i)
        (*scores)[i] = (*scoreDatas)[i].ToScore();
    m_GenericLeaderboard->SetScores(scores);
}

void GcLeaderboard::SetLocalScore(GcScoreData scoreData)
{
    if (m_GenericLeaderboard)
        m_GenericLeaderboard->SetLocalUserScore(scoreData.ToScore());
}

void GcLeaderboard::SetMaxRange(std::uint32_t maxRange)
{
    if (m_GenericLeaderboard)
        m_GenericLeaderboard->SetMaxRange(maxRange);
}

void GcLeaderboard::SetTitle(quarn::Ref<quarn::String> title)
{
    if (m_GenericLeaderboard)
        m_GenericLeaderboard->SetTitle(title);
}

void GcLeaderboard::Internal_LoadScores(quarn::Ref<quarn::String> category, std::int32_t from, std::int32_t count,
                                        quarn::Ref<Texts> userIDs, std::int32_t playerScope, std::int32_t timeScope,
                                        quarn::Ref<quarn::Object> callback)
{
    OMBRA_INTERNAL_CALL(void(quarn::Object*, quarn::String*, std::int32_t, std::int32_t, quarn::ArrayBase*,
                             std::int32_t, std::int32_t, quarn::Object*),
                        OMBRA_GC_LEADERBOARD_CALL("Internal_LoadScores(System.String,System.Int32,System.Int32,"
                                                  "System.String[],System.Int32,System.Int32,System.Object)"));
    call(this, category.Get(), from, count, userIDs.Get(), playerScope, timeScope, callback.Get());
}

bool GcLeaderboard::Loading()
{
    OMBRA_INTERNAL_CALL(ScriptingBool(quarn::Object*), OMBRA_GC_LEADERBOARD_CALL("Loading()"));
    return call(this) != 0;
}

void GcLeaderboard::Dispose()
{
    OMBRA_INTERNAL_CALL(void(quarn::Object*), OMBRA_GC_LEADERBOARD_CALL("Dispose()"));
    call(this);
}

// --- static state ---------------------------------------------------------------------------------------------------

void GameCenterPlatform::EnsureStaticState()
{
    if (s_StaticStateReady)
        return;
    s_AuthenticateCallback = nullptr;
    s_AchievementDescriptions = quarn::Array<quarn::Ref<AchievementDescription>>::New(0);
    s_Friends = UserProfiles::New(0);
    s_Users = UserProfiles::New(0);
    s_ResetCallback = nullptr;
    s_LocalUser = nullptr;
    Loaders().clear();
    s_StaticStateReady = true;
}

void GameCenterPlatform::ResetStaticState()
{
    s_StaticStateReady = false;
    EnsureStaticState();
    s_StaticStateReady = false;
}

GameCenterPlatform::LoaderCounts GameCenterPlatform::GetLoaderCounts()
{
    LoaderCounts counts;
    for (const quarn::WeakHandle<GcLeaderboard>& entry : Loaders())
    {
        ++counts.held;
        if (entry.Get())
            ++counts.live;
    }
    return counts;
}

quarn::Ref<LocalUser> GameCenterPlatform::LocalUserInstance()
{
    EnsureStaticState();
    if (!s_LocalUser)
        s_LocalUser = quarn::New<LocalUser>();
    if (Internal_Authenticated() &&
        quarn::String::Equals(s_LocalUser->get_userID().Get(), quarn::Str(SocialTexts::kPlaceholderUserID).Get()))
        PopulateLocalUser();
    return s_LocalUser;
}

bool GameCenterPlatform::RequireAuthenticatedUser()
{
    if (LocalUserInstance()->get_authenticated())
        return true;
    Debug::Log(quarn::Str(SocialTexts::kNotAuthenticatedMessage));
    return false;
}

// --- operations --------------------------------------------------------------------------------------------------------

quarn::Ref<LocalUser> GameCenterPlatform::get_localUser()
{
    return LocalUserInstance();
}

void GameCenterPlatform::Authenticate(quarn::Ref<quarn::Object> user, quarn::Ref<AuthenticateCallback> callback)
{
    EnsureStaticState();
    s_AuthenticateCallback = callback;
    Internal_Authenticate();
}

void GameCenterPlatform::Authenticate(quarn::Ref<quarn::Object> user, quarn::Ref<SuccessCallback> callback)
{
    ISocialPlatform& platform = *this;
    platform.Authenticate(user,
                          quarn::MakeDelegate<void(bool, quarn::Ref<quarn::String>)>(
                              [callback](bool success, quarn::Ref<quarn::String>) { callback->Invoke(success); }));
}

void GameCenterPlatform::LoadFriends(quarn::Ref<quarn::Object> user, quarn::Ref<SuccessCallback> callback)
{
    if (RequireAuthenticatedUser())
        Internal_LoadFriends(callback);
    else
        CallIfSet(callback, false);
}

void GameCenterPlatform::LoadUsers(quarn::Ref<Texts> userIDs, quarn::Ref<UserProfilesCallback> callback)
{
    if (RequireAuthenticatedUser())
        Internal_LoadUsers(userIDs, callback);
    else
        CallIfSet(callback, UserProfiles::New(0));
}

void GameCenterPlatform::LoadAchievementDescriptions(quarn::Ref<AchievementDescriptionsCallback> callback)
{
    if (RequireAuthenticatedUser())
        Internal_LoadAchievementDescriptions(callback);
    else
        CallIfSet(callback, quarn::Array<quarn::Ref<AchievementDescription>>::New(0));
}

void GameCenterPlatform::LoadAchievements(quarn::Ref<AchievementsCallback> callback)
{
    if (RequireAuthenticatedUser())
        Internal_LoadAchievements(callback);
    else
        CallIfSet(callback, quarn::Array<quarn::Ref<Achievement>>::New(0));
}

void GameCenterPlatform::ReportProgress(quarn::Ref<quarn::String> id, double progress,
                                        quarn::Ref<SuccessCallback> callback)
{
    if (RequireAuthenticatedUser())
        Internal_ReportProgress(id, progress, callback);
    else
        CallIfSet(callback, false);
}

void GameCenterPlatform::ReportScore(std::int64_t score, quarn::Ref<quarn::String> board,
                                     quarn::Ref<SuccessCallback> callback)
{
    if (RequireAuthenticatedUser())
        Internal_ReportScore(score, board, callback);
    else
        CallIfSet(callback, false);
}

void GameCenterPlatform::LoadScores(quarn::Ref<quarn::String> leaderboardID, quarn::Ref<ScoresCallback> callback)
{
    if (RequireAuthenticatedUser())
        Internal_LoadScores(leaderboardID, callback);
    else
        CallIfSet(callback, Scores::New(0));
}

void GameCenterPlatform::LoadScores(quarn::Ref<quarn::Object> board, quarn::Ref<SuccessCallback> callback)
{
    if (!RequireAuthenticatedUser())
    {
        CallIfSet(callback, false);
        return;
    }
    quarn::Ref<Leaderboard> leaderboard = quarn::Cast<Leaderboard>(board);
    auto loader = quarn::New<GcLeaderboard>(leaderboard);
    AddLoader(loader);
    quarn::Ref<Texts> userIDs = leaderboard->get_userIDs();
    if (userIDs && userIDs->Length() == 0)
        userIDs = nullptr;
    const Range range = leaderboard->get_range();
    loader->Internal_LoadScores(leaderboard->get_id(), range.from, range.count, userIDs,
                                std::int32_t(leaderboard->get_userScope()), std::int32_t(leaderboard->get_timeScope()),
                                callback);
}

bool GameCenterPlatform::GetLoading(quarn::Ref<quarn::Object> board)
{
    if (!RequireAuthenticatedUser())
        return false;
    for (const quarn::WeakHandle<GcLeaderboard>& entry : Loaders())
    {
        quarn::Ref<Leaderboard> leaderboard = quarn::Cast<Leaderboard>(board);
        // Collected loaders are skipped (the next load prunes them).
        quarn::Ref<GcLeaderboard> loader = entry.Get();
        if (loader && loader->Contains(leaderboard))
            return loader->Loading();
    }
    return false;
}

void GameCenterPlatform::ShowAchievementsUI()
{
    if (RequireAuthenticatedUser())
        Internal_ShowAchievementsUI();
}

void GameCenterPlatform::ShowLeaderboardUI()
{
    if (RequireAuthenticatedUser())
        Internal_ShowLeaderboardUI();
}

quarn::Ref<Leaderboard> GameCenterPlatform::CreateLeaderboard()
{
    return quarn::New<Leaderboard>();
}

quarn::Ref<Achievement> GameCenterPlatform::CreateAchievement()
{
    return quarn::New<Achievement>();
}

void GameCenterPlatform::ShowLeaderboardUI(quarn::Ref<quarn::String> leaderboardID, TimeScope timeScope)
{
    Internal_ShowSpecificLeaderboardUI(leaderboardID, std::int32_t(timeScope));
}

void GameCenterPlatform::ShowDefaultAchievementCompletionBanner(bool value)
{
    Internal_ShowDefaultAchievementBanner(value);
}

void GameCenterPlatform::ResetAllAchievements(quarn::Ref<SuccessCallback> callback)
{
    EnsureStaticState();
    s_ResetCallback = callback;
    Internal_ResetAllAchievements();
}

// --- entry points ----------------------------------------------------------------------------------------------------

void GameCenterPlatform::AuthenticateCallbackWrapper(std::int32_t result, quarn::Ref<quarn::String> error)
{
    EnsureStaticState();
    PopulateLocalUser();
    // Taken before the call: a callback that authenticates again stores its own.
    quarn::Ref<AuthenticateCallback> callback = s_AuthenticateCallback;
    s_AuthenticateCallback = nullptr;
    CallIfSet(callback, result == 1, error);
}

void GameCenterPlatform::PopulateLocalUser()
{
    EnsureStaticState();
    // Made here when no script asked for it yet: the answer to an
    // authentication must reach its callback all the same.
    if (!s_LocalUser)
        s_LocalUser = quarn::New<LocalUser>();
    s_LocalUser->SetAuthenticated(Internal_Authenticated());
    s_LocalUser->SetUserName(Internal_UserName());
    s_LocalUser->SetUserID(Internal_UserID());
    s_LocalUser->SetUnderage(Internal_Underage());
    s_LocalUser->SetImage(Internal_UserImage());
}

void GameCenterPlatform::ClearFriends(std::int32_t size)
{
    EnsureStaticState();
    ClearProfiles(s_Friends, size);
}

void GameCenterPlatform::ClearUsers(std::int32_t size)
{
    EnsureStaticState();
    ClearProfiles(s_Users, size);
}

void GameCenterPlatform::SetFriends(GcUserProfileData data, std::int32_t number)
{
    EnsureStaticState();
    data.AddToArray(s_Friends, number);
}

void GameCenterPlatform::SetUser(GcUserProfileData data, std::int32_t number)
{
    EnsureStaticState();
    data.AddToArray(s_Users, number);
}

void GameCenterPlatform::SetFriendImage(quarn::Ref<Texture2D> texture, std::int32_t number)
{
    EnsureStaticState();
    SafeSetUserImage(s_Friends, texture, number);
}

void GameCenterPlatform::SetUserImage(quarn::Ref<Texture2D> texture, std::int32_t number)
{
    EnsureStaticState();
    SafeSetUserImage(s_Users, texture, number);
}

void GameCenterPlatform::SafeSetUserImage(quarn::Ref<UserProfiles> array, quarn::Ref<Texture2D> texture,
                                          std::int32_t number)
{
    if (number < 0 || number >= array->Length())
    {
        Debug::Log(quarn::Str(SocialTexts::kImageOutsideArrayMessage));
        Debug::Log(quarn::Str(SocialTexts::kImageDroppedMessage));
        return;
    }
    (*array)[number]->SetImage(texture);
}

void GameCenterPlatform::TriggerFriendsCallbackWrapper(quarn::Ref<quarn::Object> callback, std::int32_t result)
{
    EnsureStaticState();
    if (s_Friends)
        s_LocalUser->SetFriends(s_Friends);
    CallIfSet(CallbackOf<SuccessCallback>(callback), result == 1);
}

void GameCenterPlatform::TriggerUsersCallbackWrapper(quarn::Ref<quarn::Object> callback)
{
    EnsureStaticState();
    CallIfSet(CallbackOf<UserProfilesCallback>(callback), s_Users);
}

void GameCenterPlatform::ClearAchievementDescriptions(std::int32_t size)
{
    EnsureStaticState();
    if (!s_AchievementDescriptions || s_AchievementDescriptions->Length() != size)
        s_AchievementDescriptions = quarn::Array<quarn::Ref<AchievementDescription>>::New(size);
}

void GameCenterPlatform::SetAchievementDescription(GcAchievementDescriptionData data, std::int32_t number)
{
    EnsureStaticState();
    // Outside the cache raises IndexOutOfRangeException.
    (*s_AchievementDescriptions)[number] = data.ToAchievementDescription();
}

void GameCenterPlatform::SetAchievementDescriptionImage(quarn::Ref<Texture2D> texture, std::int32_t number)
{
    EnsureStaticState();
    if (number < 0 || number >= s_AchievementDescriptions->Length())
    {
        Debug::Log(quarn::Str(SocialTexts::kDescriptionImageOutsideCacheMessage));
        return;
    }
    (*s_AchievementDescriptions)[number]->set_image(texture);
}

void GameCenterPlatform::TriggerAchievementDescriptionCallback(quarn::Ref<quarn::Object> callback)
{
    EnsureStaticState();
    quarn::Ref<AchievementDescriptionsCallback> target = CallbackOf<AchievementDescriptionsCallback>(callback);
    if (!target || !s_AchievementDescriptions)
        return;
    if (s_AchievementDescriptions->Length() == 0)
        Debug::Log(quarn::Str(SocialTexts::kNoAchievementDescriptionsMessage));
    target->Invoke(s_AchievementDescriptions);
}

void GameCenterPlatform::AchievementCallbackWrapper(quarn::Ref<quarn::Object> callback,
                                                    quarn::Ref<quarn::Array<GcAchievementData>> result)
{
    quarn::Ref<AchievementsCallback> target = CallbackOf<AchievementsCallback>(callback);
    if (!target)
        return;
    if (result->Length() == 0)
        Debug::Log(quarn::Str(SocialTexts::kNoAchievementsMessage));
    auto achievements = quarn::Array<quarn::Ref<Achievement>>::New(result->Length());
    for (std::int32_t i = 0; i < result->Length(); ++i)
        (*achievements)[i] = (*result)[i].ToAchievement();
    target->Invoke(achievements);
}

void GameCenterPlatform::ScoreLoaderCallbackWrapper(quarn::Ref<quarn::Object> callback,
                                                    quarn::Ref<quarn::Array<GcScoreData>> result)
{
    quarn::Ref<ScoresCallback> target = CallbackOf<ScoresCallback>(callback);
    if (!target)
        return;
    auto scores = Scores::New(result->Length());
    for (std::int32_t i = 0; i < result->Length(); ++i)
        (*scores)[i] = (*result)[i].ToScore();
    target->Invoke(scores);
}

void GameCenterPlatform::ProgressCallbackWrapper(quarn::Ref<quarn::Object> callback, bool success)
{
    CallIfSet(CallbackOf<SuccessCallback>(callback), success);
}

void GameCenterPlatform::ScoreCallbackWrapper(quarn::Ref<quarn::Object> callback, bool success)
{
    CallIfSet(CallbackOf<SuccessCallback>(callback), success);
}

void GameCenterPlatform::LeaderboardCallbackWrapper(quarn::Ref<quarn::Object> callback, bool success)
{
    CallIfSet(CallbackOf<SuccessCallback>(callback), success);
}

void GameCenterPlatform::TriggerResetAchievementCallback(bool result)
{
    EnsureStaticState();
    CallIfSet(s_ResetCallback, result);
}

}  // namespace OmbraEngine::SocialPlatforms::GameCenter

QUARN_DEFINE(OmbraEngine::SocialPlatforms::GameCenter::GcUserProfileData);
QUARN_DEFINE(OmbraEngine::SocialPlatforms::GameCenter::GcAchievementData);
QUARN_DEFINE(OmbraEngine::SocialPlatforms::GameCenter::GcAchievementDescriptionData);
QUARN_DEFINE(OmbraEngine::SocialPlatforms::GameCenter::GcScoreData);
QUARN_DEFINE(OmbraEngine::SocialPlatforms::GameCenter::GcLeaderboard);
QUARN_DEFINE(OmbraEngine::SocialPlatforms::GameCenter::GameCenterPlatform);
