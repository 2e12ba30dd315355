// The social API over a recording stand-in of the Game Center back end's
// internal calls: the guard, the local user, the entry points the back end
// calls by name, the records' conversions, the leaderboard loads with their
// weakly held loaders, the defaults and the text forms. The collector runs
// in stress mode (ScriptingApiTestMain.cpp).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/Quarn/Quarn.h"
#include "Platform/Quarn/QuarnTesting.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Core/InternalCallFrame.h"
#include "ScriptingApi/Core/Logging.h"
#include "ScriptingApi/Player/SocialPlatform.h"
#include "ScriptingApi/Player/SocialTexts.h"

namespace social_platform_tests
{
namespace OE = OmbraEngine;
using namespace OmbraEngine::SocialPlatforms;
using namespace OmbraEngine::SocialPlatforms::GameCenter;
using Strings = std::vector<std::string>;

// --- the stand-in back end ------------------------------------------------------------------------------------

Strings g_Calls;
// The five queries of the local user (Authenticated, UserName, UserID, Underage, UserImage) enter
// the call log only while this is on. Tests that check operations leave it off, so their expected
// lists need not spell out how often the platform asks whether it is signed in.
bool g_RecordQueries = false;
// The answer Internal_Authenticated gives. Setting it does not sign anyone in by itself: the
// platform notices it at its next query.
bool g_Authenticated = false;
// The answer GcLeaderboard's Loading gives, whichever loader asks; the loader passed in is
// ignored.
bool g_Loading = false;
// The engine's back end holds a leaderboard while it loads; the platform holds
// it only weakly. Tests that ask about a load in progress hold it here, so a
// collection in between (the stress mode's) cannot take it.
bool g_HoldLoaders = false;
// A strong reference in a global, so it would outlive the test that set it; SetUp empties it
// before the next one.
quarn::Ref<quarn::Object> g_HeldLoader;
int g_TexturesMade = 0;

// Back-end calls, log messages and callbacks share this one list, so a test that compares it
// checks the order between them as well, for instance that a warning is logged before the callback
// hears its fallback.
void Record(const std::string& call)
{
    g_Calls.push_back(call);
}

// A null string prints as null and an empty one as nothing, so expectations can tell the two
// apart.
std::string Text(const quarn::Ref<quarn::String>& text)
{
    return text ? text->ToUtf8() : "null";
}

std::string Text(const quarn::String* text)
{
    return text != nullptr ? text->ToUtf8() : "null";
}

std::string Flag(bool value)
{
    return value ? "True" : "False";
}

// Takes the untyped array an internal call receives and casts it to Texts before reading it. Two
// ids give [G:1,G:2], an array of length 0 gives [], and a null array gives null.
std::string DescribeTexts(quarn::ArrayBase* array)
{
    if (array == nullptr)
        return "null";
    auto texts = quarn::Cast<Texts>(quarn::Ref<quarn::Object>(array));
    std::string text = "[";
    for (std::int32_t i = 0; i < texts->Length(); ++i)
        text += (i != 0 ? "," : "") + Text((*texts)[i]);
    return text + "]";
}

// Tells only whether a callback was passed, not which one. Identity shows later, when a numbered
// recorder is called.
std::string DescribeCallback(quarn::Object* callback)
{
    return callback != nullptr ? "callback" : "null";
}

// Installed by SetUp as the platform's texture routine. The size is kept only in the log entry, as
// in "texture 32x32"; the texture itself is made without it.
quarn::Object* NewTexture(std::int32_t width, std::int32_t height)
{
    ++g_TexturesMade;
    Record("texture " + std::to_string(width) + "x" + std::to_string(height));
    return quarn::New<OE::Texture2D>().Get();
}

// Joins adjacent string literals, so NAME has to be a literal. The result is the full name under
// which the platform's internal call is looked up.
#define OMBRA_GC(NAME) "OmbraEngine.SocialPlatforms.GameCenter.GameCenterPlatform::" NAME
#define OMBRA_GCL(NAME) "OmbraEngine.SocialPlatforms.GameCenter.GcLeaderboard::" NAME

void RegisterStandIns()
{
    using quarn::ScriptingAddInternalCall;
    ScriptingAddInternalCall(
        OMBRA_GC("Internal_Authenticate"), +[] { Record("Authenticate"); });
    ScriptingAddInternalCall(
        OMBRA_GC("Internal_Authenticated"), +[]() -> ScriptingBool {
            if (g_RecordQueries)
                Record("Authenticated");
            // ScriptingBool is handed back as an explicit 1 or 0. The platform's own entries count
            // only 1 as success, as the authentication test shows with 2.
            return g_Authenticated ? 1 : 0;
        });
    ScriptingAddInternalCall(
        OMBRA_GC("Internal_UserName"), +[]() -> quarn::String* {
            if (g_RecordQueries)
                Record("UserName");
            // Ann, G:1 and underage are fixed answers that differ from the placeholder user's
            // values, so a test can see whether the local user was populated.
            return quarn::Str("Ann").Get();
        });
    ScriptingAddInternalCall(
        OMBRA_GC("Internal_UserID"), +[]() -> quarn::String* {
            if (g_RecordQueries)
                Record("UserID");
            return quarn::Str("G:1").Get();
        });
    ScriptingAddInternalCall(
        OMBRA_GC("Internal_Underage"), +[]() -> ScriptingBool {
            if (g_RecordQueries)
                Record("Underage");
            return 1;
        });
    ScriptingAddInternalCall(
        OMBRA_GC("Internal_UserImage"), +[]() -> quarn::Object* {
            if (g_RecordQueries)
                Record("UserImage");
            return quarn::New<OE::Texture2D>().Get();
        });
    ScriptingAddInternalCall(
        OMBRA_GC("Internal_LoadFriends"),
        +[](quarn::Object* callback) { Record("LoadFriends(" + DescribeCallback(callback) + ")"); });
    ScriptingAddInternalCall(
        OMBRA_GC("Internal_LoadAchievementDescriptions"),
        +[](quarn::Object* callback) { Record("LoadAchievementDescriptions(" + DescribeCallback(callback) + ")"); });
    ScriptingAddInternalCall(
        OMBRA_GC("Internal_LoadAchievements"),
        +[](quarn::Object* callback) { Record("LoadAchievements(" + DescribeCallback(callback) + ")"); });
    ScriptingAddInternalCall(
        OMBRA_GC("Internal_ReportProgress"), +[](quarn::String* id, double progress, quarn::Object* callback) {
            // The progress is cut to a whole number for the log: 50.0 is recorded as 50, and 12.5
            // would be recorded as 12. Expectations built on this entry cannot see fractions.
            Record("ReportProgress(" + Text(id) + ", " + std::to_string(int(progress)) + ", " +
                   DescribeCallback(callback) + ")");
        });
    ScriptingAddInternalCall(
        OMBRA_GC("Internal_ReportScore"), +[](std::int64_t score, quarn::String* board, quarn::Object* callback) {
            Record("ReportScore(" + std::to_string(score) + ", " + Text(board) + ", " + DescribeCallback(callback) +
                   ")");
        });
    ScriptingAddInternalCall(
        OMBRA_GC("Internal_LoadScores"), +[](quarn::String* board, quarn::Object* callback) {
            Record("LoadScores(" + Text(board) + ", " + DescribeCallback(callback) + ")");
        });
    ScriptingAddInternalCall(
        OMBRA_GC("Internal_ShowAchievementsUI"), +[] { Record("ShowAchievementsUI"); });
    ScriptingAddInternalCall(
        OMBRA_GC("Internal_ShowLeaderboardUI"), +[] { Record("ShowLeaderboardUI"); });
    ScriptingAddInternalCall(
        OMBRA_GC("Internal_LoadUsers"), +[](quarn::ArrayBase* ids, quarn::Object* callback) {
            Record("LoadUsers(" + DescribeTexts(ids) + ", " + DescribeCallback(callback) + ")");
        });
    ScriptingAddInternalCall(
        OMBRA_GC("Internal_ResetAllAchievements"), +[] { Record("ResetAllAchievements"); });
    ScriptingAddInternalCall(
        OMBRA_GC("Internal_ShowDefaultAchievementBanner"),
        +[](ScriptingBool show) { Record("ShowDefaultAchievementBanner(" + Flag(show) + ")"); });
    ScriptingAddInternalCall(
        OMBRA_GC("Internal_ShowSpecificLeaderboardUI"), +[](quarn::String* board, std::int32_t scope) {
            // The scope arrives as the number of the enumerator: TimeScope::Week is recorded as 1.
            Record("ShowSpecificLeaderboardUI(" + Text(board) + ", " + std::to_string(scope) + ")");
        });
    ScriptingAddInternalCall(
        OMBRA_GCL("Internal_LoadScores"),
        +[](quarn::Object* loader, quarn::String* board, std::int32_t from, std::int32_t count, quarn::ArrayBase* users,
            std::int32_t userScope, std::int32_t timeScope, quarn::Object* callback) {
            // The loader is taken during the call itself, so g_HoldLoaders has to be on before
            // LoadScores is called. Setting it afterwards holds nothing.
            if (g_HoldLoaders)
                g_HeldLoader = loader;
            // Both scopes are logged as numbers, the user scope first. A fresh leaderboard gives
            // 0, 2 (Global, AllTime), while FriendsOnly with Today gives 1, 0.
            Record("GcLeaderboard.LoadScores(" + Text(board) + ", " + std::to_string(from) + ", " +
                   std::to_string(count) + ", " + DescribeTexts(users) + ", " + std::to_string(userScope) + ", " +
                   std::to_string(timeScope) + ", " + DescribeCallback(callback) + ")");
        });
    ScriptingAddInternalCall(
        OMBRA_GCL("Loading"), +[](quarn::Object*) -> ScriptingBool {
            // Recorded regardless of g_RecordQueries, so a test can prove that a loader was not
            // asked at all.
            Record("GcLeaderboard.Loading");
            return g_Loading ? 1 : 0;
        });
    ScriptingAddInternalCall(
        OMBRA_GCL("Dispose"), +[](quarn::Object*) { Record("GcLeaderboard.Dispose"); });
    // The log type and the context object are dropped; only the text is compared. The "log: "
    // prefix keeps messages apart from calls in the shared list, and expected texts have to be
    // built with the same prefix.
    ScriptingAddInternalCall(
        "OmbraEngine.DebugLogHandler::Internal_Log",
        +[](OE::LogType, quarn::String* text, quarn::Object*) { Record("log: " + Text(text)); });
}

#undef OMBRA_GC
#undef OMBRA_GCL

// --- callbacks that record what they get --------------------------------------------------------------------------

template <class Element>
std::string DescribeArray(const quarn::Ref<quarn::Array<quarn::Ref<Element>>>& array)
{
    // A missing array and a missing element both print as null, but the element stands inside
    // brackets: null against [null]. The separator is " | " because the elements' own text forms
    // contain commas and dashes.
    if (!array)
        return "null";
    std::string text = "[";
    for (std::int32_t i = 0; i < array->Length(); ++i)
        text += (i != 0 ? " | " : "") + ((*array)[i] ? Text((*array)[i]->ToString()) : std::string("null"));
    return text + "]";
}

// The number tells recorders apart when several are used in one test: number 1 called with true
// records cb1(True).
quarn::Ref<SuccessCallback> SuccessRecorder(int number)
{
    return quarn::MakeDelegate<void(bool)>(
        [number](bool success) { Record("cb" + std::to_string(number) + "(" + Flag(success) + ")"); });
}

// Neither type can be deduced from the number, so callers name both, the delegate type first and
// then the element type of the array it receives. The two have to agree, or the returned delegate
// does not fit Callback.
template <class Callback, class Element>
quarn::Ref<Callback> ArrayRecorder(int number)
{
    return quarn::MakeDelegate<void(quarn::Ref<quarn::Array<quarn::Ref<Element>>>)>(
        [number](quarn::Ref<quarn::Array<quarn::Ref<Element>>> array) {
            Record("cb" + std::to_string(number) + "(" + DescribeArray(array) + ")");
        });
}

// Records the error next to the flag, as in cb1(True, none). A null error would show as null, so a
// lost message is visible.
quarn::Ref<AuthenticateCallback> AuthenticateRecorder(int number)
{
    return quarn::MakeDelegate<void(bool, quarn::Ref<quarn::String>)>(
        [number](bool success, quarn::Ref<quarn::String> error) {
            Record("cb" + std::to_string(number) + "(" + Flag(success) + ", " + Text(error) + ")");
        });
}

// --- records -------------------------------------------------------------------------------------------------------

GcUserProfileData ProfileRecord(const char* name, const char* id, std::int32_t isFriend)
{
    // The friend flag is a 32-bit number in the record, not a bool, which lets a test pass values
    // such as 2. The picture is left null; tests that need one set it afterwards.
    return GcUserProfileData{quarn::Str(name), quarn::Str(id), isFriend, nullptr};
}

GcScoreData ScoreRecord(std::int32_t low, std::int32_t high, std::int32_t date = 0)
{
    // Low and high are the two halves of one 64-bit score, and date counts seconds from the start
    // of 1970. The other fields are fixed, with rank 3, so a conversion that mixes them up shows
    // in the text.
    return GcScoreData{quarn::Str("board"), low, high, date, quarn::Str("fmt"), quarn::Str("G:2"), 3};
}

GcAchievementDescriptionData DescriptionRecord(const char* id)
{
    // The four texts differ, so swapped fields would show. The hidden flag is 0 and the points are
    // 10, which give "10 - False" at the end of the text form.
    return GcAchievementDescriptionData{
        quarn::Str(id), quarn::Str("Title"), nullptr, quarn::Str("done"), quarn::Str("to do"), 0, 10};
}

// Packs records into the kind of array the back end passes to the wrapper entries. The template
// argument is given at the call because nested braces alone do not name the record type.
template <class Record>
quarn::Ref<quarn::Array<Record>> RecordArray(std::initializer_list<Record> records)
{
    auto array = quarn::Array<Record>::New(std::int32_t(records.size()));
    std::int32_t i = 0;
    for (const Record& record : records)
        (*array)[i++] = record;
    return array;
}

// --- the fixture ------------------------------------------------------------------------------------------------

class SocialPlatform : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterStandIns();
        m_PreviousTexture = InstallNewTextureFunction(&NewTexture);
        // The platform keeps its local user, its arrays of friends and users, its descriptions and
        // its loaders in static state, which a new GameCenterPlatform alone would not renew.
        // Without this reset tests would depend on the order they run in.
        GameCenterPlatform::ResetStaticState();
        g_Calls.clear();
        g_RecordQueries = false;
        g_Authenticated = false;
        g_Loading = false;
        g_HoldLoaders = false;
        g_HeldLoader = nullptr;
        g_TexturesMade = 0;
        m_Platform = quarn::New<GameCenterPlatform>();
    }
    // Lets go of the platform before the static state is cleared, then puts back the texture
    // routine found in SetUp. This also undoes the null routine that the defaults test installs.
    void TearDown() override
    {
        m_Platform.Reset();
        GameCenterPlatform::ResetStaticState();
        InstallNewTextureFunction(m_PreviousTexture);
    }

    // Signs the local user in (as the back end's answer would) and forgets the calls.
    void SignIn()
    {
        // The flag has to be on before the wrapper runs. Populating the local user depends on what
        // Internal_Authenticated answers, not on the result number passed in.
        g_Authenticated = true;
        GameCenterPlatform::AuthenticateCallbackWrapper(1, nullptr);
        // Drops the entry for the 32 x 32 placeholder picture, made when the wrapper creates the
        // local user.
        g_Calls.clear();
    }

    // Reading the log also empties it, so each comparison covers just the calls since the last
    // one. The explicit clear is needed because a moved-from vector is only promised to be valid,
    // not empty.
    static Strings TakeCalls()
    {
        Strings calls = std::move(g_Calls);
        g_Calls.clear();
        return calls;
    }

    // The static entry `name`, invoked by name with argument pointers as the
    // engine's bridge does; the class of a raised exception, or "".
    static std::string InvokeEntry(const char* name, std::vector<void*> arguments)
    {
        // The lookup uses the name together with the number of arguments, so the length of the
        // vector is part of the key. A wrong count finds nothing, even if the name exists.
        const quarn::MethodInfo* method = quarn::ScriptingClassGetMethodFromName(quarn::ClassOf<GameCenterPlatform>(),
                                                                                 name, std::int32_t(arguments.size()));
        // An EXPECT and an early return take the place of an ASSERT, since ASSERT macros need a
        // function that returns void.
        EXPECT_NE(method, nullptr) << name;
        if (method == nullptr)
            return "missing";
        quarn::Object* exception = nullptr;
        // The instance is null because these entries are static. Values are passed by the address
        // of a variable and references as the object pointer itself, so a null reference is a null
        // entry in the array. A raised exception comes back through the last argument.
        quarn::ScriptingInvoke(method, nullptr, arguments.data(), &exception);
        if (exception == nullptr)
            return "";
        quarn::Class* klass = quarn::ScriptingObjectGetClass(exception);
        return std::string(quarn::ScriptingClassGetNamespace(klass)) + "." + quarn::ScriptingClassGetName(klass);
    }

    // The fixture lives in memory the collector does not scan: a handle.
    quarn::Handle<GameCenterPlatform> m_Platform;

