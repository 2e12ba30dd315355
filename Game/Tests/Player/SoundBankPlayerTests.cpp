// The library's bank in the running player, on data built as the player's
// is: the global managers with the game's script list, the bank builder's
// file lists offered to Resources.Load, the bank in the streaming-assets
// folder. The library's start finds the list at its rate and puts a sample
// library on a game object named after it, a slice it names sounds on the
// audio kit's manual output, and the director's start follows the main
// pulse with the graphs read.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Game/Audio/SamplePlayer.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Audio/SoundGraph.h"
#include "Game/Audio/SoundLibrary.h"
#include "Game/Audio/SoundNames.h"
#include "Game/Audio/Toolkit/AudioOutputInfo.h"
#include "Game/Audio/Toolkit/Pulse.h"
#include "Game/Audio/Toolkit/SampleLibrary.h"
#include "Game/Audio/Toolkit/SoundFileList.h"
#include "Game/Tests/Support/AudioToolkitPlayer.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "ScriptingApi/Audio/AudioSettings.h"
#include "ScriptingApi/Core/EngineCallbacks.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"

namespace sound_bank_player_tests
{
namespace fs = std::filesystem;
using quarn::Ref;
using quarn::Str;
namespace OE = OmbraEngine;

// Runs each test against the process-wide sound director, whose fields a test may overwrite. The
// suite's data is built once. SetUp then installs the bank and copies five director fields, and
// TearDown puts them back so that the next user of the singleton finds it unchanged.
class SoundBankInPlayer : public GameTests::AudioToolkitInPlayer
{
public:
    static void SetUpTestSuite() { BuildSuiteData(SuiteContent()); }
    static player_test_data::ExtraContent SuiteContent()
    {
        using player_test_data::ReadText;
        player_test_data::ExtraContent extra;
        extra.scripts = "Project/GameScripts.json";
        // A fragment rather than a whole JSON document: two objects with a trailing comma, so
        // another entry has to follow where it is inserted. Each "content" path must match a key
        // in the assets below.
        extra.files = R"({"output": "samplelists.assets", "content": "Audio/SampleLists.json"},
            {"output": "graphs.assets", "content": "Audio/Graphs.json"},)";
        // Pairs a project path with that file's text. Graphs.json in turn points at
        // Audio/base.json through its "text" entry, so those two paths have to change together.
        extra.assets = {
            {"Project/GameScripts.json", ReadText(fs::path(OMBRA_ASSETS_FOLDER) / "Project/GameScripts.json")},
            {"Audio/SampleLists.json", ReadText(fs::path(OMBRA_SAMPLE_BANKS) / "SampleLists.json")},
            {"Audio/base.json", ReadText("Player/Data/Audio/base.json")},
            {"Audio/Graphs.json", R"({"objects": [{"name": "base", "class": "TextAsset",
                "resource": "Audio/Graphs/base", "text": "Audio/base.json"}]})"}};
        return extra;
    }

protected:
    void SetUp() override
    {
        GameTests::AudioToolkitInPlayer::SetUp();
        // The rate returned here is needed by ListName and by the list checks; until then m_Rate
        // is 0.
        m_Rate = InstallBank();
        Ref<Game::SoundDirector> director = Game::SoundDirector::GetInstance();
        // Filled by position, so the order must stay that of the members of Saved.
        m_Saved = {director->library, director->pulse, director->secondPulse, director->leadTime, director->basePeriod};
    }
    void TearDown() override
    {
        Ref<Game::SoundDirector> director = Game::SoundDirector::GetInstance();
        // Unsubscribes the director while its pulse field still holds the pulse the test left
        // there; once the saved one is restored below, that pulse could no longer be reached from
        // here. A null or false-converting pulse is passed over.
        if (director->pulse && OE::Object::op_Implicit(director->pulse))
            director->pulse->Unsubscribe(Ref<quarn::Object>(director));
        director->library = m_Saved.library.Get();
        director->pulse = m_Saved.pulse.Get();
        director->secondPulse = m_Saved.secondPulse.Get();
        director->leadTime = m_Saved.leadTime;
        director->basePeriod = m_Saved.basePeriod;
        GameTests::AudioToolkitInPlayer::TearDown();
    }

    std::string ListName() const
    {
        char name[64];
        // The pattern takes the bank's name first and then the rate as an int. A result longer
        // than 63 characters would be cut short and match no object's name.
        std::snprintf(name, sizeof name, Game::SoundNames::kBankListPattern, Game::SoundNames::kBankName,
                      static_cast<int>(m_Rate));
        return name;
    }

    // The largest magnitude of `blocks` mixed blocks, both channels.
    float Loudest(int blocks)
    {
        // Filled by the call but not needed: the samples are interleaved, so one pass covers both
        // channels. Magnitudes are compared, so 0.2 and -0.5 give 0.5, and no samples at all give
        // 0.
        std::size_t channels = 0;
        float loudest = 0.0f;
        for (float sample : MixInterleaved(blocks, channels))
            loudest = std::max(loudest, std::fabs(sample));
        return loudest;
    }

    struct Saved
    {
        quarn::Handle<Game::SoundLibrary> library;
        quarn::Handle<Game::MasterPulse> pulse;
        quarn::Handle<Game::MasterPulse> secondPulse;
        float leadTime = 0.0f;
        double basePeriod = 0.0;
    };
    std::int32_t m_Rate = 0;
    Saved m_Saved;
};

