// The audio manager's settings, the kit's start with its fallbacks, the
// channel-group tree, shutdown and the full sound-system reset.
//
// Index: settings (construction, Reset, CheckConsistency); AwakeFromLoad;
// InitAudioKit; InitOutput; RerouteReverb; CloseAudioKit and
// CleanupBeforeDestroy; ResetSoundSystem; CheckInitResult; the manager's
// lookup.

#include "Runtime/Audio/AudioManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioKitCallbacks.h"
#include "Runtime/Audio/AudioKitResult.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioMessages.h"
#include "Runtime/Audio/AudioOutput.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/EffectDefinitions.h"
#include "Runtime/Audio/ScriptSampleBuffers.h"
#include "Runtime/Audio/VideoAudioOutput.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Scripting/Components/QuarnBehaviour.h"
#include "Runtime/Scripting/Invocation/ScriptingConversions.h"

OMBRA_BIND_OBJECT_CLASS(AudioManager, nullptr, nullptr, nullptr);
OMBRA_INSTANTIATE_TRANSFER(AudioManager);

using namespace AudioKit;

namespace
{

// The settings' defaults and the ranges CheckConsistency keeps.
constexpr float kDefaultVolume = 1.0f;
constexpr float kDefaultRolloffScale = 1.0f;
constexpr float kDefaultDopplerFactor = 1.0f;
// Shared upper limit of the rolloff scale and the Doppler factor.
constexpr float kMaximumScale = 10.0f;
constexpr int kDefaultSpeakerMode = SPEAKERMODE_STEREO;
// For the sample rate and the buffer size 0 is a valid setting that means the kit's own value, so
// their ranges start at 0.
constexpr int kMaximumSampleRate = 96000;
constexpr int kMaximumDSPBufferSize = 8192;
// Virtual voices are the channel count handed to the kit's init; real voices go to
// setSoftwareChannels.
constexpr int kDefaultVirtualVoiceCount = 512;
constexpr int kMaximumVirtualVoiceCount = 4095;
constexpr int kDefaultRealVoiceCount = 32;
constexpr int kMaximumRealVoiceCount = 255;

// Audio categories of the kit's iOS driver record.
constexpr int kAudioCategoryAmbient = 1;
constexpr int kAudioCategorySoloAmbient = 2;
constexpr int kAudioCategoryPlayAndRecord = 4;

// A NaN reads as the default: a setting nothing can mix with.
float ClampSetting(float value, float minimum, float maximum, float fallback)
{
    // The test has to come before the clamp: comparisons with NaN are false, so std::clamp would
    // hand the NaN back. Ordinary values are just limited, so a rolloff scale of 12 becomes 10.
    if (std::isnan(value))
        return fallback;
    return std::clamp(value, minimum, maximum);
}

// The kit's threads are attached to the managed runtime when they start, so
// that the mixer can run script filters; without a runtime they stay as they
// are (a filter's callback then calls no script).
void AudioKitThreadStart(const char* /*name*/, void* /*userData*/)
{
    if (quarn::Domain* domain = quarn::ScriptingDomainGet())
        ScriptingThreadAttachScope attach(domain);
}

void AudioKitThreadExit(const char* /*name*/, void* /*userData*/)
{
    // A thread without a managed thread object was not attached, and there is nothing to detach.
    if (quarn::Thread* thread = quarn::ScriptingThreadCurrent())
        quarn::ScriptingThreadDetach(thread);
}

// Every live AudioClip.
template <class Visit>
void ForEachAudioClip(Visit visit)
{
    // The clips are collected before the first visit, so a visitor may change a clip freely but
    // must not destroy one that is still to come in the list.
    dynamic_array<Object*> clips(kMemTempAlloc);
    Object::FindObjectsOfType(*TypeOf<AudioClip>(), clips, false);
    for (Object* clip : clips)
        visit(*static_cast<AudioClip*>(clip));
}

// Every live AudioSource.
template <class Visit>
void ForEachAudioSource(Visit visit)
{
    dynamic_array<Object*> sources(kMemTempAlloc);
    Object::FindObjectsOfType(*TypeOf<AudioSource>(), sources, false);
    for (Object* source : sources)
        visit(*static_cast<AudioSource*>(source));
}

// Every live script component whose filter has a kit DSP, with the DSP.
template <class Visit>
void ForEachScriptFilterDSP(Visit visit)
{
    dynamic_array<Object*> scripts(kMemTempAlloc);
    Object::FindObjectsOfType(*TypeOf<QuarnBehaviour>(), scripts, false);
    for (Object* object : scripts)
    {
        QuarnBehaviour& script = *static_cast<QuarnBehaviour*>(object);
        if (DSP* dsp = script.GetAudioFilterDSP())
            visit(script, *dsp);
    }
}
}  // namespace

