// Channel instances, their parameter buffer and the kit's channel callback;
// the main-thread guard.
//
// Index: the guard; construction and destruction; the kit channel and the
// buffer's Apply; setters; getters; volume, pitch, pause, stop, the frame
// update; the callback; SoundChannel.

#include "Runtime/Audio/sound/SoundChannel.h"

#include <algorithm>
#include <utility>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioKitResult.h"
#include "Runtime/Audio/AudioManagerEntries.h"
#include "Runtime/Audio/AudioMessages.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/CurrentThread.h"

using namespace AudioKit;

namespace
{
// A kit call whose result the caller answers: reported (with its text) when
// it is not OK.
Result CheckedKitCall(Result result, int line, const char* call)
{
    // The result is reported and also handed back, so a setter can report a failure and return it
    // in one statement. An OK result passes through without a report.
    CheckAudioKitResult(result, __FILE__, line, call);
    return result;
}
// This must stay a macro: __LINE__ and #call are taken where it is used, so a report names the
// setter's own line and the text of the kit call rather than this helper's.
#define SOUND_CHANNEL_KIT_CALL(call) CheckedKitCall((call), __LINE__, #call)

// Gives the dirty bits of one delay type: the high and low bits together, moved left by the type's
// number, so type 2 is the pair moved two places. The two halves of a delay are therefore marked,
// sent and cleared as one.
std::uint16_t DelayBits(DelayType delaytype)
{
    // The clamp keeps the shift within 0 to kDelayTypeCount - 1 whatever value is cast to the
    // enum.
    const int type = std::clamp(int(delaytype), 0, kDelayTypeCount - 1);
    return std::uint16_t((kDirtyDelayHigh | kDirtyDelayLow) << type);
}
}  // namespace

// --- the guard -------------------------------------------------------------------------------------------

void AssertMainThread(const char* signature)
{
    // The instance state in this file is read and written without locks, so each entry point calls
    // this first. The caller's signature is passed in so that the message names the method that
    // was called from the wrong thread.
    if (CurrentThread::IsMainThread())
        return;
    ReportFatalAndAbort("", __LINE__, kModeError, AudioMessages::kMainThreadOnly, signature);
}

// --- construction and destruction ------------------------------------------------------------------------

SoundChannelInstance::SoundChannelInstance(const SoundHandle& handle, bool paused)
    : m_Buffer(), m_UserData(this), m_SoundHandle(handle), m_SoundNode(this), m_PendingNode(this), m_ManagerNode(this),
      m_Paused(paused), m_WeakShared(WeakPtr<SoundChannelInstance>::MakeSharedData(this, kMemAudio))
{
    // A new instance has no kit channel yet, so setters called now land in m_Buffer until
    // SetKitChannel. The weak shared record made in the initializer list points back at this
    // object, and every SoundChannel handle to it is built from that record.
    AssertMainThread("SoundChannelInstance::SoundChannelInstance(SoundHandle, bool)");
    // Without a sound manager the instance still works but stays out of the list of all channels.
    // The destructor unlinks its nodes either way.
    if (SoundManager* manager = GetSoundManager())
        manager->m_AllChannels.push_back(m_ManagerNode);
}

SoundChannelInstance::~SoundChannelInstance()
{
    // Order matters here: the owner is told first, while the weak record still leads to this
    // object, then the nodes are unlinked, then the record is cut, and the sound is let go last.
    AssertMainThread("SoundChannelInstance::~SoundChannelInstance()");
    // The owner pointer is cleared before the call, so anything the owner does in OnChannelEnded
    // finds this channel already without an owner, and the owner is not told twice. After Stop on
    // a pending channel it is already null and nothing is sent.
    if (AudioSourceEntry* owner = std::exchange(m_Owner, nullptr))
        owner->OnChannelEnded(SoundChannel(m_WeakShared));
    m_SoundNode.RemoveFromList();
    m_PendingNode.RemoveFromList();
    m_ManagerNode.RemoveFromList();
    // From here on, handles that still exist resolve to null instead of to freed memory. The
    // record itself may outlive the instance, which gives up just its own reference on the next
    // line.
    m_WeakShared->SetTarget(nullptr);
    m_WeakShared->Release();
    m_WeakShared = nullptr;
    m_SoundHandle.Release();
}

