// The audio module: its registration among the statically linked modules,
// its three player-loop steps under the loop's conditions, and the IAudio
// operations with and without an audio manager.

#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/Tests/AudioTestSupport.h"
#include "Runtime/CoreServices/Modules/ModuleCallbacks.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Player/Tests/Loop/PlayerLoopTestSupport.h"

using namespace audio_test;

namespace audio_module_tests
{
// Checks that the audio module can be installed, driven and removed through its global entry
// points. The module pointer and the player loop's callback table are process-wide state, so the
// tests clean the module up in TearDown, and the first test also saves and restores the table.
// Calls through IAudio are tried twice, first with no AudioManager and then with one, where a
// recording source shows what arrived. The last tests run the real PlayerLoop and count what a
// recording listener hears.
bool StepsInstalled()
{
    const PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    return loop.steps[PlayerLoopSlot::AudioFixedUpdate] != nullptr &&
           loop.steps[PlayerLoopSlot::AudioUpdate] != nullptr &&
           loop.steps[PlayerLoopSlot::AudioRenderUpdate] != nullptr;
}

// Not the negation of StepsInstalled: with one or two slots filled both return false, so a partial
// installation or cleanup fails whichever check is made.
bool StepsEmpty()
{
    const PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    return loop.steps[PlayerLoopSlot::AudioFixedUpdate] == nullptr &&
           loop.steps[PlayerLoopSlot::AudioUpdate] == nullptr &&
           loop.steps[PlayerLoopSlot::AudioRenderUpdate] == nullptr;
}

class AudioModuleTest : public AudioTest
{
protected:
    void TearDown() override
    {
        // Runs even where the test has already stopped the module, so CleanupAudioModule has to
        // accept being called with no module installed.
        CleanupAudioModule();
        AudioTest::TearDown();
    }
};

TEST_F(AudioModuleTest, TheStaticModuleListStartsAndStopsIt)
{
    // A copy, not a reference: the table is cleared on the next line and put back at the end, so
    // later tests find the callbacks that were there before.
    const PlayerLoopCallbacks saved = GetPlayerLoopCallbacks();
    GetPlayerLoopCallbacks().Clear();
    ResetModuleCallbacks();
    ASSERT_EQ(GetAudioModule(), nullptr);
    RegisterModules();
    // Registering only records the module's callbacks. The pointer stays null until the initialize
    // callbacks run.
    EXPECT_EQ(GetModuleCallbacks().reserved.GetCount(), 1u);
    EXPECT_EQ(GetAudioModule(), nullptr);
    InvokeModuleInitializeCallbacks();
    EXPECT_NE(dynamic_cast<AudioModule*>(GetAudioModule()), nullptr);
    EXPECT_TRUE(StepsInstalled());
    InvokeModuleCleanupCallbacks();
    EXPECT_EQ(GetAudioModule(), nullptr);
    EXPECT_TRUE(StepsEmpty());
    ResetModuleCallbacks();
    GetPlayerLoopCallbacks() = saved;
}

TEST_F(AudioModuleTest, WithoutAManagerAudioIsDisabledAndEveryOperationIsHarmless)
{
    // No manager is started here, so the module has nothing to forward to: queries answer with
    // disabled, 0, false or null, and the commands only have to return.
    InitializeAudioModule();
    IAudio* audio = GetAudioModule();
    ASSERT_NE(audio, nullptr);
    EXPECT_TRUE(audio->IsAudioDisabled());
    EXPECT_EQ(audio->GetNumOutputDrivers(), 0);
    EXPECT_FALSE(audio->SetOutputDevice(nullptr));
    audio->SetPreferredOutputDevice(nullptr);
    audio->SetPause(true);
    audio->SetApplicationPause(true);
    audio->Update();
    audio->FixedUpdate();
    audio->ApplySettings(kAwakeFromStoredFile);
    EXPECT_EQ(audio->CreateScriptFilter(nullptr), nullptr);
    EXPECT_EQ(audio->GetFilterDSP(nullptr), nullptr);
    audio->DestroyScriptFilter(nullptr);
    audio->SetDSPBypass(nullptr, true);
    EXPECT_EQ(audio->CreateAudioClipFromStream(nullptr, "http://host/a.ogg", 0), nullptr);
}

TEST_F(AudioModuleTest, OperationsReachTheManager)
{
    InitializeAudioModule();
    IAudio* audio = GetAudioModule();
    // The IAudio pointer was fetched before this, so the module has to work with a manager that
    // appears after its own initialization.
    AudioManager* manager = StartManager();
    EXPECT_FALSE(audio->IsAudioDisabled());
    EXPECT_EQ(audio->GetNumOutputDrivers(), 1);

    RecordingSource source;
    manager->AddActiveSource(source);
    audio->SetPause(true);
    audio->SetPause(true);  // the same value changes nothing
    EXPECT_TRUE(manager->GetPause());
    EXPECT_EQ(source.Count("UpdatePauseState"), 1);
    audio->SetApplicationPause(true);
    EXPECT_TRUE(manager->GetApplicationPause());
    // Both pauses are still on, yet the active source gets its Update and FixedUpdate, one of
    // each.
    audio->Update();
    audio->FixedUpdate();
    EXPECT_EQ(source.Count("Update"), 1);
    EXPECT_EQ(source.Count("FixedUpdate"), 1);

    AudioDeviceID device;
    device.words[3] = 9;
    audio->SetPreferredOutputDevice(&device);
    EXPECT_EQ(manager->GetActiveOutputDevice(), device);
    // Null means no preference and brings back the default device.
    audio->SetPreferredOutputDevice(nullptr);
    EXPECT_TRUE(manager->GetActiveOutputDevice().IsDefault());

    // A script filter's bypass goes to its kit unit.
    DSP* unit = manager->GetMasterDSP();
    audio->SetDSPBypass(unit, true);
    bool bypassed = false;
    ASSERT_EQ(unit->getBypass(&bypassed), OK);
    EXPECT_TRUE(bypassed);
    audio->SetDSPBypass(unit, false);

    // Settings applied again: a changed buffer size restarts the kit.
    manager->m_DSPBufferSize = 128;
    audio->ApplySettings(kAwakeFromStoredFile);
    EXPECT_EQ(BlockLength(*manager), 128u);
    // The source is a local object the manager refers to, so it has to leave the manager before
    // the test returns.
    manager->RemoveSource(source);

    // The manager is still present, so its flag alone is enough to report audio as disabled.
    manager->m_DisableAudio = true;
    EXPECT_TRUE(audio->IsAudioDisabled());
}

TEST(AudioModuleTypes, KnownTypesComeFromTheURLsExtension)
{
    AudioModule module;
    struct Case
    {
        const char* url;
        bool known;
    };
    const Case cases[] = {
        {"http://host/music.ogg", true},
        {"file:///data/tone.WAV", true},
        {"bank.flac?version=2", true},
        {"clip.mp3", false},
        {"http://host/ogg", false},
        {"folder.ogg/readme", false},
        {"", false},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(module.IsAudioTypeKnown(row.url), row.known);
    }
    EXPECT_FALSE(module.IsAudioTypeKnown(nullptr));
}

// --- the steps in the loop -----------------------------------------------------------------------------

class AudioModuleLoop : public loop_test::PlayerLoopTest
{
protected:
    void SetUp() override
    {
        PlayerLoopTest::SetUp();
        AudioOutputChoice manual;
        SetAudioOutputOverride(&manual);
        InitializeAudioModule();
        manager = Install<AudioManager>(ManagerIndex::AudioManager);
        manager->Reset();
        manager->AwakeFromLoad(kAwakeFromStoredFile);
        manager->AddListener(listener);
    }