// --- settings ------------------------------------------------------------------------------------------

AudioManager::AudioManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Volume(kDefaultVolume), m_RolloffScale(kDefaultRolloffScale),
      m_DopplerFactor(kDefaultDopplerFactor), m_SpeakerMode(kDefaultSpeakerMode), m_SampleRate(0), m_DSPBufferSize(0),
      m_VirtualVoiceCount(kDefaultVirtualVoiceCount), m_RealVoiceCount(kDefaultRealVoiceCount),
      m_SpatializerPlugin(kMemString), m_DisableAudio(false), m_VirtualizeEffects(true), m_LastErrorString(kMemString),
      m_EffectDefinitions(kMemDynamicArray)
{
    // The callback gets this pointer back as its manager argument, so the destructor has to
    // unregister the same pair before the object goes.
    GetGlobalCallbacks().audioConfigurationChanged.Register(&AudioManager::ResizeScriptBuffers, this);
}

AudioManager::~AudioManager()
{
    GetGlobalCallbacks().audioConfigurationChanged.Unregister(&AudioManager::ResizeScriptBuffers, this);
    // A manager destroyed without its clean-up still leaves no kit behind.
    if (m_AudioKitSystem != nullptr)
    {
        CloseAudioKit();
        // Cleared before the release, so that a thread loading the atomic pointer from now on
        // finds null instead of a System that is going away.
        m_ClockSystem.store(nullptr, std::memory_order_release);
        AUDIOKIT_CHECK(m_AudioKitSystem->release());
        m_AudioKitSystem = nullptr;
    }
    DestroyScriptBuffers();
    ReleaseEffectDefinitions();
}

void AudioManager::Reset()
{
    // Restores the stored settings only. A running kit keeps playing with the old ones until
    // AwakeFromLoad compares them with m_Active.
    Super::Reset();
    m_Volume = kDefaultVolume;
    m_RolloffScale = kDefaultRolloffScale;
    m_DopplerFactor = kDefaultDopplerFactor;
    m_SpeakerMode = kDefaultSpeakerMode;
    m_SampleRate = 0;
    m_DSPBufferSize = 0;
    m_VirtualVoiceCount = kDefaultVirtualVoiceCount;
    m_RealVoiceCount = kDefaultRealVoiceCount;
    m_SpatializerPlugin.clear();
    m_DisableAudio = false;
    m_VirtualizeEffects = true;
    m_ActiveOutputDevice = AudioDeviceID();
}

void AudioManager::CheckConsistency()
{
    Super::CheckConsistency();
    // Values out of range are moved to the nearest limit: a sample rate of 192000 becomes 96000
    // and a voice count of 0 becomes 1. InitOutput calls this again before it hands the settings
    // to the kit.
    m_Volume = ClampSetting(m_Volume, 0.0f, 1.0f, kDefaultVolume);
    m_RolloffScale = ClampSetting(m_RolloffScale, 0.0f, kMaximumScale, kDefaultRolloffScale);
    m_DopplerFactor = ClampSetting(m_DopplerFactor, 0.0f, kMaximumScale, kDefaultDopplerFactor);
    // Keeps the value inside the enumeration, as InitOutput casts it to SpeakerMode.
    m_SpeakerMode = std::clamp(m_SpeakerMode, int(SPEAKERMODE_MONO), int(SPEAKERMODE_STEREO_MATRIX));
    m_SampleRate = std::clamp(m_SampleRate, 0, kMaximumSampleRate);
    m_DSPBufferSize = std::clamp(m_DSPBufferSize, 0, kMaximumDSPBufferSize);
    m_VirtualVoiceCount = std::clamp(m_VirtualVoiceCount, 1, kMaximumVirtualVoiceCount);
    m_RealVoiceCount = std::clamp(m_RealVoiceCount, 1, kMaximumRealVoiceCount);
}

// --- AwakeFromLoad -------------------------------------------------------------------------------------

