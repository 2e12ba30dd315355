/*
 * Declares the data that passes between a social platform and scripts, and the interface through
 * which scripts ask for it. A script calls ISocialPlatform with a callback; the platform fills or
 * creates profiles, achievements, scores and leaderboards, and the callback reports success or
 * hands over the objects. The classes only hold values: their setters store what they get, without
 * checks and without adjusting related members, so keeping an object consistent is up to whoever
 * fills it. The QUARN_ blocks describe the types to the managed runtime, and a member added to a
 * class has to be added to its block as well.
 */
#pragma once
// The social API's objects (namespace OmbraEngine.SocialPlatforms): user
// profiles and the local user, achievements and their descriptions, scores
// and leaderboards, the callbacks scripts pass, and the social-platform
// interface a platform implements (GameCenterPlatform, SocialPlatform.h).
//
// Contract:
// - Plain managed objects with read-only properties; the setters without a
//   managed name (SetUserName, SetScores, ...) are the platform's, which
//   fills the objects from the service's answers.
// - A fresh UserProfile gets a new 32 x 32 Texture2D as its picture from the
//   texture routine the engine installs (InstallNewTextureFunction); without
//   one it has none. Main thread, as every use of the social API.
// - Texts: SocialTexts.h.

#include <atomic>
#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Rendering/Textures.h"

namespace OmbraEngine::SocialPlatforms
{

// The values are also positions in the name table of EnumText in SocialTypes.cpp. A new member
// goes at the end, with its name added there; without the name it prints as a number, and
// inserting one in the middle shifts the names of those after it.
enum class UserState : std::int32_t
{
    Online = 0,
    OnlineAndAway = 1,
    OnlineAndBusy = 2,
    Offline = 3,
    Playing = 4,
};
QUARN_ENUM("OmbraEngine.SocialPlatforms", UserState);

// Chooses whose scores a leaderboard covers. Its values index the name table of EnumText in the
// same way as those of UserState.
enum class UserScope : std::int32_t
{
    Global = 0,
    FriendsOnly = 1,
};
QUARN_ENUM("OmbraEngine.SocialPlatforms", UserScope);

// Chooses the period a leaderboard's scores come from; it too must stay in step with its EnumText
// name table.
enum class TimeScope : std::int32_t
{
    Today = 0,
    Week = 1,
    AllTime = 2,
};
QUARN_ENUM("OmbraEngine.SocialPlatforms", TimeScope);

// The member names, as the text forms print enumerations (a value without a
// member prints as its number).
quarn::Ref<quarn::String> EnumText(UserState value);
quarn::Ref<quarn::String> EnumText(UserScope value);
quarn::Ref<quarn::String> EnumText(TimeScope value);

// A span of ranks: the first (from 1) and how many.
struct Range
{
    // The last rank of the span is from + count - 1: {1, 10} covers ranks 1 to 10 and {11, 10}
    // covers 11 to 20.
    std::int32_t from;
    std::int32_t count;

    // Leaves both fields unset in a plain "Range r;", while "Range r{};" makes them 0. Since ranks
    // start at 1, neither gives a usable first rank; pass both values instead.
    Range() = default;
    // Stores the numbers as given; a first rank below 1 or a negative count is not refused here.
    constexpr Range(std::int32_t rangeFrom, std::int32_t valueCount) : from(rangeFrom), count(valueCount) {}

    // The two fields are described without the Private flag that the classes below use, matching
    // their public access in C++.
    QUARN_STRUCT("OmbraEngine.SocialPlatforms", Range)
    {
        QUARN_FIELD(from);
        QUARN_FIELD(count);
    }
};

// --- the default picture ---------------------------------------------------------------------------------------

// (width, height) -> the managed object of a new Texture2D of that size.
using NewTextureFunction = quarn::Object* (*)(std::int32_t width, std::int32_t height);
// Installs the routine (null removes it); returns the one installed before.
NewTextureFunction InstallNewTextureFunction(NewTextureFunction function);

// --- profiles -----------------------------------------------------------------------------------------------------

class UserProfile : public quarn::Object
{
public:
    // Placeholder name and id, not a friend, offline, a new 32 x 32 picture.
    UserProfile();
    // The one place where the friend flag and the state can be chosen, since the class has setters
    // only for name, id and picture. A profile made by the default constructor therefore keeps
    // "not a friend" and Offline.
    UserProfile(quarn::Ref<quarn::String> name, quarn::Ref<quarn::String> id, bool friendFlag, UserState state,
                quarn::Ref<Texture2D> image);

