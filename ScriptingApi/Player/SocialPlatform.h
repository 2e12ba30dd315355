#pragma once
// The Game Center platform of the social API
// (OmbraEngine.SocialPlatforms.GameCenter): GameCenterPlatform, which scripts
// use, the plain records the engine's native back end fills, and
// GcLeaderboard, one score load of a Leaderboard.
//
// Contract:
// - Main thread only. Every operation reaches the back end through an
//   internal call; the back end answers later by calling the static entry
//   points of GameCenterPlatform (and the Set... methods of GcLeaderboard) by
//   name, handing back the callback object a script passed, unchanged.
// - The static state (local user, friends, users, description cache, the
//   stored callbacks, the live loaders) is set up on the class's first use
//   and shared by every platform object.
// - Before the local user authenticated, the guarded operations log
//   SocialTexts::kNotAuthenticatedMessage and call back at once with false
//   or an empty array (a null callback is skipped).
// - Live loaders are held weakly: a GcLeaderboard is kept alive by its load
//   while it runs (the back end holds it), by scripts afterwards, and leaves
//   the list once collected.
// - The records are never marshalled field by field (this runtime copies
//   them whole), so no marshalling error can arise from their references.

#include <cstddef>
#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Player/SocialTypes.h"

namespace OmbraEngine::SocialPlatforms::GameCenter
{

struct GcUserProfileData
{
    quarn::Ref<quarn::String> userName;
    quarn::Ref<quarn::String> userID;
    std::int32_t isFriend;
    quarn::Ref<Texture2D> image;

    // Friend when isFriend is 1; offline.
    quarn::Ref<UserProfile> ToUserProfile() const;
    // Stores the converted profile at `number`; outside the array it logs
    // and stores nothing.
    void AddToArray(quarn::Ref<UserProfiles> array, std::int32_t number) const;

    QUARN_STRUCT("OmbraEngine.SocialPlatforms.GameCenter", GcUserProfileData)
    {
        QUARN_FIELD(userName);
        QUARN_FIELD(userID);
        QUARN_FIELD(isFriend);
        QUARN_FIELD(image);
        QUARN_METHOD(ToUserProfile);
        QUARN_METHOD(AddToArray);
    }
};

struct GcAchievementData
{
    quarn::Ref<quarn::String> m_Identifier;
    double m_PercentCompleted;
    std::int32_t m_Completed;
    std::int32_t m_Hidden;
    std::int32_t m_LastReportedDate;

    // The date is 1970-01-01 00:00:00 plus m_LastReportedDate seconds.
    quarn::Ref<Achievement> ToAchievement() const;

    QUARN_STRUCT("OmbraEngine.SocialPlatforms.GameCenter", GcAchievementData)
    {
        QUARN_FIELD(m_Identifier);
        QUARN_FIELD(m_PercentCompleted);
        QUARN_FIELD(m_Completed);
        QUARN_FIELD(m_Hidden);
        QUARN_FIELD(m_LastReportedDate);
        QUARN_METHOD(ToAchievement);
    }
};

struct GcAchievementDescriptionData
{
    quarn::Ref<quarn::String> m_Identifier;
    quarn::Ref<quarn::String> m_Title;
    quarn::Ref<Texture2D> m_Image;
    quarn::Ref<quarn::String> m_AchievedDescription;
    quarn::Ref<quarn::String> m_UnachievedDescription;
    std::int32_t m_Hidden;
    std::int32_t m_Points;

    quarn::Ref<AchievementDescription> ToAchievementDescription() const;