void AudioManager::AwakeFromLoad(int awakeMode)
{
    // Three cases follow: without a System the kit is started, a changed output setting restarts
    // it, and a change of m_VirtualizeEffects alone just refreshes the sources. Starting and
    // restarting can both end without a System, so each tests for it before the volume is applied.
    Super::AwakeFromLoad(awakeMode);
    if (m_DisableAudio)
        return;
    if (m_AudioKitSystem == nullptr)
    {
        InitAudioKit();
        m_IsPaused = false;
        // A fresh start drops an earlier pause of the audio but keeps that of the application, so
        // a kit started while the application is paused begins paused. The state is published even
        // when the start failed.
        m_Pause.paused = m_IsApplicationPaused;
        m_PauseClock.Publish(m_Pause);
        if (m_AudioKitSystem == nullptr)
            return;
    }
    else
    {
        // m_Active holds the settings of the last start, not what the device made of them. With a
        // surround setting on a stereo device, comparing against the device's mode would find a
        // change at every load and restart the kit each time.
        const bool outputChanged = m_Active.speakerMode != m_SpeakerMode || m_Active.sampleRate != m_SampleRate ||
                                   m_Active.dspBufferSize != m_DSPBufferSize ||
                                   m_Active.virtualVoiceCount != m_VirtualVoiceCount ||
                                   m_Active.realVoiceCount != m_RealVoiceCount;
        if (outputChanged)
        {
            ResetSoundSystem();
            if (m_AudioKitSystem == nullptr)
                return;
        }
        else if (m_Active.virtualizeEffects != m_VirtualizeEffects)
        {
            // The kit keeps running, so the sources only work out again which effects are active.
            // Recording the new value afterwards keeps the next load from repeating this.
            m_Sources.ForEach([](AudioSourceEntry* source) { source->RefreshEffectActivity(); });
            m_Active.virtualizeEffects = m_VirtualizeEffects;
        }
    }
    // Reached after a start, a restart or no change at all. The first two have created new channel
    // groups, which do not have the volume yet.
    ApplyVolume(m_Volume);
    AUDIOKIT_CHECK(m_AudioKitSystem->set3DSettings(0.0f, 1.0f, m_RolloffScale));
}

// --- InitAudioKit --------------------------------------------------------------------------------------