    quarn::Ref<quarn::String> get_userName() const { return m_UserName; }
    quarn::Ref<quarn::String> get_userID() const { return m_ID; }
    bool get_isFriend() const { return m_IsFriend; }
    UserState get_state() const { return m_State; }
    // May be null: when no texture routine was installed at construction, or when a null picture
    // was passed in or set.
    quarn::Ref<Texture2D> get_image() const { return m_Image; }
    // "id - name - isFriend - state".
    quarn::Ref<quarn::String> ToString() override;

    // These setters change the profile in place, so a script that already holds it sees the new
    // values. Each stores one member, and between two calls the name and the id may belong to
    // different players.
    void SetUserName(quarn::Ref<quarn::String> name) { m_UserName = name; }
    void SetUserID(quarn::Ref<quarn::String> id) { m_ID = id; }
    void SetImage(quarn::Ref<Texture2D> image) { m_Image = image; }

    // Lists the data members as private fields and the getters as methods, under their C++ names.
    // The setters above are left out on purpose of access: scripts read a profile, the platform
    // writes it.
    QUARN_CLASS("OmbraEngine.SocialPlatforms", UserProfile, quarn::Object)
    {
        QUARN_FIELD(m_UserName, quarn::FieldFlags::Private);
        QUARN_FIELD(m_ID, quarn::FieldFlags::Private);
        QUARN_FIELD(m_IsFriend, quarn::FieldFlags::Private);
        QUARN_FIELD(m_State, quarn::FieldFlags::Private);
        QUARN_FIELD(m_Image, quarn::FieldFlags::Private);
        QUARN_METHOD(get_userName);
        QUARN_METHOD(get_userID);
        QUARN_METHOD(get_isFriend);
        QUARN_METHOD(get_state);
        QUARN_METHOD(get_image);
    }

private:
    quarn::Ref<quarn::String> m_UserName;
    quarn::Ref<quarn::String> m_ID;
    // The initializers of this flag and of the state count for the default constructor only; the
    // other one sets both itself.
    bool m_IsFriend = false;
    UserState m_State = UserState::Offline;
    quarn::Ref<Texture2D> m_Image;
};

using UserProfiles = quarn::Array<quarn::Ref<UserProfile>>;

// The signed-in player: a profile with friends and two flags added. It can be used wherever a
// UserProfile is expected, and it starts with the placeholder id, which tells that it has not been
// filled yet.
class LocalUser final : public UserProfile
{
public:
    // A placeholder profile without friends, neither authenticated nor under age.
    LocalUser();

    // Hands out the reference held here, not a new array, so a script that changes an element
    // changes what later callers see. SetFriends puts another array in its place, and a script
    // that kept the earlier one does not see the new list.
    quarn::Ref<UserProfiles> get_friends() const { return m_Friends; }
    // Independent of the other members: setting the flag fills in no name, id or friends, so the
    // platform has to set those itself, best before it reports success to a script.
    bool get_authenticated() const { return m_Authenticated; }
    bool get_underage() const { return m_Underage; }

    void SetFriends(quarn::Ref<UserProfiles> friends) { m_Friends = friends; }
    void SetAuthenticated(bool value) { m_Authenticated = value; }
    void SetUnderage(bool value) { m_Underage = value; }

