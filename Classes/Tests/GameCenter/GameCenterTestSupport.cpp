/*
 * Turns calls into managed code into text, and gives tests a fixture with an engine, a window and
 * a virtual clock. The back end reports a call to RecordCall, which describes the arguments by
 * their kind and appends the result to the one Recording that GetRecording returns; script
 * callbacks append what they hear to the answers of that same object. A test signs in, makes its
 * calls, advances frames and then compares the collected texts. Because the Recording outlives a
 * test, SetUp replaces it before it installs the observers.
 */
#include "Classes/Tests/GameCenter/GameCenterTestSupport.h"

#include <cstdio>
#include <cstring>

#include "Platform/GameService/GameService.h"
#include "Platform/Host/Application.h"
#include "Platform/Host/Foundation/RunLoop.h"
#include "Platform/Quarn/Collector/Collector.h"
#include "Runtime/CoreServices/Utilities/CommandLine.h"
#include "Runtime/ObjectModel/Tests/ObjectUnitTestSupport.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/Scripting/Invocation/ManagedInvocation.h"
#include "Runtime/Scripting/Invocation/ScriptingConversions.h"
#include "Runtime/Scripting/Managers/QuarnManager.h"
#include "Runtime/Scripting/Twins/ManagedTwins.h"
#include "Runtime/Textures/Texture2D.h"

// The test's managed classes form their own image.
QUARN_IMAGE("GameCenterTests.dll", "GameCenterTests");