private:
    // The routine that was installed before the test, kept so TearDown can restore it.
    NewTextureFunction m_PreviousTexture = nullptr;
};

const std::string kNotAuthenticated = std::string("log: ") + SocialTexts::kNotAuthenticatedMessage;

// One guarded operation with what it should leave in the log on both sides of sign-in. The same
// table drives two tests, so a new guarded operation needs just one new row.
struct GuardedCase
{
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture; whatever they need is
    // made inside them. Operations that take no callback ignore the flag.
    void (*operation)(GameCenterPlatform&, bool withCallback);
    // Empty when the operation has nothing to answer. A text that starts with cb comes from a
    // callback and is expected only if one was passed; other text is recorded by the operation
    // itself.
    std::string fallback;    // what the callback hears before sign-in
    std::string afterwards;  // the internal call after sign-in
};

const std::vector<GuardedCase>& GuardedCases()
{
    // Built on the first call and kept, so both tests read the same rows. The GetLoading row reads
    // "loading False" on both sides: its leaderboard is new and was never loaded, so even after
    // sign-in no loader is asked.
    static const std::vector<GuardedCase> cases = {
        {"LoadFriends",
         [](GameCenterPlatform& p, bool cb) { p.LoadFriends(nullptr, cb ? SuccessRecorder(1) : nullptr); },
         "cb1(False)", "LoadFriends(callback)"},
        {"LoadUsers",
         [](GameCenterPlatform& p, bool cb) {
             // Two ids, so the expected call shows that the whole array and its order reach the
             // back end.
             auto ids = Texts::New(2);
             (*ids)[0] = quarn::Str("G:1");
             (*ids)[1] = quarn::Str("G:2");
             p.LoadUsers(ids, cb ? ArrayRecorder<UserProfilesCallback, UserProfile>(1) : nullptr);
         },
         "cb1([])", "LoadUsers([G:1,G:2], callback)"},
        {"LoadAchievementDescriptions",
         [](GameCenterPlatform& p, bool cb) {
             p.LoadAchievementDescriptions(
                 cb ? ArrayRecorder<AchievementDescriptionsCallback, AchievementDescription>(1) : nullptr);
         },
         "cb1([])", "LoadAchievementDescriptions(callback)"},
        {"LoadAchievements",
         [](GameCenterPlatform& p, bool cb) {
             p.LoadAchievements(cb ? ArrayRecorder<AchievementsCallback, Achievement>(1) : nullptr);
         },
         "cb1([])", "LoadAchievements(callback)"},
        {"ReportProgress",
         [](GameCenterPlatform& p, bool cb) {
             p.ReportProgress(quarn::Str("first"), 50.0, cb ? SuccessRecorder(1) : nullptr);
         },
         "cb1(False)", "ReportProgress(first, 50, callback)"},
        {"ReportScore",
         [](GameCenterPlatform& p, bool cb) {
             p.ReportScore(1234, quarn::Str("high"), cb ? SuccessRecorder(1) : nullptr);
         },
         "cb1(False)", "ReportScore(1234, high, callback)"},
        {"LoadScores of an id",
         [](GameCenterPlatform& p, bool cb) {
             p.LoadScores(quarn::Str("high"), cb ? ArrayRecorder<ScoresCallback, Score>(1) : nullptr);
         },
         "cb1([])", "LoadScores(high, callback)"},
        {"LoadScores of a leaderboard",
         [](GameCenterPlatform& p, bool cb) { p.LoadScores(p.CreateLeaderboard(), cb ? SuccessRecorder(1) : nullptr); },
         "cb1(False)", "GcLeaderboard.LoadScores(unknown_leaderboard, 1, 10, null, 0, 2, callback)"},
        {"ShowAchievementsUI", [](GameCenterPlatform& p, bool) { p.ShowAchievementsUI(); }, "", "ShowAchievementsUI"},
        {"ShowLeaderboardUI", [](GameCenterPlatform& p, bool) { p.ShowLeaderboardUI(); }, "", "ShowLeaderboardUI"},
        {"GetLoading",
         [](GameCenterPlatform& p, bool) { Record("loading " + Flag(p.GetLoading(p.CreateLeaderboard()))); },
         "loading False", "loading False"},
    };
    return cases;
}