bool AudioManager::InitAudioKit()
{
    // The start runs in a fixed order: the System with its callbacks, the output, the master group
    // with its unit, the four named groups, their links, and last the reverb. Each step uses what
    // the ones before it made.
    if (m_DisableAudio)
        return false;

    unsigned int debugLevel = 0;
    // The level is set only when it differs. A kit build without debug output answers
    // ERR_UNSUPPORTED, which is reported but does not stop the start.
    if (Debug_GetLevel(&debugLevel) == OK && debugLevel != kAudioKitDebugLevel)
    {
        if (Debug_SetLevel(kAudioKitDebugLevel) == ERR_UNSUPPORTED)
            ErrorString(AudioMessages::kNoDebugOutput);
    }

    // CloseAudioKit keeps the System object, so after ResetSoundSystem this block is skipped: the
    // allocators, file callbacks and thread callbacks are still in place, and only the output is
    // set up again.
    if (m_AudioKitSystem == nullptr)
    {
        // Has to precede System_Create, because the System itself is already allocated through
        // these callbacks.
        Memory_Initialize(nullptr, 0, &AudioKitAlloc, &AudioKitRealloc, &AudioKitFree, MEMORY_ALL);
        if (!CheckInitResult(System_Create(&m_AudioKitSystem), AudioMessages::kInitFailed))
        {
            m_AudioKitSystem = nullptr;
            return false;
        }
        m_ClockSystem.store(m_AudioKitSystem, std::memory_order_release);
        // Installed before InitOutput starts the kit, so that its file access and its threads go
        // through the engine from the beginning.
        AUDIOKIT_CHECK(m_AudioKitSystem->setFileSystem(&AudioKitFileOpen, &AudioKitFileClose, &AudioKitFileRead,
                                                       &AudioKitFileSeek, -1));
        AUDIOKIT_CHECK(m_AudioKitSystem->setThreadCallbacks(&AudioKitThreadStart, &AudioKitThreadExit, nullptr));
        ApplyAudioOutput(m_AudioKitSystem, ChooseAudioOutput());
    }

    unsigned int version = 0;
    AUDIOKIT_CHECK(m_AudioKitSystem->getVersion(&version));
    if (!CheckInitResult(m_AudioKitSystem->setStreamBufferSize(kAudioKitStreamBufferSize, kAudioKitStreamBufferUnit),
                         AudioMessages::kInitFailed))
        return false;
    if (!CheckInitResult(m_AudioKitSystem->setCallback(&AudioManager::SystemCallback),
                         AudioMessages::kSystemCallbacksFailed))
        return false;
    if (!CheckInitResult(m_AudioKitSystem->set3DRolloffCallback(&AudioSource::KitRolloffCallback),
                         AudioMessages::kChannelCallbacksFailed))
        return false;

    if (!InitOutput())
    {
        // Audio stays off for the rest of the run.
        CloseAudioKit();
        // With the flag set, AwakeFromLoad and InitAudioKit return at once, so later loads do not
        // try the device again. Reset is what clears it here.
        m_ClockSystem.store(nullptr, std::memory_order_release);
        AUDIOKIT_CHECK(m_AudioKitSystem->release());
        m_AudioKitSystem = nullptr;
        m_DisableAudio = true;
        return false;
    }

    if (!CheckInitResult(m_AudioKitSystem->getMasterChannelGroup(&m_ChannelGroup_AudioKitMaster),
                         AudioMessages::kChannelGroupsFailed))
        return false;

    AudioEffectHost& host = GetAudioEffectHost();
    int rate = 0;
    SoundFormat format = SOUND_FORMAT_NONE;
    int outputChannels = 0;
    int inputChannels = 0;
    Resampler resampler = RESAMPLER_LINEAR;
    int bits = 0;
    // Read back from the kit instead of taken from the settings, since a rate may be 0 or may have
    // been replaced by the kit's own in InitOutput.
    AUDIOKIT_CHECK(
        m_AudioKitSystem->getSoftwareFormat(&rate, &format, &outputChannels, &inputChannels, &resampler, &bits));
    unsigned int bufferLength = 0;
    int bufferCount = 0;
    AUDIOKIT_CHECK(m_AudioKitSystem->getDSPBufferSize(&bufferLength, &bufferCount));
    unsigned int clockHigh = 0;
    unsigned int clockLow = 0;
    AUDIOKIT_CHECK(m_AudioKitSystem->getDSPClock(&clockHigh, &clockLow));
    host.sampleRate.store(std::uint32_t(rate), std::memory_order_relaxed);
    host.dspBufferLength.store(bufferLength, std::memory_order_relaxed);
    // The high word is widened before the shift, as shifting a 32-bit value by 32 is undefined:
    // high 1 and low 5 give 4294967301. The three stores are relaxed, so a reader must not expect
    // them to change together.
    host.dspTick.store((std::uint64_t(clockHigh) << 32) | clockLow, std::memory_order_relaxed);

    // Optional: without this unit the start goes on, and CloseAudioKit tests for null.
    m_MasterDSP = CreateMasterDSP(m_AudioKitSystem);
    if (m_MasterDSP != nullptr)
        AUDIOKIT_CHECK(m_ChannelGroup_AudioKitMaster->addDSP(m_MasterDSP, NULL));

    struct NamedGroup
    {
        const char* name;
        ChannelGroup** group;
    };
    const NamedGroup groups[] = {
        {"FX_IgnoreVol", &m_ChannelGroup_FX_IgnoreVolume},
        {"FX_UseVol", &m_ChannelGroup_FX_UseVolume},
        {"NoFX_IgnoreVol", &m_ChannelGroup_NoFX_IgnoreVolume},
        {"NoFX_UseVol", &m_ChannelGroup_NoFX_UseVolume},
    };
    // Fills the four members through their addresses. The table of links below copies these
    // pointers, so it can only be built after this loop.
    for (const NamedGroup& named : groups)
        if (!CheckInitResult(m_AudioKitSystem->createChannelGroup(named.name, named.group),
                             AudioMessages::kChannelGroupsFailed))
            return false;
    // Children added to parents, in this order.
    const std::pair<ChannelGroup*, ChannelGroup*> links[] = {
        {m_ChannelGroup_AudioKitMaster, m_ChannelGroup_FX_IgnoreVolume},
        {m_ChannelGroup_FX_IgnoreVolume, m_ChannelGroup_FX_UseVolume},
        {m_ChannelGroup_AudioKitMaster, m_ChannelGroup_NoFX_IgnoreVolume},
        {m_ChannelGroup_NoFX_IgnoreVolume, m_ChannelGroup_NoFX_UseVolume},
    };
    // The master ends up with two branches, FX_IgnoreVol holding FX_UseVol and NoFX_IgnoreVol
    // holding NoFX_UseVol. ApplyVolume touches just the two inner groups, so a sound placed
    // directly in an outer one is not affected by the volume.
    for (const auto& [parent, child] : links)
        if (!CheckInitResult(parent->addGroup(child), AudioMessages::kChannelGroupsFailed))
            return false;

    // Follows the unit connections of the finished tree, so it cannot run before the links are
    // made.
    RerouteReverb();

    // These are the values AwakeFromLoad compares on the next load. InitOutput may have put the
    // driver's speaker mode into m_Active, and that entry is overwritten here.
    m_Active.sampleRate = m_SampleRate;
    m_Active.dspBufferSize = m_DSPBufferSize;
    m_Active.virtualVoiceCount = m_VirtualVoiceCount;
    // The setting's mode, also when the output was started with another.
    m_Active.speakerMode = m_SpeakerMode;
    m_Active.realVoiceCount = m_RealVoiceCount;
    m_Active.virtualizeEffects = m_VirtualizeEffects;
    if (m_SoundManager == nullptr)
        m_SoundManager = OMBRA_NEW(SoundManager, kMemAudio)();
    // Movies' tracks that play without a source are heard from now on.
    InstallVideoAudioSink();
    return true;
}