// --- the kit channel -------------------------------------------------------------------------------------

void SoundChannelInstance::SetKitChannel(Channel* kitchannel)
{
    // Moves the instance from buffering to driving a real channel. Passing null just drops the
    // pointer, and later setter calls are buffered again.
    AssertMainThread("void SoundChannelInstance::SetKitChannel(AudioKit::Channel *)");
    m_KitChannel = kitchannel;
    if (kitchannel == nullptr)
        return;
    // The user data goes in before the callback, because KitChannelCallback finds its instance
    // through it.
    AUDIOKIT_CHECK(kitchannel->setUserData(&m_UserData));
    AUDIOKIT_CHECK(kitchannel->setCallback(KitChannelCallback));
    // The channel's own frequency is read before the parameters are applied: UpdatePitch
    // multiplies by m_BaseFrequency, and it runs inside ApplyBufferedParameters just below.
    AUDIOKIT_CHECK(kitchannel->getFrequency(&m_BaseFrequency));
    ApplyBufferedParameters();
}

void SoundChannelInstance::ApplyBufferedParameters()
{
    AssertMainThread("void SoundChannelInstance::ApplyBufferedParameters()");
    if (m_KitChannel == nullptr)
        return;
    // Volume, pitch and pause have no dirty bits. They are worked out from the instance's members
    // and sent on every call, even when the buffer holds nothing new. Pause goes last, so a
    // channel that is to start unpaused does so with its other parameters already set.
    m_Buffer.Apply(m_KitChannel);
    UpdateVolume();
    UpdatePitch();
    UpdatePauseState();
    if (m_Owner != nullptr)
        m_Owner->RefreshEffectActivity();
}

void SoundChannelInstance::ParameterBuffer::Apply(Channel* channel)
{
    // kDirtyAny is a summary bit that Buffer sets along with any parameter bit, including those in
    // m_Dirty3D, so this one test covers both words.
    if ((m_Dirty & kDirtyAny) == 0)
        return;
    m_Dirty &= std::uint16_t(~kDirtyAny);
    // Tests and clears in one step: true when at least one of the bits was set, and all of them
    // are clear afterwards. With two bits passed, as for minimum and maximum distance, either one
    // triggers the single kit call that carries both.
    auto take = [](std::uint16_t& dirty, std::uint16_t bits) {
        const bool set = (dirty & bits) != 0;
        dirty &= std::uint16_t(~bits);
        return set;
    };
    if (take(m_Dirty, kDirtyMute))
        AUDIOKIT_CHECK(channel->setMute(mute));
    if (take(m_Dirty, kDirtyLoop))
        channel->setMode(loop ? LOOP_NORMAL : LOOP_OFF);
    if (take(m_Dirty, kDirtyPositionPCM))
        AUDIOKIT_CHECK(channel->setPosition(position_pcm, TIMEUNIT_PCM));
    if (take(m_Dirty3D, kDirty3DGroup))
        AUDIOKIT_CHECK(channel->setChannelGroup(group));
    if (take(m_Dirty, kDirtyPriority))
        AUDIOKIT_CHECK(channel->setPriority(priority));
    if (take(m_Dirty, kDirtyReverb))
        AUDIOKIT_CHECK(channel->setReverbProperties(&reverbproperties));
    // A buffered delay of type 0 (milliseconds) is never sent.
    if (take(m_Dirty, DelayBits(DELAYTYPE_DSPCLOCK_START)))
        AUDIOKIT_CHECK(channel->setDelay(DELAYTYPE_DSPCLOCK_START, delayhi[DELAYTYPE_DSPCLOCK_START],
                                         delaylo[DELAYTYPE_DSPCLOCK_START]));
    if (take(m_Dirty, DelayBits(DELAYTYPE_DSPCLOCK_END)))
        AUDIOKIT_CHECK(channel->setDelay(DELAYTYPE_DSPCLOCK_END, delayhi[DELAYTYPE_DSPCLOCK_END],
                                         delaylo[DELAYTYPE_DSPCLOCK_END]));
    if (take(m_Dirty, DelayBits(DELAYTYPE_DSPCLOCK_PAUSE)))
        AUDIOKIT_CHECK(channel->setDelay(DELAYTYPE_DSPCLOCK_PAUSE, delayhi[DELAYTYPE_DSPCLOCK_PAUSE],
                                         delaylo[DELAYTYPE_DSPCLOCK_PAUSE]));
    if (take(m_Dirty, kDirtyPan))
        AUDIOKIT_CHECK(channel->setPan(pan));
    // Position and velocity go together, when the position changed.
    if ((m_Dirty3D & kDirty3DPosition) != 0)
    {
        // One kit call carries both vectors, so both bits are cleared together. A velocity that
        // was not marked goes out with the value the buffer holds.
        take(m_Dirty3D, kDirty3DPosition | kDirty3DVelocity);
        AUDIOKIT_CHECK(channel->set3DAttributes(&pos, &vel));
    }
    if (take(m_Dirty3D, kDirty3DOrientation))
        AUDIOKIT_CHECK(channel->set3DConeOrientation(&orientation));
    if (take(m_Dirty3D, kDirty3DDopplerLevel))
        AUDIOKIT_CHECK(channel->set3DDopplerLevel(dopplerlevel));
    if (take(m_Dirty3D, kDirty3DMinDistance | kDirty3DMaxDistance))
        AUDIOKIT_CHECK(channel->set3DMinMaxDistance(minDist, maxDist));
    if (take(m_Dirty3D, kDirty3DPanLevel))
        AUDIOKIT_CHECK(channel->set3DPanLevel(panlevel));
    if (take(m_Dirty3D, kDirty3DSpread))
        AUDIOKIT_CHECK(channel->set3DSpread(spread));
}

