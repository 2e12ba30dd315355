#pragma once
// What the Game Center back end's tests share: the engine started through
// the managed runtime with the engine library's class tables, the collector
// in stress mode, the game service on a temporary folder with a virtual
// run-loop clock, a window whose root controller presents the views, the
// internal calls as managed wrappers call them, and every call into managed
// code recorded as "Method(arguments)@frame".

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Classes/GameCenter/GameCenterBridge.h"
#include "Platform/GameService/Tests/GameServiceTestSupport.h"
#include "Platform/Host/View.h"
#include "Platform/Host/ViewController.h"
#include "Platform/Quarn/Quarn.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "ScriptingApi/Core/InternalCallFrame.h"
#include "ScriptingApi/Player/SocialPlatform.h"
#include "ScriptingApi/Player/SocialTypes.h"

namespace GameCenterTests
{

namespace Social = OmbraEngine::SocialPlatforms;

// A script's callback, told apart by its number. The operations take it as
// the delegate type the managed platform casts it to (As...: a delegate
// whose target is this object); what the platform hands on is recorded as
// "cb<number>(...)" in the recording's answers.
class Callback final : public quarn::Object
{
public:
    std::int32_t number = 0;

    void Succeeded(bool success);
    void Profiles(quarn::Ref<Social::UserProfiles> profiles);
    void Descriptions(quarn::Ref<quarn::Array<quarn::Ref<Social::AchievementDescription>>> descriptions);
    void Achievements(quarn::Ref<quarn::Array<quarn::Ref<Social::Achievement>>> achievements);
    void Scores(quarn::Ref<Social::Scores> scores);

    quarn::Ref<Social::SuccessCallback> AsSuccess() { return quarn::MakeDelegate(Self(), &Callback::Succeeded); }
    quarn::Ref<Social::UserProfilesCallback> AsProfiles() { return quarn::MakeDelegate(Self(), &Callback::Profiles); }
    quarn::Ref<Social::AchievementDescriptionsCallback> AsDescriptions()
    {
        return quarn::MakeDelegate(Self(), &Callback::Descriptions);
    }
    quarn::Ref<Social::AchievementsCallback> AsAchievements()
    {
        return quarn::MakeDelegate(Self(), &Callback::Achievements);
    }
    quarn::Ref<Social::ScoresCallback> AsScores() { return quarn::MakeDelegate(Self(), &Callback::Scores); }

    QUARN_CLASS("GameCenterTests", Callback, quarn::Object)
    {
        QUARN_FIELD(number);
        QUARN_METHOD(Succeeded);
        QUARN_METHOD(Profiles);
        QUARN_METHOD(Descriptions);
        QUARN_METHOD(Achievements);
        QUARN_METHOD(Scores);
    }

private:
    quarn::Ref<Callback> Self() { return this; }
};

// The delegate of the type `As` gives for a Callback; null stays null.
template <auto As>
quarn::Ref<quarn::Object> Typed(quarn::Object* callback)
{
    quarn::Ref<Callback> owner = quarn::As<Callback>(quarn::Ref<quarn::Object>(callback));
    return owner ? quarn::Ref<quarn::Object>((owner.Get()->*As)()) : quarn::Ref<quarn::Object>(callback);
}

// Stands in for the managed GcLeaderboard: its first field holds the native
// holder, and it takes the answers of a score load.
class Leaderboard final : public quarn::Object
{
public:
    void* m_InternalLeaderboard = nullptr;
    std::int32_t scoreCount = -1;
    std::uint32_t maxRange = 0;
    quarn::Ref<quarn::String> title;

    void SetScores(quarn::Ref<quarn::Array<OmbraEngine::SocialPlatforms::GameCenter::GcScoreData>> scores)
    {
        scoreCount = scores->Length();
    }
    void SetLocalScore(OmbraEngine::SocialPlatforms::GameCenter::GcScoreData score) {}
    void SetMaxRange(std::uint32_t range) { maxRange = range; }
    void SetTitle(quarn::Ref<quarn::String> text) { title = text; }

