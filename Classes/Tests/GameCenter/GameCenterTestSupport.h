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

namespace GameCenterTests
{

// A managed callback object, told apart by its number.
class Callback final : public quarn::Object
{
public:
    std::int32_t number = 0;

    QUARN_CLASS("GameCenterTests", Callback, quarn::Object) { QUARN_FIELD(number); }
};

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

// The internal calls, bound by their full names as the managed API binds them.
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
        call(callback);
    }
    static void LoadAchievementDescriptions(quarn::Object* callback)
    {
        OMBRA_INTERNAL_CALL(void(quarn::Object*), OMBRA_GC("Internal_LoadAchievementDescriptions(System.Object)"));
        call(callback);
    }
    static void LoadAchievements(quarn::Object* callback)
    {
        OMBRA_INTERNAL_CALL(void(quarn::Object*), OMBRA_GC("Internal_LoadAchievements(System.Object)"));
        call(callback);
    }
    static void ReportProgress(const char* identifier, double progress, quarn::Object* callback)
    {
        OMBRA_INTERNAL_CALL(void(quarn::String*, double, quarn::Object*),
                            OMBRA_GC("Internal_ReportProgress(System.String,System.Double,System.Object)"));
        call(quarn::Str(identifier).Get(), progress, callback);
    }
    static void ReportScore(std::int64_t score, const char* identifier, quarn::Object* callback)
    {
        OMBRA_INTERNAL_CALL(void(std::int64_t, quarn::String*, quarn::Object*),
                            OMBRA_GC("Internal_ReportScore(System.Int64,System.String,System.Object)"));
        call(score, quarn::Str(identifier).Get(), callback);
    }
    static void LoadScores(const char* identifier, quarn::Object* callback)
    {
        OMBRA_INTERNAL_CALL(void(quarn::String*, quarn::Object*),
                            OMBRA_GC("Internal_LoadScores(System.String,System.Object)"));
        call(quarn::Str(identifier).Get(), callback);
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
        call(identifiers, callback);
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
        call(self, quarn::Str(identifier).Get(), from, count, users, playerScope, timeScope, callback);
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
    std::string localPlayerID;  // written as "me"
};
Recording& GetRecording();
// Observers that record into GetRecording().
const GameCenterObservers& RecordingObservers();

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