    // Names UserProfile as the base and lists just the added members; name, id, picture and the
    // rest are described in the base's block.
    QUARN_CLASS("OmbraEngine.SocialPlatforms", LocalUser, UserProfile)
    {
        QUARN_FIELD(m_Friends, quarn::FieldFlags::Private);
        QUARN_FIELD(m_Authenticated, quarn::FieldFlags::Private);
        QUARN_FIELD(m_Underage, quarn::FieldFlags::Private);
        QUARN_METHOD(get_friends);
        QUARN_METHOD(get_authenticated);
        QUARN_METHOD(get_underage);
    }

private:
    // An empty array from construction on; it is null only if SetFriends is given null.
    quarn::Ref<UserProfiles> m_Friends;
    bool m_Authenticated = false;
    bool m_Underage = false;
};

// --- achievements ------------------------------------------------------------------------------------------------

class Achievement final : public quarn::Object
{
public:
    // The placeholder id, 0 per cent, not completed, not hidden, the minimum date.
    Achievement();
    // Not completed, not hidden, the minimum date.
    Achievement(quarn::Ref<quarn::String> id, double percentCompleted);
    // Takes the completed flag and the percentage separately and does not compare them, so the
    // caller has to pass a matching pair such as 100.0 and true.
    Achievement(quarn::Ref<quarn::String> id, double percentCompleted, bool completed, bool hidden,
                quarn::DateTime lastReportedDate);

    quarn::Ref<quarn::String> get_id() const { return m_Identifier; }
    // The id and the percentage can be changed after construction. The completed and hidden flags
    // and the date have no setter, so a change of those means making a new Achievement.
    void set_id(quarn::Ref<quarn::String> value) { m_Identifier = value; }
    double get_percentCompleted() const { return m_PercentCompleted; }
    // Stores the number without limiting it to 0 to 100, and leaves the completed flag alone:
    // after set_percentCompleted(100.0) on a fresh achievement, get_completed still returns false.
    void set_percentCompleted(double value) { m_PercentCompleted = value; }
    bool get_completed() const { return m_Completed; }
    bool get_hidden() const { return m_Hidden; }
    quarn::DateTime get_lastReportedDate() const { return m_LastReportedDate; }
    // "id - percent - completed - hidden - date".
    quarn::Ref<quarn::String> ToString() override;

    // Unlike the profile classes, this block lists setters too, which makes the id and the
    // percentage writable for scripts.
    QUARN_CLASS("OmbraEngine.SocialPlatforms", Achievement, quarn::Object)
    {
        QUARN_FIELD(m_Identifier, quarn::FieldFlags::Private);
        QUARN_FIELD(m_PercentCompleted, quarn::FieldFlags::Private);
        QUARN_FIELD(m_Completed, quarn::FieldFlags::Private);
        QUARN_FIELD(m_Hidden, quarn::FieldFlags::Private);
        QUARN_FIELD(m_LastReportedDate, quarn::FieldFlags::Private);
        QUARN_METHOD(get_id);
        QUARN_METHOD(set_id);
        QUARN_METHOD(get_percentCompleted);
        QUARN_METHOD(set_percentCompleted);
        QUARN_METHOD(get_completed);
        QUARN_METHOD(get_hidden);
        QUARN_METHOD(get_lastReportedDate);
    }

private:
    quarn::Ref<quarn::String> m_Identifier;
    double m_PercentCompleted = 0.0;
    bool m_Completed = false;
    bool m_Hidden = false;
    // The constructors that take no date leave the minimum date in place, so a reader should test
    // for it before showing the date to a player.
    quarn::DateTime m_LastReportedDate = quarn::DateTime::get_MinValue();
};

// The texts, picture and points of an achievement, kept apart from the player's progress in
// Achievement; the two are matched by their ids. There is no default constructor, so whoever
// creates one supplies each value, and a null picture can be filled in later with set_image.
class AchievementDescription final : public quarn::Object
{
public:
    AchievementDescription(quarn::Ref<quarn::String> id, quarn::Ref<quarn::String> title, quarn::Ref<Texture2D> image,
                           quarn::Ref<quarn::String> achievedDescription,
                           quarn::Ref<quarn::String> unachievedDescription, bool hidden, std::int32_t points);

    quarn::Ref<quarn::String> get_id() const { return m_Identifier; }
    // Changes the key by which this description is matched to an Achievement; nothing else follows
    // the change.
    void set_id(quarn::Ref<quarn::String> value) { m_Identifier = value; }
    quarn::Ref<quarn::String> get_title() const { return m_Title; }
    quarn::Ref<Texture2D> get_image() const { return m_Image; }
    // Allows the picture to arrive after the texts: the description can be handed out first and
    // get its picture in place later.
    void set_image(quarn::Ref<Texture2D> value) { m_Image = value; }
    // Both descriptions are kept side by side. The class does not know whether the player has the
    // achievement, so the caller picks this text or the unachieved one by the matching
    // Achievement's completed flag.
    quarn::Ref<quarn::String> get_achievedDescription() const { return m_AchievedDescription; }
    quarn::Ref<quarn::String> get_unachievedDescription() const { return m_UnachievedDescription; }
    bool get_hidden() const { return m_Hidden; }
    std::int32_t get_points() const { return m_Points; }
    // "id - title - achieved - unachieved - points - hidden".
    quarn::Ref<quarn::String> ToString() override;