TEST_F(SoundBankInPlayer, TheLibraryFindsItsFileListAndASliceItNamesIsHeard)
{
    ASSERT_TRUE(MakeManager("Audio"));
    RunFrames(1);
    // Called only to mix four blocks; the peak is dropped.
    Loudest(4);
    Ref<Game::SoundDirector> director = Game::SoundDirector::GetInstance();
    Ref<Game::SoundLibrary> library = quarn::New<Game::SoundLibrary>(Game::SoundLibrary::BanksOnly{});
    // Replaces the director's library for this test only; TearDown restores the saved one.
    director->library = library;
    director->GetActiveVoices()->Clear();
    director->GetFreeVoices()->Clear();

    // Has to exist before Init, so that anything reported while the bank loads is caught.
    ReportCapture capture;
    ASSERT_TRUE(library->Init());
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{}) << "every file of the list is a slice of the bank";
    Ref<Game::SampleLibrary> component = library->GetBankComponent();
    ASSERT_TRUE(OE::Object::op_Implicit(component));
    EXPECT_EQ(component->get_gameObject()->get_name()->ToUtf8(), ListName());
    Ref<Game::SoundFileList> list = component->get_SelectedList();
    ASSERT_TRUE(OE::Object::op_Implicit(list));
    EXPECT_EQ(list->get_SampleRate(), m_Rate);
    // Without this an empty list would skip the loop and pass with nothing checked.
    ASSERT_GT(list->get_Files()->get_Count(), 0);
    for (std::int32_t i = 0; i < list->get_Files()->get_Count(); ++i)
    {
        Ref<Game::SoundFileInfo> file = (*list->get_Files())[i];
        SCOPED_TRACE(file->get_Name()->ToUtf8());
        EXPECT_FALSE(file->get_Streaming());
        EXPECT_EQ(file->get_Channels(), 1);
        Ref<Game::SampleSlice> slice = library->FindSlice(file->get_Name());
        ASSERT_TRUE(slice);
        // The list and the bank are separate data, and have to agree on each file's length in
        // frames.
        EXPECT_EQ(file->get_Frames(), slice->get_Length());
    }

    // A slice the bank holds, played now through the sample player.
    EXPECT_EQ(Loudest(2), 0.0f) << "silence before";
    ASSERT_TRUE(Game::SamplePlayer::PlayNamed(Str("pluck_00"), 0.5, -1.0, 1.0, 1.0f, 0.0));
    // Half a second of output in whole blocks: at 48000 Hz with 1024-frame blocks, 24000 / 1024
    // gives 23. The division rounds down, so slightly less than half a second may be mixed.
    const std::int32_t blocks =
        Game::AudioOutputInfo::get_OutputSampleRate() / 2 / Game::AudioOutputInfo::get_DspBufferSize();
    EXPECT_GT(Loudest(blocks), 0.01f) << "the slice is heard";
}

TEST_F(SoundBankInPlayer, TheDirectorsStartFollowsTheMainPulseWithItsGraphsRead)
{
    ASSERT_TRUE(MakeManager("Audio"));
    RunFrames(1);
    Ref<Game::SoundDirector> director = Game::SoundDirector::GetInstance();
    director->Start(true);
    Ref<Game::SoundLibrary> library = director->GetLibrary();
    ASSERT_TRUE(library);
    EXPECT_TRUE(OE::Object::op_Implicit(library->GetBankComponent()));
    ASSERT_TRUE(OE::Object::op_Implicit(director->pulse));
    // The director must hold the library's own pulse objects, not others like them.
    EXPECT_EQ(director->pulse, library->GetMainPulse());
    EXPECT_EQ(director->secondPulse, library->GetSecondPulse());
    // Worked out in double and then narrowed, so that the exact comparison with the float field
    // holds; a latency of 0.04 s gives a lead of 0.06 s.
    EXPECT_EQ(director->leadTime, static_cast<float>(Game::AudioOutputInfo::get_SchedulingLatency() * 1.5));
    EXPECT_TRUE(library->GetGraph(Str("base"))) << "the graph offered as a resource is read";
    RunFrames(3);
    // Compared exactly, so the clock must not advance between the two reads.
    EXPECT_EQ(director->GetDspTime(), OE::AudioSettings::get_dspTime()) << "the engine's clock";
}

}  // namespace sound_bank_player_tests
