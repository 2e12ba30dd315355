#pragma once
// What the tests of script filters and listeners share: the audio fixture
// with the managed runtime started, a script manager on the engine image and
// the test image "AudioTests.dll", the audio module installed, the time
// manager on the hand-driven clock, game objects with listeners and script
// components, and the test scripts whose "OnAudioFilterRead" the mixer calls.

#include <atomic>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "Platform/Quarn/Quarn.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/Tests/AudioTestSupport.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Player/Objects/GameObjectUtility.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/Scripting/Components/QuarnBehaviour.h"
#include "Runtime/Scripting/Managers/QuarnManager.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace AudioTests
{
// The sine every SineFilter writes: sample `frame` of a 440 Hz tone at full
// scale, computed the same way here and in the script.
inline float SineSample(std::int64_t frame, int sampleRate)
{
    return float(std::sin(2.0 * std::numbers::pi * 440.0 * double(frame) / double(sampleRate)));
}

// Writes a 440 Hz sine over whatever it is given, on every channel.
class SineFilter final : public OmbraEngine::QuarnBehaviour
{
public:
    static inline std::atomic<int> sampleRate{48000};
    std::int64_t frame = 0;

    void OnAudioFilterRead(quarn::Ref<quarn::Array<float>> data, std::int32_t channels)
    {
        const std::int32_t frames = data->Length() / channels;
        for (std::int32_t f = 0; f < frames; ++f)
        {
            const float value = SineSample(frame + f, sampleRate.load());
            for (std::int32_t c = 0; c < channels; ++c)
                (*data)[f * channels + c] = value;
        }
        frame += frames;
    }

    QUARN_CLASS("AudioTests", SineFilter, OmbraEngine::QuarnBehaviour) { QUARN_METHOD(OnAudioFilterRead); }
};

// Notes what every call was handed (no managed allocation of its own); its
// output is its input × gain.
class ProbeFilter final : public OmbraEngine::QuarnBehaviour
{
public:
    static inline std::atomic<int> calls{0};
    static inline std::atomic<int> lastLength{0};
    static inline std::atomic<int> lastChannels{0};
    // The array's address, as a number (identity only).
    static inline std::atomic<std::uintptr_t> lastArray{0};
    // Odd calls throw after writing `gain` into the array.
    static inline std::atomic<bool> throwOnOddCalls{false};
    static inline std::atomic<float> gain{1.0f};
    static inline std::atomic<bool> calledOffTheMainThread{false};

    static void ResetProbe()
    {
        calledOffTheMainThread = false;
        calls = 0;
        lastLength = 0;
        lastChannels = 0;
        lastArray = 0;
        throwOnOddCalls = false;
        gain = 1.0f;
    }

    void OnAudioFilterRead(quarn::Ref<quarn::Array<float>> data, std::int32_t channels)
    {
        const int call = ++calls;
        if (!quarn::IsMainThread())
            calledOffTheMainThread = true;
        lastLength = data->Length();
        lastChannels = channels;
        lastArray = reinterpret_cast<std::uintptr_t>(data.Get());
        for (float& sample : *data)
            sample = throwOnOddCalls.load() ? gain.load() : sample * gain.load();
        if (throwOnOddCalls.load() && call % 2 == 1)
            quarn::Throw<quarn::InvalidOperationException>("the filter failed");
    }

    QUARN_CLASS("AudioTests", ProbeFilter, OmbraEngine::QuarnBehaviour) { QUARN_METHOD(OnAudioFilterRead); }
};

// A script without a filter method.
class Silent final : public OmbraEngine::QuarnBehaviour
{
public:
    void Update() {}
    QUARN_CLASS("AudioTests", Silent, OmbraEngine::QuarnBehaviour) { QUARN_METHOD(Update); }
};
}  // namespace AudioTests

namespace audio_test
{
class AudioScriptTest : public AudioTest
{
protected:
    AudioScriptTest()
    {
        m_Rows = {StartupStep::MainThread, StartupStep::FileSystem, StartupStep::TypeRegistry,
                  StartupStep::ScriptingRuntime};
    }

