/*
 * Builds the social objects and turns them into text. Default construction fills names and ids
 * from SocialTexts and asks the installed texture routine for a picture, while the longer
 * constructors store what they are given. Each ToString chains calls on a temporary TextForm,
 * which gathers UTF-16 text and makes one managed string at the end; enumerations reach it through
 * EnumText. The texture routine pointer is the one piece of changeable state shared here, so it
 * has to be installed before the profiles that should have a picture are made.
 */
#include "ScriptingApi/Player/SocialTypes.h"

#include <iterator>
#include <string>

#include "ScriptingApi/Core/EngineString.h"
#include "ScriptingApi/Player/SocialTexts.h"

namespace OmbraEngine::SocialPlatforms
{
namespace
{
// Constant initialization gives the pointer its null value before any dynamic initializer runs, so
// installing a routine from another file's static initializer is not undone later.
constinit std::atomic<NewTextureFunction> s_NewTexture{nullptr};

constexpr std::int32_t kDefaultImageSize = 32;

// The one place a fresh profile's picture is made.
quarn::Ref<Texture2D> NewDefaultImage()
{
    // Read once into a local, so the null test and the call below use the same pointer even if
    // InstallNewTextureFunction swaps it in between. The acquire pairs with the release half of
    // that exchange.
    NewTextureFunction newTexture = s_NewTexture.load(std::memory_order_acquire);
    // With no routine installed the profile is still made; its picture is null and callers of
    // get_image have to expect that.
    if (newTexture == nullptr)
        return nullptr;
    // The routine is typed to return a plain managed object, so the result is put in a Ref first
    // and then cast to the texture type.
    return quarn::Cast<Texture2D>(quarn::Ref<quarn::Object>(newTexture(kDefaultImageSize, kDefaultImageSize)));
}

// A text form put together from texts and values; values take the runtime's
// standard text (the one Debug.Log prints them with).
class TextForm
{
public:
    // For the constant separators and labels, which are UTF-8. Like the other appending methods it
    // returns the same form, so the order of the chain is the order of the text.
    TextForm& Literal(const char* text)
    {
        m_Text += quarn::Utf8ToUtf16(text);
        return *this;
    }
    // A null text adds nothing, but the separators around it still appear: a profile with a null
    // name prints as "7 -  - False - Offline" for id "7", if the runtime writes false that way.
    TextForm& Text(const quarn::Ref<quarn::String>& text)
    {
        if (text)
            m_Text += text->View();
        return *this;
    }
    template <class T>
    TextForm& Value(const T& value)
    {
        // Formatting gives a managed string for the one value, which then goes through Text like
        // any other.
        return Text(EngineString::FormatValues("{0}", value));
    }
    quarn::Ref<quarn::String> Done() const { return quarn::String::FromUtf16(m_Text); }

private:
    std::u16string m_Text;
};

// Looks an enumeration up by position, so a table must list its names in value order, from 0 and
// without gaps. Count is deduced from the table and cannot disagree with it. With the five
// UserState names, 4 gives "Playing" and 5 gives the text of the number 5.
template <class Enum, std::size_t Count>
quarn::Ref<quarn::String> NameOf(Enum value, const char* const (&names)[Count])
{
    const auto index = static_cast<std::int32_t>(value);
    // The sign is tested before the conversion to an unsigned type; a cast value such as -1 goes
    // to the number form instead of indexing the table.
    if (index >= 0 && static_cast<std::size_t>(index) < Count)
        return quarn::Str(names[index]);
    return EngineString::FormatValues("{0}", index);
}

// Lets a text form print 0 for an array reference that is null, as a setter may have stored one.
template <class Array>
std::int32_t LengthOf(const quarn::Ref<Array>& array)
{
    return array ? array->Length() : 0;
}
}  // namespace

quarn::Ref<quarn::String> EnumText(UserState value)
{
    static const char* const kNames[] = {"Online", "OnlineAndAway", "OnlineAndBusy", "Offline", "Playing"};
    return NameOf(value, kNames);
}

quarn::Ref<quarn::String> EnumText(UserScope value)
{
    static const char* const kNames[] = {"Global", "FriendsOnly"};
    return NameOf(value, kNames);
}

quarn::Ref<quarn::String> EnumText(TimeScope value)
{
    static const char* const kNames[] = {"Today", "Week", "AllTime"};
    return NameOf(value, kNames);
}

// The swap and the read of the old pointer are one atomic step, so a caller can keep the result
// and install it again to restore the earlier routine.
NewTextureFunction InstallNewTextureFunction(NewTextureFunction function)
{
    return s_NewTexture.exchange(function, std::memory_order_acq_rel);
}

// --- profiles ------------------------------------------------------------------------------------------------

UserProfile::UserProfile()
    : m_UserName(quarn::Str(SocialTexts::kPlaceholderUserName)), m_ID(quarn::Str(SocialTexts::kPlaceholderUserID)),
      m_Image(NewDefaultImage())
{
}

// Does not ask for a default picture: a null image given here stays null until SetImage.
UserProfile::UserProfile(quarn::Ref<quarn::String> name, quarn::Ref<quarn::String> id, bool friendFlag, UserState state,
                         quarn::Ref<Texture2D> image)
    : m_UserName(name), m_ID(id), m_IsFriend(friendFlag), m_State(state), m_Image(image)
{
}

// LocalUser does not override this, so it prints the same four values and nothing of its friends
// or sign-in state.
quarn::Ref<quarn::String> UserProfile::ToString()
{
    return TextForm()
        .Text(m_ID)
        .Literal(SocialTexts::kFieldSeparator)
        .Text(m_UserName)
        .Literal(SocialTexts::kFieldSeparator)
        .Value(m_IsFriend)
        .Literal(SocialTexts::kFieldSeparator)
        .Text(EnumText(m_State))
        .Done();
}

// The base's default constructor runs first and supplies the placeholders and the picture. The
// friends array is empty and not null, so it can be looped over before any friends are loaded.
LocalUser::LocalUser() : m_Friends(UserProfiles::New(0)) {}

// --- achievements ---------------------------------------------------------------------------------------------

Achievement::Achievement() : m_Identifier(quarn::Str(SocialTexts::kPlaceholderAchievementID)) {}

// The completed flag is not worked out from the percentage: an achievement made with 100.0 still
// reports not completed.
Achievement::Achievement(quarn::Ref<quarn::String> id, double percentCompleted)
    : m_Identifier(id), m_PercentCompleted(percentCompleted)
{
}

Achievement::Achievement(quarn::Ref<quarn::String> id, double percentCompleted, bool completed, bool hidden,
                         quarn::DateTime lastReportedDate)
    : m_Identifier(id), m_PercentCompleted(percentCompleted), m_Completed(completed), m_Hidden(hidden),
      m_LastReportedDate(lastReportedDate)
{
}

quarn::Ref<quarn::String> Achievement::ToString()
{
    return TextForm()
        .Text(m_Identifier)
        .Literal(SocialTexts::kFieldSeparator)
        .Value(m_PercentCompleted)
        .Literal(SocialTexts::kFieldSeparator)
        .Value(m_Completed)
        .Literal(SocialTexts::kFieldSeparator)
        .Value(m_Hidden)
        .Literal(SocialTexts::kFieldSeparator)
        .Value(m_LastReportedDate)
        .Done();
}

AchievementDescription::AchievementDescription(quarn::Ref<quarn::String> id, quarn::Ref<quarn::String> title,
                                               quarn::Ref<Texture2D> image,
                                               quarn::Ref<quarn::String> achievedDescription,
                                               quarn::Ref<quarn::String> unachievedDescription, bool hidden,
                                               std::int32_t points)
    : m_Identifier(id), m_Title(title), m_Image(image), m_AchievedDescription(achievedDescription),
      m_UnachievedDescription(unachievedDescription), m_Hidden(hidden), m_Points(points)
{
}

// Points come before the hidden flag here, the reverse of the constructor's parameter order.
quarn::Ref<quarn::String> AchievementDescription::ToString()
{
    return TextForm()
        .Text(m_Identifier)
        .Literal(SocialTexts::kFieldSeparator)
        .Text(m_Title)
        .Literal(SocialTexts::kFieldSeparator)
        .Text(m_AchievedDescription)
        .Literal(SocialTexts::kFieldSeparator)
        .Text(m_UnachievedDescription)
        .Literal(SocialTexts::kFieldSeparator)
        .Value(m_Points)
        .Literal(SocialTexts::kFieldSeparator)
        .Value(m_Hidden)
        .Done();
}

// --- scores and leaderboards -----------------------------------------------------------------------------------

Score::Score() : Score(quarn::Str(SocialTexts::kPlaceholderLeaderboardID), 0) {}

// The date is read from the clock at construction, so two scores made one after the other may
// differ in it. Rank -1 tells such a score from one given a rank of 0 or more.
Score::Score(quarn::Ref<quarn::String> leaderboardID, std::int64_t value)
    : Score(leaderboardID, value, quarn::Str(SocialTexts::kPlaceholderUserID), quarn::DateTime::get_Now(),
            quarn::Str(""), -1)
{
}

// Both shorter constructors end here, so this is the one place where the members get their values.
Score::Score(quarn::Ref<quarn::String> leaderboardID, std::int64_t value, quarn::Ref<quarn::String> userID,
             quarn::DateTime date, quarn::Ref<quarn::String> formattedValue, std::int32_t rank)
    : m_LeaderboardID(leaderboardID), m_Value(value), m_UserID(userID), m_Date(date), m_FormattedValue(formattedValue),
      m_Rank(rank)
{
}

// The formatted value is not part of the text. A default score gives "Rank: -1, value: 0,
// leaderboard: unknown_leaderboard, user: 0, date: " and then its date.
quarn::Ref<quarn::String> Score::ToString()
{
    const auto& labels = SocialTexts::kScoreLabels;
    return TextForm()
        .Literal(labels[0])
        .Value(m_Rank)
        .Literal(labels[1])
        .Value(m_Value)
        .Literal(labels[2])
        .Text(m_LeaderboardID)
        .Literal(labels[3])
        .Text(m_UserID)
        .Literal(labels[4])
        .Value(m_Date)
        .Done();
}

// The local score is an object of its own that carries the same placeholder id; a later set_id on
// the leaderboard does not reach it.
Leaderboard::Leaderboard()
    : m_ID(quarn::Str(SocialTexts::kPlaceholderLeaderboardID)),
      m_LocalUserScore(quarn::New<Score>(quarn::Str(SocialTexts::kPlaceholderLeaderboardID), 0)),
      m_Scores(Scores::New(0)), m_Title(quarn::Str(SocialTexts::kPlaceholderLeaderboardTitle)), m_UserIDs(Texts::New(0))
{
}

quarn::Ref<quarn::String> Leaderboard::ToString()
{
    const auto& labels = SocialTexts::kLeaderboardLabels;
    // The chain below uses the labels 0 to 9, so adding or removing one stops the build here. The
    // order is not checked: a label moved in the table would stand before the wrong value.
    static_assert(std::size(SocialTexts::kLeaderboardLabels) == 10);
    return TextForm()
        .Literal(labels[0])
        .Text(m_ID)
        .Literal(labels[1])
        .Text(m_Title)
        .Literal(labels[2])
        .Value(m_Loading)
        .Literal(labels[3])
        .Value(m_Range.from)
        .Literal(labels[4])
        .Value(m_Range.count)
        .Literal(labels[5])
        .Value(m_MaxRange)
        .Literal(labels[6])
        .Value(LengthOf(m_Scores))
        .Literal(labels[7])
        .Text(EnumText(m_UserScope))
        .Literal(labels[8])
        .Text(EnumText(m_TimeScope))
        .Literal(labels[9])
        .Value(LengthOf(m_UserIDs))
        .Done();
}

}  // namespace OmbraEngine::SocialPlatforms

// One line for each type that has a QUARN_STRUCT, QUARN_CLASS or QUARN_INTERFACE block in the
// header, with its full name because these stand outside the namespace. A new type of that kind
// needs its line here too; the enumerations have none.
QUARN_DEFINE(OmbraEngine::SocialPlatforms::Range);
QUARN_DEFINE(OmbraEngine::SocialPlatforms::UserProfile);
QUARN_DEFINE(OmbraEngine::SocialPlatforms::LocalUser);
QUARN_DEFINE(OmbraEngine::SocialPlatforms::Achievement);
QUARN_DEFINE(OmbraEngine::SocialPlatforms::AchievementDescription);
QUARN_DEFINE(OmbraEngine::SocialPlatforms::Score);
QUARN_DEFINE(OmbraEngine::SocialPlatforms::Leaderboard);
QUARN_DEFINE(OmbraEngine::SocialPlatforms::ISocialPlatform);