// --- InitOutput ----------------------------------------------------------------------------------------

bool AudioManager::InitOutput()
{
    // The settings below go straight into kit calls, so they are brought into range first.
    CheckConsistency();

    int driverCount = 0;
    // A failed query counts as no driver. Both cases then select the silent output, so the rest of
    // the start runs the same way without a sound device.
    if (!CheckInitResult(m_AudioKitSystem->getNumDrivers(&driverCount), AudioMessages::kDriverCountFailed))
        driverCount = 0;
    if (driverCount == 0 &&
        !CheckInitResult(m_AudioKitSystem->setOutput(OUTPUTTYPE_NOSOUND), AudioMessages::kNoSoundDeviceFailed))
        return false;

    int driver = 0;
    AUDIOKIT_CHECK(m_AudioKitSystem->getDriver(&driver));
    int controlPanelRate = 0;
    // A negative driver number is asked for as driver 0.
    if (!CheckInitResult(m_AudioKitSystem->getDriverCaps(std::max(driver, 0), &m_DriverCaps, &controlPanelRate,
                                                         &m_DriverSpeakerMode),
                         AudioMessages::kDriverCapsFailed))
        return false;

    m_Active.sampleRate = m_SampleRate;
    m_Active.dspBufferSize = m_DSPBufferSize;
    m_Active.virtualVoiceCount = m_VirtualVoiceCount;
    m_Active.realVoiceCount = m_RealVoiceCount;
    m_Active.virtualizeEffects = m_VirtualizeEffects;
    m_Active.speakerMode = m_SpeakerMode;
    // The driver's own mode when it has fewer speakers; the matrix-encoded
    // mode 7 is always asked for as it is.
    if (m_DriverSpeakerMode < m_SpeakerMode && m_SpeakerMode != SPEAKERMODE_STEREO_MATRIX)
        m_Active.speakerMode = m_DriverSpeakerMode;

    const PlayerSettings* player = GetPlayerSettingsPtr();
    // Recording wins over muting when the category is chosen, while mixing with others depends on
    // muting alone. Without player settings both are off, which gives the ambient category with
    // mixing allowed.
    const bool muteOthers = player != nullptr && player->GetMuteOtherAudioSources();
    const bool recording = player != nullptr && player->GetPrepareIOSForRecording();
    m_DriverRecord.audioCategory =
        recording ? kAudioCategoryPlayAndRecord : (muteOthers ? kAudioCategorySoloAmbient : kAudioCategoryAmbient);
    m_DriverRecord.forceSpeakerOutput = false;
    m_DriverRecord.mixWithOthers = !muteOthers;

    // Speaker mode, buffer size, format and voice count are all set before init, because the kit
    // accepts them only while it is not initialised.
    Result result = m_AudioKitSystem->setSpeakerMode(SpeakerMode(m_Active.speakerMode));
    if (result != OK)
    {
        WarningString(AudioMessages::kSpeakerModeFallback);
        result = m_AudioKitSystem->setSpeakerMode(SPEAKERMODE_STEREO);
    }
    if (!CheckInitResult(result, AudioMessages::kSpeakerModeFailed))
        return false;

    unsigned int bufferLength = 0;
    int bufferCount = 0;
    // Taken once, before the first setDSPBufferSize. Later the kit would report the size it was
    // last given: after a run with 256, a setting of 0 would keep 256 instead of going back to,
    // say, 1024.
    if (m_DefaultDSPBufferSize == 0 && m_AudioKitSystem->getDSPBufferSize(&bufferLength, &bufferCount) == OK)
        m_DefaultDSPBufferSize = bufferLength;
    if (!CheckInitResult(m_AudioKitSystem->getDSPBufferSize(&bufferLength, &bufferCount),
                         AudioMessages::kDSPBufferCountFailed))
        return false;
    const unsigned int wantedLength = m_DSPBufferSize > 0 ? unsigned(m_DSPBufferSize) : m_DefaultDSPBufferSize;
    if (!CheckInitResult(m_AudioKitSystem->setDSPBufferSize(wantedLength, bufferCount),
                         AudioMessages::kDSPBufferSizeFailed))
        return false;

    int kitRate = 0;
    SoundFormat format = SOUND_FORMAT_NONE;
    int outputChannels = 0;
    int inputChannels = 0;
    Resampler resampler = RESAMPLER_LINEAR;
    int bits = 0;
    if (!CheckInitResult(
            m_AudioKitSystem->getSoftwareFormat(&kitRate, &format, &outputChannels, &inputChannels, &resampler, &bits),
            AudioMessages::kDriverCapsFailed))
        return false;
    // A setting of 0 takes the rate the kit reports. Only ERR_INVALID_PARAM leads to a second try
    // with that rate; any other error goes to the check below and ends the start.
    const int wantedRate = m_Active.sampleRate != 0 ? m_Active.sampleRate : kitRate;
    result = m_AudioKitSystem->setSoftwareFormat(wantedRate, format, 0, kAudioKitMaxInputChannels, resampler);
    // A rate the kit cannot mix at: its own rate, without a word.
    if (result == ERR_INVALID_PARAM)
        result = m_AudioKitSystem->setSoftwareFormat(kitRate, format, 0, kAudioKitMaxInputChannels, resampler);
    if (!CheckInitResult(result, AudioMessages::kDriverCapsFailed))
        return false;

    if (!CheckInitResult(m_AudioKitSystem->setSoftwareChannels(m_RealVoiceCount),
                         AudioMessages::kSoftwareChannelsFailed))
        return false;

    // A device that refuses to start is replaced by the silent output, so the game still gets a
    // running kit. Only when that fails as well does this return false, and InitAudioKit then
    // switches audio off.
    result = m_AudioKitSystem->init(m_VirtualVoiceCount, INIT_NORMAL, &m_DriverRecord);
    if (result != OK)
    {
        ErrorString(AudioMessages::kNullOutputFallback);
        AUDIOKIT_CHECK(m_AudioKitSystem->setOutput(OUTPUTTYPE_NOSOUND));
        result = m_AudioKitSystem->init(m_VirtualVoiceCount, INIT_NORMAL, &m_DriverRecord);
    }
    return CheckInitResult(result, AudioMessages::kInitFailed);
}

