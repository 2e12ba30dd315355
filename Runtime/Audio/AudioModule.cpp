/*
 * Connects the engine's audio interface and its player loop to the audio manager. Initialising
 * creates one module object, publishes it and installs the loop steps from a table; at run time
 * each step asks for the published interface again, so a step that finds none does nothing. The
 * module keeps no state of its own: an operation that needs the manager fetches it on the spot and
 * tests it for null, while the filter and DSP operations work on the pointer they are given.
 * Clean-up takes the same pieces down, the loop steps first and the object last.
 */
#include "Runtime/Audio/AudioModule.h"

#include <cctype>

#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioKitResult.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Modules/ModuleCallbacks.h"
#include "Runtime/CoreServices/PlayerInterface/PlayerLoopCallbacks.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Player/Loop/PlayerLoopOrder.h"

namespace
{
// Owns the module object. Null means not initialised, and both the initialise and the clean-up
// function test this to decide whether there is anything to do.
AudioModule* s_Module = nullptr;

// The loop checks each slot's conditions (36: the world played at the start
// of the frame; 86: a render frame with a usable device) before it calls.
void AudioFixedUpdateStep()
{
    if (IAudio* audio = GetAudioModule())
        audio->FixedUpdate();
}

void AudioUpdateStep()
{
    if (IAudio* audio = GetAudioModule())
        audio->Update();
}

void AudioRenderUpdateStep()
{
    if (IAudio* audio = GetAudioModule())
        audio->VideoPlayersUpdate();
}

struct AudioStep
{
    int slot;
    PlayerLoopStep step;
};
// Installing and emptying both walk this table, so a step added here is also removed at clean-up
// without further code.
constexpr AudioStep kAudioSteps[] = {
    {PlayerLoopSlot::AudioFixedUpdate, &AudioFixedUpdateStep},
    {PlayerLoopSlot::AudioUpdate, &AudioUpdateStep},
    {PlayerLoopSlot::AudioRenderUpdate, &AudioRenderUpdateStep},
};

void EmptyModuleCallback() {}

void RegisterAudioModule(ModuleCallbacks& callbacks)
{
    callbacks.initialize.Register(&InitializeAudioModule);
    callbacks.reserved.Register(&EmptyModuleCallback);
    callbacks.cleanup.Register(&CleanupAudioModule);
}
}  // namespace

OMBRA_STATIC_MODULE(&RegisterAudioModule);

void InitializeAudioModule()
{
    if (s_Module != nullptr)
        return;
    s_Module = OMBRA_NEW(AudioModule, kMemAudio)();
    // The interface is published before the steps go in, so a step finds the module from its first
    // call on.
    SetAudioModule(s_Module);
    for (const AudioStep& entry : kAudioSteps)
        InstallPlayerLoopStep(entry.slot, PlayerLoopOwner::Audio, entry.step);
}

void CleanupAudioModule()
{
    if (s_Module == nullptr)
        return;
    // The order matters: once the slots are empty the loop no longer calls in, and the published
    // pointer is cleared before the object behind it is freed, so GetAudioModule does not hand out
    // a dangling pointer.
    for (const AudioStep& entry : kAudioSteps)
        InstallPlayerLoopStep(entry.slot, PlayerLoopOwner::Audio, nullptr);
    SetAudioModule(nullptr);
    OMBRA_DELETE(s_Module, kMemAudio);
    s_Module = nullptr;
}

// --- the interface ---------------------------------------------------------------------------------
// A program whose global managers hold no audio manager (older data) has no
// audio: every operation then does nothing.

void AudioModule::SetPause(bool pause)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetPause(pause);
}

void AudioModule::SetApplicationPause(bool pause)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetApplicationPause(pause);
}

void AudioModule::FixedUpdate()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->FixedUpdate();
}

void AudioModule::Update()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return;
    manager->Update();
    // The sound manager is reached through the audio manager and runs after it in the frame. It
    // can be null while the audio manager exists, hence the second test.
    if (SoundManager* sounds = manager->GetSoundManager())
        sounds->Update();
}

AudioClip* AudioModule::CreateAudioClipFromStream(WWW* /*stream*/, const char* /*url*/, int /*flags*/)
{
    return nullptr;
}

// Judges by the name alone; nothing is opened. A null url and a name without one of the three
// extensions both give false.
bool AudioModule::IsAudioTypeKnown(const char* url)
{
    if (url == nullptr)
        return false;
    core::string path(url);
    // A query or fragment would otherwise end up in the extension. "music/theme.OGG?v=2" is cut to
    // "music/theme.OGG", whose extension is lowered to "ogg" and accepted.
    const size_t query = path.find_first_of("?#");
    if (query != core::string::npos)
        path.resize(query);
    core::string extension = GetPathNameExtension(path);
    // The cast is needed because std::tolower is undefined for negative values other than EOF,
    // which a signed char gives for bytes above 127.
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension == "wav" || extension == "ogg" || extension == "flac";
}

// --- script filters ------------------------------------------------------------------------

AudioKit::DSP* AudioModule::GetOrCreateFilterDSP(AudioCustomFilter* filter)
{
    return filter != nullptr ? filter->GetOrCreateDSP() : nullptr;
}

AudioCustomFilter* AudioModule::CreateScriptFilter(QuarnBehaviour* behaviour)
{
    // The filter is allocated under kMemAudio, the label DestroyScriptFilter frees it with, so it
    // has to be released there and not with a plain delete.
    return behaviour != nullptr ? OMBRA_NEW(AudioCustomFilter, kMemAudio)(behaviour) : nullptr;
}

void AudioModule::DestroyScriptFilter(AudioCustomFilter* filter)
{
    // The destructor releases the DSP, which waits for the block being mixed.
    if (filter != nullptr)
        OMBRA_DELETE(filter, kMemAudio);
}

AudioKit::DSP* AudioModule::GetFilterDSP(AudioCustomFilter* filter)
{
    return filter != nullptr ? filter->GetDSP() : nullptr;
}

void AudioModule::SetDSPBypass(AudioKit::DSP* dsp, bool bypass)
{
    if (dsp != nullptr)
        AUDIOKIT_CHECK(dsp->setBypass(bypass));
}

void AudioModule::ApplySettings(int awakeMode)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AwakeFromLoad(awakeMode);
}

bool AudioModule::SetOutputDevice(const AudioDeviceID* id)
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && manager->SetOutputDevice(id);
}

void AudioModule::SetPreferredOutputDevice(const AudioDeviceID* id)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetPreferredOutputDevice(id);
}

int AudioModule::GetNumOutputDrivers()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetNumOutputDrivers() : 0;
}

bool AudioModule::IsAudioDisabled()
{
    AudioManager* manager = GetAudioManagerPtr();
    // No manager counts as disabled, so a caller that tests this first also covers programs
    // without audio.
    return manager == nullptr || manager->IsAudioDisabled();
}
