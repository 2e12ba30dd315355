// The runtime's light and environment inputs: the lights of realtime GI
// diffed against those last sent and turned into kit lights, and the
// environment cube sent when its hash changed.

#include <cmath>
#include <numbers>

#include "Platform/GIKit/EnlightenSystems.h"
#include "Runtime/Cameras/Lighting/Light.h"
#include "Runtime/Cameras/Lighting/LightShaderParameters.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/GI/Realtime/EnlightenRuntimeManager.h"
#include "Runtime/GI/Realtime/GIEnvironment.h"
#include "Runtime/GI/Realtime/HLRTManager.h"
#include "Runtime/GI/Realtime/MetaPass.h"
#include "Runtime/GI/Realtime/UpdateManagerCommands.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"

namespace
{
// Normalised distances of falloff entries 2-14 (entry k samples the curve at
// the square of its distance).
constexpr float kFalloffDistances[13] = {0.68138516f, 0.53452247f, 0.44320264f, 0.37796447f, 0.32732683f,
                                         0.2857143f,  0.25f,       0.21821789f, 0.18898223f, 0.1611646f,
                                         0.13363062f, 0.10482848f, 0.07142857f};
// Bytes of one environment texel: 4 floats.
constexpr size_t kEnvironmentTexelBytes = 16;

// Callers pass w = 1 for positions and w = 0 for directions.
void CopyVector(float (&target)[4], const Vector3f& v, float w)
{
    target[0] = v.x;
    target[1] = v.y;
    target[2] = v.z;
    target[3] = w;
}

void CopyColour(float (&target)[4], const ColorRGBAf& c)
{
    target[0] = c.r;
    target[1] = c.g;
    target[2] = c.b;
    target[3] = c.a;
}

bool UsesLinearIntensity()
{
    // Without graphics settings the answer is false, so GetLightGIColour takes the gamma path.
    const GraphicsSettings* graphics = GetGraphicsSettingsPtr();
    return graphics != nullptr && graphics->GetLightsUseLinearIntensity();
}

template <class KitLight>
void Send(HLRTManager& manager, const KitLight& light, const LightGIEntry& entry)
{
    // The light is known to the kit by its entry hash. UpdateLights removes it with the same
    // ToGeoGuid conversion, so both places must derive the id alike.
    PostLightCommand(manager, light, ToGeoGuid(entry.hash));
}
}  // namespace

// --- kit lights ---------------------------------------------------------------------------

ColorRGBAf GetLightGIColour(const SharedLightData& light)
{
    const float bounce = light.bounceIntensity;
    if (UsesLinearIntensity())
    {
        // Only the bounce factor is applied to finalColor; light.intensity is not read on this
        // path.
        const ColorRGBAf& c = light.finalColor;
        return ColorRGBAf(c.r * bounce, c.g * bounce, c.b * bounce, c.a * bounce);
    }
    // Intensity and bounce scale the gamma value before it is converted, so their effect is not
    // proportional. A channel of 0.5 with intensity 2 and bounce 1 becomes GammaToLinearSpace(1.0)
    // = 1, while intensity 1 gives about 0.21. Alpha is scaled but not converted.
    const float scale = light.intensity * bounce;
    const ColorRGBAf& c = light.color;
    return ColorRGBAf(GammaToLinearSpace(c.r * scale), GammaToLinearSpace(c.g * scale), GammaToLinearSpace(c.b * scale),
                      c.a * scale);
}

float GetSpotInnerAngle(const SharedLightData& light)
{
    if (light.type != kLightSpot)
        return 0.0f;
    const double half = double(light.spotAngle) * 0.5 / 360.0 * 2.0 * std::numbers::pi;
    // The factor scales the tangent of the half angle, so the inner cone has 0.71875 of the outer
    // cone's radius at any distance, which is not the same share of the angle. For 90 degrees,
    // half is pi/4 with tangent 1, and the result is 2 x atan(0.71875), about 1.246 radians or
    // 71.4 degrees.
    return float(2.0 * std::atan(std::tan(half) * 0.71875));
}

