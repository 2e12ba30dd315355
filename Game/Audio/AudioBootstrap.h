#pragma once
// AudioBootstrap: the component of a start-up scene that checks the audio
// output's sample rate, optionally asks for the microphone and then replaces
// the start-up scene with the scene of a build index.
//
// Contract:
// - Awake: a second bootstrap while the first is a live engine object logs
//   an error and destroys itself (nothing else happens). Otherwise it becomes
//   the instance and compares the output rate with the first entry of its
//   rates for the running platform: a different rate only warns; no entry,
//   no message. Later entries for the same platform are never read.
// - Start is a coroutine. Without the microphone request it loads the scene
//   at once and yields nothing. With it, it yields the permission request's
//   operation (its Current) and, once resumed, loads the scene only when
//   the microphone was granted: a denied request leaves the start-up scene
//   in place. Disposing the routine while it waits ends it without loading;
//   Reset raises NotSupportedException.
// - The scene is loaded by build index, never additively, through the scene
//   manager's asynchronous load (no name, the index, false, true).
// - Main thread only.

#include <cstdint>

#include "Platform/Quarn/Corlib.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

// The output rate a platform's build expects (platform: the engine's value
// of OmbraEngine.Application::get_platform).
class PlatformSampleRate final : public quarn::Object
{
public:
    PlatformSampleRate() = default;
    PlatformSampleRate(std::int32_t platformValue, std::int32_t rate) : platform(platformValue), sampleRate(rate) {}

    std::int32_t platform = 0;
    std::int32_t sampleRate = 0;

    QUARN_CLASS("Game", PlatformSampleRate, quarn::Object)
    {
        QUARN_CLASS_FLAGS(quarn::ClassFlags::Serializable);
        QUARN_FIELD(platform);
        QUARN_FIELD(sampleRate);
    }
};

class AudioBootstrap final : public OmbraEngine::QuarnBehaviour
{
public:
    using Rates = quarn::List<quarn::Ref<PlatformSampleRate>>;

    // The microphone as OmbraEngine.UserAuthorization names it.
    static constexpr std::int32_t kMicrophone = 2;

    // The enumerator Start hands the engine.
    class Routine final : public quarn::Object, public quarn::IEnumerator, public quarn::IDisposable
    {
    public:
        enum class Stage : std::int32_t
        {
            BeforeStart = 0,
            WaitingForPermission = 1,
            Finished = 2,
        };

        Routine() = default;
        explicit Routine(quarn::Ref<AudioBootstrap> owner) : bootstrap(owner) {}

        bool MoveNext() override;
        quarn::Ref<quarn::Object> get_Current() override { return current; }
        void Reset() override;
        void Dispose() override;

        Stage get_Stage() const { return stage; }

        quarn::Ref<AudioBootstrap> bootstrap;
        quarn::Ref<quarn::Object> current;
        Stage stage = Stage::BeforeStart;

        QUARN_NESTED_CLASS(AudioBootstrap, Routine, quarn::Object)
        {
            QUARN_IMPLEMENTS(quarn::IEnumerator);
            QUARN_IMPLEMENTS(quarn::IDisposable);
            QUARN_FIELD(bootstrap, quarn::FieldFlags::Private);
            QUARN_FIELD(current, quarn::FieldFlags::Private);
            QUARN_METHOD(MoveNext);
            QUARN_METHOD(get_Current);
            QUARN_METHOD(Reset);
            QUARN_METHOD(Dispose);
        }
    };

    AudioBootstrap();

    void Awake();
    quarn::Ref<Routine> Start();

    static quarn::Ref<AudioBootstrap> get_Instance() { return s_Instance; }
    // Forgets the instance (tests, and a player that starts again).
    static void ClearInstance() { s_Instance = nullptr; }

    // Stored settings, in order.
    quarn::Ref<Rates> platformRates;
    std::int32_t sceneIndex = 1;
    bool requestMicrophone = false;

    QUARN_CLASS("Game", AudioBootstrap, OmbraEngine::QuarnBehaviour)
    {
        QUARN_FIELD(platformRates);
        QUARN_FIELD(sceneIndex);
        QUARN_FIELD(requestMicrophone);
        QUARN_METHOD(Awake);
        QUARN_METHOD(Start);
    }

private:
    void CheckSampleRate();
    void LoadScene();

    static inline quarn::Ref<AudioBootstrap> s_Instance;
};

}  // namespace Game
