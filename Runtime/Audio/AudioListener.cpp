/*
 * Feeds a transform's motion to the kit's listener and hooks script filters into the effect mix.
 * DoUpdate derives the velocity from m_LastPosition, which AddToManager sets beforehand.
 * ApplyFilters runs on joining, after a component is added to the game object, and again when the
 * audio manager has restarted the kit. ReleaseFilters is its counterpart, which the manager calls
 * while it closes the kit.
 */
#include "Runtime/Audio/AudioListener.h"

#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioKitResult.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioMessages.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifiers.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Scripting/Components/QuarnBehaviour.h"

OMBRA_BIND_OBJECT_CLASS(AudioListener, &AudioListener::InitializeClass, nullptr, nullptr);

namespace
{
constexpr Vector3f kForward(0.0f, 0.0f, 1.0f);
constexpr Vector3f kUp(0.0f, 1.0f, 0.0f);

void OnDidAddComponent(Object* receiver, int, MessageData*)
{
    // The cast holds because InitializeClass registers this callback for the AudioListener type.
    static_cast<AudioListener*>(receiver)->ApplyFilters();
}

AudioKit::Vector KitVector(const Vector3f& v)
{
    return AudioKit::Vector{v.x, v.y, v.z};
}

Transform* TransformOf(const Ombra::Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
}

// The script component at `index` of the game object, or null.
QuarnBehaviour* ScriptAt(const GameObject& gameObject, int index)
{
    Ombra::Component& component = gameObject.GetComponentAtIndex(index);
    return component.Is<QuarnBehaviour>() ? static_cast<QuarnBehaviour*>(&component) : nullptr;
}
}  // namespace

AudioListener::AudioListener(MemoryLabel label, ObjectCreationMode mode) : AudioBehaviour(label, mode) {}

void AudioListener::InitializeClass()
{
    // A message without a valid id (negative) is not registered.
    if (kOnDidAddComponent.messageId >= 0)
        GetMessageHandler().RegisterMessageCallback(*TypeOf<AudioListener>(), kOnDidAddComponent, &OnDidAddComponent,
                                                    GetBuiltinType(BuiltinType::Component));
}

Vector3f AudioListener::NormalizeDirection(const Vector3f& direction)
{
    return NormalizeSafe(direction, Vector3f::zero);
}

// --- manager membership ----------------------------------------------------------------------

void AudioListener::AddToManager()
{
    // Has to come before DoUpdate. Otherwise a listener enabled at x = 100 with a last position of
    // 0 would report 6000 units per second in its first update at 60 frames per second.
    if (Transform* transform = TransformOf(*this))
        m_LastPosition = transform->GetPosition();
    if (AudioManager* manager = GetAudioManagerPtr())
    {
        // Removing first keeps a second call from listing the listener twice, and makes it the
        // latest one added.
        manager->RemoveListener(*this);
        manager->AddListener(*this);
    }
    ApplyFilters();
    DoUpdate();
}

void AudioListener::RemoveFromManager()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveListener(*this);
}

Vector3f AudioListener::GetListenerPosition() const
{
    const Transform* transform = TransformOf(*this);
    return transform != nullptr ? transform->GetPosition() : m_LastPosition;
}

// --- per frame ---------------------------------------------------------------------------------

void AudioListener::Update()
{
    DoUpdate();
}

void AudioListener::DoUpdate()
{
    Transform* transform = TransformOf(*this);
    if (transform == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    m_ListenerMatrix = transform->GetWorldToLocalMatrix();
    const TimeManager* time = GetTimeManagerPtr();
    // Turns the distance moved into units per second: 0.5 units with an inverse delta of 50 give
    // 25. Without a time manager the factor is 1, so the velocity is the distance moved since the
    // last update.
    const float inverseDelta = time != nullptr ? time->GetInvDeltaTime() : 1.0f;
    m_Velocity = (position - m_LastPosition) * inverseDelta;
    const Vector3f forward = NormalizeDirection(transform->TransformDirection(kForward));
    const Vector3f up = NormalizeDirection(transform->TransformDirection(kUp));

    AudioManager* manager = GetAudioManagerPtr();
    if (manager != nullptr && manager->GetAudioKitSystem() != nullptr)
    {
        const AudioKit::Vector kitPosition = KitVector(position);
        const AudioKit::Vector kitVelocity = KitVector(m_Velocity);
        const AudioKit::Vector kitForward = KitVector(forward);
        const AudioKit::Vector kitUp = KitVector(up);
        AUDIOKIT_CHECK(
            manager->GetAudioKitSystem()->set3DListenerAttributes(0, &kitPosition, &kitVelocity, &kitForward, &kitUp));
    }
    // Stored last, as the velocity above needs the old value, and stored without a kit too, so
    // that no distance piles up into one large velocity once the kit runs.
    m_LastPosition = position;
}

// --- script filters ----------------------------------------------------------------------------

void AudioListener::ApplyFilters()
{
    GameObject* gameObject = GetGameObjectPtr();
    AudioManager* manager = GetAudioManagerPtr();
    if (gameObject == nullptr || manager == nullptr)
        return;
    for (int index = 0; index < gameObject->GetComponentCount(); ++index)
    {
        QuarnBehaviour* script = ScriptAt(*gameObject, index);
        // Null covers both a component that is not a script and a script for which no unit could
        // be had.
        AudioKit::DSP* dsp = script != nullptr ? script->GetOrCreateAudioFilterDSP() : nullptr;
        if (dsp == nullptr)
            continue;
        void* userData = nullptr;
        // MakeDescription put the filter into the user data. A unit that Release had to leave
        // behind has none and is passed over.
        if (!AUDIOKIT_CHECK(dsp->getUserData(&userData)) || userData == nullptr)
            continue;
        AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(userData);
        if (filter->GetSource() != nullptr)
        {
            ReportFormat(kModeWarning, GetInstanceID(), AudioMessages::kFilterUsedBySource,
                         script->GetScriptFullName().c_str());
            continue;
        }
        filter->SetListener(this);
        // This method walks all components each time, so a unit may already sit in the group from
        // an earlier run. Taking it out first makes the call a move instead of a second
        // connection. If the group does not exist, the unit stays unconnected until the next run.
        AUDIOKIT_CHECK(dsp->remove());
        if (AudioKit::ChannelGroup* group = manager->GetChannelGroup_FX_IgnoreVolume())
            AUDIOKIT_CHECK(group->addDSP(dsp, 0));
    }
}

void AudioListener::ReleaseFilters()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    // Covers the filters a source uses as well; Release stops that source first. The filter
    // objects remain, so ApplyFilters can give them new units after a restart.
    for (int index = 0; index < gameObject->GetComponentCount(); ++index)
        if (QuarnBehaviour* script = ScriptAt(*gameObject, index))
            if (AudioCustomFilter* filter = script->GetAudioCustomFilter())
                filter->Release();
}