void FillLightFalloffTable(float (&values)[16])
{
    values[0] = 0.0f;
    values[1] = 0.0f;
    for (int k = 2; k <= 14; ++k)
    {
        // Entries run from far to near: the distances shrink as k grows, towards the fixed 1 in
        // entry 15. Entry 8 takes distance 0.25 and so samples the curve at 0.0625.
        const float p = kFalloffDistances[k - 2];
        values[k] = LightAttenuationCurve(p * p);
    }
    values[15] = 1.0f;
}

Hash128 ComputeLightEntryHash(const SharedLightData& light)
{
    Hash128 hash = ComputeLightGIHash(light);
    // The bake mask is chained onto the light's own hash, so a change of the mask alone gives a
    // new entry, which UpdateLights handles as a removal and an addition.
    HashValue(GetLightGIBakeMask(light), hash);
    return hash;
}

bool SendLightToUpdateManager(const LightGIEntry& entry, const SharedLightData& light, HLRTManager* manager,
                              const Enlighten::LightFalloffTable* falloff)
{
    // A light without bounce is not posted, yet UpdateLights keeps its entry. The bounce intensity
    // is part of the hash, so raising it later produces a new entry that is sent.
    if (manager == nullptr || light.bounceIntensity == 0.0f)
        return false;
    const ColorRGBAf colour = GetLightGIColour(light);
    switch (light.type)
    {
    case kLightDirectional: {
        Enlighten::DirectionalLight kit;
        CopyVector(kit.m_Direction, light.GetForward(), 0.0f);
        CopyColour(kit.m_Colour, colour);
        Send(*manager, kit, entry);
        return true;
    }
    case kLightSpot: {
        Enlighten::Spotlight kit;
        CopyVector(kit.m_Position, light.GetPosition(), 1.0f);
        CopyVector(kit.m_Direction, light.GetForward(), 0.0f);
        CopyColour(kit.m_Colour, colour);
        kit.m_Radius = light.range;
        // This is the full cone angle in radians, as GetSpotInnerAngle also returns: 90 degrees
        // gives about 1.571.
        kit.m_OuterAngle = float(double(light.spotAngle) / 360.0 * 2.0 * std::numbers::pi);
        kit.m_InnerAngle = GetSpotInnerAngle(light);
        kit.m_FalloffTable = falloff;
        Send(*manager, kit, entry);
        return true;
    }
    case kLightPoint: {
        Enlighten::PointLight kit;
        CopyVector(kit.m_Position, light.GetPosition(), 1.0f);
        CopyColour(kit.m_Colour, colour);
        kit.m_Radius = light.range;
        kit.m_FalloffTable = falloff;
        Send(*manager, kit, entry);
        return true;
    }
    default: return false;  // area lights have no kit light
    }
}

const Enlighten::LightFalloffTable* EnlightenRuntimeManager::GetLightFalloffTable()
{
    // Built on the first call and then shared: the spot and point lights sent by UpdateLights all
    // point to this one table, so it must not be rebuilt or freed while they use it.
    if (m_LightFalloffTable == nullptr)
    {
        m_LightFalloffTable = new Enlighten::LightFalloffTable();
        FillLightFalloffTable(m_LightFalloffTable->m_Values);
    }
    return m_LightFalloffTable;
}

