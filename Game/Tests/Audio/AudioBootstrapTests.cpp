// The audio bootstrap on stand-ins of the engine: the rate check against the
// platform's first entry, the single-instance rule, and the start routine
// with and without the microphone request (granted, denied, disposed while
// waiting), down to the scene manager's load call and its arguments.

#include <cstdint>
#include <string>
#include <vector>

#include "Game/Audio/AudioBootstrap.h"
#include "Game/Tests/Audio/Toolkit/ToolkitTestSupport.h"
#include "Platform/Quarn/Exceptions.h"
#include "ScriptingApi/Core/EngineCallbacks.h"
#include "ScriptingApi/Core/YieldInstructions.h"

namespace GameTests
{
namespace
{

using Game::AudioBootstrap;
using Game::PlatformSampleRate;
using quarn::New;
using quarn::Ref;
using toolkit::AudioSettingsDouble;
using toolkit::EngineLifeDouble;

// The engine calls the bootstrap makes: the platform, the permission
// request and its answer, and the scene loads with their arguments.
struct BootstrapEngineDouble
{
    // The arguments of one load call. The defaulted equality lets a test compare the whole list of
    // calls at once.
    struct Load
    {
        // Whether a scene name was passed; false means that the scene was chosen by its index.
        bool named;
        std::int32_t index;
        bool additive;
        bool nextFrame;
        bool operator==(const Load&) const = default;
    };

    // The tables below use 8 as the current platform, so an entry for 11 or 1 belongs to another
    // one.
    static inline std::int32_t s_Platform = 8;
    static inline bool s_Granted = false;
    static inline int s_Requests = 0;
    static inline std::int32_t s_RequestedMode = 0;
    static inline std::vector<Load> s_Loads;
    // Holds each operation handed out by Request, which returns a bare pointer, and lets a test
    // compare the yielded object with the one created.
    static inline Ref<quarn::List<Ref<quarn::Object>>> s_Operations;

    static std::int32_t Platform() { return s_Platform; }
    static quarn::Object* Request(OmbraEngine::UserAuthorization mode)
    {
        ++s_Requests;
        s_RequestedMode = std::int32_t(mode);
        auto operation = New<OmbraEngine::AsyncOperation>();
        s_Operations->Add(operation);
        return operation.Get();
    }
    // Grants only the microphone mode: a query for another mode gets 0 even when s_Granted is set.
    static ScriptingBool Has(OmbraEngine::UserAuthorization mode)
    {
        return s_Granted && mode == OmbraEngine::UserAuthorization::Microphone ? 1 : 0;
    }
    // Records the arguments and gives back no operation, so the routine has to finish without one.
    static quarn::Object* LoadScene(quarn::String* name, std::int32_t index, ScriptingBool additive,
                                    ScriptingBool nextFrame)
    {
        s_Loads.push_back({name != nullptr, index, additive != 0, nextFrame != 0});
        return nullptr;
    }

    static void Install()
    {
        // The calls are registered once per process through the initialiser of a local static. The
        // state below it is reset on each call, so a test may call Install again for every row of
        // a table.
        static const bool s_Registered = [] {
            quarn::ScriptingAddInternalCall("OmbraEngine.Application::get_platform", &Platform);
            quarn::ScriptingAddInternalCall("OmbraEngine.Application::RequestUserAuthorization", &Request);
            quarn::ScriptingAddInternalCall("OmbraEngine.Application::HasUserAuthorization", &Has);
            quarn::ScriptingAddInternalCall("OmbraEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal",
                                            &LoadScene);
            return true;
        }();
        (void)s_Registered;
        s_Platform = 8;
        s_Granted = false;
        s_Requests = 0;
        s_RequestedMode = 0;
        s_Loads.clear();
        // Created here and not at static initialisation, as it is a managed object; Request needs
        // it, so Install must run first.
        s_Operations = New<quarn::List<Ref<quarn::Object>>>();
    }
};

class AudioBootstrapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AudioSettingsDouble::Install();
        EngineLifeDouble::Install();
        BootstrapEngineDouble::Install();
        // The instance is static and outlives a test; left in place, it would turn the next test's
        // first bootstrap into a second one.
        AudioBootstrap::ClearInstance();
    }
    void TearDown() override { AudioBootstrap::ClearInstance(); }