// --- the guard ------------------------------------------------------------------------------------------------

TEST_F(SocialPlatform, BeforeSignInEveryGuardedOperationLogsOnceAndAnswersAtOnce)
{
    // Asks for the local user once up front and drops the calls, so the placeholder's texture
    // entry cannot turn up in the first row.
    m_Platform->get_localUser();
    TakeCalls();
    for (const GuardedCase& row : GuardedCases())
    {
        // The second round passes a null callback, which must still be logged and must not raise.
        for (const bool withCallback : {true, false})
        {
            row.operation(*m_Platform.Get(), withCallback);
            Strings expected{kNotAuthenticated};
            // With a callback, LoadFriends expects the message and cb1(False); without one, the
            // message alone. "loading False" does not start with cb, so it is expected in both
            // rounds. ShowAchievementsUI has an empty fallback and expects the message alone both
            // times.
            if (!row.fallback.empty() && (withCallback || row.fallback.rfind("cb", 0) != 0))
                expected.push_back(row.fallback);
            EXPECT_EQ(TakeCalls(), expected) << row.name << (withCallback ? "" : " without a callback");
        }
    }
}

TEST_F(SocialPlatform, AfterSignInEveryGuardedOperationReachesTheBackEnd)
{
    SignIn();
    for (const GuardedCase& row : GuardedCases())
    {
        row.operation(*m_Platform.Get(), true);
        // Exactly one entry per operation: no guard message, and no callback yet, since the back
        // end has not answered. An early fallback would show up as an extra cb1 entry.
        EXPECT_EQ(TakeCalls(), Strings{row.afterwards}) << row.name;
    }
}

