/*
 * Turns Awake into a one-time rate check and Start into an enumerator that changes the scene.
 * Start only wraps the component in a Routine, so nothing is requested or loaded until the first
 * MoveNext. The routine's stage is its whole memory between calls, and MoveNext sets it before it
 * acts.
 */
#include "Game/Audio/AudioBootstrap.h"

#include <string>

#include "Platform/Quarn/Exceptions.h"
#include "ScriptingApi/Audio/AudioSettings.h"
#include "ScriptingApi/Core/EngineCallbacks.h"
#include "ScriptingApi/Core/Logging.h"
#include "ScriptingApi/Loading/SceneManagement.h"

namespace Game
{

AudioBootstrap::AudioBootstrap() : platformRates(quarn::New<Rates>()) {}

void AudioBootstrap::Awake()
{
    // The engine's equality also counts a destroyed object as null, so an instance destroyed
    // earlier does not block a new bootstrap as a plain reference test would.
    if (!OmbraEngine::Object::op_Equality(s_Instance, nullptr))
    {
        OmbraEngine::Debug::LogError(quarn::Str("A second AudioBootstrap was started; it destroys itself."));
        OmbraEngine::Object::Destroy(this);
        return;
    }
    s_Instance = this;
    CheckSampleRate();
}

void AudioBootstrap::CheckSampleRate()
{
    // The constructor supplies an empty list, but the field is public and registered, so it can be
    // set to null later.
    if (!platformRates)
        return;
    const std::int32_t platform = OmbraEngine::Application::get_platform();
    for (std::int32_t i = 0; i < platformRates->get_Count(); ++i)
    {
        quarn::Ref<PlatformSampleRate> entry = platformRates->get_Item(i);
        if (!entry || entry->platform != platform)
            continue;
        const std::int32_t actual = OmbraEngine::AudioSettings::get_outputSampleRate();
        if (entry->sampleRate != actual)
            OmbraEngine::Debug::LogWarning(quarn::Str("The audio output runs at " + std::to_string(actual) +
                                                      " Hz; this platform expects " +
                                                      std::to_string(entry->sampleRate) + " Hz."));
        // Only the first entry of the platform counts.
        return;
    }
}

quarn::Ref<AudioBootstrap::Routine> AudioBootstrap::Start()
{
    return quarn::New<Routine>(quarn::Ref<AudioBootstrap>(this));
}

void AudioBootstrap::LoadScene()
{
    OmbraEngine::SceneManagement::SceneManager::LoadSceneAsyncNameIndexInternal(nullptr, sceneIndex, false, true);
}

bool AudioBootstrap::Routine::MoveNext()
{
    switch (stage)
    {
    case Stage::BeforeStart:
        if (!bootstrap->requestMicrophone)
        {
            // Finished is set before the load, so a further MoveNext returns false and cannot load
            // the scene twice.
            stage = Stage::Finished;
            bootstrap->LoadScene();
            return false;
        }
        stage = Stage::WaitingForPermission;
        current = OmbraEngine::Application::RequestUserAuthorization(
            OmbraEngine::UserAuthorization(AudioBootstrap::kMicrophone));
        return true;
    case Stage::WaitingForPermission:
        stage = Stage::Finished;
        current = nullptr;
        // The grant is asked for afresh here; the yielded operation only marks the wait and is
        // dropped first.
        if (OmbraEngine::Application::HasUserAuthorization(OmbraEngine::UserAuthorization(AudioBootstrap::kMicrophone)))
            bootstrap->LoadScene();
        return false;
    case Stage::Finished: break;
    }
    return false;
}

void AudioBootstrap::Routine::Reset()
{
    quarn::Throw<quarn::NotSupportedException>();
}

void AudioBootstrap::Routine::Dispose()
{
    // Any later MoveNext now falls through to false, whatever the stage was.
    stage = Stage::Finished;
    current = nullptr;
}

}  // namespace Game

QUARN_DEFINE(Game::PlatformSampleRate);
QUARN_DEFINE(Game::AudioBootstrap);
QUARN_DEFINE(Game::AudioBootstrap::Routine);