    // A bootstrap that counts as a live engine object.
    static Ref<AudioBootstrap> Make(std::vector<std::pair<std::int32_t, std::int32_t>> rates = {})
    {
        auto bootstrap = New<AudioBootstrap>();
        // An object made with New has no native part. The object's own address serves as the
        // non-null value that makes it count as alive; setting the field to null later plays its
        // destruction.
        bootstrap->m_NativeObjectAddress = bootstrap.Get();
        for (auto [platform, rate] : rates)
            bootstrap->platformRates->Add(New<PlatformSampleRate>(platform, rate));
        return bootstrap;
    }

    // Keeps warnings and errors only, so informational lines do not disturb the counts.
    static std::vector<LogCapture::Line> Reported(const LogCapture& log)
    {
        std::vector<LogCapture::Line> reported;
        for (const LogCapture::Line& line : log.Lines())
            if (line.type == OmbraEngine::LogType::Warning || line.type == OmbraEngine::LogType::Error)
                reported.push_back(line);
        return reported;
    }
};

TEST_F(AudioBootstrapTest, TheRateCheckComparesOnlyThePlatformsFirstEntryAndOnlyWarns)
{
    struct Row
    {
        const char* name;
        std::vector<std::pair<std::int32_t, std::int32_t>> rates;
        std::int32_t outputRate;
        bool warns;
    };
    // With {8, 44100} before {8, 24000} and an output of 24000, the first entry for platform 8
    // decides and warns, although the second would match. With {11, 48000} in front, that entry is
    // passed over and {8, 24000} matches.
    const Row rows[] = {
        {"the expected rate", {{8, 24000}}, 24000, false},
        {"another rate", {{8, 24000}}, 48000, true},
        {"no entry for the platform", {{11, 44100}, {1, 48000}}, 24000, false},
        {"no entries at all", {}, 24000, false},
        {"two entries, the first matches", {{8, 24000}, {8, 48000}}, 24000, false},
        {"two entries, only the second matches", {{8, 44100}, {8, 24000}}, 24000, true},
        {"another platform's entry first", {{11, 48000}, {8, 24000}}, 24000, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Without this, the second row's bootstrap would meet the first row's instance and log the
        // duplicate error instead of checking the rate.
        AudioBootstrap::ClearInstance();
        AudioSettingsDouble::s_SampleRate = row.outputRate;
        Ref<AudioBootstrap> bootstrap = Make(row.rates);
        // Started after the bootstrap is built, so that it captures what Awake writes.
        LogCapture log;
        bootstrap->Awake();
        const std::vector<LogCapture::Line> reported = Reported(log);
        // Stops the row on a wrong count, as the next check reads the first element.
        ASSERT_EQ(reported.size(), row.warns ? 1u : 0u);
        if (row.warns)
        {
            EXPECT_EQ(reported[0].type, OmbraEngine::LogType::Warning);
        }
        EXPECT_EQ(AudioBootstrap::get_Instance(), bootstrap);
        EXPECT_EQ(EngineLifeDouble::s_Destroyed, 0) << "a rate that differs changes nothing";
        EXPECT_TRUE(BootstrapEngineDouble::s_Loads.empty()) << "awake loads nothing";
    }
}

TEST_F(AudioBootstrapTest, ASecondBootstrapLogsAnErrorAndDestroysItself)
{
    Ref<AudioBootstrap> first = Make({{8, 48000}});
    first->Awake();
    Ref<AudioBootstrap> second = Make({{8, 48000}});
    LogCapture log;
    second->Awake();
    const std::vector<LogCapture::Line> reported = Reported(log);
    ASSERT_EQ(reported.size(), 1u) << "the error alone: the second one checks no rate";
    EXPECT_EQ(reported[0].type, OmbraEngine::LogType::Error);
    EXPECT_EQ(EngineLifeDouble::s_Destroyed, 1);
    EXPECT_EQ(AudioBootstrap::get_Instance(), first);

    // Once the first is gone (destroyed natively), a new one takes its place.
    first->m_NativeObjectAddress = nullptr;
    // The variable first still refers to the managed object, but with its native address cleared
    // it no longer holds the place.
    Ref<AudioBootstrap> third = Make();
    third->Awake();
    EXPECT_EQ(AudioBootstrap::get_Instance(), third);
    // Still the one destruction of the second bootstrap: the third was accepted and not destroyed.
    EXPECT_EQ(EngineLifeDouble::s_Destroyed, 1);
}

TEST_F(AudioBootstrapTest, WithoutTheMicrophoneTheSceneLoadsAtOnce)
{
    Ref<AudioBootstrap> bootstrap = Make();
    bootstrap->sceneIndex = 3;
    bootstrap->Awake();
    // Start hands back the routine without running its body; the work happens in MoveNext.
    Ref<AudioBootstrap::Routine> routine = bootstrap->Start();
    EXPECT_TRUE(BootstrapEngineDouble::s_Loads.empty()) << "the routine runs only when stepped";
    // False on the very first step: there is nothing to wait for, so the routine loads the scene
    // and ends in one go.
    EXPECT_FALSE(routine->MoveNext());
    EXPECT_FALSE(routine->get_Current());
    EXPECT_EQ(BootstrapEngineDouble::s_Requests, 0);
    using Load = BootstrapEngineDouble::Load;
    // Index 3 without a name, not additive, and with the next-frame argument set.
    EXPECT_EQ(BootstrapEngineDouble::s_Loads, (std::vector<Load>{{false, 3, false, true}}));
    EXPECT_FALSE(routine->MoveNext()) << "finished: nothing more";
    EXPECT_EQ(BootstrapEngineDouble::s_Loads.size(), 1u);
}

TEST_F(AudioBootstrapTest, TheMicrophoneRequestIsYieldedAndOnlyAGrantLoadsTheScene)
{
    struct Row
    {
        const char* name;
        bool granted;
        bool disposeWhileWaiting;
        bool loads;
    };
    // The disposed row is granted on purpose: with the permission given, only the disposal can be
    // what keeps the scene from loading.
    const Row rows[] = {
        {"granted", true, false, true},
        {"denied", false, false, false},
        {"disposed while waiting", true, true, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Resets the request count, the loads and the operations, which the checks below expect to
        // start from zero in each row.
        BootstrapEngineDouble::Install();
        AudioBootstrap::ClearInstance();
        Ref<AudioBootstrap> bootstrap = Make();
        // Set before Start, so the routine already finds the option when it is first stepped.
        bootstrap->requestMicrophone = true;
        bootstrap->Awake();
        Ref<AudioBootstrap::Routine> routine = bootstrap->Start();
        // True means that the routine is suspended. It has to be, because the next checks read the
        // operation it yielded.
        ASSERT_TRUE(routine->MoveNext());
        EXPECT_EQ(BootstrapEngineDouble::s_Requests, 1);
        EXPECT_EQ(BootstrapEngineDouble::s_RequestedMode, AudioBootstrap::kMicrophone);
        ASSERT_EQ(BootstrapEngineDouble::s_Operations->get_Count(), 1);
        EXPECT_EQ(routine->get_Current(), BootstrapEngineDouble::s_Operations->get_Item(0))
            << "the engine waits for the request's operation";
        EXPECT_TRUE(BootstrapEngineDouble::s_Loads.empty());

        // The answer arrives after the first step. A routine that asked for the permission before
        // waiting would have seen false and would not load in the granted row.
        BootstrapEngineDouble::s_Granted = row.granted;
        if (row.disposeWhileWaiting)
            routine->Dispose();
        EXPECT_FALSE(routine->MoveNext());
        EXPECT_EQ(BootstrapEngineDouble::s_Loads.size(), row.loads ? 1u : 0u);
        // All three rows end in the same stage, so the stage alone does not tell whether the scene
        // was loaded.
        EXPECT_EQ(routine->get_Stage(), AudioBootstrap::Routine::Stage::Finished);
        EXPECT_EQ(BootstrapEngineDouble::s_Requests, 1);
    }
}

TEST_F(AudioBootstrapTest, ResettingTheRoutineIsNotSupported)
{
    Ref<AudioBootstrap> bootstrap = Make();
    Ref<AudioBootstrap::Routine> routine = bootstrap->Start();
    // Raises even on a routine that has not been stepped yet.
    EXPECT_THROW(routine->Reset(), quarn::ManagedException);
}

}  // namespace
}  // namespace GameTests