TEST_F(SocialPlatform, TheUnguardedOperationsGoStraightToTheBackEnd)
{
    // No SignIn here: if one of these four calls were guarded, the not-authenticated message would
    // appear in the list. Neither recorder is heard, because the calls merely start something that
    // the back end answers later.
    GameCenterPlatform::ShowLeaderboardUI(quarn::Str("high"), TimeScope::Week);
    GameCenterPlatform::ShowDefaultAchievementCompletionBanner(true);
    GameCenterPlatform::ResetAllAchievements(SuccessRecorder(1));
    m_Platform->Authenticate(nullptr, AuthenticateRecorder(2));
    EXPECT_EQ(TakeCalls(), (Strings{"ShowSpecificLeaderboardUI(high, 1)", "ShowDefaultAchievementBanner(True)",
                                    "ResetAllAchievements", "Authenticate"}));
}

// --- the local user and authentication -----------------------------------------------------------------------------

TEST_F(SocialPlatform, TheLocalUserIsMadeOnFirstRequestAndPopulatedOnceSignedIn)
{
    // Here the queries themselves are under test, so they are logged.
    g_RecordQueries = true;
    quarn::Ref<LocalUser> user = m_Platform->get_localUser();
    // The placeholder is built first and the back end is asked second. As the answer is no, the
    // name, id, age and picture are not requested.
    EXPECT_EQ(TakeCalls(), (Strings{"texture 32x32", "Authenticated"})) << "a placeholder with a 32 x 32 picture";
    EXPECT_EQ(Text(user->get_userID()), SocialTexts::kPlaceholderUserID);
    EXPECT_EQ(Text(user->get_userName()), SocialTexts::kPlaceholderUserName);
    EXPECT_FALSE(user->get_authenticated());
    // The list of friends starts as an empty array, not null, so callers can read its length at
    // once.
    EXPECT_EQ(user->get_friends()->Length(), 0);

    g_Authenticated = true;
    // Two Authenticated entries are expected. The request asks once, as the last one in this test
    // shows, and populating asks once more, as the wrapper's test below shows. The same object is
    // filled in place, so references handed out earlier see the new values.
    EXPECT_EQ(m_Platform->get_localUser().Get(), user.Get()) << "one shared local user";
    EXPECT_EQ(TakeCalls(), (Strings{"Authenticated", "Authenticated", "UserName", "UserID", "Underage", "UserImage"}))
        << "populated in this order";
    EXPECT_TRUE(user->get_authenticated());
    EXPECT_EQ(Text(user->get_userName()), "Ann");
    EXPECT_EQ(Text(user->get_userID()), "G:1");
    EXPECT_TRUE(user->get_underage());
    EXPECT_TRUE(user->get_image());

    // The signed-in id is now G:1, so the local user is not fetched again and the request costs a
    // single query.
    m_Platform->get_localUser();
    EXPECT_EQ(TakeCalls(), Strings{"Authenticated"}) << "its id is no longer the placeholder";
}

TEST_F(SocialPlatform, TheAnswerToAuthenticatePopulatesFirstThenCallsTheCallbackOnce)
{
    m_Platform->Authenticate(nullptr, AuthenticateRecorder(1));
    // Switched on after Authenticate and before the answer, the order in which a real sign-in
    // would be seen.
    g_Authenticated = true;
    g_RecordQueries = true;
    TakeCalls();
    // The callback comes last in the expected list: by the time game code hears of the sign-in,
    // the local user is already filled.
    GameCenterPlatform::AuthenticateCallbackWrapper(1, quarn::Str("none"));
    EXPECT_EQ(TakeCalls(), (Strings{"texture 32x32", "Authenticated", "UserName", "UserID", "Underage", "UserImage",
                                    "cb1(True, none)"}))
        << "a local user nobody asked for yet is made for the answer";
    // The result is 0, yet the local user is fetched again, because that depends on
    // g_Authenticated, which is still true. The missing cb1 entry shows that a stored callback
    // answers one request.
    GameCenterPlatform::AuthenticateCallbackWrapper(0, nullptr);
    EXPECT_EQ(TakeCalls(), (Strings{"Authenticated", "UserName", "UserID", "Underage", "UserImage"}))
        << "the callback was cleared";

    // The one-argument form forwards the success flag only; 2 is no success.
    m_Platform->Authenticate(nullptr, SuccessRecorder(2));
    // From here only the callback matters, so the queries are left out of the log.
    g_RecordQueries = false;
    TakeCalls();
    // Only 1 counts as success, so 2 reaches the callback as False. The text denied is lost, as
    // this form of callback has no place for it.
    GameCenterPlatform::AuthenticateCallbackWrapper(2, quarn::Str("denied"));
    EXPECT_EQ(TakeCalls(), Strings{"cb2(False)"});
}

