// System: creation and release, the set-up calls, init and close, the
// per-frame update, 3-D settings, and the creation and playing of objects.

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <samplerate.h>

#include "Platform/AudioKit/AudioKitInternal.h"
#include "Platform/AudioKit/SoundFiles.h"
#include "Platform/System/SdlLibrary.h"

namespace AudioKit
{
using namespace Internal;

namespace
{
// Our version: 1.0.0.
constexpr unsigned int kVersion = 0x00010000;
// Room for the events of a few blocks before the queue grows.
constexpr std::uint32_t kEventReserve = 64;

// The drivers of the outputs that are not devices: one each.
const char* PseudoDriverName(OutputType output)
{
    // The null for unknown values matters: setOutput uses it to refuse output types that are
    // neither devices nor listed here.
    switch (output)
    {
    case OUTPUTTYPE_NOSOUND: return "No sound output";
    case OUTPUTTYPE_MANUAL: return "Manual output";
    case OUTPUTTYPE_LOCKSTEP: return "Lockstep output";
    case OUTPUTTYPE_WAVWRITER: return "WAV file output";
    case OUTPUTTYPE_WAVWRITER_LOCKSTEP: return "WAV file output (lockstep)";
    default: return nullptr;
    }
}

bool LockstepPaced(OutputType output)
{
    // These outputs need a clock callback before init, and their blocks are mixed by
    // System::update through LockstepMix.
    return output == OUTPUTTYPE_LOCKSTEP || output == OUTPUTTYPE_WAVWRITER_LOCKSTEP;
}

// The SDL outputs have SDL's devices (none when SDL audio cannot start), the
// others one driver of their own.
int DriverCount(SystemImpl& system)
{
    // Goes by the output that was chosen, not the one that is active: after an automatic choice
    // has fallen back to no sound, the SDL devices are still what is counted. EnsureDevices comes
    // first because callers index system.devices with ids checked against this count.
    if (!IsDeviceOutput(system.outputType))
        return 1;
    EnsureDevices(system);
    return int(system.devices.Size());
}

// Driver names are handed out cut to this many bytes (a character is never
// cut in two), with their terminating zero.
constexpr int kMaxDriverName = 64;

void CopyDriverName(const char* from, char* name, int namelen)
{
    // namelen must be at least 1, which getDriverInfo checks; otherwise the room computed below
    // would wrap round. A namelen of 100 gives room for 63 bytes and the zero.
    std::size_t cut = std::strlen(from);
    const std::size_t room = std::size_t(std::min(namelen, kMaxDriverName)) - 1;
    if (cut > room)
    {
        cut = room;
        // from[cut] is the first byte left out. While it is a UTF-8 continuation byte the cut lies
        // inside a character and moves back. If a two-byte character fills bytes 62 and 63 and
        // room is 63, the cut moves to 62 and the whole character is dropped.
        while (cut > 0 && (static_cast<unsigned char>(from[cut]) & 0xC0) == 0x80)
            --cut;
    }
    std::memcpy(name, from, cut);
    name[cut] = '\0';
}

// Runs f(system) with the lock held; ERR_INVALID_HANDLE for a handle that is
// not a live system.
template <class F>
Result WithSystem(const System* handle, F&& f)
{
    // The handle is looked up before locking, because the lock belongs to the system that the
    // lookup finds. The lock is also passed to f, so that WithRunning can ask it whether the call
    // comes from the mixer.
    SystemImpl* system = FindSystemOfKind(handle, Kind::System);
    if (!system)
        return ERR_INVALID_HANDLE;
    ApiLock lock(*system);
    return f(*system, lock);
}

// The same for set-up calls: refused once initialised.
template <class F>
Result WithSetup(const System* handle, F&& f)
{
    return WithSystem(handle, [&](SystemImpl& system, ApiLock&) {
        // The check and the change happen under one lock, and init goes through here too, so a
        // setting cannot change while init is using it. It also makes a second init without a
        // close return ERR_INITIALIZED.
        if (system.initialised.load(std::memory_order_relaxed))
            return ERR_INITIALIZED;
        return f(system);
    });
}

// The same for running calls that create or play: refused before init and
// inside the mixer.
template <class F>
Result WithRunning(const System* handle, F&& f)
{
    return WithSystem(handle, [&](SystemImpl& system, ApiLock& lock) {
        // Asked before the initialised flag, so a call from a mixer callback gets ERR_DSP_RUNNING
        // whatever state the system is in.
        if (lock.InMixer())
            return ERR_DSP_RUNNING;
        if (!system.initialised.load(std::memory_order_relaxed))
            return ERR_UNINITIALIZED;
        return f(system);
    });
}

void FreeScratch(SystemImpl& system)
{
    // Also reached after an AllocateRunning that failed part of the way, when one or both of these
    // buffers may be null.
    KitFree(system.stage, MEMORY_DSP_BUFFER);
    KitFree(system.converted, MEMORY_DSP_BUFFER);
    system.stage = system.converted = nullptr;
    system.candidates.Release();
    system.events.Release();
}

// The output is opened before init's first block, which goes to it.
Result StartRunningOutput(SystemImpl& system)
{
    Result result = OpenOutput(system);
    // Only an automatic choice falls back to silence; an output that was asked for by name reports
    // its error to init. What the failed attempt left is closed before the second one. outputType
    // stays on automatic, so a later init tries the device again.
    if (result != OK && system.outputType == OUTPUTTYPE_AUTODETECT)
    {
        CloseOutput(system);
        system.activeOutput = OUTPUTTYPE_NOSOUND;
        result = OpenOutput(system);
    }
    if (result != OK)
        return result;
    {
        // This block is mixed on the thread that called init, before StartOutput sets the output
        // going.
        MixingScope mixing;
        MixToOutput(system);
    }
    return StartOutput(system);
}

// Frees the channel records (every channel ends without callbacks), the
// master group and the output unit. The lock is held.
void TearDown(SystemImpl& system)
{
    // Serves both close and a failed init, so each part may be absent and is checked first. Fields
    // are reset as their parts go, which leaves the system ready for another init.
    if (system.channels)
    {
        for (int i = 0; i < system.maxChannels; ++i)
        {
            ChannelImpl& channel = system.channels[i];
            if (channel.state != ChannelState::Free)
            {
                // Only playing channels are on the linked list, and they have to leave it while
                // their neighbours' records still exist.
                if (channel.state == ChannelState::Playing)
                    UnlinkPlaying(system, channel);
                FreeChannel(system, channel);
            }
            // A record can still hold its libsamplerate converter after FreeChannel, so it is
            // deleted here, while the record can still be read.
            if (channel.resampler)
                src_delete(channel.resampler);
            // The records were built with placement new in one block, so each destructor is called
            // by hand and KitFree then returns the block as plain memory.
            channel.~ChannelImpl();
        }
        KitFree(system.channels, MEMORY_NORMAL);
        system.channels = nullptr;
    }
    system.maxChannels = 0;
    system.channelFreeHead = -1;
    system.firstPlaying = system.lastPlaying = nullptr;
    if (system.master)
    {
        // Groups under the master are left without a parent until they are
        // added somewhere again.
        GroupImpl* master = system.master;
        system.master = nullptr;
        for (GroupImpl* child : master->children)
        {
            // The child's head unit is taken off the master's base before DestroyGroup frees the
            // master. The children themselves live on: their handles outlast close, and release
            // destroys them.
            Disconnect(*master->base, *child->head);
            child->parent = nullptr;
        }
        master->children.Clear();
        DestroyGroup(system, *master);
    }
    if (system.outputUnit)
    {
        // Goes after the master group, whose head was connected to it in InitLocked.
        DestroyUnit(system, *system.outputUnit);
        system.outputUnit = nullptr;
    }
    FreeScratch(system);
}

Result AllocateRunning(SystemImpl& system, int maxChannels)
{
    const unsigned int length = system.bufferLength.load(std::memory_order_relaxed);
    // One allocation holds all the records. On any failure below nothing is freed here: InitLocked
    // calls TearDown, which can undo a half-finished set-up because the fields are filled in as
    // each step succeeds.
    void* records = KitAlloc(sizeof(ChannelImpl) * std::size_t(maxChannels), MEMORY_NORMAL);
    if (!records)
        return ERR_MEMORY;
    system.channels = static_cast<ChannelImpl*>(records);
    system.maxChannels = maxChannels;
    for (int i = 0; i < maxChannels; ++i)
    {
        new (&system.channels[i]) ChannelImpl();
        // Chains the records into the free list by index, with -1 as its end. For three channels
        // the links are 1, 2 and -1, and the head set below is 0.
        system.channels[i].nextFree = i + 1 < maxChannels ? i + 1 : -1;
    }
    system.channelFreeHead = 0;
    system.stage = static_cast<float*>(KitAlloc(sizeof(float) * kStageFloats, MEMORY_DSP_BUFFER));
    // Sized for the largest channel count rather than the current speaker mode. The block length
    // is fixed from here on, since setDSPBufferSize is refused once the system is initialised.
    system.converted =
        static_cast<float*>(KitAlloc(sizeof(float) * std::size_t(length) * kMaxChannelCount, MEMORY_DSP_BUFFER));
    // Reserving here, with a candidate place for each channel, moves the chance of running out of
    // memory to init, where it can be reported.
    if (!system.stage || !system.converted || !system.candidates.Reserve(std::uint32_t(maxChannels)) ||
        !system.events.Reserve(kEventReserve))
        return ERR_MEMORY;
    return OK;
}

Result InitLocked(SystemImpl& system, int maxChannels)
{
    // The automatic choice starts as SDL. Only activeOutput records that, so getOutput still
    // answers with what the caller set.
    const OutputType output = system.outputType == OUTPUTTYPE_AUTODETECT ? OUTPUTTYPE_SDL : system.outputType;
    // Refused before anything is allocated, so there is nothing to tear down on this path.
    if (LockstepPaced(output) && !system.lockstepClock)
        return ERR_OUTPUT_INIT;
    system.activeOutput = output;
    system.outputChannels = SpeakerModeChannels(system.speakerMode.load(std::memory_order_relaxed));
    // Each step runs only if the ones before it succeeded, so a single check at the end handles
    // every failure. The order is fixed: the connection needs both the output unit and the
    // master's head.
    Result result = AllocateRunning(system, maxChannels);
    if (result == OK)
        result = CreateKitUnit(system, DspRole::Output, nullptr, "Output", &system.outputUnit);
    if (result == OK)
        result = CreateGroup(system, "master", true, &system.master);
    if (result == OK && !Connect(*system.outputUnit, *system.master->head))
        result = ERR_MEMORY;
    if (result != OK)
    {
        TearDown(system);
        return result;
    }
    // Taken just before the first block, so that time spent between setting the clock and calling
    // init is not counted as time to be mixed.
    if (LockstepPaced(output))
        system.lockstepOrigin = system.lockstepClock(system.lockstepUser);
    system.initialised.store(true, std::memory_order_release);
    // One block before anything plays: the clock is running once init returns.
    result = StartRunningOutput(system);
    if (result != OK)
    {
        // Undone in reverse: the flag first, then the output, then the objects it plays from. The
        // caller may correct the settings and call init again.
        system.initialised.store(false, std::memory_order_release);
        CloseOutput(system);
        TearDown(system);
    }
    return result;
}

void ReleaseObjects(SystemImpl& system)
{
    // Units first (their release callbacks may look at their user data), then
    // groups (which free their base units) and sounds.
    system.dsps.ForEach([&](DspImpl* unit) {
        // A user unit is taken out of the graph before its release callback runs and destroyed
        // only afterwards, so the callback still gets a valid state. The visitor destroys the
        // element it is given, so ForEach has to allow for that here and in the loops below.
        if (unit->role == DspRole::User)
        {
            DisconnectAll(*unit, true, true);
            if (unit->release)
                unit->release(&unit->state);
            DestroyUnit(system, *unit);
        }
    });
    system.groups.ForEach([&](GroupImpl* group) { DestroyGroup(system, *group); });
    // Containers take their sub-sounds with them.
    system.sounds.ForEach([&](SoundImpl* sound) {
        // A sub-sound is skipped because destroying its container destroys it too; handling it
        // here as well would free it twice.
        if (!sound->parent)
            DestroySound(system, *sound);
    });
    // Takes whatever units the steps above have left. The storage of the three tables can go only
    // once nothing in them is alive.
    system.dsps.ForEach([&](DspImpl* unit) { DestroyUnit(system, *unit); });
    system.dsps.ReleaseStorage();
    system.groups.ReleaseStorage();
    system.sounds.ReleaseStorage();
}

// The attenuation work of an update: the 3-D channels' distances under the
// lock, then the rolloff callback for each without it.
void UpdateAttenuations(SystemImpl& system)
{
    // Holds a handle, not a pointer to the record. Between the two loops the lock is free, and a
    // channel may end or be stopped, which would leave a pointer aimed at a record in other use.
    struct Pending
    {
        Channel* channel;
    };
    KitArray<Pending> pending;
    {
        ApiLock lock(system);
        // Without a rolloff callback there is nothing to ask, and the update skips this work
        // altogether.
        if (!system.rolloff)
            return;
        for (ChannelImpl* channel = system.firstPlaying; channel; channel = channel->next)
            if (channel->mode & MODE_3D)
                pending.PushBack(Pending{ChannelHandle(system, *channel)});
    }
    // RefreshAttenuation is called with the lock released and gets the handle, so it has to find
    // the channel again itself.
    for (const Pending& entry : pending)
        RefreshAttenuation(system, entry.channel);
}

// Delivers one queued event; an end also frees the channel's record.
void DeliverEvent(SystemImpl& system, const ChannelEvent& event)
{
    ChannelCallback callback = nullptr;
    {
        ApiLock lock(system);
        // The event may be older than the channel's present state, so the channel is looked up by
        // handle and an event for one that is gone is dropped.
        ChannelImpl* channel = FindChannel(system, event.channel);
        if (!channel)
            return;
        // An end that Channel::stop already delivered is not delivered again.
        if (event.type == CHANNELCALLBACKTYPE_END && channel->state != ChannelState::Ended)
            return;
        // Marks the end as being delivered. A second end event for this channel, or the sweep in
        // DeliverEvents, then no longer sees it as Ended and does not call back twice.
        if (event.type == CHANNELCALLBACKTYPE_END)
            channel->state = ChannelState::Stopping;
        // Copied under the lock and called after it is released, so the callback can use the kit's
        // calls without this thread already holding the lock.
        callback = channel->callback;
    }
    if (callback)
    {
        // Makes System::release refuse while a callback is running. It is a count and not a flag
        // because a callback may itself call update and so deliver further events.
        system.delivering.fetch_add(1, std::memory_order_relaxed);
        callback(event.channel, event.type, event.data1, nullptr);
        system.delivering.fetch_sub(1, std::memory_order_relaxed);
    }
    if (event.type == CHANNELCALLBACKTYPE_END)
    {
        ApiLock lock(system);
        // Looked up again, since the callback ran without the lock and may have stopped the
        // channel or closed the system.
        if (ChannelImpl* channel = FindChannel(system, event.channel))
            FreeChannel(system, *channel);
    }
}

void DeliverEvents(SystemImpl& system)
{
    KitArray<ChannelEvent> events;
    {
        ApiLock lock(system);
        // The whole queue is taken at once, so events raised while these are delivered go to the
        // new one. That one gets room for at least as many as this update had: after 300 events it
        // reserves 300, after 10 it reserves 64.
        events.SwapWith(system.events);
        // The mixer queues the next events without allocating.
        system.events.Reserve(events.Size() > kEventReserve ? events.Size() : kEventReserve);
    }
    for (const ChannelEvent& event : events)
        DeliverEvent(system, event);
    // A channel the mixer ended when its queue could not grow still gets its
    // end (so its record is not held for ever).
    KitArray<ChannelEvent> missed;
    {
        ApiLock lock(system);
        // This also finds channels that ended after the swap above; their queued events are
        // dropped by DeliverEvent's checks in the next update. If a callback has closed the
        // system, maxChannels is 0 and the loop does nothing.
        for (int i = 0; i < system.maxChannels; ++i)
            if (system.channels[i].state == ChannelState::Ended)
                missed.PushBack(
                    ChannelEvent{ChannelHandle(system, system.channels[i]), CHANNELCALLBACKTYPE_END, nullptr});
    }
    for (const ChannelEvent& event : missed)
        DeliverEvent(system, event);
}
}  // namespace

Result System_Create(System** system)
{
    return Entry("System_Create", [&] {
        if (!system)
            return ERR_INVALID_PARAM;
        SystemImpl* impl = KitNew<SystemImpl>();
        if (!impl)
            return ERR_MEMORY;
        impl->files = OwnFileCallbacks();
        // RegisterSystem returns the slot it found, and a result of kMaxSystems or more means that
        // there was none. The object is then deleted and the caller's pointer left as it was.
        if (RegisterSystem(impl) >= kMaxSystems)
        {
            KitDelete(impl);
            return ERR_MEMORY;
        }
        *system = impl->handle;
        return OK;
    });
}

Result System::release()
{
    return Entry(
        "System::release",
        [&] {
            SystemImpl* system = FindSystemOfKind(this, Kind::System);
            if (!system)
                return ERR_INVALID_HANDLE;
            // Not from inside the kit's callbacks: the call that made them
            // still uses the system when they return.
            if (ThisThread().held == system || system->delivering.load(std::memory_order_relaxed) > 0)
                return ERR_DSP_RUNNING;
            // Stopped before anything is freed, so the loader is not at work on sounds that
            // ReleaseObjects destroys.
            StopLoader(*system);
            // close takes outputLock and the API lock itself, so it is called before this function
            // takes the lock below.
            if (system->initialised.load(std::memory_order_relaxed))
                close();
            {
                // The scope ends before the system is deleted because the lock refers to it and
                // must be let go first. Objects are destroyed before the devices and SDL's audio
                // are given up.
                ApiLock lock(*system);
                ReleaseObjects(*system);
                FreeDevices(*system);
                StopSdlAudio(*system);
                KitFree(system->wavPath, MEMORY_NORMAL);
                system->wavPath = nullptr;
            }
            // Taken out of the table before deletion, so that later lookups of this handle fail
            // instead of finding freed memory.
            UnregisterSystem(system->slot);
            KitDelete(system);
            return OK;
        },
        this);
}

Result System::setOutput(OutputType output)
{
    return Entry(
        "System::setOutput",
        [&] {
            return WithSetup(this, [&](SystemImpl& system) {
                // Checks only that the type is known. What an output needs besides, such as the
                // clock of the lockstep ones, is checked at init, so the set-up calls can be made
                // in any order.
                if (!IsDeviceOutput(output) && !PseudoDriverName(output))
                    return ERR_UNSUPPORTED;
                system.outputType = output;
                return OK;
            });
        },
        this, output);
}

Result System::getOutput(OutputType* output)
{
    return Entry(
        "System::getOutput",
        [&] {
            return WithSystem(this, [&](SystemImpl& system, ApiLock&) {
                if (!output)
                    return ERR_INVALID_PARAM;
                *output = system.outputType;
                return OK;
            });
        },
        this);
}

Result System::getNumDrivers(int* numdrivers)
{
    return Entry(
        "System::getNumDrivers",
        [&] {
            return WithSystem(this, [&](SystemImpl& system, ApiLock&) {
                // The count can be 0 for the SDL outputs; getDriver then answers -1.
                if (!numdrivers)
                    return ERR_INVALID_PARAM;
                *numdrivers = DriverCount(system);
                return OK;
            });
        },
        this);
}

Result System::getDriverInfo(int id, char* name, int namelen, unsigned char* guid)
{
    return Entry(
        "System::getDriverInfo",
        [&] {
            return WithSystem(this, [&](SystemImpl& system, ApiLock&) {
                // DriverCount also makes sure the device list exists before it is indexed below.
                // namelen matters only when a name is wanted, and must then leave room for at
                // least the terminating zero.
                if (id < 0 || id >= DriverCount(system) || (name && namelen <= 0))
                    return ERR_INVALID_PARAM;
                const char* driverName = IsDeviceOutput(system.outputType) ? system.devices[std::uint32_t(id)].name
                                                                           : PseudoDriverName(system.outputType);
                if (name)
                    CopyDriverName(driverName, name, namelen);
                // Made from the full driver name, not from the copy that may have been cut, so it
                // does not depend on namelen.
                if (guid)
                    DriverId(driverName, guid);
                return OK;
            });
        },
        this, id, namelen);
}

Result System::getDriverCaps(int id, Caps* caps, int* controlpaneloutputrate, SpeakerMode* controlpanelspeakermode)
{
    return Entry(
        "System::getDriverCaps",
        [&] {
            return WithSystem(this, [&](SystemImpl& system, ApiLock&) {
                if (id < 0 || id >= DriverCount(system))
                    return ERR_INVALID_PARAM;
                // These defaults stand for the outputs without devices and whenever SDL cannot say
                // more.
                int rate = kDefaultSampleRate;
                SpeakerMode mode = SPEAKERMODE_STEREO;
                // What SDL knows of the device's own format (not every back
                // end says), when SDL's device of that index is the driver.
                SDL_AudioSpec spec = {};
                const char* sdlName = IsDeviceOutput(system.outputType) && system.sdlAudio
                                          ? system.sdl->SDL_GetAudioDeviceName(id, 0)
                                          : nullptr;
                // SDL's list may have changed since the kit's own was filled, which shifts its
                // indexes. If the device at index 0 has gone, another may now hold that index; the
                // names then differ and the defaults are reported instead of another device's
                // format.
                if (sdlName && std::strcmp(sdlName, system.devices[std::uint32_t(id)].name) == 0 &&
                    system.sdl->SDL_GetAudioDeviceSpec(id, 0, &spec) == 0)
                {
                    // A rate outside the range that setSoftwareFormat accepts is not reported, so
                    // callers can pass the answer on to it. Only one channel changes the mode: a
                    // device with six is still reported as stereo.
                    if (spec.freq >= kMinSampleRate && spec.freq <= kMaxSampleRate)
                        rate = spec.freq;
                    if (spec.channels == 1)
                        mode = SPEAKERMODE_MONO;
                }
                if (caps)
                    *caps = CAPS_NONE;
                if (controlpaneloutputrate)
                    *controlpaneloutputrate = rate;
                if (controlpanelspeakermode)
                    *controlpanelspeakermode = mode;
                return OK;
            });
        },
        this, id);
}

Result System::setDriver(int driver)
{
    return Entry(
        "System::setDriver",
        [&] {
            SystemImpl* system = FindSystemOfKind(this, Kind::System);
            if (!system)
                return ERR_INVALID_HANDLE;
            // The order of locks is outputLock first, then the API lock, as in close. A thread
            // that already holds the system would take them the other way round and could
            // deadlock, so it is refused before waiting.
            if (ThisThread().held == system)
                return ERR_DSP_RUNNING;
            std::lock_guard<std::mutex> output(system->outputLock);
            {
                ApiLock lock(*system);
                if (driver < 0 || driver >= DriverCount(*system))
                    return ERR_INVALID_PARAM;
                // Before init, and for the outputs without devices, the
                // choice is all there is.
                if (!system->initialised.load(std::memory_order_relaxed) || system->activeOutput != OUTPUTTYPE_SDL)
                {
                    // Needs no reopening: the number is kept for the next time an output is
                    // opened. An automatic choice counts as SDL here once init has settled on it,
                    // because activeOutput is compared.
                    system->driver.store(driver, std::memory_order_relaxed);
                    return OK;
                }
            }
            // Called with outputLock still held, so close cannot run at the same time, but with
            // the API lock released.
            return ReopenOutput(*system, driver);
        },
        this, driver);
}

Result System::getDriver(int* driver)
{
    return Entry(
        "System::getDriver",
        [&] {
            return WithSystem(this, [&](SystemImpl& system, ApiLock&) {
                if (!driver)
                    return ERR_INVALID_PARAM;
                *driver = DriverCount(system) > 0 ? system.driver.load(std::memory_order_relaxed) : -1;
                return OK;
            });
        },
        this);
}

Result System::setSpeakerMode(SpeakerMode speakermode)
{
    return Entry(
        "System::setSpeakerMode",
        [&] {
            return WithSetup(this, [&](SystemImpl& system) {
                // A mode without a channel count cannot be mixed for. The value passed to
                // getSoftwareFormat's callers is derived from this mode too, so the two cannot
                // disagree.
                if (SpeakerModeChannels(speakermode) == 0)
                    return ERR_UNSUPPORTED;
                system.speakerMode.store(speakermode, std::memory_order_relaxed);
                return OK;
            });
        },
        this, speakermode);
}

Result System::getSpeakerMode(SpeakerMode* speakermode)
{
    return Entry(
        "System::getSpeakerMode",
        [&] {
            // Takes no lock: the mode is a single atomic value, so callers on other threads do not
            // wait for the mixer.
            SystemImpl* system = FindSystemOfKind(this, Kind::System);
            if (!system)
                return ERR_INVALID_HANDLE;
            if (!speakermode)
                return ERR_INVALID_PARAM;
            *speakermode = SpeakerMode(system->speakerMode.load(std::memory_order_relaxed));
            return OK;
        },
        this);
}

Result System::setSoftwareFormat(int samplerate, SoundFormat format, int numoutputchannels, int maxinputchannels,
                                 Resampler resamplemethod)
{
    return Entry(
        "System::setSoftwareFormat",
        [&] {
            return WithSetup(this, [&](SystemImpl& system) {
                // numoutputchannels is only compared with the speaker mode, never stored: with
                // stereo set, 0 and 2 are accepted and 6 is refused. A caller who wants another
                // count must call setSpeakerMode first.
                const int speakerChannels = SpeakerModeChannels(system.speakerMode.load(std::memory_order_relaxed));
                if (samplerate < kMinSampleRate || samplerate > kMaxSampleRate)
                    return ERR_INVALID_PARAM;
                if (format != SOUND_FORMAT_PCM16 && format != SOUND_FORMAT_PCMFLOAT)
                    return ERR_INVALID_PARAM;
                if (numoutputchannels != 0 && numoutputchannels != speakerChannels)
                    return ERR_INVALID_PARAM;
                if (maxinputchannels < 1 || maxinputchannels > kMaxChannelCount)
                    return ERR_INVALID_PARAM;
                if (resamplemethod < RESAMPLER_NOINTERP || resamplemethod > RESAMPLER_SPLINE)
                    return ERR_INVALID_PARAM;
                // Reached only when all arguments have passed, so a refused call leaves the former
                // format whole.
                system.sampleRate.store(samplerate, std::memory_order_relaxed);
                system.format.store(format, std::memory_order_relaxed);
                system.maxInputChannels.store(maxinputchannels, std::memory_order_relaxed);
                system.resampler.store(resamplemethod, std::memory_order_relaxed);
                return OK;
            });
        },
        this, samplerate, format, numoutputchannels, maxinputchannels, resamplemethod);
}

Result System::getSoftwareFormat(int* samplerate, SoundFormat* format, int* numoutputchannels, int* maxinputchannels,
                                 Resampler* resamplemethod, int* bits)
{
    return Entry(
        "System::getSoftwareFormat",
        [&] {
            // Read without the lock: the mixer's callbacks ask for it.
            SystemImpl* system = FindSystemOfKind(this, Kind::System);
            if (!system)
                return ERR_INVALID_HANDLE;
            // Loaded once, so that the format and the bits given below always agree with each
            // other.
            const SoundFormat current = SoundFormat(system->format.load(std::memory_order_relaxed));
            if (samplerate)
                *samplerate = system->sampleRate.load(std::memory_order_relaxed);
            if (format)
                *format = current;
            if (numoutputchannels)
                *numoutputchannels = SpeakerModeChannels(system->speakerMode.load(std::memory_order_relaxed));
            if (maxinputchannels)
                *maxinputchannels = system->maxInputChannels.load(std::memory_order_relaxed);
            if (resamplemethod)
                *resamplemethod = Resampler(system->resampler.load(std::memory_order_relaxed));
            if (bits)
                *bits = current == SOUND_FORMAT_PCMFLOAT ? 32 : 16;
            return OK;
        },
        this);
}

Result System::setSoftwareChannels(int numsoftwarechannels)
{
    return Entry(
        "System::setSoftwareChannels",
        [&] {
            return WithSetup(this, [&](SystemImpl& system) {
                // Zero is allowed here, unlike the channel count of init, which must be at least
                // 1.
                if (numsoftwarechannels < 0 || numsoftwarechannels > kMaxChannels)
                    return ERR_INVALID_PARAM;
                system.softwareChannels.store(numsoftwarechannels, std::memory_order_relaxed);
                return OK;
            });
        },
        this, numsoftwarechannels);
}

Result System::getSoftwareChannels(int* numsoftwarechannels)
{
    return Entry(
        "System::getSoftwareChannels",
        [&] {
            SystemImpl* system = FindSystemOfKind(this, Kind::System);
            if (!system)
                return ERR_INVALID_HANDLE;
            if (!numsoftwarechannels)
                return ERR_INVALID_PARAM;
            *numsoftwarechannels = system->softwareChannels.load(std::memory_order_relaxed);
            return OK;
        },
        this);
}

Result System::setDSPBufferSize(unsigned int bufferlength, int numbuffers)
{
    return Entry(
        "System::setDSPBufferSize",
        [&] {
            return WithSetup(this, [&](SystemImpl& system) {
                // The length decides the size of the conversion buffer that AllocateRunning makes,
                // which is why it is limited and cannot change after init. Both values are checked
                // before either is stored.
                if (bufferlength == 0 || bufferlength > kMaxDSPBufferLength || numbuffers < 1 ||
                    numbuffers > kMaxDSPBufferCount)
                    return ERR_INVALID_PARAM;
                system.bufferLength.store(bufferlength, std::memory_order_relaxed);
                system.bufferCount.store(numbuffers, std::memory_order_relaxed);
                return OK;
            });
        },
        this, bufferlength, numbuffers);
}

Result System::getDSPBufferSize(unsigned int* bufferlength, int* numbuffers)
{
    return Entry(
        "System::getDSPBufferSize",
        [&] {
            SystemImpl* system = FindSystemOfKind(this, Kind::System);
            if (!system)
                return ERR_INVALID_HANDLE;
            if (bufferlength)
                *bufferlength = system->bufferLength.load(std::memory_order_relaxed);
            if (numbuffers)
                *numbuffers = system->bufferCount.load(std::memory_order_relaxed);
            return OK;
        },
        this);
}

Result System::setStreamBufferSize(unsigned int filebuffersize, TimeUnit filebuffersizetype)
{
    return Entry(
        "System::setStreamBufferSize",
        [&] {
            return WithSystem(this, [&](SystemImpl& system, ApiLock&) {
                // Allowed while running as well, unlike the DSP buffer. The number is kept with
                // its unit and not converted, since milliseconds or samples mean different byte
                // counts for different sounds.
                if (filebuffersize == 0 ||
                    (filebuffersizetype != TIMEUNIT_MS && filebuffersizetype != TIMEUNIT_PCM &&
                     filebuffersizetype != TIMEUNIT_PCMBYTES && filebuffersizetype != TIMEUNIT_RAWBYTES))
                    return ERR_INVALID_PARAM;
                system.streamBufferSize = filebuffersize;
                system.streamBufferUnit = filebuffersizetype;
                return OK;
            });
        },
        this, filebuffersize, filebuffersizetype);
}

Result System::getStreamBufferSize(unsigned int* filebuffersize, TimeUnit* filebuffersizetype)
{
    return Entry(
        "System::getStreamBufferSize",
        [&] {
            return WithSystem(this, [&](SystemImpl& system, ApiLock&) {
                if (filebuffersize)
                    *filebuffersize = system.streamBufferSize;
                if (filebuffersizetype)
                    *filebuffersizetype = system.streamBufferUnit;
                return OK;
            });
        },
        this);
}

Result System::setWavWriterPath(const char* path)
{
    return Entry(
        "System::setWavWriterPath",
        [&] {
            return WithSetup(this, [&](SystemImpl& system) {
                if (!path || !*path)
                    return ERR_INVALID_PARAM;
                const std::size_t length = std::strlen(path) + 1;
                char* copy = static_cast<char*>(KitAlloc(length, MEMORY_NORMAL));
                // The old path is freed only after the new copy exists, so running out of memory
                // leaves the former setting in place.
                if (!copy)
                    return ERR_MEMORY;
                std::memcpy(copy, path, length);
                KitFree(system.wavPath, MEMORY_NORMAL);
                system.wavPath = copy;
                return OK;
            });
        },
        this, path);
}

Result System::setFileSystem(FileOpenCallback useropen, FileCloseCallback userclose, FileReadCallback userread,
                             FileSeekCallback userseek, int blockalign)
{
    return Entry(
        "System::setFileSystem",
        [&] {
            return WithSystem(this, [&](SystemImpl& system, ApiLock&) {
                // A mixed set is refused: a handle from one open must not reach the read, seek or
                // close of another file system. Passing four nulls brings back the kit's own
                // reading.
                const bool all = useropen && userclose && userread && userseek;
                const bool none = !useropen && !userclose && !userread && !userseek;
                if ((!all && !none) || blockalign < -1)
                    return ERR_INVALID_PARAM;
                system.files = all ? FileCallbacks{useropen, userclose, userread, userseek} : OwnFileCallbacks();
                // -1 keeps the current alignment, while 0 sets none; FileWindowSource then treats
                // every byte as a valid start.
                if (blockalign >= 0)
                    system.blockAlign = blockalign;
                return OK;
            });
        },
        this, blockalign);
}

Result System::setLockstepClock(LockstepClockCallback clock, void* userdata)
{
    return Entry(
        "System::setLockstepClock",
        [&] {
            return WithSetup(this, [&](SystemImpl& system) {
                // A null clock is accepted here, and only init refuses it, and only for the
                // lockstep outputs. The clock and its user data change together under the lock.
                system.lockstepClock = clock;
                system.lockstepUser = userdata;
                return OK;
            });
        },
        this);
}

Result System::setThreadCallbacks(ThreadCallback onstart, ThreadCallback onexit, void* userdata)
{
    return Entry(
        "System::setThreadCallbacks",
        [&] {
            return WithSetup(this, [&](SystemImpl& system) {
                system.threadStart = onstart;
                system.threadExit = onexit;
                system.threadUser = userdata;
                return OK;
            });
        },
        this);
}

Result System::getVersion(unsigned int* version)
{
    return Entry(
        "System::getVersion",
        [&] {
            if (!FindSystemOfKind(this, Kind::System))
                return ERR_INVALID_HANDLE;
            if (!version)
                return ERR_INVALID_PARAM;
            *version = kVersion;
            return OK;
        },
        this);
}

Result System::init(int maxchannels, InitFlags flags, void* extradriverdata)
{
    return Entry(
        "System::init",
        [&] {
            return WithSetup(this, [&](SystemImpl& system) {
                // At least one channel is required because AllocateRunning starts the free list at
                // record 0.
                if (maxchannels < 1 || maxchannels > kMaxChannels)
                    return ERR_INVALID_PARAM;
                return InitLocked(system, maxchannels);
            });
        },
        this, maxchannels, flags);
}

Result System::close()
{
    return Entry(
        "System::close",
        [&] {
            SystemImpl* system = FindSystemOfKind(this, Kind::System);
            if (!system)
                return ERR_INVALID_HANDLE;
            // A thread inside the mixer would otherwise be tearing down the units and channels
            // that it is in the middle of using.
            if (ThisThread().held == system)
                return ERR_DSP_RUNNING;
            std::lock_guard<std::mutex> output(system->outputLock);
            if (!system->initialised.load(std::memory_order_relaxed))
                return ERR_UNINITIALIZED;
            // Done before the API lock is taken, since holding it could block a mixer that still
            // needs it to finish. Only outputLock is held, which keeps setDriver from reopening
            // the output meanwhile.
            StopOutput(*system);
            ApiLock lock(*system);
            // Cleared before the teardown, so calls that were waiting for the lock find the system
            // uninitialised instead of half taken apart. Sounds, groups other than the master and
            // user units stay until release.
            system->initialised.store(false, std::memory_order_release);
            CloseOutput(*system);
            TearDown(*system);
            return OK;
        },
        this);
}

Result System::update()
{
    return Entry(
        "System::update",
        [&] {
            SystemImpl* system = FindSystemOfKind(this, Kind::System);
            if (!system)
                return ERR_INVALID_HANDLE;
            {
                // Only a check, and the lock is let go again. Each step below takes it for itself,
                // because user callbacks run between them and must find it free.
                ApiLock lock(*system);
                if (lock.InMixer())
                    return ERR_DSP_RUNNING;
                if (!system->initialised.load(std::memory_order_relaxed))
                    return ERR_UNINITIALIZED;
            }
            FinishPendingOpens(*system);
            SystemCallback listChanged = nullptr;
            {
                ApiLock lock(*system);
                // The device list is looked at only for outputs that use one. The callback is
                // copied under the lock and called after it, so it may call getNumDrivers or
                // setDriver at once.
                if (IsDeviceOutput(system->outputType) && RefreshDevices(*system))
                    listChanged = system->systemCallback;
            }
            if (listChanged)
                listChanged(this, SYSTEMCALLBACKTYPE_DEVICELISTCHANGED, nullptr, nullptr);
            // Comes before the lockstep mix, so that those blocks already use the new distances.
            UpdateAttenuations(*system);
            Result result = OK;
            {
                ApiLock lock(*system);
                // Asked again because the callbacks above ran without the lock and may have closed
                // the system.
                if (LockstepPaced(system->activeOutput) && system->initialised.load())
                    result = LockstepMix(*system);
            }
            // Comes after the mix, so channels that end in this update's lockstep blocks get their
            // callbacks now and not one update later. Events are delivered even if the mix failed,
            // and its error is still returned.
            DeliverEvents(*system);
            return result;
        },
        this);
}

Result System::setCallback(SystemCallback callback)
{
    return Entry(
        "System::setCallback",
        [&] {
            return WithSystem(this, [&](SystemImpl& system, ApiLock&) {
                system.systemCallback = callback;
                return OK;
            });
        },
        this);
}

Result System::set3DRolloffCallback(RolloffCallback callback)
{
    return Entry(
        "System::set3DRolloffCallback",
        [&] {
            return WithSystem(this, [&](SystemImpl& system, ApiLock&) {
                // Null removes the callback, and update then leaves the attenuations alone.
                system.rolloff = callback;
                return OK;
            });
        },
        this);
}

Result System::set3DSettings(float dopplerscale, float distancefactor, float rolloffscale)
{
    return Entry(
        "System::set3DSettings",
        [&] {
            return WithSystem(this, [&](SystemImpl& system, ApiLock&) {
                // This check has to come first: a NaN compares false with everything and would
                // pass the range tests below. The two scales may be zero, but the distance factor
                // must be above it.
                if (!std::isfinite(dopplerscale) || !std::isfinite(distancefactor) || !std::isfinite(rolloffscale))
                    return ERR_INVALID_FLOAT;
                if (dopplerscale < 0.0f || distancefactor <= 0.0f || rolloffscale < 0.0f)
                    return ERR_INVALID_PARAM;
                system.dopplerScale = dopplerscale;
                system.distanceFactor = distancefactor;
                system.rolloffScale = rolloffscale;
                return OK;
            });
        },
        this, dopplerscale, distancefactor, rolloffscale);
}

Result System::get3DSettings(float* dopplerscale, float* distancefactor, float* rolloffscale)
{
    return Entry(
        "System::get3DSettings",
        [&] {
            return WithSystem(this, [&](SystemImpl& system, ApiLock&) {
                if (dopplerscale)
                    *dopplerscale = system.dopplerScale;
                if (distancefactor)
                    *distancefactor = system.distanceFactor;
                if (rolloffscale)
                    *rolloffscale = system.rolloffScale;
                return OK;
            });
        },
        this);
}

Result System::set3DListenerAttributes(int listener, const Vector* pos, const Vector* vel, const Vector* forward,
                                       const Vector* up)
{
    return Entry(
        "System::set3DListenerAttributes",
        [&] {
            return WithSystem(this, [&](SystemImpl& system, ApiLock&) {
                // There is a single listener, number 0.
                if (listener != 0)
                    return ERR_INVALID_PARAM;
                // All the vectors are checked before any is stored, so one bad value cannot leave
                // the listener half moved. A null vector keeps its former value.
                for (const Vector* v : {pos, vel, forward, up})
                    if (v && !FiniteVector(*v))
                        return ERR_INVALID_VECTOR;
                if (pos)
                    system.listener.pos = *pos;
                if (vel)
                    system.listener.vel = *vel;
                if (forward)
                    system.listener.forward = *forward;
                if (up)
                    system.listener.up = *up;
                return OK;
            });
        },
        this, listener, pos, vel, forward, up);
}

Result System::get3DListenerAttributes(int listener, Vector* pos, Vector* vel, Vector* forward, Vector* up)
{
    return Entry(
        "System::get3DListenerAttributes",
        [&] {
            return WithSystem(this, [&](SystemImpl& system, ApiLock&) {
                if (listener != 0)
                    return ERR_INVALID_PARAM;
                if (pos)
                    *pos = system.listener.pos;
                if (vel)
                    *vel = system.listener.vel;
                if (forward)
                    *forward = system.listener.forward;
                if (up)
                    *up = system.listener.up;
                return OK;
            });
        },
        this, listener);
}

Result System::getMasterChannelGroup(ChannelGroup** channelgroup)
{
    return Entry(
        "System::getMasterChannelGroup",
        [&] {
            return WithSystem(this, [&](SystemImpl& system, ApiLock&) {
                if (!channelgroup)
                    return ERR_INVALID_PARAM;
                // The master group exists only between init and close, and each init makes a new
                // one, so a handle fetched earlier should be fetched again after re-initialising.
                if (!system.master)
                    return ERR_UNINITIALIZED;
                *channelgroup = system.master->handle;
                return OK;
            });
        },
        this);
}

Result System::createChannelGroup(const char* name, ChannelGroup** channelgroup)
{
    return Entry(
        "System::createChannelGroup",
        [&] {
            return WithRunning(this, [&](SystemImpl& system) {
                if (!channelgroup)
                    return ERR_INVALID_PARAM;
                GroupImpl* group = nullptr;
                Result result = CreateGroup(system, name ? name : "", false, &group);
                if (result == OK)
                    result = AdoptGroup(system, *system.master, *group);
                // A group that was made but could not be put under the master is destroyed again;
                // group is still null if CreateGroup itself gave nothing back.
                if (result != OK)
                {
                    if (group)
                        DestroyGroup(system, *group);
                    return result;
                }
                *channelgroup = group->handle;
                return OK;
            });
        },
        this, name);
}

Result System::getChannelsPlaying(int* channels)
{
    return Entry(
        "System::getChannelsPlaying",
        [&] {
            return WithSystem(this, [&](SystemImpl& system, ApiLock&) {
                if (!channels)
                    return ERR_INVALID_PARAM;
                // Counted by walking the list of playing channels under the lock, so the cost
                // grows with their number.
                int count = 0;
                for (ChannelImpl* channel = system.firstPlaying; channel; channel = channel->next)
                    ++count;
                *channels = count;
                return OK;
            });
        },
        this);
}

Result System::getDSPClock(unsigned int* hi, unsigned int* lo)
{
    return Entry(
        "System::getDSPClock",
        [&] {
            // Never waits: read on any thread, the mixer's callbacks included.
            SystemImpl* system = FindSystemOfKind(this, Kind::System);
            if (!system)
                return ERR_INVALID_HANDLE;
            // A single 64-bit load gives both halves, so they belong to the same moment even while
            // the mixer moves the clock on. A clock of 4294968320 is given as hi 1 and lo 1024.
            const std::uint64_t clock = system->clock.load(std::memory_order_acquire);
            if (hi)
                *hi = static_cast<unsigned int>(clock >> 32);
            if (lo)
                *lo = static_cast<unsigned int>(clock);
            return OK;
        },
        this);
}

Result System::setUserData(void* userdata)
{
    return Entry(
        "System::setUserData",
        [&] {
            return WithSystem(this, [&](SystemImpl& system, ApiLock&) {
                system.userData = userdata;
                return OK;
            });
        },
        this);
}

Result System::getUserData(void** userdata)
{
    return Entry(
        "System::getUserData",
        [&] {
            return WithSystem(this, [&](SystemImpl& system, ApiLock&) {
                if (!userdata)
                    return ERR_INVALID_PARAM;
                *userdata = system.userData;
                return OK;
            });
        },
        this);
}
}  // namespace AudioKit