// --- setters ---------------------------------------------------------------------------------------------

bool SoundChannelInstance::Buffer(std::uint16_t dirty3D, std::uint16_t dirty)
{
    // Decides for each setter whether its value waits or goes out. Example: setPan(0.5) without a
    // kit channel stores pan, sets kDirtyPan and kDirtyAny and returns true, so the setter answers
    // OK; SetKitChannel later makes Apply send 0.5. With a kit channel the result is false and the
    // setter calls the kit itself.
    if (m_KitChannel == nullptr)
    {
        m_Buffer.m_Dirty3D |= dirty3D;
        m_Buffer.m_Dirty |= std::uint16_t(dirty | kDirtyAny);
        return true;
    }
    // The setter is about to send a newer value, so a mark still waiting for the same parameter is
    // dropped. Otherwise a later Apply would send the parameter again.
    m_Buffer.m_Dirty3D &= std::uint16_t(~dirty3D);
    m_Buffer.m_Dirty &= std::uint16_t(~dirty);
    return false;
}

Result SoundChannelInstance::set3DAttributes(const Vector* pos, const Vector* vel)
{
    AssertMainThread("AudioKit::Result SoundChannelInstance::set3DAttributes(const AudioKit::Vector *, const "
                     "AudioKit::Vector *)");
    // A null pointer leaves the stored vector as it was, and its dirty bit is not set below, so
    // position and velocity can be given separately.
    if (pos != nullptr)
        m_Buffer.pos = *pos;
    if (vel != nullptr)
        m_Buffer.vel = *vel;
    const std::uint16_t bits =
        std::uint16_t((pos != nullptr ? kDirty3DPosition : 0) | (vel != nullptr ? kDirty3DVelocity : 0));
    if (Buffer(bits, 0))
        return OK;
    return SOUND_CHANNEL_KIT_CALL(m_KitChannel->set3DAttributes(pos, vel));
}

Result SoundChannelInstance::set3DConeOrientation(const Vector* orientation)
{
    AssertMainThread("AudioKit::Result SoundChannelInstance::set3DConeOrientation(AudioKit::Vector *)");
    // For null the buffer keeps its earlier orientation, and that is the one Apply sends if no kit
    // channel exists yet.
    if (orientation != nullptr)
        m_Buffer.orientation = *orientation;
    if (Buffer(kDirty3DOrientation, 0))
        return OK;
    return SOUND_CHANNEL_KIT_CALL(m_KitChannel->set3DConeOrientation(orientation));
}

