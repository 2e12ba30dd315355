// The audio source's spatial update (position and velocity, spatial blend,
// spread and pan from the distance curves, the reverb send, the Doppler
// pitch, the volume), its distance attenuation in the three rolloff modes,
// and the kit's rolloff callback.

#include <algorithm>
#include <cmath>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/CoreServices/Math/FloatMath.h"
#include "Runtime/Player/Time/TimeManager.h"

using namespace AudioKit;

namespace
{
// Distance units a sound travels in a second.
constexpr float kSpeedOfSound = 340.0f;
constexpr float kSmallestDopplerFactor = 1e-6f;
constexpr float kSmallestDistance = 1e-6f;
// Room send levels in millibels.
constexpr int kRoomSendOff = -10000;
constexpr int kRoomSendMaximum = 1000;
constexpr float kReverbMixBoostEnd = 1.1f;

// The listener that sources measure against: the manager's first one.
struct ListenerView
{
    bool present = false;
    Vector3f position = Vector3f::zero;
    Vector3f velocity = Vector3f::zero;
};

ListenerView FirstListener()
{
    ListenerView view;
    const AudioManager* manager = GetAudioManagerPtr();
    const AudioListenerEntry* listener = manager != nullptr ? manager->GetFirstListener() : nullptr;
    if (listener == nullptr)
        return view;
    view.present = true;
    view.position = listener->GetListenerPosition();
    view.velocity = listener->GetListenerVelocity();
    return view;
}

// A distance curve at distance d: its only key's value, or the curve at
// d / MaxDistance.
float CurveValue(AnimationCurve& curve, float distance, float maxDistance)
{
    if (maxDistance > 0.0f && curve.GetKeyCount() != 1)
        return curve.Evaluate(distance / maxDistance);
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
}

Vector SourceKitVector(const Vector3f& v)
{
    return Vector{v.x, v.y, v.z};
}

float InverseDeltaTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetInvDeltaTime() : 1.0f;
}
}  // namespace

// --- the spatial update ----------------------------------------------------------------------------

void AudioSource::UpdateSpatialAll()
{
    // The velocity is taken once for the pass: every channel sees the same
    // movement since the last pass.
    const Vector3f position = GetWorldPosition();
    const Vector3f velocity = (position - m_LastPosition) * InverseDeltaTime();
    // Each channel update ends with the volume of every channel (n² pushes
    // for n channels); no update ends a channel, so the list stays as it is.
    for (ListNode<OneShot>* node = m_OneShots.first(); node != nullptr; node = m_OneShots.next(node))
        if (SoundChannelInstance* instance = node->GetData()->channel.GetInstance())
            UpdateSpatial(*instance, position, velocity, true);
    for (ListNode<VideoAudioOutput>* node = m_VideoOutputs.first(); node != nullptr; node = m_VideoOutputs.next(node))
        if (SoundChannelInstance* instance = node->GetData()->channel.GetInstance())
            UpdateSpatial(*instance, position, velocity, true);
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
        UpdateSpatial(*instance, position, velocity, true);
    m_LastPosition = position;
}

void AudioSource::UpdateSpatial(const SoundChannel& channel)
{
    SoundChannelInstance* instance = channel.GetInstance();
    if (instance == nullptr)
        return;
    const Vector3f position = GetWorldPosition();
    UpdateSpatial(*instance, position, (position - m_LastPosition) * InverseDeltaTime(), true);
    m_LastPosition = position;
}