    QUARN_CLASS("OmbraEngine.SocialPlatforms", AchievementDescription, quarn::Object)
    {
        QUARN_FIELD(m_Identifier, quarn::FieldFlags::Private);
        QUARN_FIELD(m_Title, quarn::FieldFlags::Private);
        QUARN_FIELD(m_Image, quarn::FieldFlags::Private);
        QUARN_FIELD(m_AchievedDescription, quarn::FieldFlags::Private);
        QUARN_FIELD(m_UnachievedDescription, quarn::FieldFlags::Private);
        QUARN_FIELD(m_Hidden, quarn::FieldFlags::Private);
        QUARN_FIELD(m_Points, quarn::FieldFlags::Private);
        QUARN_METHOD(get_id);
        QUARN_METHOD(set_id);
        QUARN_METHOD(get_title);
        QUARN_METHOD(get_image);
        QUARN_METHOD(set_image);
        QUARN_METHOD(get_achievedDescription);
        QUARN_METHOD(get_unachievedDescription);
        QUARN_METHOD(get_hidden);
        QUARN_METHOD(get_points);
    }

private:
    quarn::Ref<quarn::String> m_Identifier;
    quarn::Ref<quarn::String> m_Title;
    quarn::Ref<Texture2D> m_Image;
    quarn::Ref<quarn::String> m_AchievedDescription;
    quarn::Ref<quarn::String> m_UnachievedDescription;
    // The initializers here and on the points never show, as the single constructor sets both
    // members.
    bool m_Hidden = false;
    std::int32_t m_Points = 0;
};

// --- scores and leaderboards ---------------------------------------------------------------------------------------

class Score final : public quarn::Object
{
public:
    // The leaderboard's placeholder id and 0.
    Score();
    // The placeholder user id, now (local), no formatted value, rank -1.
    Score(quarn::Ref<quarn::String> leaderboardID, std::int64_t value);
    // The form for scores with a known player, date and rank. The formatted value is stored as
    // passed and is not compared with the number.
    Score(quarn::Ref<quarn::String> leaderboardID, std::int64_t value, quarn::Ref<quarn::String> userID,
          quarn::DateTime date, quarn::Ref<quarn::String> formattedValue, std::int32_t rank);

    quarn::Ref<quarn::String> get_leaderboardID() const { return m_LeaderboardID; }
    // The leaderboard id and the value are the two members that can be changed later; the user,
    // date, formatted value and rank stay as constructed.
    void set_leaderboardID(quarn::Ref<quarn::String> value) { m_LeaderboardID = value; }
    std::int64_t get_value() const { return m_Value; }
    // Replaces the number alone. The formatted value, rank and date still describe the earlier
    // one: a score built with 100 and "100 pts" keeps that text after set_value(250).
    void set_value(std::int64_t value) { m_Value = value; }
    quarn::Ref<quarn::String> get_userID() const { return m_UserID; }
    quarn::DateTime get_date() const { return m_Date; }
    quarn::Ref<quarn::String> get_formattedValue() const { return m_FormattedValue; }
    // Scores made by the two shorter constructors have -1 here, so test for a positive rank before
    // using it as a position.
    std::int32_t get_rank() const { return m_Rank; }
    // "Rank: r, value: v, leaderboard: id, user: id, date: d".
    quarn::Ref<quarn::String> ToString() override;

