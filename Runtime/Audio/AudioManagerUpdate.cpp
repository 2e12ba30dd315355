// The audio manager while the kit runs: the per-frame update, the lists of
// sources and listeners, scheduled starts on the DSP clock, the two pauses,
// the DSP time, the volume, output-device changes, the configuration
// notification and the effect definitions with the spatializer lookup.

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Audio/AudioKitResult.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioMessages.h"
#include "Runtime/Audio/EffectDefinitions.h"
#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Plugins/PluginCallbacks.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/Scripting/Invocation/ManagedInvocation.h"
#include "Runtime/Scripting/Managers/QuarnManager.h"

using namespace AudioKit;

namespace
{

// The kit's system callback of type 7: refused while its second value is set.
constexpr int kSystemCallbackType7 = 7;
// The kit's clock refuses frames of 2^63 and above.
constexpr std::uint64_t kLargestStartClock = std::uint64_t(std::numeric_limits<std::int64_t>::max());
// The definition list's storage, reserved on first use.
constexpr std::size_t kEffectDefinitionCapacity = 1024;
// How deep configuration notifications may nest before they are refused.
constexpr int kMaxConfigurationNotificationDepth = 2;
// The kit writes each driver's name into a buffer of this size, but SetOutputDevice compares only
// the GUID.
constexpr int kDriverNameLength = 64;

// seconds × rate as clock frames: NaN as 0, anything beyond the clock's
// range as its largest frame.
std::uint64_t SecondsToTicks(double seconds, int sampleRate, bool& outOfRange)
{
    // For example, 1.5 seconds at 48000 Hz gives 72000 frames.
    const double ticks = seconds * double(sampleRate);
    if (std::isnan(ticks))
    {
        outOfRange = true;
        return 0;
    }
    // The limit, 2^63 - 1, rounds up to 2^63 as a double, so whatever passes this test is below
    // 2^63 and the cast further down is well defined.
    if (ticks >= double(kLargestStartClock))
    {
        outOfRange = true;
        return kLargestStartClock;
    }
    // The cast drops the fraction, so a time shorter than one frame becomes 0. Negative products
    // also end as 0 without setting outOfRange.
    return ticks > 0.0 ? std::uint64_t(ticks) : 0;
}

// Sets outOfRange only when it clamps and never clears it, so a flag already raised by
// SecondsToTicks survives the addition.
std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b, bool& outOfRange)
{
    // Tested by subtraction, because adding first could pass the clock's limit before it is
    // noticed.
    if (a > kLargestStartClock - std::min(b, kLargestStartClock))
    {
        outOfRange = true;
        return kLargestStartClock;
    }
    return a + b;
}

// Copies the raw bytes without reordering them, which is enough for testing ids for equality. The
// caller must supply at least sizeof id.words bytes.
AudioDeviceID DeviceIDFromBytes(const unsigned char* bytes)
{
    AudioDeviceID id;
    std::memcpy(id.words, bytes, sizeof id.words);
    return id;
}

// The rate starts at 0 and stays 0 if the kit writes nothing. SecondsToTicks then turns any finite
// time into 0 frames.
int OutputSampleRate(System* system)
{
    int rate = 0;
    AUDIOKIT_CHECK(system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr));
    return rate;
}
}  // namespace

// --- the pause clock -----------------------------------------------------------------------------------

void AudioPauseClock::BeginWrite()
{
    // Sequentially consistent: the writer's clock reading that follows comes
    // after every read that has not seen the sequence turn odd.
    m_Sequence.store(m_Sequence.load(std::memory_order_relaxed) + 1, std::memory_order_seq_cst);
}