Result SoundChannelInstance::set3DDopplerLevel(float dopplerlevel)
{
    AssertMainThread("AudioKit::Result SoundChannelInstance::set3DDopplerLevel(float)");
    m_Buffer.dopplerlevel = dopplerlevel;
    if (Buffer(kDirty3DDopplerLevel, 0))
        return OK;
    return SOUND_CHANNEL_KIT_CALL(m_KitChannel->set3DDopplerLevel(dopplerlevel));
}

Result SoundChannelInstance::set3DMinMaxDistance(float min, float max)
{
    AssertMainThread("AudioKit::Result SoundChannelInstance::set3DMinMaxDistance(float, float)");
    m_Buffer.minDist = min;
    m_Buffer.maxDist = max;
    if (Buffer(kDirty3DMinDistance | kDirty3DMaxDistance, 0))
        return OK;
    // The kit takes a range from 0 up; the buffer keeps what was given.
    const float minDist = min > 0.0f ? min : 0.0f;
    // The maximum is never below the corrected minimum: (-2, 5) is sent as (0, 5), and (10, 3) as
    // (10, 10).
    const float maxDist = minDist < max ? max : minDist;
    return SOUND_CHANNEL_KIT_CALL(m_KitChannel->set3DMinMaxDistance(minDist, maxDist));
}

Result SoundChannelInstance::set3DPanLevel(float level)
{
    AssertMainThread("AudioKit::Result SoundChannelInstance::set3DPanLevel(float)");
    m_Buffer.panlevel = level;
    if (Buffer(kDirty3DPanLevel, 0))
        return OK;
    // The buffer keeps the level as given; what is sent here is held to 0 to 1, so 1.4 goes out as
    // 1.0.
    const float panlevel = std::clamp(level, 0.0f, 1.0f);
    return SOUND_CHANNEL_KIT_CALL(m_KitChannel->set3DPanLevel(panlevel));
}

Result SoundChannelInstance::set3DSpread(float angle)
{
    AssertMainThread("AudioKit::Result SoundChannelInstance::set3DSpread(float)");
    m_Buffer.spread = angle;
    if (Buffer(kDirty3DSpread, 0))
        return OK;
    // Limited to a full circle in degrees: 400 is sent as 360, and -10 as 0.
    const float spread = std::clamp(angle, 0.0f, 360.0f);
    return SOUND_CHANNEL_KIT_CALL(m_KitChannel->set3DSpread(spread));
}

Result SoundChannelInstance::setChannelGroup(ChannelGroup* group)
{
    AssertMainThread("AudioKit::Result SoundChannelInstance::setChannelGroup(AudioKit::ChannelGroup *)");
    // The group pointer is stored, not owned. While the channel waits for a kit channel, the group
    // has to stay valid until Apply hands it over.
    m_Buffer.group = group;
    if (Buffer(kDirty3DGroup, 0))
        return OK;
    return SOUND_CHANNEL_KIT_CALL(m_KitChannel->setChannelGroup(group));
}

Result SoundChannelInstance::setDelay(DelayType delaytype, std::uint32_t delayhi, std::uint32_t delaylo)
{
    AssertMainThread("AudioKit::Result SoundChannelInstance::setDelay(AudioKit::DelayType, unsigned int, unsigned "
                     "int)");
    // The type indexes the delay arrays, so it is checked before anything is written; a bad type
    // changes nothing and is refused with or without a kit channel.
    if (delaytype < 0 || delaytype >= kDelayTypeCount)
        return ERR_INVALID_PARAM;
    m_Buffer.delayhi[delaytype] = delayhi;
    m_Buffer.delaylo[delaytype] = delaylo;
    if (Buffer(0, DelayBits(delaytype)))
        return OK;
    return SOUND_CHANNEL_KIT_CALL(m_KitChannel->setDelay(delaytype, delayhi, delaylo));
}

Result SoundChannelInstance::setMute(bool mute)
{
    AssertMainThread("AudioKit::Result SoundChannelInstance::setMute(bool)");
    m_Buffer.mute = mute;
    if (Buffer(0, kDirtyMute))
        return OK;
    return SOUND_CHANNEL_KIT_CALL(m_KitChannel->setMute(mute));
}

