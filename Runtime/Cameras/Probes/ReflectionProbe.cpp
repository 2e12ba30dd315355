/*
 * Numbers each new probe from one shared atomic counter and ties its lifetime to the probe system:
 * enabling joins the system's list, and destruction leaves it before the probe's own texture goes.
 */
#include "Runtime/Cameras/Probes/ReflectionProbe.h"

#include <atomic>

#include "Runtime/Cameras/Probes/ReflectionProbes.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"

namespace
{
std::atomic<std::int32_t> s_NextProbeID{1};
}  // namespace

ReflectionProbe::ReflectionProbe(Transform& transform, const char* name)
    : m_Transform(&transform), m_Name(name != nullptr ? name : ""), m_InstanceID(s_NextProbeID.fetch_add(1))
{
}

ReflectionProbe::~ReflectionProbe()
{
    SetEnabled(false);
    if (m_RealtimeTexture != nullptr)
        DestroySingleObject(m_RealtimeTexture);
}

void ReflectionProbe::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    ReflectionProbes* system = GetReflectionProbes();
    // Without a system, m_Enabled still records the request.
    if (system == nullptr)
        return;
    if (enabled)
        system->AddProbe(*this);
    else
        system->RemoveProbe(*this);
}