void EnlightenRuntimeManager::UpdateLights()
{
    // With realtime lightmaps off the mask is 0 and shares no bit with any light. The gathered
    // list is then empty, and the difference below removes the lights sent earlier.
    const uint32_t mask = GetGISettings().m_EnableRealtimeLightmaps ? kLightBakeMaskRealtimeGI : 0u;
    // The records of lights whose transforms moved since the last culling
    // are brought up to date first: their hashes read the transform.
    RefreshMovedLights();
    dynamic_array<Light*> lights(kMemTempAlloc);
    GatherLightsForGI(lights, mask);
    // Entries are told apart by hash, so nothing is updated in place: a light whose colour changes
    // appears as its old hash in removed and its new hash in added, with the same instance ID.
    SortedKeyArray<LightGIEntry> current;
    for (Light* light : lights)
        current.Add() = LightGIEntry{ComputeLightEntryHash(light->GetSharedData()), light->GetInstanceID()};

    dynamic_array<LightGIEntry> added(kMemTempAlloc);
    dynamic_array<LightGIEntry> removed(kMemTempAlloc);
    if (Difference(m_Lights, current, added, removed) == 0)
        return;
    for (const LightGIEntry& entry : removed)
        if (m_UpdateManager != nullptr)
            m_UpdateManager->RemoveLight(ToGeoGuid(entry.hash));
    for (const LightGIEntry& entry : removed)
        m_Lights.Erase(entry.hash);
    for (const LightGIEntry& entry : added)
    {
        // The entry is recorded whether or not a kit light follows. An area light, which
        // SendLightToUpdateManager turns down, is therefore not tried again on each update.
        m_Lights.Add() = entry;
        if (const Light* light = FindLightWithInstanceID(entry.instanceID))
            SendLightToUpdateManager(entry, light->GetSharedData(), m_UpdateManager, GetLightFalloffTable());
    }
}

// --- the environment ------------------------------------------------------------------------

void EnlightenRuntimeManager::RefreshEnvironment()
{
    const GISettings& gi = GetGISettings();
    // The environment mode matters only while baked lightmaps are enabled; with them off, realtime
    // lightmaps alone are enough to compute the environment.
    const bool computed = gi.m_EnableRealtimeLightmaps &&
                          (gi.m_EnvironmentLightingMode == kGIEnvironmentRealtime || !gi.m_EnableBakedLightmaps);
    // The default hash stands for having no environment, so switching the feature off counts as a
    // change and reaches the clearing branch below.
    const Hash128 hash = computed ? ComputeEnvironmentHash() : Hash128();
    // Without an update manager the new hash is not stored, so the change is still seen once a
    // manager exists.
    if (hash == m_EnvironmentHash || m_UpdateManager == nullptr)
        return;
    if (!hash.IsValid())
        m_UpdateManager->ClearEnvironment(m_EnvironmentGuid);
    else
    {
        // Widened to size_t before multiplying, so the product is not computed in int. A
        // resolution of 16 gives 16 x 16 x 6 x 16 = 24576 bytes.
        const size_t size =
            size_t(m_EnvironmentResolution) * size_t(m_EnvironmentResolution) * 6 * kEnvironmentTexelBytes;
        // The kit copies the buffer when the posted command runs: a command
        // still queued must have read it before it is rewritten or freed.
        m_UpdateManager->FlushCommands();
        if (size != m_EnvironmentBufferSize)
        {
            OMBRA_FREE(kMemGI, m_EnvironmentBuffer);
            m_EnvironmentBuffer = static_cast<float*>(OMBRA_MALLOC_ALIGNED(kMemGI, size, 16));
            // A failed allocation records size 0, so the next refresh that gets this far tries to
            // allocate again instead of trusting the old size.
            m_EnvironmentBufferSize = m_EnvironmentBuffer != nullptr ? size : 0;
        }
        if (m_EnvironmentBuffer != nullptr && RenderGIEnvironment(m_EnvironmentResolution, m_EnvironmentBuffer))
            m_UpdateManager->SetEnvironment(m_EnvironmentGuid, m_EnvironmentResolution, m_EnvironmentBuffer);
        else
            m_UpdateManager->ClearEnvironment(m_EnvironmentGuid);
    }
    m_UpdateManager->EnvironmentChanged();
    m_EnvironmentHash = hash;
}