TEST_F(SocialPlatform, ANullOneArgumentCallbackRaisesWhenTheAnswerArrives)
{
    // The typed empty reference selects the one-argument form. The call itself accepts it and the
    // failure comes later, when the answer is forwarded.
    m_Platform->Authenticate(nullptr, quarn::Ref<SuccessCallback>());
    std::int32_t result = 1;
    quarn::String* error = nullptr;
    // The entry is invoked by name so that the exception comes back as a class name. The stored
    // callback is removed before it is called, so one that raises does not stay behind and fail
    // again on the second answer.
    EXPECT_EQ(InvokeEntry("AuthenticateCallbackWrapper", {&result, error}), "System.NullReferenceException");
    EXPECT_EQ(InvokeEntry("AuthenticateCallbackWrapper", {&result, error}), "") << "cleared before the call";
}

TEST_F(SocialPlatform, TheResetCallbackStaysStored)
{
    // Unlike the callback of Authenticate, this one is not cleared when it is used: two triggers
    // give two calls. A change that cleared it after the first would lose cb1(False).
    GameCenterPlatform::ResetAllAchievements(SuccessRecorder(1));
    GameCenterPlatform::TriggerResetAchievementCallback(true);
    GameCenterPlatform::TriggerResetAchievementCallback(false);
    EXPECT_EQ(TakeCalls(), (Strings{"ResetAllAchievements", "cb1(True)", "cb1(False)"}));
}

// --- friends and users ---------------------------------------------------------------------------------------------

TEST_F(SocialPlatform, FriendsArriveAsAClearRecordsPicturesAndTheTrigger)
{
    SignIn();
    // The back end's protocol is a clear that sizes the array, then one record per place, then
    // pictures by number, then the trigger. Records set before a clear of the right length have no
    // place to go.
    GameCenterPlatform::ClearFriends(2);
    GameCenterPlatform::SetFriends(ProfileRecord("Bea", "G:2", 1), 0);
    GameCenterPlatform::SetFriends(ProfileRecord("Cid", "G:3", 0), 1);
    GameCenterPlatform::ClearFriends(2);
    quarn::Ref<OE::Texture2D> picture = quarn::New<OE::Texture2D>();
    // Place 1 is Cid. The picture arrives after the record, so it has to be attached to a profile
    // that already exists.
    GameCenterPlatform::SetFriendImage(picture, 1);
    GameCenterPlatform::TriggerFriendsCallbackWrapper(SuccessRecorder(1), 1);

    quarn::Ref<UserProfiles> friends = m_Platform->get_localUser()->get_friends();
    ASSERT_EQ(friends->Length(), 2) << "a clear with the current length keeps the profiles";
    // The text form runs id, name, friend flag, state. Cid's flag of 0 stays False although he
    // arrives in the friends array.
    EXPECT_EQ(Text((*friends)[0]->ToString()), "G:2 - Bea - True - Offline");
    EXPECT_EQ(Text((*friends)[1]->ToString()), "G:3 - Cid - False - Offline");
    EXPECT_EQ((*friends)[1]->get_image().Get(), picture.Get());
    EXPECT_EQ(TakeCalls(), Strings{"cb1(True)"});

    GameCenterPlatform::ClearFriends(1);
    // A null callback must neither raise nor stop the trigger: the list read next is the new one
    // of length 1, whose place is still empty.
    GameCenterPlatform::TriggerFriendsCallbackWrapper(nullptr, 0);
    EXPECT_FALSE((*m_Platform->get_localUser()->get_friends())[0]) << "another length: a new array of empty places";
}

TEST_F(SocialPlatform, UsersArriveAsAClearRecordsAndTheTrigger)
{
    // Users need no sign-in here and no local user is involved: these entries just fill an array
    // that the trigger hands over.
    GameCenterPlatform::ClearUsers(1);
    GameCenterPlatform::SetUser(ProfileRecord("Dan", "G:4", 1), 0);
    GameCenterPlatform::TriggerUsersCallbackWrapper(ArrayRecorder<UserProfilesCallback, UserProfile>(1));
    // Nothing is recorded and nothing raised for the null callback, so the list below holds one
    // entry.
    GameCenterPlatform::TriggerUsersCallbackWrapper(nullptr);
    EXPECT_EQ(TakeCalls(), Strings{"cb1([G:4 - Dan - True - Offline])"});
}

TEST_F(SocialPlatform, NumbersOutsideTheArraysAreLoggedOrRaised)
{
    // One user and one description give arrays of length 1, in which 0 is the last valid place. No
    // friends are set, so that array has no valid place at all.
    GameCenterPlatform::ClearUsers(1);
    GameCenterPlatform::SetUser(ProfileRecord("Eve", "G:5", 0), 0);
    GameCenterPlatform::ClearAchievementDescriptions(1);
    GameCenterPlatform::SetAchievementDescription(DescriptionRecord("a"), 0);
    TakeCalls();

    // Each row is one call with a number that does not fit, and how it is turned down. The ways
    // differ: a profile logs one message, a profile's picture logs two, a description's picture
    // logs one, and a description raises.
    struct Case
    {
        const char* name;
        void (*action)();
        // The expected messages in order. Pictures of users and friends log the outside-array
        // message first and the dropped-picture message second.
        Strings logged;
        // False unless a row says otherwise; the last row sets it, and expects no message beside
        // the exception.
        bool raises = false;
    };
    const std::string log = "log: ";
    const Case cases[] = {
        {"SetUser at 1",
         [] { GameCenterPlatform::SetUser(ProfileRecord("Fay", "G:6", 0), 1); },
         {log + SocialTexts::kProfileOutsideArrayMessage}},
        {"SetFriends at -1",
         [] { GameCenterPlatform::SetFriends(ProfileRecord("Fay", "G:6", 0), -1); },
         {log + SocialTexts::kProfileOutsideArrayMessage}},
        {"SetUserImage at 1",
         [] { GameCenterPlatform::SetUserImage(quarn::New<OE::Texture2D>(), 1); },
         {log + SocialTexts::kImageOutsideArrayMessage, log + SocialTexts::kImageDroppedMessage}},
        {"SetFriendImage at 0 of none",
         [] { GameCenterPlatform::SetFriendImage(quarn::New<OE::Texture2D>(), 0); },
         {log + SocialTexts::kImageOutsideArrayMessage, log + SocialTexts::kImageDroppedMessage}},
        {"SetAchievementDescriptionImage at 1",
         [] { GameCenterPlatform::SetAchievementDescriptionImage(quarn::New<OE::Texture2D>(), 1); },
         {log + SocialTexts::kDescriptionImageOutsideCacheMessage}},
        {"SetAchievementDescription at 1",
         [] { GameCenterPlatform::SetAchievementDescription(DescriptionRecord("b"), 1); },
         {},
         true},
    };
    for (const Case& row : cases)
    {
        // The action runs inside this check, so it has to come before the log is read on the next
        // line. Rows that should not raise are checked too, by comparing with false.
        EXPECT_EQ(quarn::testing::Raises<quarn::IndexOutOfRangeException>(row.action), row.raises) << row.name;
        EXPECT_EQ(TakeCalls(), row.logged) << row.name;
    }

    // Nothing changed.
    GameCenterPlatform::TriggerUsersCallbackWrapper(ArrayRecorder<UserProfilesCallback, UserProfile>(1));
    // Triggering both arrays again shows that Eve and description a are still the sole contents,
    // so none of the refused calls overwrote or resized anything.
    GameCenterPlatform::TriggerAchievementDescriptionCallback(
        ArrayRecorder<AchievementDescriptionsCallback, AchievementDescription>(2));
    EXPECT_EQ(TakeCalls(),
              (Strings{"cb1([G:5 - Eve - False - Offline])", "cb2([a - Title - done - to do - 10 - False])"}));
}