// --- RerouteReverb -------------------------------------------------------------------------------------

void AudioManager::RerouteReverb()
{
    if (m_AudioKitSystem == nullptr)
        return;
    // Moves the kit's reverb units from beside the master group to below it, so that their output
    // passes through the master's units as well. The update comes before the graph is read, since
    // InitAudioKit has just changed the groups.
    AUDIOKIT_CHECK(m_AudioKitSystem->update());
    DSP* dspMaster = nullptr;
    if (!AUDIOKIT_CHECK(m_ChannelGroup_AudioKitMaster->getDSPHead(&dspMaster)) || dspMaster == nullptr)
        return;
    DSP* dspMasterParent = nullptr;
    // The unit that the master head feeds; reverb units are looked for among its inputs.
    if (!AUDIOKIT_CHECK(dspMaster->getOutput(0, &dspMasterParent, NULL)) || dspMasterParent == nullptr)
        return;
    DSP* dspTarget = nullptr;
    // The target lies two steps down: input 0 of the master head, then input 0 of that unit. The
    // graph is left as it is when either step finds nothing.
    if (!AUDIOKIT_CHECK(dspMaster->getInput(0, &dspTarget, NULL)) || dspTarget == nullptr)
        return;
    if (!AUDIOKIT_CHECK(dspTarget->getInput(0, &dspTarget, NULL)) || dspTarget == nullptr)
        return;
    int numInputs = 0;
    AUDIOKIT_CHECK(dspMasterParent->getNumInputs(&numInputs));
    for (int n = 0; n < numInputs; ++n)
    {
        DSP* dspToBeRerouted = nullptr;
        if (!AUDIOKIT_CHECK(dspMasterParent->getInput(n, &dspToBeRerouted, NULL)) || dspToBeRerouted == nullptr)
            continue;
        char namebuf[32] = {};
        AUDIOKIT_CHECK(dspToBeRerouted->getInfo(namebuf, NULL, NULL));
        static constexpr char kReverbName[] = "SFX Reverb";
        // Compares 11 bytes, the ten letters and the terminator, so a longer name that merely
        // starts this way does not match. If getInfo fails, the zeroed buffer matches nothing.
        if (std::memcmp(namebuf, kReverbName, sizeof kReverbName) == 0)
        {
            // Cuts the outputs but keeps the inputs, so the reverb goes on receiving its signal
            // and only its destination changes.
            AUDIOKIT_CHECK(dspToBeRerouted->disconnectAll(false, true));
            AUDIOKIT_CHECK(dspTarget->addInput(dspToBeRerouted, NULL));
        }
    }
}

