#pragma once
// The game-service platform's managed side as far as the engine names it:
// the static entries the native back end calls with its answers, and the
// plain records it hands them. The bodies come with the social API.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace OmbraEngine::SocialPlatforms::GameCenter
{

struct GcUserProfileData
{
    quarn::Ref<quarn::String> userName;
    quarn::Ref<quarn::String> userID;
    std::int32_t isFriend;
    quarn::Ref<Texture2D> image;

    QUARN_STRUCT("OmbraEngine.SocialPlatforms.GameCenter", GcUserProfileData)
    {
        QUARN_FIELD(userName);
        QUARN_FIELD(userID);
        QUARN_FIELD(isFriend);
        QUARN_FIELD(image);
    }
};

struct GcAchievementData
{
    quarn::Ref<quarn::String> m_Identifier;
    double m_PercentCompleted;
    std::int32_t m_Completed;
    std::int32_t m_Hidden;
    std::int32_t m_LastReportedDate;

    QUARN_STRUCT("OmbraEngine.SocialPlatforms.GameCenter", GcAchievementData)
    {
        QUARN_FIELD(m_Identifier);
        QUARN_FIELD(m_PercentCompleted);
        QUARN_FIELD(m_Completed);
        QUARN_FIELD(m_Hidden);
        QUARN_FIELD(m_LastReportedDate);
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

    QUARN_STRUCT("OmbraEngine.SocialPlatforms.GameCenter", GcAchievementDescriptionData)
    {
        QUARN_FIELD(m_Identifier);
        QUARN_FIELD(m_Title);
        QUARN_FIELD(m_Image);
        QUARN_FIELD(m_AchievedDescription);
        QUARN_FIELD(m_UnachievedDescription);
        QUARN_FIELD(m_Hidden);
        QUARN_FIELD(m_Points);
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

    QUARN_STRUCT("OmbraEngine.SocialPlatforms.GameCenter", GcScoreData)
    {
        QUARN_FIELD(m_Category);
        QUARN_FIELD(m_ValueLow);
        QUARN_FIELD(m_ValueHigh);
        QUARN_FIELD(m_Date);
        QUARN_FIELD(m_FormattedValue);
        QUARN_FIELD(m_PlayerID);
        QUARN_FIELD(m_Rank);
    }
};

// X(Name): the static entries the native back end calls by name.
#define OMBRA_GAME_CENTER_ENTRIES(X)         \
    X(AchievementCallbackWrapper)            \
    X(AuthenticateCallbackWrapper)           \
    X(ClearAchievementDescriptions)          \
    X(ClearFriends)                          \
    X(ClearUsers)                            \
    X(LeaderboardCallbackWrapper)            \
    X(PopulateLocalUser)                     \
    X(ProgressCallbackWrapper)               \
    X(SafeSetUserImage)                      \
    X(ScoreCallbackWrapper)                  \
    X(ScoreLoaderCallbackWrapper)            \
    X(SetAchievementDescription)             \
    X(SetAchievementDescriptionImage)        \
    X(SetFriendImage)                        \
    X(SetFriends)                            \
    X(SetUser)                               \
    X(SetUserImage)                          \
    X(TriggerAchievementDescriptionCallback) \
    X(TriggerFriendsCallbackWrapper)         \
    X(TriggerResetAchievementCallback)       \
    X(TriggerUsersCallbackWrapper)

class GameCenterPlatform final : public quarn::Object
{
public:
#define OMBRA_GAME_CENTER_STUB(Name) \
    static void Name() {}
    OMBRA_GAME_CENTER_ENTRIES(OMBRA_GAME_CENTER_STUB)
#undef OMBRA_GAME_CENTER_STUB

    QUARN_CLASS("OmbraEngine.SocialPlatforms.GameCenter", GameCenterPlatform, quarn::Object)
    {
#define OMBRA_GAME_CENTER_METHOD(Name) QUARN_METHOD(Name);
        OMBRA_GAME_CENTER_ENTRIES(OMBRA_GAME_CENTER_METHOD)
#undef OMBRA_GAME_CENTER_METHOD
    }
};

}  // namespace OmbraEngine::SocialPlatforms::GameCenter