// --- achievements and scores -------------------------------------------------------------------------------------

TEST_F(SocialPlatform, DescriptionsGetTheirPicturesAndEmptyAnswersAreLogged)
{
    GameCenterPlatform::ClearAchievementDescriptions(2);
    GameCenterPlatform::SetAchievementDescription(DescriptionRecord("a"), 0);
    GameCenterPlatform::SetAchievementDescription(DescriptionRecord("b"), 1);
    quarn::Ref<OE::Texture2D> picture = quarn::New<OE::Texture2D>();
    GameCenterPlatform::SetAchievementDescriptionImage(picture, 1);
    // Filled by the delegate through a reference, so it is declared ahead of it and outlives the
    // call. The recorders give only text, and this test needs the objects to look at their
    // pictures.
    quarn::Ref<quarn::Array<quarn::Ref<AchievementDescription>>> delivered;
    GameCenterPlatform::TriggerAchievementDescriptionCallback(
        quarn::MakeDelegate<void(quarn::Ref<quarn::Array<quarn::Ref<AchievementDescription>>>)>(
            [&delivered](quarn::Ref<quarn::Array<quarn::Ref<AchievementDescription>>> array) { delivered = array; }));
    // Stops the test here if the callback was not called, since the lines below read through the
    // reference.
    ASSERT_TRUE(delivered);
    ASSERT_EQ(delivered->Length(), 2);
    // The record came without a picture, and the one sent for place 1 must not spill over to place
    // 0.
    EXPECT_FALSE((*delivered)[0]->get_image());
    EXPECT_EQ((*delivered)[1]->get_image().Get(), picture.Get());

    const std::string log = "log: ";
    // A length of 0 stands for an answer with no descriptions. The message is logged first, and
    // the callback still hears an empty array, not null.
    GameCenterPlatform::ClearAchievementDescriptions(0);
    GameCenterPlatform::TriggerAchievementDescriptionCallback(
        ArrayRecorder<AchievementDescriptionsCallback, AchievementDescription>(1));
    // Without a callback nothing is recorded, not even the message about empty answers. The same
    // holds for the achievements call with null further down.
    GameCenterPlatform::TriggerAchievementDescriptionCallback(nullptr);
    GameCenterPlatform::AchievementCallbackWrapper(ArrayRecorder<AchievementsCallback, Achievement>(2),
                                                   quarn::Array<GcAchievementData>::New(0));
    GameCenterPlatform::AchievementCallbackWrapper(nullptr, quarn::Array<GcAchievementData>::New(0));
    GameCenterPlatform::ScoreLoaderCallbackWrapper(ArrayRecorder<ScoresCallback, Score>(3),
                                                   quarn::Array<GcScoreData>::New(0));
    // Scores differ from the other two: an empty answer goes to cb3 with no message before it.
    EXPECT_EQ(TakeCalls(), (Strings{log + SocialTexts::kNoAchievementDescriptionsMessage, "cb1([])",
                                    log + SocialTexts::kNoAchievementsMessage, "cb2([])", "cb3([])"}));
}

TEST_F(SocialPlatform, AnswersWithRecordsReachTheirCallbacksConverted)
{
    // The record's fields are id, progress, completed, hidden and date. For a, 86400 seconds are
    // one day, so the date reads 01/02/1970; for b, the flags 0 and 2 become False and True.
    GameCenterPlatform::AchievementCallbackWrapper(
        ArrayRecorder<AchievementsCallback, Achievement>(1),
        RecordArray<GcAchievementData>({{quarn::Str("a"), 100.0, 1, 0, 86400}, {quarn::Str("b"), 12.5, 0, 2, 0}}));
    // Low 1234 with high 0 gives the value 1234, and 60 seconds give one minute past midnight.
    GameCenterPlatform::ScoreLoaderCallbackWrapper(ArrayRecorder<ScoresCallback, Score>(2),
                                                   RecordArray<GcScoreData>({ScoreRecord(1234, 0, 60)}));
    // These three entries share one shape, a callback and a success flag, so one loop covers them.
    // They are invoked by name, as the back end would do it.
    for (const char* entry : {"ProgressCallbackWrapper", "ScoreCallbackWrapper", "LeaderboardCallbackWrapper"})
    {
        // Kept in a local for the length of the call, because the argument array carries only the
        // raw pointer.
        quarn::Ref<SuccessCallback> callback = SuccessRecorder(3);
        bool success = true;
        EXPECT_EQ(InvokeEntry(entry, {callback.Get(), &success}), "") << entry;
        // A null callback returns without an exception and records nothing, which is why three cb3
        // entries are expected and not six.
        EXPECT_EQ(InvokeEntry(entry, {nullptr, &success}), "") << entry << " without a callback";
    }
    EXPECT_EQ(TakeCalls(),
              (Strings{"cb1([a - 100 - True - False - 01/02/1970 00:00:00 | "
                       "b - 12.5 - False - True - 01/01/1970 00:00:00])",
                       "cb2([Rank: 3, value: 1234, leaderboard: board, user: G:2, date: 01/01/1970 00:01:00])",
                       "cb3(True)", "cb3(True)", "cb3(True)"}));
}