    QUARN_STRUCT("OmbraEngine.SocialPlatforms.GameCenter", GcAchievementDescriptionData)
    {
        QUARN_FIELD(m_Identifier);
        QUARN_FIELD(m_Title);
        QUARN_FIELD(m_Image);
        QUARN_FIELD(m_AchievedDescription);
        QUARN_FIELD(m_UnachievedDescription);
        QUARN_FIELD(m_Hidden);
        QUARN_FIELD(m_Points);
        QUARN_METHOD(ToAchievementDescription);
    }
};

struct GcScoreData
{
    quarn::Ref<quarn::String> m_Category;
    std::int32_t m_ValueLow;
    std::int32_t m_ValueHigh;
    std::int32_t m_Date;
    quarn::Ref<quarn::String> m_FormattedValue;
    quarn::Ref<quarn::String> m_PlayerID;
    std::int32_t m_Rank;

    // The value's low half is m_ValueLow read unsigned; the date is
    // 1970-01-01 00:00:00 plus m_Date seconds.
    quarn::Ref<Score> ToScore() const;

    QUARN_STRUCT("OmbraEngine.SocialPlatforms.GameCenter", GcScoreData)
    {
        QUARN_FIELD(m_Category);
        QUARN_FIELD(m_ValueLow);
        QUARN_FIELD(m_ValueHigh);
        QUARN_FIELD(m_Date);
        QUARN_FIELD(m_FormattedValue);
        QUARN_FIELD(m_PlayerID);
        QUARN_FIELD(m_Rank);
        QUARN_METHOD(ToScore);
    }
};

// One score load of a Leaderboard. The native back end keeps its load in the
// first field and calls the Set... methods with the answer, which fill the
// attached Leaderboard. The finaliser disposes the native side.
class GcLeaderboard final : public quarn::Object
{
public:
    void* m_InternalLeaderboard = nullptr;
    quarn::Ref<Leaderboard> m_GenericLeaderboard;

    GcLeaderboard() = default;
    explicit GcLeaderboard(quarn::Ref<Leaderboard> board) : m_GenericLeaderboard(board) {}
    // Dispose; its exception, if any, goes on after the object is finalised.
    ~GcLeaderboard() noexcept(false);

    bool Contains(quarn::Ref<Leaderboard> board) const { return m_GenericLeaderboard.Get() == board.Get(); }

    // The answer of a load; each changes nothing without an attached leaderboard.
    void SetScores(quarn::Ref<quarn::Array<GcScoreData>> scoreDatas);
    void SetLocalScore(GcScoreData scoreData);
    void SetMaxRange(std::uint32_t maxRange);
    void SetTitle(quarn::Ref<quarn::String> title);

    // The internal calls: start a load (userIDs null: everyone), is it running,
    // release the native load.
    void Internal_LoadScores(quarn::Ref<quarn::String> category, std::int32_t from, std::int32_t count,
                             quarn::Ref<Texts> userIDs, std::int32_t playerScope, std::int32_t timeScope,
                             quarn::Ref<quarn::Object> callback);
    bool Loading();
    void Dispose();