    QUARN_CLASS("GameCenterTests", Leaderboard, quarn::Object)
    {
        QUARN_FIELD(m_InternalLeaderboard);
        QUARN_FIELD(scoreCount);
        QUARN_FIELD(maxRange);
        QUARN_FIELD(title);
        QUARN_METHOD(SetScores);
        QUARN_METHOD(SetLocalScore);
        QUARN_METHOD(SetMaxRange);
        QUARN_METHOD(SetTitle);
    }
};

// The internal calls, bound by their full names as the managed API binds them;
// a Callback passes as the delegate type the operation's answer casts it to.
struct Calls final
{
#define OMBRA_GC(NAME) "OmbraEngine.SocialPlatforms.GameCenter.GameCenterPlatform::" NAME
#define OMBRA_GCL(NAME) "OmbraEngine.SocialPlatforms.GameCenter.GcLeaderboard::" NAME
    static void Authenticate()
    {
        OMBRA_INTERNAL_CALL(void(), OMBRA_GC("Internal_Authenticate()"));
        call();
    }
    static bool Authenticated()
    {
        OMBRA_INTERNAL_CALL(ScriptingBool(), OMBRA_GC("Internal_Authenticated()"));
        return call() != 0;
    }
    static quarn::String* UserName()
    {
        OMBRA_INTERNAL_CALL(quarn::String * (), OMBRA_GC("Internal_UserName()"));
        return call();
    }
    static quarn::String* UserID()
    {
        OMBRA_INTERNAL_CALL(quarn::String * (), OMBRA_GC("Internal_UserID()"));
        return call();
    }
    static bool Underage()
    {
        OMBRA_INTERNAL_CALL(ScriptingBool(), OMBRA_GC("Internal_Underage()"));
        return call() != 0;
    }
    static quarn::Object* UserImage()
    {
        OMBRA_INTERNAL_CALL(quarn::Object * (), OMBRA_GC("Internal_UserImage()"));
        return call();
    }
    static void LoadFriends(quarn::Object* callback)
    {
        OMBRA_INTERNAL_CALL(void(quarn::Object*), OMBRA_GC("Internal_LoadFriends(System.Object)"));
        call(Typed<&Callback::AsSuccess>(callback).Get());
    }
    static void LoadAchievementDescriptions(quarn::Object* callback)
    {
        OMBRA_INTERNAL_CALL(void(quarn::Object*), OMBRA_GC("Internal_LoadAchievementDescriptions(System.Object)"));
        call(Typed<&Callback::AsDescriptions>(callback).Get());
    }
    static void LoadAchievements(quarn::Object* callback)
    {
        OMBRA_INTERNAL_CALL(void(quarn::Object*), OMBRA_GC("Internal_LoadAchievements(System.Object)"));
        call(Typed<&Callback::AsAchievements>(callback).Get());
    }
    static void ReportProgress(const char* identifier, double progress, quarn::Object* callback)
    {
        OMBRA_INTERNAL_CALL(void(quarn::String*, double, quarn::Object*),
                            OMBRA_GC("Internal_ReportProgress(System.String,System.Double,System.Object)"));
        call(quarn::Str(identifier).Get(), progress, Typed<&Callback::AsSuccess>(callback).Get());
    }
    static void ReportScore(std::int64_t score, const char* identifier, quarn::Object* callback)
    {
        OMBRA_INTERNAL_CALL(void(std::int64_t, quarn::String*, quarn::Object*),
                            OMBRA_GC("Internal_ReportScore(System.Int64,System.String,System.Object)"));
        call(score, quarn::Str(identifier).Get(), Typed<&Callback::AsSuccess>(callback).Get());
    }
    static void LoadScores(const char* identifier, quarn::Object* callback)
    {
        OMBRA_INTERNAL_CALL(void(quarn::String*, quarn::Object*),
                            OMBRA_GC("Internal_LoadScores(System.String,System.Object)"));
        call(quarn::Str(identifier).Get(), Typed<&Callback::AsScores>(callback).Get());
    }
    static void ShowAchievementsUI()
    {
        OMBRA_INTERNAL_CALL(void(), OMBRA_GC("Internal_ShowAchievementsUI()"));
        call();
    }
    static void ShowLeaderboardUI()
    {
        OMBRA_INTERNAL_CALL(void(), OMBRA_GC("Internal_ShowLeaderboardUI()"));
        call();
    }
    static void LoadUsers(quarn::ArrayBase* identifiers, quarn::Object* callback)
    {
        OMBRA_INTERNAL_CALL(void(quarn::ArrayBase*, quarn::Object*),
                            OMBRA_GC("Internal_LoadUsers(System.String[],System.Object)"));
        call(identifiers, Typed<&Callback::AsProfiles>(callback).Get());
    }
    static void ResetAllAchievements()
    {
        OMBRA_INTERNAL_CALL(void(), OMBRA_GC("Internal_ResetAllAchievements()"));
        call();
    }
    static void ShowDefaultAchievementBanner(bool show)
    {
        OMBRA_INTERNAL_CALL(void(ScriptingBool), OMBRA_GC("Internal_ShowDefaultAchievementBanner(System.Boolean)"));
        call(show ? 1 : 0);
    }
    static void ShowSpecificLeaderboardUI(const char* identifier, std::int32_t timeScope)
    {
        OMBRA_INTERNAL_CALL(void(quarn::String*, std::int32_t),
                            OMBRA_GC("Internal_ShowSpecificLeaderboardUI(System.String,System.Int32)"));
        call(quarn::Str(identifier).Get(), timeScope);
    }
    static void LeaderboardLoadScores(quarn::Object* self, const char* identifier, std::int32_t from,
                                      std::int32_t count, quarn::ArrayBase* users, std::int32_t playerScope,
                                      std::int32_t timeScope, quarn::Object* callback)
    {
        OMBRA_INTERNAL_CALL(void(quarn::Object*, quarn::String*, std::int32_t, std::int32_t, quarn::ArrayBase*,
                                 std::int32_t, std::int32_t, quarn::Object*),
                            OMBRA_GCL("Internal_LoadScores(System.String,System.Int32,System.Int32,System.String[],"
                                      "System.Int32,System.Int32,System.Object)"));
        call(self, quarn::Str(identifier).Get(), from, count, users, playerScope, timeScope,
             Typed<&Callback::AsSuccess>(callback).Get());
    }
    static bool LeaderboardLoading(quarn::Object* self)
    {
        OMBRA_INTERNAL_CALL(ScriptingBool(quarn::Object*), OMBRA_GCL("Loading()"));
        return call(self) != 0;
    }
    static void LeaderboardDispose(quarn::Object* self)
    {
        OMBRA_INTERNAL_CALL(void(quarn::Object*), OMBRA_GCL("Dispose()"));
        call(self);
    }
#undef OMBRA_GC
#undef OMBRA_GCL
};

}  // namespace GameCenterTests