Result SoundChannelInstance::setPan(float pan)
{
    AssertMainThread("AudioKit::Result SoundChannelInstance::setPan(float)");
    m_Buffer.pan = pan;
    if (Buffer(0, kDirtyPan))
        return OK;
    return SOUND_CHANNEL_KIT_CALL(m_KitChannel->setPan(pan));
}

Result SoundChannelInstance::setPriority(int priority)
{
    AssertMainThread("AudioKit::Result SoundChannelInstance::setPriority(int)");
    m_Buffer.priority = priority;
    if (Buffer(0, kDirtyPriority))
        return OK;
    return SOUND_CHANNEL_KIT_CALL(m_KitChannel->setPriority(priority));
}

Result SoundChannelInstance::setReverbProperties(const ReverbChannelProperties* reverbproperties)
{
    AssertMainThread("AudioKit::Result SoundChannelInstance::setReverbProperties(const "
                     "AudioKit::ReverbChannelProperties *)");
    if (reverbproperties != nullptr)
        m_Buffer.reverbproperties = *reverbproperties;
    if (Buffer(0, kDirtyReverb))
        return OK;
    return SOUND_CHANNEL_KIT_CALL(m_KitChannel->setReverbProperties(reverbproperties));
}

Result SoundChannelInstance::SetPositionPCM(std::uint32_t position)
{
    AssertMainThread("AudioKit::Result SoundChannelInstance::SetPositionPCM(unsigned int)");
    m_Buffer.position_pcm = position;
    if (Buffer(0, kDirtyPositionPCM))
        return OK;
    // The raw result is kept rather than reported at once, because kKitNotReady is an expected
    // answer that leads to another try, not an error. Buffer has just cleared the position bit, so
    // setting it again is what makes Update repeat the seek.
    const Result result = m_KitChannel->setPosition(position, TIMEUNIT_PCM);
    if (result == kKitNotReady)
        // Sent again by Update until the kit takes it.
        m_Buffer.m_Dirty |= std::uint16_t(kDirtyAny | kDirtyPositionPCM);
    else if (result != OK)
        CheckAudioKitResult(result, __FILE__, __LINE__, "result");
    // The caller gets OK even when the kit refused the position; such a failure shows up in the
    // report alone.
    return OK;
}

Result SoundChannelInstance::SetLoop(bool loop)
{
    AssertMainThread("AudioKit::Result SoundChannelInstance::SetLoop(bool)");
    m_Buffer.loop = loop;
    if (Buffer(0, kDirtyLoop))
        return OK;
    return SOUND_CHANNEL_KIT_CALL(m_KitChannel->setMode(loop ? LOOP_NORMAL : LOOP_OFF));
}

// --- getters ---------------------------------------------------------------------------------------------

Result SoundChannelInstance::getDelay(DelayType delaytype, std::uint32_t* delayhi, std::uint32_t* delaylo)
{
    AssertMainThread("AudioKit::Result SoundChannelInstance::getDelay(AudioKit::DelayType, unsigned int *, "
                     "unsigned int *)");
    if (delaytype < 0 || delaytype >= kDelayTypeCount)
        return ERR_INVALID_PARAM;
    // Answered from the buffer, never from the kit. setDelay stores its values there in both
    // modes, so this gives the last delay set through this instance. Either pointer may be null
    // when that half is not wanted.
    if (delayhi != nullptr)
        *delayhi = m_Buffer.delayhi[delaytype];
    if (delaylo != nullptr)
        *delaylo = m_Buffer.delaylo[delaytype];
    return OK;
}

Result SoundChannelInstance::isPlaying(bool* playing)
{
    AssertMainThread("AudioKit::Result SoundChannelInstance::isPlaying(bool *)");
    // A channel still waiting for its kit channel counts as not playing, and this is an OK answer,
    // not an error.
    if (m_KitChannel == nullptr)
    {
        if (playing != nullptr)
            *playing = false;
        return OK;
    }
    return SOUND_CHANNEL_KIT_CALL(m_KitChannel->isPlaying(playing));
}