    QUARN_CLASS("OmbraEngine.SocialPlatforms.GameCenter", GcLeaderboard, quarn::Object)
    {
        QUARN_FIELD(m_InternalLeaderboard, quarn::FieldFlags::Private);
        QUARN_FIELD(m_GenericLeaderboard, quarn::FieldFlags::Private);
        QUARN_METHOD(Contains);
        QUARN_METHOD(SetScores);
        QUARN_METHOD(SetLocalScore);
        QUARN_METHOD(SetMaxRange);
        QUARN_METHOD(SetTitle);
        QUARN_METHOD(Internal_LoadScores, quarn::MethodFlags::Private);
        QUARN_METHOD(Loading, quarn::MethodFlags::Private);
        QUARN_METHOD(Dispose, quarn::MethodFlags::Private);
    }
};

class GameCenterPlatform final : public quarn::Object, public ISocialPlatform
{
public:
    // --- the social-platform interface ---
    // The shared local user, made on first request and populated once the
    // service reports a signed-in player while its id is still the placeholder.
    quarn::Ref<LocalUser> get_localUser() override;
    // Stores the callback (replacing one stored before), then starts sign-in.
    void Authenticate(quarn::Ref<quarn::Object> user, quarn::Ref<AuthenticateCallback> callback) override;
    // Forwards only the success flag; a null callback raises
    // NullReferenceException when the answer arrives.
    void Authenticate(quarn::Ref<quarn::Object> user, quarn::Ref<SuccessCallback> callback) override;
    void LoadFriends(quarn::Ref<quarn::Object> user, quarn::Ref<SuccessCallback> callback) override;
    void LoadUsers(quarn::Ref<Texts> userIDs, quarn::Ref<UserProfilesCallback> callback) override;
    void LoadAchievementDescriptions(quarn::Ref<AchievementDescriptionsCallback> callback) override;
    void LoadAchievements(quarn::Ref<AchievementsCallback> callback) override;
    void ReportProgress(quarn::Ref<quarn::String> id, double progress, quarn::Ref<SuccessCallback> callback) override;
    void ReportScore(std::int64_t score, quarn::Ref<quarn::String> board,
                     quarn::Ref<SuccessCallback> callback) override;
    // The best score of the leaderboard.
    void LoadScores(quarn::Ref<quarn::String> leaderboardID, quarn::Ref<ScoresCallback> callback) override;
    // Loads into `board` (a Leaderboard, else InvalidCastException) through a
    // new GcLeaderboard; an empty user filter loads everyone's.
    void LoadScores(quarn::Ref<quarn::Object> board, quarn::Ref<SuccessCallback> callback) override;
    // Whether the first live load of `board` is still running.
    bool GetLoading(quarn::Ref<quarn::Object> board) override;
    void ShowAchievementsUI() override;
    void ShowLeaderboardUI() override;
    quarn::Ref<Leaderboard> CreateLeaderboard() override;
    quarn::Ref<Achievement> CreateAchievement() override;

    // --- without the guard ---
    static void ShowLeaderboardUI(quarn::Ref<quarn::String> leaderboardID, TimeScope timeScope);
    static void ShowDefaultAchievementCompletionBanner(bool value);
    // Stores the callback (it stays stored), then resets the achievements.
    static void ResetAllAchievements(quarn::Ref<SuccessCallback> callback);

    // --- the entry points the back end calls by name ---
    static void AuthenticateCallbackWrapper(std::int32_t result, quarn::Ref<quarn::String> error);
    static void PopulateLocalUser();
    static void ClearFriends(std::int32_t size);
    static void ClearUsers(std::int32_t size);
    static void SetFriends(GcUserProfileData data, std::int32_t number);
    static void SetUser(GcUserProfileData data, std::int32_t number);
    static void SetFriendImage(quarn::Ref<Texture2D> texture, std::int32_t number);
    static void SetUserImage(quarn::Ref<Texture2D> texture, std::int32_t number);
    static void SafeSetUserImage(quarn::Ref<UserProfiles> array, quarn::Ref<Texture2D> texture, std::int32_t number);
    static void TriggerFriendsCallbackWrapper(quarn::Ref<quarn::Object> callback, std::int32_t result);
    static void TriggerUsersCallbackWrapper(quarn::Ref<quarn::Object> callback);
    static void ClearAchievementDescriptions(std::int32_t size);
    static void SetAchievementDescription(GcAchievementDescriptionData data, std::int32_t number);
    static void SetAchievementDescriptionImage(quarn::Ref<Texture2D> texture, std::int32_t number);
    static void TriggerAchievementDescriptionCallback(quarn::Ref<quarn::Object> callback);
    static void AchievementCallbackWrapper(quarn::Ref<quarn::Object> callback,
                                           quarn::Ref<quarn::Array<GcAchievementData>> result);
    static void ScoreLoaderCallbackWrapper(quarn::Ref<quarn::Object> callback,
                                           quarn::Ref<quarn::Array<GcScoreData>> result);
    static void ProgressCallbackWrapper(quarn::Ref<quarn::Object> callback, bool success);
    static void ScoreCallbackWrapper(quarn::Ref<quarn::Object> callback, bool success);
    static void LeaderboardCallbackWrapper(quarn::Ref<quarn::Object> callback, bool success);
    static void TriggerResetAchievementCallback(bool result);

