#pragma once
// What the audio tests share: the object unit and the file system started,
// the kit on its manual output (nothing mixes unless the test asks), a data
// folder of the test's own, the audio manager in its manager-table entry,
// sources and listeners that note what the manager asks of them, and the
// kit's mixed output read back.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/AudioKitTesting.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioOutput.h"
#include "Runtime/FileSystem/Utilities/ApplicationFolders.h"
#include "Runtime/Player/Tests/PlayerTestFixture.h"

namespace audio_test
{
using namespace AudioKit;

// A source in the manager's lists: every call the manager makes, in order.
class RecordingSource final : public AudioSourceEntry
{
public:
    void Update() override { calls.push_back("Update"); }
    void FixedUpdate() override { calls.push_back("FixedUpdate"); }
    void UpdateSpatialAll() override { calls.push_back("UpdateSpatialAll"); }
    void UpdatePauseState() override { calls.push_back("UpdatePauseState"); }
    void SetScheduledStartClock(std::uint64_t clock) override
    {
        calls.push_back("SetScheduledStartClock");
        startClocks.push_back(clock);
    }
    void RefreshEffectActivity() override { calls.push_back("RefreshEffectActivity"); }
    void OnChannelEnded(const SoundChannel&) override { calls.push_back("OnChannelEnded"); }

    int Count(const std::string& call) const
    {
        int count = 0;
        for (const std::string& made : calls)
            count += made == call ? 1 : 0;
        return count;
    }

    std::vector<std::string> calls;
    std::vector<std::uint64_t> startClocks;
};

class RecordingListener final : public AudioListenerEntry
{
public:
    explicit RecordingListener(std::vector<std::string>* log = nullptr, std::string name = "")
        : m_Log(log), m_Name(std::move(name))
    {
    }
    void Update() override { Note("Update"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void ApplyFilters() override { ++filterApplications; }

    int updates = 0;
    int filterApplications = 0;
    int fixedUpdates = 0;

private:
    void Note(const char* call)
    {
        (std::string(call) == "Update" ? updates : fixedUpdates) += 1;
        if (m_Log != nullptr)
            m_Log->push_back(m_Name + "." + call);
    }

    std::vector<std::string>* m_Log;
    std::string m_Name;
};

class AudioTest : public player_test::PlayerTest
{
protected:
    AudioTest() { m_Rows = {StartupStep::MainThread, StartupStep::FileSystem, StartupStep::TypeRegistry}; }

    void SetUp() override
    {
        PlayerTest::SetUp();
        AudioOutputChoice manual;
        manual.type = OUTPUTTYPE_MANUAL;
        SetAudioOutputOverride(&manual);
        std::string pattern = (std::filesystem::temp_directory_path() / "ombra-audio-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // The data folder lies inside the test's own folder, so that a name
        // that climbs out of it still names a file of the test.
        m_Root = pattern;
        m_DataFolder = m_Root + "/Data";
        std::filesystem::create_directory(m_DataFolder);
        m_SavedDataFolder = GetApplicationDataPath();
        SetApplicationDataFolder(core::string(m_DataFolder.c_str()));
    }

    void TearDown() override
    {
        DestroyManager();
        SetApplicationDataFolder(m_SavedDataFolder);
        SetAudioOutputOverride(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(m_Root, ignored);
        PlayerTest::TearDown();
    }

    // A manager with its Reset values in the manager table, not started.
    AudioManager* NewManager()
    {
        AudioManager* manager = Install<AudioManager>(ManagerIndex::AudioManager);
        manager->Reset();
        return manager;
    }

    // The manager after `configure` changed its settings and the settings
    // were loaded (the kit started).
    AudioManager* StartManager(const std::function<void(AudioManager&)>& configure = {})
    {
        AudioManager* manager = NewManager();
        if (configure)
            configure(*manager);
        manager->AwakeFromLoad(kAwakeFromStoredFile);
        return manager;
    }

    // Destroys the manager (closing and releasing the kit) now; a test that
    // records kit calls does this before its recorder goes.
    void DestroyManager()
    {
        if (AudioManager* manager = GetAudioManagerPtr())
            DestroySingleObject(manager);
    }

    // Blocks mixed on this thread (manual output), interleaved.
    static std::vector<float> Mix(AudioManager& manager, int blocks)
    {
        unsigned int length = 0;
        int count = 0;
        EXPECT_EQ(manager.GetAudioKitSystem()->getDSPBufferSize(&length, &count), OK);
        int channels = 0;
        EXPECT_EQ(
            manager.GetAudioKitSystem()->getSoftwareFormat(nullptr, nullptr, &channels, nullptr, nullptr, nullptr), OK);
        std::vector<float> out(std::size_t(blocks) * length * std::size_t(channels));
        EXPECT_EQ(AudioKitTesting::MixBlocks(manager.GetAudioKitSystem(), blocks, out.data()), OK);
        return out;
    }

    static int OutputRate(AudioManager& manager)
    {
        int rate = 0;
        EXPECT_EQ(manager.GetAudioKitSystem()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr),
                  OK);
        return rate;
    }

    static unsigned int BlockLength(AudioManager& manager)
    {
        unsigned int length = 0;
        int count = 0;
        EXPECT_EQ(manager.GetAudioKitSystem()->getDSPBufferSize(&length, &count), OK);
        return length;
    }

    std::string DataPath(const std::string& name) const { return m_DataFolder + "/" + name; }

    void WriteDataFile(const std::string& name, const std::vector<std::uint8_t>& bytes) const
    {
        std::ofstream file(DataPath(name), std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    std::string m_Root;
    std::string m_DataFolder;

private:
    core::string m_SavedDataFolder;
};
}  // namespace audio_test