// --- shutdown ------------------------------------------------------------------------------------------

void AudioManager::CloseAudioKit()
{
    // Whatever uses kit objects lets go before those objects are released: first the video sink,
    // sources and listeners, then the groups and the master unit, then the clips and the sound
    // manager. The System itself is closed but kept, and the caller either releases it or starts
    // it again.
    if (m_AudioKitSystem == nullptr)
        return;
    RemoveVideoAudioSink();
    // The script filters keep their bypass for the restart; the sources
    // stop and let go of their groups and filters, the listeners of theirs.
    ForEachScriptFilterDSP([](QuarnBehaviour&, DSP& dsp) {
        // Has to happen first, because the steps below release the units and with them their
        // bypass state. ResetSoundSystem puts the saved value back.
        void* userData = nullptr;
        if (AUDIOKIT_CHECK(dsp.getUserData(&userData)) && userData != nullptr)
            AUDIOKIT_CHECK(dsp.getBypass(&static_cast<AudioCustomFilter*>(userData)->m_SavedBypassState));
    });
    ForEachAudioSource([](AudioSource& source) { source.ReleaseKitObjects(); });
    // Searched by type instead of through m_Listeners: a listener that has left the list can still
    // have filters in the group, and CleanupBeforeDestroy has emptied the list by now.
    dynamic_array<Object*> listeners(kMemTempAlloc);
    Object::FindObjectsOfType(*TypeOf<AudioListener>(), listeners, false);
    for (Object* listener : listeners)
        static_cast<AudioListener*>(listener)->ReleaseFilters();
    // Released in this order; the master group is the kit's own.
    ChannelGroup** groups[] = {&m_ChannelGroup_FX_IgnoreVolume, &m_ChannelGroup_NoFX_IgnoreVolume,
                               &m_ChannelGroup_FX_UseVolume, &m_ChannelGroup_NoFX_UseVolume};
    // The null tests let this run after a start that stopped halfway, and clearing each pointer
    // makes ApplyVolume skip the group from here on.
    for (ChannelGroup** group : groups)
    {
        if (*group != nullptr)
            AUDIOKIT_CHECK((*group)->release());
        *group = nullptr;
    }
    if (m_MasterDSP != nullptr)
        AUDIOKIT_CHECK(m_MasterDSP->release());
    m_MasterDSP = nullptr;
    m_ChannelGroup_AudioKitMaster = nullptr;
    // Every clip lets go of its sound while the sound manager still runs.
    ForEachAudioClip([](AudioClip& clip) { clip.ReleaseSound(); });
    // Its destruction still finds itself through GetSoundManager.
    if (m_SoundManager != nullptr)
    {
        OMBRA_DELETE(m_SoundManager, kMemAudio);
        m_SoundManager = nullptr;
    }
    // A start that failed before the kit's init leaves nothing to close.
    const Result closed = m_AudioKitSystem->close();
    // Reported by hand instead of through AUDIOKIT_CHECK, which would log ERR_UNINITIALIZED too;
    // the call's text is therefore passed as a string.
    if (closed != ERR_UNINITIALIZED)
        CheckAudioKitResult(closed, __FILE__, __LINE__, "m_AudioKitSystem->close()");
}

void AudioManager::CleanupBeforeDestroy()
{
    // Empties the manager's lists without touching the objects in them. CloseAudioKit still
    // reaches the sources and listeners, as it looks them up by type.
    m_Sources.clear();
    m_Listeners.clear();
    m_ScheduledSources.clear();
    if (m_AudioKitSystem != nullptr)
    {
        CloseAudioKit();
        m_ClockSystem.store(nullptr, std::memory_order_release);
        AUDIOKIT_CHECK(m_AudioKitSystem->release());
        // Null tells the destructor that the kit is already closed and released.
        m_AudioKitSystem = nullptr;
    }
    DestroyScriptBuffers();
    ReleaseEffectDefinitions();
    Super::CleanupBeforeDestroy();
}