    void TearDown() override
    {
        // Taken out while the manager and the listener both exist, since the manager refers to
        // this fixture member.
        manager->RemoveListener(listener);
        CleanupAudioModule();
        SetAudioOutputOverride(nullptr);
        // The player always plays: the next test finds it so.
        SetWorldPlayingForTests(true);
        PlayerLoopTest::TearDown();
    }

    AudioManager* manager = nullptr;
    RecordingListener listener;
};

TEST_F(AudioModuleLoop, TheFixedStepRunsOnlyWhileTheWorldPlays)
{
    SetWorldPlayingForTests(false);
    // Two fixed steps are due, but none may run while the world is stopped. The counts are running
    // totals: fixed updates go 0, then 2, and updates go 1, then 2, one for each pass of the loop.
    DueFixedSteps(2);
    PlayerLoop();
    EXPECT_EQ(listener.fixedUpdates, 0);
    EXPECT_EQ(listener.updates, 1);

    SetWorldPlayingForTests(true);
    DueFixedSteps(2);
    PlayerLoop();
    EXPECT_EQ(listener.fixedUpdates, 2);
    EXPECT_EQ(listener.updates, 2);
}

TEST_F(AudioModuleLoop, CleanupEmptiesTheSteps)
{
    EXPECT_TRUE(StepsInstalled());
    // The manager and its listener stay in place, so the 0 updates after the loop come from the
    // emptied slots.
    CleanupAudioModule();
    EXPECT_TRUE(StepsEmpty());
    EXPECT_EQ(GetAudioModule(), nullptr);
    PlayerLoop();
    EXPECT_EQ(listener.updates, 0);
}
}  // namespace audio_module_tests
