// The audio source's two channel groups ("ASrcDryGroup" with its channels,
// "ASrcWetGroup" with the script filters of its game object), their place
// below the audio manager's output groups, the filter chain, and their
// release.

#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioKitResult.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioMessages.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/Scripting/Components/QuarnBehaviour.h"

using namespace AudioKit;

namespace
{
// The script filter behind a DSP (its user data), or null.
AudioCustomFilter* FilterOf(DSP* dsp)
{
    AudioCustomFilter* filter = nullptr;
    if (!AUDIOKIT_CHECK(dsp->getUserData((void**)&filter)))
        return nullptr;
    return filter;
}

// A filter an audio listener took stays with the listener.
bool TakenByListener(const AudioCustomFilter* filter)
{
    return filter != nullptr && filter->GetListener() != nullptr;
}

// Every script component of the game object, in component order.
template <class Visit>
void ForEachScript(const GameObject* gameObject, Visit visit)
{
    if (gameObject == nullptr)
        return;
    for (int index = 0; index < gameObject->GetComponentCount(); ++index)
    {
        Ombra::Component& component = gameObject->GetComponentAtIndex(index);
        if (component.Is<QuarnBehaviour>())
            visit(static_cast<QuarnBehaviour&>(component));
    }
}
}  // namespace

void AudioSource::InitializeGroups()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->GetAudioKitSystem() == nullptr)
        return;
    if (m_dryGroup == nullptr)
        AUDIOKIT_CHECK(GetAudioManager().GetAudioKitSystem()->createChannelGroup("ASrcDryGroup", &m_dryGroup));
    if (m_wetGroup == nullptr)
        AUDIOKIT_CHECK(GetAudioManager().GetAudioKitSystem()->createChannelGroup("ASrcWetGroup", &m_wetGroup));

    // No plug-in host offers a spatializer here: a source that asks for the
    // one the settings name is told so every time.
    if (!Spatialize)
        m_SpatializerDSP = nullptr;
    else if (m_SpatializerDSP == nullptr && manager->HasSpatializer())
        WarningStringObject(AudioMessages::kSpatializerFailed, GetInstanceID());

    ReparentGroups();
    UpdateSpatialAll();
}

void AudioSource::ReparentGroups()
{
    if (m_dryGroup == nullptr || m_wetGroup == nullptr)
        return;
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return;
    ChannelGroup* newParentGroup =
        BypassListenerEffects ? manager->GetChannelGroup_NoFX_UseVolume() : manager->GetChannelGroup_FX_UseVolume();
    if (newParentGroup == nullptr)
        return;
    ChannelGroup* parentGroup = nullptr;
    AUDIOKIT_CHECK(m_dryGroup->getParentGroup(&parentGroup));
    if (BypassEffects)
    {
        if (parentGroup != newParentGroup)
            AUDIOKIT_CHECK(newParentGroup->addGroup(m_dryGroup));
    }
    else if (parentGroup != m_wetGroup)
        AUDIOKIT_CHECK(m_wetGroup->addGroup(m_dryGroup));
    parentGroup = nullptr;
    AUDIOKIT_CHECK(m_wetGroup->getParentGroup(&parentGroup));
    if (parentGroup != newParentGroup)
        AUDIOKIT_CHECK(newParentGroup->addGroup(m_wetGroup));
    RebuildFilterChain();
}

bool AudioSource::CollectFilterDSPs(dynamic_array<DSP*>& dsps, bool create) const
{
    ForEachScript(GetGameObjectPtr(), [&](QuarnBehaviour& script) {
        DSP* dsp = create ? script.GetOrCreateAudioFilterDSP() : script.GetAudioFilterDSP();
        if (dsp != nullptr)
            dsps.push_back(dsp);
    });
    return !dsps.empty();
}

void AudioSource::RebuildFilterChain()
{
    if (m_wetGroup == nullptr)
        return;
    dynamic_array<DSP*> dsps(kMemTempAlloc);
    CollectFilterDSPs(dsps, true);
    for (DSP* dsp : dsps)
    {
        // The filter that plays as the signal has a channel of its own.
        if (dsp == m_PlayingDSP)
            continue;
        AudioCustomFilter* filter = FilterOf(dsp);
        if (TakenByListener(filter))
            continue;
        AUDIOKIT_CHECK(dsp->remove());
        AUDIOKIT_CHECK(m_wetGroup->addDSP(dsp, 0));
        if (filter != nullptr)
            filter->SetSource(this);
    }
}

void AudioSource::DisconnectFilters()
{
    dynamic_array<DSP*> dsps(kMemTempAlloc);
    CollectFilterDSPs(dsps, false);
    for (DSP* dsp : dsps)
    {
        AudioCustomFilter* filter = FilterOf(dsp);
        if (TakenByListener(filter))
            continue;
        AUDIOKIT_CHECK(dsp->remove());
    }
}

void AudioSource::ReleaseRouting()
{
    ForEachScript(GetGameObjectPtr(), [this](QuarnBehaviour& script) {
        AudioCustomFilter* filter = script.GetAudioCustomFilter();
        if (filter == nullptr || TakenByListener(filter))
            return;
        filter->Release();
        if (filter->GetSource() == this)
            filter->SetSource(nullptr);
    });
    m_SpatializerDSP = nullptr;
    if (GetAudioManagerPtr() == nullptr || GetAudioManager().GetAudioKitSystem() == nullptr)
    {
        // The kit went with its System: nothing is left to release.
        m_dryGroup = nullptr;
        m_wetGroup = nullptr;
        return;
    }
    if (m_dryGroup != nullptr)
        AUDIOKIT_CHECK(m_dryGroup->release());
    if (m_wetGroup != nullptr)
        AUDIOKIT_CHECK(m_wetGroup->release());
    m_dryGroup = nullptr;
    m_wetGroup = nullptr;
}