void AudioManager::ResetSoundSystem()
{
    if (m_AudioKitSystem == nullptr)
        return;
    // What is rebuilt first is needed by what follows: clips reload their sounds before the
    // sources wake, and sources come before listeners because ApplyFilters leaves a filter alone
    // that a source already uses. The bypass is restored last, once the filters have their new
    // units.
    CloseAudioKit();
    InitAudioKit();
    ForEachAudioClip([](AudioClip& clip) { clip.ReloadSound(); });
    ForEachAudioSource([](AudioSource& source) { source.AwakeFromLoad(0); });
    m_Listeners.ForEach([](AudioListenerEntry* listener) { listener->ApplyFilters(); });
    ForEachScriptFilterDSP([](QuarnBehaviour& script, DSP& dsp) {
        // Init creates units bypassed, so without this step the script filters would stay silent
        // after a restart. A unit without user data has no saved state and follows the script
        // instead: enabled means not bypassed.
        void* userData = nullptr;
        if (AUDIOKIT_CHECK(dsp.getUserData(&userData)) && userData != nullptr)
            AUDIOKIT_CHECK(dsp.setBypass(static_cast<AudioCustomFilter*>(userData)->m_SavedBypassState));
        else
            AUDIOKIT_CHECK(dsp.setBypass(!script.GetEnabled()));
    });
    m_ConfigurationChanged = true;
    NotifyConfigurationChanged();
}

// --- the script sample buffer cache ------------------------------------------------------------------

ScriptSampleBuffers* AudioManager::GetScriptBufferCache()
{
    // Load and store are separate steps, so two threads here at once could each create a cache and
    // lose one. Creation therefore belongs to the main thread; the mixer thread uses
    // GetScriptBufferCacheIfMade.
    ScriptSampleBuffers* buffers = m_ScriptBuffers.load(std::memory_order_acquire);
    if (buffers != nullptr)
        return buffers;
    buffers = OMBRA_NEW(ScriptSampleBuffers, kMemAudio)();
    buffers->Resize();
    // Published after Resize with a release store, so that a thread which acquires the pointer
    // finds the buffers already sized.
    m_ScriptBuffers.store(buffers, std::memory_order_release);
    return buffers;
}

void AudioManager::ResizeScriptBuffers(void* manager, bool /*deviceChanged*/)
{
    AudioManager& self = *static_cast<AudioManager*>(manager);
    // A cache that does not exist yet is created instead, and GetScriptBufferCache sizes it on the
    // way.
    if (ScriptSampleBuffers* buffers = self.GetScriptBufferCacheIfMade())
        buffers->Resize();
    else
        self.GetScriptBufferCache();
}

void AudioManager::DestroyScriptBuffers()
{
    // Only once the kit is closed: no read callback uses the cache any more.
    ScriptSampleBuffers* buffers = m_ScriptBuffers.exchange(nullptr, std::memory_order_acq_rel);
    // The exchange has already left null behind, so a second call, such as the destructor's after
    // CleanupBeforeDestroy, deletes nothing.
    if (buffers != nullptr)
        OMBRA_DELETE(buffers, kMemAudio);
}

bool AudioManager::CheckInitResult(Result result, const char* message)
{
    if (result == OK)
        return true;
    // Unlike AUDIOKIT_CHECK, this also keeps the failure for later queries, and a later success
    // does not clear it. The reported line is this method's own, so the message has to tell which
    // step failed.
    m_LastErrorString = AudioKitErrorText(int(result));
    m_LastAudioKitError = int(result);
    ReportMessage(core::string(message) + m_LastErrorString, 0, "", __LINE__, kModeError, 0);
    return false;
}

void AudioManager::ApplyVolume(float volume)
{
    // Remembered even when no groups exist. A volume of 0.5 halves what plays through the two
    // UseVol groups and leaves the IgnoreVol groups at their level.
    m_ActiveVolume = volume;
    if (m_ChannelGroup_FX_UseVolume != nullptr)
        AUDIOKIT_CHECK(m_ChannelGroup_FX_UseVolume->setVolume(volume));
    if (m_ChannelGroup_NoFX_UseVolume != nullptr)
        AUDIOKIT_CHECK(m_ChannelGroup_NoFX_UseVolume->setVolume(volume));
}

// --- lookup ----------------------------------------------------------------------------------------------

AudioManager& GetAudioManager()
{
    // For callers that cannot go on without a manager. Code that may run before it is loaded or
    // after it is gone, such as AudioCustomFilter::Release, calls GetAudioManagerPtr and tests for
    // null.
    AudioManager* manager = GetAudioManagerPtr();
    AssertMsg(manager != nullptr, "GetAudioManager: no audio manager is loaded yet (entry 3 of the manager table).");
    return *manager;
}

AudioManager* GetAudioManagerPtr()
{
    // The cast relies on this slot of the manager table holding an AudioManager; an empty slot
    // comes through as null.
    return static_cast<AudioManager*>(GetGameManagerPtr(ManagerIndex::AudioManager));
}