    // For tests that run several engine lifetimes in one process: the static
    // state as before the class's first use.
    static void ResetStaticState();
    // The loaders the list holds (collected ones stay until the next load
    // prunes them) and those of them not collected.
    struct LoaderCounts
    {
        std::size_t held = 0;
        std::size_t live = 0;
    };
    static LoaderCounts GetLoaderCounts();

    QUARN_CLASS("OmbraEngine.SocialPlatforms.GameCenter", GameCenterPlatform, quarn::Object)
    {
        QUARN_IMPLEMENTS(ISocialPlatform);
        QUARN_METHOD_AS("ShowLeaderboardUI", static_cast<void (*)(quarn::Ref<quarn::String>, TimeScope)>(
                                                 &GameCenterPlatform::ShowLeaderboardUI));
        QUARN_METHOD(ShowDefaultAchievementCompletionBanner);
        QUARN_METHOD(ResetAllAchievements);
#define OMBRA_GAME_CENTER_ENTRY(Name) QUARN_METHOD(Name, quarn::MethodFlags::Private);
        OMBRA_GAME_CENTER_ENTRY(AuthenticateCallbackWrapper)
        OMBRA_GAME_CENTER_ENTRY(PopulateLocalUser)
        OMBRA_GAME_CENTER_ENTRY(ClearFriends)
        OMBRA_GAME_CENTER_ENTRY(ClearUsers)
        OMBRA_GAME_CENTER_ENTRY(SetFriends)
        OMBRA_GAME_CENTER_ENTRY(SetUser)
        OMBRA_GAME_CENTER_ENTRY(SetFriendImage)
        OMBRA_GAME_CENTER_ENTRY(SetUserImage)
        OMBRA_GAME_CENTER_ENTRY(SafeSetUserImage)
        OMBRA_GAME_CENTER_ENTRY(TriggerFriendsCallbackWrapper)
        OMBRA_GAME_CENTER_ENTRY(TriggerUsersCallbackWrapper)
        OMBRA_GAME_CENTER_ENTRY(ClearAchievementDescriptions)
        OMBRA_GAME_CENTER_ENTRY(SetAchievementDescription)
        OMBRA_GAME_CENTER_ENTRY(SetAchievementDescriptionImage)
        OMBRA_GAME_CENTER_ENTRY(TriggerAchievementDescriptionCallback)
        OMBRA_GAME_CENTER_ENTRY(AchievementCallbackWrapper)
        OMBRA_GAME_CENTER_ENTRY(ScoreLoaderCallbackWrapper)
        OMBRA_GAME_CENTER_ENTRY(ProgressCallbackWrapper)
        OMBRA_GAME_CENTER_ENTRY(ScoreCallbackWrapper)
        OMBRA_GAME_CENTER_ENTRY(LeaderboardCallbackWrapper)
        OMBRA_GAME_CENTER_ENTRY(TriggerResetAchievementCallback)
#undef OMBRA_GAME_CENTER_ENTRY
    }

private:
    static void EnsureStaticState();
    // The shared local user (localUser without an instance).
    static quarn::Ref<LocalUser> LocalUserInstance();
    // The guard: passes when the local user is authenticated, else logs.
    static bool RequireAuthenticatedUser();

    static inline bool s_StaticStateReady = false;
    static inline quarn::Ref<AuthenticateCallback> s_AuthenticateCallback;
    static inline quarn::Ref<quarn::Array<quarn::Ref<AchievementDescription>>> s_AchievementDescriptions;
    static inline quarn::Ref<UserProfiles> s_Friends;
    static inline quarn::Ref<UserProfiles> s_Users;
    static inline quarn::Ref<SuccessCallback> s_ResetCallback;
    static inline quarn::Ref<LocalUser> s_LocalUser;
};

}  // namespace OmbraEngine::SocialPlatforms::GameCenter