    // The getters and the two property setters are listed; the formatted value is readable through
    // its getter although ToString leaves it out.
    QUARN_CLASS("OmbraEngine.SocialPlatforms", Score, quarn::Object)
    {
        QUARN_FIELD(m_LeaderboardID, quarn::FieldFlags::Private);
        QUARN_FIELD(m_Value, quarn::FieldFlags::Private);
        QUARN_FIELD(m_UserID, quarn::FieldFlags::Private);
        QUARN_FIELD(m_Date, quarn::FieldFlags::Private);
        QUARN_FIELD(m_FormattedValue, quarn::FieldFlags::Private);
        QUARN_FIELD(m_Rank, quarn::FieldFlags::Private);
        QUARN_METHOD(get_leaderboardID);
        QUARN_METHOD(set_leaderboardID);
        QUARN_METHOD(get_value);
        QUARN_METHOD(set_value);
        QUARN_METHOD(get_userID);
        QUARN_METHOD(get_date);
        QUARN_METHOD(get_formattedValue);
        QUARN_METHOD(get_rank);
    }

private:
    quarn::Ref<quarn::String> m_LeaderboardID;
    std::int64_t m_Value = 0;
    quarn::Ref<quarn::String> m_UserID;
    // The initial values of this group are replaced in each constructor, since the shorter ones
    // delegate to the one that sets the six members. A default Score thus has the current time and
    // rank -1, not the minimum date and 0.
    quarn::DateTime m_Date = quarn::DateTime::get_MinValue();
    quarn::Ref<quarn::String> m_FormattedValue;
    std::int32_t m_Rank = 0;
};

using Scores = quarn::Array<quarn::Ref<Score>>;
using Texts = quarn::Array<quarn::Ref<quarn::String>>;

// Holds both a request and its answer. The id, scopes, range and user filter say which scores are
// wanted; the title, maximum range, scores and local score are what the platform writes back.
// Changing the request does not clear the answer, so after set_range the old scores stay until
// SetScores replaces them.
class Leaderboard final : public quarn::Object
{
public:
    // Placeholder id and title, global, ranks 1-10, all time, not loading, a
    // placeholder local score, maximum range 0, no scores, no user filter.
    Leaderboard();

    quarn::Ref<quarn::String> get_id() const { return m_ID; }
    // Changes the leaderboard's own id only; the local score keeps the leaderboard id it was made
    // with until SetLocalUserScore brings another.
    void set_id(quarn::Ref<quarn::String> value) { m_ID = value; }
    UserScope get_userScope() const { return m_UserScope; }
    void set_userScope(UserScope value) { m_UserScope = value; }
    // Returns a copy of the struct, so editing the result has no effect on the leaderboard; pass
    // the edited range to set_range.
    Range get_range() const { return m_Range; }
    void set_range(Range value) { m_Range = value; }
    TimeScope get_timeScope() const { return m_TimeScope; }
    void set_timeScope(TimeScope value) { m_TimeScope = value; }
    bool get_loading() const { return m_Loading; }
    quarn::Ref<Score> get_localUserScore() const { return m_LocalUserScore; }
    // Unsigned, while the fields of Range are signed. In a direct comparison a negative count
    // would turn into a very large number, so convert first.
    std::uint32_t get_maxRange() const { return m_MaxRange; }
    quarn::Ref<Scores> get_scores() const { return m_Scores; }
    quarn::Ref<quarn::String> get_title() const { return m_Title; }
    // The user filter: only these players' scores load (empty: everyone's).
    quarn::Ref<Texts> get_userIDs() const { return m_UserIDs; }
    // Replaces the whole filter instead of adding to it. The array is held by reference, so a
    // caller that edits its elements afterwards edits the filter too.
    void SetUserFilter(quarn::Ref<Texts> userIDs) { m_UserIDs = userIDs; }
    // Labelled id, title, loading, range, maximum range, counts and scopes.
    quarn::Ref<quarn::String> ToString() override;

    // This and the three setters below store one part of the answer each. They are separate steps,
    // so a platform should finish them before it calls the script back, or the script may see new
    // scores beside an old title or range.
    void SetLocalUserScore(quarn::Ref<Score> score) { m_LocalUserScore = score; }
    void SetMaxRange(std::uint32_t maxRange) { m_MaxRange = maxRange; }
    void SetScores(quarn::Ref<Scores> scores) { m_Scores = scores; }
    void SetTitle(quarn::Ref<quarn::String> title) { m_Title = title; }