namespace game_center_test
{
namespace
{
using OmbraEngine::SocialPlatforms::GameCenter::GcAchievementData;
using OmbraEngine::SocialPlatforms::GameCenter::GcAchievementDescriptionData;
using OmbraEngine::SocialPlatforms::GameCenter::GcScoreData;
using OmbraEngine::SocialPlatforms::GameCenter::GcUserProfileData;

// The collector runs every 16 managed allocations while a test runs: a
// managed reference the back end kept where the collector cannot see it
// fails at once.
constexpr std::uint32_t kStressEvery = 16;

std::string Quoted(quarn::String* text)
{
    if (text == nullptr)
        return "null";
    std::string converted = ScriptingStringToCore(text).c_str();
    const std::string& me = GetRecording().localPlayerID;
    // An id is known only after a sign-in stored it. The emptiness check keeps an empty text from
    // reading as "me" before then.
    if (!me.empty() && converted == me)
        converted = "me";
    return "\"" + converted + "\"";
}

std::string DescribeObject(quarn::Object* object)
{
    if (object == nullptr)
        return "null";
    // Operations receive a callback as a delegate, so the delegate's target is tested for being a
    // Callback. The texture test below goes back to the object that was passed in.
    quarn::Ref<quarn::Object> owner = object;
    if (auto delegate = quarn::As<quarn::DelegateBase>(owner))
        owner = delegate->get_Target();
    if (auto callback = quarn::As<GameCenterTests::Callback>(owner))
        return "cb" + std::to_string(callback->number);
    if (quarn::As<OmbraEngine::Texture2D>(quarn::Ref<quarn::Object>(object)))
        return DescribeTexture(object);
    return "object";
}

std::string Describe(const GcUserProfileData& r)
{
    return "{" + Quoted(r.userName.Get()) + " " + Quoted(r.userID.Get()) + " friend " + std::to_string(r.isFriend) +
           " " + DescribeTexture(r.image.Get()) + "}";
}

std::string Describe(const GcAchievementDescriptionData& r)
{
    return "{" + Quoted(r.m_Identifier.Get()) + " " + Quoted(r.m_Title.Get()) + " " + DescribeTexture(r.m_Image.Get()) +
           " " + Quoted(r.m_AchievedDescription.Get()) + " " + Quoted(r.m_UnachievedDescription.Get()) + " hidden " +
           std::to_string(r.m_Hidden) + " points " + std::to_string(r.m_Points) + "}";
}

std::string Describe(const GcAchievementData& r)
{
    char percent[32];
    // %g writes 100.0 as "100" and 33.5 as "33.5", where std::to_string would give "100.000000".
    std::snprintf(percent, sizeof(percent), "%g", r.m_PercentCompleted);
    return "{" + Quoted(r.m_Identifier.Get()) + " " + percent + "% completed " + std::to_string(r.m_Completed) +
           " hidden " + std::to_string(r.m_Hidden) + " date " + std::to_string(r.m_LastReportedDate) + "}";
}

// Low and high stay separate numbers, so a reported score of 1234 reads "low 1234 high 0".
std::string Describe(const GcScoreData& r)
{
    return "{" + Quoted(r.m_Category.Get()) + " low " + std::to_string(r.m_ValueLow) + " high " +
           std::to_string(r.m_ValueHigh) + " date " + std::to_string(r.m_Date) + " " +
           Quoted(r.m_FormattedValue.Get()) + " " + Quoted(r.m_PlayerID.Get()) + " rank " + std::to_string(r.m_Rank) +
           "}";
}

// Argument-dependent lookup searches only the record's own namespace, so the Describe overload of
// a new record type has to stand above this template. Record must also match what the array holds,
// because its size is the stride between elements. An empty array gives "[]".
template <class Record>
std::string DescribeArray(ScriptingArrayPtr array)
{
    if (array == nullptr)
        return "null";
    std::string text = "[";
    for (size_t i = 0; i < ScriptingArrayCount(array); ++i)
        text += (i != 0 ? " " : "") +
                Describe(*static_cast<const Record*>(ScriptingArrayElementAt(array, i, sizeof(Record))));
    return text + "]";
}

// The kind says only "struct" or "array", so the method's name selects the record type for the
// cast. For an integer the pointer leads to the value; for strings, objects and arrays it is the
// managed object itself.
std::string DescribeArgument(const std::string& method, const ManagedInvocation& invocation, int index)
{
    void* pointer = invocation.GetArgumentPointer(index);
    switch (invocation.GetArgumentKind(index))
    {
    case kManagedArgInt32: return std::to_string(*static_cast<const int32_t*>(pointer));
    case kManagedArgString: return Quoted(static_cast<quarn::String*>(pointer));
    case kManagedArgObject: return DescribeObject(static_cast<quarn::Object*>(pointer));
    case kManagedArgStruct:
        if (method == "SetUser" || method == "SetFriends")
            return Describe(*static_cast<const GcUserProfileData*>(pointer));
        if (method == "SetAchievementDescription")
            return Describe(*static_cast<const GcAchievementDescriptionData*>(pointer));
        if (method == "SetLocalScore")
            return Describe(*static_cast<const GcScoreData*>(pointer));
        return "struct";
    // Arrays of methods other than AchievementCallbackWrapper are read as score records, so a
    // method passing another record type needs its own test ahead of that return.
    case kManagedArgArray:
        if (method == "AchievementCallbackWrapper")
            return DescribeArray<GcAchievementData>(static_cast<ScriptingArrayPtr>(pointer));
        return DescribeArray<GcScoreData>(static_cast<ScriptingArrayPtr>(pointer));
    default: return "?";
    }
}

// Arguments become text during the call, so the recording keeps no managed reference. A success
// answer in frame 12 reads "ScoreCallbackWrapper(cb1, 1)@12".
void RecordCall(const char* method, ScriptingManagedObject target, const ManagedInvocation& invocation)
{
    std::string text = method;
    text += "(";
    for (int i = 0; i < invocation.ArgumentCount(); ++i)
        text += (i != 0 ? ", " : "") + DescribeArgument(method, invocation, i);
    GetRecording().calls.push_back(text + ")@" + std::to_string(GetRecording().frame));
}

void RecordFocus(bool focused)
{
    GetRecording().focus.push_back(focused);
}

const GameCenterObservers kObservers{&RecordCall, &RecordFocus};
}  // namespace

}  // namespace game_center_test