void AudioPauseClock::EndWrite(const Values& values)
{
    // Release stores: a reader that acquires any new value also sees the
    // odd sequence, and retries.
    m_Paused.store(values.paused ? 1u : 0u, std::memory_order_release);
    m_PausedTicks.store(values.pausedTicks, std::memory_order_release);
    m_PauseStart.store(values.pauseStart, std::memory_order_release);
    // The sequence moves on last and becomes even again, which ends the write. Stored before the
    // values, it would let a reader accept a mix of old and new ones.
    m_Sequence.store(m_Sequence.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

// --- per frame -----------------------------------------------------------------------------------------

void AudioManager::Update()
{
    if (m_AudioKitSystem == nullptr)
        return;
    // Due sources join the active list first, so the walk over m_Sources below already updates
    // them in the frame in which they start.
    ProcessScheduledSources();
    m_Listeners.ForEach([](AudioListenerEntry* listener) { listener->Update(); });
    m_Sources.ForEach([](AudioSourceEntry* source) { source->Update(); });

    AudioEffectHost& host = GetAudioEffectHost();
    host.sampleRate.store(std::uint32_t(OutputSampleRate(m_AudioKitSystem)), std::memory_order_relaxed);
    // This bit follows the player loop's pause, not m_Pause: pausing through SetPause alone does
    // not set it.
    const std::uint32_t paused = GetPlayerPauseState() != 0 ? kAudioEffectHostPaused : 0u;
    host.stateBits.store(kAudioEffectHostPlaying | paused, std::memory_order_relaxed);

    AUDIOKIT_CHECK(m_AudioKitSystem->update());
    // Tested after the kit's update, so a request raised by then is served in this frame. The flag
    // is cleared before the reset, so that a request made during the reset is kept for the next
    // frame.
    if (m_ResetRequested)
    {
        m_ResetRequested = false;
        ResetSoundSystem();
    }
    // Comes last so that configuration changes flagged anywhere above, the reset included, are
    // announced in the same frame.
    NotifyConfigurationChanged();
}

void AudioManager::FixedUpdate()
{
    if (m_AudioKitSystem == nullptr)
        return;
    m_Listeners.ForEach([](AudioListenerEntry* listener) { listener->FixedUpdate(); });
    m_Sources.ForEach([](AudioSourceEntry* source) { source->FixedUpdate(); });
}

// --- the lists -----------------------------------------------------------------------------------------

void AudioManager::AddActiveSource(AudioSourceEntry& source)
{
    m_Sources.push_front(source.m_ActiveNode);
}

// Unlinks both nodes, since a source can be active and scheduled at once, for instance when it is
// scheduled again while it plays. Otherwise a pending start would put it back into the active
// list.
void AudioManager::RemoveSource(AudioSourceEntry& source)
{
    source.m_ScheduledNode.RemoveFromList();
    source.m_ActiveNode.RemoveFromList();
}

void AudioManager::RemoveScheduledSource(AudioSourceEntry& source)
{
    source.m_ScheduledNode.RemoveFromList();
}

// Scheduling again replaces the earlier request: the node leaves the list first and the new time
// overwrites the old one. A source therefore has at most one pending start. The active node is
// left alone.
void AudioManager::ScheduleSource(AudioSourceEntry& source, double time)
{
    source.m_ScheduledNode.RemoveFromList();
    source.m_ScheduledStartTime = time;
    m_ScheduledSources.push_front(source.m_ScheduledNode);
}

void AudioManager::AddListener(AudioListenerEntry& listener)
{
    m_Listeners.push_front(listener.m_ListenerNode);
}

void AudioManager::RemoveListener(AudioListenerEntry& listener)
{
    listener.m_ListenerNode.RemoveFromList();
}

// Listeners are added at the front, so this is the one added most recently among those still
// linked, or null when there is none.
AudioListenerEntry* AudioManager::GetFirstListener() const
{
    const ListNode<AudioListenerEntry>* first = m_Listeners.first();
    return first != nullptr ? first->GetData() : nullptr;
}

// A negative time is a delay from `now`: -0.5 at 48000 Hz with now = 100000 gives 124000. Other
// times are on GetDSPTime's scale, which leaves out paused frames, so pausedTicks is added back:
// 2.0 with 24000 paused frames gives 120000. A NaN time ends at pausedTicks with outOfRange set.
std::uint64_t AudioManager::ScheduledStartClock(double time, int sampleRate, std::uint64_t pausedTicks,
                                                std::uint64_t now, bool& outOfRange)
{
    outOfRange = false;
    if (time < 0.0)
        return SaturatingAdd(SecondsToTicks(-time, sampleRate, outOfRange), now, outOfRange);
    return SaturatingAdd(SecondsToTicks(time, sampleRate, outOfRange), pausedTicks, outOfRange);
}

void AudioManager::ProcessScheduledSources()
{
    // Read once for the whole pass, so sources scheduled with the same delay get the same start
    // frame and stay in step.
    const std::uint64_t now = GetDSPClock();
    m_ScheduledSources.ForEach([&](AudioSourceEntry* source) {
        const double time = source->m_ScheduledStartTime;
        // A time of 0 sets no start clock, so the pending play begins at once.
        if (time != 0.0)
        {
            bool outOfRange = false;
            const std::uint64_t clock =
                ScheduledStartClock(time, OutputSampleRate(m_AudioKitSystem), m_Pause.pausedTicks, now, outOfRange);
            // The flag limits the warning to one per source, as a script may schedule bad times
            // every frame. The clamped clock is still used below.
            if (outOfRange && !source->m_StartTimeRangeReported)
            {
                source->m_StartTimeRangeReported = true;
                ReportMessageFormat("", __LINE__, kModeWarning, source->GetReportInstanceID(),
                                    AudioMessages::kStartTimeOutOfRange, time);
            }
            source->SetScheduledStartClock(clock);
        }
        // This links the other node, m_ActiveNode, so the scheduled list being walked here does
        // not change.
        AddActiveSource(*source);
        source->UpdateSpatialAll();
        source->UpdatePauseState();
    });
    // The list is emptied only after the walk, so every source handled above is started once.
    m_ScheduledSources.clear();
}

// --- pauses, volume, clock -----------------------------------------------------------------------------

void AudioManager::SetPause(bool pause)
{
    if (pause == m_IsPaused)
        return;
    m_IsPaused = pause;
    UpdatePauseState();
}

void AudioManager::SetApplicationPause(bool pause)
{
    if (pause == m_IsApplicationPaused)
        return;
    m_IsApplicationPaused = pause;
    UpdatePauseState();
}

void AudioManager::UpdatePauseState()
{
    // Either pause is enough. If the second begins while the first lasts, pauseStart is already
    // set and stays, so overlapping pauses count as one interval.
    m_Pause.paused = m_IsPaused || m_IsApplicationPaused;
    if (m_AudioKitSystem == nullptr)
    {
        // Without a system there is no clock to read, so only the paused flag changes and
        // pauseStart keeps its value.
        m_PauseClock.Publish(m_Pause);
        return;
    }
    // The clock is read inside the write, so no reader can have seen a later
    // clock with the values this write replaces.
    m_PauseClock.BeginWrite();
    const std::uint64_t clock = GetDSPClock();
    if (m_Pause.paused && m_Pause.pauseStart == 0)
        m_Pause.pauseStart = clock;
    else if (!m_Pause.paused && m_Pause.pauseStart != 0)
    {
        // For example, a pause from frame 48000 to 72000 adds 24000. At frame 96000 and 48000 Hz,
        // GetDSPTime then gives (96000 - 24000) / 48000 = 1.5 seconds.
        m_Pause.pausedTicks += clock - m_Pause.pauseStart;
        m_Pause.pauseStart = 0;
    }
    m_PauseClock.EndWrite(m_Pause);
    // Runs after the new values are published, so a source that reads the DSP time here gets the
    // state it is adapting to.
    m_Sources.ForEach([](AudioSourceEntry* source) { source->UpdatePauseState(); });
}

void AudioManager::SetVolume(float volume)
{
    // Without a system the volume is dropped here, not stored for later.
    if (m_AudioKitSystem == nullptr)
        return;
    ApplyVolume(volume);
}

// Goes through the atomic m_ClockSystem instead of m_AudioKitSystem. The result 0 can mean no
// system, a failed call or a clock that really stands at 0.
std::uint64_t AudioManager::GetDSPClock() const
{
    System* system = m_ClockSystem.load(std::memory_order_acquire);
    if (system == nullptr)
        return 0;
    unsigned int high = 0;
    unsigned int low = 0;
    if (system->getDSPClock(&high, &low) != OK)
        return 0;
    // The kit delivers the clock in two 32-bit halves: high = 1 and low = 5 make 4294967301.
    return (std::uint64_t(high) << 32) | low;
}

double AudioManager::GetDSPTime() const
{
    System* system = m_ClockSystem.load(std::memory_order_acquire);
    if (system == nullptr)
        return 0.0;
    int rate = 0;
    if (system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr) != OK || rate <= 0)
        return 0.0;
    // The kit's clock is read inside the pause clock's read: a pause or
    // resume between two separate reads would pair old pause values with a
    // newer clock, and the time would jump ahead and then back.
    std::uint64_t now = 0;
    const AudioPauseClock::Values pause = m_PauseClock.Read([this] { return GetDSPClock(); }, now);
    // While paused, the time stands still at the frame where the pause began. Frames of earlier
    // pauses are subtracted below.
    const std::uint64_t clock = pause.paused ? pause.pauseStart : now;
    // A pause that began before the kit ran has no start to stand at.
    const std::uint64_t unpaused = clock >= pause.pausedTicks ? clock - pause.pausedTicks : 0;
    return double(unpaused) / double(rate);
}

// --- output devices --------------------------------------------------------------------------------------

int AudioManager::GetNumOutputDrivers()
{
    if (m_AudioKitSystem == nullptr)
        return 0;
    int numDrivers = 0;
    if (!AUDIOKIT_CHECK(m_AudioKitSystem->getNumDrivers(&numDrivers)))
        return 0;
    return numDrivers;
}

// Finds the driver by GUID, as an index may mean another device once the device list changes. The
// kit's answer stays in m_LastDeviceResult for the caller's message. Without a system the result
// is false although m_LastDeviceResult is OK.
bool AudioManager::SetOutputDevice(const AudioDeviceID* id)
{
    m_LastDeviceResult = OK;
    if (m_AudioKitSystem == nullptr)
        return false;
    if (id == nullptr || id->IsDefault())
    {
        m_ActiveOutputDevice = AudioDeviceID();
        m_LastDeviceResult = m_AudioKitSystem->setDriver(0);
        return m_LastDeviceResult == OK;
    }
    int count = 0;
    int selected = -1;
    if ((m_LastDeviceResult = m_AudioKitSystem->getNumDrivers(&count)) != OK ||
        (m_LastDeviceResult = m_AudioKitSystem->getDriver(&selected)) != OK)
        return false;
    char name[kDriverNameLength];
    unsigned char guid[16] = {};
    // The kit already uses the requested device, so setDriver is not called and no change is
    // flagged.
    if (m_AudioKitSystem->getDriverInfo(selected, name, kDriverNameLength, guid) == OK &&
        DeviceIDFromBytes(guid) == *id)
        return true;
    for (int driver = 0; driver < count; ++driver)
    {
        // Cleared for each driver so that no bytes of the previous GUID remain in the comparison.
        std::memset(guid, 0, sizeof guid);
        if (m_AudioKitSystem->getDriverInfo(driver, name, kDriverNameLength, guid) != OK ||
            !(DeviceIDFromBytes(guid) == *id))
            continue;
        const Result result = m_AudioKitSystem->setDriver(driver);
        m_LastDeviceResult = result;
        if (result == OK)
        {
            m_ConfigurationChanged = true;
            m_DeviceChanged = true;
            m_ActiveOutputDevice = *id;
            return true;
        }
        // The device was found but would not open, so the earlier driver is selected again and the
        // search ends. Other errors let the loop go on. m_LastDeviceResult keeps the first
        // failure, not the outcome of this restore.
        if (result == ERR_OUTPUT_INIT)
        {
            m_AudioKitSystem->setDriver(selected);
            return false;
        }
    }
    // The device is not among the drivers (any more).
    if (m_LastDeviceResult == OK)
        m_LastDeviceResult = ERR_OUTPUT_INIT;
    return false;
}

// Only records the choice and does not touch the kit. SystemCallback selects the recorded device
// when the device list changes.
void AudioManager::SetPreferredOutputDevice(const AudioDeviceID* id)
{
    m_ActiveOutputDevice = id != nullptr ? *id : AudioDeviceID();
}

Result AudioManager::SystemCallback(System* system, SystemCallbackType type, void* /*commandData1*/, void* commandData2)
{
    if (int(type) == kSystemCallbackType7)
        return commandData2 != nullptr ? ERR_INVALID_PARAM : OK;
    if (type != SYSTEMCALLBACKTYPE_DEVICELISTCHANGED)
        return OK;
    int numDrivers = 0;
    const Result counted = system->getNumDrivers(&numDrivers);
    if (counted != OK)
        return counted;
    // With no driver left there is nothing to select, so the recorded device is kept and no reset
    // is requested.
    if (numDrivers == 0)
        return OK;
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return OK;
    // A copy, because SetOutputDevice may assign m_ActiveOutputDevice while it still holds the
    // pointer it was given.
    const AudioDeviceID active = manager->m_ActiveOutputDevice;
    if (manager->SetOutputDevice(&active))
    {
        // Set here as well, since SetOutputDevice returns true without flagging a change for the
        // default device and for one already selected.
        manager->m_ConfigurationChanged = true;
        manager->m_DeviceChanged = true;
    }
    else
    {
        // The kit's answer to the selection, which says more than the
        // driver count's (that one succeeded to get here).
        WarningStringFormat(AudioMessages::kDeviceChangeFailed, AudioKitErrorText(int(manager->m_LastDeviceResult)));
        // The reset is left to Update, which runs it after the kit's own update has returned,
        // instead of from inside the kit's callback.
        manager->m_ResetRequested = true;
    }
    return OK;
}

// --- the configuration notification ---------------------------------------------------------------

void AudioManager::NotifyConfigurationChanged()
{
    if (!m_ConfigurationChanged)
        return;
    // Both flags are copied and cleared before any handler runs, so a change that a handler makes
    // counts as a new one and is not wiped afterwards.
    const bool deviceChanged = m_DeviceChanged;
    m_ConfigurationChanged = false;
    m_DeviceChanged = false;
    // The outermost call sees depth 0 and one nested call sees 1, and both notify. At depth 2 the
    // error is reported instead, which ends endless recursion.
    const int depth = m_ConfigurationNotificationDepth++;
    if (depth < kMaxConfigurationNotificationDepth)
    {
        GetGlobalCallbacks().audioConfigurationChanged.Invoke(deviceChanged);
        // Scripts hear of it once the managed runtime runs and the engine
        // API carries the handler.
        if (GetQuarnManagerPtr() != nullptr)
            if (ScriptingMethodPtr method = GetAudioScriptingClasses().audioSettings_InvokeOnAudioConfigurationChanged)
            {
                ManagedInvocation invocation(method);
                invocation.AddBool(deviceChanged);
                invocation.Invoke();
            }
    }
    else
        ErrorString(AudioMessages::kConfigurationRecursion);
    --m_ConfigurationNotificationDepth;
}

// --- effect definitions ----------------------------------------------------------------------------------

void AudioManager::RefreshEffectDefinitions()
{
    if (m_EffectDefinitions.capacity() == 0)
        m_EffectDefinitions.reserve(kEffectDefinitionCapacity);
    // All wrappers are first marked absent, then those the plugins still list are marked present,
    // and the rest are released at the end.
    for (EffectDefinitionWrapper* wrapper : m_EffectDefinitions)
        wrapper->m_Present = false;
    const int plugins = GetPluginCount();
    for (int plugin = 0; plugin < plugins; ++plugin)
    {
        void* definitions = nullptr;
        const int count = GetPluginAudioEffectDefinitions(plugin, &definitions);
        AudioEffectDefinition* const* list = static_cast<AudioEffectDefinition* const*>(definitions);
        for (int index = 0; index < count && list != nullptr; ++index)
        {
            const AudioEffectDefinition* definition = list[index];
            if (definition == nullptr)
                continue;
            bool known = false;
            // Definitions are matched by name alone, so two plugins offering the same name share
            // one wrapper, and a known wrapper is kept as it is.
            for (EffectDefinitionWrapper* wrapper : m_EffectDefinitions)
                if (std::strncmp(wrapper->GetName(), definition->name, sizeof definition->name) == 0)
                {
                    wrapper->m_Present = true;
                    known = true;
                }
            // The sweep below relies on a newly created wrapper being marked present already.
            if (!known)
                m_EffectDefinitions.push_back(EffectDefinitionWrapper::Create(*definition));
        }
    }
    for (std::size_t i = 0; i < m_EffectDefinitions.size();)
    {
        if (m_EffectDefinitions[i]->m_Present)
        {
            ++i;
            continue;
        }
        // The last wrapper fills the gap and `i` stays, so that the moved one is tested too. The
        // order is not kept: removing A from A, B, C leaves C, B.
        ReleaseEffectDefinition(m_EffectDefinitions[i]);
        m_EffectDefinitions[i] = m_EffectDefinitions.back();
        m_EffectDefinitions.pop_back();
    }
}

// Appends to `out` without clearing it. The refresh runs on each call, so plugins added or removed
// since the last one are taken into account.
void AudioManager::GetSpatializerDefinitions(dynamic_array<EffectDefinitionWrapper*>& out)
{
    RefreshEffectDefinitions();
    for (EffectDefinitionWrapper* wrapper : m_EffectDefinitions)
        if (wrapper->IsSpatializer())
            out.push_back(wrapper);
}

// Returns null both when no spatializer is configured and when no present definition has exactly
// that name. An empty setting returns before the plugins are queried.
EffectDefinitionWrapper* AudioManager::FindSpatializer()
{
    if (m_SpatializerPlugin.empty())
        return nullptr;
    dynamic_array<EffectDefinitionWrapper*> spatializers(kMemTempAlloc);
    GetSpatializerDefinitions(spatializers);
    for (EffectDefinitionWrapper* wrapper : spatializers)
        if (std::strcmp(wrapper->GetName(), m_SpatializerPlugin.c_str()) == 0)
            return wrapper;
    return nullptr;
}

void AudioManager::ReleaseEffectDefinitions()
{
    for (EffectDefinitionWrapper* wrapper : m_EffectDefinitions)
        ReleaseEffectDefinition(wrapper);
    m_EffectDefinitions.clear_dealloc();
}