    QUARN_CLASS("OmbraEngine.SocialPlatforms", Leaderboard, quarn::Object)
    {
        QUARN_FIELD(m_ID, quarn::FieldFlags::Private);
        QUARN_FIELD(m_UserScope, quarn::FieldFlags::Private);
        QUARN_FIELD(m_Range, quarn::FieldFlags::Private);
        QUARN_FIELD(m_TimeScope, quarn::FieldFlags::Private);
        QUARN_FIELD(m_Loading, quarn::FieldFlags::Private);
        QUARN_FIELD(m_LocalUserScore, quarn::FieldFlags::Private);
        QUARN_FIELD(m_MaxRange, quarn::FieldFlags::Private);
        QUARN_FIELD(m_Scores, quarn::FieldFlags::Private);
        QUARN_FIELD(m_Title, quarn::FieldFlags::Private);
        QUARN_FIELD(m_UserIDs, quarn::FieldFlags::Private);
        QUARN_METHOD(get_id);
        QUARN_METHOD(set_id);
        QUARN_METHOD(get_userScope);
        QUARN_METHOD(set_userScope);
        QUARN_METHOD(get_range);
        QUARN_METHOD(set_range);
        QUARN_METHOD(get_timeScope);
        QUARN_METHOD(set_timeScope);
        QUARN_METHOD(get_loading);
        QUARN_METHOD(get_localUserScore);
        QUARN_METHOD(get_maxRange);
        QUARN_METHOD(get_scores);
        QUARN_METHOD(get_title);
        QUARN_METHOD(get_userIDs);
        // The only one of the capitalized setters in this block: the filter belongs to the request
        // and is for scripts to set, while the others carry the platform's answer.
        QUARN_METHOD(SetUserFilter);
    }

private:
    quarn::Ref<quarn::String> m_ID;
    UserScope m_UserScope = UserScope::Global;
    // The first ten ranks: from 1, count 10. A script that wants the next ten sets {11, 10}.
    Range m_Range{1, 10};
    TimeScope m_TimeScope = TimeScope::AllTime;
    bool m_Loading = false;
    // Made by the constructor as a placeholder, so it can be read before the first load; its rank
    // of -1 shows that it is not a loaded score.
    quarn::Ref<Score> m_LocalUserScore;
    std::uint32_t m_MaxRange = 0;
    quarn::Ref<Scores> m_Scores;
    quarn::Ref<quarn::String> m_Title;
    // An empty array, not null, after construction. ToString counts a null array as 0 as well, so
    // the two look alike in the text.
    quarn::Ref<Texts> m_UserIDs;
};

// --- callbacks and the platform interface --------------------------------------------------------------------------

using SuccessCallback = quarn::Delegate<void(bool)>;
// (success, error text or null).
using AuthenticateCallback = quarn::Delegate<void(bool, quarn::Ref<quarn::String>)>;
using UserProfilesCallback = quarn::Delegate<void(quarn::Ref<UserProfiles>)>;
using AchievementDescriptionsCallback =
    quarn::Delegate<void(quarn::Ref<quarn::Array<quarn::Ref<AchievementDescription>>>)>;
using AchievementsCallback = quarn::Delegate<void(quarn::Ref<quarn::Array<quarn::Ref<Achievement>>>)>;
using ScoresCallback = quarn::Delegate<void(quarn::Ref<Scores>)>;

// What a social platform offers scripts. `user` is the local user and
// `board` a leaderboard the platform made (CreateLeaderboard).
class ISocialPlatform
{
public:
    // Returns the concrete LocalUser, the object to pass as `user` to Authenticate and
    // LoadFriends.
    virtual quarn::Ref<LocalUser> get_localUser() = 0;
    // The user is typed as a plain object, so an implementation has to cast it to LocalUser before
    // use. The overloads differ only in the callback type; a bare nullptr fits both and does not
    // compile, so pass a typed null Ref.
    virtual void Authenticate(quarn::Ref<quarn::Object> user, quarn::Ref<AuthenticateCallback> callback) = 0;
    virtual void Authenticate(quarn::Ref<quarn::Object> user, quarn::Ref<SuccessCallback> callback) = 0;
    // The callback carries only success or failure; the profiles themselves are read from the
    // friends of the local user afterwards.
    virtual void LoadFriends(quarn::Ref<quarn::Object> user, quarn::Ref<SuccessCallback> callback) = 0;
    // Here the profiles go straight to the callback as an array, as they belong to no object that
    // could hold them.
    virtual void LoadUsers(quarn::Ref<Texts> userIDs, quarn::Ref<UserProfilesCallback> callback) = 0;
    virtual void LoadAchievementDescriptions(quarn::Ref<AchievementDescriptionsCallback> callback) = 0;
    virtual void LoadAchievements(quarn::Ref<AchievementsCallback> callback) = 0;
    virtual void ReportProgress(quarn::Ref<quarn::String> id, double progress,
                                quarn::Ref<SuccessCallback> callback) = 0;
    // Here `board` is the id text of a leaderboard and not a leaderboard object, unlike in
    // LoadScores and GetLoading below.
    virtual void ReportScore(std::int64_t score, quarn::Ref<quarn::String> board,
                             quarn::Ref<SuccessCallback> callback) = 0;
    // Takes just an id and hands the scores to the callback, so there is no way to state a range,
    // scope or user filter. Use the overload below with a Leaderboard for that.
    virtual void LoadScores(quarn::Ref<quarn::String> leaderboardID, quarn::Ref<ScoresCallback> callback) = 0;
    // The board carries the request, and the callback tells only whether it succeeded; the scores
    // are then read from the board, so the script has to keep its reference to it.
    virtual void LoadScores(quarn::Ref<quarn::Object> board, quarn::Ref<SuccessCallback> callback) = 0;
    // Takes the board as a plain object, so an implementation must cast it here too.
    virtual bool GetLoading(quarn::Ref<quarn::Object> board) = 0;
    virtual void ShowAchievementsUI() = 0;
    virtual void ShowLeaderboardUI() = 0;
    // The way for scripts to get a board through the interface: create it, set its id, range,
    // scopes and filter, then pass it to LoadScores.
    virtual quarn::Ref<Leaderboard> CreateLeaderboard() = 0;
    virtual quarn::Ref<Achievement> CreateAchievement() = 0;