// --- what scripts' callbacks hear -----------------------------------------------------------------------------

namespace GameCenterTests
{
namespace
{
// Unlike a recorded call, an answer carries no frame: callback 2 hearing success gives
// "cb2(True)".
void Answer(const Callback& callback, const std::string& heard)
{
    game_center_test::GetRecording().answers.push_back("cb" + std::to_string(callback.number) + "(" + heard + ")");
}

std::string Player(const quarn::Ref<quarn::String>& id)
{
    return game_center_test::Quoted(id.Get());
}

// A null element is written as "null" here, so the describe function can take a reference and
// needs no null check of its own.
template <class Element, class Describe>
std::string List(const quarn::Ref<quarn::Array<quarn::Ref<Element>>>& array, Describe describe)
{
    if (!array)
        return "null";
    std::string text = "[";
    for (std::int32_t i = 0; i < array->Length(); ++i)
        text += (i != 0 ? " " : "") + ((*array)[i] ? describe(*(*array)[i]) : std::string("null"));
    return text + "]";
}
}  // namespace

void Callback::Succeeded(bool success)
{
    Answer(*this, success ? "True" : "False");
}

void Callback::Profiles(quarn::Ref<Social::UserProfiles> profiles)
{
    Answer(*this, List(profiles, [](Social::UserProfile& profile) {
        return "{" + Player(profile.get_userName()) + " " + Player(profile.get_userID()) + " friend " +
               (profile.get_isFriend() ? "1" : "0") + " " +
               game_center_test::DescribeTexture(profile.get_image().Get()) + "}";
    }));
}

void Callback::Descriptions(quarn::Ref<quarn::Array<quarn::Ref<Social::AchievementDescription>>> descriptions)
{
    Answer(*this, List(descriptions, [](Social::AchievementDescription& description) {
        return "{" + Player(description.get_id()) + " " +
               game_center_test::DescribeTexture(description.get_image().Get()) + "}";
    }));
}

void Callback::Achievements(quarn::Ref<quarn::Array<quarn::Ref<Social::Achievement>>> achievements)
{
    Answer(*this,
           List(achievements, [](Social::Achievement& achievement) { return achievement.ToString()->ToUtf8(); }));
}

void Callback::Scores(quarn::Ref<Social::Scores> scores)
{
    Answer(*this, List(scores, [](Social::Score& score) {
        return "{" + std::to_string(score.get_value()) + " " + Player(score.get_userID()) + " rank " +
               std::to_string(score.get_rank()) + "}";
    }));
}
}  // namespace GameCenterTests