void AudioSource::UpdateSpatial(SoundChannelInstance& channel, const Vector3f& position, const Vector3f& velocity,
                                bool pushVolumeToAll)
{
    // A kit channel that is gone already (its end not yet delivered).
    bool playing = false;
    if (channel.m_KitChannel != nullptr && channel.m_KitChannel->isPlaying(&playing) == ERR_INVALID_HANDLE)
        return;

    const Vector kitPosition = SourceKitVector(position);
    const Vector kitVelocity = SourceKitVector(velocity);
    channel.set3DAttributes(&kitPosition, &kitVelocity);

    const ListenerView listener = FirstListener();
    const float distance = listener.present ? Magnitude(position - listener.position) : 0.0f;

    const float spatialBlendLevel = std::clamp(CurveValue(panLevelCustomCurve, distance, MaxDistance), 0.0f, 1.0f);
    const float spread = std::clamp(CurveValue(spreadCustomCurve, distance, MaxDistance), 0.0f, 1.0f);
    const float stereoPan = std::clamp(Pan2D, -1.0f, 1.0f);
    channel.set3DPanLevel(spatialBlendLevel);
    channel.set3DSpread(spread * 360.0f);
    channel.setPan(stereoPan);

    ReverbChannelProperties props{};
    channel.getReverbProperties(&props);
    props.Room =
        BypassReverbZones ? kRoomSendOff : RoomSendLevel(CurveValue(reverbZoneMixCustomCurve, distance, MaxDistance));
    channel.setReverbProperties(&props);

    float doppler = 1.0f;
    if (listener.present && spatialBlendLevel > 0.0f && DopplerLevel > 0.0f)
    {
        const Vector3f toSource = position - listener.position;
        const float length = Magnitude(toSource);
        const AudioManager* manager = GetAudioManagerPtr();
        const float k = (manager != nullptr ? manager->m_DopplerFactor : 1.0f) * DopplerLevel;
        const float receding = length > 0.0f ? Dot(velocity - listener.velocity, toSource) / length : 0.0f;
        const float factor = std::max((kSpeedOfSound - k * receding) / kSpeedOfSound, kSmallestDopplerFactor);
        doppler = 1.0f - spatialBlendLevel + spatialBlendLevel * factor;
    }
    channel.m_DopplerPitch = doppler;
    channel.UpdatePitch();

    if (pushVolumeToAll)
        SetVolume(m_Volume);
    else
    {
        channel.m_Volume = m_Volume;
        channel.UpdateVolume();
    }
}

int AudioSource::RoomSendLevel(float mix)
{
    if (mix > kReverbMixBoostEnd)
        return kRoomSendMaximum;
    if (mix > 1.0f)
        return int((mix - 1.0f) * 10000.0f);
    if (mix > 0.0f)
        return int(std::log10(mix) * 2000.0f);
    return kRoomSendOff;
}

// --- attenuation -----------------------------------------------------------------------------------

float AudioSource::GetAttenuation() const
{
    const ListenerView listener = FirstListener();
    const float distance = listener.present ? Magnitude(GetWorldPosition() - listener.position) : 0.0f;
    return Rolloff(distance);
}

float AudioSource::Rolloff(float distance) const
{
    float gain = 1.0f;
    switch (rolloffMode)
    {
    case kRolloffLogarithmic: {
        const AudioManager* manager = GetAudioManagerPtr();
        const float scale = manager != nullptr ? manager->m_RolloffScale : 1.0f;
        if (scale != 1.0f && distance > MinDistance)
            distance = MinDistance + scale * (distance - MinDistance);
        gain = MinDistance / std::max(distance, kSmallestDistance);
        break;
    }
    case kRolloffLinear: {
        const float range = MaxDistance - MinDistance;
        gain = range <= 0.0f ? 1.0f : (MaxDistance - distance) / range;
        break;
    }
    case kRolloffCustom:
        // Read without a cache: other threads may ask at the same time.
        gain = MaxDistance <= 0.0f ? 1.0f : rolloffCustomCurve.EvaluateWithoutCache(distance / MaxDistance);
        break;
    default: break;
    }
    return std::clamp(gain, 0.0f, 1.0f);
}

float AudioSource::KitRolloffCallback(Channel* channel, float /*distance*/)
{
    void* userData = nullptr;
    if (channel == nullptr || channel->getUserData(&userData) != OK || userData == nullptr)
        return 1.0f;
    const SoundChannelInstance* instance = SoundUserDataGeneric<SoundChannelInstance>::OwnerOf(userData);
    if (instance == nullptr || instance->m_Owner == nullptr)
        return 1.0f;
    return instance->m_Owner->GetAttenuation();
}