TEST_F(SocialPlatform, RecordsConvertAsTheServiceCountsValuesAndDates)
{
    // The low half has to be widened as unsigned and the high half as signed. Low -1 with high 0
    // gives 4294967295; sign extension of the low half would give -1. Both halves at -1 give -1,
    // and a high half of INT32_MIN alone gives INT64_MIN.
    struct ScoreCase
    {
        std::int32_t low, high;
        std::int64_t value;
    };
    for (const ScoreCase& row : {ScoreCase{-1, 0, 4294967295LL}, ScoreCase{0, 1, 4294967296LL}, ScoreCase{-1, -1, -1},
                                 ScoreCase{7, 0, 7}, ScoreCase{0, INT32_MIN, INT64_MIN}})
    {
        EXPECT_EQ(ScoreRecord(row.low, row.high).ToScore()->get_value(), row.value) << row.low << " " << row.high;
    }

    // Dates count seconds from the start of 1970 and may be negative: -1 is the last second of
    // 1969. INT32_MAX is the largest the field can hold and lands in January 2038. The text form
    // puts the month first.
    struct DateCase
    {
        std::int32_t seconds;
        const char* text;
    };
    for (const DateCase& row : {DateCase{0, "01/01/1970 00:00:00"}, DateCase{86400, "01/02/1970 00:00:00"},
                                DateCase{-1, "12/31/1969 23:59:59"}, DateCase{INT32_MAX, "01/19/2038 03:14:07"}})
    {
        EXPECT_EQ(Text(ScoreRecord(0, 0, row.seconds).ToScore()->get_date().ToString()), row.text);
        // Achievement records are run through the same rows, since both kinds of record have to
        // read dates alike.
        GcAchievementData achievement{quarn::Str("a"), 0.0, 0, 0, row.seconds};
        EXPECT_EQ(Text(achievement.ToAchievement()->get_lastReportedDate().ToString()), row.text);
    }

    quarn::Ref<Score> score = ScoreRecord(5, 0, 0).ToScore();
    EXPECT_EQ(Text(score->get_leaderboardID()), "board");
    EXPECT_EQ(Text(score->get_formattedValue()), "fmt");
    EXPECT_EQ(Text(score->get_userID()), "G:2");
    EXPECT_EQ(score->get_rank(), 3);

    quarn::Ref<OE::Texture2D> picture = quarn::New<OE::Texture2D>();
    // The friend flag is true for 1 alone, so 2 converts to False. The state is Offline in each
    // case, as the record has no field for it.
    for (const std::int32_t isFriend : {0, 1, 2})
    {
        GcUserProfileData record = ProfileRecord("Ann", "G:1", isFriend);
        record.image = picture;
        quarn::Ref<UserProfile> profile = record.ToUserProfile();
        EXPECT_EQ(profile->get_isFriend(), isFriend == 1) << isFriend;
        EXPECT_EQ(profile->get_state(), UserState::Offline);
        EXPECT_EQ(profile->get_image().Get(), picture.Get());
    }

    GcAchievementDescriptionData description = DescriptionRecord("d");
    // The hidden flag is read differently from the friend flag: 3 counts as True here, while 2 is
    // not a friend.
    description.m_Hidden = 3;
    description.m_Image = picture;
    quarn::Ref<AchievementDescription> converted = description.ToAchievementDescription();
    EXPECT_EQ(Text(converted->ToString()), "d - Title - done - to do - 10 - True");
    EXPECT_EQ(converted->get_image().Get(), picture.Get());
}

// --- leaderboards -----------------------------------------------------------------------------------------------

TEST_F(SocialPlatform, ALeaderboardLoadPassesItsSettingsAndTheAnswerFillsIt)
{
    // Both LoadScores and GetLoading are guarded, so without this the test would see messages and
    // no load.
    SignIn();
    quarn::Ref<Leaderboard> board = m_Platform->CreateLeaderboard();
    board->set_id(quarn::Str("high"));
    // The range is a first rank and a count, not a first and a last: 5 and 20 are passed on as
    // they stand.
    board->set_range(Range(5, 20));
    board->set_userScope(UserScope::FriendsOnly);
    board->set_timeScope(TimeScope::Today);
    auto filter = Texts::New(1);
    (*filter)[0] = quarn::Str("G:7");
    board->SetUserFilter(filter);
    // No loader belongs to this leaderboard yet, so the answer is False without asking the back
    // end. The next comparison confirms it, as it holds the load and nothing else.
    EXPECT_FALSE(m_Platform->GetLoading(board)) << "never loaded";
    // Without this the loader could be collected before GetLoading looks for it, and the check for
    // True below would fail.
    g_HoldLoaders = true;
    m_Platform->LoadScores(board, SuccessRecorder(1));
    EXPECT_EQ(TakeCalls(), Strings{"GcLeaderboard.LoadScores(high, 5, 20, [G:7], 1, 0, callback)"});

    g_Loading = true;
    EXPECT_TRUE(m_Platform->GetLoading(board));
    // g_Loading answers True for whichever loader asks, so False here can only mean that the
    // platform matched loaders to leaderboards and asked none.
    EXPECT_FALSE(m_Platform->GetLoading(m_Platform->CreateLeaderboard())) << "another leaderboard";
    // An achievement is not a leaderboard, and the failed cast is raised to the caller rather than
    // answered with False.
    EXPECT_TRUE(quarn::testing::Raises<quarn::InvalidCastException>(
        [&] { m_Platform->GetLoading(m_Platform->CreateAchievement()); }));
    EXPECT_TRUE(quarn::testing::Raises<quarn::InvalidCastException>(
        [&] { m_Platform->LoadScores(m_Platform->CreateAchievement(), SuccessRecorder(2)); }));
    // The single entry comes from the first GetLoading. The other leaderboard and both failed
    // casts never reached the back end, and callback 2 was not called.
    EXPECT_EQ(TakeCalls(), (Strings{"GcLeaderboard.Loading"}));
}

TEST_F(SocialPlatform, AGcLeaderboardFillsOnlyAnAttachedLeaderboard)
{
    quarn::Ref<Leaderboard> board = m_Platform->CreateLeaderboard();
    // Tied to the board from the start, so each setter below writes through to it. This needs no
    // sign-in, as the setters are the back end's side of a load.
    auto attached = quarn::New<GcLeaderboard>(board);
    attached->SetScores(RecordArray<GcScoreData>({ScoreRecord(1, 0), ScoreRecord(2, 0)}));
    attached->SetLocalScore(ScoreRecord(2, 0));
    // Above INT32_MAX, so a signed 32-bit step anywhere on the way would turn it into a negative
    // number.
    attached->SetMaxRange(4000000000u);
    attached->SetTitle(quarn::Str("High Scores"));
    EXPECT_EQ(board->get_scores()->Length(), 2);
    EXPECT_EQ(board->get_localUserScore()->get_value(), 2);
    EXPECT_EQ(board->get_maxRange(), 4000000000u);
    EXPECT_EQ(Text(board->get_title()), "High Scores");

    // Made without a leaderboard: its setters have to accept their data and drop it without
    // raising.
    auto detached = quarn::New<GcLeaderboard>();
    detached->SetScores(RecordArray<GcScoreData>({ScoreRecord(1, 0)}));
    detached->SetLocalScore(ScoreRecord(1, 0));
    detached->SetMaxRange(1);
    detached->SetTitle(quarn::Str("x"));
    EXPECT_EQ(board->get_scores()->Length(), 2);
}

// A leaderboard load whose GcLeaderboard nobody keeps; made in a function of
// its own that has returned, so no copy on the test's stack keeps it.
[[gnu::noinline]] quarn::Ref<Leaderboard> StartAnUnheldLoad(GameCenterPlatform& platform)
{
    quarn::Ref<Leaderboard> board = platform.CreateLeaderboard();
    // A load without a callback is allowed once signed in; the leaderboard is still filled by the
    // answer.
    platform.LoadScores(board, nullptr);
    return board;
}