    void SetUp() override
    {
        AudioTest::SetUp();
        // Messages are delivered once the support table is built, as the
        // engine's graphics start-up does.
        GetMessageHandler().ResolveCallbacks();
        AudioTests::ProbeFilter::ResetProbe();
        QuarnManager* scripts = Make<QuarnManager>();
        scripts->GetAssemblyNames().push_back(core::string("OmbraEngine.dll"));
        scripts->GetAssemblyNames().push_back(core::string("AudioTests.dll"));
        scripts->AwakeFromLoad(kAwakeFromStoredFile);
        m_Time = Install<TimeManager>(ManagerIndex::TimeManager);
        m_Time->Reset();
        m_Time->AwakeFromLoad(kAwakeFromStoredFile);
        // Every step lasts 0.02 s: an inverse delta time of 50.
        m_Time->ResetTime(true);
        InitializeAudioModule();
    }

    void TearDown() override
    {
        // The scene goes before the manager and the module, as at shutdown.
        for (GameObject* gameObject : m_GameObjects)
            DestroyGameObject(*gameObject);
        m_GameObjects.clear();
        DestroyManager();
        CleanupAudioModule();
        SetGameManager(ManagerIndex::TimeManager, nullptr);
        AudioTest::TearDown();
        ReleaseScriptingClassTables();
    }

    // An active game object with its transform at `position`.
    GameObject& MakeGameObject(const char* name, const Vector3f& position = Vector3f::zero)
    {
        GameObject* gameObject = Make<GameObject>();
        gameObject->Reset();
        gameObject->SetName(name);
        gameObject->AwakeFromLoad(kAwakeCreatedFromCode);
        gameObject->Activate();
        Transform* transform = Make<Transform>();
        transform->Reset();
        gameObject->InsertComponentAtFront(transform);
        transform->AwakeFromLoad(kAwakeCreatedFromCode);
        transform->SetPosition(position);
        m_GameObjects.push_back(gameObject);
        return *gameObject;
    }

    static AudioListener& AddListener(GameObject& gameObject)
    {
        AudioListener* listener = Make<AudioListener>();
        listener->Reset();
        gameObject.AddComponentInternal(listener);
        return *listener;
    }

    // A script component of the class, added as at run time (the game
    // object's components hear "OnDidAddComponent").
    template <class Script>
    static QuarnBehaviour& AddScript(GameObject& gameObject, bool enabled = true)
    {
        Ombra::Component* component = AddComponent(gameObject, TypeOf<QuarnBehaviour>(), quarn::ClassOf<Script>());
        EXPECT_NE(component, nullptr);
        auto* script = static_cast<QuarnBehaviour*>(component);
        if (!enabled)
            script->SetEnabled(false);
        return *script;
    }

    // Deactivated, its components told and destroyed, then the object.
    static void DestroyGameObject(GameObject& gameObject)
    {
        gameObject.Deactivate(kDeactivateComponentDestroyed);
        while (gameObject.GetComponentCount() > 0)
        {
            Ombra::Component& component = gameObject.GetComponentAtIndex(0);
            component.WillDestroyComponent();
            gameObject.RemoveComponentAtIndex(0);
            DestroySingleObject(&component);
        }
        DestroySingleObject(&gameObject);
    }

    static void DestroyComponent(Ombra::Component& component)
    {
        component.Deactivate(kDeactivateComponentDestroyed);
        component.WillDestroyComponent();
        if (GameObject* gameObject = component.GetGameObjectPtr())
            gameObject->RemoveComponentAtIndex(gameObject->GetComponentIndex(&component));
        DestroySingleObject(&component);
    }

    static AudioCustomFilter& FilterOf(const QuarnBehaviour& script)
    {
        AudioCustomFilter* filter = script.GetAudioCustomFilter();
        EXPECT_NE(filter, nullptr);
        return *filter;
    }

    static bool IsBypassed(DSP* dsp)
    {
        bool bypass = false;
        EXPECT_EQ(dsp->getBypass(&bypass), OK);
        return bypass;
    }

    // The unit at the head of the "FX_IgnoreVol" group (its own base when
    // no unit was added).
    static DSP* EffectGroupHead(AudioManager& manager)
    {
        DSP* head = nullptr;
        EXPECT_EQ(manager.GetChannelGroup_FX_IgnoreVolume()->getDSPHead(&head), OK);
        return head;
    }

    TimeManager* m_Time = nullptr;
    std::vector<GameObject*> m_GameObjects;
};
}  // namespace audio_test