namespace game_center_test
{

// The recorded calls into managed code and focus changes, as text.
struct Recording
{
    std::vector<std::string> calls;  // "Method(arguments)@frame"
    std::vector<bool> focus;
    int frame = 0;
    std::vector<std::string> answers;  // what scripts' callbacks heard: "cb<number>(...)"
    std::string localPlayerID;         // written as "me"
};
Recording& GetRecording();
// Observers that record into GetRecording().
const GameCenterObservers& RecordingObservers();

// "tex <width>x<height>/<format>" of a texture's managed object ("null", or
// "dead texture" for one without its engine object).
std::string DescribeTexture(quarn::Object* object);

// One managed string array of the texts.
quarn::Ref<quarn::Array<quarn::Ref<quarn::String>>> ManagedStrings(const std::vector<std::string>& texts);

class GameCenterTest : public ::testing::Test
{
public:
    // A new callback object "cb<number>".
    static quarn::Ref<GameCenterTests::Callback> MakeCallback(int number);

protected:
    void SetUp() override;
    void TearDown() override;

    // One frame: the run loop's due answers (after `seconds` of its clock),
    // then the player loop's delivery of one queued call.
    static void Frame(double seconds = 1.0 / 60.0);
    static void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }
    // Frames until the run loop and the queue are empty (at most 120).
    static void Settle();
    // Signs the local player in through the back end and drops what it recorded.
    void SignIn();
    // The calls recorded so far (and forgets them).
    static std::vector<std::string> TakeCalls();

    host::ViewController& Root() { return *m_Root; }

    gameservice_test::ServiceScope m_Service;

private:
    StartupScope m_Startup{StartupStep::TextureObjects};
    std::shared_ptr<host::Window> m_Window;
    std::shared_ptr<host::ViewController> m_Root;
};

}  // namespace game_center_test