TEST_F(SocialPlatform, LoadersAreHeldWeaklyAndDisposedWhenCollected)
{
    SignIn();
    // g_HoldLoaders is off, as SetUp leaves it, so after this returns the platform's weak
    // reference is the one thing that still points at the loader.
    quarn::Ref<Leaderboard> board = StartAnUnheldLoad(*m_Platform.Get());
    EXPECT_EQ(GameCenterPlatform::GetLoaderCounts().live, 1u);
    // With the back end ready to answer True, the False expected further down can come only from
    // the platform skipping the dead loader.
    g_Loading = true;
    // Keeps collecting until the Dispose entry turns up in the log, because a single collection is
    // not certain to run the finaliser. The log must not be taken before this, or the entry could
    // be lost.
    EXPECT_TRUE(quarn::testing::CollectUntil([] {
        return std::find(g_Calls.begin(), g_Calls.end(), "GcLeaderboard.Dispose") != g_Calls.end();
    })) << "the finaliser disposes the native load";
    EXPECT_EQ(GameCenterPlatform::GetLoaderCounts().live, 0u);
    // The counts differ here: no loader is alive, but its emptied weak reference still takes a
    // place in the list.
    EXPECT_EQ(GameCenterPlatform::GetLoaderCounts().held, 1u);
    TakeCalls();
    EXPECT_FALSE(m_Platform->GetLoading(board)) << "the collected loader is skipped";
    EXPECT_EQ(TakeCalls(), Strings{}) << "not asked";

    // The second load removes the dead entry and adds its own, so the list holds 1 and not 2.
    // Without this clean-up the list would grow with each load.
    StartAnUnheldLoad(*m_Platform.Get());
    EXPECT_EQ(GameCenterPlatform::GetLoaderCounts().held, 1u) << "collected loaders leave the list at the next load";
}

// --- defaults and text forms -------------------------------------------------------------------------------------

TEST_F(SocialPlatform, FreshObjectsHaveTheirDefaults)
{
    // The expected text pins the defaults that a load would send: ranks from 1, a count of 10,
    // Global and AllTime. Changing one of them changes what an untouched leaderboard asks for.
    quarn::Ref<Leaderboard> board = m_Platform->CreateLeaderboard();
    EXPECT_EQ(Text(board->ToString()),
              "ID: unknown_leaderboard, title: Unknown leaderboard, loading: False, range from: 1, range count: 10, "
              "max range: 0, scores: 0, user scope: Global, time scope: AllTime, user filter: 0");
    EXPECT_EQ(Text(board->get_localUserScore()->get_leaderboardID()), SocialTexts::kPlaceholderLeaderboardID);
    EXPECT_EQ(board->get_localUserScore()->get_value(), 0);

    // Taken before the score is made, so the score's date cannot be earlier. The upper bound of 60
    // seconds leaves room for slow runs while still catching a date that is not the current time.
    const quarn::DateTime before = quarn::DateTime::get_Now();
    auto score = quarn::New<Score>(quarn::Str("high"), 42);
    EXPECT_EQ(Text(score->get_userID()), SocialTexts::kPlaceholderUserID);
    // The formatted value is an empty string and not null, which Text would show as null.
    EXPECT_EQ(Text(score->get_formattedValue()), "");
    EXPECT_EQ(score->get_rank(), -1);
    EXPECT_GE(score->get_date().get_Ticks(), before.get_Ticks());
    EXPECT_LT(score->get_date().get_Ticks() - before.get_Ticks(), 60 * quarn::DateTime::kTicksPerSecond);

    quarn::Ref<Achievement> achievement = m_Platform->CreateAchievement();
    // The date of a new achievement is the first day of year 1, the lowest DateTime, and not the
    // current time as for a score.
    EXPECT_EQ(Text(achievement->ToString()), "unknown_achievement - 0 - False - False - 01/01/0001 00:00:00");
    EXPECT_EQ(Text(quarn::New<Achievement>(quarn::Str("x"), 99.5)->ToString()),
              "x - 99.5 - False - False - 01/01/0001 00:00:00");

    // Leaderboards, scores and achievements were made above, and none may cost a texture. This has
    // to be checked before the profile below makes one.
    EXPECT_EQ(g_TexturesMade, 0) << "no picture for objects that hold no profile";
    auto profile = quarn::New<UserProfile>();
    EXPECT_EQ(Text(profile->ToString()), "0 - Unknown player - False - Offline");
    EXPECT_TRUE(profile->get_image());
    EXPECT_EQ(TakeCalls(), Strings{"texture 32x32"});

    // A profile must still be constructible when no routine is installed. TearDown puts the
    // earlier routine back, so later tests are not affected.
    InstallNewTextureFunction(nullptr);
    EXPECT_FALSE(quarn::New<UserProfile>()->get_image()) << "no texture routine: no picture";
}

// The back end finds these entries by text at run time, so renaming one or changing its parameters
// still compiles and fails only at the call. This test turns such a change into a failure that
// names the entry.
TEST_F(SocialPlatform, EveryEntryTheBackEndCallsIsRegisteredWithItsParameters)
{
    struct Entry
    {
        const char* name;
        // Part of the lookup key, so an entry registered with another number of parameters counts
        // as missing.
        std::int32_t parameters;
    };
    const Entry entries[] = {
        {"AuthenticateCallbackWrapper", 2},
        {"PopulateLocalUser", 0},
        {"ClearFriends", 1},
        {"ClearUsers", 1},
        {"SetFriends", 2},
        {"SetUser", 2},
        {"SetFriendImage", 2},
        {"SetUserImage", 2},
        {"SafeSetUserImage", 3},
        {"TriggerFriendsCallbackWrapper", 2},
        {"TriggerUsersCallbackWrapper", 1},
        {"ClearAchievementDescriptions", 1},
        {"SetAchievementDescription", 2},
        {"SetAchievementDescriptionImage", 2},
        {"TriggerAchievementDescriptionCallback", 1},
        {"AchievementCallbackWrapper", 2},
        {"ScoreLoaderCallbackWrapper", 2},
        {"ProgressCallbackWrapper", 2},
        {"ScoreCallbackWrapper", 2},
        {"LeaderboardCallbackWrapper", 2},
        {"TriggerResetAchievementCallback", 1},
    };
    // An EXPECT lets the loop go on, so one run lists each missing entry.
    for (const Entry& entry : entries)
        EXPECT_NE(
            quarn::ScriptingClassGetMethodFromName(quarn::ClassOf<GameCenterPlatform>(), entry.name, entry.parameters),
            nullptr)
            << entry.name;
    // The four setters a load's answer uses belong to GcLeaderboard, so they are looked up on that
    // class and not on the platform.
    for (const Entry& entry :
         {Entry{"SetScores", 1}, Entry{"SetLocalScore", 1}, Entry{"SetMaxRange", 1}, Entry{"SetTitle", 1}})
        EXPECT_NE(quarn::ScriptingClassGetMethodFromName(quarn::ClassOf<GcLeaderboard>(), entry.name, entry.parameters),
                  nullptr)
            << entry.name;
    // Asks the runtime's own class data, not the C++ type system: code that holds the platform as
    // ISocialPlatform depends on the registered relation.
    EXPECT_TRUE(
        quarn::ScriptingClassIsSubclassOf(quarn::ClassOf<GameCenterPlatform>(), quarn::ClassOf<ISocialPlatform>()));
}

}  // namespace social_platform_tests