    QUARN_INTERFACE("OmbraEngine.SocialPlatforms", ISocialPlatform)
    {
        QUARN_METHOD(get_localUser);
        // The name Authenticate alone stands for two functions, so the cast selects one by its
        // exact signature. Both are listed under the same managed name and told apart by their
        // callback type. If a parameter type changes in the declaration, the cast must change with
        // it or the build fails.
        QUARN_METHOD_AS(
            "Authenticate",
            static_cast<void (ISocialPlatform::*)(quarn::Ref<quarn::Object>, quarn::Ref<AuthenticateCallback>)>(
                &ISocialPlatform::Authenticate));
        QUARN_METHOD_AS("Authenticate",
                        static_cast<void (ISocialPlatform::*)(quarn::Ref<quarn::Object>, quarn::Ref<SuccessCallback>)>(
                            &ISocialPlatform::Authenticate));
        QUARN_METHOD(LoadFriends);
        QUARN_METHOD(LoadUsers);
        QUARN_METHOD(LoadAchievementDescriptions);
        QUARN_METHOD(LoadAchievements);
        QUARN_METHOD(ReportProgress);
        QUARN_METHOD(ReportScore);
        // LoadScores is overloaded as well and needs the same cast; its two forms differ in both
        // parameters, an id with a scores callback or a board with a success callback.
        QUARN_METHOD_AS("LoadScores",
                        static_cast<void (ISocialPlatform::*)(quarn::Ref<quarn::String>, quarn::Ref<ScoresCallback>)>(
                            &ISocialPlatform::LoadScores));
        QUARN_METHOD_AS("LoadScores",
                        static_cast<void (ISocialPlatform::*)(quarn::Ref<quarn::Object>, quarn::Ref<SuccessCallback>)>(
                            &ISocialPlatform::LoadScores));
        QUARN_METHOD(GetLoading);
        QUARN_METHOD(ShowAchievementsUI);
        QUARN_METHOD(ShowLeaderboardUI);
        QUARN_METHOD(CreateLeaderboard);
        QUARN_METHOD(CreateAchievement);
    }

protected:
    // Protected and not virtual, so an object cannot be deleted through a pointer to this
    // interface; its lifetime is handled through the implementing class. The interface itself
    // holds no data to clean up.
    ~ISocialPlatform() = default;
};

}  // namespace OmbraEngine::SocialPlatforms