Result SoundChannelInstance::isVirtual(bool* isVirtual)
{
    AssertMainThread("AudioKit::Result SoundChannelInstance::isVirtual(bool *)");
    // With no kit channel nothing can be heard, so the instance reports itself as virtual.
    if (m_KitChannel == nullptr)
    {
        if (isVirtual != nullptr)
            *isVirtual = true;
        return OK;
    }
    return SOUND_CHANNEL_KIT_CALL(m_KitChannel->isVirtual(isVirtual));
}

Result SoundChannelInstance::get3DConeOrientation(Vector* orientation)
{
    AssertMainThread("AudioKit::Result SoundChannelInstance::get3DConeOrientation(AudioKit::Vector *)");
    // The buffered value is written first, so the caller has an answer without a kit channel; with
    // one, the kit's call is then given the same pointer to fill.
    if (orientation != nullptr)
        *orientation = m_Buffer.orientation;
    if (m_KitChannel == nullptr)
        return OK;
    return SOUND_CHANNEL_KIT_CALL(m_KitChannel->get3DConeOrientation(orientation));
}

Result SoundChannelInstance::getReverbProperties(ReverbChannelProperties* reverbproperties)
{
    AssertMainThread("AudioKit::Result SoundChannelInstance::getReverbProperties(AudioKit::ReverbChannelProperties "
                     "*)");
    if (reverbproperties != nullptr)
        *reverbproperties = m_Buffer.reverbproperties;
    if (m_KitChannel == nullptr)
        return OK;
    return SOUND_CHANNEL_KIT_CALL(m_KitChannel->getReverbProperties(reverbproperties));
}

// --- volume, pitch, pause, stop, the frame update -------------------------------------------------------

void SoundChannelInstance::UpdateVolume()
{
    AssertMainThread("void SoundChannelInstance::UpdateVolume()");
    if (m_KitChannel == nullptr)
        return;
    // The factors multiply: volume 0.5, factor 0.8 and fade 1.0 give 0.4, and a one-shot with
    // scale 0.5 then plays at 0.2. The product is rebuilt from the members each time, so repeated
    // updates do not add up.
    float mixVolume = m_Volume * m_VolumeFactor * m_FadeVolumeFactor;
    if ((m_Flags & kSoundChannelOneShot) != 0)
        mixVolume *= m_OneShotVolumeScale;
    AUDIOKIT_CHECK(m_KitChannel->setVolume(mixVolume));
}

void SoundChannelInstance::UpdatePitch()
{
    AssertMainThread("void SoundChannelInstance::UpdatePitch()");
    if (m_KitChannel == nullptr)
        return;
    // Scales the frequency the kit channel had when it was attached. With a base of 44100, pitch
    // 1.5 and Doppler 1.0 this sets 66150. Starting from the stored base rather than the current
    // frequency keeps repeated calls from compounding.
    AUDIOKIT_CHECK(m_KitChannel->setFrequency(m_Pitch * m_DopplerPitch * m_BaseFrequency));
}

void SoundChannelInstance::UpdatePauseState()
{
    AssertMainThread("void SoundChannelInstance::UpdatePauseState()");
    if (m_KitChannel == nullptr)
        return;
    const bool paused = m_Paused;
    AUDIOKIT_CHECK(m_KitChannel->setPaused(paused));
}

void SoundChannelInstance::Stop()
{
    AssertMainThread("void SoundChannelInstance::Stop()");
    // A pending channel may have no kit channel whose end callback would tell the owner, so the
    // owner is told here. Clearing m_Owner first keeps the destructor from telling it a second
    // time. The instance is not deleted in this branch, it is only marked as stopped.
    if (m_PendingNode.IsInList())
    {
        if (AudioSourceEntry* owner = std::exchange(m_Owner, nullptr))
            owner->OnChannelEnded(SoundChannel(m_WeakShared));
        m_StoppedWhilePending = true;
    }
    // The kit's stop delivers the end callback before it returns, and the
    // callback destroys this instance: nothing of it is touched afterwards.
    if (m_KitChannel != nullptr)
        AUDIOKIT_CHECK(m_KitChannel->stop());
}

