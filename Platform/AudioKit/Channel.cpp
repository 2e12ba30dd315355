// Channels: playing sounds and DSP units, stopping, parameters, 3-D
// attributes and the records' life cycle.

#include <cmath>

#include <samplerate.h>

#include "Platform/AudioKit/AudioKitInternal.h"
#include "Platform/AudioKit/SoundFiles.h"

namespace AudioKit
{
using namespace Internal;

namespace Internal
{
// Appends at the tail, so the list runs in the order the plays started. The channel must not be in
// the list already, since its old neighbours would keep pointing at it.
void LinkPlaying(SystemImpl& system, ChannelImpl& channel)
{
    channel.prev = system.lastPlaying;
    channel.next = nullptr;
    if (system.lastPlaying)
        system.lastPlaying->next = &channel;
    else
        system.firstPlaying = &channel;
    system.lastPlaying = &channel;
}

// Joins the two neighbours, or moves the list's head or tail where there is no neighbour. Call it
// once per link: a record that is already unlinked has two null pointers, so a second call would
// set both head and tail to null and lose every other playing channel.
void UnlinkPlaying(SystemImpl& system, ChannelImpl& channel)
{
    if (channel.prev)
        channel.prev->next = channel.next;
    else
        system.firstPlaying = channel.next;
    if (channel.next)
        channel.next->prev = channel.prev;
    else
        system.lastPlaying = channel.prev;
    channel.prev = channel.next = nullptr;
}

// Returns a record to the free list. It must be unlinked from the playing list first, because the
// reset below wipes prev and next without mending the neighbours. The decoder goes before the
// reset too, while the record still holds its pointer.
void FreeChannel(SystemImpl& system, ChannelImpl& channel)
{
    // The resampler stays with the record for its next play.
    DropDecoder(channel);
    SRC_STATE_tag* resampler = channel.resampler;
    const int resamplerChannels = channel.resamplerChannels;
    const int resamplerType = channel.resamplerType;
    // The free list links records by index, so the pointer becomes its offset in the channel
    // array: the sixth record gives 5.
    const int index = int(&channel - system.channels);
    // Everything not saved above goes back to its default here, including callback, user data,
    // group and sound, so nothing of this play leaks into the next.
    channel = ChannelImpl();
    channel.resampler = resampler;
    channel.resamplerChannels = resamplerChannels;
    channel.resamplerType = resamplerType;
    // Pushed at the head, so the record freed last is the first one StartChannel takes.
    channel.nextFree = system.channelFreeHead;
    system.channelFreeHead = index;
}

// Ends a play without calling the user's callback and without freeing the record. The channel
// leaves the playing list at once, but its record stays in state Ended, off the free list, while
// the queued END event waits.
void EndChannel(SystemImpl& system, ChannelImpl& channel)
{
    UnlinkPlaying(system, channel);
    channel.state = ChannelState::Ended;
    // Queued with room reserved by the last update; should the queue be full
    // and refuse to grow, the next update finds the ended record anyway.
    system.events.PushBack(ChannelEvent{ChannelHandle(system, channel), CHANNELCALLBACKTYPE_END, nullptr});
}

// Works in three steps: mark the channel under the lock, call its callback with the lock released,
// then take the lock again and free the record. The callback may therefore call back into the kit.
Result StopChannel(SystemImpl& system, Channel* handle)
{
    ChannelCallback callback = nullptr;
    {
        ApiLock lock(system);
        if (lock.InMixer())
            return ERR_DSP_RUNNING;
        ChannelImpl* channel = FindChannel(system, handle);
        if (!channel)
            return ERR_INVALID_HANDLE;
        // A callback that stops its own channel again lands here and gets OK. Without this test it
        // would be called again from inside itself, without end.
        if (channel->state == ChannelState::Stopping)
            return OK;
        // An Ended channel was already unlinked by EndChannel, and unlinking it twice would damage
        // the list.
        if (channel->state == ChannelState::Playing)
            UnlinkPlaying(system, *channel);
        // The record is not yet on the free list, so no new play can take it while the callback
        // runs.
        channel->state = ChannelState::Stopping;
        // Copied under the lock, because the record may change once the lock is gone.
        callback = channel->callback;
    }
    if (callback)
    {
        // The counter is above zero for as long as the callback runs. Relaxed order is enough for
        // the count itself, but it publishes no other data.
        system.delivering.fetch_add(1, std::memory_order_relaxed);
        callback(handle, CHANNELCALLBACKTYPE_END, nullptr, nullptr);
        system.delivering.fetch_sub(1, std::memory_order_relaxed);
    }
    ApiLock lock(system);
    // Looked up afresh, since the pointer found earlier may be out of date after the unlocked
    // callback. If the handle no longer resolves, there is nothing left to free and the stop still
    // counts as done.
    if (ChannelImpl* channel = FindChannel(system, handle))
        FreeChannel(system, *channel);
    return OK;
}

// Asks the user's rolloff callback for the channel's gain at its present distance. The inputs are
// copied under the lock, the callback runs without it, and the result is stored under a second
// lock.
void RefreshAttenuation(SystemImpl& system, Channel* handle)
{
    RolloffCallback rolloff = nullptr;
    float distance = 0.0f;
    {
        ApiLock lock(system);
        ChannelImpl* channel = FindChannel(system, handle);
        // Without a rolloff callback, or for a channel that is not 3-D, the stored attenuation
        // stays as it was.
        if (!channel || !system.rolloff || !(channel->mode & MODE_3D))
            return;
        rolloff = system.rolloff;
        // Computed in double, because squaring a large finite float such as 1e20 would overflow a
        // float. Offsets of 3, 4 and 0 give a distance of 5.
        const double dx = double(channel->pos.x) - system.listener.pos.x;
        const double dy = double(channel->pos.y) - system.listener.pos.y;
        const double dz = double(channel->pos.z) - system.listener.pos.z;
        distance = float(std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    float attenuation = rolloff(handle, distance);
    // This must come before the clamp: both comparisons are false for NaN, so the clamp would let
    // it through. A value that is not finite counts as full level.
    if (!std::isfinite(attenuation))
        attenuation = 1.0f;
    // Limits the callback's answer to 0 to 1: 1.7 becomes 1 and -0.2 becomes 0.
    attenuation = attenuation < 0.0f ? 0.0f : attenuation > 1.0f ? 1.0f : attenuation;
    ApiLock lock(system);
    // The channel may have gone while the callback ran, in which case the result is dropped.
    if (ChannelImpl* channel = FindChannel(system, handle))
    {
        channel->attenuation = attenuation;
        // Tells setPaused that this channel needs no attenuation of its own before its first
        // block.
        channel->attenuationKnown = true;
    }
}
}  // namespace Internal

namespace
{
// The common path of the setters and getters: find the system from the handle, lock it, find the
// channel, then run f while the lock is held. Unlike WithPlay and StopChannel it does not refuse
// calls from inside the mixer. A user callback that must run unlocked therefore cannot be called
// from f.
template <class F>
Result WithChannel(const Channel* handle, F&& f)
{
    // The system has to be found first, because the lock belongs to it.
    SystemImpl* system = FindSystemOfKind(handle, Kind::Channel);
    if (!system)
        return ERR_INVALID_HANDLE;
    ApiLock lock(*system);
    ChannelImpl* channel = FindChannel(*system, handle);
    if (!channel)
        return ERR_INVALID_HANDLE;
    return f(*system, *channel);
}

// A free record set up for a new play, linked last among the playing
// channels; null when every record is in use.
ChannelImpl* StartChannel(SystemImpl& system, bool paused)
{
    if (system.channelFreeHead < 0)
        return nullptr;
    ChannelImpl& channel = system.channels[system.channelFreeHead];
    // The head moves on to the next free record before nextFree is overwritten below.
    system.channelFreeHead = channel.nextFree;
    channel.nextFree = -1;
    // Each play gets a generation of its own, set before the callers make a handle to the record.
    channel.generation = NextGeneration();
    channel.state = ChannelState::Playing;
    // Counts up by one per play, so a lower number means an earlier start.
    channel.startSerial = system.nextStartSerial++;
    // Every play begins in the master group; setChannelGroup can move it later.
    channel.group = system.master;
    channel.paused = paused;
    // The record may still hold the resampler of an earlier play, which FreeChannel keeps, so its
    // old history must not run on into this sound.
    channel.resamplerFresh = true;
    LinkPlaying(system, channel);
    return &channel;
}

// Starting a play: refused before init, inside the mixer, and for channel
// indices other than CHANNEL_FREE.
template <class F>
Result WithPlay(const System* handle, int channelid, F&& f)
{
    SystemImpl* system = FindSystemOfKind(handle, Kind::System);
    if (!system)
        return ERR_INVALID_HANDLE;
    // Held until f returns, so the checks made here and in f still hold when the channel is
    // started.
    ApiLock lock(*system);
    if (lock.InMixer())
        return ERR_DSP_RUNNING;
    if (!system->initialised.load(std::memory_order_relaxed))
        return ERR_UNINITIALIZED;
    if (channelid != CHANNEL_FREE)
        return ERR_INVALID_PARAM;
    return f(*system);
}

// Joins the two halves of a 64-bit clock value: hi 1 and lo 2 give 4294967298.
std::uint64_t DelayValue(unsigned int hi, unsigned int lo)
{
    // The cast must come before the shift, since shifting a 32-bit value by 32 is undefined.
    return (std::uint64_t(hi) << 32) | lo;
}
}  // namespace

// Does everything that can fail before it changes any channel: check the sound, check for a free
// record, make the decoder. Only then does it end an older play of a stream and start the new one.
Result System::playSound(int channelid, Sound* sound, bool paused, Channel** channel)
{
    // The public methods here pass Entry their name, their body and their arguments. Out
    // parameters such as channel are left out of that argument list.
    return Entry(
        "System::playSound",
        [&] {
            return WithPlay(this, channelid, [&](SystemImpl& system) {
                SoundImpl* played = FindSound(system, sound);
                if (!played)
                    return ERR_INVALID_HANDLE;
                if (played->openState == OPENSTATE_LOADING)
                    return ERR_NOT_READY;
                // Reports the result kept from the failed opening, not a general error.
                if (played->openState == OPENSTATE_ERROR)
                    return played->openResult;
                if (played->storage == SoundStorage::Container)
                    return ERR_BAD_COMMAND;
                // Tested before the decoder is made, because a decoder without a channel would
                // have no owner. The lock stays held, so StartChannel below is sure to find a
                // record and its result needs no null check.
                if (system.channelFreeHead < 0)
                    return ERR_CHANNEL_ALLOC;
                // Compressed samples and streams are decoded by the channel.
                Decoder* decoder = nullptr;
                // A sound stored as Sample needs no decoder, and its channel keeps a null one.
                if (played->storage != SoundStorage::Sample)
                {
                    // Made before the older play is ended, so a failure here leaves a stream that
                    // is already playing untouched.
                    const Result made = CreateChannelDecoder(system, *played, &decoder);
                    if (made != OK)
                        return made;
                }
                // A stream plays on one channel: the one that played it ends.
                if (played->storage == SoundStorage::Stream)
                    for (ChannelImpl* other = system.firstPlaying; other; other = other->next)
                        if (other->sound == played)
                        {
                            // EndChannel does not put the old record back on the free list, so
                            // restarting a stream needs a second free record. Unlinking also
                            // clears other->next, so the loop must not go on from here; one match
                            // is enough, as each new play ends the one before.
                            EndChannel(system, *other);
                            break;
                        }
                ChannelImpl* started = StartChannel(system, paused);
                // From here the record owns the decoder, and FreeChannel drops it.
                started->decoder = decoder;
                started->sound = played;
                // The channel works on its own copy of the mode, so Channel::setMode changes this
                // play and not the sound.
                started->mode = played->mode;
                // Starts at the sound's own rate, which is its normal speed until setFrequency
                // changes it.
                started->frequency = float(played->rate);
                // The caller may pass null when it does not need to control the play.
                if (channel)
                    *channel = ChannelHandle(system, *started);
                return OK;
            });
        },
        this, channelid, sound, paused);
}

// Plays a DSP unit in place of a sound. The channel's sound stays null, which is how setPosition,
// getPosition and getCurrentSound tell the two kinds apart.
Result System::playDSP(int channelid, DSP* dsp, bool paused, Channel** channel)
{
    return Entry(
        "System::playDSP",
        [&] {
            return WithPlay(this, channelid, [&](SystemImpl& system) {
                DspImpl* unit = FindDsp(system, dsp);
                if (!unit)
                    return ERR_INVALID_HANDLE;
                // Units that the system made for its own use cannot be played as a source.
                if (unit->role != DspRole::User)
                    return ERR_BAD_COMMAND;
                // Nothing has been made yet that would need undoing, so the null result can serve
                // as the test for a free record.
                ChannelImpl* started = StartChannel(system, paused);
                if (!started)
                    return ERR_CHANNEL_ALLOC;
                started->dsp = unit;
                // A unit has no rate of its own, so the channel takes the system's output rate.
                started->frequency = float(system.sampleRate.load(std::memory_order_relaxed));
                if (channel)
                    *channel = ChannelHandle(system, *started);
                return OK;
            });
        },
        this, channelid, dsp, paused);
}

Result Channel::stop()
{
    return Entry(
        "Channel::stop",
        [&] {
            SystemImpl* system = FindSystemOfKind(this, Kind::Channel);
            if (!system)
                return ERR_INVALID_HANDLE;
            // Does not go through WithChannel, which would hold the lock while the END callback
            // runs.
            return StopChannel(*system, this);
        },
        this);
}

// The handle is checked before the out pointer, as in the getters below that test it inside
// WithChannel: a dead handle with a null pointer gives ERR_INVALID_HANDLE.
Result Channel::getSystemObject(System** system)
{
    return Entry(
        "Channel::getSystemObject",
        [&] {
            return WithChannel(this, [&](SystemImpl& owner, ChannelImpl&) {
                if (!system)
                    return ERR_INVALID_PARAM;
                *system = owner.handle;
                return OK;
            });
        },
        this);
}

Result Channel::setPaused(bool paused)
{
    return Entry(
        "Channel::setPaused",
        [&] {
            SystemImpl* owner = FindSystemOfKind(this, Kind::Channel);
            bool firstHeard = false;
            const Result result = WithChannel(this, [&](SystemImpl& system, ChannelImpl& channel) {
                // Must be read before paused is overwritten below. It is true only when a paused
                // 3-D channel is released, no attenuation has been worked out for it yet and a
                // rolloff callback is set.
                firstHeard = channel.paused && !paused && (channel.mode & MODE_3D) && !channel.attenuationKnown &&
                             system.rolloff;
                channel.paused = paused;
                return OK;
            });
            // A 3-D channel heard for the first time gets its attenuation
            // before its first block, not only at the next update (never from
            // inside the mixer: the rolloff callback runs on the caller's side).
            if (result == OK && firstHeard && !(ThisThread().held == owner && ThisThread().mixing))
                RefreshAttenuation(*owner, this);
            return result;
        },
        this, paused);
}

Result Channel::getPaused(bool* paused)
{
    return Entry(
        "Channel::getPaused",
        [&] {
            return WithChannel(this, [&](SystemImpl&, ChannelImpl& channel) {
                if (!paused)
                    return ERR_INVALID_PARAM;
                *paused = channel.paused;
                return OK;
            });
        },
        this);
}

// A value that is not finite is refused before the handle is looked at. Other values are clamped,
// not refused, so 1.5 is stored as 1 and still returns OK.
Result Channel::setVolume(float volume)
{
    return Entry(
        "Channel::setVolume",
        [&] {
            if (!std::isfinite(volume))
                return ERR_INVALID_FLOAT;
            return WithChannel(this, [&](SystemImpl&, ChannelImpl& channel) {
                channel.volume = volume < 0.0f ? 0.0f : volume > 1.0f ? 1.0f : volume;
                return OK;
            });
        },
        this, volume);
}

Result Channel::getVolume(float* volume)
{
    return Entry(
        "Channel::getVolume",
        [&] {
            return WithChannel(this, [&](SystemImpl&, ChannelImpl& channel) {
                if (!volume)
                    return ERR_INVALID_PARAM;
                *volume = channel.volume;
                return OK;
            });
        },
        this);
}

Result Channel::setFrequency(float frequency)
{
    return Entry(
        "Channel::setFrequency",
        [&] {
            if (!std::isfinite(frequency))
                return ERR_INVALID_FLOAT;
            return WithChannel(this, [&](SystemImpl&, ChannelImpl& channel) {
                // Any finite value is stored as it is, without a clamp, zero and negative ones
                // included.
                channel.frequency = frequency;
                return OK;
            });
        },
        this, frequency);
}

Result Channel::getFrequency(float* frequency)
{
    return Entry(
        "Channel::getFrequency",
        [&] {
            return WithChannel(this, [&](SystemImpl&, ChannelImpl& channel) {
                if (!frequency)
                    return ERR_INVALID_PARAM;
                *frequency = channel.frequency;
                return OK;
            });
        },
        this);
}

Result Channel::setPan(float pan)
{
    return Entry(
        "Channel::setPan",
        [&] {
            if (!std::isfinite(pan))
                return ERR_INVALID_FLOAT;
            return WithChannel(this, [&](SystemImpl&, ChannelImpl& channel) {
                // Clamped to -1 (left) to 1 (right), so -3 is stored as -1.
                channel.pan = pan < -1.0f ? -1.0f : pan > 1.0f ? 1.0f : pan;
                // Both pairs of gains are worked out here, once per change, so they must always be
                // set together with pan. Writing pan alone would leave the old gains in force.
                PanGains(channel.pan, channel.panLeft, channel.panRight);
                BalanceGains(channel.pan, channel.balanceLeft, channel.balanceRight);
                return OK;
            });
        },
        this, pan);
}

Result Channel::getPan(float* pan)
{
    return Entry(
        "Channel::getPan",
        [&] {
            return WithChannel(this, [&](SystemImpl&, ChannelImpl& channel) {
                if (!pan)
                    return ERR_INVALID_PARAM;
                *pan = channel.pan;
                return OK;
            });
        },
        this);
}

Result Channel::setMute(bool mute)
{
    return Entry(
        "Channel::setMute",
        [&] {
            return WithChannel(this, [&](SystemImpl&, ChannelImpl& channel) {
                // Kept apart from the volume, so unmuting brings back the level set before.
                channel.mute = mute;
                return OK;
            });
        },
        this, mute);
}

Result Channel::getMute(bool* mute)
{
    return Entry(
        "Channel::getMute",
        [&] {
            return WithChannel(this, [&](SystemImpl&, ChannelImpl& channel) {
                if (!mute)
                    return ERR_INVALID_PARAM;
                *mute = channel.mute;
                return OK;
            });
        },
        this);
}

Result Channel::setPriority(int priority)
{
    return Entry(
        "Channel::setPriority",
        [&] {
            // Both ends are allowed: 0 and 256 pass, -1 and 257 are refused.
            if (priority < 0 || priority > 256)
                return ERR_INVALID_PARAM;
            return WithChannel(this, [&](SystemImpl&, ChannelImpl& channel) {
                channel.priority = priority;
                return OK;
            });
        },
        this, priority);
}

Result Channel::getPriority(int* priority)
{
    return Entry(
        "Channel::getPriority",
        [&] {
            return WithChannel(this, [&](SystemImpl&, ChannelImpl& channel) {
                if (!priority)
                    return ERR_INVALID_PARAM;
                *priority = channel.priority;
                return OK;
            });
        },
        this);
}

// Moves the play position. For a sound, the position is turned into frames first and checked
// against its length; for a DSP unit it is handed to the unit's own callback.
Result Channel::setPosition(unsigned int position, TimeUnit postype)
{
    return Entry(
        "Channel::setPosition",
        [&] {
            return WithChannel(this, [&](SystemImpl&, ChannelImpl& channel) {
                if (channel.dsp)
                {
                    // A unit has no sound whose rate or sample size could convert other time
                    // units.
                    if (postype != TIMEUNIT_PCM)
                        return ERR_INVALID_PARAM;
                    // Stored before the unit is asked, so the new position stays even if its
                    // callback returns an error. That callback runs with the lock held.
                    channel.position = position;
                    return channel.dsp->setPosition ? channel.dsp->setPosition(&channel.dsp->state, position) : OK;
                }
                if (!channel.sound)
                    return ERR_INVALID_HANDLE;
                const SoundImpl& sound = *channel.sound;
                std::uint64_t frames = 0;
                switch (postype)
                {
                case TIMEUNIT_PCM: frames = position; break;
                // Multiplied in 64 bits before dividing, so the product does not overflow: 1500 ms
                // at 44100 Hz is 66150000 / 1000 = frame 66150.
                case TIMEUNIT_MS: frames = std::uint64_t(position) * std::uint64_t(sound.rate) / 1000; break;
                // Rounds down to a whole frame. With two channels of 2 bytes a frame is 4 bytes,
                // so byte 10 lands on frame 2.
                case TIMEUNIT_PCMBYTES: frames = position / std::uint64_t(sound.channels * sound.bytesPerSample); break;
                default: return ERR_INVALID_PARAM;
                }
                // The length itself is already outside: a sound of 1000 frames takes positions 0
                // to 999, and an empty sound takes none.
                if (frames >= sound.frames)
                    return ERR_INVALID_POSITION;
                channel.position = frames;
                // The old place between two frames, the end-of-data mark and the resampler's
                // history all belong to the former position. Each is reset, so that the sound goes
                // on cleanly from exactly this frame.
                channel.fraction = 0.0;
                channel.exhausted = false;
                channel.resamplerFresh = true;
                return OK;
            });
        },
        this, position, postype);
}

// The reverse of setPosition's conversions, also rounding down, so a value need not come back
// unchanged: 1 ms at 44100 Hz is stored as frame 44, which reads back as 44000 / 44100 = 0 ms.
Result Channel::getPosition(unsigned int* position, TimeUnit postype)
{
    return Entry(
        "Channel::getPosition",
        [&] {
            return WithChannel(this, [&](SystemImpl&, ChannelImpl& channel) {
                if (!position)
                    return ERR_INVALID_PARAM;
                std::uint64_t value = channel.position;
                if (channel.sound)
                {
                    const SoundImpl& sound = *channel.sound;
                    switch (postype)
                    {
                    case TIMEUNIT_PCM: break;
                    case TIMEUNIT_MS: value = value * 1000 / std::uint64_t(sound.rate); break;
                    case TIMEUNIT_PCMBYTES: value *= std::uint64_t(sound.channels * sound.bytesPerSample); break;
                    default: return ERR_INVALID_PARAM;
                    }
                }
                else if (postype != TIMEUNIT_PCM)
                {
                    return ERR_INVALID_PARAM;
                }
                *position = static_cast<unsigned int>(value);
                return OK;
            });
        },
        this, postype);
}

Result Channel::setChannelGroup(ChannelGroup* channelgroup)
{
    return Entry(
        "Channel::setChannelGroup",
        [&] {
            return WithChannel(this, [&](SystemImpl& system, ChannelImpl& channel) {
                // Null means the master group, so a channel can leave a group without the caller
                // knowing the master's handle.
                GroupImpl* group = channelgroup ? FindGroup(system, channelgroup) : system.master;
                if (!group)
                    return ERR_INVALID_HANDLE;
                channel.group = group;
                return OK;
            });
        },
        this, channelgroup);
}

Result Channel::getChannelGroup(ChannelGroup** channelgroup)
{
    return Entry(
        "Channel::getChannelGroup",
        [&] {
            return WithChannel(this, [&](SystemImpl&, ChannelImpl& channel) {
                if (!channelgroup)
                    return ERR_INVALID_PARAM;
                *channelgroup = channel.group ? channel.group->handle : nullptr;
                return OK;
            });
        },
        this);
}

Result Channel::setDelay(DelayType delaytype, unsigned int delayhi, unsigned int delaylo)
{
    return Entry(
        "Channel::setDelay",
        [&] {
            // The type also serves as the index into delayHi and delayLo below, so this test keeps
            // the writes inside those arrays.
            if (delaytype < DELAYTYPE_END_MS || delaytype > DELAYTYPE_DSPCLOCK_PAUSE)
                return ERR_INVALID_PARAM;
            // Clock values from 2^63 on are refused: no clock reaches them, and
            // the mixer's frame arithmetic stays in range.
            if (delaytype != DELAYTYPE_END_MS && DelayValue(delayhi, delaylo) >= (std::uint64_t(1) << 63))
                return ERR_INVALID_PARAM;
            return WithChannel(this, [&](SystemImpl&, ChannelImpl& channel) {
                // The halves are stored as given. For DELAYTYPE_END_MS neither was checked above,
                // as the limit applies to clock values alone.
                channel.delayHi[delaytype] = delayhi;
                channel.delayLo[delaytype] = delaylo;
                // A new pause time must be able to fire again, even if an earlier one already did
                // on this play.
                if (delaytype == DELAYTYPE_DSPCLOCK_PAUSE)
                    channel.pauseDelayFired = false;
                return OK;
            });
        },
        this, delaytype, delayhi, delaylo);
}

// Either pointer may be null when the caller wants one half only, so null is no error here as it
// is in most getters.
Result Channel::getDelay(DelayType delaytype, unsigned int* delayhi, unsigned int* delaylo)
{
    return Entry(
        "Channel::getDelay",
        [&] {
            if (delaytype < DELAYTYPE_END_MS || delaytype > DELAYTYPE_DSPCLOCK_PAUSE)
                return ERR_INVALID_PARAM;
            return WithChannel(this, [&](SystemImpl&, ChannelImpl& channel) {
                if (delayhi)
                    *delayhi = channel.delayHi[delaytype];
                if (delaylo)
                    *delaylo = channel.delayLo[delaytype];
                return OK;
            });
        },
        this, delaytype);
}

// Changes only the flags that are named. The loop pair and the 2-D/3-D pair each act as a switch,
// while other flags are added. LOOP_NORMAL on a 3-D channel with LOOP_OFF gives a 3-D channel with
// LOOP_NORMAL.
Result Channel::setMode(Mode mode)
{
    return Entry(
        "Channel::setMode",
        [&] {
            // The two flags of a pair exclude each other, so naming both is refused before
            // anything is changed.
            if ((mode & LOOP_OFF) && (mode & LOOP_NORMAL))
                return ERR_INVALID_PARAM;
            if ((mode & MODE_2D) && (mode & MODE_3D))
                return ERR_INVALID_PARAM;
            return WithChannel(this, [&](SystemImpl&, ChannelImpl& channel) {
                Mode next = channel.mode;
                // Both bits are cleared before the new one is set, or the channel would end up
                // with the two of them. If mode names neither, the present choice stays.
                if (mode & (LOOP_OFF | LOOP_NORMAL))
                    next = (next & ~(LOOP_OFF | LOOP_NORMAL)) | (mode & (LOOP_OFF | LOOP_NORMAL));
                if (mode & (MODE_2D | MODE_3D))
                    next = (next & ~(MODE_2D | MODE_3D)) | (mode & (MODE_2D | MODE_3D));
                // These flags can be added here but not taken away, since a missing bit leaves the
                // old one set.
                next |= mode & ~(LOOP_OFF | LOOP_NORMAL | MODE_2D | MODE_3D);
                channel.mode = next;
                return OK;
            });
        },
        this, mode);
}

Result Channel::getMode(Mode* mode)
{
    return Entry(
        "Channel::getMode",
        [&] {
            return WithChannel(this, [&](SystemImpl&, ChannelImpl& channel) {
                if (!mode)
                    return ERR_INVALID_PARAM;
                *mode = channel.mode;
                return OK;
            });
        },
        this);
}

// A paused channel still counts as playing, because pausing leaves the state alone. Ended and
// Stopping both give false, so the END callback of a stop already sees false.
Result Channel::isPlaying(bool* isplaying)
{
    return Entry(
        "Channel::isPlaying",
        [&] {
            return WithChannel(this, [&](SystemImpl&, ChannelImpl& channel) {
                if (!isplaying)
                    return ERR_INVALID_PARAM;
                *isplaying = channel.state == ChannelState::Playing;
                return OK;
            });
        },
        this);
}

Result Channel::isVirtual(bool* isvirtual)
{
    return Entry(
        "Channel::isVirtual",
        [&] {
            return WithChannel(this, [&](SystemImpl&, ChannelImpl& channel) {
                if (!isvirtual)
                    return ERR_INVALID_PARAM;
                *isvirtual = channel.isVirtual;
                return OK;
            });
        },
        this);
}

Result Channel::getCurrentSound(Sound** sound)
{
    return Entry(
        "Channel::getCurrentSound",
        [&] {
            return WithChannel(this, [&](SystemImpl&, ChannelImpl& channel) {
                if (!sound)
                    return ERR_INVALID_PARAM;
                *sound = channel.sound ? channel.sound->handle : nullptr;
                return OK;
            });
        },
        this);
}

Result Channel::getCurrentDSP(DSP** dsp)
{
    return Entry(
        "Channel::getCurrentDSP",
        [&] {
            return WithChannel(this, [&](SystemImpl&, ChannelImpl& channel) {
                if (!dsp)
                    return ERR_INVALID_PARAM;
                *dsp = channel.dsp ? channel.dsp->handle : nullptr;
                return OK;
            });
        },
        this);
}

Result Channel::setCallback(ChannelCallback callback)
{
    return Entry(
        "Channel::setCallback",
        [&] {
            return WithChannel(this, [&](SystemImpl&, ChannelImpl& channel) {
                // Null removes the callback. StopChannel takes its own copy, so a change made
                // after that does not affect the stop under way.
                channel.callback = callback;
                return OK;
            });
        },
        this);
}

Result Channel::setUserData(void* userdata)
{
    return Entry(
        "Channel::setUserData",
        [&] {
            return WithChannel(this, [&](SystemImpl&, ChannelImpl& channel) {
                // The pointer is kept and handed back without being used here. It lasts for this
                // play only, as FreeChannel resets it.
                channel.userData = userdata;
                return OK;
            });
        },
        this);
}

Result Channel::getUserData(void** userdata)
{
    return Entry(
        "Channel::getUserData",
        [&] {
            return WithChannel(this, [&](SystemImpl&, ChannelImpl& channel) {
                if (!userdata)
                    return ERR_INVALID_PARAM;
                *userdata = channel.userData;
                return OK;
            });
        },
        this);
}

// Both vectors are checked before either is stored, so a bad velocity does not leave a new
// position behind. A null pointer keeps the present value.
Result Channel::set3DAttributes(const Vector* pos, const Vector* vel)
{
    return Entry(
        "Channel::set3DAttributes",
        [&] {
            if ((pos && !FiniteVector(*pos)) || (vel && !FiniteVector(*vel)))
                return ERR_INVALID_VECTOR;
            return WithChannel(this, [&](SystemImpl&, ChannelImpl& channel) {
                if (pos)
                    channel.pos = *pos;
                if (vel)
                    channel.vel = *vel;
                return OK;
            });
        },
        this, pos, vel);
}

Result Channel::get3DAttributes(Vector* pos, Vector* vel)
{
    return Entry(
        "Channel::get3DAttributes",
        [&] {
            return WithChannel(this, [&](SystemImpl&, ChannelImpl& channel) {
                if (pos)
                    *pos = channel.pos;
                if (vel)
                    *vel = channel.vel;
                return OK;
            });
        },
        this);
}

Result Channel::set3DMinMaxDistance(float mindistance, float maxdistance)
{
    return Entry(
        "Channel::set3DMinMaxDistance",
        [&] {
            if (!std::isfinite(mindistance) || !std::isfinite(maxdistance))
                return ERR_INVALID_FLOAT;
            // The two may be equal, and 0 is allowed. The test compares the new pair with each
            // other, so both are always set in one call.
            if (mindistance < 0.0f || maxdistance < mindistance)
                return ERR_INVALID_PARAM;
            return WithChannel(this, [&](SystemImpl&, ChannelImpl& channel) {
                channel.minDistance = mindistance;
                channel.maxDistance = maxdistance;
                return OK;
            });
        },
        this, mindistance, maxdistance);
}

Result Channel::get3DMinMaxDistance(float* mindistance, float* maxdistance)
{
    return Entry(
        "Channel::get3DMinMaxDistance",
        [&] {
            return WithChannel(this, [&](SystemImpl&, ChannelImpl& channel) {
                if (mindistance)
                    *mindistance = channel.minDistance;
                if (maxdistance)
                    *maxdistance = channel.maxDistance;
                return OK;
            });
        },
        this);
}

Result Channel::set3DConeOrientation(const Vector* orientation)
{
    return Entry(
        "Channel::set3DConeOrientation",
        [&] {
            if (!orientation)
                return ERR_INVALID_PARAM;
            if (!FiniteVector(*orientation))
                return ERR_INVALID_VECTOR;
            return WithChannel(this, [&](SystemImpl&, ChannelImpl& channel) {
                // Stored as given, without scaling it to unit length.
                channel.cone = *orientation;
                return OK;
            });
        },
        this, orientation);
}

Result Channel::get3DConeOrientation(Vector* orientation)
{
    return Entry(
        "Channel::get3DConeOrientation",
        [&] {
            return WithChannel(this, [&](SystemImpl&, ChannelImpl& channel) {
                if (!orientation)
                    return ERR_INVALID_PARAM;
                *orientation = channel.cone;
                return OK;
            });
        },
        this);
}

namespace
{
// Setters of one bounded float of a channel.
template <class Store>
Result SetBounded(const Channel* handle, float value, float low, float high, Store&& store)
{
    // NaN needs this test of its own: it compares false against both bounds, so the range check
    // would let it pass.
    if (!std::isfinite(value))
        return ERR_INVALID_FLOAT;
    // Both bounds are allowed, and a value outside is refused, not clamped as in setVolume: a
    // spread of 360 is stored, while 360.5 leaves the old one in place.
    if (value < low || value > high)
        return ERR_INVALID_PARAM;
    return WithChannel(handle, [&](SystemImpl&, ChannelImpl& channel) {
        // store must return a reference to the channel's field, since its result is assigned to.
        store(channel) = value;
        return OK;
    });
}

// The reading side of SetBounded: load returns the field's value, which is copied out under the
// lock.
template <class Load>
Result GetFloat(const Channel* handle, float* value, Load&& load)
{
    return WithChannel(handle, [&](SystemImpl&, ChannelImpl& channel) {
        if (!value)
            return ERR_INVALID_PARAM;
        *value = load(channel);
        return OK;
    });
}
}  // namespace

// The lambda names float& as its return type because a plain lambda would return a copy, which
// SetBounded could not assign to.
Result Channel::set3DDopplerLevel(float level)
{
    return Entry(
        "Channel::set3DDopplerLevel",
        [&] { return SetBounded(this, level, 0.0f, 5.0f, [](ChannelImpl& c) -> float& { return c.dopplerLevel; }); },
        this, level);
}

Result Channel::get3DDopplerLevel(float* level)
{
    return Entry(
        "Channel::get3DDopplerLevel",
        [&] { return GetFloat(this, level, [](ChannelImpl& c) { return c.dopplerLevel; }); }, this);
}

Result Channel::set3DPanLevel(float level)
{
    return Entry(
        "Channel::set3DPanLevel",
        [&] { return SetBounded(this, level, 0.0f, 1.0f, [](ChannelImpl& c) -> float& { return c.panLevel; }); }, this,
        level);
}

Result Channel::get3DPanLevel(float* level)
{
    return Entry(
        "Channel::get3DPanLevel", [&] { return GetFloat(this, level, [](ChannelImpl& c) { return c.panLevel; }); },
        this);
}

Result Channel::set3DSpread(float angle)
{
    return Entry(
        "Channel::set3DSpread",
        [&] { return SetBounded(this, angle, 0.0f, 360.0f, [](ChannelImpl& c) -> float& { return c.spread; }); }, this,
        angle);
}

Result Channel::get3DSpread(float* angle)
{
    return Entry(
        "Channel::get3DSpread", [&] { return GetFloat(this, angle, [](ChannelImpl& c) { return c.spread; }); }, this);
}

// The arguments for Entry are evaluated before the body gets to test prop, so the last one needs a
// null check of its own.
Result Channel::setReverbProperties(const ReverbChannelProperties* prop)
{
    return Entry(
        "Channel::setReverbProperties",
        [&] {
            if (!prop)
                return ERR_INVALID_PARAM;
            return WithChannel(this, [&](SystemImpl&, ChannelImpl& channel) {
                // The whole structure is copied, so the caller's need not outlive the call. Its
                // values are not checked here.
                channel.reverb = *prop;
                return OK;
            });
        },
        this, prop ? prop->Room : 0);
}

Result Channel::getReverbProperties(ReverbChannelProperties* prop)
{
    return Entry(
        "Channel::getReverbProperties",
        [&] {
            return WithChannel(this, [&](SystemImpl&, ChannelImpl& channel) {
                if (!prop)
                    return ERR_INVALID_PARAM;
                *prop = channel.reverb;
                return OK;
            });
        },
        this);
}
}  // namespace AudioKit
