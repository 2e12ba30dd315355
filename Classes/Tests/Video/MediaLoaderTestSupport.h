#pragma once
// What the media loader tests share: the engine's object unit with an audio
// manager on an output the test chooses, a game object with an audio
// source, the host's run loop on a clock the test moves (the media kit
// follows it), and a test owner: the playback record with its audio-track
// entries and a loader made for it, whose callbacks note what they hear.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Classes/Ombra/Video/AVFoundationMediaLoader.h"
#include "Platform/Host/Foundation/RunLoop.h"
#include "Platform/MediaKit/TestMovies.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioOutput.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Tests/ObjectUnitTestSupport.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Player/Time/TimeManager.h"

namespace media_loader_test
{
using namespace media::testmovies;

inline std::string MoviePath(const char* file)
{
    return std::string(OMBRA_TEST_MOVIES) + "/" + file;
}

// The engine-side owner of one loader.
struct TestOwner
{
    TestOwner(bool splitAlpha = false)
    {
        record.playback = &playback;
        loader.emplace(&record, splitAlpha);
        record.loader = &*loader;
        loader->SetErrorCallback(&OnError, this);
        loader->SetReadyCallback(&OnReady, this);
        loader->SetReachedEndCallback(&OnEnd, this);
    }
    ~TestOwner()
    {
        // As an owner must: the output stops before the record goes.
        loader->StopOutput();
        loader.reset();
    }
    // The callbacks again (Close forgets them).
    void Register()
    {
        loader->SetErrorCallback(&OnError, this);
        loader->SetReadyCallback(&OnReady, this);
        loader->SetReachedEndCallback(&OnEnd, this);
    }
    void AddTrack(AudioSource* source, bool enabled)
    {
        VideoAudioTrackEntry entry;
        entry.source = PPtr<AudioSource>(source);
        entry.enabled = enabled;
        playback.m_AudioTracks.push_back(entry);
    }

    static void OnError(void* target, const core::string& message)
    {
        static_cast<TestOwner*>(target)->errors.push_back(message.c_str());
    }
    static void OnReady(void* target) { ++static_cast<TestOwner*>(target)->ready; }
    static void OnEnd(void* target) { ++static_cast<TestOwner*>(target)->ends; }

    AVFoundationVideoPlayback playback;
    PlayerPriv record;
    std::optional<AVFoundationMediaLoader> loader;
    std::vector<std::string> errors;
    int ready = 0;
    int ends = 0;
};

class MediaLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Now = 50.0;
        host::RunLoop::Main().SetClock(&Clock);
        // Paths go through the engine's file system.
        static constexpr StartupStep kRows[] = {StartupStep::MainThread, StartupStep::FileSystem,
                                                StartupStep::TypeRegistry};
        m_Startup.emplace(nullptr, kRows);
        ASSERT_TRUE(m_Startup->Succeeded());
    }
    void TearDown() override
    {
        host::RunLoop::Main().DiscardTasks();
        host::RunLoop::Main().SetClock(nullptr);
        object_test_support::DestroyEveryLiveObject();
        m_Startup.reset();
    }

    static double Clock() { return s_Now; }
    // Runs the run loop until the condition holds (the kit loads on its
    // worker); false after 10 s of real time.
    template <typename Condition>
    static bool RunUntil(Condition condition)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            if (host::RunLoop::Main().RunDueTasks() == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    static void RunTasks()
    {
        for (int i = 0; i < 8; ++i)
            host::RunLoop::Main().RunDueTasks();
    }

    inline static double s_Now = 50.0;
    std::optional<object_test_support::ObjectUnitStartup> m_Startup;
};

// The same with the engine's audio: the object unit, a time manager, the
// audio manager at 48000 Hz on `output` (stereo unless asked otherwise) and
// a game object with a source.
class MediaLoaderAudioTest : public MediaLoaderTest
{
protected:
    void StartAudio(const AudioOutputChoice& output, int speakerMode = AudioKit::SPEAKERMODE_STEREO)
    {
        SetAudioOutputOverride(&output);
        auto* time = Make<TimeManager>();
        SetGameManager(ManagerIndex::TimeManager, time);
        time->Reset();
        time->AwakeFromLoad(kAwakeFromStoredFile);
        time->ResetTime(true);
        m_Manager = Make<AudioManager>();
        SetGameManager(ManagerIndex::AudioManager, m_Manager);
        m_Manager->Reset();
        m_Manager->m_SampleRate = 48000;
        m_Manager->m_DSPBufferSize = 1024;
        m_Manager->m_SpeakerMode = speakerMode;
        m_Manager->AwakeFromLoad(kAwakeFromStoredFile);
        ASSERT_NE(m_Manager->GetAudioKitSystem(), nullptr);

        GameObject* gameObject = m_GameObject = Make<GameObject>();
        gameObject->Reset();
        gameObject->SetName("Screen");
        gameObject->AwakeFromLoad(kAwakeCreatedFromCode);
        gameObject->Activate();
        auto* transform = Make<Transform>();
        transform->Reset();
        gameObject->InsertComponentAtFront(transform);
        transform->AwakeFromLoad(kAwakeCreatedFromCode);
        m_Source = Make<AudioSource>();
        m_Source->Reset();
        m_Source->CheckConsistency();
        m_Source->SetPlayOnAwake(false);
        gameObject->AddComponentInternal(m_Source);
    }
    // Closes the kit (a WAV output is complete then) and the engine.
    void StopAudio()
    {
        // The scene goes before the manager, as at shutdown.
        if (m_Source != nullptr)
            DestroySingleObject(m_Source);
        m_Source = nullptr;
        if (m_GameObject != nullptr)
            DestroySingleObject(m_GameObject);
        m_GameObject = nullptr;
        if (m_Manager != nullptr)
            DestroySingleObject(m_Manager);
        m_Manager = nullptr;
        m_Source = nullptr;
        SetAudioOutputOverride(nullptr);
    }
    void TearDown() override
    {
        StopAudio();
        MediaLoaderTest::TearDown();
    }

    template <class T>
    static T* Make()
    {
        return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    }

    AudioManager* m_Manager = nullptr;
    AudioSource* m_Source = nullptr;
    GameObject* m_GameObject = nullptr;
};

}  // namespace media_loader_test