void SoundChannelInstance::Update()
{
    AssertMainThread("void SoundChannelInstance::Update()");
    // Acts only on a position the kit was not ready to take; the other parameters are not resent
    // from here.
    if (m_KitChannel == nullptr || (m_Buffer.m_Dirty & kDirtyPositionPCM) == 0)
        return;
    // The bit is cleared on success alone, so a failed seek is tried again at the next Update.
    // Failures are not reported here, since a repeat every frame is the normal course while the
    // kit is not ready.
    if (m_KitChannel->setPosition(m_Buffer.position_pcm, TIMEUNIT_PCM) == OK)
        m_Buffer.m_Dirty &= std::uint16_t(~kDirtyPositionPCM);
}

// --- the callback ----------------------------------------------------------------------------------------

Result SoundChannelInstance::KitChannelCallback(Channel* kitchannel, ChannelCallbackType type, void* /*commanddata1*/,
                                                void* /*commanddata2*/)
{
    AssertMainThread("static AudioKit::Result SoundChannelInstance::KitChannelCallback(AudioKit::Channel *, "
                     "AudioKit::ChannelCallbackType, void *, void *)");
    void* userData = nullptr;
    // Without its user data the callback cannot tell which instance is meant, so it leaves
    // everything as it is. The kit is answered OK on every path of this function.
    if (!AUDIOKIT_CHECK(kitchannel->getUserData((void**)&userData)))
        return OK;
    SoundChannelInstance* instance = SoundUserDataGeneric<SoundChannelInstance>::OwnerOf(userData);
    if (instance == nullptr)
        return OK;
    // Going virtual or becoming real again does not end the channel: the owner just re-evaluates
    // its effects and the instance lives on.
    if (type == CHANNELCALLBACKTYPE_VIRTUALVOICE)
    {
        if (instance->m_Owner != nullptr)
            instance->m_Owner->RefreshEffectActivity();
        return OK;
    }
    if (type != CHANNELCALLBACKTYPE_END)
        return OK;
    if (instance->m_Owner != nullptr)
        instance->m_Owner->RefreshEffectActivity();
    // The kit channel's link to the instance is cut before the instance is deleted, so a later
    // callback on this kit channel cannot reach freed memory.
    AUDIOKIT_CHECK(kitchannel->setUserData(NULL));
    // A stream opens anew for the next play: its clip lets go of the sound
    // when it still holds exactly this one.
    if (const SoundHandle::Instance* sound = instance->m_SoundHandle.GetInstance())
        if ((sound->m_Mode & CREATESTREAM) != 0 && sound->m_Resource.m_Size != 0)
            if (SampleClip* clip = sound->m_Clip.Get())
                if (clip->GetSound() == instance->m_SoundHandle)
                    clip->GetSound().Release();
    // Cleared before the delete because the destructor calls the owner's OnChannelEnded with a
    // handle to this instance. Anything asked through that handle is then answered without the
    // ended kit channel, for example isPlaying gives false.
    instance->m_KitChannel = nullptr;
    // The destructor also releases m_SoundHandle, so the comparison with the clip's sound has to
    // come before this line. Nothing may use the instance after it, which includes Stop, whose kit
    // call can lead here.
    OMBRA_DELETE(instance, kMemAudio);
    return OK;
}

// --- SoundChannel ----------------------------------------------------------------------------------------

SoundChannel SoundChannel::Create(const SoundHandle& handle, bool paused)
{
    AssertMainThread("static SoundChannel SoundChannel::Create(SoundHandle, bool)");
    // The returned handle is weak: dropping it does not destroy the instance, which is freed in
    // the end callback once a kit channel has played it out.
    SoundChannelInstance* instance = OMBRA_NEW(SoundChannelInstance, kMemAudio)(handle, paused);
    return SoundChannel(instance->m_WeakShared);
}

SoundChannelInstance* SoundChannel::operator->() const
{
    AssertMainThread("SoundChannelInstance *SoundChannel::operator->() const");
    // Gives null once the instance is gone, because its destructor clears the weak record's
    // target. A channel can end between two uses, or inside a call to Stop, so callers have to
    // check the handle again before each use.
    return m_Weak.Get();
}