namespace game_center_test
{

// The cast is unchecked, so callers pass null or a texture's managed object. A managed object can
// outlast its engine object, which gives "dead texture"; a live one reads like "tex 64x64/5".
std::string DescribeTexture(quarn::Object* object)
{
    if (object == nullptr)
        return "null";
    auto* texture = static_cast<Texture2D*>(NativeObjectFromScriptingObject(object));
    if (texture == nullptr)
        return "dead texture";
    return "tex " + std::to_string(texture->GetDataWidth()) + "x" + std::to_string(texture->GetDataHeight()) + "/" +
           std::to_string(texture->GetStoredTextureFormat());
}

Recording& GetRecording()
{
    static Recording recording;
    return recording;
}

const GameCenterObservers& RecordingObservers()
{
    return kObservers;
}

quarn::Ref<quarn::Array<quarn::Ref<quarn::String>>> ManagedStrings(const std::vector<std::string>& texts)
{
    auto array = quarn::Array<quarn::Ref<quarn::String>>::New(std::int32_t(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i)
        (*array)[std::int32_t(i)] = quarn::Str(texts[i]);
    return array;
}

void GameCenterTest::SetUp()
{
    // A shell run before this test leaves its command line parsed: none here.
    static const char* const kArguments[] = {"ShellTests"};
    ParseCommandLine(1, kArguments);
    // A failed assertion leaves SetUp at once, and gtest then skips the test body but still runs
    // TearDown.
    ASSERT_TRUE(m_Startup.Succeeded());
    auto* manager = static_cast<QuarnManager*>(
        Object::Produce(TypeOf<QuarnManager>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    manager->GetAssemblyNames().push_back(core::string("OmbraEngine.dll"));
    manager->AwakeFromLoad(kAwakeFromStoredFile);
    GetCoreScriptingClasses();

    // Presented views go on the key window's root controller (no shell runs).
    m_Window = std::make_shared<host::Window>(host::Rect{{0, 0}, {320, 480}});
    m_Root = std::make_shared<host::ViewController>();
    m_Window->SetRootViewController(m_Root);
    m_Window->MakeKeyAndVisible();

    // Leftovers of an earlier test go first and the observers come after, so these resets add
    // nothing to the new recording. Collector stress starts last and leaves the setup above out of
    // it.
    GetRecording() = Recording();
    GameCenterShutdown();
    OmbraEngine::SocialPlatforms::GameCenter::GameCenterPlatform::ResetStaticState();
    SetGameCenterObservers(&kObservers);
    quarn::SetGCStress(kStressEvery);
}

void GameCenterTest::TearDown()
{
    // The game service and engine startup scopes are members, so they end only with the fixture
    // object, after all of this has run.
    quarn::SetGCStress(0);
    GameCenterShutdown();
    OmbraEngine::SocialPlatforms::GameCenter::GameCenterPlatform::ResetStaticState();
    SetGameCenterObservers(nullptr);
    m_Root.reset();
    m_Window.reset();
    object_test_support::DestroyEveryLiveObject();
    ReleaseScriptingClassTables();
}

quarn::Ref<GameCenterTests::Callback> GameCenterTest::MakeCallback(int number)
{
    auto callback = quarn::New<GameCenterTests::Callback>();
    callback->number = number;
    return callback;
}

void GameCenterTest::Frame(double seconds)
{
    // The number rises first, so calls delivered below carry this frame's number. The clock moves
    // before the drain, so an answer queued by a task that just came due can go out in the same
    // frame. With two calls queued after frame 4, the first is recorded @5 and the second @6.
    ++GetRecording().frame;
    gameservice_test::ServiceScope::Advance(seconds);
    GameCenterDrainOne();
}

void GameCenterTest::Settle()
{
    // The condition is tested before each frame, so with nothing pending no frame passes. At the
    // default step, 120 frames are two seconds of the virtual clock; reaching that limit raises no
    // failure, so callers check the result themselves.
    for (int i = 0; i < 120 && (host::RunLoop::Main().HasDueTasks() || GetGameCenterQueuedCallCount() > 0); ++i)
        Frame();
}

void GameCenterTest::SignIn()
{
    GameCenterTests::Calls::Authenticate();
    Settle();
    // On failure this leaves SignIn only, and the calling test continues. The id is stored after
    // the check so that later texts show it as "me". Recorded calls and focus changes are then
    // dropped, while the frame count and the answers stay.
    ASSERT_TRUE(gameservice::LocalPlayer::Local().IsAuthenticated());
    GetRecording().localPlayerID = gameservice::LocalPlayer::Local().GetPlayerID();
    TakeCalls();
    GetRecording().focus.clear();
}

std::vector<std::string> GameCenterTest::TakeCalls()
{
    std::vector<std::string> calls = std::move(GetRecording().calls);
    // A moved-from vector has unspecified contents; clearing it guarantees that the next calls
    // start from an empty list.
    GetRecording().calls.clear();
    return calls;
}

}  // namespace game_center_test

QUARN_DEFINE(GameCenterTests::Callback);
QUARN_DEFINE(GameCenterTests::Leaderboard);
