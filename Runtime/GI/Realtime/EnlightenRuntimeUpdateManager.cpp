// The runtime manager's update manager: how many worker threads it gets,
// when it is made again, its creation and the worker properties.

#include <algorithm>

#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"
#include "Runtime/GI/GIOutputFormats.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/GI/Realtime/EnlightenRuntimeManager.h"
#include "Runtime/GI/Realtime/HLRTManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"

namespace
{
constexpr int32_t kQueuedUpdatesAfterApplying = 2;
constexpr float kUpdateFactorAfterApplying = 0.2f;
// ApplyGISettings clears this bit, and treats a set bit as a reason to send the properties again.
constexpr uint16_t kWorkerFlagBit7 = 0x80;
}  // namespace

int32_t EnlightenRuntimeManager::GetCurrentLightmapsMode()
{
    const LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr ? settings->GetLightmapsMode() : kNonDirectionalLightmapsMode;
}

// The percentage becomes a fraction held to 0..1, and the product is truncated: 8 processors at 50
// percent give 4, 6 at 25 percent give 1.5 and so 1. The lower bound is applied last, so the
// result is at least 1 even with no settings, 0 percent or a processor count of 0.
int32_t EnlightenRuntimeManager::CalculateWorkerThreadCount(int32_t processorCount) const
{
    float usage = 0.0f;
    if (const GraphicsSettings* settings = GetGraphicsSettingsPtr())
        usage = float(settings->GetTierSettings(GetGraphicsCaps().graphicsTier).realtimeGICPUUsage) / 100.0f;
    usage = std::clamp(usage, 0.0f, 1.0f);
    const int32_t count = int32_t(float(processorCount) * usage);
    return std::max(std::min(count, processorCount), 1);
}

// Compares the three values BuildUpdateManager recorded with what the same sources give now, so a
// build turns the answer to false until one of them changes.
bool EnlightenRuntimeManager::NeedsUpdateManagerRecreation() const
{
    return m_WorkerThreadCount != CalculateWorkerThreadCount(m_ProcessorCount) || m_OutputFormat != gGIOutputFormat ||
           m_LightmapsModeAtCreation != GetCurrentLightmapsMode();
}

void EnlightenRuntimeManager::FlushUpdateManager()
{
    if (m_UpdateManager != nullptr)
        m_UpdateManager->FlushCommands();
}

// Also handles a half-built state, where the group exists but the manager does not. The manager
// goes first because it was created with the group.
void EnlightenRuntimeManager::ReleaseUpdateManager()
{
    if (m_UpdateManager != nullptr)
    {
        m_UpdateManager->FlushCommands();
        m_UpdateManager->Stop();
        m_UpdateManager->Release();
        m_UpdateManager = nullptr;
    }
    // The kit stopped its threads with the manager; the group is ours.
    if (m_ThreadGroup != nullptr)
        m_ThreadGroup->Release();
    m_ThreadGroup = nullptr;
}

void EnlightenRuntimeManager::BuildUpdateManager()
{
    Hash128Set none;
    SyncSystems(none, false);
    SyncProbeSets(none, false, ProbeSetIndex());
    ReleaseUpdateManager();
    m_Lights.Clear();
    m_EnvironmentHash.Reset();

    // Recorded before creation, so a failed creation does not by itself make
    // NeedsUpdateManagerRecreation ask for another.
    m_OutputFormat = gGIOutputFormat;
    m_LightmapsModeAtCreation = GetCurrentLightmapsMode();
    m_WorkerThreadCount = CalculateWorkerThreadCount(m_ProcessorCount);
    m_ThreadGroup = HLRTThreadGroup::Create(m_WorkerThreadCount);
    m_UpdateManager =
        HLRTManager::Create(MakeUpdateManagerProperties(m_OutputFormat, m_LightmapsModeAtCreation, m_ThreadGroup));
    if (m_UpdateManager == nullptr)
    {
        // The manager is null here, so this only gives back the thread group.
        ReleaseUpdateManager();
        return;
    }
    // Forced because m_WorkerProperties may already match the settings, and the early return would
    // then leave the new manager without them.
    ApplyGISettings(true);

    ProbeSetIndex probeIndex;
    BuildProbeIndex(probeIndex);
    SyncSystems(m_Data.GetLoadedSystems(), true);
    SyncProbeSets(m_Data.GetLoadedProbeSets(), true, probeIndex);
}

void EnlightenRuntimeManager::ApplyGISettings(bool force)
{
    float bounce = 1.0f, indirect = 1.0f, temporal = 1.0f;
    if (const LightmapSettings* settings = GetLightmapSettings())
    {
        const GISettings& gi = settings->GetGISettings();
        bounce = gi.m_BounceScale;
        indirect = gi.m_IndirectOutputScale;
        temporal = gi.m_TemporalCoherenceThreshold;
    }
    Enlighten::UpdateManagerWorkerProperties& properties = m_WorkerProperties;
    // Skips the resend when nothing differs. The update factor is not compared, so a change to it
    // alone does not cause a resend.
    if (!force && bounce == properties.m_BounceScale && indirect == properties.m_IndirectOutputScale &&
        temporal == properties.m_TemporalCoherenceThreshold && (properties.m_Flags & kWorkerFlagBit7) == 0 &&
        properties.m_MaxQueuedUpdates == kQueuedUpdatesAfterApplying)
        return;
    properties.m_UpdateFactor = kUpdateFactorAfterApplying;
    properties.m_Flags = uint16_t(properties.m_Flags & ~kWorkerFlagBit7);
    properties.m_BounceScale = bounce;
    properties.m_IndirectOutputScale = indirect;
    properties.m_TemporalCoherenceThreshold = temporal;
    properties.m_MaxQueuedUpdates = kQueuedUpdatesAfterApplying;
    // Without a manager the values are still kept; BuildUpdateManager sends them once one exists.
    if (m_UpdateManager == nullptr)
        return;
    m_UpdateManager->SetWorkerProperties(properties);
    m_UpdateManager->SetUpdateCounters(-1);
}
